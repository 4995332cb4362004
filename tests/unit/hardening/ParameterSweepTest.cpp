#include "tests/unit/hardening/HostileInput.h"

#include <functional>
#include <limits>

using namespace hostile;

namespace
{

/** A family of parameter sets; apply writes set k of the family into the processor. */
struct ParameterSets
{
    const char* what;
    int count;
    bool staysInRange; // false where the set writes non-finite or out-of-range values on purpose
    std::function<void (VelkorProcessor&, juce::Random&, int k)> apply;
};

juce::RangedAudioParameter& parameterAt (VelkorProcessor& processor, int index)
{
    return *processor.apvts.getParameter (parameterIdsInOrder()[index]);
}

/** Every parameter set by a host to a normalised value. */
void setAll (VelkorProcessor& processor, const std::function<float (int index)>& normalised)
{
    for (int i = 0; i < kNumParameters; ++i)
        parameterAt (processor, i).setValueNotifyingHost (normalised (i));
}

/** Factory program (k spread over the list) with parameter k / 2 alone at its minimum or maximum. */
void oneAtAnEnd (VelkorProcessor& processor, int k, float end)
{
    processor.setCurrentProgram ((k * 37) % processor.getNumPrograms());
    parameterAt (processor, k).setValueNotifyingHost (end);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Raw values no parameter may take, for a parameter of the given range. */
using RawValue = float (*) (const juce::NormalisableRange<float>&);
const RawValue rawExtremes[] = {
    [] (const juce::NormalisableRange<float>&) { return kNaN; },
    [] (const juce::NormalisableRange<float>&) { return kInf; },
    [] (const juce::NormalisableRange<float>&) { return -kInf; },
    [] (const juce::NormalisableRange<float>&) { return 1.0e30f; },
    [] (const juce::NormalisableRange<float>&) { return -1.0e30f; },
    [] (const juce::NormalisableRange<float>& range) { return range.end + 1.0f; },
    [] (const juce::NormalisableRange<float>& range) { return range.start - 1.0f; },
};
constexpr int kNumRawExtremes = (int) std::size (rawExtremes);

/** Writes straight into the tree's raw value, as a careless host or a bad state could. */
void storeRaw (VelkorProcessor& processor, int index, RawValue value)
{
    const auto& id = parameterIdsInOrder()[index];
    processor.apvts.getRawParameterValue (id)->store (value (processor.apvts.getParameter (id)->getNormalisableRange()));
}

const ParameterSets inRangeSets[] = {
    { "all at minimum", 1, true, [] (VelkorProcessor& p, juce::Random&, int) { setAll (p, [] (int) { return 0.0f; }); } },
    { "all at maximum", 1, true, [] (VelkorProcessor& p, juce::Random&, int) { setAll (p, [] (int) { return 1.0f; }); } },
    { "alternately at minimum and maximum", 2, true, [] (VelkorProcessor& p, juce::Random&, int k) { setAll (p, [k] (int i) { return (float) ((i + k) % 2); }); } },
    { "one at its minimum", kNumParameters, true, [] (VelkorProcessor& p, juce::Random&, int k) { oneAtAnEnd (p, k, 0.0f); } },
    { "one at its maximum", kNumParameters, true, [] (VelkorProcessor& p, juce::Random&, int k) { oneAtAnEnd (p, k, 1.0f); } },
    { "all random", 48, true, [] (VelkorProcessor& p, juce::Random& r, int) { setAll (p, [&r] (int) { return r.nextFloat(); }); } },
    { "all random at an end", 48, true, [] (VelkorProcessor& p, juce::Random& r, int) { setAll (p, [&r] (int) { return r.nextBool() ? 1.0f : 0.0f; }); } },
};

const ParameterSets nonFiniteSets[] = {
    { "every raw value non-finite or out of range", kNumRawExtremes, false, [] (VelkorProcessor& p, juce::Random&, int k) {
         for (int i = 0; i < kNumParameters; ++i)
             storeRaw (p, i, rawExtremes[k]);
     } },
    { "one raw value NaN", kNumParameters, false, [] (VelkorProcessor& p, juce::Random&, int k) { storeRaw (p, k, rawExtremes[0]); } },
    { "one raw value non-finite or out of range", kNumParameters, false, [] (VelkorProcessor& p, juce::Random& r, int k) { storeRaw (p, k, rawExtremes[r.nextInt (kNumRawExtremes)]); } },
    { "every value NaN through the host", 1, false, [] (VelkorProcessor& p, juce::Random&, int) { setAll (p, [] (int) { return kNaN; }); } },
    { "one value NaN through the host", kNumParameters, false, [] (VelkorProcessor& p, juce::Random&, int k) { parameterAt (p, k).setValueNotifyingHost (kNaN); } },
    { "every value beyond 0..1 through the host", 4, false, [] (VelkorProcessor& p, juce::Random&, int k) {
         const float v[] = { -1.0f, 2.0f, kInf, -kInf };
         setAll (p, [&] (int) { return v[k]; });
     } },
};

/** Sets each family's values between two blocks while a chord plays, and checks every block. */
void sweep (VelkorProcessor& processor, const ParameterSets* sets, size_t numSets, uint32_t seed, int& blocksRendered)
{
    constexpr int kBlock = 128;
    juce::AudioBuffer<float> buffer (2, kBlock);
    std::vector<int> chord;
    int caseIndex = 0;

    for (size_t s = 0; s < numSets; ++s)
        for (int k = 0; k < sets[s].count; ++k, ++caseIndex)
        {
            SCOPED_TRACE (testing::Message() << "case " << caseIndex << ": " << sets[s].what << " #" << k);
            auto r = caseRandom (seed, caseIndex);

            // The previous chord is released as the next one starts, so voices sound, release and
            // get stolen while the values change.
            juce::MidiBuffer midi;
            for (int note : chord)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            chord.clear();
            for (int n = 0; n < 4; ++n)
            {
                chord.push_back (24 + r.nextInt (72));
                midi.addEvent (juce::MidiMessage::noteOn (1, chord.back(), (juce::uint8) (1 + r.nextInt (127))), r.nextInt (kBlock));
            }
            processor.processBlock (buffer, midi);
            ASSERT_TRUE (finiteWithinCeiling (buffer)) << "before the change";

            sets[s].apply (processor, r, k);
            if (sets[s].staysInRange)
            {
                ASSERT_TRUE (parametersInRange (processor));
            }

            for (int block = 0; block < 2; ++block)
            {
                juce::MidiBuffer none;
                processor.processBlock (buffer, none);
                ASSERT_TRUE (finiteWithinCeiling (buffer)) << "block " << block << " after the change";
            }
            blocksRendered += 3;
        }
}

} // namespace

TEST (ParameterSweepTest, ExtremeAndRandomValuesWhileNotesPlayStayWithinTheCeiling)
{
    const uint32_t seed = sweepSeed (1107u);
    SCOPED_TRACE (seedTrace (seed));
    auto processor = preparedProcessor (48000.0, 128);
    int blocks = 0;
    sweep (*processor, inRangeSets, std::size (inRangeSets), seed, blocks);
    RecordProperty ("blocks", blocks);
}

TEST (ParameterSweepTest, NonFiniteValuesWhileNotesPlayStayWithinTheCeiling)
{
    const uint32_t seed = sweepSeed (1108u);
    SCOPED_TRACE (seedTrace (seed));
    auto processor = preparedProcessor (44100.0, 128);
    processor->setCurrentProgram (56);
    int blocks = 0;
    sweep (*processor, nonFiniteSets, std::size (nonFiniteSets), seed, blocks);
    RecordProperty ("blocks", blocks);

    // Whatever the tree now holds must also come back finite through a saved state.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto copy = preparedProcessor (44100.0, 128);
    copy->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (parametersInRange (*copy));
    EXPECT_TRUE (rendersWithinCeiling (*copy));
}
