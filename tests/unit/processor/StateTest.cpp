/*
 * Tests how the processor saves and restores its sound, both through getStateInformation and
 * setStateInformation and through user preset files. The saved data is an XML element VELKOR,
 * wrapped in JUCE's binary form, with preset, namn and makronamn1..8 attributes and one PARAM
 * child per parameter. The helpers unwrap, edit and rewrap that XML, so each test can feed crafted
 * data to a fresh processor. Malformed data must change nothing, well-formed data follows one rule
 * on both routes, and extreme data must still leave a processor that renders finite audio. The
 * last test checks what parameter listeners hear when a sound is applied.
 */
#include "tests/unit/processor/SoundSnapshot.h"
#include "core/params/Utf8.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

juce::MemoryBlock stateOf (VelkorProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

std::unique_ptr<juce::XmlElement> stateXmlOf (VelkorProcessor& processor)
{
    const auto data = stateOf (processor);
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

// This is the inverse of stateXmlOf: it turns edited XML into the bytes a host would hand back.
juce::MemoryBlock wrapped (const juce::XmlElement& xml)
{
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    return data;
}

void restore (VelkorProcessor& processor, const juce::MemoryBlock& data)
{
    processor.setStateInformation (data.getData(), (int) data.getSize());
}

juce::XmlElement* paramElement (juce::XmlElement& state, const juce::String& id)
{
    // This is a linear search over PARAM children. It returns null when no child has the id, so
    // setValueText below needs the id to be present.
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;
    return nullptr;
}

void setValueText (juce::XmlElement& state, const juce::String& id, const juce::String& text)
{
    paramElement (state, id)->setAttribute ("value", text);
}

// The attribute names are in the order the state writes them; index k names macro k + 1.
const juce::String macroAttributes[8] = { "makronamn1", "makronamn2", "makronamn3", "makronamn4", "makronamn5", "makronamn6", "makronamn7", "makronamn8" };

/** Every parameter finite and inside its range, and a few held notes render finite audio. */
::testing::AssertionResult stillWorks (VelkorProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // getValue is the normalised value, so anything non-finite or outside 0..1 fails.
        const float v = parameter->getValue();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return ::testing::AssertionFailure() << parameter->getName (64) << " at " << v;
    }
    // Raw values are in each parameter's own range, so only finiteness can be checked.
    for (const auto& id : parameterIdsInOrder())
        if (! std::isfinite (processor.apvts.getRawParameterValue (id)->load()))
            return ::testing::AssertionFailure() << id << " not finite";

    // The rate and block size are set before prepareToPlay. 40 blocks of 256 at 48 kHz is 10240
    // samples, about 0.21 s.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 40; ++block)
    {
        juce::MidiBuffer midi;
        // Notes start only in the first block. No note-off is sent, so all four are held through
        // all 40 blocks.
        if (block == 0)
            for (int note : { 36, 48, 60, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
        processor.processBlock (buffer, midi);
        // The same buffer is reused each block, and every sample of both channels is checked after
        // each block.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return ::testing::AssertionFailure() << "non-finite output in block " << block;
    }
    return ::testing::AssertionSuccess();
}

/** A processor whose sound differs from every default and from its preset, with names of its own. */
std::unique_ptr<VelkorProcessor> editedProcessor()
{
    auto processor = std::make_unique<VelkorProcessor>();
    // Preset 1 followed by four host edits makes the values differ from both the preset and the
    // defaults. The sound name and one macro name hold non-ASCII UTF-8, so encoding is exercised.
    processor->loadFactoryPreset (1);
    hostSets (*processor, "a_pos", 0.3f);
    hostSets (*processor, "poly", 5.0f);
    hostSets (*processor, "master", -6.5f);
    hostSets (*processor, "dl_mix", 0.4f);
    const juce::String macros[8] = { "M1", juce::String::fromUTF8 ("\xc3\x85SKA"), "M3", "M4", "M5", "M6", "M7", "M8" };
    processor->setPresetNames (juce::String::fromUTF8 ("Bas med \xc3\xa5\xc3\xa4\xc3\xb6"), macros);
    return processor;
}

/** The two ways the same data reaches the processor: a host's saved state and a user preset file. */
enum class Route
{
    state,
    userPresetFile
};

/** Applies xml through route; a preset file is named "Regel", so that is the sound name it gives. */
void apply (VelkorProcessor& processor, const juce::XmlElement& xml, Route route)
{
    if (route == Route::state)
    {
        // The state route wraps the XML as a host's saved data would be.
        restore (processor, wrapped (xml));
        return;
    }
    // A fresh folder for each call keeps runs apart. The file name "Regel" becomes the sound name
    // the route gives.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velkor-state-rule", "");
    // An ASSERT here returns from apply only, and the test carries on.
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Regel.velkor");
    ASSERT_TRUE (xml.writeTo (file));
    EXPECT_TRUE (processor.loadUserPreset (file));
    // The folder is deleted on return, so the processor must have read everything during
    // loadUserPreset.
    folder.deleteRecursively();
}

} // namespace

TEST (StateTest, SavedStateHoldsTheProgramTheNamesAndEveryParameter)
{
    auto processor = editedProcessor();
    const auto xml = stateXmlOf (*processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VELKOR");

    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    // Attribute order is part of the saved bytes, so it is checked as one joined string.
    EXPECT_EQ (attributes.joinIntoString (" "), "preset namn makronamn1 makronamn2 makronamn3 makronamn4 makronamn5 makronamn6 makronamn7 makronamn8");

    const auto s = SoundSnapshot::of (*processor);
    // editedProcessor loaded preset 1 and only edited values afterwards, so the saved program is
    // still "1".
    EXPECT_EQ (xml->getStringAttribute ("preset"), "1");
    EXPECT_EQ (xml->getStringAttribute ("namn"), s.name);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (xml->getStringAttribute (macroAttributes[k]), s.macroNames[k]);

    juce::StringArray seen;
    for (auto* child : xml->getChildIterator())
    {
        ASSERT_EQ (child->getTagName(), "PARAM");
        const auto id = child->getStringAttribute ("id");
        ASSERT_TRUE (parameterIdsInOrder().contains (id)) << id;
        // Values are written as text and read back as double, so they are compared within a
        // tolerance.
        EXPECT_TRUE (nearlyEqual ((float) child->getDoubleAttribute ("value"), s.value (id))) << id;
        seen.addIfNotAlreadyThere (id);
    }
    // seen counts distinct ids and the child count includes duplicates; both must equal
    // kNumParameters.
    EXPECT_EQ (seen.size(), kNumParameters);
    EXPECT_EQ (xml->getNumChildElements(), kNumParameters);
}

TEST (StateTest, StateCopiedIntoAFreshProcessorGivesTheSameSound)
{
    auto source = editedProcessor();
    // Loading 123 after the edits replaces names and values with preset 123's, and two host edits
    // are then made on top.
    source->loadFactoryPreset (123);
    hostSets (*source, "f2_res", 0.77f);
    hostSets (*source, "lfo1_hast", 7.3f);
    const auto data = stateOf (*source);

    VelkorProcessor copy;
    const int version = copy.namesVersion.load();
    restore (copy, data);

    const auto expected = SoundSnapshot::of (*source);
    const auto got = SoundSnapshot::of (copy);
    EXPECT_TRUE (sameValues (expected, got));
    EXPECT_TRUE (sameNames (expected, got));
    EXPECT_EQ (got.program, 123);
    // The restore must raise namesVersion even though the copy started from its own fresh state.
    EXPECT_GT (got.namesVersion, version);
}

TEST (StateTest, StateOfAFreshProcessorRestoresToIdenticalBytes)
{
    VelkorProcessor source;
    const auto data = stateOf (source);
    VelkorProcessor copy;
    restore (copy, data);
    // For a fresh processor, both the XML text and the raw bytes must come back unchanged.
    EXPECT_EQ (stateXmlOf (copy)->toString(), stateXmlOf (source)->toString());
    EXPECT_EQ (stateOf (copy), data);
}

TEST (StateTest, DataThatIsNotAVelkorStateChangesNothing)
{
    auto good = stateOf (*editedProcessor());

    juce::MemoryBlock garbage (3000);
    juce::Random random (42);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    // The first half of a real state.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    // This is a real state with its root renamed; lowerRoot checks that the tag match is
    // case-sensitive.
    auto otherRoot = *stateXmlOf (*editedProcessor());
    otherRoot.setTagName ("VELKOR2");
    auto lowerRoot = otherRoot;
    lowerRoot.setTagName ("velkor");

    // brokenXml writes an int, the text's length, the text and a zero byte. Only the XML text
    // itself is wrong, not the framing.
    auto brokenXml = [] (const char* text) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) std::strlen (text));
        out.write (text, std::strlen (text));
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    juce::MemoryBlock lengthPastTheEnd (good);
    // The second 32-bit word, where brokenXml puts the length, is set near 2^31, and the block is
    // then cut by 40 bytes, so the claimed length runs past the data.
    static_cast<uint32_t*> (lengthPastTheEnd.getData())[1] = 0x7fffffff;
    lengthPastTheEnd.setSize (lengthPastTheEnd.getSize() - 40);

    // 8 << 20 bytes is 8 MiB.
    juce::MemoryBlock hugeGarbage (8 << 20);
    hugeGarbage.fillWith ('<');

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "random bytes", garbage },
        { "half a real state", truncated },
        { "another root", wrapped (otherRoot) },
        { "root in lower case", wrapped (lowerRoot) },
        { "unterminated xml", brokenXml ("<VELKOR preset=\"3\" namn=\"x\"><PARAM id=\"a_pos\" value=") },
        { "not xml at all", brokenXml ("VELKOR preset=3") },
        { "length field past the end", lengthPastTheEnd },
        { "eight megabytes of '<'", hugeGarbage },
        { "plain text xml of another root", juce::MemoryBlock ("<OTHER/>", 8) },
    };

    for (const auto& [what, data] : cases)
    {
        SCOPED_TRACE (what);
        VelkorProcessor processor;
        // Preset 8 with a_pos moved, so any partial apply shows as a changed value.
        loadAndEdit (processor, 8);
        const auto before = SoundSnapshot::of (processor);

        processor.setStateInformation (data.getData(), (int) data.getSize());

        // Every case must leave values, names, program, namesVersion and undo depth untouched.
        EXPECT_TRUE (unchanged (before, SoundSnapshot::of (processor)));
        // The processor must also still have in-range values and render finite audio.
        EXPECT_TRUE (stillWorks (processor));
    }
}

// One rule for saved states and user preset files: parameters come from the data alone, each
// clamped and snapped, anything unreadable at its default, names defaulted, never a preset load.
TEST (StateTest, WellFormedDataIsAppliedByOneRule)
{
    using Edit = std::function<void (juce::XmlElement&)>;
    /** Adjusts the expected outcome; the target held program 8 before. */
    using Expect = std::function<void (VelkorProcessor&, SoundSnapshot&)>;

    // Sets the expected value of each listed id to its default.
    auto toDefaults = [] (VelkorProcessor& p, SoundSnapshot& e, std::initializer_list<const char*> ids) {
        for (auto* id : ids)
            e.values[(size_t) parameterIdsInOrder().indexOf (id)] = defaultValue (p, id);
    };
    // The target held program 8, so an unusable preset attribute must leave 8 in place.
    auto keepsProgram = [] (VelkorProcessor&, SoundSnapshot& e) { e.program = 8; };
    auto noEdit = [] (juce::XmlElement&) {};
    auto noChange = [] (VelkorProcessor&, SoundSnapshot&) {};

    struct Case
    {
        const char* what;
        Edit edit;
        Expect expect;
    };
    // Each case edits a copy of the source's XML, and expect adjusts a copy of the source's
    // snapshot to what the target should hold after applying it.
    const Case cases[] = {
        { "a complete state", noEdit, noChange },
        { "parameters missing from the data take their defaults, not the preset's",
          [] (juce::XmlElement& x) {
              for (auto* child = x.getFirstChildElement(); child != nullptr;)
              {
                  // next is taken before removal, because removeChildElement with true deletes the
                  // child.
                  auto* next = child->getNextElement();
                  const auto id = child->getStringAttribute ("id");
                  if (id != "a_pos" && id != "dl_mix")
                      x.removeChildElement (child, true);
                  child = next;
              }
          },
          [] (VelkorProcessor& p, SoundSnapshot& e) {
              // The expected values mirror the edit: every id other than a_pos and dl_mix falls to
              // its default.
              for (size_t i = 0; i < e.values.size(); ++i)
                  if (const auto& id = parameterIdsInOrder()[(int) i]; id != "a_pos" && id != "dl_mix")
                      e.values[i] = defaultValue (p, id);
          } },
        { "values outside a range are clamped and snapped",
          [] (juce::XmlElement& x) {
              setValueText (x, "poly", "12.4");
              setValueText (x, "master", "9");
              setValueText (x, "a_tab", "99");
              setValueText (x, "f1_frek", "-0.5");
              setValueText (x, "a_okt", "-7");
              setValueText (x, "dl_aterk", "2");
              setValueText (x, "b_uni", "3.6");
          },
          [] (VelkorProcessor& p, SoundSnapshot& e) {
              // Each expected value goes through legalValue, so it matches the stored round trip:
              // master 9 clamps to 6, a_tab 99 to 23, a_okt -7 to -3, dl_aterk 2 to 0.95, poly
              // 12.4 to 12 and b_uni 3.6 to 4.
              const std::pair<const char*, float> stored[] = { { "poly", 12.0f }, { "master", 6.0f }, { "a_tab", 23.0f }, { "f1_frek", 0.0f }, { "a_okt", -3.0f }, { "dl_aterk", 0.95f }, { "b_uni", 4.0f } };
              for (const auto& [id, v] : stored)
                  e.values[(size_t) parameterIdsInOrder().indexOf (id)] = legalValue (p, id, v);
          } },
        { "unreadable values take the parameter's default",
          [] (juce::XmlElement& x) {
              setValueText (x, "a_pos", "abc");
              setValueText (x, "b_pos", "nan");
              setValueText (x, "dl_ton", "NaN");
              setValueText (x, "f1_res", "inf");
              setValueText (x, "f2_res", "-inf");
              // An empty string counts as unreadable.
              setValueText (x, "brus", "");
              // A PARAM with no value attribute is treated like an unreadable value.
              paramElement (x, "a_det")->removeAttribute ("value");
          },
          [toDefaults] (VelkorProcessor& p, SoundSnapshot& e) { toDefaults (p, e, { "a_pos", "b_pos", "dl_ton", "f1_res", "f2_res", "brus", "a_det" }); } },
        { "values with text after the number take the parameter's default",
          [] (juce::XmlElement& x) {
              // Trailing text makes the whole value unreadable; the leading number is not used.
              setValueText (x, "poly", "5abc");
              setValueText (x, "master", "-6.5dB");
              setValueText (x, "dl_mix", "0.4 0.5");
          },
          [toDefaults] (VelkorProcessor& p, SoundSnapshot& e) { toDefaults (p, e, { "poly", "master", "dl_mix" }); } },
        { "names lose what hides or reorders text",
          [] (juce::XmlElement& x) {
              // The expected results below show what survives: the sound name keeps only
              // "abcexe.txt", macro 4 keeps only "M4", and macro 5 keeps nothing, so it takes its
              // default.
              x.setAttribute ("namn", utf8 ("abc\xe2\x80\xae" "exe.txt\x01"));
              x.setAttribute ("makronamn4", utf8 ("\xe2\x81\xa6M4\xe2\x81\xa9\xc2\x9b"));
              x.setAttribute ("makronamn5", utf8 ("\xe2\x80\x8b\xc2\xa0"));
          },
          [] (VelkorProcessor&, SoundSnapshot& e) {
              e.name = "abcexe.txt";
              e.macroNames[3] = "M4";
              e.macroNames[4] = "MAKRO 5";
          } },
        { "a sound name with nothing to show is the program's name",
          [] (juce::XmlElement& x) { x.setAttribute ("namn", utf8 ("\xe2\x80\x8b\xe3\x80\x80\xe2\x80\xae")); },
          [] (VelkorProcessor&, SoundSnapshot& e) { e.name = factoryPresets()[1].name; } },
        { "unknown parameter ids are ignored",
          [] (juce::XmlElement& x) {
              // There are three extra PARAMs: id "bogus" with value 1.0, one with no id, and one
              // with an empty id. None may change a value.
              x.createNewChildElement ("PARAM")->setAttribute ("id", "bogus");
              x.getChildElement (x.getNumChildElements() - 1)->setAttribute ("value", 1.0);
              x.createNewChildElement ("PARAM")->setAttribute ("value", 0.5);
              auto* empty = x.createNewChildElement ("PARAM");
              empty->setAttribute ("id", "");
              empty->setAttribute ("value", 3.0);
          },
          noChange },
        { "a negative preset keeps the current program", [] (juce::XmlElement& x) { x.setAttribute ("preset", "-5"); }, keepsProgram },
        { "a preset past the list keeps the current program", [] (juce::XmlElement& x) { x.setAttribute ("preset", "297"); }, keepsProgram },
        { "a huge preset keeps the current program", [] (juce::XmlElement& x) { x.setAttribute ("preset", "99999"); }, keepsProgram },
        { "a missing preset keeps the current program", [] (juce::XmlElement& x) { x.removeAttribute ("preset"); }, keepsProgram },
        { "a valid preset becomes the program without loading it",
          [] (juce::XmlElement& x) { x.setAttribute ("preset", "12"); },
          [] (VelkorProcessor&, SoundSnapshot& e) { e.program = 12; } },
        { "missing names take defaults",
          [] (juce::XmlElement& x) {
              x.removeAttribute ("namn");
              for (auto& a : macroAttributes)
                  x.removeAttribute (a);
          },
          [] (VelkorProcessor&, SoundSnapshot& e) {
              e.name = factoryPresets()[1].name;
              for (int k = 0; k < 8; ++k)
                  e.macroNames[k] = "MAKRO " + juce::String (k + 1);
          } },
        { "names longer than the limit are cut",
          [] (juce::XmlElement& x) {
              // Both names are given more than kMaxNameLength repeats, and both are expected to
              // keep exactly kMaxNameLength of them.
              x.setAttribute ("namn", juce::String::repeatedString ("'", VelkorProcessor::kMaxNameLength + 50));
              x.setAttribute ("makronamn2", juce::String::repeatedString (utf8 ("\xc3\xa5"), VelkorProcessor::kMaxNameLength + 1));
          },
          [] (VelkorProcessor&, SoundSnapshot& e) {
              e.name = juce::String::repeatedString ("'", VelkorProcessor::kMaxNameLength);
              e.macroNames[1] = juce::String::repeatedString (utf8 ("\xc3\xa5"), VelkorProcessor::kMaxNameLength);
          } },
        { "an empty macro name takes its default", [] (juce::XmlElement& x) { x.setAttribute ("makronamn3", ""); }, [] (VelkorProcessor&, SoundSnapshot& e) { e.macroNames[2] = "MAKRO 3"; } },
        { "a missing sound name with a bad preset is the current program's name",
          [] (juce::XmlElement& x) {
              // With no name and no usable preset, the name comes from the target's own program 8.
              x.removeAttribute ("namn");
              x.setAttribute ("preset", "-1");
          },
          [] (VelkorProcessor&, SoundSnapshot& e) {
              e.program = 8;
              e.name = factoryPresets()[8].name;
          } },
    };

    auto source = editedProcessor();
    // The source holds program 1, which is why missing names fall back to preset 1's name.
    const auto base = stateXmlOf (*source);
    const auto baseSound = SoundSnapshot::of (*source);

    for (auto route : { Route::state, Route::userPresetFile })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (route == Route::state ? "state: " : "user preset file: ") << c.what);
            // Each case gets its own copy, so edits do not pile up across cases or routes.
            auto xml = *base;
            c.edit (xml);

            VelkorProcessor target;
            // The target starts at program 8 with a_pos moved, so values not taken from the data
            // show as differences.
            loadAndEdit (target, 8);
            const auto before = SoundSnapshot::of (target);

            auto expected = baseSound;
            c.expect (target, expected);

            apply (target, xml, route);
            const auto got = SoundSnapshot::of (target);

            // A preset file sets the sound name from its file name and adds one undo step. The
            // state route's undo depth is not checked here.
            if (route == Route::userPresetFile)
            {
                expected.name = "Regel";
                EXPECT_EQ (got.undoDepth, before.undoDepth + 1);
            }
            // The tolerance is wider because values travel through text.
            EXPECT_TRUE (sameValues (expected, got, 1.0e-5f));
            EXPECT_TRUE (sameNames (expected, got));
            EXPECT_EQ (got.program, expected.program);
            // Every apply, on either route, raises namesVersion.
            EXPECT_GT (got.namesVersion, before.namesVersion);
        }
}

TEST (StateTest, ExtremeButWellFormedDataLeavesAWorkingProcessor)
{
    using Edit = std::function<void (juce::XmlElement&)>;
    const std::pair<const char*, Edit> cases[] = {
        { "values beyond float", [] (juce::XmlElement& x) {
             // This covers values past float range both ways, negative zero, a hex string and a
             // tiny value. No exact outcome is required, only a working processor.
             setValueText (x, "a_pos", "-1e39");
             setValueText (x, "master", "1e39");
             setValueText (x, "f1_frek", "1e400");
             setValueText (x, "a_fin", "-0");
             setValueText (x, "poly", "0x10");
             setValueText (x, "amp_a", "1e-45");
         } },
        { "a huge sound name", [] (juce::XmlElement& x) { x.setAttribute ("namn", juce::String::repeatedString ("x", 1 << 20)); } },
        { "ten thousand unknown parameters", [] (juce::XmlElement& x) {
             // 10000 PARAMs with ids that are not in the layout.
             for (int i = 0; i < 10000; ++i)
             {
                 auto* p = x.createNewChildElement ("PARAM");
                 p->setAttribute ("id", "x" + juce::String (i));
                 p->setAttribute ("value", i);
             }
         } },
        { "every parameter twice, the second time unreadable", [] (juce::XmlElement& x) {
             // A second PARAM per id with "nan" follows the real ones, so whichever one is read,
             // the value must end up finite.
             for (const auto& id : parameterIdsInOrder())
             {
                 auto* p = x.createNewChildElement ("PARAM");
                 p->setAttribute ("id", id);
                 p->setAttribute ("value", "nan");
             }
         } },
    };

    const auto base = stateXmlOf (*editedProcessor());
    for (const auto& [what, edit] : cases)
    {
        SCOPED_TRACE (what);
        auto xml = *base;
        edit (xml);
        VelkorProcessor processor;
        restore (processor, wrapped (xml));
        EXPECT_TRUE (stillWorks (processor));
        // Whatever the data, the program must stay inside 0..296.
        EXPECT_GE (processor.getCurrentProgram(), 0);
        EXPECT_LT (processor.getCurrentProgram(), 297);
    }
}

// A host may leave a switch between its two values; applying a state, undoing and loading a user
// preset all end with the value the host reads equal to the sound's. Undo and a user preset tell
// the host so; after its own restore the host reads the value back itself.
TEST (StateTest, ApplyingASoundGivesTheHostEverySwitchItsValue)
{
    struct Heard : juce::AudioProcessorParameter::Listener
    {
        std::vector<float> values;
        // Records every normalised value the listener is told.
        void parameterValueChanged (int, float v) override { values.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velkor-switch", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto presetFile = folder.getChildFile ("Brytare.velkor");

    using Apply = std::function<void (VelkorProcessor&, const juce::MemoryBlock&)>;
    const std::pair<const char*, Apply> routes[] = {
        { "state", [] (VelkorProcessor& p, const juce::MemoryBlock& state) { restore (p, state); } },
        { "undo", [] (VelkorProcessor& p, const juce::MemoryBlock&) { p.undo(); } },
        { "user preset", [&presetFile] (VelkorProcessor& p, const juce::MemoryBlock& state) {
             ASSERT_TRUE (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->writeTo (presetFile));
             EXPECT_TRUE (p.loadUserPreset (presetFile));
         } },
    };
    for (const auto& [route, apply] : routes)
        for (auto* id : { "lfo1_om", "lfo2_om", "e3_loop", "dl_pingpong" })
        {
            SCOPED_TRACE (testing::Message() << route << ", " << id);
            VelkorProcessor processor;
            processor.loadFactoryPreset (8);
            auto* parameter = processor.apvts.getParameter (id);
            // The switch's normalised value at preset 8, which every route must restore exactly.
            const float value = parameter->getValue();
            const auto state = stateOf (processor);
            // This records the preset-8 sound as an undo step, so the undo route has it to go back
            // to.
            processor.pushUndoSnapshot();

            // The host's in-between value that reads as the sound's own.
            parameter->setValueNotifyingHost (value > 0.5f ? 0.7f : 0.3f);
            Heard heard;
            // The listener is added after the host's move, so only what applying the sound reports
            // is recorded.
            parameter->addListener (&heard);
            apply (processor, state);
            parameter->removeListener (&heard);

            // Exact equality: the host must read exactly the sound's value, not the in-between
            // one.
            EXPECT_EQ (parameter->getValue(), value);
            // A host's own restore tells the listener nothing. Undo and a user preset each tell it
            // exactly once, with the sound's value.
            EXPECT_EQ (heard.values, juce::String (route) == "state" ? std::vector<float>() : std::vector<float> { value });
        }
    folder.deleteRecursively();
}
