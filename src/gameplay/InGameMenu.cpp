#include "gameplay/InGameMenu.h"

#include <tinyxml.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxSetVisible.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/GameplayLocal.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/HintManager.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenuListener.h"
#include "gameplay/MenuLocal.h"
#include "gameplay/TaskWindow.h"
#include "platform/system/GameClock.h"
#include "storage/TextConversion.h"
#include "framework/widgets/WidgetManager.h"

namespace {

using MenuLocal::Anim;
using MenuLocal::CurrentScene;
using MenuLocal::Find;
using MenuLocal::PlaySound;
using MenuLocal::ReopenPinnedBar;
// Outside the scenes the heads-up files may be absent, and that is no miss.
using GameplayLocal::FindLoaded;
using GameplayLocal::Probe;

constexpr const char* kPauseCallback = "OnExitToMenuButtonClick";

constexpr MenuLocal::CallbackEntry<TInGameMenu> kCallbacks[] = {
    {kPauseCallback, &TInGameMenu::OnExitToMenu},
    {"FastMenuResume", &TInGameMenu::OnFastMenuResume},
    {"FastMenuOptions", &TInGameMenu::OnFastMenuOptions},
    {"FastMenuCredits", &TInGameMenu::OnFastMenuCredits},
    {"FastMenuExit", &TInGameMenu::OnFastMenuExit},
    {"OnMenuTaskClick", &TInGameMenu::OnMenuTask},
    {"OnMenuHeartButtonClick", &TInGameMenu::OnHeartClick},
    {"OnMenuHeartButtonEnter", &TInGameMenu::OnHeartEnter},
    {"OnMenuMorphingButtonEnter", &TInGameMenu::OnMorphingEnter},
    {"OnMenuHeartButtonLeave", &TInGameMenu::OnCounterLeave},
    {"OnMenuMorphingButtonLeave", &TInGameMenu::OnCounterLeave},
    {"OnMenuAchievementButtonClick", &TInGameMenu::OnAchievementClick},
    {"GAMEMENU_L_SS_button_CLICK", &TInGameMenu::OnChronometerClick},
    {"GAMEMENU_L_SS_button_ENTER", &TInGameMenu::OnChronometerEnter},
    {"GAMEMENU_L_SS_button_LEAVE", &TInGameMenu::OnChronometerLeave},
    {"OnMenuAchievementButtonEnter", &TInGameMenu::OnNothing},
    {"OnMenuAchievementButtonLeave", &TInGameMenu::OnNothing},
    {"OnCollectibleExit", &TInGameMenu::OnNothing},
    {"game_menu_map_click", &TInGameMenu::OnNothing},
};

constexpr const char* kFastAnimations[] = {
    TInGameMenu::kFastBegin,
    "screen\\FastMenu\\options_L.xml",
    "screen\\FastMenu\\resume_L.xml",
};

constexpr const char* kLoops[] = {
    "screen\\GameMenu\\animations\\SS_glow_loop.xml",
    "screen\\GameMenu\\highlight_loop.xml",
    "screen\\GameMenu\\morphing_loop.xml",
    "screen\\GameMenu\\animations\\hint_loop.xml",
};

void LoadOverlay(const char* path)
{
    if (g_pLayoutManager == nullptr || !g_pLayoutManager->LoadLayout(path, false))
        return;
    hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(path), "Layer", "12", 0);
}

void Unload(const char* path)
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(path);
}

bool FoundWindowShown()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr && app->FoundWindow().IsShown();
}

constexpr const char* kActiveLoop = "screen\\GameMenu\\L_SS_ani_active_loop.xml";
constexpr const char* kActive = "screen\\GameMenu\\L_SS_ani_active.xml";
constexpr const char* kLensShow = "screen\\GameMenu\\animations\\SS_show.xml";
constexpr const char* kLensHide = "screen\\GameMenu\\animations\\SS_hide.xml";

// Hidden while a page covers the scene.
constexpr const char* kPageHidden[] = {
    "GAMEMENU_R_HINT_text", "GAMEMENU_R_HINT_progress_bar", "GAMEMENU_R_HINT_progress_bar_ugol",
    "GAMEMENU_R_HINT_text_glow", "GAMEMENU_R_SKIP_text", "GAMEMENU_R_SKIP_text_glow", "GAMEMENU_heart",
    "GAMEMENU_heart_bright", "GAMEMENU_heart_chain", "GAMEMENU_L_MAP_button", "GAMEMENU_L_MAP_button_img",
    "GAMEMENU_R_HINT_ani", "GAMEMENU_R_SKIP_ani", "GAMEMENU_lock_up", "GAMEMENU_R_HINT_!glow",
    "GAMEMENU_R_HINT_glow", "GAMEMENU_R_SKIP_!glow", "GAMEMENU_R_SKIP_glow",
};

constexpr const char* kChronometer = "GAMEMENU_L_SS_glow_ani";

// Names are unique among live widgets: the held widget is the chronometer
// exactly when it is the widget of that name (no name copied per frame).
bool IsChronometer(hxWidget* held)
{
    return held != nullptr && held == Find(kChronometer);
}

void SetInt(hxWidget* widget, const char* property, int value)
{
    widget->SetProperty(property, std::to_string(value).c_str(), 0);
}

} // namespace

// The live menu; scenes may outlive it when the application ends.
static TInGameMenu* s_pMenu = nullptr;

TInGameMenuListener::~TInGameMenuListener()
{
    if (s_pMenu != nullptr && s_pMenu->GetListener() == this)
        s_pMenu->SetListener(nullptr);
}

TInGameMenu::TInGameMenu()
{
    s_pMenu = this;
    MenuLocal::RegisterCallbacks(this, kCallbacks);
    RegisterPageCallbacks();
    RegisterMapCallbacks();
}

TInGameMenu::~TInGameMenu()
{
    if (s_pMenu == this)
        s_pMenu = nullptr;
    MenuLocal::UnregisterCallbacks(kCallbacks);
    UnregisterPageCallbacks();
    UnregisterMapCallbacks();
}

void TInGameMenu::Spring::Update(double dt)
{
    constexpr double kStep = 0.01;
    while (dt > 0.0) {
        const double h = dt < kStep ? dt : kStep;
        velocity += (stiffness * (target - value) - damping * velocity) * h;
        value += velocity * h;
        dt -= h;
    }
    if (std::fabs(target - value) < 0.001 && std::fabs(velocity) < 1e10) {
        value = target;
        velocity = 0.0;
    }
}

void TInGameMenu::Update()
{
    if (hxIsEditorMode() || g_pLayoutManager == nullptr)
        return;
    HoldPause();
    UpdateMapFade();
    UpdateMapButton();
    if (hxWidget* mask = Find("GAMEMENU_HINT_SKIP_MASK")) {
        const int bottom = static_cast<int>(mask->GetFloat("Height") + mask->GetFloat("Top"));
        g_pLayoutManager->SetLayerRect(9, hxRect{-128, bottom, 1280, 1024});
    }
    const std::string& underMouse = NameUnderMouse();
    if (hxWidget* list = Find("GAMEMENU_alist"))
        hxSetVisible(list, false);
    if (hxWidget* action = Find("GameMenuAction"))
        action->SetProperty("Text", m_strFinalAction.c_str(), 1);
    UpdatePanels();
    UpdateChronometer(underMouse);
    // The guide opens only through other layouts: its button never shows.
    if (hxWidget* guide = Find("GAMEMENU_L_GUIDE_button"))
        hxSetVisible(guide, false);
}

const std::string& TInGameMenu::NameUnderMouse()
{
    Glim::Widget* widget = nullptr;
    if (TAppServices* app = TAppServices::Get()) {
        if (Glim::WidgetManager* manager = app->WidgetTree())
            widget = manager->FindChildAt(manager->m_iLastMouseX, manager->m_iLastMouseY, manager->GetCurrentFlags(),
                                          nullptr, nullptr, nullptr);
    }
    if (widget == nullptr || widget->m_bDisabled) {
        m_pUnderMouse = nullptr;
        m_sUnderMouse.clear();
        return m_sUnderMouse;
    }
    // The kept name holds while the layouts still give it to this widget: a
    // widget freed and another made at its address has its own name looked up.
    hxWidget* named = m_pUnderMouse == widget && !m_sUnderMouse.empty() ? Find(m_sUnderMouse.c_str()) : nullptr;
    if (named == nullptr || named->GetGlimWidget() != widget) {
        m_pUnderMouse = widget;
        m_sUnderMouse = widget->GetName();
    }
    return m_sUnderMouse;
}

void TInGameMenu::UpdateMapFade()
{
    if (m_fMapOpenTime == 0.0)
        return;
    hxLayoutSet* set = g_pLayoutManager->GetLayoutSet("screen\\map\\layout.xml");
    const double t = hxClockTime();
    if (t >= m_fMapOpenTime + 0.3) {
        if (set != nullptr)
            hxSetLayoutSetProperty(set, "AnimColor", "0xFFFFFFFF", 0);
        m_fMapOpenTime = 0.0;
        return;
    }
    // In float, as the fade is timed: 0.1 s gives 0x55.
    float a = static_cast<float>(t - m_fMapOpenTime) * 3.3333333f;
    if (a < 0.0f)
        a = 0.0f;
    char color[16];
    std::snprintf(color, sizeof color, "0x%02xFFFFFF", static_cast<unsigned>(a * 255.0f) & 0xFFu);
    if (set != nullptr)
        hxSetLayoutSetProperty(set, "AnimColor", color, 0);
}

void TInGameMenu::UpdateMapButton()
{
    hxAnimationContainer* over = Probe("screen\\gamemenu\\animations\\map_button_over.xml");
    if (over == nullptr)
        return;
    const double now = hxGameTime();
    double dt = now - m_fLastUpdateTime;
    m_fLastUpdateTime = now;
    if (dt > 0.1)
        dt = 0.1;
    if (dt > 0.0)
        m_MapSpring.Update(dt);
    const double f = m_MapSpring.value * 10.0;
    const double whole = std::floor(f);
    over->SetFrame(static_cast<int>(whole), static_cast<int>((f - whole) * 1000.0), true);
}

void TInGameMenu::UpdatePanels()
{
    TAppServices* app = TAppServices::Get();
    const bool chronoHeld = app != nullptr && IsChronometer(app->Cursor().GetAttachedItem());
    const bool lens = !chronoHeld && app != nullptr && app->IsChronometerAvailable();
    for (const char* name : {"GAMEMENU_L_LENS_b_up", "GAMEMENU_L_LENS_sh"})
        if (hxWidget* widget = Find(name))
            hxSetVisible(widget, lens);

    hxWidget* inventory = Find("GAMEMENU_inventory_panel");
    hxWidget* list = Find("GAMEMENU_list_panel");
    hxWidget* left = Find("GAMEMENU_LArrow");
    hxWidget* right = Find("GAMEMENU_RArrow");
    if (inventory == nullptr || list == nullptr || left == nullptr || right == nullptr || app == nullptr)
        return;
    const bool map = GetSceneMember<bool>("Screen_02.m_bMapTaken");
    for (const char* name : {"GAMEMENU_L_MAP_button_img", "GAMEMENU_L_MAP_button"})
        if (hxWidget* widget = Find(name))
            hxSetVisible(widget, map);
    if (IsJournalOpen() || IsGuideOpen() || IsCollectiblesOpen()) {
        for (hxWidget* panel : {inventory, list, left, right})
            hxSetVisible(panel, false);
        const bool opening = m_CoveredVisibility.empty();
        if (opening)
            m_CoveredVisibility.resize(std::size(kPageHidden));
        for (size_t i = 0; i < std::size(kPageHidden); ++i) {
            if (hxWidget* widget = Find(kPageHidden[i])) {
                if (opening)
                    widget->GetProperty("Visible", m_CoveredVisibility[i]);
                hxSetVisible(widget, false);
            }
        }
    } else {
        // The strip comes back as the page found it: the hint's bar and
        // glows, which nothing else shows again, included (what the steps
        // below and the hint manager set each frame goes over it), and the
        // bar the page slid away opens again when it is pinned, whichever
        // page it was and however it closed.
        if (!m_CoveredVisibility.empty()) {
            for (size_t i = 0; i < std::size(kPageHidden); ++i)
                if (hxWidget* widget = Find(kPageHidden[i]); widget != nullptr && !m_CoveredVisibility[i].empty())
                    widget->SetProperty("Visible", m_CoveredVisibility[i].c_str(), 0);
            m_CoveredVisibility.clear();
            ReopenPinnedBar();
        }
        if (!m_strFinalAction.empty()) {
            hxSetVisible(inventory, false);
            hxSetVisible(list, true);
            hxSetVisible(left, false);
            hxSetVisible(right, false);
        } else {
            hxSetVisible(left, true);
            hxSetVisible(right, true);
            const bool empty = app->HiddenObjectsList().IsEmpty() && app->HiddenObjectsListPic().IsEmpty();
            hxSetVisible(inventory, empty);
            hxSetVisible(list, !empty);
        }
        for (const char* name : {"GAMEMENU_lock_up", "GAMEMENU_heart", "GAMEMENU_heart_bright", "GAMEMENU_heart_chain"})
            if (hxWidget* widget = Find(name))
                hxSetVisible(widget, true);
    }
    // Shown while the guide is closed; the frame's last step hides it again.
    if (hxWidget* guide = Find("GAMEMENU_L_GUIDE_button"))
        hxSetVisible(guide, !m_bGuideOpen);
}

void TInGameMenu::UpdateChronometer(const std::string& underMouse)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return;
    hxWidget* glow = Find(kChronometer);
    hxWidget* hud = Find("GAMEMENU_L_SS_ani");
    hxWidget* lens = Find("GAMEMENU_SS_ani_lens");
    if (IsChronometer(app->Cursor().GetAttachedItem())) {
        if (glow != nullptr)
            hxSetVisible(glow, true);
        if (hud != nullptr)
            hxSetVisible(hud, false);
        if (lens != nullptr) {
            hxSetVisible(lens, true);
            // The pointer places it at the mouse and draws it whole there.
            app->Cursor().SetRider(lens->GetName(), true);
        }
        if (underMouse.find("Target_SA") != std::string::npos) {
            if (hxAnimationContainer* loop = Probe(kActiveLoop))
                loop->PlayIfStopped(true);
            if (!m_bLensShown) {
                if (hxAnimationContainer* hide = Probe(kLensHide))
                    hide->Stop();
                if (hxAnimationContainer* show = Probe(kLensShow))
                    show->PlayIfStopped(false);
                m_bLensShown = true;
            }
        } else {
            if (hxAnimationContainer* loop = Probe(kActiveLoop))
                loop->ClearLoop();
            if (m_bLensShown) {
                if (hxAnimationContainer* show = Probe(kLensShow))
                    show->Stop();
                if (hxAnimationContainer* hide = Probe(kLensHide))
                    hide->PlayIfStopped(false);
                m_bLensShown = false;
            }
        }
        return;
    }
    if (hxAnimationContainer* loop = Probe(kActiveLoop))
        loop->ClearLoop();
    if (glow != nullptr)
        hxSetVisible(glow, false);
    TGameScreen* screen = app->GetCurrentScreen();
    const int mode = app->GetChronometerMode();
    const char* hudVideo = nullptr;
    const char* lensVideo = nullptr;
    if (mode == 1) {
        hudVideo = "video\\clock_effect_HUD_active.ogg";
        lensVideo = "video\\clock_effect_CURSOR_active.ogg";
    } else if (mode == 2 && screen != nullptr && screen->GetChronoEffectMode() == 2) {
        hudVideo = "video\\clock_effect_HUD_active_REWIND.ogg";
        lensVideo = "video\\clock_effect_CURSOR_active_REWIND.ogg";
    } else if (mode == 2) {
        hudVideo = "video\\clock_effect_HUD_active_REWIND+PLAY.ogg";
        lensVideo = "video\\clock_effect_CURSOR_active_REWIND+PLAY.ogg";
    }
    if (hudVideo != nullptr) {
        // Set only when changed: a new image restarts the video.
        if (hud != nullptr) {
            hud->GetProperty("Image", m_sScratch);
            if (m_sScratch != hudVideo)
                hud->SetProperty("Image", hudVideo, 0);
        }
        if (lens != nullptr) {
            lens->GetProperty("Image", m_sScratch);
            if (m_sScratch != lensVideo)
                lens->SetProperty("Image", lensVideo, 0);
        }
    }
    const bool available = app->IsChronometerAvailable();
    if (hud != nullptr)
        hxSetVisible(hud, available);
    for (const char* name : {"GAMEMENU_L_SS_button", "GAMEMENU_L_LENS_b_up"})
        if (hxWidget* widget = Find(name))
            hxSetVisible(widget, available);
    if (lens != nullptr) {
        hxSetVisible(lens, false);
        app->Cursor().SetRider(lens->GetName(), false);
    }
    if (screen != nullptr && screen->GetChronoEffectMode() > 0) {
        if (underMouse.find(kChronometer) == std::string::npos)
            if (hxAnimationContainer* active = Probe(kActive))
                active->PlayIfStopped(true);
    } else if (hxAnimationContainer* active = Probe(kActive)) {
        active->ClearLoop();
    }
}

void TInGameMenu::LoadGameMenuLayout()
{
    // A new strip has its own visibilities; none of the old one's are due.
    m_CoveredVisibility.clear();
    LoadOverlay(kLayout);
    for (const char* name : {"GAMEMENU_R_HINT_ani", "GAMEMENU_R_SKIP_ani"})
        if (hxWidget* widget = Find(name))
            widget->SetProperty("Layer", "9", 0);
    if (hxWidget* text = Find("gamemenu_centraltext"))
        text->SetProperty("Text", "", 1);
    if (hxWidget* name = Find("GAMEMENU_itemname"))
        SetInt(name, "Visible", 0);
    if (hxWidget* highlight = Find("GAMEMENU_book_highlight"))
        highlight->SetProperty("Visible", "0", 0);

    TAppServices* app = TAppServices::Get();
    const char* mapVisible = app != nullptr && GetSceneMember<bool>("Screen_02.m_bMapTaken") ? "1" : "0";
    for (const char* name : {"GAMEMENU_L_MAP_button_img", "GAMEMENU_L_MAP_button"})
        if (hxWidget* widget = Find(name))
            widget->SetProperty("Visible", mapVisible, 0);

    for (const char* loop : kLoops)
        if (hxAnimationContainer* animation = Anim(loop))
            animation->Play(nullptr, true);
    if (app != nullptr)
        app->HintManager().ShowChargedButton();
}

void TInGameMenu::Save(TiXmlElement* parent) const
{
    if (parent == nullptr)
        return;
    TiXmlElement element("InGameMenu");
    element.SetAttribute("version", 1);
    element.SetAttribute("m_strFinalAction", hxAnsiToUtf8(m_strFinalAction).c_str());
    parent->InsertEndChild(element);
}

void TInGameMenu::Load(TiXmlElement* parent)
{
    const TiXmlElement* element = parent != nullptr ? parent->FirstChildElement("InGameMenu") : nullptr;
    const char* text = element != nullptr ? element->Attribute("m_strFinalAction") : nullptr;
    m_strFinalAction = text != nullptr ? hxUtf8ToAnsi(text) : std::string();
    m_bJournalOpen = false;
    Unload(kLayout);
    LoadGameMenuLayout();
    if (TAppServices* app = TAppServices::Get()) {
        app->HiddenObjectsList().RefreshItems();
        app->HintManager().InitHintWidgets();
        app->Inventory().SpareHook1();
    }
    RefreshPageWidgets();
}

// --- Fast menu --------------------------------------------------------------------

void TInGameMenu::OnExitToMenu(hxWidgetEvent*)
{
    if (!FoundWindowShown())
        OpenFastMenu();
}

bool TInGameMenu::OpensFastMenu(Glim::Widget* pressed) const
{
    auto* widget = dynamic_cast<hxWidget*>(pressed);
    if (widget == nullptr || FoundWindowShown())
        return false;
    std::string callback;
    widget->GetProperty("OnClickCallback", callback);
    return callback == kPauseCallback;
}

void TInGameMenu::OpenFastMenu()
{
    // Once open, the pause holds through whatever it opens: a focus lost
    // under Options or the credits opens no second menu.
    if (m_bPaused)
        return;
    if (THiddenObjectGame* scene = CurrentScene())
        scene->ClearClickRecord();
    PlaySound("SE_CLICK_MAINMENU");
    // Without its layout the menu's opening would pause the game with no
    // Resume to press.
    if (!ShowPauseMenu())
        return;
    // The game pauses at the press (or the lost focus), not once the menu
    // has slid in. What the scene shows beneath (a task banner or list, a
    // line, the tutorial's window, an item on the pointer) stays and keeps
    // the time it has left: the application hands the press that opens the
    // menu to nothing beneath (OpensFastMenu).
    m_bPaused = true;
    hxPauseGameTime();
}

bool TInGameMenu::ShowPauseMenu()
{
    if (!hxOpenPage(kFastLayout, false, "12", {}, {"FASTMENU_resume"}, {kFastBegin}))
        return false;
    for (const char* name : kFastAnimations)
        if (hxAnimationContainer* animation = Anim(name))
            animation->UseRealClock();
    if (hxAnimationContainer* begin = Anim(kFastBegin))
        begin->Play(std::make_unique<ThxFunctor<TInGameMenu>>(this, &TInGameMenu::OnFastMenuOpened), false);
    RefreshPageWidgets();
    return true;
}

void TInGameMenu::OnFastMenuOpened(hxWidgetEvent*)
{
    m_bPaused = true;
}

void TInGameMenu::OpenOverPause(const std::function<void()>& open)
{
    m_sPausePage.clear();
    Unload(kFastLayout);
    const std::string beneath = g_pLayoutManager != nullptr ? g_pLayoutManager->GetTopPage() : std::string();
    open();
    const std::string top = g_pLayoutManager != nullptr ? g_pLayoutManager->GetTopPage() : std::string();
    // A page that could not open leaves the player where he was.
    if (top.empty() || top == beneath)
        ReturnToPause();
    else
        m_sPausePage = top;
}

void TInGameMenu::HoldPause()
{
    if (!m_bPaused || m_sPausePage.empty() || g_pLayoutManager == nullptr)
        return;
    // Pages opened over the pause's page (Options' credits, the difficulty)
    // close before it: its going is the only way back.
    if (g_pLayoutManager->IsPage(m_sPausePage.c_str()))
        return;
    m_sPausePage.clear();
    ReturnToPause();
}

void TInGameMenu::ReturnToPause()
{
    // A menu that cannot show again must not strand the player in a
    // frozen game.
    if (!ShowPauseMenu())
        Unpause();
}

void TInGameMenu::Unpause()
{
    EndPause();
    PlaySound("SE_CLICK_MAINMENU");
}

void TInGameMenu::EndPause()
{
    SettleOpening();
    m_bPaused = false;
    m_sPausePage.clear();
    hxResumeGameTime();
}

void TInGameMenu::OnFastMenuResume(hxWidgetEvent*)
{
    Unpause();
    Unload(kFastLayout);
    // Back to the scene itself, with nothing of the menu's pages over it.
    Unload(kCreditsLayout);
}

void TInGameMenu::OnFastMenuCredits(hxWidgetEvent*)
{
    // The pause holds under the credits; their loop runs on the clock
    // time, as the menu's own animations do.
    StopOpening();
    PlaySound("SE_CLICK_MAINMENU");
    OpenOverPause([] {
        if (!hxOpenPage(kCreditsLayout, false, "12", {}, {"CREDITS_button_back"}))
            return;
        if (hxAnimationContainer* loop = Anim(kCreditsLoop)) {
            loop->UseRealClock();
            loop->Play(nullptr, true);
        }
    });
}

void TInGameMenu::OnFastMenuExit(hxWidgetEvent* event)
{
    // Nobody to leave through: the player is not stranded in a frozen game.
    if (m_pListener == nullptr) {
        OnFastMenuResume(event);
        return;
    }
    // The pause holds until the scene is left: the way to the main menu
    // saves what it held, as a quit now would, and its fade-out runs on
    // the clock time meanwhile.
    SettleOpening();
    PlaySound("SE_CLICK_MAINMENU");
    m_pListener->LeaveToMainMenu();
}

void TInGameMenu::OnFastMenuOptions(hxWidgetEvent*)
{
    // The pause holds under the dialog; its OK leads back to the pause.
    StopOpening();
    PlaySound("SE_CLICK_MAINMENU");
    OpenOverPause([] {
        if (TAppServices* app = TAppServices::Get())
            app->ShowOptions();
    });
}

void TInGameMenu::SettleOpening()
{
    // Stopped after the seek: an opening left to run would set the flag
    // again at its end and freeze the clock with no menu on screen.
    if (hxAnimationContainer* begin = FindLoaded(kFastBegin)) {
        begin->SeekToEnd();
        begin->Stop();
    }
}

void TInGameMenu::StopOpening()
{
    if (hxAnimationContainer* begin = FindLoaded(kFastBegin))
        begin->Stop();
}

void TInGameMenu::OnLayoutsCleared()
{
    m_bJournalOpen = false;
    TAppServices* app = TAppServices::Get();
    TGameScreen* first = app != nullptr ? app->GetSceneOfState(9) : nullptr;
    if (first != nullptr)
        if (THiddenObjectGame* scene = first->GetHiddenObjectGame())
            scene->JournalClosed();
}

// --- Tasks, pages and counters ----------------------------------------------------

void TInGameMenu::OnMenuTask(hxWidgetEvent*)
{
    if (TAppServices* app = TAppServices::Get())
        app->TaskWindow().ShowNewTask(app->GetOpenTasks(), true, 0, 0);
}

bool TInGameMenu::IsCollectiblesOpen() const
{
    const TAppServices* app = TAppServices::Get();
    return app != nullptr && app->IsCollectiblesShown();
}

void TInGameMenu::OnHeartClick(hxWidgetEvent*)
{
    for (const char* name : {"screen\\dlg_collectibles\\collectibles_change_back.xml",
                             "screen\\dlg_collectibles\\collectibles_change.xml"}) {
        const hxAnimationContainer* animation = FindLoaded(name);
        if (animation != nullptr && animation->IsPlaying())
            return;
    }
    OpenCollectibles();
}

void TInGameMenu::OpenCollectibles()
{
    if (FoundWindowShown())
        return;
    THiddenObjectGame* scene = CurrentScene();
    if (scene != nullptr) {
        if (!scene->MayOpenCollectibles())
            return;
        scene->ClearClickRecord();
    }
    if (TAppServices* app = TAppServices::Get())
        app->ShowCollectibles();
    RefreshPageWidgets();
}

void TInGameMenu::OnAchievementClick(hxWidgetEvent*)
{
    if (TAppServices* app = TAppServices::Get())
        app->ShowAchievements();
}

void TInGameMenu::ShowCounter(const char* label, int count, int total)
{
    hxWidget* widget = Find("GAMEMENU_itemname");
    if (widget == nullptr)
        return;
    const std::string text =
        g_Localization.GetString(label) + " " + std::to_string(count) + "/" + std::to_string(total);
    widget->SetProperty("Text", text.c_str(), 1);
    SetInt(widget, "Justification", 1);
    std::string width;
    widget->GetProperty("Width", width);
    SetInt(widget, "Left", hxMouseX() - (std::atoi(width.c_str()) + 20));
    SetInt(widget, "Top", hxMouseY() - 50);
    SetInt(widget, "Visible", 1);
}

void TInGameMenu::OnHeartEnter(hxWidgetEvent*)
{
    const TAppServices* app = TAppServices::Get();
    if (app == nullptr || hxIsEditorMode())
        return;
    int count = 0;
    for (int n = 1; n <= 64; ++n)
        count += app->IsCollectibleFound(n) ? 1 : 0;
    ShowCounter("Butterflies found:", count, 46);
}

void TInGameMenu::OnMorphingEnter(hxWidgetEvent*)
{
    const TAppServices* app = TAppServices::Get();
    if (app == nullptr || hxIsEditorMode())
        return;
    ShowCounter("Morphing items found:", std::popcount(static_cast<std::uint32_t>(app->ReadMorphingFlags())), 15);
}

void TInGameMenu::OnCounterLeave(hxWidgetEvent*)
{
    if (hxIsEditorMode())
        return;
    if (hxWidget* widget = Find("GAMEMENU_itemname")) {
        widget->SetProperty("Text", "", 1);
        SetInt(widget, "Visible", 0);
    }
}

// --- Chronometer button -----------------------------------------------------------

void TInGameMenu::OnChronometerClick(hxWidgetEvent*)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr || app->Cursor().GetAttachedItem() != nullptr)
        return;
    if (THiddenObjectGame* scene = CurrentScene())
        scene->ClearClickRecord();
    // Without the glow there is nothing to hold.
    hxWidget* glow = Find(kChronometer);
    if (glow == nullptr)
        return;
    app->Cursor().AttachItem(glow, 2, false);
    PlaySound("SE_CLICK_MAINMENU");
}

void TInGameMenu::OnChronometerEnter(hxWidgetEvent*)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->Cursor().GetAttachedItem() == nullptr)
        app->Cursor().SetKind(15);
}

void TInGameMenu::OnChronometerLeave(hxWidgetEvent*)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->Cursor().GetAttachedItem() == nullptr)
        app->Cursor().SetKind(1);
}
