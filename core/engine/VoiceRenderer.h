#pragma once

#include "core/engine/ModulationMatrix.h"
#include "core/engine/Voice.h"
#include "core/engine/VoicePath.h"
#include "core/params/ParameterBlock.h"
#include "core/wavetables/TableBank.h"

namespace kx
{

struct VoiceKernels;

/** What one render call gives every voice it renders. */
struct VoiceRenderContext
{
    const ParameterBlock& block;
    const TableBank& bank;
    const float (&sources)[kNumModSources]; // the call's block-rate sources (LFOs, sequencer, wheel, pressure, macros)
    double bpm;
    float oversampledRate;
    float pitchBend; // -1..1
};

/** Renders one sounding voice at the oversampled rate and adds it into a stereo block.

    The work is cut into control steps of 32 samples. Modulation, pitch, the unison layout, the
    filter set-up and all gains are computed once per step; the per-sample work of a step then runs
    as a series of passes over the step's samples: advancing every oscillator and hub phase, the
    hub sine, chamber B copy by copy, chamber A copy by copy (pushed by B's mean of the previous
    sample), noise, filters, drive, amplitude envelope and output. Each pass keeps the arithmetic
    of every sample exactly as a sample-by-sample loop would do it (same operations, same order,
    the copies summed in copy order), but lays the data out so that the compiler can vectorise
    across samples, and picks warp mode, filter type and drive type once per step instead of per
    sample.

    Audio thread; render() allocates nothing. The scratch memory lives in the object, so one
    renderer serves the voices of one engine one after the other. */
class VoiceRenderer
{
public:
    static constexpr int kControlStep = 32; // the phase lanes' rows are sized for it

    /** The hub sine: a polynomial by default, std::sin for comparing against it. */
    enum class HubSine
    {
        fast,
        reference
    };

    /** Finds out which instruction sets the CPU has (that query allocates), so that render never has to. */
    explicit VoiceRenderer (HubSine hubSineMode = HubSine::fast) noexcept;

    static constexpr int kMaxVoices = 16;

    /** Renders n oversampled samples of the voice and adds them into outLeft / outRight from
        index 0. Ends the voice (note -1, key up) at the end of the step in which its amplitude
        envelope becomes idle, and then renders nothing more. */
    void render (Voice& voice, const VoiceRenderContext& context, float* outLeft, float* outRight, int n) noexcept;

    /** render() for up to 16 voices, with the same bits as rendering them one after the other
        in this order: the voices go through each control step together, so that their filters
        run side by side, and each sample of the output receives the voices in order. */
    void render (Voice* const* voices, int count, const VoiceRenderContext& context, float* outLeft, float* outRight, int n) noexcept;

    /** The plan of the last control step rendered, with the kernels it ran on. */
    VoicePlan lastPlan() const noexcept { return plan; }

private:
    struct ChamberStep;
    struct Step;

    void controlStep (Voice&, const VoiceRenderContext&, int len, float glideFactor, Step&) noexcept;
    void renderSources (Voice&, const Step&, float* left, float* right, int len) noexcept;
    void renderFilters (Voice* const* voices, int count, int rutt, int len) noexcept;
    void finishStep (Voice&, const VoiceRenderContext&, const Step&, float* left, float* right, float* outLeft, float* outRight, int len) noexcept;
    void advancePhases (Voice&, const Step&, int len) noexcept;
    void renderChamber (const ChamberStep&, bool hubHeard, const float* push, float pushDepth, float* left, float* right, float* sum, int len) noexcept;

    HubSine hubSine;
    VoicePlan plan { VoicePath::portable, 4 }; // the control step's instruction set and filter lanes
    const VoiceKernels* kernels = nullptr; // plan.path's kernels

    // Scratch of one control step. Phases are stored per lane and sample: the hub, then the
    // running copies of chamber A, then those of chamber B; up to 16 lanes.
    alignas (64) float phases[16][kControlStep] {};
    alignas (64) double hubPhases[kControlStep] {};
    alignas (64) float hub[kControlStep] {};
    alignas (64) const float zeros[kControlStep] {};
    alignas (64) float meanB[kControlStep] {};
    alignas (64) float previousB[kControlStep] {};
    alignas (64) float voiceLeft[kMaxVoices][kControlStep] {}; // each voice's step, before and after the filters
    alignas (64) float voiceRight[kMaxVoices][kControlStep] {};
    alignas (64) float spareLeft[kMaxVoices][kControlStep] {};
    alignas (64) float spareRight[kMaxVoices][kControlStep] {};
    alignas (64) float envelope[kControlStep] {};
    alignas (64) float copyPhase[kMaxUnison][kControlStep] {}; // per copy, read as one block
    alignas (64) float copyValue[kMaxUnison][kControlStep] {};
};

} // namespace kx
