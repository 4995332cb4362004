#include "tests/unit/hardening/SweepSupport.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

/** A state the host saved: it passes the gate as a whole sound of this instrument. */
::testing::AssertionResult wholeState (const juce::MemoryBlock& data)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    if (xml == nullptr || xml->getTagName() != "VELKOR")
        return ::testing::AssertionFailure() << "not a state of this instrument";
    if (xml->getNumChildElements() != (int) parameterIdsInOrder().size())
        return ::testing::AssertionFailure() << xml->getNumChildElements() << " parameters";
    if (! juce::isPositiveAndBelow (xml->getIntAttribute ("preset", -1), (int) factoryPresets().size()) || xml->getStringAttribute ("namn").isEmpty())
        return ::testing::AssertionFailure() << "program " << xml->getStringAttribute ("preset") << " named \"" << xml->getStringAttribute ("namn") << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace

// A host changes programs, restores and saves states on a thread of its own, as the VST3 wrapper
// lets it, while the user clicks undo, spin, randomize and a user preset on the message thread
// and the audio thread renders.
TEST (ConcurrentSoundChangeTest, HostThreadSoundChangesAgainstTheEditorsWhileAudioRuns)
{
    constexpr int kHostSteps = 300;
    const uint32_t seed = hostile::sweepSeed (4113u);
    SCOPED_TRACE (hostile::seedTrace (seed));

    const juce::MemoryBlock states[] = { stateOfProgram (8), stateOfProgram (56), stateOfProgram (150) };
    juce::TemporaryFile presetFile (".velkor");
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (states[2].getData(), (int) states[2].getSize());
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (xml->writeTo (presetFile.getFile()));
    }

    VelkorProcessor processor;
    processor.setRandomSeed (seed);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> hostDone { false }, audioDone { false };
    ::testing::AssertionResult audioResult = ::testing::AssertionSuccess();
    std::thread audio ([&] {
        auto r = hostile::caseRandom (seed, 0);
        juce::AudioBuffer<float> block (2, 256);
        for (int b = 0; ! audioDone && audioResult; ++b)
        {
            juce::MidiBuffer midi;
            if (b % 40 == 0)
                for (int n = 0; n < 4; ++n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + r.nextInt (48), 0.8f), r.nextInt (256));
            if (b % 40 == 30)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            processor.processBlock (block, midi);
            audioResult = hostile::finiteWithinCeiling (block);
        }
    });

    std::vector<juce::MemoryBlock> saved;
    std::thread host ([&] {
        auto r = hostile::caseRandom (seed, 1);
        for (int step = 0; step < kHostSteps; ++step)
        {
            switch (step % 3)
            {
                case 0: processor.setCurrentProgram (r.nextInt (processor.getNumPrograms())); break;
                case 1:
                {
                    const auto& state = states[r.nextInt ((int) std::size (states))];
                    processor.setStateInformation (state.getData(), (int) state.getSize());
                    break;
                }
                default: processor.getStateInformation (saved.emplace_back()); break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        hostDone = true;
    });

    int undoDepthOutOfRange = 0, editorSteps = 0;
    for (; ! hostDone; ++editorSteps)
    {
        switch (editorSteps % 4)
        {
            case 0: processor.undo(); break;
            case 1: processor.spin(); break;
            case 2: processor.randomizeSection ("allt"); break;
            default: EXPECT_TRUE (processor.loadUserPreset (presetFile.getFile())); break;
        }
        const int depth = processor.getUndoDepth();
        undoDepthOutOfRange += depth < 0 || depth > VelkorProcessor::kMaxUndoSnapshots ? 1 : 0;
    }
    host.join();
    audioDone = true;
    audio.join();

    EXPECT_TRUE (audioResult);
    EXPECT_EQ (undoDepthOutOfRange, 0);
    for (const auto& state : saved)
        ASSERT_TRUE (wholeState (state));

    // The undo list came through whole: each undo takes exactly one step, down to none.
    for (int depth = processor.getUndoDepth(); depth > 0; --depth)
    {
        processor.undo();
        ASSERT_EQ (processor.getUndoDepth(), depth - 1);
    }
    juce::MemoryBlock last;
    processor.getStateInformation (last);
    EXPECT_TRUE (wholeState (last));
    RecordProperty ("editorSteps", editorSteps);
}
