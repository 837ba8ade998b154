// The achievement, collectible and morphing words, the achievements and
// collectibles dialogs, the extras menu and the more-games page.

#include "PlayRoadTestSupport.h"

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "framework/widgets/WidgetManager.h"
#include "engine/localisation/hxLocalization.h"
#include "game/SceneMembers.h"
#include "platform/system/Shell.h"
#include "storage/TextConversion.h"

namespace ExtrasCases {

using GameTest::AnimationOf;
using GameTest::LayoutText;
using GameTest::W;

// Checks the flag words for achievements, collectibles and morphing items, the two dialogs that
// show them, the pages of the extras menu and the more-games page. The fixture writes small
// layouts and animations holding little more than the widgets the tests look at, then lays the
// main menu under the extras. Tests set flags in the app or write the profile, drive the dialogs
// through registered callbacks, and step time with Frame to carry page transitions along. Results
// are read from widget properties, the profile, the documents folder and the recorded launches.
constexpr const char* kMusicLayout = "screen\\dlg_music\\layout.xml";

class Extras : public PlayRoadTest::DialogFixture {
protected:
    void SetUp() override
    {
        // The recorder is in place before the base starts and is removed after the base ends, so
        // no test starts a real program.
        m_oldLauncher = Platform::SetProgramLauncher([this](const std::vector<std::string>& arguments) {
            m_launches.push_back(arguments);
            return true;
        });
        DialogFixture::SetUp();
        // The flag words are written to the profile only while a player is named; with an empty
        // name no file appears.
        SetPlayer("Ann");
        LayMenu();
    }
    // The main menu beneath the extras: its back button, which the menu's
    // way into them shows, is their way back.
    void LayMenu()
    {
        ASSERT_TRUE(g_pLayoutManager->LoadLayout(TMenu::kLayout, true));
        hxWidget* back = Find("MENU_BackButton");
        ASSERT_NE(back, nullptr);
        // The layout has the button hidden, and these tests open the extras directly instead of
        // through the menu.
        back->SetProperty("Visible", "1", 0);
    }
    void TearDown() override
    {
        DialogFixture::TearDown();
        Platform::SetProgramLauncher(m_oldLauncher);
    }

    void PrepareProgramFolder(const std::filesystem::path& folder) override
    {
        // The base writes its files first, so the ones below replace those of the same name.
        DialogFixture::PrepareProgramFolder(folder);
        GameTest::W back = GameTest::WayOn("TextLabel", "MENU_BackButton");
        back.values.insert(back.values.end(), {{"Left", "40"}, {"Top", "680"}, {"Visible", "0"}});
        m_program.Write("screen/mainmenu/layout.xml",
                        LayoutText({{"TextLabel", "LOGO"}, {"TextLabel", "MENU_playername"}, back}));
        m_program.Write("screen/dlg_extras/layout.xml", LayoutText({{"TextLabel", "EXTRAS_home"}}));
        // The home page's Left is 10 when the page is away and 0 when it is in place, so a test
        // can read from it how far a transition has come.
        m_program.Write("screen/dlg_extras/extras_change.xml", AnimationOf("EXTRAS_home", 10));
        // The lock is written visible, so that finding it hidden proves that opening the page hid
        // it.
        m_program.Write("screen/dlg_music/layout.xml",
                        LayoutText({{"TextLabel", "MUSIC_page"}, {"TextLabel", "EXTRAS_lock", {{"Visible", "1"}}}}));
        m_program.Write("screen/dlg_music/music_change.xml", AnimationOf("MUSIC_page", 10));
        m_program.Write("screen/dlg_wallpapers/layout.xml", LayoutText({{"TextLabel", "WALLPAPERS_page"}}));
        m_program.Write("screen/dlg_concepts/layout.xml", LayoutText({{"TextLabel", "CONCEPTS_page"}}));
        m_program.Write("screen/dlg_concepts/arr_forw_7.xml", AnimationOf("CONCEPTS_page", 5));
        m_program.Write("screen/dlg_story/layout.xml",
                        LayoutText({{"TextLabel", "statue_01"}, {"TextLabel", "statue_02"},
                                    {"TextLabel", "STORY_description"}, {"TextLabel", "STORY_description_back"}}));
        // Holds only some of the numbered icons, so the dialog must cope with numbers that have no
        // widget.
        m_program.Write("screen/dlg_achievements/layout.xml",
                        LayoutText({{"TextLabel", "ACHIEVEMENT_icon1"}, {"TextLabel", "ACHIEVEMENT_icon2"},
                                    {"TextLabel", "ACHIEVEMENT_icon10"}, {"TextLabel", "ACHIEVEMENT_icon14"},
                                    {"TextLabel", "ACHIEVEMENT_m_1"}, {"TextLabel", "ACHIEVEMENT_m_2"},
                                    {"TextLabel", "ACHIEVEMENT_counter_01"}, {"TextLabel", "ACHIEVEMENT_counter_02"},
                                    {"TextLabel", "ACHIEVEMENT_counter_01_text"},
                                    {"TextLabel", "ACHIEVEMENT_counter_02_text"},
                                    {"TextLabel", "ACHIEVEMENT_animal_01"}, {"TextLabel", "ACHIEVEMENT_animal_02"},
                                    {"TextLabel", "ACHIEVEMENT_animal_03"}, {"TextLabel", "ACHIEVEMENT_Seeker"},
                                    {"TextLabel", "ACHIEVEMENT_description"},
                                    {"TextLabel", "ACHIEVEMENT_description_back"},
                                    GameTest::WayOn("TextLabel", "DlgAchieve_close")}));
        // Number 64 is one past the last valid collectible; its widget is here to show that it
        // stays hidden.
        m_program.Write("screen/dlg_collectibles/layout.xml",
                        LayoutText({{"TextLabel", "COLLECTIBLE_icon4"}, {"TextLabel", "COLLECTIBLE_icon5"},
                                    {"TextLabel", "COLLECTIBLE_u_icon4"}, {"TextLabel", "COLLECTIBLE_u_icon5"},
                                    {"TextLabel", "COLLECTIBLE_Target_icon4"},
                                    {"TextLabel", "COLLECTIBLE_Target_icon5"}, {"TextLabel", "COLLECTIBLE_u_icon64"},
                                    GameTest::WayOn("TextLabel", "DlgCollect_close")}));
        // Only pop-ups 1 and 2 exist, matching flags 0x2 and 0x4.
        for (int i = 1; i <= 2; ++i) {
            const std::string n = std::to_string(i);
            m_program.Write("screen/AchievementReached/layout" + n + ".xml",
                            LayoutText({{"TextLabel", ("POPUP_" + n).c_str()}}));
            m_program.Write("screen/AchievementReached/show" + n + ".xml", AnimationOf(("POPUP_" + n).c_str(), 5));
        }
        // The text differs by size, so a test can tell which source went into which saved file.
        // The source names end in _l0, the saved names do not.
        for (const char* size : {"1024x768", "1280x768"})
            m_program.Write(std::string("Extras_Wallpapers/wallpaper_3_") + size + "_l0.jpg",
                            std::string("picture ") + size);
        m_program.Write("screen/More_Games/layout.xml",
                        LayoutText({{"TextLabel", "MORE_back"}, GameTest::WayOn("TextLabel", "MOREGAMES_EXIT_TO_MENU")}));
        m_program.Write("screen/More_Games/loop_light.xml", AnimationOf("MORE_back", 30));
        // The space and the semicolon in the first address show whether it reaches the launcher in
        // one piece.
        m_program.Write("game.ini", "[Game]\nQVR1_URL=https://example.org/a b;c\nNRX1_URL=\n");
    }

    // The docs folder does not exist at the start; a save has to create it along with the one
    // below.
    std::filesystem::path ExtrasFolder() const { return m_documents.Path() / "docs" / "Velmora"; }
    TExtras& ExtrasMenu() { return Menu().m_Extras; }
    double Left(const char* widget) { return std::stod(Property(widget, "Left")); }
    // The handlers for numbered widgets need to know which one was meant, so the event carries the
    // widget as its sender. A failed assertion here leaves only this helper, not the test.
    void Hover(const char* callback, const char* widget)
    {
        hxWidgetEvent event;
        event.sender = Find(widget);
        ASSERT_NE(event.sender, nullptr) << widget;
        hxRegisterCallback::Run(callback, &event);
    }
    void OpenPage(int page)
    {
        ExtrasMenu().Show();
        // A transition takes about 300 milliseconds, so 400 ends it; a page button pressed earlier
        // would cut it short.
        Frame(400);
        ExtrasMenu().PageButton(page);
        Frame(400);
    }

    TestSupport::TempFolder m_documents;
    // Built from m_documents, so it must be declared after it.
    GameTest::ScopedEnv m_documentsDir{"XDG_DOCUMENTS_DIR", (m_documents.String() + "/docs").c_str()};
    Platform::ProgramLauncher m_oldLauncher;
    std::vector<std::vector<std::string>> m_launches;
};

// ---------------------------------------------------------------------------
// The words.

TEST_F(Extras, UnlockingShowsEachNewBitOnceSideBySide)
{
    // Bits 1 and 2 stand for pop-ups 1 and 2: two sounds are played, and the second pop-up is
    // moved 150 to the right of the first.
    m_app->UnlockAchievements(0x2 | 0x4);
    EXPECT_EQ(CountSound("SE_new_achievement"), 2);
    EXPECT_EQ(Property("POPUP_1", "OffsetLeft").substr(0, 4), "0.00");
    EXPECT_EQ(Property("POPUP_2", "OffsetLeft").substr(0, 6), "150.00");
    EXPECT_EQ(ProfileKey("Data1"), "6");

    // The bit is already set, so there is no further sound and the stored value stays 6.
    m_app->UnlockAchievements(0x4);
    EXPECT_EQ(CountSound("SE_new_achievement"), 2);
    EXPECT_TRUE(Loaded("screen\\AchievementReached\\layout1.xml"));   // nothing cleared: nothing new
    EXPECT_EQ(ProfileKey("Data1"), "6");

    // The 99 on disk is not read back: even with no new bit the word in memory, 6, is written over
    // it.
    WriteProfile("[Game]\nData1=99\n");
    m_app->UnlockAchievements(0);
    EXPECT_EQ(ProfileKey("Data1"), "6");   // rewritten from memory

    // Clearing the pop-ups loads nothing that was not there.
    EXPECT_EQ(g_pAnimationManager->Find("screen\\AchievementReached\\show16.xml"), nullptr);

    // Without a player the flags still grow in memory, 6 | 8 = 0xE, but nothing is saved.
    SetPlayer("");
    m_app->UnlockAchievements(0x8);
    EXPECT_EQ(m_app->m_iAchievementFlags, 0xE);
    EXPECT_FALSE(SaveFileExists(".ini"));
}

TEST_F(Extras, CollectibleAndMorphingNumbers)
{
    // Numbers from 32 up go into the second word: 40 - 32 = 8, so bit 8 is set and the profile
    // holds 256.
    m_app->SetCollectibleFound(40);
    EXPECT_EQ(m_app->m_iCollectibleFlags1, 1 << 8);
    EXPECT_TRUE(m_app->IsCollectibleFound(40));
    EXPECT_EQ(ProfileKey("m_iCollectibleFlags1"), "256");
    EXPECT_EQ(ProfileKey("m_iCollectibleFlags0"), "0");
    // The last valid number, 63, is the top bit of the second word and makes that int negative;
    // the joined 64-bit value must hold just the two bits.
    m_app->SetCollectibleFound(63);
    EXPECT_EQ(m_app->ReadCollectibleFlags(), (1ull << 63) | (1ull << 40));   // joined as unsigned

    // Numbers outside 0 to 63 are ignored, both when a piece is found and when it is placed.
    for (int n : {64, -1, -33}) {
        SCOPED_TRACE(n);
        m_app->SetCollectibleFound(n);
        m_app->SetCollectibleSetFound(n);
        EXPECT_FALSE(m_app->IsCollectibleFound(n));
    }
    // The second found word is left out, as it still holds 40 and 63 from above.
    EXPECT_EQ(m_app->m_iCollectibleFlags0, 0);
    EXPECT_EQ(m_app->m_iCollectibleSetFlags0 | m_app->m_iCollectibleSetFlags1, 0);

    // There is a single morphing word, so 33 wraps round to bit 1 and gives 2, while a negative
    // number changes nothing.
    m_app->SetMorphingFound(33);
    EXPECT_EQ(m_app->m_iMorphingFlags, 0x2);
    m_app->SetMorphingFound(-1);
    EXPECT_EQ(m_app->m_iMorphingFlags, 0x2);
    EXPECT_EQ(ProfileKey("m_iMorphingFlags"), "2");
    // The digits start at index 18, after "COLLECTIBLE_u_icon"; a number too large for an int is
    // held at INT_MAX.
    EXPECT_EQ(Game::NumberAfter("COLLECTIBLE_u_icon99999999999", 18), INT_MAX);
}

TEST_F(Extras, AfterANewGameTheDialogsStillShowTheProfile)
{
    m_app->UnlockAchievements(0x2);
    // Clears the word in memory but not the profile, which the dialog reads: Data1 is still 2, so
    // icon 1 shows.
    m_app->ResetGame();
    EXPECT_EQ(m_app->m_iAchievementFlags, 0);
    Menu().m_DlgAchieve.Show();
    EXPECT_EQ(Property("ACHIEVEMENT_icon1", "Visible"), "1");
    EXPECT_EQ(Property("ACHIEVEMENT_icon2", "Visible"), "0");
}

// ---------------------------------------------------------------------------
// The dialogs.

TEST_F(Extras, AchievementsDialogShowsBitsCountersAndAnimals)
{
    // Data1=2 has only bit 1, for icon 1, and the morphing word 4 has only bit 2, for
    // ACHIEVEMENT_m_2. Icons 10 and 14 show although Data1 has no bit for them.
    WriteProfile("[Game]\nData1=2\nm_iMorphingFlags=4\n");
    m_app->m_iAchievementMGNoSkip = 7;
    m_app->m_iAchievementHONoHint = 3;
    ASSERT_TRUE(SetSceneMember("Screen_02.m_iCurState", 2));
    Menu().m_DlgAchieve.Show();
    EXPECT_TRUE(Menu().m_DlgAchieve.m_bShown);
    for (const auto& [widget, visible] :
         {std::pair{"ACHIEVEMENT_icon1", "1"}, std::pair{"ACHIEVEMENT_icon2", "0"}, std::pair{"ACHIEVEMENT_icon10", "1"},
          std::pair{"ACHIEVEMENT_icon14", "1"}, std::pair{"ACHIEVEMENT_m_1", "0"}, std::pair{"ACHIEVEMENT_m_2", "1"},
          std::pair{"ACHIEVEMENT_animal_01", "0"}, std::pair{"ACHIEVEMENT_animal_02", "1"},
          std::pair{"ACHIEVEMENT_animal_03", "0"}}) {
        EXPECT_EQ(Property(widget, "Visible"), visible) << widget;
    }
    EXPECT_EQ(Property("ACHIEVEMENT_counter_01", "Text"), "7");
    EXPECT_EQ(Property("ACHIEVEMENT_counter_02", "Text"), "3");
    EXPECT_EQ(Property("ACHIEVEMENT_counter_02_text", "Text"), "/ 10");
    Click("DlgAchieveClose");
    EXPECT_FALSE(Loaded(TDlgAchieve::kLayout));
    EXPECT_FALSE(Menu().m_DlgAchieve.m_bShown);
}

TEST_F(Extras, CollectiblesDialogPlacesTheMatchingPieceOnly)
{
    m_app->SetCollectibleFound(5);
    // Out of range and therefore ignored, which is why piece 64 stays hidden below.
    m_app->SetCollectibleFound(64);
    Menu().m_DlgCollect.Show();
    EXPECT_EQ(Property("COLLECTIBLE_u_icon5", "Visible"), "1");
    EXPECT_EQ(Property("COLLECTIBLE_u_icon4", "Visible"), "0");
    EXPECT_EQ(Property("COLLECTIBLE_u_icon64", "Visible"), "0");

    // Nothing is held yet, so the place answers with a hint.
    Hover("DlgCollectInsertPlace", "COLLECTIBLE_Target_icon5");
    EXPECT_TRUE(HintShown("Stained-glass window misses some parts."));

    Hover("DlgCollectTakeItem", "COLLECTIBLE_u_icon5");
    ASSERT_EQ(m_app->m_Cursor.GetAttachedItem(), Find("COLLECTIBLE_u_icon5"));
    // Place 4 does not match piece 5: the piece stays on the pointer and no sound is played.
    Hover("DlgCollectInsertPlace", "COLLECTIBLE_Target_icon4");
    EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), Find("COLLECTIBLE_u_icon5"));
    EXPECT_EQ(CountSound("SE_HOFound"), 0);

    // The matching place takes the piece: the pointer is emptied, the loose piece hidden and the
    // place closed to clicks, while place 4 stays open.
    Hover("DlgCollectInsertPlace", "COLLECTIBLE_Target_icon5");
    EXPECT_EQ(CountSound("SE_HOFound"), 1);
    EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), nullptr);
    EXPECT_EQ(Property("COLLECTIBLE_icon5", "Color").find("0x"), 0u);
    EXPECT_EQ(Property("COLLECTIBLE_u_icon5", "Visible"), "0");
    EXPECT_EQ(Property("COLLECTIBLE_Target_icon5", "IgnoreMouseClicks"), "1");
    EXPECT_EQ(Property("COLLECTIBLE_Target_icon4", "IgnoreMouseClicks"), "0");
    // Piece 5 is bit 5 of the first word, 1 << 5 = 32.
    EXPECT_EQ(ProfileKey("m_iCollectibleSetFlags0"), "32");
}

TEST_F(Extras, ClosingWithAPieceHeldEmptiesThePointerFirst)
{
    m_app->SetCollectibleFound(4);
    Menu().m_DlgCollect.Show();
    // The pointer now holds a widget of the dialog's own layout, so it must let go before that
    // layout is unloaded.
    Hover("DlgCollectTakeItem", "COLLECTIBLE_u_icon4");
    ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
    Click("DlgCollectClose");
    EXPECT_FALSE(Loaded(TDlgCollect::kLayout));
    EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), nullptr);
    Frames(3);   // the cursor's update touches no freed widget (ASan)
}

TEST_F(Extras, LeavingTheCollectiblesPageWithAPieceHeldEmptiesThePointer)
{
    m_app->SetCollectibleFound(4);
    OpenPage(6);
    Menu().m_DlgCollect.Refresh();
    Hover("DlgCollectTakeItem", "COLLECTIBLE_u_icon4");
    ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
    // The same rule on another way out: here the layout goes when the transition ends, not through
    // the dialog's close button.
    ExtrasMenu().Back();
    Frame(400);
    EXPECT_FALSE(Loaded(TDlgCollect::kLayout));
    EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), nullptr);
    Frames(3);
}

TEST_F(Extras, ASecondMenuFindsItsOwnNames)
{
    StopApp();
    StartApp();
    // SetUp named the player and laid the menu for the first app only, so both are done again.
    SetPlayer("Ann");
    LayMenu();
    // A name left registered by the first menu would reach a dead dialog.
    Menu().m_DlgAchieve.Show();
    Click("DlgAchieveClose");
    EXPECT_FALSE(Loaded(TDlgAchieve::kLayout));
    Menu().m_DlgCollect.Show();
    Click("DlgCollectClose");
    EXPECT_FALSE(Menu().m_DlgCollect.m_bShown);
    Menu().m_MoreGames.Show();
    Click("MOREGAMES_EXIT_TO_MENU");
    EXPECT_FALSE(Loaded(TMoreGames::kLayout));
    ExtrasMenu().Show();
    Frame(400);
    Click("EXTRAS_Button_Music");
    EXPECT_EQ(ExtrasMenu().m_iPage, 3);
}

// ---------------------------------------------------------------------------
// The extras menu.

TEST_F(Extras, HomeFadesInAndBackWaitsForTheTransition)
{
    ExtrasMenu().Show();
    EXPECT_NEAR(Left("EXTRAS_home"), 10.0, 1e-3);
    // Pressed while the page is still coming in, so it is ignored and the page number stays 1.
    Click("MenuBackClicked");
    EXPECT_EQ(ExtrasMenu().m_iPage, 1);
    // Half of the 300 milliseconds: Left has gone from 10 to 5.
    Frame(150);
    EXPECT_NEAR(Left("EXTRAS_home"), 5.0, 0.1);
    Frame(200);
    EXPECT_NEAR(Left("EXTRAS_home"), 0.0, 1e-3);
    // Zero means that no transition is running, and so the next press of the back button is
    // accepted.
    EXPECT_EQ(ExtrasMenu().m_fChangeTime, 0.0f);
    Click("MenuBackClicked");
    // The page number changes at once; the layout is gone by the end of the transition.
    EXPECT_EQ(ExtrasMenu().m_iPage, 0);
    Frame(400);
    EXPECT_FALSE(Loaded(TExtras::kHomeLayout));
}

TEST_F(Extras, TheMusicPageIsUnloadedOnlyAfterTheWayBack)
{
    OpenPage(3);
    EXPECT_TRUE(Loaded(kMusicLayout));
    EXPECT_EQ(Property("EXTRAS_lock", "Visible"), "0");
    ExtrasMenu().Back();
    // 200 of about 300 milliseconds: the page is still moving out and needs its layout. The next
    // 200 pass the end.
    Frame(200);
    EXPECT_TRUE(Loaded(kMusicLayout));
    Frame(200);
    EXPECT_FALSE(Loaded(kMusicLayout));
}

TEST_F(Extras, APageButtonMidTransitionFinishesTheOneRunning)
{
    OpenPage(3);
    ExtrasMenu().Back();
    Frame(100);
    // The running transition is brought to its end at once, so the music layout is gone before any
    // more time passes.
    ExtrasMenu().PageButton(2);   // from home, while the music page is still leaving
    EXPECT_FALSE(Loaded(kMusicLayout));
    EXPECT_EQ(ExtrasMenu().m_iPage, 2);
    Frame(400);
    // The home page has moved out for page 2, which puts its Left at 10.
    EXPECT_NEAR(Left("EXTRAS_home"), 10.0, 1e-3);
}

TEST_F(Extras, WallpaperThreeGoesToDocumentsWhole)
{
    // The hint is compared with its English text.
    hxSetLanguage(0);
    OpenPage(2);
    Click("WALLPAPERS_Target_wallpaper_3");
    EXPECT_TRUE(HintShown("The wallpaper has been successfully saved in your Documents folder."));
    // Both files are read back whole, so a cut-off copy or swapped sizes would show.
    std::ifstream small(ExtrasFolder() / "wallpaper_3_1024x768.jpg", std::ios::binary);
    std::ifstream wide(ExtrasFolder() / "wallpaper_3_1280x768.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(small), {}), "picture 1024x768");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wide), {}), "picture 1280x768");
}

TEST_F(Extras, AFailedSaveSaysSoAndLeavesNoFile)
{
    // "Velmora" cannot be made: a file holds its name.
    std::filesystem::create_directories(ExtrasFolder().parent_path());
    // With a plain file in its place the folder cannot be created, and the save fails before any
    // picture is written.
    std::ofstream(ExtrasFolder()) << "x";
    Click("WALLPAPERS_Target_wallpaper_3");
    EXPECT_TRUE(HintShown("The file could not be saved in your Documents folder."));
    EXPECT_FALSE(HintShown("The wallpaper has been successfully saved in your Documents folder."));
    EXPECT_TRUE(m_trace.Text().find("TExtras: a file could not be saved") != std::string::npos);
    // Clears the way, so that the next part can make a real folder there.
    std::filesystem::remove(ExtrasFolder());

    // One file of the two cannot be put in place: no message of success and
    // no half-written file or temporary left.
    std::filesystem::create_directories(ExtrasFolder() / "wallpaper_3_1024x768.jpg" / "taken");
    // A folder that is not empty has the first picture's name and cannot be replaced by a file;
    // the second picture can still be saved.
    Click("WALLPAPERS_Target_wallpaper_3");
    EXPECT_FALSE(HintShown("The wallpaper has been successfully saved in your Documents folder."));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ExtrasFolder()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"wallpaper_3_1024x768.jpg", "wallpaper_3_1280x768.jpg"}));

    // A file missing from the data is a failure too.
    Click("EXTRAS_Music_save1");
    // The fixture writes no music track, so there is nothing to copy.
    EXPECT_FALSE(HintShown("The music track has been successfully saved in your Documents folder."));
    EXPECT_FALSE(std::filesystem::exists(ExtrasFolder() / "Velmora - Intro 1.mp3"));
}

TEST_F(Extras, ConceptForwardStaysOnTheLastPicture)
{
    OpenPage(4);
    // More clicks than there are steps; the index stops at 7 and the extra ones do nothing.
    for (int i = 0; i < 8; ++i)
        Click("CONCEPTS_arr_forw");
    EXPECT_EQ(ExtrasMenu().m_iConceptIndex, 7);
    // Find does not load, so a result shows that the step to the last picture asked for its
    // animation.
    EXPECT_NE(g_pAnimationManager->Find("screen\\dlg_concepts\\arr_forw_7.xml"), nullptr);
    ExtrasMenu().Back();
    Frame(400);
    // Leaving the page sets the index back to 1.
    EXPECT_EQ(ExtrasMenu().m_iConceptIndex, 1);
}

TEST_F(Extras, TooltipsTellWhatTheProfileHolds)
{
    // Morphing word 7 has three bits set, giving 3/15. Character word 4 has only bit 2 set, so
    // statue 2 is known and statue 1 is not.
    WriteProfile("[Game]\nm_iMorphingFlags=7\nm_iCharacterFlags=4\n");
    OpenPage(5);
    Hover("ACHIEVEMENT_morph_enter", "ACHIEVEMENT_Seeker");
    EXPECT_EQ(Property("ACHIEVEMENT_description", "Text"), "Morphing items found: 3/15");
    EXPECT_EQ(Property("ACHIEVEMENT_description_back", "Visible"), "1");
    // The same widget gets another text here: the callback decides which kind of tooltip it is.
    Hover("ACHIEVEMENT_ICON_enter", "ACHIEVEMENT_Seeker");
    EXPECT_EQ(Property("ACHIEVEMENT_description", "Text"), "Completing one hidden-objects screen without a hint");
    Click("ACHIEVEMENT_ICON_leave");
    EXPECT_EQ(Property("ACHIEVEMENT_description", "Text"), "");
    EXPECT_EQ(Property("ACHIEVEMENT_description_back", "Visible"), "0");

    // The tooltip changes sides between these two positions: 383 + 50 = 433 puts it right of the
    // pointer, 384 - 370 = 14 left of it.
    for (const auto& [x, left] : {std::pair{383, 433.0}, std::pair{384, 14.0}}) {
        // Mouse positions are in window coordinates, so the margin is added to the layout's x.
        m_app->GetWidgetManager()->m_iLastMouseX = x + hxScreenMarginX();
        m_app->GetWidgetManager()->m_iLastMouseY = 200;
        Frame();
        EXPECT_NEAR(Left("ACHIEVEMENT_description"), left, 1e-3) << x;
        EXPECT_NEAR(Left("ACHIEVEMENT_description_back"), left, 1e-3) << x;
    }

    // Page buttons belong to the home page, so the way leads back there before the story page
    // opens.
    ExtrasMenu().Back();
    Frame(400);
    ExtrasMenu().PageButton(7);
    // No frame is needed first: the page's layout is loaded as soon as its button is pressed.
    Hover("STORY_STATUE_ENTER", "statue_01");
    EXPECT_EQ(Property("STORY_description", "Text"), "Not met yet.");
    Hover("STORY_STATUE_ENTER", "statue_02");
    EXPECT_EQ(Property("STORY_description", "Text"),
              "Dark villain. He must be living in this haunted house. I wonder who is it?");
}

// ---------------------------------------------------------------------------
// More games.

TEST_F(Extras, MoreGamesClosesThenOpensOnlyWebAddresses)
{
    Menu().m_MoreGames.Show();
    ASSERT_TRUE(Loaded(TMoreGames::kLayout));
    Click("MORE_Target_goto_web_QVR1");
    EXPECT_FALSE(Loaded(TMoreGames::kLayout));
    ASSERT_EQ(m_launches.size(), 1u);
    // The address arrives unchanged as one argument, its space and semicolon included.
    EXPECT_EQ(m_launches[0], (std::vector<std::string>{"xdg-open", "https://example.org/a b;c"}));
    // The loop plays on after the page closed.
    hxAnimationContainer* loop = g_pAnimationManager->Find(TMoreGames::kLoop);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->IsPlaying());

    // An empty entry, two other schemes and an address with no host: each closes the page but
    // starts nothing.
    for (const char* url : {"", "file:///etc/passwd", "javascript:x", "http://"}) {
        SCOPED_TRACE(url);
        m_program.Write("game.ini", std::string("[Game]\nNRX1_URL=") + url + "\n");
        // The ini file is kept in memory once read; without this the loop would go on testing the
        // first contents.
        Glim::IniStore::Forget(Glim::GroupFileStore::GetBaseFolder() + "game.ini");
        Menu().m_MoreGames.Show();
        Click("MORE_Target_goto_web_Nrx1");
        EXPECT_FALSE(Loaded(TMoreGames::kLayout));
        // Still the one launch from the first address.
        EXPECT_EQ(m_launches.size(), 1u);
    }
}

} // namespace
