/*
 * Connects the processor's tree parameters to an array of atomic floats kept in the order of
 * parameterIdsInOrder. bindParameters builds the lookup tables, seeds every slot and registers the
 * binding as each parameter's listener. follow copies a moved parameter's plain value into its own
 * slot and into the tree's raw value. readParameters walks the slots in that same order to fill a
 * ParameterBlock. Order is the only link between ids and block fields, so the reads must follow
 * the id order entry for entry; the final assertion checks only the total count.
 */
#include "core/params/ParameterBinding.h"

#include "core/dsp/EngineMath.h"
#include "core/params/ParameterLayout.h"

#include <cmath>

// Unregisters from every parameter bindParameters registered with.
ParameterBinding::~ParameterBinding()
{
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void ParameterBinding::follow (int parameterIndex) noexcept
{
    // Parameter indices outside the table, or marked -1 because they have no entry, are ignored.
    if (! juce::isPositiveAndBelow (parameterIndex, (int) entryOfParameterIndex.size()))
        return;
    const int entry = entryOfParameterIndex[(size_t) parameterIndex];
    if (entry < 0)
        return;
    const auto* parameter = parameters[(size_t) entry];
    // Looked at again once stored: another thread that moved the parameter meanwhile may have
    // stored its value before this one stored the older one.
    for (float normalised = parameter->getValue();;)
    {
        const float value = parameter->convertFrom0to1 (normalised);
        values[(size_t) entry].store (value);
        treeValues[(size_t) entry]->store (value);
        const float now = parameter->getValue();
        if (kx::sameBits (now, normalised)) // a NaN a host set stays put too
            return;
        normalised = now;
    }
}

void bindParameters (ParameterBinding& binding, juce::AudioProcessorValueTreeState& tree)
{
    jassert (binding.parameters.empty());
    // The id order fixes each entry's index and must match the order of the reads in
    // readParameters.
    binding.ids = parameterIdsInOrder();
    // -1 marks every processor parameter index that has no entry.
    binding.entryOfParameterIndex.assign ((size_t) tree.processor.getParameters().size(), -1);

    for (const auto& id : binding.ids)
    {
        auto* ranged = tree.getParameter (id);
        jassert (ranged != nullptr);
        if (ranged == nullptr)
            continue;
        const int entry = (int) binding.parameters.size();
        binding.parameters.push_back (ranged);
        binding.treeValues.push_back (tree.getRawParameterValue (id));
        binding.entryOfParameterIndex[(size_t) ranged->getParameterIndex()] = entry;

        const auto& range = ranged->getNormalisableRange();
        // The default is kept in plain units; Reader returns it for a value that is not finite.
        binding.limits.push_back ({ range.start, range.end, ranged->convertFrom0to1 (ranged->getDefaultValue()) });
        // Seeds both stores before listening starts, so the values are in place before the first
        // change arrives.
        binding.follow (ranged->getParameterIndex());
        ranged->addListener (&binding);
    }
}

namespace
{
/** Reads the binding's values strictly in binding order. */
struct Reader
{
    const ParameterBinding& binding;
    size_t index = 0;

    // Returns the value clamped to its range, or the default if it is NaN or infinite; for example
    // 1.7 in a 0..1 range gives 1.
    float next() noexcept
    {
        const auto i = index++;
        const auto& limits = binding.limits[i];
        const float value = binding.values[i].load (std::memory_order_relaxed);
        if (! std::isfinite (value))
            return limits.defaultValue;
        return juce::jlimit (limits.minimum, limits.maximum, value);
    }

    // choice truncates and count rounds: 2.6 gives choice 2 and count 3.
    int choice() noexcept { return (int) next(); }
    int count() noexcept { return (int) std::lround (next()); }
    bool toggle() noexcept { return next() > 0.5f; }
};
} // namespace

void readParameters (const ParameterBinding& binding, ParameterBlock& block) noexcept
{
    jassert (binding.limits.size() == (size_t) kNumParameters);
    Reader read { binding };

    for (auto& c : block.chambers)
    {
        c.tab = read.choice();
        c.pos = read.next();
        c.vrid = read.choice();
        c.vridm = read.next();
        c.okt = read.count();
        c.semi = read.count();
        c.fin = read.next();
        c.niva = read.next();
        c.uni = read.count();
        c.det = read.next();
        c.sprid = read.next();
    }

    block.nav_kvot = read.next();
    block.nav_a = read.next();
    block.nav_b = read.next();
    block.b_till_a = read.next();
    block.brus = read.next();
    block.brusfarg = read.next();

    for (auto& f : block.filters)
    {
        f.typ = read.choice();
        f.frek = read.next();
        f.res = read.next();
        f.env = read.next();
        f.key = read.next();
    }

    block.rutt = read.choice();
    block.driv_typ = read.choice();
    block.driv = read.next();

    for (auto& e : block.envelopes)
    {
        e.a = read.next();
        e.d = read.next();
        e.s = read.next();
        e.r = read.next();
        // Only the third envelope reads a loop toggle, after the loop over all envelopes.
        e.loop = false;
    }

    block.envelopes[2].loop = read.toggle();
    block.niva = read.next();
    block.anslag = read.next();

    for (auto& l : block.lfos)
    {
        l.form = read.choice();
        l.hast = read.next();
        l.synk = read.choice();
        l.om = read.toggle();
    }

    for (auto& s : block.steg)
        s = read.next();
    block.steg_len = read.count();
    block.steg_takt = read.choice();
    block.steg_glid = read.next();

    for (auto& s : block.slots)
    {
        s.kalla = read.choice();
        s.mal = read.choice();
        s.mangd = read.next();
    }

    for (auto& m : block.makro)
        m = read.next();

    block.rostlage = read.choice();
    block.glid = read.next();
    block.bojning = read.count();
    block.poly = read.count();
    block.ch_hast = read.next();
    block.ch_djup = read.next();
    block.ch_mix = read.next();
    block.dl_tid = read.choice();
    block.dl_aterk = read.next();
    block.dl_ton = read.next();
    block.dl_mix = read.next();
    block.dl_pingpong = read.toggle();
    block.rv_storlek = read.next();
    block.rv_damp = read.next();
    block.rv_mix = read.next();
    block.bredd = read.next();
    // The level is read in decibels and stored as a gain; for example -6 dB gives about 0.501.
    block.masterGain = juce::Decibels::decibelsToGain (read.next());

    jassert (read.index == (size_t) kNumParameters);
}
