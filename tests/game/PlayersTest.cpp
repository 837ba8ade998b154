// The name entry and the player selection: the character and text rules,
// the one name check for every source, the profile list, and renaming and
// deleting the current player.

#include "MenuTestSupport.h"

#include "engine/widgets/hxEditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "game/PlayerName.h"

namespace PlayersCases {

using MenuTest::MenuFixture;

// The tests drive the menu by widget name and then check three places: the dialogs, the player
// held in memory and the files in the save folder. Field() and List() search on each call and give
// null while their layout is not loaded, so a test has to open the right dialog before it uses
// them.
class Players : public MenuFixture {
protected:
    TLogin& Login() { return Menu().GetLogin(); }
    TSelPlr& Selection() { return Menu().GetSelPlr(); }
    hxEditWidget* Field() { return dynamic_cast<hxEditWidget*>(Find("LoginName")); }
    Glim::ListWidget* List() { return dynamic_cast<Glim::ListWidget*>(Find("PlayersList")); }
    // Returns the texts in list order. A missing list and an empty one both give an empty vector,
    // so a test that has to tell them apart needs another check.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        if (Glim::ListWidget* list = List()) {
            for (int i = 0; i < list->GetLineCount(); ++i)
                lines.push_back(list->GetLineText(i));
        }
        return lines;
    }
    // Types into the name field as keys would.
    void Type(std::string_view text)
    {
        // The field is looked up again for each character, because a key can unload its layout. A
        // carriage return that confirms the entry may therefore only come last: another character
        // after it would go through a null pointer.
        for (char c : text)
            Field()->KeyChar(c);
    }
    // The save folder outlives the restart. A test that writes "game.ini" by hand calls this
    // afterwards, since the recorded player is taken up at the start.
    void Restart()
    {
        StopApp();
        StartApp();
    }
    // An empty result stands for no current player.
    std::string Name()
    {
        std::string name;
        Menu().GetPlayerName(name);
        return name;
    }
};

TEST_F(Players, WelcomeTypedNameIsNormalisedAndBecomesFirstPlayer)
{
    Login().Show(TLogin::kModeWelcome);
    ASSERT_NE(Field(), nullptr);
    EXPECT_EQ(Field()->m_sText, TLogin::GetPlaceholder());
    Type("Ann  Lee ");   // the first key replaces the selected placeholder
    EXPECT_EQ(Field()->m_sText, "Ann  Lee ");
    Click("LoginOnOK");
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    // The field keeps the raw text until OK. Then the two inner blanks become one and the trailing
    // one goes, so nine typed characters give the seven of "Ann Lee", which also names the files.
    EXPECT_EQ(Name(), "Ann Lee");
    EXPECT_EQ(DiskPlayerName(), "Ann Lee");
    EXPECT_TRUE(SaveFileExists("Ann Lee_se.xml"));
    EXPECT_TRUE(SaveFileExists("Ann Lee_ce.xml"));
    // With a current player the welcome entry shows nothing.
    Login().Show(TLogin::kModeWelcome);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
}

TEST_F(Players, WelcomeMakesTheFilesWhileNoPlayerIsRecorded)
{
    struct Case {
        const char* name;
        const char* gameIni;  // null: no file
    };
    const Case cases[] = {
        {"no game.ini", nullptr},
        // The end of the first intro wrote its flag before the entry opened.
        {"only the intro's flag", "[Game]\nIntro1OncePlayed=1\n"},
        {"an empty player", "[Game]\nPlayerName=\n"},
        // A name that is no player's, refused at start.
        {"a refused player", "[Game]\nPlayerName=../x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, otherwise the files made for "Bob" in the case
        // before would satisfy the checks below.
        std::filesystem::remove_all(SaveFolder());
        if (c.gameIni != nullptr)
            WriteSaveFile("game.ini", c.gameIni);
        // The store caches settings by path and does not see files removed or rewritten behind its
        // back. A remembered "PlayerName" of "Bob" would count as a current player, the welcome
        // entry would stay closed and Type would find no field.
        for (const char* file : {"game.ini", "Bob.ini"})
            Glim::IniStore::Forget(Game::GetSaveFolder() + file);
        Restart();
        Login().Show(TLogin::kModeWelcome);
        Type("Bob");
        Click("LoginOnOK");
        EXPECT_EQ(Name(), "Bob");
        EXPECT_TRUE(SaveFileExists("Bob_se.xml"));
        EXPECT_TRUE(SaveFileExists("Bob_ce.xml"));
        EXPECT_TRUE(SaveFileExists("Bob.ini"));
        EXPECT_EQ(TSelPlr::ListProfiles(), std::vector<std::string>{"Bob"});
    }
}

TEST_F(Players, TwelveCharactersAndNoMore)
{
    Login().Show(TLogin::kModeNewPlayer);
    Type("abcdefghijkl");
    EXPECT_EQ(Field()->m_sText, "abcdefghijkl");
    // The thirteenth key is dropped and the twelve characters before it stay as they were.
    Type("m");
    EXPECT_EQ(Field()->m_sText, "abcdefghijkl");
    EXPECT_TRUE(TLogin::IsAcceptableText("abcdefghijkl"));
    EXPECT_FALSE(TLogin::IsAcceptableText("abcdefghijklm"));
    EXPECT_FALSE(TLogin::IsAcceptableText("x" + TLogin::GetPlaceholder()));
}

TEST_F(Players, CharacterTable)
{
    struct Case {
        char c;
        bool accepted;
    };
    // Four control codes pass while tab and zero do not, so neither accepting nor refusing control
    // codes as a group would satisfy the table. The casts are needed because 0xE9 and 0xC0 do not
    // fit a signed char, and braces refuse a narrowing constant.
    for (const Case& c : {Case{'A', true}, Case{'z', true}, Case{'0', true}, Case{'9', true}, Case{' ', true},
                          Case{3, true}, Case{22, true}, Case{24, true}, Case{26, true}, Case{'-', false},
                          Case{'.', false}, Case{'_', false}, Case{'/', false}, Case{'\\', false},
                          Case{static_cast<char>(0xE9), false}, Case{static_cast<char>(0xC0), false},
                          Case{'\t', false}, Case{0, false}}) {
        // Traced as a number, since several of these characters do not print. Where char is
        // signed, 0xE9 shows as -23.
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(TLogin::IsAcceptableChar(c.c), c.accepted);
    }
}

TEST_F(Players, EnterInTheFieldIsOk)
{
    Login().Show(TLogin::kModeWelcome);
    Type("Cleo\r");   // OK unloads the field's layout from inside its own key handling
    Frame();
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_EQ(Find("LoginName"), nullptr);
    EXPECT_EQ(Name(), "Cleo");
}

TEST_F(Players, EverySourceOfANamePassesOneCheck)
{
    // Typed or pasted into the field: refused, nothing written, the dialog stays.
    for (const char* text : {"../x", "a/b", "x\\y", "a_b", " ", "a  b"}) {
        SCOPED_TRACE(text);
        Login().Show(TLogin::kModeNewPlayer);
        // Sets the whole text at once instead of sending keys. The key filter would drop a slash
        // before OK ever saw it, and here the check made by OK is what counts.
        Field()->SetText(text, true);
        Click("LoginOnOK");
        if (std::string(text) == "a  b") {
            // Blanks are normalised first: a usable name.
            EXPECT_FALSE(Loaded(TLogin::kLayout));
            continue;
        }
        EXPECT_TRUE(Loaded(TLogin::kLayout));
    }
    // Joined to the save folder, this name would lead to a file in the folder above it.
    EXPECT_FALSE(SaveFileExists("../x_se.xml"));

    // "PlayerName" of a hand-edited settings file: no player, one trace line.
    WriteSaveFile("game.ini", "[Game]\nPlayerName=../../etc\n");
    // Cleared just before the restart, so the message looked for below can only come from reading
    // the settings file again.
    m_trace.Clear();
    Restart();
    EXPECT_EQ(Name(), "");
    std::string path;
    Login().GetIniPath(path);
    EXPECT_EQ(path, "");
    EXPECT_NE(m_trace.Text().find("\"PlayerName\" is no usable player name"), std::string::npos);

    // A file name that could not have been typed names no profile.
    WriteSaveFile("x y!_se.xml");
    // The suffix is matched without regard to case, while the name keeps the spelling it has on
    // disk.
    WriteSaveFile("Dora_SE.XML");
    EXPECT_EQ(TSelPlr::ListProfiles(), (std::vector<std::string>{"Dora"}));

    // The path helper itself.
    EXPECT_EQ(Game::PlayerFilePath("/s/", "..", ".ini"), "");
    // The parts are simply joined, so the folder has to bring its own trailing slash. A refused
    // name gives an empty path instead of a partial one.
    EXPECT_EQ(Game::PlayerFilePath("/s/", "Ann Lee", ".ini"), "/s/Ann Lee.ini");
}

TEST_F(Players, RenameTable)
{
    WriteSaveFile("Anna_se.xml");
    WriteSaveFile("Bob_se.xml");
    struct Case {
        const char* newName;
        bool accepted;
    };
    // Names are compared without regard to case, and the renamed profile counts too: "anna" is
    // refused because of "Anna" itself. Only the exact old name passes, as a rename that changes
    // nothing.
    for (const Case& c : {Case{"anna", false}, Case{"BOB", false}, Case{"Bob", false}, Case{"Anna", true}}) {
        SCOPED_TRACE(c.newName);
        // Without this the message from a refused row would still be in the trace when the
        // accepted row checks that it is absent.
        m_trace.Clear();
        Click("SelectPlayer");
        List()->SelectLine(0);   // "Anna"
        Click("SelPlr_Edit");
        EXPECT_EQ(Field()->m_sText, "Anna");
        // With nothing selected, a typed key adds to the old name; in the welcome entry the first
        // key replaces the text.
        EXPECT_FALSE(Field()->HasSelection());
        Field()->SetText(c.newName, true);
        Click("LoginRenameOnOK");
        EXPECT_EQ(Loaded(TLogin::kLayout), !c.accepted);
        EXPECT_EQ(m_trace.Text().find("Such profile already exists...") == std::string::npos, c.accepted);
        if (!c.accepted)
            Click("LoginRenameOnCancel");
    }
    EXPECT_TRUE(SaveFileExists("Anna_se.xml"));
}

TEST_F(Players, SelectionListsEachProfileOnce)
{
    WriteSaveFile("Anna_se.xml");
    WriteSaveFile("Anna_ce.xml");
    WriteSaveFile("bob_se.xml");
    WriteSaveFile("Bob_ce.xml");
    WriteSaveFile("bob.ini");
    // A player whose only save was set aside keeps the settings file.
    WriteSaveFile("Carl.ini");
    WriteSaveFile("Carl_se.xml.bad", "not a save");
    WriteSaveFile("notes.xml");
    WriteSaveFile("notes.txt");
    WriteSaveFile("game.ini", "[Game]\n");
    Click("SelectPlayer");
    // Profiles are told apart by exact spelling and sorted by character code, capitals first, so
    // "bob" comes after "Carl". The existence check below ignores case, which is why "carl" finds
    // "Carl".
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Anna", "Bob", "Carl", "bob"}));
    EXPECT_TRUE(TSelPlr::ProfileExists("carl"));
    EXPECT_FALSE(TSelPlr::ProfileExists("game"));
    EXPECT_FALSE(TSelPlr::ProfileExists("notes"));
    EXPECT_EQ(List()->m_iSelected, 0);
}

// A settings file left without its saves (the saves deleted by hand) is no
// player: not listed, and its name is free for a new player.
TEST_F(Players, ASettingsFileAloneIsNoProfile)
{
    WriteSaveFile("Anna_se.xml");
    WriteSaveFile("Dora.ini", "[Game]\nMusic Volume=40\n");
    Click("SelectPlayer");
    EXPECT_EQ(Lines(), std::vector<std::string>{"Anna"});
    EXPECT_FALSE(TSelPlr::ProfileExists("dora"));
    Click("SelPlr_New");
    Type("Dora");
    Click("LoginOnOK");
    EXPECT_EQ(m_trace.Text().find("Such profile already exists..."), std::string::npos);
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Anna", "Dora"}));
    EXPECT_TRUE(SaveFileExists("Dora_se.xml"));
}

TEST_F(Players, FifthProfileIsRefused)
{
    // Four profiles fill every slot, so the refusal comes before the name entry opens.
    for (const char* name : {"A_se.xml", "B_se.xml", "C_se.xml", "D_se.xml"})
        WriteSaveFile(name);
    Click("SelectPlayer");
    Click("SelPlr_New");
    EXPECT_FALSE(Loaded(TLogin::kLayout));
    EXPECT_NE(m_trace.Text().find("No empty profile slot exists."), std::string::npos);
}

TEST_F(Players, NewPlayerIsAddedAndSelectedButNotCurrent)
{
    WriteSaveFile("Anna_se.xml");
    Click("SelectPlayer");
    Click("SelPlr_New");
    Type("Eve");
    Click("LoginOnOK");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Anna", "Eve"}));
    EXPECT_EQ(List()->m_iSelected, 1);
    EXPECT_TRUE(SaveFileExists("Eve_se.xml"));
    // Creating a profile writes its files and selects its line, but only OK in the selection makes
    // it the current player.
    EXPECT_EQ(Name(), "");
    Click("SelPlr_OK");
    EXPECT_EQ(Name(), "Eve");
    EXPECT_EQ(DiskPlayerName(), "Eve");
    EXPECT_FALSE(Loaded(TSelPlr::kLayout));
}

TEST_F(Players, DeletingTheLastProfileAsksForANewOne)
{
    WriteSaveFile("Anna_se.xml");
    WriteSaveFile("Anna_ce.xml");
    WriteSaveFile("Anna.ini", "[Game]\nDifficulty=2\n");
    Click("SelectPlayer");
    Click("SelPlr_Delete");
    EXPECT_EQ(Property("YN_TextDelPlr", "Visible"), "1");
    EXPECT_EQ(Property("YN_Text", "Text"), "Anna");
    Click("YN_Yes");
    EXPECT_FALSE(SaveFileExists("Anna_se.xml"));
    EXPECT_FALSE(SaveFileExists("Anna_ce.xml"));
    EXPECT_FALSE(SaveFileExists("Anna.ini"));
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Login().IsOpen());
    EXPECT_EQ(Login().GetMode(), TLogin::kModeNewPlayer);
}

TEST_F(Players, RenamingTheCurrentPlayerKeepsItCurrent)
{
    WriteSaveFile("Anna_se.xml", "<GameApp version=\"18\" />");
    WriteSaveFile("Anna_ce.xml");
    WriteSaveFile("Anna.ini", "[Game]\nDifficulty=2\n");
    WriteSaveFile("Bob_se.xml");
    WriteSaveFile("game.ini", "[Game]\nPlayerName=Anna\n");
    Restart();
    // The settings are in the store's cache before the rename.
    EXPECT_EQ(Glim::IniStore::GetInt("Game", "Difficulty", 0, Game::GetSaveFolder() + "Anna.ini"), 2);
    Click("SelectPlayer");
    ASSERT_EQ(List()->m_iSelected, 0);
    Click("SelPlr_Edit");
    // The rename belongs to the profile chosen when the entry opened. If it followed the
    // selection, "Bob" would be renamed instead of "Anna".
    List()->SelectLine(1);   // the selection moves while the name is typed
    Field()->SetText("Anne", true);
    Click("LoginRenameOnOK");

    EXPECT_EQ(Lines(), (std::vector<std::string>{"Anne", "Bob"}));
    EXPECT_TRUE(SaveFileExists("Anne_se.xml"));
    EXPECT_TRUE(SaveFileExists("Anne_ce.xml"));
    EXPECT_TRUE(SaveFileExists("Anne.ini"));
    EXPECT_TRUE(SaveFileExists("Bob_se.xml"));
    EXPECT_FALSE(SaveFileExists("Anna_se.xml"));
    EXPECT_EQ(Name(), "Anne");
    EXPECT_EQ(DiskPlayerName(), "Anne");
    EXPECT_EQ(Glim::IniStore::GetInt("Game", "Difficulty", 0, Game::GetSaveFolder() + "Anne.ini"), 2);
    // The next automatic save writes the renamed profile, not the old one.
    Menu().SaveProfile();
    EXPECT_FALSE(SaveFileExists("Anna.ini"));
    EXPECT_EQ(DiskPlayerName(), "Anne");
}

TEST_F(Players, DeletingTheCurrentPlayerClearsIt)
{
    WriteSaveFile("Anna_se.xml");
    WriteSaveFile("Bob_se.xml");
    WriteSaveFile("game.ini", "[Game]\nPlayerName=Anna\n");
    Restart();
    Click("SelectPlayer");
    EXPECT_EQ(List()->m_iSelected, 0);
    Click("SelPlr_Delete");
    Click("YN_Yes");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Bob"}));
    EXPECT_EQ(Name(), "");
    EXPECT_EQ(DiskPlayerName(), "");
    std::string path;
    Login().GetSavePath(path);
    EXPECT_EQ(path, "");
    // With no current player the save has no path to write to. A name still held in memory would
    // bring the deleted files back.
    Menu().SaveProfile();
    EXPECT_FALSE(SaveFileExists("Anna_se.xml"));
}

} // namespace
