// Chronometer channels on the scene harness: echoes found through the window
// system, the completion after the last echo's animation and the end after
// "C_END", sounds, reopening and the second channel, the save document, and
// channels whose files or scene are gone.

#include <tinyxml.h>

#include <functional>
#include <memory>

#include "SceneHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameApp.h"

namespace SceneTest {
namespace ChronoChannelCases {

// Runs chronometer channels in a real scene, with layouts and animations written for each test.
// Opening a channel loads its folder's layout and plays "C_Start"; clicks on echoes set flags and
// start item animations, and the last find leads to the completion functor, "C_END" and the end
// functor. Note objects log both functors into Told, while ChronoScene logs the overrides it
// receives. Animations advance only as the test steps frames, so the number of steps between two
// clicks decides which of them overlap. Channels must exist before the scene is entered, and a
// completed one refuses to open again.
constexpr const char* kFolder = "screen\\chrono_test\\";
constexpr const char* kSecondFolder = "screen\\chrono_two\\";
// Layout "Left" of echo n and of the counter widget of the k-th find (their
// animations move them from 0 to 10).
int EchoLeft(int n)
{
    // The places begin at 60, so a Left of 10 can only mean that the echo's animation has reached
    // its end.
    return 60 * n;
}
int FoundLeft(int k)
{
    // The first place is 50, which keeps it apart from the animated 10 as well.
    return 50 * k;
}

// Records what a channel's two functors are told, and when.
struct Told {
    std::vector<std::string> log;
};

// Logs its label and then runs the optional extra action, so the entry is there even if that
// action changes the scene. The logs expected below hold the bare labels, which means that a
// channel calls its functors with a null event.
class Note final : public ThxFunctorBase {
public:
    Note(Told* told, std::string what, std::function<void()> also = nullptr)
        : m_pTold(told), m_sWhat(std::move(what)), m_Also(std::move(also))
    {
    }
    void Call(hxWidgetEvent* event) override
    {
        m_pTold->log.push_back(m_sWhat + (event == nullptr ? "" : " with event"));
        if (m_Also)
            m_Also();
    }

private:
    // Not owned: the log has to outlive the functor, which may sit in a scene or in a running
    // animation's finish action.
    Told* m_pTold;
    std::string m_sWhat;
    std::function<void()> m_Also;
};

// A scene whose chronometer overrides say what reached them.
class ChronoScene : public TestScene {
public:
    // The base still does the real refresh after the entry; UseChronometer below only logs.
    void RefreshChronoItems(hxWidgetEvent* event) override
    {
        m_Log.push_back("RefreshChronoItems");
        THiddenObjectGame::RefreshChronoItems(event);
    }
    void UseChronometer(int channel) override { m_Log.push_back("UseChronometer " + std::to_string(channel)); }
};

class ChronoChannel : public SceneFixture {
protected:
    // The channel folder: its layout (echoes 1..echoes, a counter widget per
    // find, the close button) and, unless `bare`, its animations.
    void WriteChannel(const std::string& folder, int echoes, bool bare = false)
    {
        // The game names the folder with backslashes, while the files are written with forward
        // slashes.
        std::string path = folder;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        std::vector<GameTest::WidgetBox> boxes;
        // Echoes stand 60 apart and are 40 wide, which leaves a gap of 20, so a click meets one
        // echo only.
        for (int n = 1; n <= echoes; ++n)
            boxes.push_back({"C_Target_item_" + std::to_string(n), EchoLeft(n), 200, 40, 40, ""});
        for (int k = 1; k <= echoes; ++k)
            boxes.push_back({"C_found" + std::to_string(k), FoundLeft(k), 500, 20, 20, ""});
        boxes.push_back({"C_close_button", 900, 100, 60, 30, ""});
        m_program.Write(path + "layout.xml", GameTest::LayoutOf(boxes));
        if (bare)
            return;
        // Both move "C_back", a widget of the scene's own layout and not of the channel's, so the
        // scene has to be loaded for them to find it.
        m_program.Write(path + "C_Start.xml", GameTest::AnimationOf("C_back", 15));
        m_program.Write(path + "C_END.xml", GameTest::AnimationOf("C_back", 30));
        for (int n = 1; n <= echoes; ++n) {
            m_program.Write(path + "C_item_" + std::to_string(n) + ".xml",
                            GameTest::AnimationOf("C_Target_item_" + std::to_string(n), 20));
            m_program.Write(path + "found_" + std::to_string(n) + ".xml",
                            GameTest::AnimationOf("C_found" + std::to_string(n), 10));
        }
    }
    // The chrono scene current in the test state, its channels made by
    // `build` in place of a constructor.
    void StartChronoScene(std::function<void(ChronoScene&)> build)
    {
        // "C_back" is there for the start and end animations and lets mouse clicks pass.
        m_program.Write("screen/scenetest/layout.xml",
                        GameTest::LayoutOf({{"C_back", 0, 0, 50, 50, "<IgnoreMouseClicks value=\"1\" />"}}));
        StartGame();
        // A failed ASSERT inside StartGame returns only from StartGame, so it has to be asked for
        // here, and the tests ask again after this method.
        if (HasFatalFailure())
            return;
        auto scene = std::make_unique<ChronoScene>();
        // The plain pointers are taken before the move below; the application owns the scene from
        // then on and they stay valid as long as it keeps it.
        m_pChrono = scene.get();
        m_pScene = scene.get();
        // The channels have to be in place before SetState enters the scene.
        build(*scene);
        m_app->m_apScreens[static_cast<size_t>(kTestState - kFirstSceneState)] = std::move(scene);
        m_app->SetState(kTestState, false);
        // Drops the sounds of entering the scene, leaving only those that a test causes itself.
        m_pSounds->m_Calls.clear();
    }
    t_chrono_channel Channel(const char* folder, int total, std::vector<std::string> sounds = {})
    {
        return t_chrono_channel(folder, total, std::make_unique<Note>(&m_Told, "completion"),
                                std::make_unique<Note>(&m_Told, "end"), std::move(sounds));
    }
    int LeftOf(const std::string& name)
    {
        // A missing widget gives -1, which is neither a layout place nor the animated 10, so it
        // fails a comparison.
        hxWidget* widget = Find(name.c_str());
        return widget != nullptr ? widget->GetInt("Left") : -1;
    }
    std::string Save()
    {
        TiXmlElement element("Screen_TestState");
        m_pScene->SaveState(&element);
        TiXmlPrinter printer;
        element.Accept(&printer);
        return printer.CStr();
    }
    // `saved` loaded as a save file's scene element (the state), then the
    // scene left and entered again with it restored.
    void Reenter(const std::string& saved)
    {
        // The document stays alive for both passes, because the root element handed to LoadState
        // belongs to it.
        TiXmlDocument document;
        document.Parse(saved.c_str());
        m_pScene->LoadState(document.RootElement(), true);
        m_app->SetState(kTestState, false);
        m_pScene->LoadState(document.RootElement(), false);
    }

    ChronoScene* m_pChrono = nullptr;
    Told m_Told;
};

TEST_F(ChronoChannel, EchoesFoundThenCompletionAfterTheLastItemAnimationThenEnd)
{
    WriteChannel(kFolder, 4);
    StartChronoScene([this](ChronoScene& scene) {
        scene.m_ChronoChannels.push_back(Channel(kFolder, 4, {"SE_one", "SE_two", "SE_three"}));
    });
    ASSERT_FALSE(HasFatalFailure());
    // Set so that the open channel is the one thing that makes the chronometer unavailable; after
    // closing, the same question is answered with true.
    m_app->m_bSSPresent = true;
    m_pScene->OpenChronoChannel(0);
    EXPECT_EQ(m_pScene->m_iChronoChannel, 0);
    EXPECT_FALSE(m_app->IsChronometerAvailable());
    ASSERT_NE(Find("C_close_button"), nullptr);
    EXPECT_EQ(Property("C_Target_item_1", "OnClickCallback"),
              m_pScene->GetCallbackName(THiddenObjectGame::kChronoOnScreen));
    EXPECT_EQ(Property("C_close_button", "OnClickCallback"),
              m_pScene->GetCallbackName(THiddenObjectGame::kChronoClose));
    // RefreshChronoItems runs when the start animation finishes, and 60 steps are enough for that.
    Step(60);
    EXPECT_EQ(m_pScene->m_Log, std::vector<std::string>{"RefreshChronoItems"});

    // Three quickly, the fourth while their animations still run.
    Click("C_Target_item_1");
    Click("C_Target_item_2");
    Click("C_Target_item_3");
    Step(10);
    Click("C_Target_item_4");
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 4);
    // Echo n sets bit n, so four echoes give 2 + 4 + 8 + 16 = 30 and bit 0 stays unused.
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundFlags, 2 | 4 | 8 | 16);
    EXPECT_TRUE(m_app->m_TutorialSteps[3].m_bDone);
    // Echo 4 has no sound of its own.
    EXPECT_EQ(m_pSounds->Played(), (std::vector<std::string>{"SE_one", "SE_two", "SE_three"}));
    EXPECT_FALSE(m_pScene->IsChronoChannelFinished());

    // Items 1 to 3 end first: the completion waits for item 4.
    Step(60);
    EXPECT_FALSE(Playing(std::string(kFolder) + "C_item_1.xml"));
    // Item 4 started ten steps after the others and must still run here, or the wait below would
    // prove nothing.
    ASSERT_TRUE(Playing(std::string(kFolder) + "C_item_4.xml"));
    EXPECT_TRUE(m_Told.log.empty());
    // Single steps stop exactly where the animation ends, which shows that the completion is told
    // and "C_END" started in that same step, with the end functor still to come.
    while (Playing(std::string(kFolder) + "C_item_4.xml"))
        Step(1);
    EXPECT_EQ(m_Told.log, std::vector<std::string>{"completion"});
    EXPECT_TRUE(Playing(std::string(kFolder) + "C_END.xml"));
    EXPECT_FALSE(m_pScene->IsChronoChannelFinished());
    Step(120);
    EXPECT_EQ(m_Told.log, (std::vector<std::string>{"completion", "end"}));
    EXPECT_TRUE(m_pScene->IsChronoChannelFinished());

    // A complete channel stays shut; the close button closes this one.
    Click("C_close_button");
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);
    EXPECT_EQ(Find("C_Target_item_1"), nullptr);
    EXPECT_TRUE(m_app->IsChronometerAvailable());
    // Without an open channel the answer is false, even though this one has completed.
    EXPECT_FALSE(m_pScene->IsChronoChannelFinished());
    // A complete channel is refused before its layout is loaded, so no widget appears either.
    m_pScene->OpenChronoChannel(0);
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);
    EXPECT_EQ(Find("C_Target_item_1"), nullptr);
}

TEST_F(ChronoChannel, ReopeningShowsEarlierFindsAtTheirEnd)
{
    WriteChannel(kFolder, 4);
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 4)); });
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->OpenChronoChannel(0);
    Step(60);
    // The counter widgets follow the number of finds and not the echo numbers: echoes 2 and 3 move
    // "C_found1" and "C_found2".
    Click("C_Target_item_2");
    Click("C_Target_item_3");
    Step(100);
    Click("C_close_button");
    ASSERT_EQ(Find("C_Target_item_2"), nullptr);

    m_pScene->OpenChronoChannel(0);
    // At once, before the start has played.
    EXPECT_EQ(LeftOf("C_Target_item_1"), EchoLeft(1));
    EXPECT_EQ(LeftOf("C_Target_item_2"), 10);
    EXPECT_EQ(LeftOf("C_Target_item_3"), 10);
    EXPECT_EQ(LeftOf("C_found1"), 10);
    EXPECT_EQ(LeftOf("C_found2"), 10);
    EXPECT_EQ(LeftOf("C_found3"), FoundLeft(3));
    // A found echo clicked again is no second find.
    hxWidgetEvent again;
    // The handler is called directly with the found echo as sender, so the flag has to reject it,
    // whether or not the widget would still take a click.
    again.sender = Find("C_Target_item_2");
    m_pScene->OnChronoObjectClick(&again);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 2);
    EXPECT_TRUE(m_Told.log.empty());
}

TEST_F(ChronoChannel, SecondChannelOpensOnlyWhenThereAndNotComplete)
{
    WriteChannel(kFolder, 2);
    WriteChannel(kSecondFolder, 3);
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 2)); });
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->OpenSecondChronoChannel();
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);

    m_pScene->m_ChronoChannels.push_back(Channel(kSecondFolder, 3));
    // Three finds out of three make the channel complete, so it stays shut just as a missing one
    // does.
    m_pScene->m_ChronoChannels[1].iItemFoundCount = 3;
    m_pScene->OpenSecondChronoChannel();
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);

    // Earlier finds are not shown.
    m_pScene->m_ChronoChannels[1].iItemFoundCount = 1;
    // Bit 2 stands for echo 2, which agrees with the count of one.
    m_pScene->m_ChronoChannels[1].iItemFoundFlags = 1 << 2;
    m_pScene->OpenSecondChronoChannel();
    EXPECT_EQ(m_pScene->m_iChronoChannel, 1);
    // Unlike OpenChronoChannel, this way in leaves found echoes at their layout places. They move
    // to 10 once the start animation has finished and RefreshChronoItems has run.
    EXPECT_EQ(LeftOf("C_Target_item_2"), EchoLeft(2));
    EXPECT_EQ(LeftOf("C_Target_item_3"), EchoLeft(3));
    Step(60);
    EXPECT_EQ(m_pScene->m_Log, std::vector<std::string>{"RefreshChronoItems"});
    EXPECT_EQ(LeftOf("C_Target_item_2"), 10);
    Click("C_Target_item_3");
    EXPECT_EQ(m_pScene->m_ChronoChannels[1].iItemFoundCount, 2);
    // A find goes to the open channel alone, although both channels have an echo 2.
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 0);

    // The chronometer applied: the scene is told the channel, then it closes.
    m_pScene->ApplyChronometer(nullptr);
    // The scene is told the channel number before the channel closes and the number turns to -1.
    EXPECT_EQ(m_pScene->m_Log.back(), "UseChronometer 1");
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);
    EXPECT_EQ(Find("C_Target_item_3"), nullptr);
}

TEST(ChronoEchoNumber, IsTheWholeDecimalSuffix)
{
    // 0 stands for "no echo" and fits the unused bit 0. The suffix must be digits to its end, so
    // "1a" and "-1" give 0 while "007" gives 7; a number too large for an int gives 0 and does not
    // wrap.
    const struct {
        const char* name;
        int n;
    } cases[] = {
        {"C_Target_item_1", 1},  {"C_Target_item_10", 10}, {"C_Target_item_15", 15}, {"C_Target_item_007", 7},
        {"C_Target_item_", 0},   {"C_Target_item_1a", 0},  {"C_Target_item_-1", 0},  {"X_Target_item_3", 0},
        {"C_close_button", 0},   {"C_Target_item_99999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THiddenObjectGame::ChronoEchoNumber(c.name), c.n) << c.name;
}

TEST_F(ChronoChannel, TenthEchoAndEchoesOutsideTheChannelDoNothingElse)
{
    WriteChannel(kFolder, 12);
    // The layout holds twelve echoes but the channel ten, so echo 11 exists as a widget without
    // belonging to the channel.
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 10)); });
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->OpenChronoChannel(0);
    Step(60);
    Click("C_Target_item_10");
    // The whole number counts: bit 10 is 1024. Reading only the first digit would have moved echo
    // 1, which stays in place.
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundFlags, 1 << 10);
    EXPECT_EQ(LeftOf("C_Target_item_1"), EchoLeft(1));
    // Echo 11 is in the layout but not the channel's; no channel open: no
    // find either.
    hxWidgetEvent outside;
    outside.sender = Find("C_Target_item_11");
    m_pScene->OnChronoObjectClick(&outside);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 1);
    m_pScene->OnChronoClose(nullptr);
    // With the channel closed, an event without a sender set and a null event must both return
    // without a find.
    hxWidgetEvent shut;
    m_pScene->OnChronoObjectClick(&shut);
    m_pScene->OnChronoObjectClick(nullptr);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 1);
}

// The completion waits for item animations 1..8 and the finished test looks
// at items and finds 1..4; an animation just past either range is ignored.
TEST_F(ChronoChannel, TheCompletionWatchesItemsOneToEightAndTheFinishedTestOneToFour)
{
    // Example: a running "C_item_5.xml" delays the completion but is ignored by the finished test,
    // while for "found_4.xml" it is the other way round.
    const struct {
        const char* file;
        bool holdsCompletion;
        bool holdsFinished;
    } cases[] = {
        {"C_item_4.xml", true, true}, {"C_item_5.xml", true, false},  {"C_item_8.xml", true, false},
        {"C_item_9.xml", false, false}, {"found_4.xml", false, true}, {"found_5.xml", false, false},
    };
    WriteChannel(kFolder, 9);
    StartChronoScene([this, &cases](ChronoScene& scene) {
        // A channel for each case, since a completed one cannot be opened again. They share a
        // folder and have a single echo, so one click completes them.
        for (size_t i = 0; i < std::size(cases); ++i)
            scene.m_ChronoChannels.push_back(Channel(kFolder, 1));
    });
    ASSERT_FALSE(HasFatalFailure());
    const std::string item1 = std::string(kFolder) + "C_item_1.xml";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        const std::string file = std::string(kFolder) + cases[i].file;
        m_Told.log.clear();
        m_pScene->OpenChronoChannel(static_cast<int>(i));
        Step(60);
        Click("C_Target_item_1");
        // A looping animation does not end by itself, so it holds the range in question until Stop
        // is called.
        hxAnimationContainer* looping = hxPlayAnimation(file.c_str(), nullptr, true);
        ASSERT_NE(looping, nullptr);
        while (Playing(item1))
            Step(1);
        // Item 1 has just ended: an empty log means that the looping file still holds the
        // completion back.
        EXPECT_EQ(m_Told.log.empty(), cases[i].holdsCompletion);
        looping->Stop();
        Step(200);
        // Everything has to be finished before the file is played once more, so that this file
        // alone can turn the answer to false.
        ASSERT_TRUE(m_pScene->IsChronoChannelFinished());
        (void)hxPlayAnimation(file.c_str());
        EXPECT_EQ(m_pScene->IsChronoChannelFinished(), !cases[i].holdsFinished);
        Step(100);
        // The channel is closed here, so the next case opens its own with a fresh layout.
        m_pScene->UnloadChronoLayouts();
    }
}

// At most fifteen echoes: the sixteenth is none, and the fifteenth survives
// the save.
TEST_F(ChronoChannel, FifteenEchoesAtMostAndTheFifteenthIsRestored)
{
    WriteChannel(kFolder, 16);
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 16)); });
    ASSERT_FALSE(HasFatalFailure());
    // The requested 16 is cut to 15 when the channel is made.
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemTotalCount, 15);
    m_pScene->OpenChronoChannel(0);
    Step(60);
    hxWidgetEvent past;
    // The sixteenth echo has a widget in the layout, so it is the channel's limit that turns it
    // away.
    past.sender = Find("C_Target_item_16");
    m_pScene->OnChronoObjectClick(&past);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 0);
    Click("C_Target_item_15");
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundFlags, 1 << 15);
    Step(100);

    const std::string saved = Save();
    // Cleared after saving, so the values checked after Reenter can come only from the saved text.
    m_pScene->m_ChronoChannels[0].iItemFoundFlags = 0;
    m_pScene->m_ChronoChannels[0].iItemFoundCount = 0;
    Reenter(saved);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundFlags, 1 << 15);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 1);
    // The channel was saved open and opens again with its find at the end place, while the
    // neighbouring echo stays at 840.
    EXPECT_EQ(LeftOf("C_Target_item_15"), 10);
    EXPECT_EQ(LeftOf("C_Target_item_14"), EchoLeft(14));
}

TEST_F(ChronoChannel, MissingAnimationsRunTheirFinishActionsAtOnce)
{
    m_bMissExpected = true;
    // Only the layout is written, which leaves every animation of the channel missing.
    WriteChannel(kFolder, 2, true);
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 2)); });
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->OpenChronoChannel(0);
    // No Step comes before this check: a missing start animation runs its finish action within the
    // open call.
    EXPECT_EQ(m_pScene->m_Log, std::vector<std::string>{"RefreshChronoItems"});
    Click("C_Target_item_1");
    EXPECT_TRUE(m_Told.log.empty());
    Click("C_Target_item_2");
    // The last click runs the whole chain at once, and the order of completion before end still
    // holds.
    EXPECT_EQ(m_Told.log, (std::vector<std::string>{"completion", "end"}));
    EXPECT_TRUE(m_pScene->IsChronoChannelFinished());
}

TEST_F(ChronoChannel, FinishActionsFindTheirChannelAfterTheVectorGrewAndNothingAfterTheSceneWent)
{
    WriteChannel(kFolder, 1);
    WriteChannel(kSecondFolder, 1);
    StartChronoScene([this](ChronoScene& scene) {
        scene.m_ChronoChannels.push_back(t_chrono_channel(
            kFolder, 1, std::make_unique<Note>(&m_Told, "completion", [&scene] {
                // Growing the vector from within the completion can move the channels in memory.
                // Code that held a reference to its channel across this call would then use freed
                // storage and could miss the end functor; the functor object itself sits on the
                // heap and stays where it is.
                for (int i = 0; i < 20; ++i)
                    scene.m_ChronoChannels.emplace_back();
            }),
            std::make_unique<Note>(&m_Told, "end"), {}));
    });
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->OpenChronoChannel(0);
    Step(60);
    Click("C_Target_item_1");
    Step(250);
    EXPECT_EQ(m_Told.log, (std::vector<std::string>{"completion", "end"}));
    EXPECT_EQ(m_pScene->m_ChronoChannels.size(), 21u);
    // Closes the first channel, whose widgets have the same names as those of the second scene's
    // channel looked up below.
    m_pScene->UnloadChronoLayouts();

    // A scene that goes while its echo's animation runs: nothing is told.
    auto other = std::make_unique<ChronoScene>();
    other->m_ChronoChannels.push_back(Channel(kSecondFolder, 1));
    other->OpenChronoChannel(0);
    Step(60);
    hxWidgetEvent click;
    click.sender = Find("C_Target_item_1");
    other->OnChronoObjectClick(&click);
    // Ensures that the animation's finish action is still pending when the scene is destroyed.
    ASSERT_TRUE(Playing(std::string(kSecondFolder) + "C_item_1.xml"));
    other.reset();
    // The log still holds the two entries of the first channel.
    m_Told.log.clear();
    Step(250);
    EXPECT_TRUE(m_Told.log.empty());
}

TEST_F(ChronoChannel, SavedOpenChannelIsOpenedAgainWithItsFinds)
{
    WriteChannel(kFolder, 6);
    StartChronoScene([this](ChronoScene& scene) {
        // No files are written for this first channel. It makes the open channel number 1, so a
        // restore that used 0 would be noticed.
        scene.m_ChronoChannels.push_back(Channel(kSecondFolder, 2));
        scene.m_ChronoChannels.push_back(Channel(kFolder, 5));
    });
    ASSERT_FALSE(HasFatalFailure());
    m_pScene->OpenChronoChannel(1);
    Step(60);
    Click("C_Target_item_2");
    Click("C_Target_item_5");
    Step(100);
    std::string saved = Save();
    EXPECT_NE(saved.find("<C_Start"), std::string::npos);
    EXPECT_EQ(saved.find("<C_END"), std::string::npos);
    // 36 is 4 + 32, the bits of echoes 2 and 5.
    EXPECT_NE(saved.find("iItemFoundFlags=\"36\""), std::string::npos);
    // A stray bit beyond the channel's five echoes.
    const size_t flags = saved.find("iItemFoundFlags=\"36\"");
    // 164 is 36 + 128, which adds bit 7. The load must drop it: the count below stays 2 and no
    // item 7 animation appears. The 20 is the length of the text being replaced.
    saved.replace(flags, 20, "iItemFoundFlags=\"164\"");

    // The counters come from the save.
    m_pScene->m_ChronoChannels[1].iItemFoundFlags = 0;
    m_pScene->m_ChronoChannels[1].iItemFoundCount = 0;
    // The open channel's number is reset too, so the 1 checked below comes from the save.
    m_pScene->m_iChronoChannel = -1;
    Reenter(saved);
    EXPECT_EQ(m_pScene->m_ChronoChannels[1].iItemFoundCount, 2);
    EXPECT_EQ(m_pScene->m_iChronoChannel, 1);
    EXPECT_EQ(LeftOf("C_Target_item_1"), EchoLeft(1));
    EXPECT_EQ(LeftOf("C_Target_item_2"), 10);
    EXPECT_EQ(LeftOf("C_Target_item_5"), 10);
    EXPECT_EQ(LeftOf("C_found1"), 10);
    EXPECT_EQ(LeftOf("C_found2"), 10);
    EXPECT_EQ(LeftOf("C_found3"), FoundLeft(3));
    EXPECT_EQ(g_pAnimationManager->Find((std::string(kFolder) + "C_item_7.xml").c_str()), nullptr);
    // Bound again: the last three echoes complete the channel.
    Step(60);
    // These echoes react only if the load bound the callbacks again, so completing the channel
    // proves the binding.
    Click("C_Target_item_1");
    Click("C_Target_item_3");
    Click("C_Target_item_4");
    Step(200);
    EXPECT_EQ(m_Told.log, (std::vector<std::string>{"completion", "end"}));
}

// Saved counters that disagree with their flags: the flags say what was
// found, so the channel neither sticks nor counts an echo twice.
TEST_F(ChronoChannel, SavedFoundCountFollowsTheFoundFlags)
{
    WriteChannel(kFolder, 4);
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 4)); });
    ASSERT_FALSE(HasFatalFailure());
    // The loaded flags are the saved ones limited to bits 1 to 4, and the count is the number of
    // bits left. In the third row 1 + 2 + 32 + 64 = 99 keeps only 2, so the saved count of 3
    // becomes 1 and three echoes remain to click.
    const struct {
        const char* what;
        int flags;
        int count;
        int total;  // saved; the channel keeps its own four
        int loadedFlags;
        std::vector<int> clicks;  // the echoes left, clicked after the load
    } cases[] = {
        {"every echo flagged, none counted", 2 | 4 | 8 | 16, 0, 4, 30, {}},
        {"two flagged, three counted", 2 | 4, 3, 4, 6, {3, 4}},
        {"bit 0 and bits past the echoes", 1 | 2 | 32 | 64, 3, 4, 2, {2, 3, 4}},
        {"a total of none", 2, 1, 0, 2, {2, 3, 4}},
        {"a total past the echoes", 2 | 4 | 8 | 16, 4, 6, 30, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference holds through the case because nothing adds to the vector here.
        t_chrono_channel& channel = m_pScene->m_ChronoChannels[0];
        channel.completion = std::make_unique<Note>(&m_Told, "completion");
        channel.end = std::make_unique<Note>(&m_Told, "end");
        m_Told.log.clear();
        // Channel number -1 says that none was open, so the load opens nothing and the test does
        // it itself.
        Reenter("<Screen_TestState><HiddenObjectGame m_iChronoChannel=\"-1\"><ChronoObject0 iItemFoundFlags=\"" +
                std::to_string(c.flags) + "\" iItemFoundCount=\"" + std::to_string(c.count) +
                "\" iItemTotalCount=\"" + std::to_string(c.total) + "\" /></HiddenObjectGame></Screen_TestState>");
        EXPECT_EQ(channel.iItemTotalCount, 4);
        EXPECT_EQ(channel.iItemFoundFlags, c.loadedFlags);
        EXPECT_EQ(channel.iItemFoundCount, 4 - static_cast<int>(c.clicks.size()));
        // Where the flags already show four finds, this call is refused, no click follows and
        // nothing is told.
        m_pScene->OpenChronoChannel(0);
        Step(60);
        for (int n : c.clicks)
            Click("C_Target_item_" + std::to_string(n));
        Step(200);
        EXPECT_TRUE(channel.IsComplete());
        // The count ends at exactly four, so neither a stray bit nor a wrong saved count was added
        // to the finds.
        EXPECT_EQ(channel.iItemFoundCount, 4);
        const std::vector<std::string> told = {"completion", "end"};
        EXPECT_EQ(m_Told.log, c.clicks.empty() ? std::vector<std::string>() : told);
        m_pScene->UnloadChronoLayouts();
    }
}

// A channel saved open after its last echo: opened again so that it can be
// closed, and the scene is told what it had not been told yet.
TEST_F(ChronoChannel, CompleteChannelSavedOpenIsOpenedAgainAndFinishesTelling)
{
    WriteChannel(kFolder, 1);
    StartChronoScene([this](ChronoScene& scene) { scene.m_ChronoChannels.push_back(Channel(kFolder, 1)); });
    ASSERT_FALSE(HasFatalFailure());
    m_app->m_bSSPresent = true;
    m_pScene->OpenChronoChannel(0);
    Step(60);
    Click("C_Target_item_1");
    // Five steps leave the echo's own animation running: the echo is counted, but the completion
    // has not been told yet.
    Step(5);
    const std::string beforeCompletion = Save();
    while (m_Told.log.empty())
        Step(1);
    // Ten steps after the completion "C_END" is still playing, so this save lies between the two
    // functors.
    Step(10);
    const std::string duringEnd = Save();
    Step(150);
    ASSERT_EQ(m_Told.log, (std::vector<std::string>{"completion", "end"}));
    const std::string afterEnd = Save();

    // Each save pairs with what was still to be told when it was made; a completion told before
    // the save must not come a second time.
    const struct {
        const std::string* saved;
        std::vector<std::string> told;
    } cases[] = {
        {&beforeCompletion, {"completion", "end"}},
        {&duringEnd, {"end"}},
        {&afterEnd, {}},
    };
    for (const auto& c : cases) {
        // The scene object lives on with its functors; a fresh game would
        // have them too.
        m_pScene->m_ChronoChannels[0].completion = std::make_unique<Note>(&m_Told, "completion");
        m_pScene->m_ChronoChannels[0].end = std::make_unique<Note>(&m_Told, "end");
        m_Told.log.clear();
        Reenter(*c.saved);
        // A load opens the channel although it is complete, which OpenChronoChannel would refuse.
        // Without that, an ending cut off by saving could not go on.
        EXPECT_EQ(m_pScene->m_iChronoChannel, 0);
        ASSERT_NE(Find("C_close_button"), nullptr);
        Step(200);
        EXPECT_EQ(m_Told.log, c.told);
        EXPECT_TRUE(m_pScene->IsChronoChannelFinished());
        // The close button has to work on the restored layout too, and closing frees the
        // chronometer again for the next case.
        Click("C_close_button");
        EXPECT_TRUE(m_app->IsChronometerAvailable());
    }
}

} // namespace
} // namespace SceneTest
