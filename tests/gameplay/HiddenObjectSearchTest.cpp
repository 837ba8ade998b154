// Hidden-object searches on the scene harness: clicks through the window
// system, fly-outs on the game clock, the end of a search, extras, and the
// scene state in the save document.

#include <tinyxml.h>

#include <cmath>

#include "DemoHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "gameplay/HiddenObjectsList.h"

namespace SceneTest {
namespace HiddenObjectSearchCases {

using GameTest::WidgetBox;

// Each box is name, left, top, width and height, and tests rely on the numbers: Cup's centre is
// 130, 130. Coin and CoinFly share one box because the widget clicked and the widget that flies
// are separate.
std::vector<WidgetBox> SearchProps()
{
    return {
        {"Cup_sh", 104, 104, 60, 60, ""},  {"Cup", 100, 100, 60, 60, ""}, {"Key1", 300, 100, 40, 40, ""},
        {"Key2", 300, 300, 40, 40, ""},    {"Star", 500, 300, 40, 40, ""},   {"CoinFly", 600, 200, 40, 40, ""},
        {"Coin", 600, 200, 40, 40, ""}, {"MorphT", 700, 400, 40, 40, ""}, {"Morph1", 760, 400, 40, 40, ""},
        {"Morph2", 820, 400, 40, 40, ""},  {"MorphFly", 880, 400, 40, 40, ""}, {"Lock", 900, 100, 40, 40, ""},
        {"Tool", 900, 200, 40, 40, ""},
    };
}

// The common search: four objects under three names. Both keys carry the name "Key" and so form
// one entry with two instances, while the star in "*Star" marks an entry that the end of the
// search does not wait for.
void AddSearch(TestScene& scene)
{
    scene.ResetHiddenObjects(true, true, true, false);
    scene.AddHiddenObject("Cup", "Cup", 0, "", true, true, false, false);
    scene.AddHiddenObject("Key", "Key1", 1, "", true, true, false, false);
    scene.AddHiddenObject("Key", "Key2", 1, "", true, true, false, false);
    scene.AddHiddenObject("*Star", "Star", 2, "", true, true, false, false);
    scene.StartHiddenObjectSearch();
}

// Adds to the scene fixture the files that finds need, plus helpers that wait for flights and turn
// the scene's state into text and back.
class HiddenObjectSearch : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The files a search reaches beyond the scene's layout: the tails,
        // the list fonts, the achievement banners and the HUD's morphing end.
        GenerateDemoFiles(m_program, {"demo_search.txt", "extras.txt", "inventory.txt"},
                          {"screen\\particles\\", "FONTS\\", "screen\\AchievementReached\\",
                           "screen\\GameMenu\\morphing_out.xml"});
    }
    // Frames of 10 ms until no found object flies (at most 5 s).
    void Land()
    {
        // The limit means a flight that never lands makes the checks after it fail instead of
        // hanging the test.
        for (int i = 0; i < 500 && m_pScene->IsFoundAnimationPending(); ++i)
            Step(1);
    }
    int Count(const std::string& name) { return m_pScene->CountFoundInstances(name); }
    // Returns the state as text, so two states can be compared byte for byte.
    std::string Save()
    {
        TiXmlElement element("Screen_TestState");
        m_pScene->SaveState(&element);
        TiXmlPrinter printer;
        element.Accept(&printer);
        return printer.CStr();
    }
    static std::unique_ptr<TiXmlElement> Parse(const std::string& text)
    {
        TiXmlDocument document;
        document.Parse(text.c_str());
        EXPECT_NE(document.RootElement(), nullptr);
        // The document owns its tree and is destroyed on return, so the caller gets a copy that it
        // owns.
        return std::unique_ptr<TiXmlElement>(static_cast<TiXmlElement*>(document.RootElement()->Clone()));
    }
};

// Checks the planned path without a scene or an animation, including sizes and distances of zero
// that could lead to a division by zero.
TEST_F(HiddenObjectSearch, FlightGeometry)
{
    struct Case {
        const char* label;
        float left, top;
        int width, height, targetX, targetY;
        float t;
        int B, M;
    };
    // In the second case the box centre is 105, 105, so the target lies 30 px to the right. The -1
    // entries mark cases where only the scale and the finiteness of the path are checked.
    const Case cases[] = {
        {"200 by 50", 0, 0, 200, 50, 500, 500, 0.5f, -1, -1},
        {"30 px away", 100, 100, 10, 10, 135, 105, 1.0f, 42, 40},
        {"no size", 100, 100, 0, 0, 100, 100, 1.0f, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto plan = THiddenObjectGame::PlanFlight(c.left, c.top, c.width, c.height, c.targetX, c.targetY);
        EXPECT_FLOAT_EQ(plan.t, c.t);
        if (c.B >= 0) {
            EXPECT_EQ(plan.B, c.B);
            EXPECT_FLOAT_EQ(plan.L0, 5.0f / 7.0f);
            EXPECT_EQ(plan.M, c.M);
        }
        // Runs for every case, because one infinite or undefined coordinate would spoil every key
        // made from the path.
        EXPECT_TRUE(std::isfinite(plan.x1) && std::isfinite(plan.y1) && std::isfinite(plan.x2) &&
                    std::isfinite(plan.y2));
    }
    // Start on the target: no bend, the path stays put.
    const auto still = THiddenObjectGame::PlanFlight(100, 100, 0, 0, 100, 100);
    EXPECT_FLOAT_EQ(still.x1, 100.0f);
    EXPECT_FLOAT_EQ(still.y2, 100.0f);
}

TEST_F(HiddenObjectSearch, RandomKeepAndSwap)
{
    EXPECT_EQ(THiddenObjectGame::RandomEntryIndex(12, 0), 0u);
    EXPECT_EQ(THiddenObjectGame::RandomEntryIndex(12, 1), 0u);
    // The random number is scaled to the range, not reduced by a remainder: 32767 gives the last
    // of twelve entries, where a remainder would give 7, and 1 still gives 0.
    EXPECT_EQ(THiddenObjectGame::RandomEntryIndex(12, 32767), 11u);
    StartScene(SearchProps(), 1024, [](TestScene& scene) {
        // Thirteen differently named entries are added, and only E0 has a widget, so one widget is
        // enough to check the clean-up at the end.
        scene.ResetHiddenObjects(true, true, true, false);
        for (int i = 0; i < 13; ++i)
            scene.AddHiddenObject("E" + std::to_string(i), i == 0 ? "Cup" : "", i, "", true, true, false, false);
    });
    // A copy of the full list, since each size below is cut from it and the swap changes the
    // scene's own list.
    const std::vector<t_hidden_object> all = m_pScene->m_HiddenObjects;
    // Sizes on both sides of twelve show that the swap is tied to exactly twelve entries: there
    // E11 moves to index 2 and E10 to index 5, while 11 and 13 entries keep their order.
    for (size_t size : {11u, 12u, 13u}) {
        m_pScene->m_HiddenObjects.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
        m_pScene->SwapHiddenObjectEntries();
        EXPECT_EQ(m_pScene->m_HiddenObjects[2].displayName, size == 12 ? "E11" : "E2") << size;
        EXPECT_EQ(m_pScene->m_HiddenObjects[5].displayName, size == 12 ? "E10" : "E5") << size;
    }
    m_pScene->m_HiddenObjects = all;
    m_pScene->RefreshWidgets();
    // Keeping none must also release the widgets. A callback left on Cup would lead a click to an
    // entry that no longer exists.
    m_pScene->KeepRandomHiddenObjects(0);
    EXPECT_TRUE(m_pScene->m_HiddenObjects.empty());
    std::string callback;
    Find("Cup")->GetProperty("OnClickCallback", callback);
    EXPECT_EQ(callback, "");
}

// Follows a search from the first click to its end: the find is counted when the object lands, not
// when it is clicked.
TEST_F(HiddenObjectSearch, FindsFlyAndEndTheSearch)
{
    StartScene(SearchProps(), 1024, AddSearch);
    // Four objects make three lines, because the two keys share one.
    EXPECT_EQ(m_app->m_HiddenObjectsList.GetUsedCount(), 3);
    // The effects are loaded before the click, so that the find has one to place on the object.
    TEffectsManager::LoadEffects();
    Click("Cup");
    // The found effect is centred on the object.
    hxWidget* effect = Find("EFFECT_found");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetInt("Left") + effect->GetInt("Width") / 2, 130);
    EXPECT_EQ(effect->GetInt("Top") + effect->GetInt("Height") / 2, 130);
    // Comparing the whole list checks the order too: both click sounds are stopped before the one
    // for a find is played, and nothing else sounds.
    const std::vector<RecordingSoundManager::Call> sounds = {
        {"stop", "SE_CLICK_FAIL", false}, {"stop", "SE_CLICK_HO", false}, {"play", "SE_CLICK_HO", false}};
    EXPECT_EQ(m_pSounds->m_Calls, sounds);
    // The shadow goes at the click, while the object itself is hidden only after its flight.
    EXPECT_FALSE(Visible("Cup_sh"));
    EXPECT_TRUE(m_pScene->IsFoundAnimationPending());
    // A click in flight does nothing.
    m_pSounds->m_Calls.clear();
    // Goes straight to the scene. With the recorded sounds just cleared, an empty list shows that
    // the second click was ignored.
    m_pScene->ClickHiddenObject("Cup");
    EXPECT_TRUE(m_pSounds->Played().empty());
    Land();
    EXPECT_EQ(Count("Cup"), 1);
    EXPECT_FALSE(Visible("Cup"));
    EXPECT_EQ(m_pSounds->Played().back(), "SE_ho_cross");
    // List entries are numbered from 1 in the order added, so Cup is 1 and the shared key line is
    // 2.
    EXPECT_EQ(m_app->m_HiddenObjectsList.GetEntry(1).found, 1);

    Click("Key1");
    Land();
    EXPECT_EQ(m_app->m_HiddenObjectsList.GetEntry(2).found, 1);
    // One key of two is found, so the search must not have ended yet.
    EXPECT_EQ(std::count(m_pScene->m_Log.begin(), m_pScene->m_Log.end(), "FinishHiddenObjectMode"), 0);
    // The "*" entry is still missing; it does not hold the end back.
    Click("Key2");
    Land();
    // Exactly one entry in the log: the end must be reported once, not again by a later landing or
    // update.
    EXPECT_EQ(std::count(m_pScene->m_Log.begin(), m_pScene->m_Log.end(), "FinishHiddenObjectMode"), 1);
    EXPECT_EQ(Count("*Star"), 0);
}

// Two states of the cursor stop a find, each tested alone: the penalty running after clicks, and
// an item being carried.
TEST_F(HiddenObjectSearch, CarriedItemOrPenaltyBlocksAFind)
{
    StartScene(SearchProps(), 1024, AddSearch);
    m_app->m_Cursor.StartClickPenalty();
    Click("Cup");
    EXPECT_FALSE(m_pScene->IsFoundAnimationPending());
    m_app->m_Cursor.ClearClickPenalty();
    m_app->m_Cursor.AttachItem(Find("Star"), 0, true);
    hxWidgetEvent event;
    // The scene learns from the sender which object was clicked, so an event built by hand is
    // enough to stand for the click.
    event.sender = Find("Cup");
    m_pScene->OnClick(&event);
    EXPECT_FALSE(m_pScene->IsFoundAnimationPending());
    // Attaching null empties the cursor. The same event now succeeds, which shows that only the
    // carried item had blocked it.
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    m_pScene->OnClick(&event);
    EXPECT_TRUE(m_pScene->IsFoundAnimationPending());
}

// Finds are marked directly, with no game time stepped between them, so they count as fast.
TEST_F(HiddenObjectSearch, FastFindsEarnSpeedBits)
{
    StartScene(SearchProps(), 1024, AddSearch);
    m_pScene->SetDefaultFlyOutPoint();
    EXPECT_EQ(m_pScene->flyOut_x, 160);
    for (int i = 0; i < 3; ++i) {
        // The loop marks Cup, then the first and second instance of Key: entry and instance run
        // 0/0, 1/0, 1/1.
        t_hidden_object& entry = m_pScene->m_HiddenObjects[static_cast<size_t>(i == 0 ? 0 : 1)];
        m_pScene->MarkHiddenObjectFound(i == 0 ? 0 : 1, i == 0 ? 0 : i - 1, entry.displayName);
    }
    // The mask keeps bits 1 to 3. Three quick finds earn the lowest of them and not yet the other
    // two.
    EXPECT_EQ(m_app->m_iAchievementFlags & 0xE, 0x2);
}

// An object with an inventory name fades out on arrival and ends up as an item in the bar.
TEST_F(HiddenObjectSearch, InventoryFindFadesAndTailsLonger)
{
    StartScene(SearchProps(), 1024, [](TestScene& scene) {
        scene.ResetHiddenObjects(true, true, true, false);
        scene.AddHiddenObject("Cup", "Cup", 0, "inventory_cup", true, true, false, false);
        scene.StartHiddenObjectSearch();
    });
    Click("Cup");
    hxAnimationContainer* fly = g_pAnimationManager->Find("Cup|flyout");
    ASSERT_NE(fly, nullptr);
    ASSERT_EQ(fly->tracks.count("Cup|Color"), 1u);
    const auto& colour = fly->tracks.at("Cup|Color").keys;
    // The last colour key closes the fade, which takes ten frames, so the arrival is ten frames
    // before it. The object stays opaque up to that frame.
    const int arrival = std::prev(colour.end())->first - 10;
    EXPECT_EQ(colour.at(0).value, "0xffffffff");
    EXPECT_EQ(colour.at(arrival).value, "0xffffffff");
    EXPECT_EQ(std::prev(colour.end())->second.value, "0x00ffffff");
    // The tail runs ten frames past the fade.
    hxAnimationContainer* tail = g_pAnimationManager->Find("p_Cup|flyout");
    ASSERT_NE(tail, nullptr);
    // The tail's container ends 30 frames after the object's own, which itself ends ten frames
    // after arrival.
    EXPECT_EQ(tail->endFrame, fly->endFrame + 30);
    EXPECT_EQ(fly->endFrame, arrival + 10);
    Land();
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_cup"));
}

TEST_F(HiddenObjectSearch, CollectibleAndLastMorphingObject)
{
    StartScene(SearchProps(), 1024, [](TestScene& scene) {
        scene.AddCollectObject("Coin", "CoinFly", 7, true, false);
        // The same widget is already registered, so this is dropped, and number 8 is never
        // reported as found.
        scene.AddCollectObject("Coin", "CoinFly", 8, true, false);
        scene.AddMorphingObject("MorphFly", "MorphT", "Morph1", "Morph2", 3, true, false);
    });
    ASSERT_EQ(m_pScene->m_CollectObjects.size(), 1u);
    Click("Coin");
    // The collectible counts from the click on; the flight that follows is only for show.
    EXPECT_TRUE(m_app->IsCollectibleFound(7));
    EXPECT_FALSE(m_app->IsCollectibleFound(8));
    hxAnimationContainer* fly = g_pAnimationManager->Find("CoinFly|flyout");
    ASSERT_NE(fly, nullptr);
    // Frame 5 of 45 on the path from left 600 bending through 500 and 300.
    const float s = 5.0f / 45.0f;
    float x = 0.0f;
    float y = 0.0f;
    // The end point is pulled back by 20, half of the 40 px widget, so that its centre and not its
    // corner arrives at 993, 636.
    THiddenObjectGame::BezierPoint(600, 200, 500, 100, 300, 100, 993 - 20, 636 - 20, s, x, y);
    // Keys hold whole pixels as text, so the expected value is truncated the same way.
    EXPECT_EQ(fly->tracks.at("CoinFly|Left").keys.at(5).value, std::to_string(static_cast<int>(x)));
    // Hidden when the container ends, at frame 105 (3.5 s).
    Step(300);
    EXPECT_FALSE(m_pScene->m_CollectObjects[0].bHidden);
    // Brings the time since the click from 3 s to 4 s, past the end of the container.
    Step(100);
    EXPECT_TRUE(m_pScene->m_CollectObjects[0].bHidden);

    EXPECT_TRUE(m_pScene->HasMorphingObjectLeft());
    Click("MorphT");
    EXPECT_TRUE(m_pScene->IsMorphingFlyOutPending());
    // Object number 3 sets bit 3, and it does so at the click, while the fly-out is still pending.
    EXPECT_EQ(m_app->m_iMorphingFlags, 1 << 3);
    Step(200);
    EXPECT_FALSE(m_pScene->HasMorphingObjectLeft());
    EXPECT_EQ(m_pSounds->Played().back(), "SE_new_achievement");
}

// Fills the scene's lists and a chrono channel, so that a field lost or altered by save or load
// shows up as a difference in the bytes.
TEST_F(HiddenObjectSearch, StateRoundTripsWithEqualBytes)
{
    // A save gives only items of the bar's template: the pickable's is one.
    m_program.Write("screen/inventory/layout.xml", GameTest::LayoutOf({{"inventory_key", 0, 0, 90, 84, ""}}));
    StartScene(SearchProps(), 1024, [](TestScene& scene) {
        AddSearch(scene);
        scene.AddTargetObject("Cup", 5);
        scene.AddHideObject("Star");
        scene.AddStencilObject("inv", "Key2");
        // The byte \xe9 lies outside ASCII and has to survive being written and parsed.
        scene.AddPickableObject("inventory_key", "P\xe9", "Key1", "", true, false);
        scene.AddUsableObject("Morph1", "Morph2", true, 2, false, true);
        scene.AddUsableObject("Lock", "Tool", true, 2, false, false);
        scene.AddCollectObject("Coin", "CoinFly", 7, true, false);
        scene.AddMorphingObject("MorphFly", "MorphT", "Morph1", "Morph2", 3, true, true);
        scene.m_ChronoChannels.resize(2);
        scene.m_ChronoChannels[1].iItemTotalCount = 5;
        scene.m_ChronoChannels[1].iItemFoundCount = 2;
        // Bits 2 and 5 are set, 4 + 32, which agrees with the found count of 2.
        scene.m_ChronoChannels[1].iItemFoundFlags = 36;
    });
    // A usable applied gives its zone up, and a load does not bring it back.
    m_pScene->UsableItemApplied(m_pScene->m_UsableObjects[1]);
    const std::string first = Save();
    ASSERT_EQ(first.find("Widget=\"Lock\""), std::string::npos) << first;
    auto element = Parse(first);
    m_pScene->LoadState(element.get(), false);
    EXPECT_EQ(Save(), first);

    // stateOnly leaves the lists alone.
    const size_t pickables = m_pScene->m_PickableObjects.size();
    // The element holds an empty HiddenObjectGame. A full load would empty the lists, but with
    // stateOnly they stay, and a channel the save does not mention keeps its count.
    TiXmlElement bare("Screen_TestState");
    bare.LinkEndChild(new TiXmlElement("HiddenObjectGame"));
    m_pScene->LoadState(&bare, true);
    EXPECT_EQ(m_pScene->m_PickableObjects.size(), pickables);
    EXPECT_EQ(m_pScene->m_ChronoChannels[1].iItemFoundCount, 2);
}

TEST_F(HiddenObjectSearch, TimingSurvivesTheSave)
{
    StartScene(SearchProps(), 1024, AddSearch);
    AdvanceGameTime(95.0);
    const std::string saved = Save();
    // Time goes on between save and load. The load has to move the start time forward, so that the
    // elapsed time is 95 s again and not 115 s.
    AdvanceGameTime(20.0);
    auto element = Parse(saved);
    m_pScene->LoadState(element.get(), true);
    EXPECT_NEAR(hxGameTime() - m_pScene->m_fAchievementTimeGameStart, 95.0, 0.5);
}

// The time loaded is the time a save at once writes back, whatever the game
// time's fraction at the load (the start is kept in a float) and up to the
// longest time believed.
TEST_F(HiddenObjectSearch, TimingLoadedIsWrittenBackAtOnce)
{
    StartScene(SearchProps(), 1024, AddSearch);
    // Runs from seconds up to the limit, because a float has less room for fractions the larger
    // its value: 4000 must come back as 4000 and not as 3999.
    for (const int seconds : {29, 4000, THiddenObjectGame::kMaxAchievementSeconds - 1,
                              THiddenObjectGame::kMaxAchievementSeconds}) {
        const std::string text = std::to_string(seconds);
        TiXmlElement element("Screen_TestState");
        // The attribute holds the seconds elapsed, although the member of the same name keeps a
        // starting time.
        element.SetAttribute("m_fAchievementTimeGameStart", text);
        // A second of game time in frames: the fractions the clock passes.
        for (int frame = 0; frame < 100; ++frame) {
            SCOPED_TRACE(text + " at " + std::to_string(hxGameTime()));
            m_pScene->LoadState(&element, true);
            // A fatal check, so the first fraction that goes wrong ends the test and is named by
            // the trace.
            ASSERT_NE(Save().find("m_fAchievementTimeGameStart=\"" + text + "\""), std::string::npos) << Save();
            // Moves the clock on by 10 ms, so that the next load meets another fraction of a
            // second.
            Step(1);
        }
    }
}

TEST_F(HiddenObjectSearch, FlightLandsAfterLoadAndReentry)
{
    StartScene(SearchProps(), 1024, AddSearch);
    Click("Cup");
    // After 0.3 s the object is still in the air, so the save has to carry its animation.
    Step(30);
    const std::string saved = Save();
    EXPECT_NE(saved.find("<Animation"), std::string::npos);
    // Leave and re-enter mid-flight: every animation is freed meanwhile.
    m_app->SetState(kTestState, false);
    auto element = Parse(saved);
    // The load rebuilds the flight from the save alone. It then lands as usual and counts the find
    // once.
    m_pScene->LoadState(element.get(), false);
    EXPECT_TRUE(m_pScene->IsFoundAnimationPending());
    Land();
    EXPECT_EQ(Count("Cup"), 1);

    // The same flight saved for a widget that is gone lands at once.
    auto gone = Parse(saved);
    // The first HiddenObject is Cup, and its first SubObject is the instance in flight.
    TiXmlElement* sub = gone->FirstChildElement("HiddenObjectGame")->FirstChildElement("HiddenObject")->FirstChildElement(
        "SubObject");
    sub->SetAttribute("Widget", "Gone");
    m_pScene->LoadState(gone.get(), false);
    // Without a widget there is no animation whose end could finish the find, so a flight left
    // pending would block the search.
    EXPECT_FALSE(m_pScene->IsFoundAnimationPending());
}

// Counts, indexes and flags in a save are taken only as far as the scene can hold them.
TEST_F(HiddenObjectSearch, HostileStateIsBounded)
{
    // A channel of 15 echoes, the most there are: a save cannot change how
    // many it has, only which are found.
    StartScene(SearchProps(), 1024, [](TestScene& scene) {
        scene.m_ChronoChannels.resize(1);
        scene.m_ChronoChannels[0].iItemTotalCount = 15;
    });
    TiXmlElement element("Screen_TestState");
    auto* game = new TiXmlElement("HiddenObjectGame");
    element.LinkEndChild(game);
    // The scene has one channel, so index 5 is out of range and is read as -1, no channel.
    game->SetAttribute("m_iChronoChannel", 5);
    auto* object = new TiXmlElement("HiddenObject");
    object->SetAttribute("displayName", "Many");
    // Both the declared count and the 60 sub-objects exceed the limit, and the entry ends with 50.
    object->SetAttribute("count", 2000000000);
    for (int i = 0; i < 60; ++i)
        object->LinkEndChild(new TiXmlElement("SubObject"));
    game->LinkEndChild(object);
    for (int i = 0; i < 1200; ++i) {
        auto* hide = new TiXmlElement("HideObject");
        // Each name is different, so only the limit of 1000 can explain the entries missing from
        // the 1200.
        hide->SetAttribute("Widget", "H" + std::to_string(i));
        game->LinkEndChild(hide);
    }
    auto* chrono = new TiXmlElement("ChronoObject0");
    chrono->SetAttribute("iItemTotalCount", 2147483647);
    chrono->SetAttribute("iItemFoundCount", 99);
    // All bits are set. Fifteen echoes use bits 1 to 15, so the load keeps 0xfffe and drops bit 0
    // and everything above bit 15.
    chrono->SetAttribute("iItemFoundFlags", -1);
    game->LinkEndChild(chrono);
    // With stateOnly the channel data is already read and corrected; the lists are loaded from the
    // same element by the full load further down.
    m_pScene->LoadState(&element, true);
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemTotalCount, 15);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundFlags, 0xfffe);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 15);
    m_pScene->LoadState(&element, false);
    ASSERT_EQ(m_pScene->m_HiddenObjects.size(), 1u);
    EXPECT_EQ(m_pScene->m_HiddenObjects[0].count, 50);
    EXPECT_EQ(m_pScene->m_HideObjects.size(), 1000u);
}

} // namespace
} // namespace SceneTest
