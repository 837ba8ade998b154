// The localisation tools on a program folder made by the test: the export's
// scan of sources, layouts and trailer texts, the import, and the refusals
// that leave "loc.xml" as it was.

#include "engine/localisation/hxLocalization.h"
#include "engine/localisation/hxLocalizationTools.h"

#include "engine/localisation/LocalizationTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LocalizationExportCases {

using namespace LocTest;

// Every pattern once, an escaped quote, a text on the line after its call,
// a hidden-object text without "AddHiddenObject" and the screen mark.
constexpr const char* kSceneSource =
    "//#*#Scene05Zoom\r\n"
    "#include \"Scene05.h\"\r\n"
    "void TScreen_05::Enter()\r\n"
    "{\r\n"
    "    Say(Loc.Get(\"Open the door\"));\r\n"
    "    Say(Loc.GetC(\"Close it\"));\r\n"
    "    AddHiddenObject(\"obj_key\", LOC_GET_HOITEM(\"Old key\"));\r\n"
    "    Show(LOC_GET_HOITEM(\"Lost ring\"));\r\n"
    "    Msg(LOC_GET_STRING(\"Say \\\"hi\\\" now\"));\r\n"
    "    Msg(LOC_GET_STRING(\r\n"
    "        \"Never read\"));\r\n"
    "    Pick(LOC_GET_PICITEM(\"inv_lamp\", \"Oil lamp\"));\r\n"
    "    Tell(LOC_GET_SCRSTRING(\"menu_layout\",\r\n"
    "        \"Play\"));\r\n"
    "    Zoom(LOC_GET_HOPICITEM(\"obj_vase\", \"Blue vase\"));\r\n"
    "}\r\n";

// With no widgets this is still a complete layout: MakeGame uses Layout("") for the inventory's
// own folder, so the lamp's picture can be found only through the sub-folder.
std::string Layout(const std::string& widgets)
{
    return "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">" + widgets + "</WidgetLayout>\n";
}

// `image` is a path with backslashes and no extension, as the layouts name pictures; the export
// has to find the real file. "screen\Scene05Zoom\key" ends up as a link to key.jpg, the vase's as
// one to vase.png. Both arguments go into the markup unescaped.
std::string ImageWidget(const std::string& name, const std::string& image)
{
    return "<Widget class=\"Bitmap\" name=\"" + name + "\"><Left value=\"1\" /><Image value=\"" + image +
        "\" /></Widget>";
}

// The text is UTF-8 here while the table holds one byte a letter: "\xC3\x9C" in the layout is
// expected as "\xDC" in the key.
std::string TextWidget(const std::string& name, const std::string& utf8)
{
    return "<Widget class=\"Text\" name=\"" + name + "\"><Text value=\"" + utf8 + "\" /></Widget>";
}

// Stands as the text of the second trailer group and is expected back whole, as one key.
const std::string kLongLine(1500, 'A');

// The three slots that the export test compares for each entry; the translations are checked apart
// from these.
struct Expected {
    std::string key;
    std::string section;
    std::string link;
};

// A test calls MakeGame, then StartUp, then a tool, because StartUp reads the settings and the
// workbook that MakeGame puts in the folder.
class LocalizationExport : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the store is shut down while the folder it was set
    // up on still exists.
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    // Asked anew at each use, since Reset puts another folder in place. Callers append file names
    // directly, so the path has to end with a separator.
    std::string Folder() const { return m_folder->ProgramPath(); }

    // A fresh program folder and table.
    void Reset()
    {
        // The store goes first, as it was set up on the folder that the next line deletes.
        Glim::GroupFileStore::Shutdown();
        m_folder = std::make_unique<TestSupport::TempFolder>();
        // Without a new table, entries loaded for one case would still be there in the next.
        m_table = hxLocalization();
    }

    // The program folder of a small game: "game.ini" with the tool
    // settings, the workbook, the sources in "src" and three screens, a
    // trailer and an animation file under "screen".
    void MakeGame(const std::string& downloadUrl = "https://example.test/pics")
    {
        // The store is set up again at the end of this function, once all files are on disk, so
        // the tools don't start from its view of an empty folder.
        Glim::GroupFileStore::Init(Folder());
        // The address has no slash at its end. An empty `downloadUrl` leaves the key in the file
        // with no value, which is the case of the local links.
        m_folder->Write("game.ini", "[Game]\nLanguage=0\n[Tools]\nLocSourceFolder=src\nLocDownloadUrl=" +
                downloadUrl + "\n");
        // One entry for each fate in an export: the first differs from the source's text by its
        // "!" and matches loosely, the second is named nowhere, the third is found exactly and
        // must keep its German text.
        hxLocalization shipped = Table({
            Entry("Open the door!", "old_msg", { { 0, "Open the door!" }, { 1, "\xCE\xF2\xEA\xF0\xEE\xE9" } }),
            Entry("Obsolete text", "scene05_msg", { { 2, "Veraltet" } }),
            Entry("Play", "menu_layout", { { 2, "Spielen" } }),
        });
        // A failed ASSERT leaves only this function; the calling test would run on with a
        // half-made folder.
        ASSERT_TRUE(shipped.SaveWorkbook(Folder() + "loc.xml"));

        // The file name decides the section of a plain text: LOC_GET_STRING in Scene05.cpp gives
        // "scene05_msg", and in src/ui/Menu.cpp "menu_msg", without the folder "ui".
        m_folder->Write("src/Scene05.cpp", kSceneSource);
        m_folder->Write("src/ui/Menu.cpp", "void Quit() { Ask(LOC_GET_STRING(\"Quit\")); }\n");
        // This file and the next are decoys: a source inside a dot folder and a matching call in a
        // .txt file. Neither text is in the expected list.
        m_folder->Write("src/.git/Stash.cpp", "LOC_GET_STRING(\"Hidden\")\n");
        m_folder->Write("src/notes.txt", "LOC_GET_STRING(\"Not a source\")\n");
        // Symbolic links are not followed, to folders or to files.
        m_folder->Write("elsewhere/Linked.cpp", "LOC_GET_STRING(\"Linked text\")\n");
        // "elsewhere" lies outside "src", so "Linked text" could reach the table only through one
        // of these two links.
        std::filesystem::create_directory_symlink(m_folder->Path() / "elsewhere", m_folder->Path() / "src/linked");
        std::filesystem::create_symlink(m_folder->Path() / "elsewhere/Linked.cpp", m_folder->Path() / "src/Alias.cpp");

        // The widget names are the first arguments of the calls in kSceneSource; that is how a
        // hidden-object text gets the link to its picture.
        m_folder->Write("screen/Scene05Zoom/layout.xml",
            Layout(ImageWidget("obj_key", "screen\\Scene05Zoom\\key") +
                ImageWidget("obj_vase", "screen\\Scene05Zoom\\vase") +
                TextWidget("label", "\xC3\x9Cnder the bridge")));
        m_folder->Write("screen/Scene05Zoom/vase.png", "png");
        m_folder->Write("screen/Scene05Zoom/key.jpg", "jpg");
        // The lamp's picture sits in a sub-folder's layout of the inventory.
        m_folder->Write("screen/inventory/layout.xml", Layout(""));
        m_folder->Write("screen/inventory/items/layout.xml", Layout(ImageWidget("inv_lamp", "screen\\inventory\\lamp")));
        m_folder->Write("screen/inventory/lamp.png", "png");
        // "Play" is also named by LOC_GET_SCRSTRING with the same section, yet one entry is
        // expected for both.
        m_folder->Write("screen/menu/layout.xml",
            Layout(TextWidget("play", "Play") + TextWidget("cafe", "Caf\xC3\xA9")));
        // An xml file with another root adds no entry. It also stays behind in the "no layout
        // file" case, where the export must refuse all the same.
        m_folder->Write("screen/menu/idle.xml", "<AnimationContainer version=\"1\" />");
        // Groups of four lines: number, text, "x", blank. The last group stops after its text,
        // without a line end, and "The end" must still be read.
        m_folder->Write("screen/trailers/intro/text",
            "1\r\nWelcome home\r\nx\r\n\r\n2\r\n" + kLongLine + "\r\nx\r\n\r\n3\r\nThe end");
        Glim::GroupFileStore::Init(Folder());
    }

    // The table the entry point has when a tool runs.
    void StartUp() { m_table.StartUp(Folder(), false); }

    // Keeps the table's order, so comparing the result checks the order of entries as well as
    // their content.
    std::vector<Expected> Entries() const
    {
        std::vector<Expected> entries;
        for (const hxLocEntry& entry : m_table.GetEntries())
            entries.push_back({ entry[kLocKeySlot], entry[kLocSectionSlot], entry[kLocLinkSlot] });
        return entries;
    }

    // Finds by loose match, so "Open the door" returns the entry keyed "Open the door!". A missing
    // key fails the test but gives an empty entry, so the caller's checks can go on without a null
    // pointer. The reference points into m_table and holds only while the table is unchanged.
    const hxLocEntry& EntryOf(const std::string& key) const
    {
        const hxLocEntry* entry = m_table.Find(key, {});
        EXPECT_NE(entry, nullptr) << key;
        static const hxLocEntry kNone;
        return entry != nullptr ? *entry : kNone;
    }

    LanguageGuard m_language{ 0 };
    // Each test has its own fixture and so its own folder; Reset is needed only where one test
    // makes several games.
    std::unique_ptr<TestSupport::TempFolder> m_folder = std::make_unique<TestSupport::TempFolder>();
    hxLocalization m_table;
};

// Stands in the namespace of Expected so that the vector comparison inside googletest finds it by
// argument-dependent lookup; the same goes for PrintTo.
bool operator==(const Expected& a, const Expected& b)
{
    return a.key == b.key && a.section == b.section && a.link == b.link;
}

// Called by googletest to show an entry in a failure message; without it the raw bytes would be
// printed.
void PrintTo(const Expected& e, std::ostream* out)
{
    *out << "{" << e.key << " | " << e.section << " | " << e.link << "}";
}

TEST_F(LocalizationExport, GathersSourcesLayoutsAndTrailerTexts)
{
    MakeGame();
    StartUp();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(hxRunExport(m_table, Folder()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exporting...\n");

    // Ends with the slash that the setting lacks: the export has to put it in and turn the
    // layouts' backslashes round.
    const std::string pics = "https://example.test/pics/";
    const std::vector<Expected> expected = {
        // The workbook's entries that were found again, in their order; the
        // shared section reads back as "Common" and the call moves the text
        // to the shared section again. "Obsolete text" is gone.
        { "Play", "menu_layout", "" },
        { "Open the door!", "", "" },
        // Sources: file by file, pattern by pattern.
        { "Close it", "", "" },
        { "Old key", "scene05", pics + "screen/Scene05Zoom/key.jpg" },
        { "Say \\", "scene05_msg", "" },
        { "Oil lamp", "inventory", pics + "screen/inventory/lamp.png" },
        { "Blue vase", "Scene05Zoom", pics + "screen/Scene05Zoom/vase.png" },
        { "Quit", "menu_msg", "" },
        // Layouts, UTF-8 turned into code page 1252.
        { "\xDCnder the bridge", "scene05zoom_layout", "" },
        { "Caf\xE9", "menu_layout", "" },
        // The second line of each group of four; a long line shifts nothing.
        { "Welcome home", "trailer_trailers_intro", "" },
        { kLongLine, "trailer_trailers_intro", "" },
        { "The end", "trailer_trailers_intro", "" },
    };
    // One comparison of whole lists, so a missing, extra, doubled or misplaced entry fails it, a
    // decoy's text included.
    EXPECT_EQ(Entries(), expected);

    // A loose match keeps its key and its translations.
    const hxLocEntry& door = EntryOf("Open the door");
    // The source has no "!", but the entry keeps its old key, and with it the bytes MakeGame
    // stored for language 1.
    EXPECT_EQ(door[hxLocLanguageSlot(1)], "\xCE\xF2\xEA\xF0\xEE\xE9");
    EXPECT_EQ(EntryOf("Play")[hxLocLanguageSlot(2)], "Spielen");
    // A text new to the table gets its own key as its text in language 0.
    EXPECT_EQ(EntryOf("Close it")[hxLocLanguageSlot(0)], "Close it");
    for (const hxLocEntry& entry : m_table.GetEntries())
        EXPECT_EQ(entry[kLocScanMarkSlot], "C") << entry[kLocKeySlot];

    // The workbook written holds the same rows and links.
    hxLocalization written;
    // Filled from the file alone, without StartUp, so the checks below see what was written and
    // not what m_table holds in memory.
    written.m_iWorkbookFormat = 3;
    ASSERT_TRUE(written.LoadWorkbook(Folder() + "loc.xml"));
    ASSERT_EQ(written.GetEntries().size(), expected.size());
    EXPECT_EQ(written.Find("Blue vase", {})->at(kLocLinkSlot), pics + "screen/Scene05Zoom/vase.png");
    EXPECT_EQ(written.Find("Obsolete text", {}), nullptr);
}

// The links are the program folder plus the layout's own path, backslashes kept and only the
// extension added; with an address the same picture becomes pics/screen/inventory/lamp.png.
TEST_F(LocalizationExport, WithoutDownloadAddressLinksStayLocalPaths)
{
    MakeGame("");
    StartUp();
    EXPECT_TRUE(m_table.m_strDownloadUrl.empty());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(hxRunExport(m_table, Folder()));
    // Ends the capture; the text itself is checked in the test above.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(EntryOf("Oil lamp")[kLocLinkSlot], Folder() + "screen\\inventory\\lamp.png");
    EXPECT_EQ(EntryOf("Old key")[kLocLinkSlot], Folder() + "screen\\Scene05Zoom\\key.jpg");
}

TEST_F(LocalizationExport, ImportChangesOnlyExactKeys)
{
    MakeGame();
    // Every language cell is filled, so that the test can tell which one the import takes. The key
    // is scrambled as the import expects it.
    const auto row = [](const std::string& key, const std::string& russian, const std::string& section) {
        return Row({ Cell(hxScrambleLocKey(key)), Cell("English"), Cell(russian), Cell("Deutsch"), Cell(section, 18) });
    };
    // The first row matches a key exactly, the second differs in case and lacks the "!", the third
    // has no entry.
    m_folder->Write("loc_rus.xml",
        Workbook(row("Play", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0", "menu_layout") +
            row("open the door", "\xD0\x94", "Common") + row("Unknown", "\xD0\x9D", "Common")));
    StartUp();
    ASSERT_TRUE(hxRunImport(m_table, Folder()));

    hxLocalization written;
    written.m_iWorkbookFormat = 3;
    ASSERT_TRUE(written.LoadWorkbook(Folder() + "loc.xml"));
    // The three entries of MakeGame: unlike the export, the import also keeps "Obsolete text",
    // which no source names.
    ASSERT_EQ(written.GetEntries().size(), 3u);
    const hxLocEntry& play = *written.Find("Play", {});
    // Only the Russian cell is taken: its eight UTF-8 bytes become four, while "English" and
    // "Deutsch" from the row are ignored.
    EXPECT_EQ(play[hxLocLanguageSlot(1)], "\xC8\xE3\xF0\xE0");
    EXPECT_EQ(play[hxLocLanguageSlot(2)], "Spielen");
    EXPECT_EQ(play[hxLocLanguageSlot(0)], "");
    // A loose key match receives nothing; an unknown key adds nothing.
    EXPECT_EQ(written.Find("Open the door!", {})->at(hxLocLanguageSlot(1)), "\xCE\xF2\xEA\xF0\xEE\xE9");
    EXPECT_EQ(written.Find("Unknown", {}), nullptr);
}

TEST_F(LocalizationExport, RefusalsLeaveTheWorkbookAsItWas)
{
    // `spoil` changes one thing in a finished game, and `import` chooses the tool that must then
    // refuse.
    struct Case {
        const char* what;
        std::function<void(TestSupport::TempFolder&)> spoil;
        bool import;
    };
    namespace fs = std::filesystem;
    // MakeGame never writes "loc_rus.xml", so the case of the missing file has nothing to spoil.
    const Case cases[] = {
        { "no source folder set", [](auto& f) { f.Write("game.ini", "[Game]\nLanguage=0\n"); }, false },
        { "missing source folder", [](auto& f) { fs::remove_all(f.Path() / "src"); }, false },
        { "no source file", [](auto& f) {
              fs::remove(f.Path() / "src/Scene05.cpp");
              fs::remove(f.Path() / "src/ui/Menu.cpp");
          }, false },
        { "no layout file", [](auto& f) {
              for (const char* layout : { "Scene05Zoom/layout.xml", "inventory/layout.xml",
                       "inventory/items/layout.xml", "menu/layout.xml" })
                  fs::remove(f.Path() / "screen" / layout);
          }, false },
        { "unreadable workbook, export", [](auto& f) { f.Write("loc.xml", "<Workbook><Worksheet"); }, false },
        { "unreadable workbook, import", [](auto& f) { f.Write("loc.xml", "<Workbook><Worksheet"); }, true },
        { "workbook of another root, export", [](auto& f) { f.Write("loc.xml", "<Book />"); }, false },
        { "missing loc_rus.xml", [](auto&) {}, true },
        { "broken loc_rus.xml", [](auto& f) { f.Write("loc_rus.xml", "<Workbook><Worksheet"); }, true },
        { "loc_rus.xml without a table", [](auto& f) {
              f.Write("loc_rus.xml", "<Workbook><Worksheet ss:Name=\"LocKit\" /></Workbook>");
          }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        MakeGame();
        c.spoil(*m_folder);
        // The files changed after MakeGame set up the store, so it is set up once more on the
        // spoiled folder.
        Glim::GroupFileStore::Init(Folder());
        // Read after the spoiling: an unreadable workbook must also stay exactly as it is.
        const std::string before = m_folder->Read("loc.xml");
        StartUp();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.import ? hxRunImport(m_table, Folder()) : hxRunExport(m_table, Folder()));
        // No "Exporting..." means that the export refused before it began its work.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(m_folder->Read("loc.xml"), before);
    }
}

// Here the input is good and the writing fails, in contrast to the refusals above.
TEST_F(LocalizationExport, FailedWritesAreReported)
{
    MakeGame();
    StartUp();
    // A folder where a file should go cannot be written over.
    std::filesystem::create_directory(m_folder->Path() / "loc.ini");
    EXPECT_FALSE(hxRunExportIni(m_table, Folder(), 0));
    std::filesystem::remove(m_folder->Path() / "loc.ini");
    // The same table succeeds once the folder is out of the way, so the failed attempt did not
    // spoil it.
    EXPECT_TRUE(hxRunExportIni(m_table, Folder(), 0));
    EXPECT_FALSE(m_folder->Read("loc.ini").empty());

    // Done after StartUp, so the table already holds its entries and only the writing meets the
    // folder.
    std::filesystem::remove(m_folder->Path() / "loc.xml");
    std::filesystem::create_directory(m_folder->Path() / "loc.xml");
    // A readable workbook without rows, so that the import below is not refused for a missing
    // file.
    m_folder->Write("loc_rus.xml", Workbook(""));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(hxRunExport(m_table, Folder()));
    // The line was printed, so the export got past its refusals and failed later.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exporting...\n");
    EXPECT_FALSE(hxRunImport(m_table, Folder()));
}

} // namespace
