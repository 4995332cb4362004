// Randomize and spin: the processor's operations that invent a new sound within limits that
// sound good (no silence, no painful levels, no runaway feedback).

#include "core/processor/VelkorProcessor.h"

#include "core/params/ParameterLayout.h"
#include "core/presets/FactoryPresetList.h"

namespace
{
// Slot sources from this number up are the ones randomizeSlots treats as macros: it never draws
// them, and under "allt" it leaves slots already set to them as they are.
constexpr int kFirstMacroSource = 12;
constexpr int kLastRandomTarget = 23; // the effect targets after it stay hand-set

// Walked in this order for "allt", so chambers "a" and "b" are drawn before "brus", whose lower
// bound reads their fresh levels; a name not listed here, other than "allt", makes
// randomizeSection do nothing.
const char* const kSections[] = { "a", "b", "nav", "brus", "driv", "f1", "f2", "amp", "e2", "e3",
                                  "lfo1", "lfo2", "steg", "sladdar", "chorus", "delay", "reverb" };

// Every set goes through processor.setParameterValue, which ignores an unknown ID, snaps the value
// to the parameter's legal steps and writes it into the pending sound that value() reads.
struct Draw
{
    VelkorProcessor& processor;
    juce::Random& random;
    const Sound& sound; // the one being built, so that later draws see earlier ones

    // nextFloat lies in [0, 1), so the result runs from low up to, but never reaching, high.
    float range (float low, float high) { return low + (high - low) * random.nextFloat(); }

    /** A whole number in low..high, every one equally likely: a choice drawn as a float would be
        rounded to its nearest, which halves the chance of both ends. */
    void setWhole (const juce::String& id, int low, int high)
    {
        // nextInt (n) returns 0..n-1, so setWhole (id, 0, 23) draws one of 24 values.
        const int v = low + random.nextInt (high - low + 1);
        processor.setParameterValue (id, (float) v);
    }

    float pick (std::initializer_list<float> values)
    {
        // Repeated entries weight the pick: in { 0, 0, 1, 2, 3, 4 } zero comes up two times in
        // six.
        const int i = random.nextInt ((int) values.size());
        return *(values.begin() + i);
    }

    void setRange (const juce::String& id, float low, float high)
    {
        const float v = range (low, high);
        processor.setParameterValue (id, v);
    }

    void setPick (const juce::String& id, std::initializer_list<float> values)
    {
        const float v = pick (values);
        processor.setParameterValue (id, v);
    }

    // Reads the sound being built, so a value set earlier in the same randomize is seen here.
    float value (const juce::String& id) const { return sound.values[(size_t) parameterIdsInOrder().indexOf (id)]; }
};

void randomizeChamber (Draw& d, int chamber)
{
    auto id = [chamber] (const char* suffix) { return chamberParamId (chamber, suffix); };
    d.setWhole (id ("tab"), 0, 23);
    d.setRange (id ("pos"), 0.0f, 1.0f);
    d.setPick (id ("vrid"), { 0, 0, 1, 2, 3, 4 });
    d.setRange (id ("vridm"), 0.0f, 0.7f);
    // Chamber 0 never draws +1 and chamber 1 can; each draws -1 one time in four.
    d.setPick (id ("okt"), chamber == 0 ? std::initializer_list<float> { -1, 0, 0, 0 } : std::initializer_list<float> { -1, 0, 0, 1 });
    d.setPick (id ("semi"), { 0, 0, 0, 0, 7, 12, -12, 5 });
    d.setRange (id ("fin"), -12.0f, 12.0f);
    d.setRange (id ("niva"), 0.4f, 0.9f);
    d.setPick (id ("uni"), { 1, 1, 2, 3, 4, 5, 7 });
    d.setRange (id ("det"), 0.05f, 0.45f);
    d.setRange (id ("sprid"), 0.3f, 1.0f);
}

void randomizeFilter (Draw& d, int filter)
{
    auto id = [filter] (const char* suffix) { return filterParamId (filter, suffix); };
    // Filter 0 never draws type 0; filter 1 draws it three times in eleven.
    const float type = filter == 0 ? d.pick ({ 1, 2, 2, 2, 3, 4, 5, 6, 7, 8 }) : d.pick ({ 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    d.processor.setParameterValue (id ("typ"), type);
    // Cutoffs that let sound through: low-passes stay open enough, high-passes low enough.
    const bool highPass = (int) type == 4;
    d.setRange (id ("frek"), highPass ? 0.15f : 0.45f, highPass ? 0.5f : 0.95f);
    d.setRange (id ("res"), 0.0f, 0.75f);
    d.setRange (id ("env"), -0.3f, 0.7f);
    d.setRange (id ("key"), 0.2f, 0.8f);
    // Drawn only with filter 1, so randomizing "f1" alone leaves it as it was.
    if (filter == 1)
        d.setPick ("rutt", { 0, 1 });
}

void randomizeEnvelope (Draw& d, const juce::String& stem, bool allowLongAttack)
{
    // The short-circuit draws no number for "amp", so only "e2" and "e3" use one here, taking a
    // 0.5 to 1.5 attack one time in four.
    const bool longAttack = allowLongAttack && d.random.nextFloat() < 0.25f;
    d.setRange (stem + "_a", longAttack ? 0.5f : 0.001f, longAttack ? 1.5f : 0.3f);
    d.setRange (stem + "_d", 0.2f, 1.5f);
    d.setRange (stem + "_s", 0.3f, 1.0f);
    d.setRange (stem + "_r", 0.05f, 1.2f);
}

void randomizeLfo (Draw& d, const juce::String& stem)
{
    d.setWhole (stem + "form", 0, 6);
    d.setRange (stem + "hast", 0.1f, 8.0f);
    d.setPick (stem + "synk", { 0, 0, 3, 5, 7, 9, 11, 12 });
    d.setPick (stem + "om", { 0, 1 });
}

void randomizeSlots (Draw& d, bool keepMacroSlots)
{
    for (int slot = 0; slot < 16; ++slot)
    {
        const auto source = slotParamId (slot, "kalla");
        // Under "allt" a slot already set to a macro source keeps its source, target and amount.
        if (keepMacroSlots && (int) d.value (source) >= kFirstMacroSource)
            continue;
        // With chance 0.35 a slot gets a random routing; otherwise its source, target and amount
        // all go to zero.
        if (d.random.nextFloat() < 0.35f)
        {
            d.setWhole (source, 1, kFirstMacroSource - 1); // voice and global sources, no macros
            d.setWhole (slotParamId (slot, "mal"), 1, kLastRandomTarget);
            d.setRange (slotParamId (slot, "mangd"), -0.5f, 0.5f);
        }
        else
        {
            d.processor.setParameterValue (source, 0.0f);
            d.processor.setParameterValue (slotParamId (slot, "mal"), 0.0f);
            d.processor.setParameterValue (slotParamId (slot, "mangd"), 0.0f);
        }
    }
}

void randomizeNamedSection (Draw& d, const juce::String& section, bool everything)
{
    if (section == "a" || section == "b")
        randomizeChamber (d, section == "a" ? 0 : 1);
    else if (section == "nav")
    {
        d.setPick ("nav_kvot", { 0.5f, 1.0f, 2.0f, 2.0f, 3.0f, 4.0f });
        d.setRange ("nav_a", 0.0f, 0.5f);
        d.setRange ("nav_b", 0.0f, 0.5f);
        d.setRange ("b_till_a", 0.0f, 0.4f);
    }
    else if (section == "brus")
    {
        // With both chambers off the noise is all there is: it must not come out silent.
        const bool onlySource = d.value ("a_niva") < 0.05f && d.value ("b_niva") < 0.05f;
        // Both chamber levels below 0.05 raise the floor from 0 to 0.1; with a_niva 0.02 and
        // b_niva 0.04, brus is drawn in 0.1..0.25.
        d.setRange ("brus", onlySource ? 0.1f : 0.0f, 0.25f);
        d.setRange ("brusfarg", 0.0f, 1.0f);
    }
    else if (section == "driv")
    {
        d.setWhole ("driv_typ", 0, 4);
        d.setRange ("driv", 0.0f, 0.6f);
    }
    else if (section == "f1" || section == "f2")
        randomizeFilter (d, section == "f1" ? 0 : 1);
    else if (section == "amp" || section == "e2" || section == "e3")
    {
        // The section doubles as the ID stem, so "amp" sets "amp_a" through "amp_r".
        randomizeEnvelope (d, section, section != "amp");
        if (section == "e3")
            d.setPick ("e3_loop", { 0, 0, 1 });
    }
    else if (section == "lfo1" || section == "lfo2")
        randomizeLfo (d, section + "_");
    else if (section == "steg")
    {
        for (int n = 1; n <= 16; ++n)
            d.setRange ("steg_" + juce::String (n), -1.0f, 1.0f);
        d.setPick ("steg_len", { 4, 8, 12, 16, 16 });
        d.setPick ("steg_takt", { 1, 2, 2, 3, 4 });
        d.setRange ("steg_glid", 0.0f, 0.5f);
    }
    else if (section == "sladdar")
        randomizeSlots (d, everything);
    else if (section == "chorus")
    {
        d.setRange ("ch_hast", 0.1f, 0.7f);
        d.setRange ("ch_djup", 0.2f, 0.8f);
        d.setRange ("ch_mix", 0.0f, 0.5f);
    }
    else if (section == "delay")
    {
        d.setWhole ("dl_tid", 0, 6);
        d.setRange ("dl_aterk", 0.1f, 0.6f);
        d.setRange ("dl_ton", 0.3f, 0.8f);
        d.setRange ("dl_mix", 0.0f, 0.35f);
        d.setPick ("dl_pingpong", { 0, 1 });
    }
    else if (section == "reverb")
    {
        d.setRange ("rv_storlek", 0.3f, 0.9f);
        d.setRange ("rv_damp", 0.2f, 0.7f);
        d.setRange ("rv_mix", 0.0f, 0.35f);
    }
}

/** Cut to the cap as a state's name is when restored, so that the sound saves and restores whole. */
juce::String withSuffixOnce (const juce::String& name, const juce::String& suffix)
{
    // A name already ending with the suffix comes back unchanged, so repeated randomizing does not
    // stack it: "Het Kolv" becomes "Het Kolv (slump)" and stays so.
    return name.endsWith (suffix) ? name : (name + suffix).substring (0, VelkorProcessor::kMaxNameLength);
}
} // namespace

void VelkorProcessor::randomizeSection (const juce::String& section)
{
    const bool everything = section == "allt";
    // An unknown section returns before the lock and the undo snapshot, so it leaves no undo step.
    if (! everything && std::none_of (std::begin (kSections), std::end (kSections), [&] (const char* s) { return section == s; }))
        return;

    // All the draws below gather in the pending sound and commit as one change when this scope
    // ends; the snapshot taken first is what undo returns to.
    const SoundChange change (*this);
    snapshotForUndo();
    Draw draw { *this, soundRandom(), pending };
    for (auto* name : kSections)
        if (everything || section == name)
            randomizeNamedSection (draw, name, everything);

    setPresetNames (withSuffixOnce (pending.name, " (slump)"), pending.macroNames);
}

void VelkorProcessor::setRandomSeed (juce::int64 seed)
{
    // Taken under the same lock that randomizeSection and spin hold while drawing from
    // soundRandom.
    const SoundChange change (*this);
    soundRandom().setSeed (seed);
}

void VelkorProcessor::spin()
{
    const SoundChange change (*this);
    snapshotForUndo();
    auto& r = soundRandom();
    // Loaded without its own snapshot, since the one just taken holds the sound before the spin;
    // the nested change commits together with this one.
    loadFactoryPreset (r.nextInt (getNumPrograms()), false);

    Draw draw { *this, r, pending };
    static const char* const nudged[] = { "a_pos", "b_pos", "a_vridm", "b_vridm", "nav_a", "f1_frek", "f1_res", "f2_frek", "driv", "e2_d", "steg_glid", "ch_mix", "dl_mix", "rv_mix" };
    // One scale for all four nudges, so a spin is gentle or strong as a whole.
    const float scale = draw.range (0.5f, 1.0f);
    for (int i = 0; i < 4; ++i)
    {
        // The four picks may repeat, so one parameter can be nudged twice.
        const int index = apvts.getParameter (nudged[r.nextInt ((int) std::size (nudged))])->getParameterIndex();
        // The step stays within ±0.06 × scale of the normalised range; at scale 0.5 it never
        // exceeds 0.03.
        const float step = (2.0f * r.nextFloat() - 1.0f) * 0.06f * scale;
        // pendingNormalised gives where the loaded preset and any earlier nudge left the
        // parameter, and the sum is clamped to 0..1.
        setPendingExplicitly (index, juce::jlimit (0.0f, 1.0f, pendingNormalised (index) + step));
    }

    setPresetNames (withSuffixOnce (pending.name, " (snurrad)"), pending.macroNames);
}
