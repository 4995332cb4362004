/*
 * Tests the saving, listing and loading of user presets against the real user music folder, which
 * follows HOME, so every test skips unless HOME is an absolute folder other than the account's own
 * home. SetUp deletes the company folder before each test and TearDown deletes it after, so each
 * test starts with no preset folder. The helpers snapshot every entry below a folder before and
 * after a call, so a test can assert exactly which paths a save created, and isLegalPresetFile
 * checks a saved file's place, extension, stem and XML root. FailingDisk is installed as a
 * processor's presetDisk to make writes, flushes, hard links and copies fail, and
 * ScopedFileSizeLimit cuts writes on the real disk through RLIMIT_FSIZE.
 */
#include "core/params/Utf8.h"
#include "core/processor/PresetDisk.h"
#include "core/processor/XmlGate.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <set>
#include <thread>

#if ! JUCE_WINDOWS
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace
{

/** Preset files land in the user's music folder, which follows HOME: only a throwaway HOME may
    be written to. */
bool homeIsThrowaway()
{
#if JUCE_WINDOWS
    // On Windows no HOME counts as throwaway, so every test in the fixture skips there.
    return false;
#else
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // getpwuid can return null, and then the check below is false, so a run where the account
    // cannot be found writes nothing.
    const auto* account = getpwuid (getuid());
    // HOME must be absolute and must differ from the account's home directory, so a run with the
    // ordinary HOME never creates or deletes presets.
    return home.startsWithChar ('/') && account != nullptr && juce::File (home) != juce::File (account->pw_dir);
#endif
}

/** Every file and folder below root, hidden ones included. */
std::set<juce::String> entriesBelow (const juce::File& root)
{
    std::set<juce::String> entries;
    // The flags do not include ignoreHiddenFiles, so dot-files, such as hidden leftovers of a
    // save, are counted too.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        entries.insert (entry.getFile().getFullPathName());
    return entries;
}

// Returns the paths in after that are missing from before, in the set's sorted order; entries
// removed between the two snapshots are not reported. For example, before {a} and after {a, b}
// gives {b}.
std::vector<juce::String> added (const std::set<juce::String>& before, const std::set<juce::String>& after)
{
    std::vector<juce::String> result;
    for (const auto& path : after)
        if (before.count (path) == 0)
            result.push_back (path);
    return result;
}

/** Text bytes with everything outside printable ASCII written as \xNN. */
std::string escaped (const char* text)
{
    std::string result;
    for (const char* p = text; *p != 0; ++p)
    {
        const auto byte = static_cast<unsigned char> (*p);
        // Each byte outside 0x20..0x7e becomes a two-digit hex escape, so a tab becomes "\x09" and
        // each byte of a multi-byte sequence is escaped on its own; this keeps raw control bytes
        // out of test traces.
        result += byte >= 0x20 && byte < 0x7f ? std::string (1, *p) : "\\x" + juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toStdString();
    }
    return result;
}

::testing::AssertionResult isLegalPresetFile (const juce::File& file, const juce::File& folder)
{
    // Only a direct child of the folder passes, so a file written into a subfolder or outside the
    // folder fails here.
    if (file.getParentDirectory() != folder)
        return ::testing::AssertionFailure() << file.getFullPathName() << " is not directly in the preset folder";
    if (! file.existsAsFile() || file.getFileExtension() != ".velkor")
        return ::testing::AssertionFailure() << file.getFullPathName() << " is not a .velkor file";

    const auto stem = file.getFileNameWithoutExtension();
    if (stem.isEmpty() || stem == "." || stem == ".." || stem.containsAnyOf ("/\\"))
        return ::testing::AssertionFailure() << "stem \"" << stem << "\"";
    // c is a whole code point, not a byte: C0 controls, DEL and C1 controls fail, as do
    // 0x202a..0x202e and 0x2066..0x2069.
    for (auto c : stem)
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return ::testing::AssertionFailure() << "control character in \"" << stem << "\"";
        else if ((c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
            return ::testing::AssertionFailure() << "direction override in \"" << stem << "\"";
    if (stem.endsWithChar ('.') || stem.endsWithChar (' '))
        return ::testing::AssertionFailure() << "trailing dot or blank in \"" << stem << "\"";
    if (stem.startsWithChar ('.'))
        return ::testing::AssertionFailure() << "hidden file \"" << stem << "\"";

    // The device part is the stem up to the first dot, with trailing blanks trimmed and
    // upper-cased, so "con.bas" gives "CON" and "LPT3.x" gives "LPT3".
    const auto device = stem.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    juce::StringArray reserved { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    for (int n = 1; n <= 9; ++n)
        reserved.addArray ({ "COM" + juce::String (n), "LPT" + juce::String (n) });
    // Each of the three superscript sequences after COM and after LPT is reserved as well, which
    // adds six names to CON, PRN, AUX, NUL, CONIN$, CONOUT$ and COM1..9 and LPT1..9.
    for (auto* superscript : { "\xc2\xb9", "\xc2\xb2", "\xc2\xb3" })
        reserved.addArray ({ "COM" + utf8 (superscript), "LPT" + utf8 (superscript) });
    if (reserved.contains (device))
        return ::testing::AssertionFailure() << "reserved device name \"" << stem << "\"";

    // The whole file is parsed, so a file that is truncated or is not XML fails along with one
    // whose root is not VELKOR.
    const auto xml = juce::parseXML (file);
    if (xml == nullptr || xml->getTagName() != "VELKOR")
        return ::testing::AssertionFailure() << file.getFullPathName() << " does not hold a VELKOR state";
    return ::testing::AssertionSuccess();
}


} // namespace

class UserPresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! homeIsThrowaway())
            GTEST_SKIP() << "run with HOME set to a temporary folder";
        music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        // The music folder must lie under HOME, so the deletions in SetUp and TearDown stay inside
        // the throwaway folder.
        ASSERT_TRUE (music.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}))));
        company = music.getChildFile ("Zentrobalk");
        // Clears what an earlier run left, so the first call to userPresetFolder in a test has to
        // create the folder itself.
        company.deleteRecursively();
    }

    void TearDown() override
    {
        // If SetUp skipped before company was assigned, company is still a default File and
        // nothing is deleted.
        if (company != juce::File())
            company.deleteRecursively();
    }

    juce::File music, company;
};

TEST_F (UserPresetTest, FolderIsCreatedInTheMusicFolderOnUse)
{
    ASSERT_FALSE (company.exists());
    const auto folder = VelkorProcessor::userPresetFolder();
    // The folder is "VELKOR Presets" inside company, it exists after the first call, and a second
    // call returns the same path.
    EXPECT_EQ (folder, company.getChildFile ("VELKOR Presets"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (VelkorProcessor::userPresetFolder(), folder);
    EXPECT_TRUE (VelkorProcessor::listUserPresets().isEmpty());
}

TEST_F (UserPresetTest, ListsOnlyPresetFilesSortedByPathIgnoringCase)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    // Only the dot-file and the three plain .velkor files should be listed. notes.txt,
    // x.velkor.bak, the extensionless "velkor", the folder named mapp.velkor and the file inside
    // that folder must not be.
    for (auto* name : { "b.velkor", "A.velkor", "a2.velkor", ".dold.velkor", "notes.txt", "x.velkor.bak", "velkor" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<VELKOR/>"));
    ASSERT_TRUE (folder.getChildFile ("mapp.velkor").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("mapp.velkor").getChildFile ("inne.velkor").replaceWithText ("<VELKOR/>"));

    juce::StringArray names;
    for (const auto& file : VelkorProcessor::listUserPresets())
        names.add (file.getFileName());
    // The order ignores case: '.' sorts before letters, and "A" comes before "a2" because the
    // shorter name sorts first.
    EXPECT_EQ (names.joinIntoString ("|"), ".dold.velkor|A.velkor|a2.velkor|b.velkor");
}

TEST_F (UserPresetTest, SavedPresetLoadsBackIntoAFreshProcessor)
{
    VelkorProcessor source;
    source.loadFactoryPreset (77);
    source.randomizeSection ("allt");
    hostSets (source, "master", -7.3f);
    // Eight macro names, some of them empty, so the round trip covers blank slots and a non-ASCII
    // name.
    const juce::String macros[8] = { "SVEP", utf8 ("\xc3\x96PPNA"), "", "DJUP", "", "", "", "SISTA" };
    source.setPresetNames ("anything", macros);
    // The snapshot is taken before saving, so anything the save itself changes in source would
    // show up as a mismatch below.
    const auto saved = SoundSnapshot::of (source);

    const auto folder = VelkorProcessor::userPresetFolder();
    const auto entriesBefore = entriesBelow (music);
    const auto file = source.saveUserPreset (utf8 ("Min bas \xc3\x85\xc3\x84\xc3\x96"));

    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file, folder.getChildFile (utf8 ("Min bas \xc3\x85\xc3\x84\xc3\x96.velkor")));
    EXPECT_TRUE (isLegalPresetFile (file, folder));
    // Written aside and renamed: nothing else may be left behind.
    EXPECT_EQ (added (entriesBefore, entriesBelow (music)), std::vector<juce::String> { file.getFullPathName() });

    VelkorProcessor target;
    // The target starts from a different factory sound, so matching values can only come from the
    // load.
    target.loadFactoryPreset (200);
    const auto before = SoundSnapshot::of (target);
    ASSERT_TRUE (target.loadUserPreset (file));

    const auto loaded = SoundSnapshot::of (target);
    EXPECT_TRUE (sameValues (saved, loaded, 1.0e-6f));
    // The sound's name comes from the file's stem, not from the "anything" given to
    // setPresetNames.
    EXPECT_EQ (loaded.name, utf8 ("Min bas \xc3\x85\xc3\x84\xc3\x96"));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (loaded.macroNames[k], saved.macroNames[k]);
    // A load adds exactly one undo step and raises namesVersion.
    EXPECT_EQ (loaded.undoDepth, before.undoDepth + 1);
    EXPECT_GT (loaded.namesVersion, before.namesVersion);

    // A single undo must restore the values, the names and program 200 from before the load.
    target.undo();
    const auto undone = SoundSnapshot::of (target);
    EXPECT_TRUE (sameValues (before, undone));
    EXPECT_TRUE (sameNames (before, undone));
    EXPECT_EQ (undone.program, 200);
}

TEST_F (UserPresetTest, TypedNamesBecomeLegalFilesInsideTheFolderOrNothing)
{
    struct Case
    {
        const char* typed;
        // An empty savedAs accepts either a refusal or any name that passes isLegalPresetFile, for
        // inputs whose exact cleaned form is left open.
        const char* savedAs; // nullptr: refused; "": any legal name or refused
    };
    // Too long for most file systems: cut to 200 bytes on a character boundary, and the blank
    // the cut leaves at the end goes too.
    static const std::string tooLong (300, 'n'), cutTooLong (200, 'n');
    auto repeated = [] (const char* text, int times) { return juce::String::repeatedString (text, times).toStdString(); };
    // The limit is 200 bytes: 120 two-byte characters (240 bytes) cut to 100 characters (200
    // bytes), and 60 four-byte characters (240 bytes) cut to 50 (200 bytes).
    static const std::string twoByte = repeated ("\xc3\xa5", 120), cutTwoByte = repeated ("\xc3\xa5", 100);
    // 67 three-byte characters make 201 bytes, and the 67th would cross the 200-byte mark, so 66
    // characters (198 bytes) remain.
    static const std::string threeByte = repeated ("\xe2\x82\xac", 67), cutThreeByte = repeated ("\xe2\x82\xac", 66);
    static const std::string fourByte = repeated ("\xf0\x9f\x8e\xb9", 60), cutFourByte = repeated ("\xf0\x9f\x8e\xb9", 50);
    // The first 200 bytes are 199 'b's and a blank; the blank is then dropped, which leaves 199
    // bytes.
    static const std::string blankAtCut = std::string (199, 'b') + " and more", cutBlankAtCut (199, 'b');
    const Case cases[] = {
        { "", nullptr },
        { tooLong.c_str(), cutTooLong.c_str() },
        { twoByte.c_str(), cutTwoByte.c_str() },
        { threeByte.c_str(), cutThreeByte.c_str() },
        { fourByte.c_str(), cutFourByte.c_str() },
        { blankAtCut.c_str(), cutBlankAtCut.c_str() },
        { "  ", nullptr },
        { "\t\n", nullptr },
        { "x\n", "x" },
        { "  padded  ", "padded" },
        { "a/b", "" },
        { "a\\b", "" },
        { "../escape", "" },
        { "/tmp/abs", "" },
        { "..", "" },
        { "...", "" },
        { "name. ", "" },
        { "CON", "" },
        { "con", "" },
        { "COM9", "" },
        { "LPT1", "" },
        { "COM\xc2\xb9", nullptr },
        { "lpt\xc2\xb2", nullptr },
        { "LPT\xc2\xb3.bas", nullptr },
        { "CONIN$", nullptr },
        { "conout$ ", nullptr },
        { "COM0", "COM0" },
        { "bad\x01name", "" },
        { "tab\tin", "" },
        { "next\xc2\x85line", "nextline" },
        { "\xc2\x80\xc2\x9f", nullptr },
        { "evil\xe2\x80\xaegpj.exe", "evilgpj.exe" },
        { "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xadz\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "z" },
        // Not UTF-8: refused before anything walks the text.
        { "cut \xe2", nullptr },
        { "cut \xc3", nullptr },
        { "cut \xf0\x9f\x8e", nullptr },
        { "\xff name", nullptr },
        { "surrogate \xed\xa0\x80", nullptr },
        { "overlong \xc0\xaf", nullptr },
        // Nothing that shows: refused like an empty name.
        { "\xe2\x80\x8b", nullptr },
        { "\xe2\x80\x8f", nullptr },
        { "\xc2\xa0", nullptr },
        { "\xe3\x80\x80", nullptr },
        { "\xe2\x80\x8b\xc2\xa0 \xe3\x80\x80\xe2\x80\x8f\xef\xbb\xbf\xe2\xa0\x80\xe2\x81\xa0", nullptr },
        { "\xe2\x80\x8b" "a", "\xe2\x80\x8b" "a" },
        // A leading dot would hide the file.
        { ".dold", "dold" },
        { "...dolt", "dolt" },
        { ". gomd", "gomd" },
        { ".\xe2\x80\x8b", nullptr },
    };

    VelkorProcessor processor;
    const auto folder = VelkorProcessor::userPresetFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "typed \"" << escaped (c.typed) << "\"");
        const auto before = entriesBelow (music);
        // The bytes as they are, as a name read from a state or a file may hold them.
        const auto file = processor.saveUserPreset (juce::String (juce::CharPointer_UTF8 (c.typed)));
        const auto created = added (before, entriesBelow (music));

        if (file == juce::File())
        {
            // created.front() is only evaluated when the expectation fails, that is when created
            // is not empty.
            EXPECT_TRUE (created.empty()) << created.front();
            // A refusal is only allowed where savedAs is nullptr or empty.
            EXPECT_TRUE (c.savedAs == nullptr || juce::String (c.savedAs).isEmpty()) << "refused a legal name";
            continue;
        }
        // A save where a refusal was required stops the test, so savedAs is never read as a null
        // pointer below.
        ASSERT_NE (c.savedAs, nullptr) << "saved as " << file.getFullPathName();
        EXPECT_TRUE (isLegalPresetFile (file, folder));
        EXPECT_EQ (created, std::vector<juce::String> { file.getFullPathName() });
        if (juce::String (c.savedAs).isNotEmpty())
        {
            // Where savedAs is given, the cleaned stem must match it exactly, plus the .velkor
            // extension.
            EXPECT_EQ (file.getFileName(), utf8 (c.savedAs) + ".velkor");
        }
    }
}

TEST_F (UserPresetTest, SavingANameAgainKeepsEveryEarlierFile)
{
    VelkorProcessor processor;
    const auto folder = VelkorProcessor::userPresetFolder();
    const auto handMade = folder.getChildFile ("y.velkor");
    // The hand-made y.velkor is not a preset, yet saving "y" must still go around it and not
    // overwrite it.
    ASSERT_TRUE (handMade.replaceWithText ("not a preset"));

    const auto first = processor.saveUserPreset ("x");
    const auto firstBytes = first.loadFileAsString();
    processor.loadFactoryPreset (40);
    const auto second = processor.saveUserPreset ("x");
    // Blanks around the name are trimmed first, so " x " collides with x and x 2 and is saved as
    // "x 3".
    const auto third = processor.saveUserPreset (" x ");
    const auto other = processor.saveUserPreset ("y");

    EXPECT_EQ (first, folder.getChildFile ("x.velkor"));
    EXPECT_EQ (second, folder.getChildFile ("x 2.velkor"));
    EXPECT_EQ (third, folder.getChildFile ("x 3.velkor"));
    EXPECT_EQ (other, folder.getChildFile ("y 2.velkor"));
    // The second save carries a different sound, so unchanged bytes in x.velkor show that the
    // earlier file was left alone.
    EXPECT_EQ (first.loadFileAsString(), firstBytes);
    EXPECT_EQ (handMade.loadFileAsString(), "not a preset");
    for (const auto& file : { first, second, third, other })
        EXPECT_TRUE (isLegalPresetFile (file, folder));
}

TEST_F (UserPresetTest, BadPresetFilesChangeNothing)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    VelkorProcessor source;
    source.loadFactoryPreset (150);
    const auto good = source.saveUserPreset ("bra");
    ASSERT_TRUE (good.existsAsFile());
    const auto goodText = good.loadFileAsString();

    auto write = [&folder] (const char* name, const juce::String& text) {
        auto file = folder.getChildFile (name);
        // With nullptr line endings, text is written byte for byte without a header, so each file
        // holds exactly the bytes given.
        file.replaceWithText (text, false, false, nullptr);
        return file;
    };
    juce::MemoryBlock noise (4000);
    // The seed is fixed, so the noise is the same on every run.
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    const auto noiseFile = folder.getChildFile ("brus.velkor");
    noiseFile.replaceWithData (noise.getData(), noise.getSize());
    folder.getChildFile ("mapp.velkor").createDirectory();

    const auto cap = (int) xmlgate::kMaxFileBytes;
    const std::pair<const char*, juce::File> cases[] = {
        { "a missing file", folder.getChildFile ("saknas.velkor") },
        { "a folder", folder.getChildFile ("mapp.velkor") },
        { "an empty file", write ("tom.velkor", "") },
        { "random bytes", noiseFile },
        { "half a preset", write ("halv.velkor", goodText.substring (0, goodText.length() / 2)) },
        { "another root", write ("annan.velkor", goodText.replace ("<VELKOR", "<VELKORX").replace ("</VELKOR>", "</VELKORX>")) },
        { "longer than the cap", write ("stor.velkor", goodText + juce::String::repeatedString (" ", cap + 1 - (int) goodText.getNumBytesAsUTF8())) },
    };
    // Guards the arithmetic above: the case must really be over the cap, or its refusal would
    // prove nothing.
    ASSERT_GT (cases[6].second.getSize(), (juce::int64) cap);

    for (const auto& [what, file] : cases)
    {
        SCOPED_TRACE (what);
        VelkorProcessor processor;
        loadAndEdit (processor, 8);
        const auto before = SoundSnapshot::of (processor);

        EXPECT_FALSE (processor.loadUserPreset (file));
        // Each case uses a fresh processor, so a failed load that changed state is seen here and
        // does not leak into the next case.
        EXPECT_TRUE (unchanged (before, SoundSnapshot::of (processor)));
    }

    // The same padding short of the cap is still a preset.
    const auto padded = write ("nastan.velkor", goodText + juce::String::repeatedString (" ", cap - 4096 - (int) goodText.getNumBytesAsUTF8()));
    VelkorProcessor processor;
    EXPECT_TRUE (processor.loadUserPreset (padded));
    EXPECT_TRUE (sameValues (SoundSnapshot::of (source), SoundSnapshot::of (processor)));
    EXPECT_EQ (SoundSnapshot::of (processor).name, "nastan");
}

TEST_F (UserPresetTest, DeviceNamesFollowedByAnExtensionAreNotUsed)
{
    VelkorProcessor processor;
    const auto folder = VelkorProcessor::userPresetFolder();
    for (auto* typed : { "Nul.txt", "con.bas", "LPT3.x" })
    {
        const auto file = processor.saveUserPreset (typed);
        // A device name with an extension may be refused or renamed, but any file it produces must
        // pass the device-part check in isLegalPresetFile.
        EXPECT_TRUE (file == juce::File() || isLegalPresetFile (file, folder)) << typed << " saved as " << file.getFileName();
    }
}

TEST_F (UserPresetTest, SavesOfOneNameAtOnceEachKeepTheirOwnFileAndListOnlyFinishedFiles)
{
    // Instances saving "x" at the same moment, as the standalone and plug-ins in two hosts may,
    // while the editor lists the folder.
    constexpr int kSavers = 4, kSavesEach = 20;
    std::vector<std::unique_ptr<VelkorProcessor>> savers;
    for (int i = 0; i < kSavers; ++i)
    {
        savers.push_back (std::make_unique<VelkorProcessor>());
        // Each saver gets its own factory program, 100 to 103, so each file's "preset" attribute
        // shows which saver wrote it.
        savers.back()->loadFactoryPreset (100 + i);
    }
    const auto folder = VelkorProcessor::userPresetFolder();

    // Each thread increments ready and then spins until all four have arrived, so the saves start
    // together and collide on "x".
    std::atomic<int> ready { 0 };
    std::atomic<bool> saving { true };
    // Each thread appends only to its own inner vector, and strays is only touched by the lister,
    // so neither needs a lock; both are read after join.
    std::vector<std::vector<juce::File>> saved ((size_t) kSavers);
    std::vector<juce::String> strays;
    std::thread lister ([&] {
        while (saving)
            for (const auto& file : VelkorProcessor::listUserPresets())
            {
                const auto stem = file.getFileNameWithoutExtension();
                // Any listed stem other than "x" or "x " followed by digits is a stray, for
                // example an unfinished or temporary file that was visible mid-save.
                if (stem != "x" && ! (stem.startsWith ("x ") && stem.substring (2).containsOnly ("0123456789")))
                    strays.push_back (file.getFileName());
            }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < kSavers; ++i)
        threads.emplace_back ([&, i] {
            ++ready;
            while (ready < kSavers)
                std::this_thread::yield();
            for (int k = 0; k < kSavesEach; ++k)
                saved[(size_t) i].push_back (savers[(size_t) i]->saveUserPreset ("x"));
        });
    for (auto& t : threads)
        t.join();
    saving = false;
    lister.join();

    // strays.front() is only evaluated when the expectation fails, that is when strays is not
    // empty.
    EXPECT_TRUE (strays.empty()) << "listed while saving: " << strays.front();
    std::set<juce::String> distinct;
    for (int i = 0; i < kSavers; ++i)
        for (const auto& file : saved[(size_t) i])
        {
            ASSERT_NE (file, juce::File()) << "saver " << i << " failed";
            distinct.insert (file.getFullPathName());
            ASSERT_TRUE (isLegalPresetFile (file, folder));
            // Each file still holds the sound of the instance that reported it.
            EXPECT_EQ (juce::parseXML (file)->getIntAttribute ("preset", -1), 100 + i) << file.getFileName();
        }
    // 4 savers × 20 saves must give 80 distinct paths; a duplicate means two saves reported the
    // same file.
    EXPECT_EQ ((int) distinct.size(), kSavers * kSavesEach) << "a save reported success but left no file of its own";
    // entriesBelow sees hidden files, so an equal count shows that no temporary file survived.
    EXPECT_EQ (entriesBelow (folder).size(), distinct.size()) << "something besides the presets was left behind";
}

TEST_F (UserPresetTest, ASaveThatCannotWriteReportsNothingSaved)
{
    // The preset folder's place is taken by a plain file, so no preset can be written.
    ASSERT_TRUE (company.createDirectory());
    // Both the company folder and a plain file at the preset folder's path are created, so
    // creating the folder fails.
    ASSERT_TRUE (company.getChildFile ("VELKOR Presets").replaceWithText ("not a folder"));

    VelkorProcessor processor;
    EXPECT_EQ (processor.saveUserPreset ("x"), juce::File());
    // The blocking file is still the only entry: the failed save created nothing.
    EXPECT_EQ (entriesBelow (company).size(), 1u);
}

namespace
{
/** A disk that fails as a nearly full one, one whose flush reports an error or one without hard
    links does. What it writes goes to the real disk. */
struct FailingDisk final : PresetDisk
{
    enum class Write
    {
        whole,
        cutSilently, // what the framework's stream does on a full disk
        flushFails
    };
    enum class Copy
    {
        whole,
        cutWithError,
        emptyWithError,
        cutSilently
    };
    static constexpr size_t kRoom = 4096; // bytes left on the disk

    FailingDisk (Write w, bool l, Copy c) : writing (w), links (l), copying (c) {}

    bool write (const juce::File& file, const void* data, size_t size) override
    {
        // cutSilently writes at most kRoom bytes but still reports the base write's result, so a
        // short file looks like a success.
        const bool written = PresetDisk::write (file, data, writing == Write::cutSilently ? std::min (size, kRoom) : size);
        // flushFails writes every byte and then reports failure, so the save must not trust a file
        // that looks whole.
        return writing == Write::flushFails ? false : written;
    }

    std::error_code link (const juce::File& from, const juce::File& to) override
    {
        // Without links, every link is refused, so the save has to move its file into place by
        // copying.
        return links ? PresetDisk::link (from, to) : std::make_error_code (std::errc::operation_not_permitted);
    }

    std::error_code copy (const juce::File& from, const juce::File& to) override
    {
        // Copies onto an existing path are passed through whole, so only a copy to a new name is
        // broken.
        if (copying == Copy::whole || to.exists())
            return PresetDisk::copy (from, to);
        juce::MemoryBlock bytes;
        from.loadFileAsData (bytes);
        juce::FileOutputStream out (to);
        // emptyWithError writes nothing, and the other broken modes write at most kRoom bytes of
        // the source.
        out.write (bytes.getData(), copying == Copy::emptyWithError ? 0 : std::min (bytes.getSize(), kRoom));
        // cutSilently reports success for its short copy, and the other modes report a full disk.
        return copying == Copy::cutSilently ? std::error_code() : std::make_error_code (std::errc::no_space_on_device);
    }

    Write writing;
    bool links;
    Copy copying;
};
} // namespace

// Whatever fails part-way, the save reports nothing saved and leaves nothing behind, and an
// earlier preset of the same name keeps its bytes; a save that goes through without links is
// numbered like any other.
TEST_F (UserPresetTest, ASaveIsAllOrNothing)
{
    using W = FailingDisk::Write;
    using C = FailingDisk::Copy;
    struct Case
    {
        const char* what;
        W writing;
        bool links;
        C copying;
        bool saves;
    };
    const Case cases[] = {
        { "a whole write, linked into place", W::whole, true, C::whole, true },
        { "a write cut short that the stream does not report", W::cutSilently, true, C::whole, false },
        { "a flush that reports an error", W::flushFails, true, C::whole, false },
        { "no links: a whole copy", W::whole, false, C::whole, true },
        { "no links: a copy cut short that reports it", W::whole, false, C::cutWithError, false },
        { "no links: a copy that leaves an empty file and reports it", W::whole, false, C::emptyWithError, false },
        { "no links: a copy cut short that does not report it", W::whole, false, C::cutSilently, false },
        { "no links: a write cut short", W::cutSilently, false, C::whole, false },
    };

    VelkorProcessor earlier;
    earlier.loadFactoryPreset (30);
    const auto folder = VelkorProcessor::userPresetFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The folder is deleted for each case, so "x" from earlier is always saved as x.velkor and
        // the save under test competes with it for "x".
        ASSERT_TRUE (folder.deleteRecursively());
        const auto existing = earlier.saveUserPreset ("x");
        ASSERT_EQ (existing, folder.getChildFile ("x.velkor"));
        const auto existingText = existing.loadFileAsString();

        VelkorProcessor processor;
        processor.loadFactoryPreset (120);
        // Only this processor gets the failing disk; earlier and loaded keep their own disks.
        processor.presetDisk = std::make_unique<FailingDisk> (c.writing, c.links, c.copying);
        const auto before = entriesBelow (music);
        const auto file = processor.saveUserPreset ("x");
        const auto created = added (before, entriesBelow (music));

        // Whether or not the save goes through, the earlier x.velkor keeps its bytes.
        EXPECT_EQ (existing.loadFileAsString(), existingText);
        if (! c.saves)
        {
            EXPECT_EQ (file, juce::File());
            EXPECT_TRUE (created.empty()) << created.front();
            continue;
        }
        // A save that goes through, with or without links, takes the next number, "x 2".
        EXPECT_EQ (file, folder.getChildFile ("x 2.velkor"));
        EXPECT_EQ (created, std::vector<juce::String> { file.getFullPathName() });
        VelkorProcessor loaded;
        ASSERT_TRUE (loaded.loadUserPreset (file));
        // The saved file must reproduce the sound of the processor that wrote it.
        EXPECT_TRUE (sameValues (SoundSnapshot::of (processor), SoundSnapshot::of (loaded)));
    }
}

#if ! JUCE_WINDOWS
namespace
{
/** The process may write files of at most this many bytes, as if the disk had that much room:
    write() then takes part of what it is given, with no error. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // Only the soft limit is lowered; the hard limit from getrlimit is kept, so the destructor
        // can raise the soft limit back.
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limit = previous;
        limit.rlim_cur = bytes;
        set = setrlimit (RLIMIT_FSIZE, &limit) == 0;
        // By default SIGXFSZ would end the process when a write crosses the limit; ignoring it
        // lets the write come back short so the save can see it.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }
    ~ScopedFileSizeLimit()
    {
        // Restores both the old limits and the old signal handler, so later tests write normally.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
    bool isSet() const { return set; }

private:
    rlimit previous {};
    bool set = false;
    void (*previousHandler) (int) = nullptr;
};
} // namespace

// The same on the real disk, with its room taken by the process's file size limit.
TEST_F (UserPresetTest, ASaveCutShortByAFullDiskReportsNothingSaved)
{
    VelkorProcessor processor;
    processor.loadFactoryPreset (120);
    // The folder is created before the snapshot and before the limit, so only the save itself runs
    // under the limit.
    VelkorProcessor::userPresetFolder();
    const auto before = entriesBelow (music);
    juce::File file;
    {
        // The limit ends at the closing brace, before the second save.
        const ScopedFileSizeLimit limit (4096);
        ASSERT_TRUE (limit.isSet());
        file = processor.saveUserPreset ("x");
    }
    EXPECT_EQ (file, juce::File());
    const auto created = added (before, entriesBelow (music));
    EXPECT_TRUE (created.empty()) << created.front();

    // Once the limit is lifted, the same processor saves again, so the earlier failure left
    // nothing in the way.
    EXPECT_NE (processor.saveUserPreset ("x"), juce::File()) << "with room again";
}
#endif

// Hidden files left by saves that were killed part-way go when the folder is next listed or saved
// into, once they are a minute old; nothing else is touched.
TEST_F (UserPresetTest, LeftoversOfKilledSavesGoOnceTheyAreAMinuteOld)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    struct Entry
    {
        const char* name;
        int ageSeconds;
        bool stays;
    };
    // Only hidden ".saving-…" names that end in .tmp and are older than a minute go; the 30-second
    // one, the .velkor one and the non-hidden files stay.
    const Entry entries[] = {
        { ".saving-6f1c2a9e-0b7d-4c1e-9a55-2d1e8f3b7c40.tmp", 120, false },
        { ".saving-6f1c2a9e_temp5a3f.tmp", 3600, false },
        { ".saving-still-running.tmp", 30, true },
        { ".saving-x.velkor", 3600, true },
        { "gammal.velkor", 3600, true },
        { "anteckning.tmp", 3600, true },
    };
    // Both uses run the same check: listing the folder and saving into it.
    const std::pair<const char*, std::function<void()>> uses[] = {
        { "listed", [] { VelkorProcessor::listUserPresets(); } },
        { "saved into", [] { EXPECT_NE (VelkorProcessor().saveUserPreset ("ny"), juce::File()); } },
    };
    for (const auto& [what, use] : uses)
    {
        SCOPED_TRACE (what);
        // The entries are written again and back-dated before each use, so the second round does
        // not depend on what the first one deleted.
        for (const auto& e : entries)
        {
            const auto file = folder.getChildFile (e.name);
            ASSERT_TRUE (file.replaceWithText ("<VELKOR/>"));
            // The age is set through the modification time, measured back from now.
            ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (e.ageSeconds)));
        }
        use();
        for (const auto& e : entries)
            EXPECT_EQ (folder.getChildFile (e.name).existsAsFile(), e.stays) << e.name;
    }
}

// A preset file's name is shown as the sound's name without what hides or reorders text.
TEST_F (UserPresetTest, AFileNameBecomesTheSoundNameWithoutHiddenOrReorderingCharacters)
{
    VelkorProcessor source;
    // A default processor saves "x", and each case copies that file under a new name, so only the
    // file name differs between cases.
    const auto saved = source.saveUserPreset ("x");
    ASSERT_NE (saved, juce::File());
    const auto folder = VelkorProcessor::userPresetFolder();
    const std::pair<const char*, const char*> cases[] = {
        { "abc\xe2\x80\xae" "exe.txt", "abcexe.txt" },
        { "\xe2\x81\xa6" "v\xc3\xa4nster\xe2\x81\xa9\x7f", "v\xc3\xa4nster" },
        { "\xe2\x80\xae\xc2\x85", nullptr }, // nothing left: the program's name
    };
    for (const auto& [fileName, shown] : cases)
    {
        SCOPED_TRACE (escaped (fileName));
        const auto file = folder.getChildFile (utf8 (fileName) + ".velkor");
        ASSERT_TRUE (saved.copyFileTo (file));
        VelkorProcessor processor;
        ASSERT_TRUE (processor.loadUserPreset (file));
        // A null shown means the fallback name; any other value must match exactly after hidden
        // and reordering characters are removed.
        EXPECT_EQ (SoundSnapshot::of (processor).name, shown != nullptr ? utf8 (shown) : factoryPresets()[0].name);
    }
}
