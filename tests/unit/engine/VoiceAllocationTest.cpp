/*
 * Drives a SynthEngine with scripted note, pedal and all-notes-off events, then checks several
 * behaviours: which voice slot each note lands on, how mono and legato hand over between held
 * keys, where glides start, how the sustain pedal defers releases, and how a started slot seeds
 * its LFO and unison phases. The fixture turns a list of Event values into engine calls through
 * play, rendering 256 samples after each one. Slots are read back with slotPlaying, getVoice and
 * heldNotes. Table tests rerun SetUp by hand per case on the same engine, and each case ends with
 * all notes off and the pedal up to clear what it left behind.
 */
#include "tests/unit/engine/EngineTestSupport.h"

#include "core/engine/LfoShape.h"
#include "core/wavetables/HashRandom.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace enginetest;

namespace
{
// One MIDI-side action on the engine; every action is followed by a short render, so releases and
// attacks move on as they would between events.
struct Event
{
    // The five actions play maps onto engine calls: noteOn, noteOff, setSustain true or false, and
    // allNotesOff.
    enum Kind
    {
        on,
        off,
        pedalDown,
        pedalUp,
        allOff
    };

    Kind kind;
    // Only on reads both note and velocity; off reads only the note, and the pedal and allOff
    // kinds ignore both.
    int note = 0;
    float velocity = 1.0f;
};

// Velocity defaults to full, which is why cases that list no velocity expect 1.0.
Event on (int note, float velocity = 1.0f) { return { Event::on, note, velocity }; }
Event off (int note) { return { Event::off, note }; }
// The pedal and all-off events carry no note, so they are plain constants rather than builders.
const Event pedalDown { Event::pedalDown };
const Event pedalUp { Event::pedalUp };
const Event allOff { Event::allOff };

class VoiceAllocationTest : public SharedBankTest
{
protected:
    // Table cases call this again by hand, but block is not reset to plainPatch, so a field one
    // case sets stays until the next case overwrites it.
    void SetUp() override
    {
        block.envelopes[0].r = 2.0f; // released voices keep sounding through a test
        engine.prepare (kSampleRate, kMaxBlock);
    }

    // With renderAfterLast false the final event gets no render, so a test sees the voice exactly
    // as that event left it, e.g. an envelope still at attack or a pitch not yet moved by glide.
    void play (std::initializer_list<Event> events, bool renderAfterLast = true)
    {
        int index = 0;
        for (const auto& e : events)
        {
            switch (e.kind)
            {
                case Event::on:
                    engine.noteOn (block, e.note, e.velocity);
                    break;
                case Event::off:
                    engine.noteOff (block, e.note);
                    break;
                case Event::pedalDown:
                    engine.setSustain (true);
                    break;
                case Event::pedalUp:
                    engine.setSustain (false);
                    break;
                case Event::allOff:
                    engine.allNotesOff();
                    break;
            }
            // Through the short-circuit, index only counts when renderAfterLast is false; the
            // render is then skipped once index reaches the list's size, i.e. after the last
            // event.
            if (renderAfterLast || ++index < (int) events.size())
                renderChannel (engine, block, 256);
        }
    }

    // Returns the lowest slot holding the note that is still sounding, or -1 when there is none,
    // so a dropped note fails the comparisons that use it.
    int slotPlaying (int note) const
    {
        for (int s = 0; s < SynthEngine::kNumVoices; ++s)
            if (engine.getVoice (s).note == note && engine.getVoice (s).isSounding())
                return s;
        return -1;
    }

    // Lists the engine's held-note buffer in stored order, space separated; an empty buffer gives
    // an empty string, as the mono cases expect after the last key goes up.
    std::string heldNotes() const
    {
        std::string list;
        const auto& held = engine.getHeldNotes();
        for (int i = 0; i < held.size; ++i)
            list += (i > 0 ? " " : "") + std::to_string (held.notes[i]);
        return list;
    }

    SynthEngine engine;
    // Built once per fixture from plainPatch; tests change single fields before playing.
    ParameterBlock block = plainPatch();
};
} // namespace

TEST_F (VoiceAllocationTest, PolyChoosesSlotsAndStealsInOrder)
{
    struct Case
    {
        const char* name;
        int poly;
        std::initializer_list<Event> events;
        int note, expectedSlot;
    };

    // With poly 4, notes 60, 62, 64 and 65 take slots 0 to 3. Releasing 65 and then 62 still picks
    // slot 1, so among released slots the note that started first goes, not the one released
    // first. A key kept sounding only by the pedal ranks as released.
    const Case cases[] {
        { "free slots fill in index order", 4, { on (60), on (62), on (64) }, 64, 2 },
        { "a fifth held note steals the oldest", 4, { on (60), on (62), on (64), on (65), on (67) }, 67, 0 },
        { "the oldest released goes before an older held one", 4, { on (60), on (62), on (64), on (65), off (64), on (67) }, 67, 2 },
        { "the oldest of the released", 4, { on (60), on (62), on (64), on (65), off (65), off (62), on (67) }, 67, 1 },
        { "a key held by the pedal only counts as released", 4, { pedalDown, on (60), on (62), on (64), on (65), off (62), on (67) }, 67, 1 },
        { "a held note played again restarts its slot", 4, { on (60), on (62), on (60) }, 60, 0 },
        { "a releasing note played again restarts its slot", 4, { on (60), on (62), off (60), on (64), on (60) }, 60, 0 },
        { "silenced slots are free again", 4, { on (60), on (62), allOff, on (64) }, 64, 0 },
        { "one voice", 1, { on (60), on (62) }, 62, 0 },
        { "slots above the polyphony are never chosen", 2, { on (60), on (62), on (64) }, 64, 0 },
    };

    for (const auto& c : cases)
    {
        SetUp();
        // Set on every case, since a case with poly 1 or 2 would otherwise limit the next one.
        block.poly = c.poly;
        play (c.events);
        EXPECT_EQ (slotPlaying (c.note), c.expectedSlot) << c.name;
        // Clears voices and pedal so one case's slots and sustain cannot steer the next case's
        // choices.
        engine.allNotesOff();
        engine.setSustain (false);
    }
}

TEST_F (VoiceAllocationTest, RestartingASoundingSlotKeepsItsOscillatorsButDrawsANewRandom)
{
    block.chambers[0].uni = 3;
    play ({ on (60), on (62) });
    // A copy, taken after the render that followed on (62). after is a reference read with no
    // render in between, so phases can only match if the restart left them alone.
    const auto before = engine.getVoice (0);
    play ({ on (60) }, false);
    const auto& after = engine.getVoice (0);

    EXPECT_EQ (after.unisonPhase[0][1], before.unisonPhase[0][1]);
    EXPECT_EQ (after.hubPhase, before.hubPhase);
    // random must be redrawn and startStamp must grow even though the oscillators carry on.
    EXPECT_NE (after.random, before.random);
    EXPECT_EQ (after.ampEnv.stage, kx::Envelope::attack);
    EXPECT_GT (after.startStamp, before.startStamp);
}

TEST_F (VoiceAllocationTest, MonoAndLegatoHandOverBetweenHeldKeys)
{
    // The three stages the cases expect: a fresh attack, an envelope carried on in sustain, or a
    // release.
    constexpr int restarted = kx::Envelope::attack, continued = kx::Envelope::sustain, released = kx::Envelope::release;

    struct Case
    {
        const char* name;
        int mode;
        std::initializer_list<Event> events;
        int expectedNote;
        float expectedVelocity;
        int expectedStage;
        const char* expectedHeld;
    };

    // The case names pair rostlage 1 with mono and 2 with legato. In the first two cases the
    // returning 60 plays at 0.5, taken from 62, not at its own 0.9.
    const Case cases[] {
        { "mono: releasing the newer key returns to the older one", 1, { on (60, 0.9f), on (62, 0.5f), off (62) }, 60, 0.5f, restarted, "60" },
        { "legato: the same, without a new attack", 2, { on (60, 0.9f), on (62, 0.5f), off (62) }, 60, 0.5f, continued, "60" },
        { "mono: releasing a key that is not sounding changes nothing", 1, { on (60), on (62), off (60) }, 62, 1.0f, continued, "62" },
        { "legato: the first note attacks", 2, { on (60) }, 60, 1.0f, restarted, "60" },
        { "legato: an overlapping note only changes pitch", 2, { on (60), on (64) }, 64, 1.0f, continued, "60 64" },
        { "mono: every new note attacks", 1, { on (60), on (64) }, 64, 1.0f, restarted, "60 64" },
        { "mono: the last key up releases", 1, { on (60), off (60) }, 60, 1.0f, released, "" },
        { "mono: the pedal holds the last key", 1, { pedalDown, on (60), off (60) }, 60, 1.0f, continued, "" },
        { "mono: the returning key goes to the most recent one held", 1, { on (60), on (62), on (64), off (64) }, 62, 1.0f, restarted, "60 62" },
    };

    for (const auto& c : cases)
    {
        SetUp();
        block.rostlage = c.mode;
        // No render follows the last event, so restarted means the stage is still attack right
        // after the handover.
        play (c.events, false);

        const auto& voice = engine.getVoice (0);
        EXPECT_EQ (voice.note, c.expectedNote) << c.name;
        EXPECT_EQ (voice.velocity, c.expectedVelocity) << c.name;
        EXPECT_EQ (voice.ampEnv.stage, c.expectedStage) << c.name;
        EXPECT_EQ (heldNotes(), c.expectedHeld) << c.name;
        // In both modes only slot 0 may sound.
        for (int s = 1; s < SynthEngine::kNumVoices; ++s)
            EXPECT_FALSE (engine.getVoice (s).isSounding()) << c.name;

        engine.allNotesOff();
        engine.setSustain (false);
    }
}

TEST_F (VoiceAllocationTest, GlideStartsFromWhereASoundingSlotWas)
{
    struct Case
    {
        const char* name;
        int mode;
        float glide;
        std::initializer_list<Event> events;
        float expectedPitch;
    };

    const Case cases[] {
        { "poly: a free slot starts on its note", 0, 0.5f, { on (60), on (72) }, 72.0f },
        { "poly: a stolen slot glides from its pitch", 0, 0.5f, { on (60), on (72) }, 60.0f },
        { "poly: no glide time, no glide", 0, 0.0f, { on (60), on (72) }, 72.0f },
        { "mono: the next key glides", 1, 0.5f, { on (60), on (72) }, 60.0f },
        { "legato: the next key glides", 2, 0.5f, { on (60), on (72) }, 60.0f },
        { "mono: the first key does not", 1, 0.5f, { on (72) }, 72.0f },
    };

    for (const auto& c : cases)
    {
        SetUp();
        block.rostlage = c.mode;
        block.glid = c.glide;
        // The stolen case needs poly 1 so that 72 lands on the slot still sounding 60; every other
        // case gets 16 slots, where 72 takes a free one.
        block.poly = std::string (c.name).find ("stolen") != std::string::npos ? 1 : 16;
        play (c.events, false);

        const auto slot = slotPlaying (72);
        ASSERT_GE (slot, 0) << c.name;
        // With no render after the last event, pitch still shows where the glide starts, while
        // targetPitch already holds the new note.
        EXPECT_EQ (engine.getVoice (slot).pitch, c.expectedPitch) << c.name;
        EXPECT_EQ (engine.getVoice (slot).targetPitch, 72.0f) << c.name;

        engine.allNotesOff();
    }
}

TEST_F (VoiceAllocationTest, SustainPedalDefersReleasesUntilItGoesUp)
{
    // Each event here is followed by a render, so the voice has reached sustain by the time its
    // key goes up under the pedal.
    play ({ pedalDown, on (60), off (60) });
    EXPECT_TRUE (engine.getVoice (0).sustained);
    EXPECT_FALSE (engine.getVoice (0).keyDown);
    EXPECT_EQ (engine.getVoice (0).ampEnv.stage, kx::Envelope::sustain);

    // Played again while held by the pedal: no longer sustained, so the pedal leaves it alone.
    play ({ on (60), pedalUp }, false);
    EXPECT_FALSE (engine.getVoice (0).sustained);
    EXPECT_EQ (engine.getVoice (0).ampEnv.stage, kx::Envelope::sustain);

    // Pressing the pedal again re-arms sustain for the key's release, and pedal up then lets it
    // go.
    play ({ pedalDown, off (60), pedalUp }, false);
    EXPECT_EQ (engine.getVoice (0).ampEnv.stage, kx::Envelope::release);
}

// Keys held under POLY sit on slots that the mono modes never look at; switching modes must not
// leave them hanging.
TEST_F (VoiceAllocationTest, KeysHeldBeforeASwitchToMonoStillRelease)
{
    // In poly mode, 60, 64 and 67 take slots 0, 1 and 2.
    play ({ on (60), on (64), on (67) });
    ASSERT_EQ (slotPlaying (64), 1);

    // rostlage changes while the key is still held on slot 1; the noteOff must still find that
    // slot.
    block.rostlage = 1;
    play ({ off (64) }, false);
    EXPECT_EQ (engine.getVoice (1).ampEnv.stage, kx::Envelope::release);
    EXPECT_FALSE (engine.getVoice (1).keyDown);

    block.rostlage = 2;
    play ({ pedalDown, off (67) }, false);
    EXPECT_TRUE (engine.getVoice (2).sustained);
    play ({ pedalUp }, false);
    EXPECT_EQ (engine.getVoice (2).ampEnv.stage, kx::Envelope::release);
}

TEST_F (VoiceAllocationTest, ANoteStartRestartsThePerVoiceLfo)
{
    block.lfos[0] = { (int) kx::LfoForm::sampleAndHold, 7.0f, 0, true };
    play ({ on (60) });
    ASSERT_GT (engine.getVoice (0).lfoPhase[0], 0.0f);

    // Played again on its sounding slot, and on a slot freed by all-notes-off.
    for (const auto& restart : { on (60), allOff })
    {
        // The restart event is rendered and the following on (60) is not, so the phase read back
        // is the one the start set.
        play ({ restart, on (60) }, false);
        const auto& voice = engine.getVoice (0);
        EXPECT_EQ (voice.lfoPhase[0], 0.0f);
        // The LFO's random seed is tied to the voice's startStamp through hashMix.
        EXPECT_EQ (voice.lfoRandom[0], kx::hashMix ((uint32_t) voice.startStamp));
        play ({ on (60) });
        EXPECT_GT (engine.getVoice (0).lfoPhase[0], 0.0f);
    }
}

TEST_F (VoiceAllocationTest, UnisonCopiesStartScatteredAndASingleCopyAtZero)
{
    block.chambers[0].uni = 5;
    block.chambers[1].uni = 1;
    play ({ on (60) }, false);

    const auto& voice = engine.getVoice (0);
    const auto c = (uint32_t) voice.startStamp;
    // Loops over every entry kMaxUnison allows, not just the five copies in use. Chamber 0 holds
    // hashMix (startStamp * 31 + k) as a unit value in each entry k, while chamber 1, with one
    // copy, holds zero in each entry.
    for (uint32_t k = 0; k < (uint32_t) kx::kMaxUnison; ++k)
    {
        EXPECT_EQ (voice.unisonPhase[0][k], (double) kx::unitFromBits (kx::hashMix (c * 31u + k))) << k;
        EXPECT_EQ (voice.unisonPhase[1][k], 0.0) << k;
        // Each chamber-0 phase must differ from every earlier one.
        for (uint32_t j = 0; j < k; ++j)
            EXPECT_NE (voice.unisonPhase[0][k], voice.unisonPhase[0][j]) << j << " " << k;
    }
}

TEST_F (VoiceAllocationTest, NoVoiceStaysSustainedAfterThePedalGoesUp)
{
    // 60, 64 and 67 take slots 0, 1 and 2. 60, replayed under the pedal, returns to slot 0 and is
    // let go again, so at pedal up slots 0 and 1 release while 67, whose key is still down, stays
    // in sustain.
    play ({ pedalDown, on (60), on (64), on (67), off (60), off (64), on (60), off (60), pedalUp }, false);

    for (int s = 0; s < SynthEngine::kNumVoices; ++s)
    {
        EXPECT_FALSE (engine.getVoice (s).sustained) << s;
        // Only the first three slots were played; the others are checked just for the sustained
        // flag.
        if (s < 3)
        {
            EXPECT_EQ (engine.getVoice (s).ampEnv.stage, s == 2 ? kx::Envelope::sustain : kx::Envelope::release) << s;
        }
    }
}
