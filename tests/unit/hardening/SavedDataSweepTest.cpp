/*
 * Tests that hostile saved data, whether it arrives as a host's saved state or as a user preset
 * file, either leaves the processor's observable state untouched or is applied with every
 * parameter finite and in range. A randomized sweep builds its cases from real states by cutting
 * them, flipping bits and making structural XML edits, and adds random or XML-like bytes. For each
 * case, wellFormedState, judged apart from the processor, decides which of the two outcomes must
 * follow. A table of hand-built texts probes each limit of the gate from both sides, and applies
 * each text on a thread with a small stack. Further tests cover a leading byte-order mark, files
 * that cannot be read, roots that differ only in case and, off Windows, FIFOs that must never be
 * opened.
 */
#include "core/processor/XmlGate.h"
#include "tests/unit/hardening/HostileInput.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace hostile;

namespace
{

/** The two ways outside data reaches the processor: a host's saved state and a user preset file. */
enum class Route
{
    state,
    file
};

// Lets the test framework print a parameter as a readable phrase in failure messages.
void PrintTo (Route route, std::ostream* out) { *out << (route == Route::state ? "saved state" : "user preset file"); }

// The gate's file byte limit, widened to int64 so it compares directly with file and block sizes.
constexpr auto kPresetFileCap = (juce::int64) xmlgate::kMaxFileBytes;

// Frames raw bytes the way carriedText expects a saved state to look: a four-byte marker, the
// length as an int, the bytes and a trailing zero. For example, 10 bytes of text become a 4 + 4 +
// 10 + 1 = 19 byte block. This lets arbitrary bytes reach the gate behind a valid header.
juce::MemoryBlock wrappedText (const void* text, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** What the route hands over for a well-formed element: the framework's binary wrapping, or the
    file text a saved user preset has. */
juce::MemoryBlock bytesOf (const juce::XmlElement& xml, Route route)
{
    juce::MemoryBlock data;
    // A state goes through the framework's binary wrapping. A file gets the UTF-8 text alone, with
    // no terminator.
    if (route == Route::state)
        juce::AudioProcessor::copyXmlToBinary (xml, data);
    else
        data.append (xml.toString().toRawUTF8(), xml.toString().getNumBytesAsUTF8());
    return data;
}

/** The text the route carries: the framed text of a saved state, a file's text after a leading
    byte-order mark; nothing for a file over the cap or a state without the frame. */
std::optional<juce::String> carriedText (const juce::MemoryBlock& data, Route route)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    auto size = (int) data.getSize();
    if (route == Route::state)
    {
        // Eight bytes or fewer cannot hold the marker, the length and any text, so such a block
        // carries nothing.
        if (size <= 8 || std::memcmp (bytes, "VC2!", 4) != 0)
            return std::nullopt;
        // The stored length may claim more than is present, so the smaller of the two is taken. A
        // 19-byte block claiming 10 yields 10 bytes, and one claiming 100 yields the 11 bytes
        // after the header.
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (length <= 0)
            return std::nullopt;
        return juce::String::fromUTF8 (bytes + 8, juce::jmin (size - 8, length));
    }
    // An oversized file carries nothing, so the oracle expects the loader to refuse it.
    if ((juce::int64) size > kPresetFileCap)
        return std::nullopt;
    // Only one mark, at the very start, is skipped. Any other copy stays in the text and meets the
    // gate.
    if (size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;
        size -= 3;
    }
    return juce::String::fromUTF8 (bytes, size);
}

/** The rule's side of the question, judged apart from the processor: does the route carry text
    that the gate admits (its own tests pin what that is) and the parser reads as a state whose root
    is exactly "VELKOR"? */
bool wellFormedState (const juce::MemoryBlock& data, Route route)
{
    // All three must hold: text is carried, the gate admits it and the parser yields a root named
    // exactly VELKOR.
    const auto text = carriedText (data, route);
    if (! text || ! xmlgate::admits (*text))
        return false;
    const auto xml = juce::parseXML (*text);
    // String equality is case-sensitive, so "velkor" fails here, as the root-case test expects.
    return xml != nullptr && xml->getTagName() == "VELKOR";
}

// Draws one entry uniformly. The entries are UTF-8, so multibyte pieces survive as characters.
juce::String pick (juce::Random& r, std::initializer_list<const char*> list)
{
    return juce::String::fromUTF8 (list.begin()[r.nextInt ((int) list.size())]);
}

// Plain characters come in runs of 1 << 12 to 1 << 18 (4096 to 262144). Reference-costly ones come
// in runs of 256 to 8192.
juce::String hugeString (juce::Random& r)
{
    // Characters that are written as references cost the parser far more per byte (its time grows
    // with their count squared), so they come in shorter runs.
    if (r.nextBool())
        return juce::String::repeatedString (pick (r, { "9", "x", " " }), 1 << (12 + r.nextInt (7)));
    return juce::String::repeatedString (pick (r, { "\xc3\xa5", "&", "<" }), 1 << (8 + r.nextInt (6)));
}

// Each of the four branches is equally likely: a fixed malformed or extreme literal, a double in
// [-1e6, 1e6), an integer from -20 to 19, or a float in [-0.5, 1.5). The float branch is replaced
// by a huge string one time in eight when allowHuge is set.
juce::String hostileNumber (juce::Random& r, bool allowHuge = true)
{
    switch (r.nextInt (4))
    {
        case 0:
            return pick (r, { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "-1e39", "1e39", "1e400", "-1e400", "1e-45", "-0", "", " ", "0x10", "1,5", "abc", "5abc", " 0.5 ", "1e", "--1", "+.5", "4294967296", "-2147483649" });
        case 1:
            return juce::String (r.nextDouble() * 2.0e6 - 1.0e6);
        case 2:
            return juce::String (r.nextInt (40) - 20);
        default:
            return allowHuge && r.nextInt (8) == 0 ? hugeString (r) : juce::String (r.nextFloat() * 2.0f - 0.5f);
    }
}

// Picks any child element, PARAM or not. Returns nullptr for a root with no children, which every
// edit below checks.
juce::XmlElement* randomParam (juce::XmlElement& x, juce::Random& r)
{
    const int n = x.getNumChildElements();
    return n > 0 ? x.getChildElement (r.nextInt (n)) : nullptr;
}

using Edit = std::function<void (juce::XmlElement&, juce::Random&)>;

/** Ways a well-formed state can still be hostile. The last two give it a wrong root. */
const std::pair<const char*, Edit> edits[] = {
    { "hostile value", [] (juce::XmlElement& x, juce::Random& r) {
         // Overwrites the value of one existing child with a hostile number.
         if (auto* p = randomParam (x, r))
             p->setAttribute ("value", hostileNumber (r));
     } },
    { "duplicated id", [] (juce::XmlElement& x, juce::Random& r) {
         if (auto* p = randomParam (x, r))
         {
             // The copy keeps the original id, so two children share it. The copy may land before
             // or after the original, at any index from 0 to the count.
             auto* copy = new juce::XmlElement (*p);
             copy->setAttribute ("value", hostileNumber (r));
             x.insertChildElement (copy, r.nextInt (x.getNumChildElements() + 1));
         }
     } },
    { "unknown id", [] (juce::XmlElement& x, juce::Random& r) {
         // The new PARAM carries an id that is empty, oversized, differs from a real one only by
         // case or spacing, or names something else.
         auto* p = x.createNewChildElement ("PARAM");
         p->setAttribute ("id", r.nextInt (6) == 0 ? hugeString (r) : pick (r, { "", "x", "A_POS", "a_pos ", " a_pos", "m17_kalla", "steg_0", "\xc3\xa5", "preset", "PARAM" }));
         p->setAttribute ("value", hostileNumber (r));
     } },
    { "missing param", [] (juce::XmlElement& x, juce::Random& r) {
         // Passing true deletes the removed child as well.
         if (auto* p = randomParam (x, r))
             x.removeChildElement (p, true);
     } },
    { "missing attribute", [] (juce::XmlElement& x, juce::Random& r) {
         // Drops either the id or the value, so the child is a PARAM with only half its data.
         if (auto* p = randomParam (x, r))
             p->removeAttribute (r.nextBool() ? "id" : "value");
     } },
    { "hostile program", [] (juce::XmlElement& x, juce::Random& r) {
         // Either a hostile number or a program index that is negative, fractional or too large
         // for an int.
         x.setAttribute ("preset", r.nextBool() ? hostileNumber (r) : pick (r, { "-1", "297", "296", "3.7", "-0.5", "2147483648" }));
     } },
    { "hostile names", [] (juce::XmlElement& x, juce::Random& r) {
         // The name attribute or one of makronamn0 to makronamn9 gets control characters, escaped
         // markup, non-ASCII text or a huge string.
         const auto attribute = r.nextBool() ? juce::String ("namn") : "makronamn" + juce::String (r.nextInt (10));
         x.setAttribute (attribute, r.nextBool() ? hugeString (r) : pick (r, { "", "\x01\x02\x7f", "a\nb\tc", "&lt;&amp;", "\xe2\x86\x92\xc3\x85", "\xef\xbf\xbf" }));
     } },
    { "foreign children", [] (juce::XmlElement& x, juce::Random& r) {
         // Foreign content goes either on the root or inside one of its children, which nests it
         // one level deeper.
         auto* target = r.nextBool() ? &x : randomParam (x, r);
         if (target == nullptr)
             return;
         if (r.nextBool())
             target->addTextElement (pick (r, { "text", " ", "\xc3\xa5\xc3\xa4" }));
         // The stray child may reuse PARAM, its lower-case form or even the root's name.
         auto* child = target->createNewChildElement (pick (r, { "PARAM", "param", "OTHER", "VELKOR" }));
         child->setAttribute ("id", pick (r, { "a_pos", "master", "poly", "zz" }));
         child->setAttribute ("value", hostileNumber (r));
     } },
    { "reordered params", [] (juce::XmlElement& x, juce::Random& r) {
         // The children are collected first, so the list is not changed while it is being
         // iterated.
         juce::Array<juce::XmlElement*> children;
         for (auto* c : x.getChildIterator())
             children.add (c);
         // A Fisher–Yates shuffle of the collected pointers.
         for (int i = children.size(); --i > 0;)
             children.swap (i, r.nextInt (i + 1));
         // false detaches without deleting, so the same elements can be re-added in shuffled
         // order.
         for (auto* c : children)
             x.removeChildElement (c, false);
         for (auto* c : children)
             x.addChildElement (c);
     } },
    { "a thousand params", [] (juce::XmlElement& x, juce::Random& r) {
         // About half of the added PARAMs reuse real parameter ids, so duplicates reach the
         // processor. The rest get unknown ids u0 to u999.
         const auto& ids = parameterIdsInOrder();
         for (int i = 0; i < 1000; ++i)
         {
             // Prepended: appending walks the whole list each time.
             auto* p = new juce::XmlElement ("PARAM");
             p->setAttribute ("id", r.nextBool() ? ids[r.nextInt (ids.size())] : "u" + juce::String (i));
             // Huge strings are turned off here, so a thousand values stay short.
             p->setAttribute ("value", hostileNumber (r, false));
             x.prependChildElement (p);
         }
     } },
    { "wrong root", [] (juce::XmlElement& x, juce::Random& r) {
         // Each name is close to VELKOR but not equal to it.
         x.setTagName (pick (r, { "VELKOR2", "PARAM", "x:VELKOR", "VELKOR_", "V" }));
     } },
    { "state inside another root", [] (juce::XmlElement& x, juce::Random&) {
         // The copy is taken before x is reassigned, so the original state survives as the only
         // child of OTHER.
         auto inner = std::make_unique<juce::XmlElement> (x);
         x = juce::XmlElement ("OTHER");
         x.addChildElement (inner.release());
     } },
};

// Twelve edits. makeCase relies on the last two being the ones that change the root.
constexpr int kNumEdits = (int) (sizeof (edits) / sizeof (edits[0]));

// Reads the processor's current saved state back as XML.
juce::XmlElement stateXml (VelkorProcessor& processor)
{
    const auto data = Observed::of (processor).state;
    return *juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

/** Real states: several factory programs, a randomized sound and a spun one. */
std::vector<juce::XmlElement> realStates()
{
    // Gives eight sources: six factory programs, then the randomized sound, then that sound spun.
    std::vector<juce::XmlElement> states;
    auto add = [&states] (VelkorProcessor& p) { states.push_back (stateXml (p)); };
    VelkorProcessor processor;
    for (int program : { 0, 1, 8, 56, 150, 296 })
    {
        processor.setCurrentProgram (program);
        add (processor);
    }
    processor.randomizeSection ("allt");
    add (processor);
    processor.spin();
    add (processor);
    return states;
}

// Each round XORs one random bit of one random byte. Empty data gets no flips.
void flipBits (juce::MemoryBlock& data, juce::Random& r, int count)
{
    for (int i = 0; i < count && data.getSize() > 0; ++i)
        data[(size_t) r.nextInt ((int) data.getSize())] ^= (char) (1 << r.nextInt (8));
}

// The size runs from 0 to maxSize inclusive, so empty input is among the cases.
juce::MemoryBlock randomBytes (juce::Random& r, int maxSize)
{
    juce::MemoryBlock data ((size_t) r.nextInt (maxSize + 1));
    r.fillBitsRandomly (data.getData(), data.getSize());
    return data;
}

/** Text built from the pieces of a state, so the XML parser sees near misses rather than noise. */
juce::String xmlishText (juce::Random& r)
{
    // Joins 0 to 199 pieces, mixing markup fragments, bad references, comments, CDATA, a prolog
    // and invalid UTF-8.
    juce::String text;
    for (int n = r.nextInt (200); --n >= 0;)
        text += pick (r, { "<", ">", "/>", "</", "VELKOR", "PARAM", " id=", " value=", "\"", "'", "a_pos", "nan", " ", "=", "&amp;", "&#0;", "&#x110000;", "&bogus;", "<!--", "-->", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "<!DOCTYPE VELKOR>", "\xc3\xa5", "\xff\xfe", "\n", "0.5", "1e39" });
    return text;
}

/** One hostile input for the route: its kind is fixed by the case index, the rest drawn from r.
    Half are edited real states, most of them applied, so both sides of the rule get exercised. */
juce::MemoryBlock makeCase (int index, juce::Random& r, Route route, const std::vector<juce::XmlElement>& sources, juce::String& what)
{
    // The source is drawn on every call, even for cases that ignore it, so each case draws the
    // same numbers from r up to this point.
    const auto& source = sources[(size_t) r.nextInt ((int) sources.size())];
    // Cases 0 to 3 take one index each. Cases 4 to 7 are edits, so half of all cases start from a
    // real state.
    switch (index % 8)
    {
        case 0:
        {
            what = "random bytes";
            auto data = randomBytes (r, 3000);
            // On the state route, half of the random-bytes cases get a well-formed frame, so they
            // get past the frame check to the gate.
            if (route == Route::state && r.nextBool())
            {
                what << " behind a valid header";
                data = wrappedText (data.getData(), data.getSize());
            }
            return data;
        }
        case 1:
        {
            what = "xml-like text";
            const auto text = xmlishText (r);
            return route == Route::state ? wrappedText (text.toRawUTF8(), text.getNumBytesAsUTF8())
                                         : juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        case 2:
        {
            auto data = bytesOf (source, route);
            // nextInt gives a cut shorter than the full block. Cuts can reach zero bytes.
            const auto size = (size_t) r.nextInt ((int) data.getSize());
            what = "real state cut to " + juce::String ((int) size) + " bytes";
            data.setSize (size);
            return data;
        }
        case 3:
        {
            auto data = bytesOf (source, route);
            // One to eight single-bit flips.
            const int flips = 1 + r.nextInt (8);
            what = "real state with " + juce::String (flips) + " flipped bits";
            flipBits (data, r, flips);
            return data;
        }
        default:
        {
            // The source is copied, so the shared list of real states stays unedited.
            auto xml = source;
            what = "real state edited:";
            for (int n = 1 + r.nextInt (4); --n >= 0;)
            {
                // Wrong roots are rarer than value edits, so most edited states get applied.
                const int edit = r.nextInt (8) == 0 ? kNumEdits - 1 - r.nextInt (2) : r.nextInt (kNumEdits - 2);
                edits[edit].second (xml, r);
                what << " " << edits[edit].first << ",";
            }
            // The final root goes into the trace, since it decides whether the case must be
            // applied.
            what << " root <" << xml.getTagName() << ">";
            return bytesOf (xml, route);
        }
    }
}

/** A folder of its own under the system's temporary folder, removed afterwards. */
struct ScratchFolder
{
    // getNonexistentChildFile picks an unused name, so concurrent or leftover runs do not share a
    // folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velkor-hardening", "");
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder()
    {
#if ! JUCE_WINDOWS
        // Owner permissions are restored on every entry before deletion, including entries whose
        // mode a test cleared.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            chmod (entry.getFile().getFullPathName().toRawUTF8(), 0700);
#endif
        folder.deleteRecursively();
    }
};

/** Hands data over by the route; for a file, reports what loadUserPreset answered. */
bool apply (VelkorProcessor& processor, const juce::MemoryBlock& data, Route route, const juce::File& file)
{
    // A saved state has no answer to report, so this route always returns true. Callers only check
    // the answer for files.
    if (route == Route::state)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        return true;
    }
    // The same file is overwritten for every case before loading it.
    file.replaceWithData (data.getData(), data.getSize());
    return processor.loadUserPreset (file);
}

} // namespace

// Parameterized by Route, so each test body runs once per route.
class SavedDataSweepTest : public ::testing::TestWithParam<Route>
{
};

// Not well-formed or the wrong root: nothing observable changes (a file also answers false).
// Otherwise every parameter ends finite and in range, and the instrument still renders.
TEST_P (SavedDataSweepTest, MalformedDataChangesNothingAndWellFormedDataEndsInRange)
{
    const auto route = GetParam();
    // The two routes get different base seeds. The seed is traced so that a failing sweep can be
    // rerun.
    const uint32_t seed = sweepSeed (route == Route::state ? 20240611u : 20240612u);
    SCOPED_TRACE (seedTrace (seed));

    const auto sources = realStates();
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("sweep.velkor");
    // One processor serves all cases, so each case starts from whatever the previous cases left.
    // This is why the snapshot is taken per case.
    auto processor = preparedProcessor (48000.0, 256);

    constexpr int kCases = 480;
    int applied = 0;
    for (int index = 0; index < kCases; ++index)
    {
        // Each case gets its own generator, seeded from the sweep seed and the case index.
        auto r = caseRandom (seed, index);
        juce::String what;
        const auto data = makeCase (index, r, route, sources, what);
        SCOPED_TRACE (testing::Message() << "case " << index << ": " << what << " (" << data.getSize() << " bytes)");

        // The oracle is decided from the bytes alone, before the processor sees them.
        const bool wellFormed = wellFormedState (data, route);
        const auto before = Observed::of (*processor);
        // The snapshot is taken before applying, so unchanged compares against exactly this case's
        // starting point.
        const bool answer = apply (*processor, data, route, file);

        if (wellFormed)
        {
            ++applied;
            EXPECT_TRUE (answer);
            ASSERT_TRUE (parametersInRange (*processor));
        }
        else
        {
            // Only a file's answer can be wrong here, since the state route always answers true.
            EXPECT_FALSE (route == Route::file && answer);
            ASSERT_TRUE (unchanged (before, Observed::of (*processor)));
        }
        // Rendering is checked after every case, whichever outcome was expected.
        ASSERT_TRUE (rendersWithinCeiling (*processor, 1));
    }
    RecordProperty ("cases", kCases);
    RecordProperty ("applied", applied);
    // A sweep that applies nothing, or everything, tests only half the rule.
    EXPECT_GT (applied, kCases / 10);
    EXPECT_LT (applied, kCases * 9 / 10);
}

// Names the two instances SavedState and UserPresetFile.
INSTANTIATE_TEST_SUITE_P (Routes, SavedDataSweepTest, ::testing::Values (Route::state, Route::file), [] (const auto& route) {
    return std::string (route.param == Route::state ? "SavedState" : "UserPresetFile");
});

namespace
{
/** The stack a host may give the thread it restores a project on: text that makes the parser
    recurse deeply fails here long before it would on the test runner's own thread. */
constexpr size_t kSmallStackBytes = 512 * 1024;

// Runs job on a thread whose stack is kSmallStackBytes and waits with no timeout. If the thread
// fails to start, the assertion returns before waiting, and the job never runs.
void onSmallStack (std::function<void()> job)
{
    struct SmallStackThread : juce::Thread
    {
        explicit SmallStackThread (std::function<void()> j) : juce::Thread ("small stack", kSmallStackBytes), job (std::move (j)) {}
        void run() override { job(); }
        std::function<void()> job;
    };
    SmallStackThread thread (std::move (job));
    ASSERT_TRUE (thread.startThread());
    thread.waitForThreadToExit (-1);
}

/** Text as the route carries it. */
juce::MemoryBlock carried (const juce::String& text, Route route)
{
    // Uses the same framing as the xml-like cases of the sweep: framed for a state, bare text for
    // a file.
    return route == Route::state ? wrappedText (text.toRawUTF8(), text.getNumBytesAsUTF8())
                                 : juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Concatenates each child of the saved state as single-line text, after dropping the root's text
// nodes. Root attributes are left out, so two processors compare by their parameters alone.
juce::String paramsOf (VelkorProcessor& processor)
{
    auto xml = stateXml (processor);
    xml.deleteAllTextElements();
    juce::String params;
    for (auto* child : xml.getChildIterator())
        params << child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return params;
}
} // namespace

class HostileTextTest : public ::testing::TestWithParam<Route>
{
};

// Text that would make the parser recurse without end, expand entities without bound, nest past
// the stack or run long is refused before parsing and changes nothing; the same state within the
// limits is applied.
TEST_P (HostileTextTest, RefusesWhatCouldCrashOrFreezeTheParserAndAppliesTheRest)
{
    const auto route = GetParam();
    VelkorProcessor source;
    // Program 150 is the source, and each case starts from program 8, so an applied text visibly
    // changes the parameters.
    source.setCurrentProgram (150);
    // A single line without a header, so that the replacements below find "<VELKOR " and
    // "</VELKOR>" as written.
    const auto state = stateXml (source).toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto sourceParams = paramsOf (source);

    // Inserts right after the root's tag name, on its first occurrence only.
    const auto withRootAttribute = [&state] (const juce::String& attribute) { return state.replaceFirstOccurrenceOf ("<VELKOR ", "<VELKOR " + attribute + " "); };
    // Inserts just before the closing root tag, which the state has because it holds children.
    const auto withChildren = [&state] (const juce::String& children) { return state.replace ("</VELKOR>", children + "</VELKOR>"); };
    // chain(3) gives "<x><x><x></x></x></x>". Inside the root that makes four levels.
    const auto chain = [] (int levels) { return juce::String::repeatedString ("<x>", levels) + juce::String::repeatedString ("</x>", levels); };
    // The 7 subtracted is the length of "<!--" plus "-->". A state of 1000 bytes padded to 5000
    // therefore gets 3993 spaces and totals exactly 5000 bytes.
    const auto padded = [&withChildren, &state] (size_t bytes) {
        return withChildren ("<!--" + juce::String::repeatedString (" ", (int) (bytes - state.getNumBytesAsUTF8() - 7)) + "-->");
    };
    // Referenced 2000 times below, this one entity would expand to 4,000,000 characters.
    const auto longEntity = juce::String::repeatedString ("x", 2000);
    juce::String manyEntities, manyReferences;
    for (int i = 0; i < 100; ++i)
    {
        // Each of the 100 entities is 100 characters and is referenced 50 times, so full expansion
        // would be 500,000 characters.
        manyEntities << "<!ENTITY e" << i << " \"" << juce::String::repeatedString ("y", 100) << "\">";
        manyReferences << juce::String::repeatedString ("&e" + juce::String (i) + ";", 50);
    }

    // Names beyond those the state already has, on the root or on children a few at a time.
    const auto rootAttributes = stateXml (source).getNumAttributes();
    // Spreads count attributes n0, n1 and so on over elements named y, perElement at a time.
    // names(10, 8) gives "<y n0=\"\" ... n7=\"\"/><y n8=\"\" n9=\"\"/>". The element name y is one
    // more name, hence the extra - 1 below.
    const auto names = [] (int count, int perElement) {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << (i % perElement == 0 ? (i == 0 ? "<y" : "/><y") : "") << " n" << i << "=\"\"";
        return text + "/>";
    };
    const auto attributesNamed = [] (int count) {
        juce::String text;
        for (int i = 0; i < count; ++i)
            text << "m" << i << "=\"\" ";
        return text;
    };
    const int stateNames = 14; // VELKOR, PARAM, id, value, preset, namn, makronamn1..8
    // Puts raw UTF-8 bytes or references into the name attribute on the root.
    const auto inName = [&withRootAttribute] (const char* utf8Text) { return withRootAttribute ("namn=\"" + juce::String (juce::CharPointer_UTF8 (utf8Text)) + "\""); };

    struct Case
    {
        const char* what;
        juce::String text;
        bool applied;
    };
    // applied is the expected outcome, and the oracle must agree with it. Limits are probed on
    // both sides: chain(8) inside the root makes nine levels and is refused, chain(7) makes eight
    // and is applied, and the padded sizes differ from the cap by one byte.
    const Case cases[] = {
        { "a surrogate in the name", inName ("\xed\xa0\x80"), false },
        { "a code point beyond U+10FFFF in the name", inName ("\xf4\x90\x80\x80"), false },
        { "a reference to a surrogate in the name", inName ("&#xD800;"), false },
        { "a reference beyond U+10FFFF in the name", inName ("&#x110000;"), false },
        { "a reference to 0xFFFFFFFF in the name", inName ("&#xFFFFFFFF;"), false },
        { "a twelve-digit reference in the name", inName ("&#999999999999;"), false },
        { "the last code point in the name", inName ("\xf4\x8f\xbf\xbf&#x10FFFF;"), true },
        { "one attribute too many on the root", withRootAttribute (attributesNamed (xmlgate::kMaxAttributes + 1 - rootAttributes)), false },
        { "as many attributes as allowed on the root", withRootAttribute (attributesNamed (xmlgate::kMaxAttributes - rootAttributes)), true },
        { "one name too many", withChildren (names (xmlgate::kMaxNames + 1 - stateNames - 1, 8)), false },
        { "as many names as allowed", withChildren (names (xmlgate::kMaxNames - stateNames - 1, 8)), true },
        { "an entity that refers to itself", "<!DOCTYPE VELKOR [<!ENTITY a \"&a;\">]>" + withRootAttribute ("x=\"&a;\""), false },
        { "an entity that refers to itself behind another character", "<!DOCTYPE VELKOR [<!ENTITY a \"&Xa;\">]>" + withRootAttribute ("x=\"&a;\""), false },
        { "an entity that refers to another that refers back", "<!DOCTYPE VELKOR [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>" + withRootAttribute ("x=\"&a;\""), false },
        { "one long entity referenced many times",
          "<!DOCTYPE VELKOR [<!ENTITY e \"" + longEntity + "\">]>" + withRootAttribute ("x=\"" + juce::String::repeatedString ("&e;", 2000) + "\""), false },
        { "many entities, each referenced many times", "<!DOCTYPE VELKOR [" + manyEntities + "]>" + withRootAttribute ("x=\"" + manyReferences + "\""), false },
        { "a DOCTYPE alone", "<!DOCTYPE VELKOR>" + state, false },
        { "a doctype in lower case", "<!doctype VELKOR>" + state, false },
        { "five thousand levels", withChildren (chain (5000)), false },
        { "nine levels", withChildren (chain (8)), false },
        { "one byte over the size cap", padded (xmlgate::kMaxTextBytes + 1), false },
        { "two hundred thousand character references", withRootAttribute ("x=\"" + juce::String::repeatedString ("&#65;", 200000) + "\""), false },
        { "a processing instruction followed by text inside the state", withChildren ("<?pi?>text"), false },
        { "a cut character reference at the end", state.replace ("</VELKOR>", "<x a=\"&#x"), false },
        { "eight levels", withChildren (chain (7)), true },
        { "exactly at the size cap", padded (xmlgate::kMaxTextBytes), true },
        { "comments, CDATA and quoted markup", withRootAttribute ("x=\"<a>/>\"").replace ("</VELKOR>", "<!-- <a><a> --><![CDATA[<a>]]></VELKOR>"), true },
    };

    // One scratch file is rewritten for every case.
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("fientlig.velkor");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh processor, so a case cannot inherit another's result.
        auto processor = preparedProcessor (48000.0, 256);
        processor->setCurrentProgram (8);
        const auto data = carried (c.text, route);
        EXPECT_EQ (wellFormedState (data, route), c.applied);

        const auto before = Observed::of (*processor);
        // Starts as the wrong answer, so a job that never ran fails the checks below instead of
        // passing them.
        bool answer = ! c.applied;
        // The apply runs on the small stack, where deep recursion in the parser would show.
        onSmallStack ([&] { answer = apply (*processor, data, route, file); });
        if (c.applied)
        {
            EXPECT_TRUE (answer);
            // An applied text must reproduce program 150's parameters exactly.
            EXPECT_EQ (paramsOf (*processor), sourceParams);
        }
        else
        {
            // A refused file must answer false, and a refused state of either kind must leave
            // nothing observable changed.
            EXPECT_FALSE (route == Route::file && answer);
            EXPECT_TRUE (unchanged (before, Observed::of (*processor)));
            EXPECT_TRUE (rendersWithinCeiling (*processor, 1));
        }
    }
}

// Names the two instances SavedState and UserPresetFile.
INSTANTIATE_TEST_SUITE_P (Routes, HostileTextTest, ::testing::Values (Route::state, Route::file), [] (const auto& route) {
    return std::string (route.param == Route::state ? "SavedState" : "UserPresetFile");
});

TEST (UserPresetFileSweepTest, AByteOrderMarkBeforeTheTextIsSkipped)
{
    VelkorProcessor source;
    source.setCurrentProgram (150);
    const auto text = stateXml (source).toString();
    // The three bytes of a UTF-8 byte-order mark go in front of program 150's full text with its
    // header.
    juce::MemoryBlock data ("\xef\xbb\xbf", 3);
    data.append (text.toRawUTF8(), text.getNumBytesAsUTF8());

    ScratchFolder scratch;
    auto processor = preparedProcessor (48000.0, 256);
    processor->setCurrentProgram (8);
    // Starting from program 8 means a match below can only come from the loaded file.
    EXPECT_TRUE (apply (*processor, data, Route::file, scratch.folder.getChildFile ("bom.velkor")));
    EXPECT_EQ (paramsOf (*processor), paramsOf (source));
}

TEST (UserPresetFileSweepTest, FilesThatCannotBeReadAsAStateChangeNothing)
{
    ScratchFolder scratch;
    const auto& folder = scratch.folder;
    VelkorProcessor source;
    source.setCurrentProgram (150);
    // Program 150's file bytes, used as the good preset that the cases below pad past the cap.
    const auto good = bytesOf (stateXml (source), Route::file);

    auto write = [&folder] (const char* name, const juce::MemoryBlock& data) {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    };
    juce::MemoryBlock overCap (good);
    // Passing true zero-fills the grown part. The block ends one byte over the cap.
    overCap.setSize ((size_t) kPresetFileCap + 1, true);
    juce::MemoryBlock overCapBySpaces (good);
    // Pads with spaces to the same cap + 1 size, so the text stays well-formed and only the size
    // is wrong.
    overCapBySpaces.append (juce::String::repeatedString (" ", (int) (kPresetFileCap + 1 - (juce::int64) good.getSize())).toRawUTF8(), (size_t) (kPresetFileCap + 1 - (juce::int64) good.getSize()));

    struct Case
    {
        const char* what;
        juce::File file;
        // Marks cases whose refusal depends on file permissions.
        bool needsNonRoot = false;
    };
    std::vector<Case> cases = {
        { "missing file", folder.getChildFile ("saknas.velkor") },
        { "empty file", write ("tom.velkor", {}) },
        { "a good preset padded past the cap with zero bytes", write ("noll.velkor", overCap) },
        { "a good preset padded past the cap with blanks", write ("blank.velkor", overCapBySpaces) },
        { "directory named like a preset", folder.getChildFile ("mapp.velkor") },
    };
    // The directory is created after the list is built, so at load time the path names a
    // directory.
    folder.getChildFile ("mapp.velkor").createDirectory();
#if ! JUCE_WINDOWS
    const auto locked = write ("last.velkor", good);
    // Mode 0 makes the file unreadable to anyone but root.
    chmod (locked.getFullPathName().toRawUTF8(), 0);
    cases.push_back ({ "unreadable file", locked, true });
#endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
#if ! JUCE_WINDOWS
        // Root can read a file whatever its mode, so this case is skipped when running as root.
        if (c.needsNonRoot && geteuid() == 0)
        {
            std::cout << "(not run as root, who reads any file: " << c.what << ")" << std::endl;
            continue;
        }
#endif
        auto processor = preparedProcessor (48000.0, 256);
        processor->setCurrentProgram (8);
        const auto before = Observed::of (*processor);
        // Calls the loader directly, since no bytes are written for these cases.
        EXPECT_FALSE (processor->loadUserPreset (c.file));
        EXPECT_TRUE (unchanged (before, Observed::of (*processor)));
        EXPECT_TRUE (rendersWithinCeiling (*processor, 1));
    }
}

TEST (UserPresetFileSweepTest, RootsThatDifferOnlyInCaseChangeNothing)
{
    ScratchFolder scratch;
    auto processor = preparedProcessor (48000.0, 256);
    for (auto* root : { "velkor", "Velkor", "VELKOr" })
    {
        SCOPED_TRACE (root);
        // The XML comes from the processor's own state, so only the root's case differs from an
        // acceptable state.
        auto xml = stateXml (*processor);
        xml.setTagName (root);
        const auto file = scratch.folder.getChildFile ("fel.velkor");
        const auto before = Observed::of (*processor);
        // Each root variant must be refused and must leave the processor as it was.
        EXPECT_FALSE (apply (*processor, bytesOf (xml, Route::file), Route::file, file));
        EXPECT_TRUE (unchanged (before, Observed::of (*processor)));
    }
}

#if ! JUCE_WINDOWS
namespace
{
/** Runs load on this thread while another watches whether anything opens the FIFO; an opener is
    fed zeros for a while, as /dev/zero would feed it, and then sees the end, so load always ends. */
bool loadOpensFifo (const juce::File& fifo, const std::function<void()>& load)
{
    // Both flags are shared with the watcher thread, hence atomic.
    std::atomic<bool> done { false }, opened { false };
    std::thread watcher ([&] {
        // SIGPIPE is ignored while the watcher runs, so a write after the reader closes fails
        // instead of ending the process. The disposition is process-wide and is restored
        // afterwards.
        const auto previous = std::signal (SIGPIPE, SIG_IGN);
        while (! done && ! opened)
        {
            // A non-blocking write-only open of a FIFO fails while no reader has it open, so
            // success means the code under test opened it for reading.
            const int fd = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                opened = true;
                // Feeds up to 256 × 4096 bytes = 1 MiB of zeros, sleeping 1 ms after a failed
                // write. Closing then gives the reader end-of-file, so a load stuck on the FIFO
                // still finishes.
                const char zeros[4096] = {};
                for (int i = 0; i < 256; ++i)
                    if (write (fd, zeros, sizeof (zeros)) < 0)
                        juce::Thread::sleep (1);
                close (fd);
            }
            // Polls for a reader every 2 ms until the load ends or an opener is seen.
            juce::Thread::sleep (2);
        }
        std::signal (SIGPIPE, previous);
    });
    // done is set only after load returns, so the watcher keeps watching for the whole load.
    load();
    done = true;
    watcher.join();
    return opened;
}
} // namespace

TEST (UserPresetFileSweepTest, FilesThatAreNotPlainFilesAreNeverOpened)
{
    ScratchFolder scratch;
    const auto fifo = scratch.folder.getChildFile ("ror.velkor");
    // A FIFO named like a preset, loaded directly.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto external = scratch.folder.getChildFile ("extern");
    // A second FIFO, reachable only through the DOCTYPE's SYSTEM identifier below.
    ASSERT_EQ (mkfifo (external.getFullPathName().toRawUTF8(), 0600), 0);
    const auto doctype = scratch.folder.getChildFile ("doctype.velkor");
    // The root uses an undeclared entity &x;, so a parser could look in the external subset for
    // it.
    doctype.replaceWithText ("<?xml version=\"1.0\"?><!DOCTYPE VELKOR SYSTEM \"" + external.getFullPathName() + "\"><VELKOR namn=\"&x;\"/>");

    struct Case
    {
        const char* what;
        juce::File loaded, watched;
    };
    // The first case loads the FIFO itself. The second loads a plain file and watches the FIFO its
    // DOCTYPE names.
    const Case cases[] = { { "a FIFO named like a preset", fifo, fifo }, { "a DOCTYPE naming a FIFO", doctype, external } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = preparedProcessor (48000.0, 256);
        // The loader's answer is ignored. Only whether the FIFO was opened matters.
        const bool opened = loadOpensFifo (c.watched, [&] { processor->loadUserPreset (c.loaded); });
        EXPECT_FALSE (opened);
    }
}
#endif
