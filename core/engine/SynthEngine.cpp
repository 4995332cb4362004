#include "SynthEngine.h"

void SynthEngine::prepare (double newSampleRate, int maxBlock)
{
    sampleRate = newSampleRate;
    maxBlockSize = maxBlock;
}

void SynthEngine::render (const ParameterBlock&, double, double, juce::AudioBuffer<float>&, int, int) noexcept
{
    outputPeak.store (outputPeak.load (std::memory_order_relaxed) * 0.9f, std::memory_order_relaxed);
}

void SynthEngine::noteOn (const ParameterBlock&, int, float) noexcept {}

void SynthEngine::noteOff (const ParameterBlock&, int) noexcept {}

void SynthEngine::setSustain (bool) noexcept {}

void SynthEngine::allNotesOff() noexcept {}
