#include "tests/unit/processor/CheckedProcessor.h"
#include "tests/unit/processor/ListeningHost.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{

/** Counts what the framework passes on to a host. */
class CountingHost final : public ListeningHost
{
public:
    using ListeningHost::ListeningHost;

    std::atomic<int> edits { 0 };
    std::atomic<int> changes { 0 };

private:
    void heard (Heard what) override { ++(what == Heard::edit ? edits : changes); }
};

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

enum class HostThread
{
    message,
    ownWhileTheLoopRuns,
    ownWhileTheLoopWaits
};

const char* describe (HostThread thread)
{
    switch (thread)
    {
        case HostThread::message: return "on the message thread";
        case HostThread::ownWhileTheLoopRuns: return "on a host thread while the message loop runs";
        case HostThread::ownWhileTheLoopWaits: return "on a host thread while the message thread waits for it";
    }
    return "";
}

/** Runs f where a host may call from. */
void callFrom (HostThread thread, const std::function<void()>& f)
{
    if (thread == HostThread::message)
    {
        f();
        return;
    }
    std::atomic<bool> done { false };
    std::thread host ([&] {
        f();
        done = true;
    });
    if (thread == HostThread::ownWhileTheLoopRuns)
        while (! done)
            runMessageLoop (2);
    host.join();
}

} // namespace

// A host reads every value back itself after restoring a state; told of them, it would take them
// for the user's edits (a project marked changed as it loads, automation written in touch, latch
// or write modes). Program changes and the user's own actions are still told, on whatever thread.
TEST (HostEditsTest, ARestoreIsToldToNoOneWhileProgramChangesAndSpinsAreTold)
{
    const auto state = stateOfProgram (56);

    struct Change
    {
        const char* what;
        std::function<void (VelkorProcessor&)> make;
        bool told;
    };
    const Change changes[] = {
        { "a state restore", [&] (VelkorProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); }, false },
        { "a program change", [] (VelkorProcessor& p) { p.setCurrentProgram (56); }, true },
        { "a spin", [] (VelkorProcessor& p) { p.spin(); }, true },
    };
    for (const auto thread : { HostThread::message, HostThread::ownWhileTheLoopRuns, HostThread::ownWhileTheLoopWaits })
        for (const auto& change : changes)
        {
            SCOPED_TRACE (testing::Message() << change.what << " " << describe (thread));
            VelkorProcessor processor;
            processor.loadFactoryPreset (8);
            const CountingHost host (processor);

            callFrom (thread, [&] { change.make (processor); });
            runMessageLoop (500);

            if (change.told)
            {
                EXPECT_GT (host.edits.load(), 0);
                continue;
            }
            EXPECT_EQ (host.edits.load(), 0);
            EXPECT_EQ (host.changes.load(), 0);
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            EXPECT_EQ (saved, state);
            SoundSnapshot restored;
            restored.values = factoryValues (processor, 56);
            EXPECT_TRUE (sameValues (restored, SoundSnapshot::of (processor)));
        }
}

// A host may make the instance on a thread of its own; the first sound is where the host first
// finds the parameters, not an edit.
TEST (HostEditsTest, AnInstanceMadeOffTheMessageThreadTellsTheHostNothing)
{
    std::unique_ptr<VelkorProcessor> processor;
    std::thread ([&] { processor = std::make_unique<VelkorProcessor>(); }).join();
    const CountingHost host (*processor);
    runMessageLoop (500);

    EXPECT_EQ (host.edits.load(), 0);
    EXPECT_EQ (host.changes.load(), 0);
    SoundSnapshot first;
    first.values = factoryValues (*processor, 0);
    EXPECT_TRUE (sameValues (first, SoundSnapshot::of (*processor)));
}

// A host may restore a state on a thread of its own while the message thread tells it of the
// user's change: the values the telling has not reached yet are the restore's, which the host reads
// back itself, and none of them reaches the host as an edit.
TEST (HostEditsTest, ATellingInProgressSendsNoValueOfARestoreMadeMeanwhile)
{
    const auto state = stateOfProgram (56);
    CheckedProcessor processor;
    processor.loadFactoryPreset (8);

    /** Holds the telling at its first value until the restore has set the parameters, and keeps
        what is told after. */
    struct HeldHost : juce::AudioProcessorParameter::Listener
    {
        explicit HeldHost (CheckedProcessor& p) : processor (p) {}

        void parameterValueChanged (int index, float) override
        {
            if (held)
            {
                toldMeanwhile.push_back (index);
                return;
            }
            processor.holdNextPublish();
            held = true;
            restoreHeld = processor.waitUntilHeld();
        }
        void parameterGestureChanged (int, bool) override {}

        CheckedProcessor& processor;
        std::atomic<bool> held { false };
        bool restoreHeld = false;
        std::vector<int> toldMeanwhile;
    } host (processor);
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&host);

    std::thread restoring ([&] {
        while (! host.held)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        processor.setStateInformation (state.getData(), (int) state.getSize());
    });
    processor.randomizeSection ("allt"); // told at once, on this thread
    processor.resume();
    restoring.join();
    runMessageLoop (300);

    EXPECT_TRUE (host.restoreHeld);
    EXPECT_EQ (host.toldMeanwhile, std::vector<int>());
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&host);
}
