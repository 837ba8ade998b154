// The map page of the in-game menu: opening and closing it, changing floors,
// the location markers and travel to a location.

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/MenuLocal.h"

namespace {

using MenuLocal::CurrentScene;
using MenuLocal::Find;

// RegisterMapCallbacks and UnregisterMapCallbacks both walk this table, so a handler added here is
// registered and removed without touching either.
constexpr MenuLocal::CallbackEntry<TInGameMenu> kMapCallbacks[] = {
    {"OnMenuMapButtonClick", &TInGameMenu::OnMapButtonClick},
    {"OnMenuMapButtonEnter", &TInGameMenu::OnMapButtonEnter},
    {"OnMenuMapButtonLeave", &TInGameMenu::OnMapButtonLeave},
    {"OnMenuMapButtonCloseClick", &TInGameMenu::OnMapCloseClick},
    {"OnMenuMapGotoButtonClick", &TInGameMenu::OnMapGotoClick},
    {"MAP_FLOOR1", &TInGameMenu::OnMapFloor1},
    {"MAP_FLOOR2", &TInGameMenu::OnMapFloor2},
    {"MAP_FLOORB", &TInGameMenu::OnMapFloorB},
};

// The game state of each location that can be travelled to, location 1 first.
constexpr std::array<int, 12> kLocationStates = {9, 12, 13, 15, 16, 17, 19, 21, 23, 25, 27, 28};

// Markers run over all of these locations, while kLocationStates covers only the first 12: 13 to
// 54 can be marked on the map but have no state to travel to.
constexpr int kLocationCount = 54;

// Unloaded in this order wherever the map closes or changes floor.
constexpr const char* kFloorLayouts[] = {
    TInGameMenu::kMapBasementLayout,
    TInGameMenu::kMapLayout,
    TInGameMenu::kMapSecondFloorLayout,
};

// "MAP_Target_Screen_" is 18 characters: the number starts at the 19th.
constexpr size_t kTargetNumberOffset = 18;

// Unloads all three floors without asking which one is showing, so callers need not keep track of
// the current floor.
void UnloadFloors()
{
    if (g_pLayoutManager == nullptr)
        return;
    for (const char* layout : kFloorLayouts)
        g_pLayoutManager->UnloadLayout(layout);
}

// A name with no widget is skipped. RefreshMapMarkers relies on this, as it tries the names of all
// 54 locations whichever floor is loaded.
void SetVisible(const char* name, bool visible)
{
    if (hxWidget* widget = Find(name))
        widget->SetProperty("Visible", visible ? "1" : "0", 0);
}

} // namespace

void TInGameMenu::RegisterMapCallbacks()
{
    MenuLocal::RegisterCallbacks(this, kMapCallbacks);
    // Every floor is left by its close, however it is opened.
    for (const char* floor : kFloorLayouts)
        hxLayoutWays::Set(floor, hxWays{{"MAP_close_button"}, {}, {}, {}, {}}, this);
}

void TInGameMenu::UnregisterMapCallbacks()
{
    MenuLocal::UnregisterCallbacks(kMapCallbacks);
    for (const char* floor : kFloorLayouts)
        hxLayoutWays::Remove(floor, this);
}

int TInGameMenu::GetMapSceneState(int n)
{
    // The range is checked before the cast, so zero or a negative number never becomes a huge
    // index. Location 1 gives 9, location 12 gives 28, location 13 gives 0.
    return n >= 1 && n <= static_cast<int>(kLocationStates.size()) ? kLocationStates[static_cast<size_t>(n - 1)] : 0;
}

TGameScreen* TInGameMenu::GetMapSceneObject(int n)
{
    const int state = GetMapSceneState(n);
    TAppServices* app = TAppServices::Get();
    return state != 0 && app != nullptr ? app->GetSceneOfState(state) : nullptr;
}

int TInGameMenu::ParseMapLocation(const std::string& targetName)
{
    int number = 0;
    // "MAP_Target_Screen_07" reads '0' then '7' and gives 7. A name of 18 characters or fewer
    // never enters the loop and gives 0, which GetMapSceneState turns into no state.
    for (size_t i = kTargetNumberOffset; i < targetName.size(); ++i) {
        const char c = targetName[i];
        if (c < '0' || c > '9')
            break;
        // Any number past the last location names none: held there rather
        // than overflowing.
        number = std::min(number * 10 + (c - '0'), 1000000);
    }
    return number;
}

bool TInGameMenu::MapSceneHasWork(int n)
{
    // Locations without a state have no scene object, so 13 to 54 end here with false.
    TGameScreen* screen = GetMapSceneObject(n);
    THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    if (scene == nullptr)
        return false;
    // Every other location and its close-ups counted as visited: the scene
    // answers for location n alone.
    std::vector<int> excluded;
    // Four entries for each of the 53 other locations, 212 in all, so the vector allocates once.
    excluded.reserve(4 * (kLocationCount - 1));
    for (int i = 1; i <= kLocationCount; ++i) {
        if (i == n)
            continue;
        // A location is numbered 100 + i and its three close-ups 1000 + 10 * i + 1 to 3: location
        // 7 adds 107, 1071, 1072 and 1073; location 12 adds 112, 1121, 1122 and 1123.
        excluded.push_back(100 + i);
        excluded.push_back(1000 + 10 * i + 1);
        excluded.push_back(1000 + 10 * i + 2);
        excluded.push_back(1000 + 10 * i + 3);
    }
    return scene->HasSomethingToDo(excluded, 3);
}

void TInGameMenu::OpenMap(int floor)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->FoundWindow().IsShown())
        return;
    const char* layout = floor == 2 ? kMapSecondFloorLayout : kMapLayout;
    // A map that cannot be shown is not opened: nothing waits for its way
    // back.
    if (g_pLayoutManager != nullptr && !g_pLayoutManager->LoadLayout(layout, false)) {
        g_pLayoutManager->TellUnshown(layout);
        return;
    }
    // Set only once the layout has loaded, and before the widgets are refreshed below:
    // RefreshMapMarkers returns at once while this is false.
    m_bMapOpen = true;
    // A time other than 0 marks a fade in progress. ChangeMapFloor does not set it, so switching
    // floors starts no new fade.
    m_fMapOpenTime = hxClockTime();
    if (THiddenObjectGame* scene = CurrentScene())
        scene->ClearClickRecord();
    MenuLocal::PlaySound("SE_journal_open", true);
    if (g_pLayoutManager != nullptr) {
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(layout), "Layer", "12", 0);
    }
    if (g_pAnimationManager != nullptr)
        if (hxAnimationContainer* clouds = g_pAnimationManager->GetAnimation(kMapClouds))
            clouds->Play(nullptr, true);
    RefreshPageWidgets();
}

// Shared by the close button and by travel. What only one of them needs, such as reopening the
// pinned bar, stays in the caller.
void TInGameMenu::CloseMap()
{
    MenuLocal::PlaySound("SE_journal_open", true);
    m_bMapOpen = false;
    UnloadFloors();
}

void TInGameMenu::ChangeMapFloor(const char* layout)
{
    // The old floor goes before the new one loads. m_bMapOpen stays true through the exchange and
    // is cleared only if the load fails.
    UnloadFloors();
    // A floor that cannot be shown leaves the map closed: nothing waits for
    // its way back.
    if (g_pLayoutManager != nullptr && !g_pLayoutManager->LoadLayout(layout, true)) {
        g_pLayoutManager->TellUnshown(layout);
        m_bMapOpen = false;
    }
    RefreshPageWidgets();
}

void TInGameMenu::RefreshMapMarkers()
{
    if (!m_bMapOpen)
        return;
    THiddenObjectGame* scene = CurrentScene();
    TAppServices* app = TAppServices::Get();
    if (scene == nullptr || app == nullptr || g_pLayoutManager == nullptr)
        return;
    // Filled with numbers in the same 100 + n form that MapSceneHasWork excludes, so location 7 is
    // looked up as 107.
    std::vector<int> reachable;
    scene->CollectReachableScenes(reachable);
    const int here = app->GetCurrentMapScene();
    char name[48];
    for (int n = 1; n <= kLocationCount; ++n) {
        const bool isReachable = std::find(reachable.begin(), reachable.end(), 100 + n) != reachable.end();
        // Two digits with a leading zero: location 7 is "MAP_Target_Screen_07", the form
        // ParseMapLocation reads back on a click.
        std::snprintf(name, sizeof name, "MAP_Target_Screen_%02d", n);
        SetVisible(name, isReachable);
        std::snprintf(name, sizeof name, "MAP_img_Screen_%02d_color", n);
        SetVisible(name, isReachable);
        std::snprintf(name, sizeof name, "MAP_img_Screen_%02d_clouds", n);
        SetVisible(name, !isReachable);
        std::snprintf(name, sizeof name, "MAP_info_Screen_%02d", n);
        hxWidget* info = Find(name);
        if (info == nullptr)
            continue;
        info->SetProperty("Visible", isReachable ? "1" : "0", 0);
        // Work is asked only of reachable locations.
        const bool work = isReachable && MapSceneHasWork(n);
        // The frame combines two facts: 2 for being the current location, plus 1 for having work.
        // The current location with work shows 3, another reachable one with work 1, and an
        // unreachable one elsewhere 0.
        const char* tile = n == here ? (work ? "3" : "2") : (work ? "1" : "0");
        info->SetProperty("TileAnimFrameIndex", tile, 0);
    }
}

void TInGameMenu::OnMapButtonClick(hxWidgetEvent* event)
{
    if (TAppServices* app = TAppServices::Get())
        app->CompleteTutorialStep(14);
    // The button toggles the map. Closing goes through OnMapCloseClick rather than CloseMap, so
    // the pinned bar comes back as it does with the close button.
    if (m_bMapOpen)
        OnMapCloseClick(event);
    else
        OpenMap(1);
}

void TInGameMenu::OnMapButtonEnter(hxWidgetEvent*)
{
    // Only the target changes here; the spring's value follows over later updates, so leaving
    // midway turns it back from where it stands.
    m_MapSpring.target = 1.0;
}

void TInGameMenu::OnMapButtonLeave(hxWidgetEvent*)
{
    m_MapSpring.target = 0.0;
}

void TInGameMenu::OnMapCloseClick(hxWidgetEvent*)
{
    CloseMap();
    // Done on this way out only: OnMapGotoClick calls CloseMap directly and does not reopen the
    // bar.
    MenuLocal::ReopenPinnedBar();
}

void TInGameMenu::OnMapFloor1(hxWidgetEvent*)
{
    ChangeMapFloor(kMapLayout);
}

void TInGameMenu::OnMapFloor2(hxWidgetEvent*)
{
    ChangeMapFloor(kMapSecondFloorLayout);
}

void TInGameMenu::OnMapFloorB(hxWidgetEvent*)
{
    // OpenMap never loads the basement, whatever floor number it is given; this switch does.
    ChangeMapFloor(kMapBasementLayout);
}

void TInGameMenu::OnMapGotoClick(hxWidgetEvent* event)
{
    // Kept in a member because TravelToSelectedScene needs it after the fade-out, when this event
    // is over. The sender's name is read before CloseMap unloads the floors. No event or no sender
    // gives 0, which has no state.
    m_iSelectedMapLocation =
        event != nullptr && event->sender != nullptr ? ParseMapLocation(event->sender->GetName()) : 0;
    CloseMap();
    // A location without a game state only closes the map: a fade-out with
    // no change of state after it would leave the screen dark.
    const int state = GetMapSceneState(m_iSelectedMapLocation);
    THiddenObjectGame* scene = CurrentScene();
    const TAppServices* app = TAppServices::Get();
    // Choosing the location already on screen also just closes the map: location 3 has state 13,
    // so nothing follows if 13 is current.
    if (scene == nullptr || state == 0 || app == nullptr || app->CurrentState() == state)
        return;
    // The state does not change here; TravelToSelectedScene sets it when the fade-out ends.
    scene->ChangeScreen(hxMakeFunctor(this, &TInGameMenu::TravelToSelectedScene), "", false, state);
}

void TInGameMenu::TravelToSelectedScene(hxWidgetEvent*)
{
    const int state = GetMapSceneState(m_iSelectedMapLocation);
    TAppServices* app = TAppServices::Get();
    if (state == 0 || app == nullptr)
        return;
    // Close-ups are closed before SetState, while CurrentScene still gives the scene being left.
    if (THiddenObjectGame* scene = CurrentScene())
        scene->CloseAllZooms();
    app->SetState(state, false);
}
