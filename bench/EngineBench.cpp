#include "core/engine/SynthEngine.h"
#include "core/engine/VoicePath.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// 16 voices, both chambers with 7 copies, the hub pushing both, two LP 24 filters in series and
// the tube drive: the most a patch can ask of the voices short of modulating every step.
ParameterBlock heavyPatch()
{
    ParameterBlock block;
    for (auto& chamber : block.chambers)
    {
        chamber.tab = 1;
        chamber.pos = 0.3f;
        chamber.uni = 7;
        chamber.det = 0.4f;
        chamber.niva = 0.7f;
    }
    block.nav_a = 0.4f;
    block.nav_b = 0.3f;
    block.b_till_a = 0.2f;
    block.filters[0].typ = 2;
    block.filters[1].typ = 2;
    block.rutt = 0;
    block.driv_typ = 1;
    block.driv = 0.5f;
    block.envelopes[0] = { 0.002f, 0.3f, 0.8f, 2.0f, false };
    return block;
}

// The heavy patch with every step's inputs moving, so no per-step cache hits: a per-voice
// vibrato LFO on the pitch and a looping ENV 2 sweeping both cutoffs.
ParameterBlock modulatedHeavyPatch()
{
    auto block = heavyPatch();
    block.lfos[0] = { 0, 5.5f, 0, true };
    block.slots[0] = { 3, 23, 0.02f };
    block.envelopes[1] = { 0.05f, 0.2f, 0.5f, 0.3f, true };
    block.filters[0].env = 0.5f;
    block.filters[1].env = 0.3f;
    return block;
}

// The default sound: one copy of chamber A, one LP 24 filter, the tube drive, six voices.
ParameterBlock typicalPatch()
{
    ParameterBlock block;
    block.chambers[0].tab = 1;
    block.chambers[1].niva = 0.0f;
    block.filters[1].typ = 0;
    block.envelopes[0] = { 0.002f, 0.3f, 0.8f, 2.0f, false };
    return block;
}

// The default sound through two LP 24 filters in series.
ParameterBlock seriesLowPassPatch()
{
    auto block = typicalPatch();
    block.filters[0].typ = 2;
    block.filters[1].typ = 2;
    block.rutt = 0;
    return block;
}

/** Reports CPU seconds per second of audio at 48 kHz ("cpu_per_audio_s") and CPU time per voice
    per output sample ("per_voice_sample", printed with an SI prefix: 40n = 40 ns), all notes held. */
void renderPatch (benchmark::State& state, const ParameterBlock& block, int numVoices)
{
    SynthEngine engine;
    engine.prepare (kSampleRate, kBlockSize);
    for (int v = 0; v < numVoices; ++v)
        engine.noteOn (block, 36 + 3 * v, 0.8f);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    for (int warmUp = 0; warmUp < 20; ++warmUp)
        engine.render (block, 124.0, 0.0, buffer, 0, kBlockSize);

    for (auto _ : state)
    {
        engine.render (block, 124.0, 0.0, buffer, 0, kBlockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * kBlockSize;
    state.counters["cpu_per_audio_s"] = benchmark::Counter (samples / kSampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_voice_sample"] = benchmark::Counter (samples * numVoices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = engine.activeVoiceCount.load();
}

void heavyPatchBench (benchmark::State& state) { renderPatch (state, heavyPatch(), 16); }
void modulatedHeavyPatchBench (benchmark::State& state) { renderPatch (state, modulatedHeavyPatch(), 16); }
void typicalPatchBench (benchmark::State& state) { renderPatch (state, typicalPatch(), 6); }

// Arguments: the sound (0 the default sound, 1 two LP 24 in series), the voices, and the path
// (-1 the engine's own choice, else the VoicePath forced).
void voiceCountBench (benchmark::State& state)
{
    const auto path = (int) state.range (2);
    if (path >= 0 && ! kx::forceVoicePath ((kx::VoicePath) path))
    {
        state.SkipWithError ("this CPU lacks the path");
        return;
    }
    renderPatch (state, state.range (0) == 0 ? typicalPatch() : seriesLowPassPatch(), (int) state.range (1));
    kx::resetVoicePath();
}
} // namespace

BENCHMARK (heavyPatchBench)->Unit (benchmark::kMillisecond);
BENCHMARK (modulatedHeavyPatchBench)->Unit (benchmark::kMillisecond);
BENCHMARK (typicalPatchBench)->Unit (benchmark::kMillisecond);
BENCHMARK (voiceCountBench)->ArgNames ({ "sound", "voices", "path" })->ArgsProduct ({ { 0, 1 }, { 1, 2, 4, 8, 9, 16 }, { -1, 1, 2 } })->Unit (benchmark::kMicrosecond);
