#include "tests/unit/engine/EngineTestSupport.h"

#include "core/engine/VoiceRenderer.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
struct RenderedVoice
{
    std::vector<float> left, right;
};

// One voice rendered straight through the renderer at 96 kHz, the way the engine drives it.
RenderedVoice renderVoice (kx::VoiceRenderer& renderer, const ParameterBlock& block, int note, int numSamples)
{
    const auto bank = kx::getSharedTableBank();
    auto voice = startedVoice (note, 1.0f);

    float sources[kx::kNumModSources] = {};
    const kx::VoiceRenderContext context { block, *bank, sources, 124.0, 96000.0f, 0.0f };

    RenderedVoice out { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int pos = 0; pos < numSamples; pos += 1000)
        renderer.render (voice, context, out.left.data() + pos, out.right.data() + pos, std::min (1000, numSamples - pos));
    return out;
}

double rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) x.size());
}
} // namespace

// The hub's polynomial sine against std::sin, heard through the chambers it pushes hardest: both
// hub depths at full scale on the rich saw table, with unison and B pushing A.
TEST (VoiceRendererTest, FastHubSineSoundsLikeTheLibrarySine)
{
    auto block = plainPatch();
    for (auto& chamber : block.chambers)
    {
        chamber.tab = 1;
        chamber.uni = 3;
        chamber.niva = 0.8f;
    }
    block.nav_a = 1.0f;
    block.nav_b = 1.0f;
    block.nav_kvot = 3.0f;
    block.b_till_a = 0.5f;

    kx::VoiceRenderer fast (kx::VoiceRenderer::HubSine::fast), reference (kx::VoiceRenderer::HubSine::reference);
    for (const int note : { 33, 60, 96 })
    {
        const auto a = renderVoice (fast, block, note, 96000);
        const auto b = renderVoice (reference, block, note, 96000);

        std::vector<float> difference (a.left.size());
        for (size_t i = 0; i < difference.size(); ++i)
            difference[i] = a.left[i] - b.left[i];

        const auto level = juce::Decibels::gainToDecibels (rmsOf (difference) / rmsOf (b.left), -400.0);
        EXPECT_LT (level, -100.0) << "note " << note;
    }
}
