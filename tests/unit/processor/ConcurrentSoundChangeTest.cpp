#include "tests/unit/hardening/SweepSupport.h"
#include "tests/unit/processor/CheckedProcessor.h"
#include "tests/unit/processor/ListeningHost.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& data)
{
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

/** A state the host saved: it passes the gate as a whole sound of this instrument. */
::testing::AssertionResult wholeState (const juce::MemoryBlock& data)
{
    const auto xml = xmlOf (data);
    if (xml == nullptr || xml->getTagName() != "VELKOR")
        return ::testing::AssertionFailure() << "not a state of this instrument";
    if (xml->getNumChildElements() != (int) parameterIdsInOrder().size())
        return ::testing::AssertionFailure() << xml->getNumChildElements() << " parameters";
    if (! juce::isPositiveAndBelow (xml->getIntAttribute ("preset", -1), (int) factoryPresets().size()) || xml->getStringAttribute ("namn").isEmpty())
        return ::testing::AssertionFailure() << "program " << xml->getStringAttribute ("preset") << " named \"" << xml->getStringAttribute ("namn") << "\"";
    return ::testing::AssertionSuccess();
}

/** True when a saved state holds exactly this sound: program, names and every value. */
bool holds (const juce::XmlElement& state, const Sound& sound)
{
    if (state.getIntAttribute ("preset", -1) != sound.program || state.getStringAttribute ("namn") != sound.name)
        return false;
    for (int k = 0; k < 8; ++k)
        if (state.getStringAttribute ("makronamn" + juce::String (k + 1)) != sound.macroNames[k])
            return false;
    for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
    {
        const int index = parameterIdsInOrder().indexOf (param->getStringAttribute ("id"));
        if (index < 0 || ! juce::exactlyEqual ((float) param->getDoubleAttribute ("value"), sound.values[(size_t) index]))
            return false;
    }
    return state.getNumChildElements() == kNumParameters;
}

/** Fails the run, rather than letting it hang, when the scope outlives its time. */
class Watchdog
{
public:
    Watchdog (std::chrono::seconds limit, const char* what)
        : thread ([this, limit, what] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! finished.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "%s: still running after %d s, taken as a deadlock\n", what, (int) limit.count());
                  std::abort();
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

/** Renders blocks with notes coming and going on a thread of its own, as a host's audio thread
    would, until stopped; remembers the first block that was not finite or rose above the ceiling. */
class AudioThread
{
public:
    AudioThread (VelkorProcessor& processor, juce::Random random)
        : thread ([this, &processor, random]() mutable {
              juce::AudioBuffer<float> block (2, 256);
              for (int b = 0; ! stopped && result; ++b)
              {
                  juce::MidiBuffer midi;
                  if (b % 40 == 0)
                      for (int n = 0; n < 4; ++n)
                          midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), 0.8f), random.nextInt (256));
                  if (b % 40 == 30)
                      midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                  processor.processBlock (block, midi);
                  result = hostile::finiteWithinCeiling (block);
              }
          })
    {
    }

    /** Stops and joins the thread; what the audio was like. */
    ::testing::AssertionResult stop()
    {
        stopped = true;
        thread.join();
        return result;
    }

private:
    std::atomic<bool> stopped { false };
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    std::thread thread;
};

/** A user preset file holding a factory program's state. */
struct PresetFile
{
    explicit PresetFile (const juce::MemoryBlock& state)
    {
        const auto xml = xmlOf (state);
        EXPECT_NE (xml, nullptr);
        EXPECT_TRUE (xml != nullptr && xml->writeTo (file.getFile()));
    }

    juce::TemporaryFile file { ".velkor" };
};

/** The race: a host changes programs, restores and saves states on a thread of its own, as the
    VST3 wrapper lets it, while the user clicks undo, spin, randomize and a user preset on the
    message thread and the audio thread renders. */
struct SoundRace
{
    explicit SoundRace (uint32_t seedToUse) : seed (seedToUse)
    {
        processor.setRandomSeed (seed);
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    /** Runs hostSteps host steps, each through hostCall (the host's own way into the plug-in) and
        followed by a pause of up to maxPause, against the editor's steps, each followed by
        afterEditorStep; returns how the audio went. */
    template <typename HostCall, typename AfterEditorStep>
    ::testing::AssertionResult run (int hostSteps, HostCall&& hostCall, std::chrono::microseconds maxPause, AfterEditorStep&& afterEditorStep)
    {
        AudioThread audio (processor, hostile::caseRandom (seed, 0));
        std::atomic<bool> hostDone { false };
        std::thread host ([&] {
            auto r = hostile::caseRandom (seed, 1);
            for (int step = 0; step < hostSteps; ++step)
            {
                hostCall ([&] { hostStep (step, r); });
                std::this_thread::sleep_for (std::chrono::microseconds (r.nextInt ((int) maxPause.count() + 1)));
            }
            hostDone = true;
        });
        for (; ! hostDone; ++editorSteps)
        {
            editorStep (editorSteps);
            afterEditorStep();
        }
        host.join();
        return audio.stop();
    }

    void hostStep (int step, juce::Random& r)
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
    }

    void editorStep (int step)
    {
        switch (step % 4)
        {
            case 0: processor.undo(); break;
            case 1: processor.spin(); break;
            case 2: processor.randomizeSection ("allt"); break;
            default: EXPECT_TRUE (processor.loadUserPreset (preset.file.getFile())); break;
        }
    }

    const uint32_t seed;
    const juce::MemoryBlock states[3] { stateOfProgram (8), stateOfProgram (56), stateOfProgram (150) };
    const PresetFile preset { states[2] };
    CheckedProcessor processor;
    std::vector<juce::MemoryBlock> saved;
    int editorSteps = 0;
};

/** A host whose every callback from the plug-in takes the lock its own thread holds around its
    calls into the plug-in, as hosts guard their project: a plug-in that calls it while holding a
    lock of its own that the host thread waits on deadlocks against it. */
class LockingHost final : public ListeningHost
{
public:
    using ListeningHost::ListeningHost;

    /** Runs f as a call from the host's own thread, under its lock. */
    template <typename Function>
    void call (Function&& f)
    {
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        f();
    }

    std::atomic<int> callbacks { 0 };

private:
    void heard (Heard) override
    {
        const std::lock_guard<std::recursive_mutex> lock (mutex);
        ++callbacks;
    }

    std::recursive_mutex mutex;
};

} // namespace

// A host changes programs, restores and saves states on a thread of its own while the editor
// changes the sound and the audio thread renders.
TEST (ConcurrentSoundChangeTest, HostThreadSoundChangesAgainstTheEditorsWhileAudioRuns)
{
    const uint32_t seed = hostile::sweepSeed (4113u);
    SCOPED_TRACE (hostile::seedTrace (seed));
    SoundRace race (seed);
    auto& processor = race.processor;

    int undoDepthOutOfRange = 0;
    const auto audio = race.run (
        300, [] (auto&& step) { step(); }, std::chrono::milliseconds (1), [&] {
            const int depth = processor.getUndoDepth();
            undoDepthOutOfRange += depth < 0 || depth > VelkorProcessor::kMaxUndoSnapshots ? 1 : 0;
        });

    EXPECT_TRUE (audio);
    EXPECT_EQ (processor.unguardedChanges(), 0);
    EXPECT_EQ (undoDepthOutOfRange, 0);
    for (const auto& state : race.saved)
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
    RecordProperty ("editorSteps", race.editorSteps);
}

// The same race against a host that locks in its callbacks: the plug-in tells the host and the
// parameters' listeners of a change only once its own lock is let go, so the race completes, and
// every state the host saves is one of the sounds that were set, whole.
TEST (ConcurrentSoundChangeTest, AHostThatLocksInItsCallbacksNeverDeadlocksAndSavesOnlySoundsThatWereSet)
{
    const uint32_t seed = hostile::sweepSeed (5179u);
    SCOPED_TRACE (hostile::seedTrace (seed));
    SoundRace race (seed);
    auto& processor = race.processor;
    juce::MemoryBlock first;
    processor.getStateInformation (first);

    LockingHost locking (processor);
    {
        const Watchdog watchdog (std::chrono::seconds (120), "a host locking in its callbacks against the editor's changes");
        EXPECT_TRUE (race.run (
            600, [&] (auto&& step) { locking.call (step); }, std::chrono::microseconds (500), [] {}));
    }

    EXPECT_GT (locking.callbacks.load(), 0);
    EXPECT_EQ (processor.unguardedChanges(), 0);

    const auto sounds = processor.publishedSounds();
    race.saved.push_back (first);
    for (const auto& state : race.saved)
    {
        const auto xml = xmlOf (state);
        ASSERT_NE (xml, nullptr);
        const bool set = (bool) wholeState (state) && std::any_of (sounds.begin(), sounds.end(), [&] (const Sound& s) { return holds (*xml, s); });
        ASSERT_TRUE (set || state == first) << "a saved state that is no sound set: " << xml->toString().substring (0, 300);
    }
    RecordProperty ("saves", (int) race.saved.size());
    RecordProperty ("soundsSet", (int) sounds.size());
}

// A host saving while a change is setting the parameters gets its state at once, and it is the
// sound before the change, with the host's own earlier move in it; once the change is done, the
// sound after it.
TEST (ConcurrentSoundChangeTest, ASaveDuringAChangeNeitherWaitsNorMixesAndKeepsTheHostsMoves)
{
    const Watchdog watchdog (std::chrono::seconds (60), "a save during a change");
    CheckedProcessor processor;
    processor.setRandomSeed (31);
    processor.loadFactoryPreset (8);
    hostSets (processor, "a_pos", 0.6f);
    hostSets (processor, "master", -5.0f); // outside the section randomized below

    juce::MemoryBlock before;
    processor.getStateInformation (before);

    for (const auto& [what, change] : std::initializer_list<std::pair<const char*, std::function<void()>>> {
             { "randomizing a section", [&] { processor.randomizeSection ("f1"); } },
             { "a program change", [&] { processor.setCurrentProgram (56); } },
         })
    {
        SCOPED_TRACE (what);
        processor.holdNextPublish();
        std::thread changing (change);
        ASSERT_TRUE (processor.waitUntilHeld());

        auto save = std::async (std::launch::async, [&] {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            return state;
        });
        const bool savedAtOnce = save.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        processor.resume();
        changing.join();
        ASSERT_TRUE (savedAtOnce) << "the save waited on the change";
        EXPECT_EQ (save.get(), before);

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_NE (after, before);
        before = after;
    }
    EXPECT_EQ (processor.unguardedChanges(), 0);
}

// Every operation that changes the sound or the undo list does so inside one sound change: one
// taken away shows as a change outside the lock.
TEST (ConcurrentSoundChangeTest, EveryChangeOfTheSoundOrTheUndoListHoldsTheSoundLock)
{
    const PresetFile preset (stateOfProgram (150));
    const auto state = stateOfProgram (56);
    const std::pair<const char*, std::function<void (VelkorProcessor&)>> changes[] = {
        { "program change", [] (VelkorProcessor& p) { p.setCurrentProgram (12); } },
        { "state restore", [&] (VelkorProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "undo", [] (VelkorProcessor& p) { p.undo(); } },
        { "spin", [] (VelkorProcessor& p) { p.spin(); } },
        { "randomize", [] (VelkorProcessor& p) { p.randomizeSection ("lfo1"); } },
        { "seed", [] (VelkorProcessor& p) { p.setRandomSeed (5); } },
        { "user preset load", [&] (VelkorProcessor& p) { EXPECT_TRUE (p.loadUserPreset (preset.file.getFile())); } },
        { "parameter value", [] (VelkorProcessor& p) { p.setParameterValue ("a_pos", 0.25f); } },
        { "defaults", [] (VelkorProcessor& p) { p.resetAllParametersToDefault(); } },
        { "names", [] (VelkorProcessor& p) { p.setPresetNames ("Namn", nullptr); } },
        { "undo snapshot", [] (VelkorProcessor& p) { p.pushUndoSnapshot(); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        CheckedProcessor processor;
        processor.loadFactoryPreset (3); // an undo step to take
        change (processor);
        EXPECT_EQ (processor.unguardedChanges(), 0);
    }
}

// A host moving a parameter on its own thread while a change sets the sound (here one the change
// leaves where it stands): once both are done, every value a save writes is the value the audio
// thread plays, whichever came last.
TEST (ConcurrentSoundChangeTest, OnceQuietEverySavedValueIsTheOneTheAudioPlays)
{
    const uint32_t seed = hostile::sweepSeed (6211u);
    SCOPED_TRACE (hostile::seedTrace (seed));
    const Watchdog watchdog (std::chrono::seconds (120), "a host moving a parameter during program changes");
    CheckedProcessor processor;
    const auto programChange = [&processor] (int round) {
        processor.changeStarts();
        processor.setCurrentProgram (round % 2 == 0 ? 8 : 56);
    };

    // The host's move lands in the last part of a change, where it sets the parameters and
    // publishes its sound: about this long after it begins.
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::duration> publishTook;
    for (int round = 0; round < 201; ++round)
    {
        programChange (round);
        publishTook.push_back (processor.lastPublishTook());
    }
    std::nth_element (publishTook.begin(), publishTook.begin() + 100, publishTook.end());
    const auto publishes = publishTook[100];

    std::atomic<int> moveRound { -1 };
    std::atomic<int> movedRound { -1 };
    std::atomic<Clock::duration> moveDelay {};
    std::atomic<float> moveTo { 0.0f };
    std::thread host ([&] {
        for (int round = 0; round >= 0;)
        {
            while ((round = moveRound.load()) == movedRound.load())
                std::this_thread::yield();
            if (round < 0)
                break;
            for (const auto start = Clock::now(); Clock::now() - start < moveDelay.load();)
            {
            }
            hostSets (processor, "master", moveTo.load());
            movedRound = round;
        }
    });

    const auto programsMaster = SoundSnapshot::of (processor).value ("master");
    auto r = hostile::caseRandom (seed, 0);
    int mismatched = 0;
    constexpr int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round)
    {
        hostSets (processor, "master", programsMaster);
        moveTo = -12.0f - r.nextFloat();
        moveDelay = std::chrono::duration_cast<Clock::duration> (publishes * (0.6 + 0.5 * r.nextDouble()));
        moveRound = round;
        programChange (round);
        while (movedRound.load() != round)
            std::this_thread::yield();

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto state = xmlOf (saved);
        for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            const auto savedValue = (float) param->getDoubleAttribute ("value");
            if (! nearlyEqual (savedValue, processor.playedValue (id), 1.0e-5f) && mismatched++ == 0)
                ADD_FAILURE() << "round " << round << ": " << id << " saved as " << savedValue << ", played at " << processor.playedValue (id);
        }
    }
    moveRound = -2;
    host.join();
    EXPECT_EQ (mismatched, 0) << "of " << kRounds << " rounds";
}

// A restore or a program change a host makes on a thread of its own plays from the next block,
// with no message loop running to tell anyone, exactly as the same change made on the message
// thread does.
TEST (ConcurrentSoundChangeTest, AChangeOnAHostThreadPlaysFromTheNextBlock)
{
    const auto state = stateOfProgram (56);
    const std::pair<const char*, std::function<void (VelkorProcessor&)>> changes[] = {
        { "a state restore", [&] (VelkorProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "a program change", [] (VelkorProcessor& p) { p.setCurrentProgram (56); } },
    };
    const auto render = [] (VelkorProcessor& processor, bool notesOn) {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        if (notesOn)
            for (int note : { 36, 48, 55, 63 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
        processor.processBlock (block, midi);
        return block;
    };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    };

    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        VelkorProcessor onMessageThread, onHostThread, unchanged;
        for (auto* processor : { &onMessageThread, &onHostThread, &unchanged })
        {
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
            processor->loadFactoryPreset (8);
            render (*processor, true);
        }
        change (onMessageThread);
        std::thread ([&, &change = change] { change (onHostThread); }).join();

        const auto expected = render (onMessageThread, false);
        EXPECT_TRUE (same (render (onHostThread, false), expected));
        EXPECT_FALSE (same (render (unchanged, false), expected)) << "the change must be heard";
    }
}

// A host may delete the instance on a thread of its own (on Linux any host thread, until an editor
// has opened) while the message thread tells of a change it made on another, or just before the
// telling is due: the end waits for a telling in progress, and none starts after it.
TEST (ConcurrentSoundChangeTest, DeletingTheInstanceOffTheMessageThreadWaitsForATellingInProgress)
{
    const uint32_t seed = hostile::sweepSeed (7919u);
    SCOPED_TRACE (hostile::seedTrace (seed));
    const Watchdog watchdog (std::chrono::seconds (120), "deleting instances off the message thread");

    /** Holds the first telling it hears on the message thread until the deletion has begun, and
        then for long enough to free the instance, were the deletion not to wait. Never removed:
        it outlives the parameters. */
    struct HeldTelling : juce::AudioProcessorParameter::Listener
    {
        std::atomic<bool> hold { false }, entered { false }, deleting { false };

        void parameterValueChanged (int, float) override
        {
            if (! hold || ! juce::MessageManager::existsAndIsCurrentThread() || entered.exchange (true))
                return;
            for (int ms = 0; ms < 2000 && ! deleting; ++ms)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        void parameterGestureChanged (int, bool) override {}
    };

    auto r = hostile::caseRandom (seed, 0);
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round)
    {
        HeldTelling telling;
        telling.hold = round % 2 == 0;
        const int deleteAfterMs = r.nextInt (200);
        const int program = 1 + r.nextInt ((int) factoryPresets().size() - 1); // not the first sound's
        auto processor = std::make_unique<VelkorProcessor>();
        for (auto* parameter : processor->getParameters())
            parameter->addListener (&telling);

        std::atomic<bool> deleted { false };
        std::thread host ([&] {
            std::thread ([&] { processor->setCurrentProgram (program); }).join();
            for (int ms = 0; ms < (telling.hold ? 2000 : deleteAfterMs) && ! telling.entered; ++ms)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            telling.deleting = true;
            processor.reset();
            deleted = true;
        });
        while (! deleted)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        host.join();
        EXPECT_TRUE (! telling.hold || telling.entered) << "round " << round << ": no telling to delete the instance in";
    }
}
