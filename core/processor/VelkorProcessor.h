#pragma once

#include "core/engine/SynthEngine.h"
#include "core/params/ParameterBinding.h"
#include "core/processor/PresetDisk.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/** The object a host (or the standalone shell) talks to. On the audio thread it turns each block
    and its MIDI into engine calls; on the message thread it answers the host and owns the sound's
    names, programs and undo snapshots.

    A host may restore a state or change the program on a thread of its own while the user works
    the editor: every operation that replaces the sound or touches the undo list (state restore and
    save, program change, undo, spin, randomize, user preset load and save) holds soundLock for its
    whole length, so they run one after another on any threads. The audio thread never takes it:
    it reads parameters through their atomic raw values. */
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

    // Message thread.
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

    /** The sound name and eight macro names, read under namesLock. */
    void getNames (juce::String& name, juce::String (&macros)[8]) const;

    juce::AudioProcessorValueTreeState apvts;
    SynthEngine engine;
    std::atomic<int> currentProgram { 0 };
    std::atomic<int> namesVersion { 0 };

    static constexpr int kMaxUndoSnapshots = 24;

    /** Names taken from a state or a file are cut to this many characters, so the state this sound
        saves stays far below the XML gate's size cap however the names' characters are escaped. */
    static constexpr int kMaxNameLength = 256;

private:
    ParameterBinding parameterBinding;
    ParameterBlock parameterBlock; // audio thread once processing runs
    int maxSubBlockSize = 512;

public:
    mutable juce::CriticalSection namesLock;
    juce::String macroNames[8]; // guarded by namesLock
    juce::String presetName;    // guarded by namesLock

private:
    /** Holds soundLock for one operation that replaces the sound or touches the undo list. The host
        hears of a changed program when the outermost one ends, after the lock is let go, so that a
        host calling back from the announcement finds the sound settled, names included. */
    class SoundChange
    {
    public:
        explicit SoundChange (VelkorProcessor& processorToLock);
        ~SoundChange();

    private:
        VelkorProcessor& processor;
        JUCE_DECLARE_NON_COPYABLE (SoundChange)
    };

    juce::CriticalSection soundLock;
    std::vector<juce::ValueTree> undoSnapshots; // guarded by soundLock
    std::atomic<int> undoDepth { 0 };           // undoSnapshots.size(), for readers without the lock
    int soundChangeDepth = 0;                   // guarded by soundLock
    bool programUnannounced = false;            // guarded by soundLock

    void loadFactoryPreset (int index, bool withUndoSnapshot);
    void setProgram (int index);
    juce::ValueTree stateWithNames();
    bool applyState (const juce::ValueTree& state, const juce::String* nameOverride);

    juce::Random random; // guarded by soundLock
    double ownPpq = 0.0; // audio thread: where the song position runs on when the host gives none

    /** Tells the host that the program changed, always from the message thread: a host may
        restore a state or change the program on a thread of its own. Such a change is announced
        by a timer a little later, not by a message posted there and then: a host that deletes the
        instance right after its own change, as validators do, would otherwise find a message of
        this plug-in queued on its run loop at the deletion, and the processor's end stops the
        timer before it fires. */
    class ProgramAnnouncer final : private juce::Timer
    {
    public:
        explicit ProgramAnnouncer (VelkorProcessor& p) : processor (p) {}
        ~ProgramAnnouncer() override;
        void announce();

        /** The framework's timer thread counts a new timer's interval from its own last wake-up,
            up to 100 ms before: this leaves at least 50 ms. */
        static constexpr int kDelayMs = 150;

    private:
        void timerCallback() override { announce(); }

        VelkorProcessor& processor;
        juce::CriticalSection timerLock; // the timer is started from any thread
    };
    ProgramAnnouncer programAnnouncer { *this }; // last: no announcement outlives the processor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorProcessor)
};
