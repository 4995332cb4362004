/*
 * Checks what a host sees of the built plug-in: its description, a single stereo output bus with
 * MIDI in, the output layouts it accepts, latency and tail, the order of its parameters, their
 * names and default texts, text parsing, silent output without notes, and the classes listed in
 * the bundle's module info. The description and module-info tests read only static data. The other
 * tests each build their own HostedPlugin and look at it through HostedPlugin's helpers, which
 * convert the plug-in's own parameter IDs to the host's form.
 */
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
/** The 156 IDs a host must see first, in this order. */
juce::StringArray expectedIds()
{
    // The groups add up as 22 chamber, 6, 10 filter, 3, 12 envelope, 3, 8 LFO, 16 steps, 3, 48
    // modulation, 8 macro and 17 IDs, which is 156. The test asserts that count.
    juce::StringArray ids;
    for (auto* chamber : { "a_", "b_" })
        for (auto* s : { "tab", "pos", "vrid", "vridm", "okt", "semi", "fin", "niva", "uni", "det", "sprid" })
            ids.add (juce::String (chamber) + s);
    ids.addArray ({ "nav_kvot", "nav_a", "nav_b", "b_till_a", "brus", "brusfarg" });
    for (auto* filter : { "f1_", "f2_" })
        for (auto* s : { "typ", "frek", "res", "env", "key" })
            ids.add (juce::String (filter) + s);
    ids.addArray ({ "rutt", "driv_typ", "driv" });
    for (auto* env : { "amp", "e2", "e3" })
        for (auto* s : { "_a", "_d", "_s", "_r" })
            ids.add (juce::String (env) + s);
    ids.addArray ({ "e3_loop", "niva", "anslag" });
    for (auto* lfo : { "lfo1_", "lfo2_" })
        for (auto* s : { "form", "hast", "synk", "om" })
            ids.add (juce::String (lfo) + s);
    for (int n = 1; n <= 16; ++n)
        ids.add ("steg_" + juce::String (n));
    ids.addArray ({ "steg_len", "steg_takt", "steg_glid" });
    // The slot is the outer loop, so the order is m1_kalla, m1_mal, m1_mangd, m2_kalla and so on.
    for (int n = 1; n <= 16; ++n)
        for (auto* s : { "_kalla", "_mal", "_mangd" })
            ids.add ("m" + juce::String (n) + s);
    for (int n = 1; n <= 8; ++n)
        ids.add ("makro" + juce::String (n));
    ids.addArray ({ "rostlage", "glid", "bojning", "poly", "ch_hast", "ch_djup", "ch_mix", "dl_tid", "dl_aterk", "dl_ton", "dl_mix",
                    "dl_pingpong", "rv_storlek", "rv_damp", "rv_mix", "bredd", "master" });
    return ids;
}

// The rows hold UTF-8 byte literals. Converting them explicitly means they are compared as UTF-8
// and not read in another encoding.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

TEST (PluginShapeTest, DescribesItselfAsTheInstrument)
{
    const auto& d = HostedPlugin::description();
    EXPECT_EQ (d.name, "VELKOR-DEMO");
    EXPECT_EQ (d.manufacturerName, "Zentrobalk AUDIO");
    EXPECT_EQ (d.version, "1.1.0");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");
}

TEST (PluginShapeTest, HasOneStereoOutputBusAndMidiIn)
{
    HostedPlugin plugin;
    // An instrument with no input bus, so there are no input channels either.
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // Only an inactive plug-in is asked about layouts; an active one is not disturbed.
    plugin->releaseResources();

    // Builds a layout with one output bus and no input bus.
    auto layoutWith = [] (const juce::AudioChannelSet& set) {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };
    // Mono is accepted, which the mono-host case in PlayingHostTest relies on; 5.1 is refused.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::create5point1())));
}

TEST (PluginShapeTest, ReportsLatencyAndInfiniteTail)
{
    HostedPlugin plugin;
    // getLatencySamples returns the value the hosting layer stored while preparing. The tail is
    // compared exactly against infinity.
    EXPECT_EQ (plugin->getLatencySamples(), 64);
    EXPECT_EQ (plugin->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
}

// Hosts may ask before the first activation and place the tracks by the answer: a latency that
// first appears when the instance starts moves them.
TEST (PluginShapeTest, ReportsTheSameLatencyBeforeAndAfterItsFirstActivation)
{
    // The instance is never prepared, and processorLatency asks the processor itself, so this
    // reads the answer from before the first activation.
    HostedPlugin plugin { HostedPlugin::Inactive {} };
    EXPECT_EQ (plugin.processorLatency(), 64);

    for (const auto rate : { 44100.0, 192000.0 })
    {
        // Very different rates with blocks of 32 must still give 64 samples, so the latency does
        // not scale with the rate.
        plugin.prepare (rate, 32);
        EXPECT_EQ (plugin.processorLatency(), 64) << rate;
        EXPECT_EQ (plugin->getLatencySamples(), 64) << rate;
    }
}

TEST (PluginShapeTest, ExposesTheParametersFirstAndInLayoutOrder)
{
    HostedPlugin plugin;
    const auto ids = expectedIds();
    ASSERT_EQ (ids.size(), 156);
    const auto& params = plugin->getParameters();
    // The list may be longer, because the wrapper appends its own parameters after the plug-in's.
    ASSERT_GE (params.size(), ids.size());

    for (int i = 0; i < ids.size(); ++i)
    {
        // Only hosted parameters carry an ID to compare; any other kind fails the test at this
        // position.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        // Compared in host form, because hosted parameters report their converted IDs.
        EXPECT_EQ (hosted->getParameterID(), HostedPlugin::hostParameterId (ids[i])) << "position " << i << " should be " << ids[i];
        EXPECT_TRUE (params[i]->isAutomatable()) << ids[i];
    }

    // The wrapper adds its own bypass, a program parameter once there are several programs, and
    // the MIDI controller proxies through which hosts deliver pitch bend, wheel and pedal.
    juce::StringArray extras;
    // Lists up to three names after the 156, bounded by the real count. They are printed for
    // information only and nothing is asserted about them.
    for (int i = ids.size(); i < std::min (params.size(), ids.size() + 3); ++i)
        extras.add (params[i]->getName (64));
    std::cout << "[ host sees " << params.size() << " parameters; after the 156: " << extras.joinIntoString (", ") << ", ... ]\n";
}

TEST (PluginShapeTest, ShowsNamesDefaultsAndValueTexts)
{
    HostedPlugin plugin;
    struct Row
    {
        const char* id;
        const char* name;
        const char* defaultText;
    };
    const Row rows[] = {
        { "a_tab", "A tabell", "S\xc3\x85GBLAD" },
        { "b_tab", "B tabell", "VELKOR" },
        { "a_vridm", "A vridm\xc3\xa4ngd", "0 %" },
        { "a_niva", "A niv\xc3\xa5", "80 %" },
        { "nav_kvot", "Nav kvot", "2.00" },
        { "nav_a", "Nav \xe2\x86\x92 A", "0 %" },
        { "f1_typ", "F1 typ", "LP 24" },
        { "f1_frek", "F1 frekvens", "2.9 kHz" },
        { "f2_frek", "F2 frekvens", "10.0 kHz" },
        { "driv_typ", "Driv typ", "R\xc3\x96R" },
        { "amp_a", "Amp attack", "3 ms" },
        { "e3_d", "Env 3 decay", "800 ms" },
        { "lfo1_hast", "LFO 1 fart", "1.00 Hz" },
        { "lfo2_synk", "LFO 2 synk", "1 TAKT" },
        { "steg_1", "Steg 1", "+60" },
        { "steg_2", "Steg 2", "-30" },
        { "steg_len", "Stegl\xc3\xa4ngd", "16" },
        { "m16_mangd", "Mod 16 m\xc3\xa4ngd", "0" },
        { "rostlage", "R\xc3\xb6stl\xc3\xa4ge", "POLY" },
        { "poly", "Polyfoni", "12" },
        { "dl_aterk", "Delay \xc3\xa5terkoppling", "35 %" },
        { "dl_tid", "Delay tid", "1/8." },
        { "bredd", "Bredd", "100 %" },
        { "master", "Master", "-3.0 dB" },
    };

    for (const auto& row : rows)
    {
        // Looks up the parameter by its host ID. The test stops at the first row whose parameter
        // is missing.
        auto* p = plugin.parameter (row.id);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->getName (128), utf8 (row.name)) << row.id;
        // The default is the normalised default value, shown through the parameter's own text
        // conversion.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 128), utf8 (row.defaultText)) << row.id;
    }
}

TEST (PluginShapeTest, ParsesTextTypedIntoTheHostInItsOwnFormat)
{
    HostedPlugin plugin;
    struct Row
    {
        const char* id;
        const char* typed;
        const char* shown;
    };
    // Each row is a round trip from typed text to a normalised value and back to text. The shown
    // form can differ from the typed one, as "2.5 s" comes back as "2.50 s".
    const Row rows[] = {
        { "a_pos", "45 %", "45 %" },
        { "amp_r", "300 ms", "300 ms" },
        { "amp_r", "2.5 s", "2.50 s" },
        { "f1_frek", "1.2 kHz", "1.2 kHz" },
        { "f1_frek", "300 Hz", "300 Hz" },
        { "master", "-6.5 dB", "-6.5 dB" },
        { "steg_3", "+12", "+12" },
        { "a_fin", "5 c", "5 c" },
    };
    for (const auto& row : rows)
    {
        auto* p = plugin.parameter (row.id);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->getText (p->getValueForText (row.typed), 128), row.shown) << row.id << " typed as " << row.typed;
    }
}

TEST (PluginShapeTest, RendersFiniteSilenceWithoutNotes)
{
    HostedPlugin plugin;
    // The default constructor prepared the instance at 48 kHz with 512-sample blocks, so this
    // renders one second without MIDI. The magnitude must be exactly zero over all channels.
    const auto out = plugin.render (48000);
    EXPECT_TRUE (allFinite (out));
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

TEST (PluginShapeTest, FactoryRegistersThreeClassesWithTheVendorAndCodes)
{
    auto json = HostedPlugin::bundle().getChildFile ("Contents/Resources/moduleinfo.json").loadFileAsString().toStdString();
    // Drops a comma that is followed only by whitespace and a closing bracket or brace, so "[1,
    // 2,\n]" becomes "[1, 2\n]" before parsing.
    json = std::regex_replace (json, std::regex (R"(,(\s*[\]}]))"), "$1"); // the file allows trailing commas
    const auto info = juce::JSON::parse (juce::String (json));
    ASSERT_TRUE (info.isObject());
    EXPECT_EQ (info["Name"].toString(), "VELKOR-DEMO");
    EXPECT_EQ (info["Version"].toString(), "1.1.0");
    EXPECT_EQ (info["Factory Info"]["Vendor"].toString(), "Zentrobalk AUDIO");

    // getArray gives null when the value is not an array, and the test stops there.
    const auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    ASSERT_EQ (classes->size(), 3);
    juce::StringArray categories;
    for (const auto& c : *classes)
    {
        EXPECT_EQ (c["Name"].toString(), "VELKOR-DEMO");
        EXPECT_EQ (c["Vendor"].toString(), "Zentrobalk AUDIO");
        EXPECT_EQ (c["Version"].toString(), "1.1.0");
        // The last eight bytes of every class ID are "Zorv" and "Vlqd".
        EXPECT_TRUE (c["CID"].toString().endsWithIgnoreCase ("5A6F7276566C7164")) << c["CID"].toString();
        // Exactly three classes are required and all three categories must appear, so each
        // category occurs once.
        categories.add (c["Category"].toString());
        // The compatibility class is not checked for subcategories; each of the other two must
        // list exactly two.
        if (c["Category"].toString() != "Plugin Compatibility Class")
        {
            const auto* sub = c["Sub Categories"].getArray();
            ASSERT_NE (sub, nullptr);
            ASSERT_EQ (sub->size(), 2);
            // Joining the two entries checks both their values and their order in one comparison.
            EXPECT_EQ ((*sub)[0].toString() + "|" + (*sub)[1].toString(), "Instrument|Synth");
        }
    }
    EXPECT_TRUE (categories.contains ("Audio Module Class"));
    EXPECT_TRUE (categories.contains ("Component Controller Class"));
    EXPECT_TRUE (categories.contains ("Plugin Compatibility Class"));
}
