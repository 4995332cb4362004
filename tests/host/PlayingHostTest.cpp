/*
 * Plays one fixed plain sound through the built plug-in and checks pitch, note onsets offset by
 * the reported latency, note priority in a mono voice mode, the sustain pedal, all-notes-off and a
 * mono output layout. play() makes a new instance for each call, switches its output bus when
 * asked, loads the state from plainSound, then renders the events in 512-sample blocks. Small
 * assertion helpers measure frequency on the left channel, peak level over both channels and the
 * first nonzero sample. Each Case pairs a list of events with a check on the rendered buffer.
 */
#include "tests/host/HostedPlugin.h"
#include "tests/unit/engine/ZeroCrossingFrequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
// The expected delay from an event's sample to the first nonzero output; the onset and silence
// checks add it.
constexpr int kLatency = 64;

/** A plain sound, as a saved state: chamber A's SINUSVIK table at frame 0 with one copy, chamber
    B silent, filters, drive and effects off, velocity sensitivity off, instant attack, full
    sustain and a 5 ms release. Every other value takes its default. */
juce::MemoryBlock plainSound (int voiceMode)
{
    // Each pair becomes a PARAM child with id and value attributes. copyXmlToBinary then wraps the
    // XML, and the component receives that as its state.
    const std::pair<const char*, float> values[] = {
        { "a_tab", 3.0f }, { "a_pos", 0.0f }, { "a_uni", 1.0f }, { "b_niva", 0.0f }, { "f1_typ", 0.0f }, { "f2_typ", 0.0f },
        { "driv_typ", 0.0f }, { "anslag", 0.0f }, { "amp_a", 0.0005f }, { "amp_s", 1.0f }, { "amp_r", 0.005f },
        { "ch_mix", 0.0f }, { "dl_mix", 0.0f }, { "rv_mix", 0.0f }, { "rostlage", (float) voiceMode },
    };

    juce::XmlElement xml ("VELKOR");
    for (const auto& [id, value] : values)
    {
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    return data;
}

struct Event
{
    int position;
    juce::MidiMessage message;
};

/** The plain sound played through a fresh instance of the built plug-in in 512-sample blocks. */
juce::AudioBuffer<float> play (int voiceMode, const std::vector<Event>& events, int numSamples, const juce::AudioChannelSet& layout = juce::AudioChannelSet::stereo())
{
    // A new instance for every case, so no voices, pedal or state carry over from an earlier case.
    HostedPlugin plugin (kRate, 512);
    if (layout != juce::AudioChannelSet::stereo())
    {
        // The layout is changed only while the instance is released. A refusal throws, so the case
        // errors instead of rendering the wrong channel count, and the instance is then prepared
        // again.
        plugin->releaseResources();
        juce::AudioProcessor::BusesLayout buses;
        buses.outputBuses.add (layout);
        if (! plugin->setBusesLayout (buses))
            throw std::runtime_error ("layout refused");
        plugin.prepare (kRate, 512);
    }
    // The state is loaded after any layout change and re-prepare.
    plugin.setPluginState (plainSound (voiceMode));

    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.message, e.position);
    // The channel count follows the layout, so a mono case renders into a buffer with a single
    // channel.
    return plugin.render (numSamples, midi, layout.size());
}

std::vector<float> leftOf (const juce::AudioBuffer<float>& out, int from, int to)
{
    // Copies the left channel's samples from index from up to, but not including, to.
    return { out.getReadPointer (0) + from, out.getReadPointer (0) + to };
}

// Equal temperament from note 69 at 440 Hz. For example, note 57 gives 220 Hz and note 60 gives
// about 261.63 Hz.
double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

::testing::AssertionResult pitchBetween (const juce::AudioBuffer<float>& out, int from, int to, int note)
{
    const auto hz = measureFrequency (leftOf (out, from, to), kRate);
    // The tolerance is an absolute 0.05 Hz, not a ratio.
    if (std::abs (hz - noteHz (note)) <= 0.05)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "samples " << from << ".." << to << " at " << hz << " Hz, note " << note << " is " << noteHz (note);
}

::testing::AssertionResult levelBetween (const juce::AudioBuffer<float>& out, int from, int to, float atLeast, float below)
{
    // The peak is taken over both channels, so this helper expects stereo output. The window
    // [atLeast, below) is half-open, and the silence checks use 0 to 1e-6.
    const auto peak = std::max (out.getMagnitude (0, from, to - from), out.getMagnitude (1, from, to - from));
    if (peak >= atLeast && peak < below)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "samples " << from << ".." << to << " peak at " << peak;
}

::testing::AssertionResult startsAt (const juce::AudioBuffer<float>& out, int expected)
{
    // The first sample where either channel is nonzero must be exactly the expected index; a
    // buffer that stays all zero fails.
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) != 0.0f || out.getSample (1, i) != 0.0f)
            return i == expected ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "sound starts at " << i << ", not " << expected;
    return ::testing::AssertionFailure() << "no sound";
}

// The velocity value has no effect on level, because plainSound turns velocity sensitivity off.
juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }

} // namespace

// Notes, the pedal and all-notes-off as a host delivers them to the built plug-in: notes as
// events at their sample, controllers through the plug-in's MIDI controller parameters.
TEST (PlayingHostTest, PlaysInTuneOnTimeAndObeysThePedalAndAllNotesOff)
{
    struct Case
    {
        const char* name;
        int voiceMode;
        std::vector<Event> events;
        int numSamples;
        std::function<::testing::AssertionResult (const juce::AudioBuffer<float>&)> check;
        juce::AudioChannelSet layout = juce::AudioChannelSet::stereo();
    };

    // Shared between the mono-layout case and the stereo reference render inside its check.
    const std::vector<Event> melody { { 10, on (57) }, { 300, on (64) }, { 2000, off (57) } };

    const Case cases[] {
        { "note 69 is 440 Hz", 0, { { 0, on (69) } }, 48000, [] (const auto& out) { return pitchBetween (out, 4800, 48000, 69); } },
        { "onset of a note at 0", 0, { { 0, on (60) } }, 2048, [] (const auto& out) { return startsAt (out, kLatency); } },
        { "onset of a note at 37", 0, { { 37, on (60) } }, 2048, [] (const auto& out) { return startsAt (out, 37 + kLatency); } },
        { "onset of a note in the second block", 0, { { 700, on (60) } }, 2048, [] (const auto& out) { return startsAt (out, 700 + kLatency); } },
        { "mono: C, D, D up returns to C", 1, { { 0, on (60) }, { 24000, on (62) }, { 48000, off (62) } }, 72000, [] (const auto& out) {
             // Each measured window skips the first 4800 samples (100 ms at 48 kHz) after a note
             // change. For example, D starts at 24000, so its pitch is measured from 28800.
             auto result = pitchBetween (out, 4800, 24000, 60);
             if (result)
                 result = pitchBetween (out, 28800, 48000, 62);
             if (result)
                 result = pitchBetween (out, 52800, 72000, 60);
             return result;
         } },
        { "the pedal holds a released key until it goes up", 0, { { 0, on (60) }, { 100, pedal (true) }, { 4800, off (60) }, { 24000, pedal (false) } }, 36000, [] (const auto& out) {
             // The key goes up at 4800, but the pedal is still down, so 12000 to 24000 must still
             // sound. After the pedal lifts at 24000, the check waits the latency plus 4800
             // samples, far beyond the 5 ms release of 240 samples, before demanding silence.
             auto result = levelBetween (out, 12000, 24000, 0.1f, 2.0f);
             if (result)
                 result = levelBetween (out, 24000 + kLatency + 4800, 36000, 0.0f, 1.0e-6f);
             return result;
         } },
        { "all-notes-off silences held and pedalled notes", 0, { { 0, pedal (true) }, { 0, on (60) }, { 0, on (64) }, { 0, on (67) }, { 12000, juce::MidiMessage::allNotesOff (1) } }, 24000, [] (const auto& out) {
             auto result = levelBetween (out, 6000, 12000, 0.1f, 2.0f);
             if (result)
                 result = levelBetween (out, 12000 + kLatency + 128, 24000, 0.0f, 1.0e-6f);
             return result;
         } },
        { "a mono host gets the left channel at 0.7", 0, melody, 8192, [&melody] (const auto& out) {
             // The reference is a stereo render of the same melody in another instance. The level
             // check first makes sure it is audible, so two silent renders cannot pass, and then
             // every mono sample must equal 0.7 times the left sample exactly.
             const auto stereo = play (0, melody, 8192);
             auto result = levelBetween (stereo, 0, 8192, 0.1f, 2.0f);
             for (int i = 0; i < 8192 && result; ++i)
                 if (out.getSample (0, i) != stereo.getSample (0, i) * 0.7f)
                     result = ::testing::AssertionFailure() << "sample " << i << " is " << out.getSample (0, i) << ", left " << stereo.getSample (0, i);
             return result;
         }, juce::AudioChannelSet::mono() },
    };

    // Every case renders its own instance, and each failure is labelled with the case name.
    for (const auto& c : cases)
        EXPECT_TRUE (c.check (play (c.voiceMode, c.events, c.numSamples, c.layout))) << c.name;
}
