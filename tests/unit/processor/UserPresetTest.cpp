#include "core/params/Utf8.h"
#include "core/processor/XmlGate.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <set>

#if ! JUCE_WINDOWS
#include <pwd.h>
#include <unistd.h>
#endif

namespace
{

/** Preset files land in the user's music folder, which follows HOME: only a throwaway HOME may
    be written to. */
bool homeIsThrowaway()
{
#if JUCE_WINDOWS
    return false;
#else
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto* account = getpwuid (getuid());
    return home.startsWithChar ('/') && account != nullptr && juce::File (home) != juce::File (account->pw_dir);
#endif
}

/** Every file and folder below root, hidden ones included. */
std::set<juce::String> entriesBelow (const juce::File& root)
{
    std::set<juce::String> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        entries.insert (entry.getFile().getFullPathName());
    return entries;
}

std::vector<juce::String> added (const std::set<juce::String>& before, const std::set<juce::String>& after)
{
    std::vector<juce::String> result;
    for (const auto& path : after)
        if (before.count (path) == 0)
            result.push_back (path);
    return result;
}

::testing::AssertionResult isLegalPresetFile (const juce::File& file, const juce::File& folder)
{
    if (file.getParentDirectory() != folder)
        return ::testing::AssertionFailure() << file.getFullPathName() << " is not directly in the preset folder";
    if (! file.existsAsFile() || file.getFileExtension() != ".velkor")
        return ::testing::AssertionFailure() << file.getFullPathName() << " is not a .velkor file";

    const auto stem = file.getFileNameWithoutExtension();
    if (stem.isEmpty() || stem == "." || stem == ".." || stem.containsAnyOf ("/\\"))
        return ::testing::AssertionFailure() << "stem \"" << stem << "\"";
    for (auto c : stem)
        if (c < 0x20 || c == 0x7f)
            return ::testing::AssertionFailure() << "control character in \"" << stem << "\"";
    if (stem.endsWithChar ('.') || stem.endsWithChar (' '))
        return ::testing::AssertionFailure() << "trailing dot or blank in \"" << stem << "\"";

    const auto device = stem.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    juce::StringArray reserved { "CON", "PRN", "AUX", "NUL" };
    for (int n = 1; n <= 9; ++n)
        reserved.addArray ({ "COM" + juce::String (n), "LPT" + juce::String (n) });
    if (reserved.contains (device))
        return ::testing::AssertionFailure() << "reserved device name \"" << stem << "\"";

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
        ASSERT_TRUE (music.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}))));
        company = music.getChildFile ("Zentrobalk");
        company.deleteRecursively();
    }

    void TearDown() override
    {
        if (company != juce::File())
            company.deleteRecursively();
    }

    juce::File music, company;
};

TEST_F (UserPresetTest, FolderIsCreatedInTheMusicFolderOnUse)
{
    ASSERT_FALSE (company.exists());
    const auto folder = VelkorProcessor::userPresetFolder();
    EXPECT_EQ (folder, company.getChildFile ("VELKOR Presets"));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (VelkorProcessor::userPresetFolder(), folder);
    EXPECT_TRUE (VelkorProcessor::listUserPresets().isEmpty());
}

TEST_F (UserPresetTest, ListsOnlyPresetFilesSortedByPathIgnoringCase)
{
    const auto folder = VelkorProcessor::userPresetFolder();
    for (auto* name : { "b.velkor", "A.velkor", "a2.velkor", ".dold.velkor", "notes.txt", "x.velkor.bak", "velkor" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<VELKOR/>"));
    ASSERT_TRUE (folder.getChildFile ("mapp.velkor").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("mapp.velkor").getChildFile ("inne.velkor").replaceWithText ("<VELKOR/>"));

    juce::StringArray names;
    for (const auto& file : VelkorProcessor::listUserPresets())
        names.add (file.getFileName());
    EXPECT_EQ (names.joinIntoString ("|"), ".dold.velkor|A.velkor|a2.velkor|b.velkor");
}

TEST_F (UserPresetTest, SavedPresetLoadsBackIntoAFreshProcessor)
{
    VelkorProcessor source;
    source.loadFactoryPreset (77);
    source.randomizeSection ("allt");
    hostSets (source, "master", -7.3f);
    const juce::String macros[8] = { "SVEP", utf8 ("\xc3\x96PPNA"), "", "DJUP", "", "", "", "SISTA" };
    source.setPresetNames ("anything", macros);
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
    target.loadFactoryPreset (200);
    const auto before = SoundSnapshot::of (target);
    ASSERT_TRUE (target.loadUserPreset (file));

    const auto loaded = SoundSnapshot::of (target);
    EXPECT_TRUE (sameValues (saved, loaded, 1.0e-6f));
    EXPECT_EQ (loaded.name, utf8 ("Min bas \xc3\x85\xc3\x84\xc3\x96"));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (loaded.macroNames[k], saved.macroNames[k]);
    EXPECT_EQ (loaded.undoDepth, before.undoDepth + 1);
    EXPECT_GT (loaded.namesVersion, before.namesVersion);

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
        const char* savedAs; // nullptr: refused; "": any legal name or refused
    };
    // Too long for most file systems: saved shortened or refused, never left half-written.
    static const std::string tooLong (300, 'n');
    const Case cases[] = {
        { "", nullptr },
        { tooLong.c_str(), "" },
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
        { "bad\x01name", "" },
        { "tab\tin", "" },
    };

    VelkorProcessor processor;
    const auto folder = VelkorProcessor::userPresetFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "typed \"" << juce::String (c.typed).replace ("\n", "\\n").replace ("\t", "\\t") << "\"");
        const auto before = entriesBelow (music);
        const auto file = processor.saveUserPreset (c.typed);
        const auto created = added (before, entriesBelow (music));

        if (file == juce::File())
        {
            EXPECT_TRUE (created.empty()) << created.front();
            EXPECT_TRUE (c.savedAs == nullptr || juce::String (c.savedAs).isEmpty()) << "refused a legal name";
            continue;
        }
        ASSERT_NE (c.savedAs, nullptr) << "saved as " << file.getFullPathName();
        EXPECT_TRUE (isLegalPresetFile (file, folder));
        EXPECT_EQ (created, std::vector<juce::String> { file.getFullPathName() });
        if (juce::String (c.savedAs).isNotEmpty())
        {
            EXPECT_EQ (file.getFileName(), juce::String (c.savedAs) + ".velkor");
        }
    }
}

TEST_F (UserPresetTest, SavingANameAgainKeepsEveryEarlierFile)
{
    VelkorProcessor processor;
    const auto folder = VelkorProcessor::userPresetFolder();
    const auto handMade = folder.getChildFile ("y.velkor");
    ASSERT_TRUE (handMade.replaceWithText ("not a preset"));

    const auto first = processor.saveUserPreset ("x");
    const auto firstBytes = first.loadFileAsString();
    processor.loadFactoryPreset (40);
    const auto second = processor.saveUserPreset ("x");
    const auto third = processor.saveUserPreset (" x ");
    const auto other = processor.saveUserPreset ("y");

    EXPECT_EQ (first, folder.getChildFile ("x.velkor"));
    EXPECT_EQ (second, folder.getChildFile ("x 2.velkor"));
    EXPECT_EQ (third, folder.getChildFile ("x 3.velkor"));
    EXPECT_EQ (other, folder.getChildFile ("y 2.velkor"));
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
        file.replaceWithText (text, false, false, nullptr);
        return file;
    };
    juce::MemoryBlock noise (4000);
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
    ASSERT_GT (cases[6].second.getSize(), (juce::int64) cap);

    for (const auto& [what, file] : cases)
    {
        SCOPED_TRACE (what);
        VelkorProcessor processor;
        loadAndEdit (processor, 8);
        const auto before = SoundSnapshot::of (processor);

        EXPECT_FALSE (processor.loadUserPreset (file));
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
        EXPECT_TRUE (file == juce::File() || isLegalPresetFile (file, folder)) << typed << " saved as " << file.getFileName();
    }
}
