/*
 * Tests the synth engine under the conditions a host imposes while it runs. Random note,
 * controller and parameter traffic must render without one heap allocation. Extreme settings must
 * still give finite output and wrapped phases. A second prepare must move to a new rate, a comb
 * voice must restart without leftovers, and denormals must be flushed while the caller's
 * floating-point mode is left as found. All tests share one wavetable bank through the
 * SharedBankTest fixture.
 */
#include "tests/unit/engine/EngineTestSupport.h"

#include "../AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>

using namespace enginetest;

namespace
{
using EngineRealTimeTest = SharedBankTest;

// Parameter edits of the kinds a host's automation or a preset load makes.
void randomEdit (ParameterBlock& b, std::mt19937& random)
{
    // u sets continuous values and n picks an index or small integer; n & 1 chooses chamber and
    // filter A or B.
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> pick (0, 15);
    const auto u = unit (random);
    const auto n = pick (random);
    auto& chamber = b.chambers[n & 1];
    auto& filter = b.filters[n & 1];

    // A second draw from pick chooses the edit group, so cases 0 to 14 and the default each get
    // one chance in 16.
    switch (pick (random))
    {
        case 0:
            // Values may run past a parameter's range, as tab does here, up to 15 + 7 = 22; the
            // engine has to take them while rendering.
            chamber.tab = n + (int) (u * 8.0f);
            break;
        case 1:
            chamber.pos = u;
            break;
        case 2:
            chamber.vrid = n % 5;
            chamber.vridm = u;
            break;
        case 3:
            chamber.uni = 1 + n % 7;
            chamber.det = u;
            break;
        case 4:
            chamber.niva = u;
            chamber.okt = n % 7 - 3;
            break;
        case 5:
            b.nav_a = u;
            b.nav_b = 1.0f - u;
            b.nav_kvot = 0.25f + 15.75f * u;
            break;
        case 6:
            b.b_till_a = u;
            b.brus = u * 0.5f;
            b.brusfarg = u;
            break;
        case 7:
            filter.typ = n % 9;
            filter.frek = u;
            filter.res = u;
            break;
        case 8:
            b.rutt = n & 1;
            b.driv_typ = n % 5;
            b.driv = u;
            break;
        case 9:
            b.envelopes[n % 3].a = 0.0005f + u * 0.01f;
            b.envelopes[n % 3].r = 0.005f + u;
            break;
        case 10:
            b.lfos[n & 1] = { n % 7, 0.01f + 30.0f * u, n % 15, u > 0.5f };
            break;
        case 11:
            // The source reaches 19 and the target 15 + 10 = 25, with amounts from -1 to 1.
            b.slots[n] = { (int) (u * 20.0f), n + (int) (u * 11.0f), u * 2.0f - 1.0f };
            break;
        case 12:
            b.rostlage = n % 3;
            b.glid = u;
            break;
        case 13:
            // poly and steg_len range from 1 to 16.
            b.poly = 1 + n;
            b.steg_len = 1 + n;
            b.steg_takt = n % 6;
            break;
        case 14:
            b.ch_mix = u;
            b.dl_mix = 1.0f - u;
            b.rv_mix = u;
            b.dl_tid = n % 7;
            b.rv_storlek = u;
            break;
        default:
            b.makro[n & 7] = u;
            b.bredd = 2.0f * u;
            break;
    }
}
} // namespace

TEST_F (EngineRealTimeTest, RenderingAndNoteControlAllocateNothing)
{
    SynthEngine engine;
    engine.prepare (kSampleRate, kMaxBlock);
    auto block = plainPatch();
    juce::AudioBuffer<float> buffer (2, kMaxBlock);
    std::mt19937 random (17);
    // Kinds 0-1 are note on, 2-3 note off, 4 sustain, 5 bend and wheel, 6 pressure, and 7-9 a
    // parameter edit, three chances in ten.
    std::uniform_int_distribution<int> kind (0, 9), note (24, 108), length (1, kMaxBlock);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    long allocations = 0;
    // Starting at -1 quarter sends the first blocks through a host's pre-roll, where the song
    // position is negative.
    double ppq = -1.0;
    {
        // count() is read below while the counter is still in scope.
        const ScopedAllocationCounter counter;
        for (int event = 0; event < 10000; ++event)
        {
            switch (kind (random))
            {
                case 0:
                case 1:
                    engine.noteOn (block, note (random), unit (random));
                    break;
                case 2:
                case 3:
                    engine.noteOff (block, note (random));
                    break;
                case 4:
                    engine.setSustain (unit (random) > 0.5f);
                    break;
                case 5:
                    engine.pitchBend = unit (random) * 2.0f - 1.0f;
                    engine.modWheel = unit (random);
                    break;
                case 6:
                    engine.pressure = unit (random);
                    // About one pressure event in twenty also releases every note.
                    if (unit (random) < 0.05f)
                        engine.allNotesOff();
                    break;
                default:
                    randomEdit (block, random);
                    break;
            }

            const auto num = length (random);
            // Tempo varies per block from 60 to 260 BPM. The position advances num / 24000
            // quarters, which is the pace of 120 BPM at 48 kHz, so tempo and position need not
            // agree.
            engine.render (block, 60.0 + 200.0 * unit (random), ppq, buffer, 0, num);
            ppq += num / 24000.0;
        }
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0);
    // A nonzero peak shows the run made sound, so the zero allocation count does not come from an
    // engine that stayed silent.
    EXPECT_GT (engine.outputPeak.load(), 0.0f);
}

// Everything at its limits at once: every slot pushes pitch or cutoff to the end, the highest
// note three octaves up with full fine tuning (more than a cycle per sample), the hub at ratio 16,
// full resonance on each filter type and full drive of each kind.
TEST_F (EngineRealTimeTest, OutputStaysFiniteAndPhasesWrapUnderExtremeSettings)
{
    float loudest = 0.0f;

    // 2 directions × 9 filter types × 5 drive types give 90 runs, each with a fresh engine.
    for (const float direction : { 1.0f, -1.0f })
        for (int filterType = 0; filterType <= 8; ++filterType)
            for (int driveType = 0; driveType <= 4; ++driveType)
            {
                auto block = plainPatch();
                for (auto& chamber : block.chambers)
                {
                    chamber.tab = 7;
                    chamber.okt = 3;
                    chamber.semi = 12;
                    chamber.fin = 100.0f;
                    chamber.uni = 7;
                    chamber.det = 1.0f;
                    chamber.vrid = 3;
                    chamber.vridm = 1.0f;
                    chamber.niva = 1.0f;
                }
                block.nav_kvot = 16.0f;
                block.nav_a = block.nav_b = block.b_till_a = block.brus = 1.0f;
                for (auto& filter : block.filters)
                {
                    filter.typ = filterType;
                    filter.frek = 1.0f;
                    filter.res = 1.0f;
                    filter.env = 1.0f;
                    filter.key = 1.0f;
                }
                block.driv_typ = driveType;
                block.driv = 1.0f;
                block.niva = 1.0f;

                constexpr int targets[] { 2, 6, 23, 13, 15, 10 }; // A TON, B TON, TONHÖJD, both cutoffs, hub ratio
                // Sources 12 to 19 take the six targets in turn, so each target gets two or three
                // slots. Amounts alternate between the full direction and 0.9 of it, so every slot
                // pushes the same way.
                for (int s = 0; s < 16; ++s)
                    block.slots[s] = { 12 + (s & 7), targets[s % 6], s % 2 == 0 ? direction : direction * 0.9f };
                for (auto& m : block.makro)
                    m = 1.0f;

                SynthEngine engine;
                engine.prepare (kSampleRate, kMaxBlock);
                engine.pitchBend = direction;
                // The highest note, at full velocity, with pitch bend at the same end as the
                // slots.
                engine.noteOn (block, 127, 1.0f);
                // This is 4800 samples, 0.1 s at 48 kHz.
                const auto out = renderChannel (engine, block, 4800);

                // ASSERT stops at the first non-finite output and names the combination.
                ASSERT_TRUE (allFinite (out)) << "filter " << filterType << " drive " << driveType << " direction " << direction;
                loudest = std::max (loudest, peakOf (out));

                const auto& voice = engine.getVoice (0);
                EXPECT_TRUE (voice.hubPhase >= 0.0 && voice.hubPhase < 1.0);
                for (const auto& chamber : voice.unisonPhase)
                    for (const auto phase : chamber)
                        ASSERT_TRUE (phase >= 0.0 && phase < 1.0) << phase;
            }

    // Loud (a formant peak folded only four times stays large) but bounded.
    EXPECT_LT (loudest, 1000.0f);
}

TEST_F (EngineRealTimeTest, ASecondPrepareSilencesVoicesButKeepsTheHeldKeys)
{
    SynthEngine engine;
    engine.prepare (44100.0, kMaxBlock);
    auto block = plainPatch();
    engine.noteOn (block, 60, 1.0f);
    engine.noteOn (block, 64, 1.0f);
    renderChannel (engine, block, 1000);

    // The engine is prepared again at 96 kHz with a 1024-sample block while both keys are still
    // down.
    engine.prepare (96000.0, 1024);
    EXPECT_EQ (engine.getSampleRate(), 96000.0f);
    // The held-key list keeps both notes, though no voice is left sounding or assigned.
    EXPECT_EQ (engine.getHeldNotes().size, 2);
    for (int s = 0; s < SynthEngine::kNumVoices; ++s)
    {
        EXPECT_FALSE (engine.getVoice (s).isSounding());
        EXPECT_EQ (engine.getVoice (s).note, -1);
    }

    // And it plays at the new rate.
    engine.noteOn (block, 69, 1.0f);
    juce::AudioBuffer<float> buffer (2, 96000);
    // One second at 96 kHz in blocks of 1024; the last block is 96000 - 93 × 1024 = 768 samples.
    for (int start = 0; start < 96000; start += 1024)
        engine.render (block, 124.0, 0.0, buffer, start, std::min (1024, 96000 - start));
    // The first 9600 samples, 0.1 s, are skipped so the attack stays out of the measurement.
    const std::vector<float> out (buffer.getReadPointer (0) + 9600, buffer.getReadPointer (0) + 96000);
    // Note 69 is 440 Hz. A phase step still worked out for 44.1 kHz would sound near 440 × 96000 /
    // 44100 ≈ 958 Hz.
    EXPECT_NEAR (measureFrequency (out, 96000.0), 440.0, 0.05);
}

// A voice that starts from silence clears its filters, comb memory included, so a new note on the
// comb filter sounds exactly as in an engine that never played before.
TEST_F (EngineRealTimeTest, ARestartedCombVoiceCarriesNoEchoOfItsLastNote)
{
    auto block = plainPatch();
    block.niva = 0.3f; // below the limiter's ceiling, so its gain stays at 1 in both engines
    // Type 7 is the comb, tuned low with strong feedback, so memory of an old note would ring on.
    block.filters[0].typ = 7;
    block.filters[0].frek = 0.2f;
    block.filters[0].res = 0.9f;

    SynthEngine played, fresh;
    played.prepare (kSampleRate, kMaxBlock);
    fresh.prepare (kSampleRate, kMaxBlock);

    played.noteOn (block, 48, 1.0f);
    // The note plays for 0.2 s, then the engine runs 0.2 s after all notes are released.
    renderChannel (played, block, 9600);
    played.allNotesOff();
    renderChannel (played, block, 9600);
    // The fresh engine renders the same 19200 samples in silence, so both have run equally long
    // before the new note.
    renderChannel (fresh, block, 19200);

    played.noteOn (block, 48, 1.0f);
    fresh.noteOn (block, 48, 1.0f);
    const auto a = renderChannel (played, block, 4800);
    const auto b = renderChannel (fresh, block, 4800);
    // Guards against comparing two silent outputs, which would match trivially.
    ASSERT_GT (peakOf (b), 0.01f);
    // Exact equality: any comb memory left from the first note would change some sample.
    EXPECT_EQ (a, b);
}

// Called directly with denormals allowed, the engine still flushes its own: a filter ringing out
// on silence never holds a subnormal value, and the caller's mode is back when the call returns.
TEST_F (EngineRealTimeTest, RenderFlushesItsOwnDenormalsAndRestoresTheCallersMode)
{
    const auto callerHadThemOff = juce::FloatVectorOperations::areDenormalsDisabled();
    // Passing false turns denormal support on in the caller's mode, so the engine must flush on
    // its own.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

    SynthEngine engine;
    engine.prepare (kSampleRate, kMaxBlock);
    auto block = plainPatch();
    block.filters[0].typ = (int) kx::FilterType::lowPass24;
    block.filters[0].frek = 0.9f;
    block.filters[0].res = 0.0f;
    engine.noteOn (block, 60, 1.0f);
    // 2048 samples fill the 24 dB low-pass with signal before its input goes silent.
    renderChannel (engine, block, 2048);

    // The key stays down, so the voice keeps running its filter on the silence.
    block.chambers[0].niva = 0.0f;
    // 600 calls of 16 samples, 9600 in all, let the filter state decay toward zero, where
    // subnormal values would appear without flushing.
    juce::AudioBuffer<float> buffer (2, 16);
    int subnormalStates = 0;
    bool modeRestored = true;
    for (int call = 0; call < 600; ++call)
    {
        engine.render (block, 124.0, 0.0, buffer, 0, 16);
        // Checked after every call: the caller's mode must be back each time render returns.
        modeRestored = modeRestored && ! juce::FloatVectorOperations::areDenormalsDisabled();
        // Both integrator states of each state-variable stage of filter A are checked.
        for (const auto& svf : engine.getVoice (0).filters[0].svf)
            for (auto state : { svf.ic1eq, svf.ic2eq })
                subnormalStates += std::fpclassify (state) == FP_SUBNORMAL ? 1 : 0;
    }

    // Restored before the ASSERT below, because a failing ASSERT returns early and would leave the
    // mode changed for later tests.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (callerHadThemOff);
    // The voice must still be sounding, or the filter would not have run on the silence.
    ASSERT_TRUE (engine.getVoice (0).isSounding());
    EXPECT_EQ (subnormalStates, 0);
    EXPECT_TRUE (modeRestored);
}
