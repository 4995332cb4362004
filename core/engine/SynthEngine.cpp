/*
 * Turns note events and a ParameterBlock into audio. noteOn, noteOff, setSustain and allNotesOff
 * change the voice slots, the held-note list and the sustain flag. render fills the block-rate
 * modulation sources, lets every sounding voice add into a 2x oversampled block, brings that block
 * down, then runs it through the effects chain into the caller's buffer. prepare must run before
 * anything sounds, because render writes nothing until it has. startCounter ages voices for slot
 * choice, and sequencerGlide carries the sequencer output from one render call to the next.
 */
#include "core/engine/SynthEngine.h"

#include "core/engine/StepSequencer.h"
#include "core/engine/VoiceAllocator.h"
#include "core/dsp/HashRandom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// An idle envelope stays idle, so releasing a slot that has already finished never makes it sound
// again.
void releaseEnvelope (kx::Envelope& envelope) noexcept
{
    if (envelope.stage != kx::Envelope::idle)
        envelope.stage = kx::Envelope::release;
}

void releaseVoice (kx::Voice& voice) noexcept
{
    releaseEnvelope (voice.ampEnv);
    releaseEnvelope (voice.env2);
    releaseEnvelope (voice.env3);
}
} // namespace

// std::remove shifts the later notes down in order, so the list stays oldest-first; a note that is
// not held leaves size unchanged.
void SynthEngine::HeldNotes::remove (int note) noexcept
{
    size = (int) (std::remove (notes, notes + size, note) - notes);
}

// When all 128 places are taken, the note is dropped.
void SynthEngine::HeldNotes::append (int note) noexcept
{
    if (size < (int) std::size (notes))
        notes[size++] = note;
}

SynthEngine::SynthEngine() = default;

void SynthEngine::prepare (double newSampleRate, int maxBlock)
{
    // A zero or negative maximum still gives one-sample buffers.
    maxBlock = std::max (1, maxBlock);

    sampleRate = (float) newSampleRate;
    oversampledRate = sampleRate * 2.0f;

    tableBank = kx::getSharedTableBank();

    // Two channels, oversampling factor 1 (2^1 = 2x), half-band polyphase IIR filters.
    auto newOversampler = std::make_unique<juce::dsp::Oversampling<float>> (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR);
    newOversampler->initProcessing ((size_t) maxBlock);
    oversampler = std::move (newOversampler);

    if (baseBuffer.getNumChannels() != 2 || baseBuffer.getNumSamples() != maxBlock)
        baseBuffer.setSize (2, maxBlock);

    const auto osr = oversampledRate;
    for (auto& voice : voices)
    {
        // Envelopes run at the oversampled rate and are forced idle, so every slot is free after
        // prepare.
        for (auto* envelope : { &voice.ampEnv, &voice.env2, &voice.env3 })
        {
            envelope->sampleRate = osr;
            envelope->stage = kx::Envelope::idle;
            envelope->value = 0.0f;
        }

        for (auto& filter : voice.filters)
            filter.prepare (osr);

        // One-pole coefficient 1 - exp(-2π fc / fs), with fc capped at 0.49 of the rate; at 96 kHz
        // this gives about 0.325 for 6 kHz and about 0.019 for 300 Hz.
        voice.noiseColourCoef = 1.0f - std::exp (-twoPi * std::min (0.49f * osr, 6000.0f) / osr);
        voice.noiseBassCoef = 1.0f - std::exp (-twoPi * std::min (0.49f * osr, 300.0f) / osr);
        voice.note = -1;
        // Cached phase increments depend on the rate, so they are cleared.
        voice.stepCache.invalidate();
    }

    effects.prepare (newSampleRate, maxBlock);

    lfos[0].phase = lfos[1].phase = 0.0f;
    sequencerGlide = 0.0f;
    prepared = true;
}

//==============================================================================
void SynthEngine::render (const ParameterBlock& block, double bpm, double ppq, juce::AudioBuffer<float>& buffer, int start, int num) noexcept
{
    if (! prepared)
        return;

    // Called directly (not through the processor), the voices' decaying tails would otherwise
    // run on denormals.
    const juce::ScopedNoDenormals noDenormals;

    jassert (num <= baseBuffer.getNumSamples() && start >= 0 && start + num <= buffer.getNumSamples());
    // A call longer than the prepared block or the room after start writes only its first part.
    num = std::min ({ num, baseBuffer.getNumSamples(), buffer.getNumSamples() - start });
    if (num <= 0)
        return;

    // The voices add into the oversampled block; it only comes from the up-sampler so that the
    // down-sampler reads the stage's own buffer.
    baseBuffer.clear (0, num);
    juce::dsp::AudioBlock<float> base (baseBuffer);
    auto baseBlock = base.getSubBlock (0, (size_t) num);
    // The returned block holds 2 * num samples per channel; it is cleared because voices add into
    // it.
    auto oversampled = oversampler->processSamplesUp (baseBlock);
    oversampled.clear();

    // Sources that are not set here stay 0. The sequencer and LFO slots must be filled before
    // voiceRenderer.render reads them.
    float sources[kx::kNumModSources] = {};
    sources[kx::sourceModWheel] = modWheel;
    sources[kx::sourcePressure] = pressure;
    for (int k = 0; k < 8; ++k)
        sources[kx::sourceMacro1 + k] = block.makro[k];

    advanceSequencer (block, bpm, ppq, num, sources);
    advanceLfos (block, ppq, num, sources);

    const kx::VoiceRenderContext context { block, *tableBank, sources, bpm, oversampledRate, pitchBend };
    auto* left = oversampled.getChannelPointer (0);
    auto* right = oversampled.getChannelPointer (1);
    // The list is built before rendering, so activeVoiceCount counts the voices sounding at the
    // start of the call, including any that end during it.
    kx::Voice* sounding[kNumVoices];
    int count = 0;
    for (auto& voice : voices)
        if (voice.isSounding())
            sounding[count++] = &voice;

    voiceRenderer.render (sounding, count, context, left, right, 2 * num);
    activeVoiceCount.store (count, std::memory_order_relaxed);

    // Writes the num host-rate samples back into baseBuffer, which the effects then read.
    oversampler->processSamplesDown (baseBlock);

    const auto sends = kx::globalSends (block, sources);
    const auto callPeak = effects.process (block, sends, bpm, baseBuffer.getReadPointer (0), baseBuffer.getReadPointer (1), buffer, start, num);

    // Peak hold: the stored value decays by 0.9 per call unless a louder peak replaces it; stored
    // 1.0 with a call peak of 0.5 gives 0.9.
    outputPeak.store (std::max (outputPeak.load (std::memory_order_relaxed) * 0.9f, callPeak), std::memory_order_relaxed);
}

void SynthEngine::advanceSequencer (const ParameterBlock& block, double bpm, double ppq, int num, float (&sources)[kx::kNumModSources]) noexcept
{
    const auto step = kx::sequencerStepAt (ppq, block.steg_takt, block.steg_len);
    const auto target = block.steg[step];
    const auto glide = kx::sequencerGlideCoefficient (block.steg_takt, block.steg_glid, bpm, num, sampleRate);

    // One-pole step per render call; a coefficient of 1 jumps straight to the target. With 0.25,
    // going from 0 toward 1 gives 0.25.
    sequencerGlide += (target - sequencerGlide) * glide;
    sources[kx::sourceSequencer] = sequencerGlide;

    sequencerValue.store (sequencerGlide, std::memory_order_relaxed);
    sequencerStep.store (step, std::memory_order_relaxed);
}

void SynthEngine::advanceLfos (const ParameterBlock& block, double ppq, int num, float (&sources)[kx::kNumModSources]) noexcept
{
    for (int i = 0; i < 2; ++i)
        sources[kx::sourceLfo1 + i] = lfos[i].next (block.lfos[i], ppq, num, sampleRate);
}

//==============================================================================
void SynthEngine::noteOn (const ParameterBlock& block, int note, float velocity) noexcept
{
    // Removing and appending makes a re-pressed note the newest, so last() returns it.
    heldNotes.remove (note);
    heldNotes.append (note);

    if (block.rostlage != 0)
    {
        auto& voice = voices[0];
        // Only rostlage 2 starts legato, and only while slot 0 still has its key down and is
        // sounding; otherwise the start is a full retrigger.
        const bool legato = block.rostlage == 2 && voice.keyDown && voice.isSounding();
        startVoice (block, voice, note, velocity, legato, true);
        return;
    }

    // poly is clamped to 1..16 before a slot is chosen.
    const auto slot = kx::choosePolySlot (voices, std::clamp (block.poly, 1, kNumVoices), note);
    startVoice (block, voices[slot], note, velocity, false, block.glid > 0.0f);
}

void SynthEngine::startVoice (const ParameterBlock& block, kx::Voice& voice, int note, float velocity, bool legato, bool glideAllowed) noexcept
{
    // Read before anything changes, because glide and phase reset both depend on it.
    const bool wasSounding = voice.isSounding();

    voice.velocity = velocity;
    voice.note = note;
    voice.keyDown = true;
    voice.sustained = false;

    const auto stamp = ++startCounter;
    voice.startStamp = stamp;

    voice.targetPitch = (float) note;
    voice.pitchRest = 0.0f;
    // Pitch jumps to the note unless glide is allowed, the voice was already sounding and glid >
    // 0; otherwise it stays and glides toward targetPitch.
    if (! (glideAllowed && wasSounding && block.glid > 0.0f))
        voice.pitch = (float) note;

    if (legato)
    {
        // Legato leaves running envelopes alone and restarts only idle or releasing ones; phases,
        // filters and random are untouched.
        for (auto* envelope : { &voice.ampEnv, &voice.env2, &voice.env3 })
            if (envelope->stage == kx::Envelope::idle || envelope->stage == kx::Envelope::release)
                envelope->stage = kx::Envelope::attack;
        return;
    }

    const auto c = (uint32_t) stamp;
    voice.random = kx::unitFromBits (kx::hashMix (c * 0x9E3779B1u)) * 2.0f - 1.0f;

    if (! wasSounding)
    {
        // A single copy starts at phase 0; unison copies start scattered.
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t k = 0; k < (uint32_t) kx::kMaxUnison; ++k)
                voice.unisonPhase[ch][k] = block.chambers[ch].uni > 1 ? kx::unitFromBits (kx::hashMix (c * 31u + 7u * ch + k)) : 0.0f;

        voice.hubPhase = 0.0;
        voice.lastB = 0.0f;
        for (auto& filter : voice.filters)
            filter.reset();
    }

    // Per-voice LFO phase and seed reset only when the LFO's om flag is set; otherwise they run
    // on.
    if (block.lfos[0].om)
    {
        voice.lfoPhase[0] = 0.0f;
        voice.lfoRandom[0] = kx::hashMix (c);
    }
    if (block.lfos[1].om)
    {
        voice.lfoPhase[1] = 0.0f;
        voice.lfoRandom[1] = kx::hashMix (c + 1u);
    }

    // Only the stage restarts; each envelope's value continues from where it was.
    for (auto* envelope : { &voice.ampEnv, &voice.env2, &voice.env3 })
        envelope->stage = kx::Envelope::attack;
}

void SynthEngine::releaseKey (kx::Voice& voice) noexcept
{
    voice.keyDown = false;
    // Under the pedal, the voice keeps sounding, marked sustained, until setSustain(false).
    if (sustainDown)
        voice.sustained = true;
    else
        releaseVoice (voice);
}

void SynthEngine::noteOff (const ParameterBlock& block, int note) noexcept
{
    heldNotes.remove (note);

    if (block.rostlage == 0)
    {
        // keyDown skips voices already released or held by the pedal.
        for (auto& voice : voices)
            if (voice.note == note && voice.keyDown)
                releaseKey (voice);
        return;
    }

    auto& mono = voices[0];
    // Releasing a held note that is not on slot 0 only drops it from the list. Otherwise slot 0
    // falls back to the newest held note with the old velocity, legato in mode 2.
    if (mono.note == note)
    {
        if (! heldNotes.isEmpty())
            startVoice (block, mono, heldNotes.last(), mono.velocity, block.rostlage == 2, true);
        else
            releaseKey (mono);
    }

    // Keys still held on other slots from before a switch to a mono mode would never be
    // released otherwise: let them go as in POLY.
    for (int slot = 1; slot < kNumVoices; ++slot)
        if (voices[slot].note == note && voices[slot].keyDown)
            releaseKey (voices[slot]);
}

void SynthEngine::setSustain (bool down) noexcept
{
    sustainDown = down;
    if (down)
        return;

    // Pressing the pedal only sets the flag; lifting it releases every sustained voice at once.
    for (auto& voice : voices)
        if (voice.sustained)
        {
            voice.sustained = false;
            releaseVoice (voice);
        }
}

void SynthEngine::allNotesOff() noexcept
{
    for (auto& voice : voices)
    {
        voice.note = -1;
        voice.keyDown = false;
        // Hard stop with no release tail: envelopes go idle at value 0, so every slot is free at
        // once.
        for (auto* envelope : { &voice.ampEnv, &voice.env2, &voice.env3 })
        {
            envelope->stage = kx::Envelope::idle;
            envelope->value = 0.0f;
        }
    }

    heldNotes.size = 0; // the storage stays: this runs on the audio thread
}
