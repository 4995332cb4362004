#include "tests/host/HostedPlugin.h"
#include "tests/unit/hardening/SweepSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <juce_events/native/juce_EventLoopInternal_linux.h>

 #include <poll.h>
#endif

#include <algorithm>
#include <atomic>
#include <thread>

using namespace hostile;

namespace
{

/** Block sizes a host may use; 0 stands for a size that changes every block. */
const int blockSizes[] = { 1, 17, 64, 512, 4096, 0 };
const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int kLargestVaryingBlock = 1024;

/** Drives an instance block by block as a host's audio thread would: held chords that change
    every chordSamples, sustain pedal and bends on the way. Touches nothing but processBlock. */
class BlockDriver
{
public:
    BlockDriver (juce::AudioPluginInstance& pluginToDrive, juce::Random random, int largestBlock)
        : plugin (pluginToDrive), r (random), storage (2, largestBlock)
    {
    }

    /** Renders numSamples in blocks of blockSize (0: 1 to kLargestVaryingBlock, drawn anew each block). */
    ::testing::AssertionResult render (int numSamples, int blockSize, int chordSamples)
    {
        for (int done = 0; done < numSamples;)
        {
            const int wanted = blockSize > 0 ? blockSize : 1 + r.nextInt (kLargestVaryingBlock);
            const int n = juce::jmin (wanted, numSamples - done, storage.getNumSamples());
            if (auto result = block (n, done == 0 || (done + n) / chordSamples != done / chordSamples); ! result)
                return result << " after " << done << " samples in blocks of " << n;
            done += n;
        }
        return ::testing::AssertionSuccess();
    }

    /** One block; a new chord starts inside it when asked (the old one is let go first). */
    ::testing::AssertionResult block (int numSamples, bool newChord)
    {
        juce::MidiBuffer midi;
        const int at = r.nextInt (juce::jmax (1, numSamples));
        if (newChord)
        {
            for (int note : chord)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), at);
            chord.clear();
            for (int n = 0; n < 5; ++n)
            {
                chord.push_back (24 + r.nextInt (72));
                midi.addEvent (juce::MidiMessage::noteOn (1 + r.nextInt (16), chord.back(), (juce::uint8) (1 + r.nextInt (127))), at);
            }
        }
        if (r.nextInt (8) == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, r.nextBool() ? 127 : 0), at);
        if (r.nextInt (8) == 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, r.nextInt (16384)), at);
        events += midi.getNumEvents();

        juce::AudioBuffer<float> audio (storage.getArrayOfWritePointers(), 2, numSamples);
        audio.clear();
        plugin.processBlock (audio, midi);
        ++blocks;
        return finiteWithinCeiling (audio);
    }

    int blocks = 0, events = 0;

private:
    juce::AudioPluginInstance& plugin;
    juce::Random r;
    juce::AudioBuffer<float> storage;
    std::vector<int> chord;
};

} // namespace

// Each new rate and block size arrives while the previous chord still sounds, with a new program.
TEST (HostStressTest, EveryBlockSizeAndRateRendersWithinTheCeilingAcrossReprepares)
{
    const uint32_t seed = sweepSeed (4096u);
    SCOPED_TRACE (seedTrace (seed));
    HostedPlugin plugin;
    auto r = caseRandom (seed, 0);
    BlockDriver driver (*plugin, caseRandom (seed, 1), 4096);

    for (double rate : sampleRates)
        for (int size : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << (size > 0 ? juce::String (size) : "varying size"));
            plugin->setCurrentProgram (r.nextInt (plugin->getNumPrograms()));
            plugin.prepare (rate, size > 0 ? size : kLargestVaryingBlock);
            ASSERT_TRUE (driver.render ((int) (0.1 * rate), size, (int) (0.03 * rate)));
        }
    RecordProperty ("blocks", driver.blocks);
    RecordProperty ("events", driver.events);
}

TEST (HostStressTest, ProgramChangesAndStateLoadsBetweenBlocksRenderWithinTheCeiling)
{
    const uint32_t seed = sweepSeed (4097u);
    SCOPED_TRACE (seedTrace (seed));
    HostedPlugin plugin (48000.0, 256);

    std::vector<juce::MemoryBlock> states;
    for (int program : { 0, 8, 56, 150, 296 })
    {
        plugin->setCurrentProgram (program);
        states.push_back (plugin.pluginState());
    }

    auto r = caseRandom (seed, 0);
    BlockDriver driver (*plugin, caseRandom (seed, 1), 256);
    int programChanges = 0, stateLoads = 0;
    for (int b = 0; b < 600; ++b)
    {
        SCOPED_TRACE (testing::Message() << "block " << b);
        switch (r.nextInt (8))
        {
            case 0:
                // One past either end of the list too.
                plugin->setCurrentProgram (r.nextInt (plugin->getNumPrograms() + 2) - 1);
                ++programChanges;
                break;
            case 1:
            case 2:
            {
                auto state = states[(size_t) r.nextInt ((int) states.size())];
                if (r.nextBool())
                    state.setSize ((size_t) r.nextInt ((int) state.getSize()));
                else
                    for (int flips = 1 + r.nextInt (4); --flips >= 0;)
                        state[(size_t) r.nextInt ((int) state.getSize())] ^= (char) (1 << r.nextInt (8));
                if (r.nextInt (3) == 0)
                    state = states[(size_t) r.nextInt ((int) states.size())];
                plugin.setPluginState (state);
                ++stateLoads;
                break;
            }
            default:
                break;
        }
        ASSERT_TRUE (driver.block (1 + r.nextInt (256), r.nextInt (4) == 0));
    }
    RecordProperty ("blocks", driver.blocks);
    RecordProperty ("programChanges", programChanges);
    RecordProperty ("stateLoads", stateLoads);
}

// Created and destroyed here, on the message thread; each rendered by a thread of its own.
TEST (HostStressTest, TwoInstancesRenderAtOnceOnTwoThreads)
{
    const uint32_t seed = sweepSeed (4098u);
    SCOPED_TRACE (seedTrace (seed));

    struct Instance
    {
        std::unique_ptr<HostedPlugin> plugin;
        int blockSize;
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        int blocks = 0;
    };
    Instance instances[] = { { std::make_unique<HostedPlugin> (48000.0, 512), 512 }, { std::make_unique<HostedPlugin> (96000.0, kLargestVaryingBlock), 0 } };
    (*instances[0].plugin)->setCurrentProgram (8);
    (*instances[1].plugin)->setCurrentProgram (150);

    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back ([&instance = instances[i], seed, i] {
            BlockDriver driver (**instance.plugin, caseRandom (seed, i), kLargestVaryingBlock);
            instance.result = driver.render (96000, instance.blockSize, 9000);
            instance.blocks = driver.blocks;
        });
    for (auto& t : threads)
        t.join();

    for (auto& instance : instances)
    {
        EXPECT_TRUE (instance.result);
        instance.plugin.reset();
    }
    RecordProperty ("blocks", instances[0].blocks + instances[1].blocks);
}

// The editor is opened and closed on the message thread while a host's audio thread renders.
TEST (HostStressTest, EditorOpensAndClosesWhileAudioRenders)
{
    const uint32_t seed = sweepSeed (4099u);
    SCOPED_TRACE (seedTrace (seed));
    HostedPlugin plugin;
    (*plugin).setCurrentProgram (1);

    std::atomic<bool> done { false };
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    std::thread audio ([&] {
        BlockDriver driver (*plugin, caseRandom (seed, 0), 512);
        while (! done && result)
            result = driver.render (4800, 256, 2400);
    });

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    done = true;
    audio.join();
    EXPECT_TRUE (result);
}

// A validator works an instance from a thread of its own and then asks the message thread to
// delete it. The host's run loop serves the plug-in's file descriptors in the same pass as that
// request, after it, and deleting the last instance frees the run loop: anything the plug-in has
// queued when the deletion starts is read through freed memory.
TEST (HostStressTest, InstancesDeletedRightAfterHostThreadChangesLeaveNothingPending)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "only Linux hosts serve a plug-in's messages through file descriptors in their run loop";
#else
    constexpr int kRounds = 200;
    const uint32_t seed = sweepSeed (4100u);
    SCOPED_TRACE (seedTrace (seed));

    const auto hostFds = juce::LinuxEventLoopInternal::getRegisteredFds();
    // Kept loaded between rounds, so that each round does not load the bundle anew.
    auto keeper = std::make_unique<HostedPlugin> (48000.0, 256);
    std::vector<int> pluginFds;
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (std::find (hostFds.begin(), hostFds.end(), fd) == hostFds.end())
            pluginFds.push_back (fd);
    ASSERT_FALSE (pluginFds.empty()) << "the plug-in serves its messages through the host's run loop";

    std::vector<juce::MemoryBlock> states;
    for (int program : { 8, 150, 296 })
    {
        (*keeper)->setCurrentProgram (program);
        states.push_back (keeper->pluginState());
    }

    auto r = caseRandom (seed, 0);
    std::vector<int> pendingAtDeletion;
    auto changeOnAHostThreadThenDelete = [&] (std::unique_ptr<HostedPlugin>& plugin, int round) {
        const auto& state = states[(size_t) r.nextInt ((int) states.size())];
        const int program = r.nextInt ((*plugin)->getNumPrograms());
        std::atomic<bool> deleted { false };
        // The framework's host takes the message manager's lock around a state restore from
        // another thread.
        std::thread host ([&] {
            (*plugin)->setCurrentProgram (program);
            plugin->setPluginState (state);
            juce::MessageManager::callAsync ([&] {
                std::vector<pollfd> polled;
                for (int fd : pluginFds)
                    polled.push_back ({ fd, POLLIN, 0 });
                if (poll (polled.data(), (nfds_t) polled.size(), 0) > 0)
                    pendingAtDeletion.push_back (round);
                plugin.reset();
                deleted = true;
            });
        });
        while (! deleted)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        host.join();
    };

    for (int round = 0; round < kRounds; ++round)
    {
        auto plugin = std::make_unique<HostedPlugin> (48000.0, 256);
        changeOnAHostThreadThenDelete (plugin, round);
    }
    changeOnAHostThreadThenDelete (keeper, kRounds); // the last instance: this frees the run loop

    EXPECT_TRUE (pendingAtDeletion.empty()) << pendingAtDeletion.size() << " of " << kRounds + 1
                                            << " deletions found a message of the plug-in queued, the first in round "
                                            << pendingAtDeletion.front();
#endif
}
