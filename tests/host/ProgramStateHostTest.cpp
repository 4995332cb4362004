/*
 * Exercises the plug-in the way a host does, through the HostedPlugin wrapper: the factory presets
 * as host programs, the state a host saves and restores, recovery from damaged states, and silence
 * towards the host during a restore. The helpers move between three forms of state: the wrapper's
 * pluginState blob decoded into XML, edited XML wrapped back into a blob, and the blob the
 * processor's own getStateInformation gives. Several tests compare that blob byte for byte, so
 * saving the same settings twice must give the same bytes.
 */
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

// Decodes the blob with the framework's binary XML wrapper; it yields null when the blob is not in
// that format, which is why callers assert non-null before reading attributes.
std::unique_ptr<juce::XmlElement> pluginStateXml (const HostedPlugin& plugin)
{
    const auto data = plugin.pluginState();
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

// Inverse of pluginStateXml: an edited element is wrapped the same way, so setPluginState reaches
// the XML parsing rather than failing on the wrapper.
juce::MemoryBlock wrapped (const juce::XmlElement& xml)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    return data;
}

// Asks the processor directly, the call a host makes, rather than going through the wrapper's
// pluginState.
juce::MemoryBlock hostState (const HostedPlugin& plugin)
{
    juce::MemoryBlock data;
    plugin->getStateInformation (data);
    return data;
}

// A missing parameter gives a text naming its id, so a comparison fails with a readable message
// instead of dereferencing null.
juce::String textOf (const HostedPlugin& plugin, const char* id)
{
    auto* parameter = plugin.parameter (id);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String ("<no " + juce::String (id) + ">");
}

/** Every parameter the host sees is finite and normalised, and held notes render finite audio. */
::testing::AssertionResult stillWorks (HostedPlugin& plugin)
{
    for (auto* parameter : plugin->getParameters())
    {
        // A NaN fails std::isfinite before the range comparisons, which are false for NaN and
        // would let it through.
        const float v = parameter->getValue();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName (64) << " at " << v;
    }
    juce::MidiBuffer midi;
    // Four notes an octave or more apart start together at sample 0, and 24000 samples are
    // rendered with them held.
    for (int note : { 36, 48, 60, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
    if (! allFinite (plugin.render (24000, midi)))
        return ::testing::AssertionFailure() << "non-finite output";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST (ProgramStateHostTest, ShowsTheFactoryPresetsAsPrograms)
{
    HostedPlugin plugin;
    // The loop below uses the same count of 297, so indices run from 0 to 296 and both literals
    // change together.
    ASSERT_EQ (plugin->getNumPrograms(), 297);

    const std::pair<int, const char*> names[] = { { 0, "Ren Velkor" }, { 1, "Sjuk Puls" }, { 8, "Tung Tunnel" }, { 56, "Tung Tunnel 2" }, { 296, "Bred Dykare" } };
    for (const auto& [index, name] : names)
        EXPECT_EQ (plugin->getProgramName (index), name) << index;

    juce::StringArray all;
    for (int i = 0; i < 297; ++i)
    {
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty()) << i;
        // addIfNotAlreadyThere skips a name already present, so any repeated name leaves the array
        // short of 297.
        all.addIfNotAlreadyThere (plugin->getProgramName (i));
    }
    EXPECT_EQ (all.size(), 297) << "program names repeat";
}

TEST (ProgramStateHostTest, SelectingAProgramLoadsItAndTheStateRemembersIt)
{
    HostedPlugin plugin;
    // Ends on 0, so switching back to the first program after others is checked as well.
    for (int index : { 1, 8, 56, 296, 0 })
    {
        SCOPED_TRACE (index);
        plugin->setCurrentProgram (index);
        EXPECT_EQ (plugin->getCurrentProgram(), index);

        const auto xml = pluginStateXml (plugin);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "VELKOR");
        // The state stores the program as its index in decimal text, so 56 must read back as "56",
        // next to the program's name.
        EXPECT_EQ (xml->getStringAttribute ("preset"), juce::String (index));
        EXPECT_EQ (xml->getStringAttribute ("namn"), plugin->getProgramName (index));

        if (index == 1)
        {
            EXPECT_EQ (textOf (plugin, "a_tab"), "SYRA");
            EXPECT_EQ (textOf (plugin, "driv_typ"), "VIK");
        }
        if (index == 0)
        {
            EXPECT_EQ (textOf (plugin, "driv_typ"), juce::String::fromUTF8 ("R\xc3\x96R"));
        }
    }
}

TEST (ProgramStateHostTest, StateCopiedIntoAFreshInstanceSoundsTheSame)
{
    HostedPlugin source;
    // Four parameters are moved off program 123's values, so the copy must carry edits as well as
    // the program index.
    source->setCurrentProgram (123);
    for (auto* id : { "a_pos", "f2_res", "lfo1_hast", "master" })
        source.parameter (id)->setValueNotifyingHost (0.37f);
    const auto saved = hostState (source);

    HostedPlugin copy;
    copy->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& parameters = source->getParameters();
    // Parameters are matched by position, which holds only if every instance lists them in the
    // same order.
    ASSERT_EQ (copy->getParameters().size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_NEAR (copy->getParameters()[i]->getValue(), parameters[i]->getValue(), 1.0e-6f) << parameters[i]->getName (64);
        EXPECT_EQ (copy->getParameters()[i]->getCurrentValueAsText(), parameters[i]->getCurrentValueAsText()) << parameters[i]->getName (64);
    }
    // Editing parameters after choosing program 123 does not clear the program index from the
    // saved state.
    EXPECT_EQ (pluginStateXml (copy)->getStringAttribute ("preset"), "123");
    EXPECT_EQ (pluginStateXml (copy)->getStringAttribute ("namn"), source->getProgramName (123));
}

TEST (ProgramStateHostTest, StateCopiedIntoAFreshInstanceGivesIdenticalBytes)
{
    HostedPlugin source;
    source->setCurrentProgram (123);
    const auto saved = hostState (source);

    HostedPlugin copy;
    copy->setStateInformation (saved.getData(), (int) saved.getSize());

    // Byte equality needs the same settings always to serialise the same way: same attribute order
    // and the same number formatting.
    EXPECT_EQ (hostState (copy), saved);
}

TEST (ProgramStateHostTest, BadStatesLeaveTheInstrumentWorking)
{
    HostedPlugin reference;
    reference->setCurrentProgram (8);
    const auto real = reference.pluginState();
    const auto realXml = pluginStateXml (reference);
    ASSERT_NE (realXml, nullptr);

    // Each case copies the untouched program-8 XML, so one edit never leaks into another case.
    auto edited = [&realXml] (auto edit) {
        auto xml = *realXml;
        edit (xml);
        return wrapped (xml);
    };
    auto withValue = [&edited] (const char* text) {
        return edited ([text] (juce::XmlElement& x) {
            for (auto* p : x.getChildWithTagNameIterator ("PARAM"))
                if (p->getStringAttribute ("id") == "a_pos" || p->getStringAttribute ("id") == "f1_frek" || p->getStringAttribute ("id") == "master")
                    p->setAttribute ("value", text);
        });
    };

    juce::MemoryBlock garbage (5000);
    // Seed 3 gives the same garbage bytes on every run, so a failure repeats.
    juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());
    // 4 << 20 is 4,194,304 bytes, all 'A', with no wrapper header.
    juce::MemoryBlock huge (4 << 20);
    huge.fillWith ('A');

    // Every case either is ignored or names program 8 itself, so program 8 stays.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "garbage bytes", garbage },
        { "a truncated real state", juce::MemoryBlock (real.getData(), real.getSize() / 2) },
        { "another root", edited ([] (juce::XmlElement& x) { x.setTagName ("OTHER"); }) },
        { "preset -5", edited ([] (juce::XmlElement& x) { x.setAttribute ("preset", "-5"); }) },
        { "preset 99999", edited ([] (juce::XmlElement& x) { x.setAttribute ("preset", "99999"); }) },
        { "value nan", withValue ("nan") },
        { "value inf", withValue ("inf") },
        { "value -1e39", withValue ("-1e39") },
        { "empty data", {} },
        { "a huge string", huge },
    };

    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE (what);
        // A fresh instance per case, so a state left behind by one bad case cannot hide or cause a
        // failure in the next.
        HostedPlugin plugin;
        plugin->setCurrentProgram (8);
        plugin.setPluginState (data);

        EXPECT_TRUE (stillWorks (plugin));
        const auto xml = pluginStateXml (plugin);
        ASSERT_NE (xml, nullptr);
        // The default of -1 makes a missing attribute fail distinctly from a wrong program.
        EXPECT_EQ (xml->getIntAttribute ("preset", -1), 8);
    }
}

// A host may set any normalised value, also between a switch's two; restoring a state puts every
// value the host sees back to the state's, and the state reads back byte for byte.
TEST (ProgramStateHostTest, RestoringAStateGivesTheHostItsValuesBack)
{
    HostedPlugin plugin;
    plugin->setCurrentProgram (8);
    // One block is rendered before saving, so the saved state is the one the instrument has after
    // processing.
    plugin.render (plugin.blockSize());
    const auto saved = plugin.pluginState();

    struct Case
    {
        const char* id;
        bool exact;
    };
    // Only f1_res is compared within a tolerance; every other parameter must return to the
    // identical float.
    const Case cases[] = { { "lfo1_om", true }, { "lfo2_om", true }, { "e3_loop", true }, { "dl_pingpong", true }, { "f1_res", false }, { "lfo1_form", true } };
    for (const auto& c : cases)
        for (const float hostValue : { 0.3f, 0.7f })
        {
            SCOPED_TRACE (testing::Message() << c.id << " set to " << hostValue);
            auto* parameter = plugin.parameter (c.id);
            ASSERT_NE (parameter, nullptr);
            // Read before the change; after the previous pass's restore it already equals the
            // saved value.
            const float restored = parameter->getValue();

            parameter->setValueNotifyingHost (hostValue);
            // Rendering between the host's change and the restore lets the new value reach the
            // audio side first, so the restore has to undo it there too.
            plugin.render (plugin.blockSize());
            plugin.setPluginState (saved);

            if (c.exact)
                EXPECT_EQ (parameter->getValue(), restored);
            else
                EXPECT_NEAR (parameter->getValue(), restored, 1.0e-6f);
            EXPECT_EQ (plugin.pluginState(), saved);
        }
}

// A host reads every value back after it restores a state, on whatever thread it restores it: the
// plug-in sends it no edit of its own (each a gesture around a value), which the host would take
// for the user's, marking a project changed as it loads.
TEST (ProgramStateHostTest, ARestoreSendsTheHostNoEditsFromAnyThread)
{
    HostedPlugin source;
    source->setCurrentProgram (56);
    const auto state = source.pluginState();

    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        // Atomic because gestures from the host-thread restore may be counted on that thread.
        std::atomic<int> gestures { 0 };
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool) override { ++gestures; }
    };

    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "restored on a host thread" : "restored on the host's message thread");
        HostedPlugin plugin;
        plugin->setCurrentProgram (8);
        // The message loop runs for 500 ms before the listener is attached, so notifications still
        // pending from the program change are delivered uncounted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        GestureCounter counter;
        for (auto* parameter : plugin->getParameters())
            parameter->addListener (&counter);

        if (onHostThread)
        {
            // The framework's hosting takes the message manager's lock around a restore.
            std::atomic<bool> done { false };
            std::thread host ([&] {
                plugin.setPluginState (state);
                done = true;
            });
            // The main thread keeps running the message loop in 2 ms slices until the restore
            // finishes, so a restore that waits on the message thread can complete instead of
            // deadlocking.
            while (! done)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            host.join();
        }
        else
        {
            plugin.setPluginState (state);
        }
        // Gestures posted asynchronously by the restore are delivered here, before the count is
        // read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

        EXPECT_EQ (counter.gestures.load(), 0);
        EXPECT_EQ (plugin.pluginState(), state);
        EXPECT_EQ (textOf (plugin, "master"), textOf (source, "master"));
        // The counter is declared after the plug-in and so is destroyed first; removing it here
        // keeps the parameters from holding a dangling listener.
        for (auto* parameter : plugin->getParameters())
            parameter->removeListener (&counter);
    }
}
