#pragma once

#include "core/engine/GlobalLfo.h"
#include "core/engine/ModulationMatrix.h"
#include "core/engine/Voice.h"
#include "core/engine/VoiceRenderer.h"
#include "core/fx/EffectsChain.h"
#include "core/params/ParameterBlock.h"
#include "core/wavetables/TableBank.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** The synthesis engine of one processor.

    Rates. The processor calls render() once per sub-block (cut at every MIDI event, at the
    prepared maximum and every 512 samples of the host block), with the tempo and song position of the sub-block's first sample. Once per
    call the step sequencer, the two global LFOs and the effect sends are evaluated (block rate).
    Voices run at twice the host rate: every sounding voice adds into one shared oversampled
    block, which is brought down once per call through a 2x polyphase IIR stage and then runs
    through the effects chain and limiter at the host rate (64 samples of look-ahead). Inside a
    voice, modulation, pitch, unison layout, filter coefficients and gains are computed per
    control step of 32 oversampled samples; oscillators, noise, filters, drive and the amplitude
    envelope run per sample (see VoiceRenderer).

    Voices. Sixteen slots; POLY uses the first `poly` of them, MONO and LEGATO only slot 0. A
    slot sounds while its amplitude envelope is not idle; render frees it when the envelope ends.

    Threads. prepare() runs on the message (or host set-up) thread before rendering and is the
    only place that allocates; it also builds or joins the process-wide wavetable bank. All other
    operations run on the audio thread inside processBlock, allocate nothing and take no lock. The
    four status values are the only members another thread reads: single atomics, written once
    per render call. */
class SynthEngine
{
public:
    static constexpr int kNumVoices = 16;

    SynthEngine();

    void prepare (double sampleRate, int maxBlock);

    /** Writes numSamples of output from startSample: left to channel 0, right to channel 1 when
        the buffer has one. Does nothing before the first prepare. */
    void render (const ParameterBlock& block, double bpm, double ppqAtStart, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    void noteOn (const ParameterBlock& block, int note, float velocity) noexcept;
    void noteOff (const ParameterBlock& block, int note) noexcept;
    void setSustain (bool down) noexcept;
    void allNotesOff() noexcept;

    // Written by the processor's MIDI walk, audio thread.
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    float pressure = 0.0f;

    // Written: audio thread, once per render call; read: editor.
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<int> activeVoiceCount { 0 };
    std::atomic<float> sequencerValue { 0.0f };
    std::atomic<int> sequencerStep { 0 };

    /** Notes whose keys are held, oldest first; each at most once. Fixed storage for all 128
        notes, so nothing here ever allocates. */
    struct HeldNotes
    {
        int notes[128] = {};
        int size = 0;

        void remove (int note) noexcept;
        void append (int note) noexcept;
        bool isEmpty() const noexcept { return size == 0; }
        int last() const noexcept { return notes[size - 1]; }
    };

    // Read access for the editor's and the tests' inspection; audio thread state.
    const kx::Voice& getVoice (int slot) const noexcept { return voices[slot]; }
    const HeldNotes& getHeldNotes() const noexcept { return heldNotes; }
    bool isSustainDown() const noexcept { return sustainDown; }
    float getSampleRate() const noexcept { return sampleRate; }
    bool isPrepared() const noexcept { return prepared; }
    kx::VoicePlan lastVoicePlan() const noexcept { return voiceRenderer.lastPlan(); }

private:
    void startVoice (const ParameterBlock& block, kx::Voice& voice, int note, float velocity, bool legato, bool glideAllowed) noexcept;
    void releaseKey (kx::Voice& voice) noexcept;
    void advanceSequencer (const ParameterBlock& block, double bpm, double ppq, int numSamples, float (&sources)[kx::kNumModSources]) noexcept;
    void advanceLfos (const ParameterBlock& block, double ppq, int numSamples, float (&sources)[kx::kNumModSources]) noexcept;

    float sampleRate = 48000.0f;
    float oversampledRate = 96000.0f;
    bool prepared = false;
    std::shared_ptr<kx::TableBank> tableBank;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::AudioBuffer<float> baseBuffer;
    kx::Voice voices[kNumVoices];
    HeldNotes heldNotes;
    bool sustainDown = false;
    int64_t startCounter = 0;

    kx::GlobalLfo lfos[2] { kx::GlobalLfo (11), kx::GlobalLfo (22) };
    float sequencerGlide = 0.0f;

    kx::VoiceRenderer voiceRenderer;
    kx::EffectsChain effects;

    JUCE_DECLARE_NON_COPYABLE (SynthEngine)
};
