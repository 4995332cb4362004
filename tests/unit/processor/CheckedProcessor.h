#pragma once

#include "core/processor/VelkorProcessor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

/** A processor that counts changes of the sound or the undo list made outside the sound lock,
    keeps every sound it publishes, can hold a change still while it publishes, and shows what the
    audio thread reads. */
class CheckedProcessor : public VelkorProcessor
{
public:
    int unguardedChanges() const { return unguarded.load(); }

    std::vector<Sound> publishedSounds() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ledger;
    }

    /** The next change waits in the middle of publishing its sound until resume(). */
    void holdNextPublish()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        hold = Hold::armed;
    }

    /** Waits until a change is held; false after a few seconds without one. */
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::seconds (5), [this] { return hold == Hold::holding; });
    }

    /** How long after it began the last change published its sound (from soundPublished). */
    std::chrono::steady_clock::duration lastPublishTook() const { return lastPublish.load() - lastChangeStart.load(); }
    void changeStarts() { lastChangeStart = std::chrono::steady_clock::now(); }

    /** The value the audio thread reads for the parameter now. */
    float playedValue (const juce::String& id) const
    {
        const auto& binding = getParameterBinding();
        return binding.values[(size_t) binding.ids.indexOf (id)].load();
    }

    void resume()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            hold = Hold::none;
        }
        changed.notify_all();
    }

protected:
    void soundChangeUnguarded() const override { ++unguarded; }

    void soundPublished (const Sound& sound) override
    {
        lastPublish = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock (mutex);
        ledger.push_back (sound);
        if (hold != Hold::armed)
            return;
        hold = Hold::holding;
        changed.notify_all();
        changed.wait (lock, [this] { return hold == Hold::none; });
    }

private:
    enum class Hold
    {
        none,
        armed,
        holding
    };

    mutable std::atomic<int> unguarded { 0 };
    std::atomic<std::chrono::steady_clock::time_point> lastChangeStart {}, lastPublish {};
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Sound> ledger;
    Hold hold = Hold::none;
};
