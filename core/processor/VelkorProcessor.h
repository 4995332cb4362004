#pragma once

#include "core/engine/SynthEngine.h"
#include "core/params/ParameterBinding.h"
#include "core/processor/PresetDisk.h"
#include "core/processor/Sound.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/** The object a host (or the standalone shell) talks to. On the audio thread it turns each block
    and its MIDI into engine calls; on the message thread it answers the host and owns the sound's
    names, programs and undo snapshots.

    A host may restore a state or change the program on a thread of its own while the user works
    the editor. Every operation that replaces the sound or touches the undo list (state restore,
    program change, undo, spin, randomize, user preset load) is a sound change: it builds the new
    sound under soundLock, so that they run one after another on any threads, and sets the
    parameters in one short step at its end. The host and the parameters' listeners hear of it only
    after the lock is let go, and only from the message thread (ChangeAnnouncer): a host may take a
    lock of its own in those calls that one of its threads holds while it waits on us. A host's own
    restore, and the first sound the constructor loads, are told to no one: the host reads the
    values back itself after a restore, and would take anything it is told as the user's edits. The
    editor follows them through soundVersion.

    Saves never wait on a sound change: they read the parameters, and the last sound published,
    without a lock (readSound), and come out as the sound before a change or after it. The audio
    thread reads the binding's atomic values, which a change sets along with the parameters. */
class VelkorProcessor : public juce::AudioProcessor
{
public:
    VelkorProcessor();
    ~VelkorProcessor() override = default;

    const juce::String getName() const override { return "VELKOR DEMO"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Sound changes, from any thread; each is one undo step where it says so.
    void loadFactoryPreset (int index);
    void setParameterValue (const juce::String& paramID, float value);
    void resetAllParametersToDefault();
    void setPresetNames (const juce::String& name, const juce::String* newMacroNames);
    void pushUndoSnapshot();

    /** How many steps undo can take back; any thread (the editor polls it). */
    int getUndoDepth() const noexcept { return undoDepth.load(); }

    /** Takes the latest snapshot back: parameters, program, sound and macro names. */
    void undo();

    /** "allt" or one of the dice sections; an unknown name changes nothing. One undo step. */
    void randomizeSection (const juce::String& section);

    /** A new sound from a random factory preset, slightly nudged. One undo step. */
    void spin();

    /** Seeds the numbers that randomize and spin draw, so that a run can be repeated. */
    void setRandomSeed (juce::int64 seed);

    static juce::File userPresetFolder();
    static juce::Array<juce::File> listUserPresets();

    /** Writes the current sound as a new file in the user preset folder under the typed name (made
        a legal, confined file name; never overwriting). Returns the file, or {} when nothing was
        written. */
    juce::File saveUserPreset (const juce::String& typedName);

    /** The file operations saves go through; tests put in one that fails part-way. */
    std::unique_ptr<PresetDisk> presetDisk = std::make_unique<PresetDisk>();

    /** Applies a user preset file as one undo step; a file that cannot be read or is not a state
        of this instrument changes nothing and returns false. */
    bool loadUserPreset (const juce::File& file);

    /** The most samples one render call may take, as the engine was prepared: the announced
        block, at least 64. Set by prepareToPlay. */
    int getMaxSubBlockSize() const noexcept { return maxSubBlockSize; }

    /** The sound name and eight macro names as last published; any thread. */
    void getNames (juce::String& name, juce::String (&macros)[8]) const;
    juce::String getSoundName() const;
    juce::String getMacroName (int index) const;

    juce::AudioProcessorValueTreeState apvts;
    SynthEngine engine;
    std::atomic<int> currentProgram { 0 };
    std::atomic<int> namesVersion { 0 };
    std::atomic<int> soundVersion { 0 }; // counts the sounds published, told or not

    static constexpr int kMaxUndoSnapshots = 24;

    /** Names taken from a state or a file are cut to this many characters, so the state this sound
        saves stays far below the XML gate's size cap however the names' characters are escaped. */
    static constexpr int kMaxNameLength = 256;

protected:
    /** Called when the sound or the undo list is about to change outside a sound change, on the
        thread doing it: a fault of this class's own. Tests count the calls. */
    virtual void soundChangeUnguarded() const { jassertfalse; }

    /** Called with each sound a change publishes, in order, under soundLock. Tests keep them. */
    virtual void soundPublished (const Sound&) {}

    /** The values the audio thread reads; tests compare them with what a save writes. */
    const ParameterBinding& getParameterBinding() const noexcept { return parameterBinding; }

private:
    ParameterBinding parameterBinding;
    ParameterBlock parameterBlock; // audio thread once processing runs
    int maxSubBlockSize = 512;

    std::vector<juce::RangedAudioParameter*> parameters; // in host order, as Sound indexes them
    std::vector<int> stateOrder;                         // parameter indices in a saved state's order

    /** Who hears of a sound change: a host's own restore is told to no one (see the class). */
    enum class Told
    {
        toListenersAndHost,
        toNoOne
    };

    /** Holds soundLock for one sound change. The outermost one on a thread starts the pending
        sound from the current one and, as it ends, sets the parameters, publishes the sound, lets
        the lock go and only then tells the parameters' listeners and the host, as it says. */
    class SoundChange
    {
    public:
        explicit SoundChange (VelkorProcessor& processorToLock, Told told = Told::toListenersAndHost);
        ~SoundChange();

    private:
        VelkorProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (SoundChange)
    };

    juce::CriticalSection soundLock;
    int soundChangeDepth = 0;                        // guarded by soundLock
    Told pendingTold = Told::toListenersAndHost;     // guarded by soundLock: the outermost change's
    std::atomic<std::thread::id> soundLockOwner {};  // who holds soundLock, for the check
    Sound pending;                                   // guarded by soundLock: the sound being built
    std::bitset<kNumParameters> pendingSet;          // guarded by soundLock: what the change set
    bool pendingNamesSet = false;                    // guarded by soundLock
    std::vector<Sound> undoSnapshots;                // guarded by soundLock
    std::atomic<int> undoDepth { 0 };                // undoSnapshots.size(), for readers without the lock

    // What readers without the lock see. soundSequence is odd while a change sets parameters,
    // and settingNow then marks the ones it sets.
    std::shared_ptr<const Sound> published;          // std::atomic_load / std::atomic_store only
    std::atomic<unsigned> soundSequence { 0 };
    std::array<std::atomic<bool>, kNumParameters> settingNow {};

    void requireSoundChange() const;
    void setPending (int index, float normalised, float value);
    void setPendingExplicitly (int index, float normalised);
    float pendingNormalised (int index) const;
    void loadFactoryPreset (int index, bool withUndoSnapshot);
    void snapshotForUndo();
    bool applyState (const juce::ValueTree& state, const juce::String* nameOverride);
    struct Committed
    {
        std::bitset<kNumParameters> changed; // the parameters the change moved
        bool programChanged = false;
    };
    Committed commitPending();

    /** The sound a save writes, without waiting on a sound change in progress; any thread. */
    Sound readSound() const;
    std::unique_ptr<juce::XmlElement> stateXml (const Sound& sound) const;

    juce::Random random; // guarded by soundLock
    juce::Random& soundRandom()
    {
        requireSoundChange();
        return random;
    }
    double ownPpq = 0.0; // audio thread: where the song position runs on when the host gives none

    /** Tells the parameters' listeners and the host of a finished sound change, always from the
        message thread. The framework calls a parameter's listeners, the host included, under a
        lock of that parameter's own: were two threads to tell of the same parameter while the
        host takes a lock of its own in those calls, each would wait on the other. So a change
        made on another thread (a host's program change) is told by a timer a little later, not by
        a message posted there and then: a host that deletes the instance right after its own
        change, as validators do, would otherwise find a message of this plug-in queued on its run
        loop at the deletion, and the processor's end stops the timer before it fires. */
    class ChangeAnnouncer final : private juce::Timer
    {
    public:
        explicit ChangeAnnouncer (VelkorProcessor& p) : processor (p) {}

        /** Waits for a telling in progress on another thread, and lets none start after. */
        ~ChangeAnnouncer() override;

        /** Under soundLock, as a change ends: what it changed is to be told. False when nothing. */
        bool mark (const std::bitset<kNumParameters>& changed, bool programChanged);

        /** Under soundLock, before a host's restore sets the parameters: what earlier changes left
            untold is not told, nor is any value a telling in progress meets from now on, since the
            host reads every value back after its restore. */
        void restoring();

        /** Tells what is marked, at once on the message thread, else a little later from there.
            Any thread, holding no lock of ours. */
        void announce();

        /** The framework's timer thread counts a new timer's interval from its own last wake-up,
            up to 100 ms before: this leaves at least 50 ms. */
        static constexpr int kDelayMs = 150;

    private:
        void timerCallback() override { tell(); }
        void tell();

        VelkorProcessor& processor;
        std::array<std::atomic<bool>, kNumParameters> parameterUntold {};
        std::atomic<bool> programUntold { false };
        std::atomic<unsigned> restores { 0 };

        // Guards the timer, started from any thread, and who is telling. Never held while telling.
        std::mutex mutex;
        std::condition_variable tellingEnded;
        int tellings = 0;          // more than one when a listener's own change tells again
        std::thread::id teller {};
        bool ended = false;
    };
    ChangeAnnouncer changeAnnouncer { *this }; // last: no announcement outlives the processor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorProcessor)
};
