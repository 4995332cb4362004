// Prints where a long glide ends, measured from the processor's output: the default program in
// MONO with glide 100 % and drive off, note 48 then note 72 held for 20 s, the frequency of the
// last 2 s at each sample rate and host block size. velkor_glide_table [seconds]

#include "core/processor/VelkorProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
void setParameter (VelkorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Upward zero crossings of the output narrowed to the fundamental by a band-pass around
// `expected`: a constant phase shift does not change how often they come.
double measureFrequency (const std::vector<float>& x, double sampleRate, double expected)
{
    const auto w = 2.0 * juce::MathConstants<double>::pi * expected / sampleRate;
    const auto alpha = std::sin (w) / (2.0 * 4.0);
    const double b0 = alpha, b2 = -alpha, a0 = 1.0 + alpha, a1 = -2.0 * std::cos (w), a2 = 1.0 - alpha;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, first = -1.0, last = -1.0;
    long periods = -1;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto y = (b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x[i];
        // The filter's first 0.1 s settles.
        if ((double) i > 0.1 * sampleRate && y1 < 0.0 && y >= 0.0)
        {
            const auto t = (double) i - 1.0 + y1 / (y1 - y);
            if (first < 0.0)
                first = t;
            last = t;
            ++periods;
        }
        y2 = y1;
        y1 = y;
    }
    return periods > 0 ? (double) periods * sampleRate / (last - first) : 0.0;
}

double glideEndFrequency (double sampleRate, int blockSize, double seconds)
{
    VelkorProcessor processor;
    processor.setCurrentProgram (0);
    setParameter (processor, "rostlage", 1.0f);
    setParameter (processor, "glid", 1.0f);
    setParameter (processor, "driv", 0.0f);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto total = (long) (seconds * sampleRate);
    const auto tail = (long) (2.0 * sampleRate);
    const auto secondNote = (long) (0.1 * sampleRate);
    std::vector<float> last;
    last.reserve ((size_t) tail);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (long done = 0; done < total; done += blockSize)
    {
        const auto n = (int) std::min<long> (blockSize, total - done);
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), 0);
        if (done <= secondNote && secondNote < done + n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, 0.8f), (int) (secondNote - done));
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            if (done + i >= total - tail)
                last.push_back (buffer.getSample (0, i));
    }
    return measureFrequency (last, sampleRate, 523.2511306);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto seconds = argc > 1 ? std::atof (argv[1]) : 20.0;
    const auto target = 440.0 * std::exp2 ((72.0 - 69.0) / 12.0);
    const int blockSizes[] { 1, 7, 64, 512, 4096 };

    std::printf ("| rate |");
    for (const auto block : blockSizes)
        std::printf (" block %d |", block);
    std::printf ("\n|---|---|---|---|---|---|\n");
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        std::printf ("| %g kHz |", rate / 1000.0);
        for (const auto block : blockSizes)
        {
            const auto f = glideEndFrequency (rate, block, seconds);
            std::printf (" %.3f Hz (%+.3f c) |", f, 1200.0 * std::log2 (f / target));
            std::fflush (stdout);
        }
        std::printf ("\n");
    }
    return 0;
}
