/*
 * Runs the main menu from its first fade-in to the button presses that leave it. Enter lays the
 * menu and starts the fade-in; its finish, OnMenuFadeInDone, leads on to the preload, the intro or
 * the ready menu, as m_bPreloadPending and m_bIntroPlayed decide. m_bBusy is set on entry and
 * makes the main buttons ignore presses until the intro, or the fade-in of a later visit, is over.
 * Layout events arrive through names that the constructor registers and the destructor removes.
 * Hover events only set spring targets, and UpdateScreen moves the springs and writes them into
 * the glow widgets each frame.
 */
#include "game/Menu.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundEngine.h"
#include "audio/SoundInstance.h"
#include "audio/TrackPlayers.h"
#include "audio/Voice.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxTextLabel.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/MenuHelpers.h"
#include "platform/system/Trace.h"
#include "platform/window/MessageBox.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr const char* kFadeIn = "screen\\mainmenu\\fadein.xml";
constexpr const char* kIntro = "screen\\mainmenu\\start.xml";
constexpr const char* kIntroSkipped = "screen\\mainmenu\\start_skipped.xml";
constexpr const char* kMayak = "screen\\mainmenu\\mayak.xml";
constexpr const char* kReturnToMenu = "screen\\mainmenu\\sece_to_menu.xml";

// Enter plays this list and Openings hands the same list to the usability judgement, so a loop
// added here is both shown and judged. Played anywhere else, it would be missing from what
// Unusable weighs.
constexpr const char* kMenuLoops[] = {
    "screen\\mainmenu\\an_loop1.xml",
    "screen\\mainmenu\\loop_clouds.xml",
    "screen\\mainmenu\\loop_doll.xml",
    "screen\\mainmenu\\loop_fog.xml",
    "screen\\mainmenu\\loop_fog2.xml",
    "screen\\mainmenu\\loop_voron.xml",
    "screen\\mainmenu\\rose.xml",
    "screen\\mainmenu\\derevo_fon.xml",
    "screen\\loading\\press_loop.xml",
    "screen\\mainmenu\\M_play_button_light.xml",
    "screen\\mainmenu\\M_options_button_light.xml",
    "screen\\mainmenu\\M_extras_button_light.xml",
    "screen\\mainmenu\\M_exit_button_light.xml",
    "screen\\mainmenu\\M_back_button_light.xml",
    "screen\\mainmenu\\M_allextras_buttons_light.xml",
};

// The widgets set to full AnimColor just before the intro plays. This is not the set hidden
// afterwards: kIntroOverlay also holds INTRO1_video_zone, so a new intro widget may need an entry
// in both.
constexpr const char* kIntroWidgets[] = {"INTRO1BTM_coulisse", "INTRO1TOP_coulisse", "INTRO1_skip",
                                         "INTRO1_text1",       "INTRO1_text2",       "INTRO1_video"};

// Hover glows: the spring, its enter and leave names, and the widgets that
// show it.
struct TGlow {
    // Index into m_Springs, so it must stay below kSpringCount (16). The rows need not be
    // consecutive: index 3 has no row here.
    int spring;
    const char* enter;
    const char* leave;
    // The second entry may be null in a menu row, where UpdateScreen tests for it. Extras rows are
    // written without that test, so both of their names must be filled in.
    const char* widgets[2];
    bool extras;   // in the extras' layout, else the menu's
};

constexpr TGlow kGlows[] = {
    {0, "MenuPlayEnter", "MenuPlayLeave", {"BUTTON_Play_glow", nullptr}, false},
    {1, "MenuOptionsEnter", "MenuOptionsLeave", {"BUTTON_Options_glow", nullptr}, false},
    {2, "MenuExitEnter", "MenuExitLeave", {"BUTTON_Exit_glow", nullptr}, false},
    {4, "MenuBackEnter", "MenuBackLeave", {"MENU_BackButton_glow", "MENU_BackButton_particle"}, false},
    {5, "EXTRAS_Button_ConceptsEnter", "EXTRAS_Button_ConceptsLeave",
     {"EXTRAS_Button_Concepts_glow", "EXTRAS_BUTTON_Concepts_particle"}, true},
    {6, "EXTRAS_Button_MusicEnter", "EXTRAS_Button_MusicLeave",
     {"EXTRAS_Button_Music_glow", "EXTRAS_BUTTON_Music_particle"}, true},
    {7, "EXTRAS_Button_WallpapersEnter", "EXTRAS_Button_WallpapersLeave",
     {"EXTRAS_Button_Wallpapers_glow", "EXTRAS_BUTTON_Wallpapers_particle"}, true},
    {8, "EXTRAS_Button_AchievementsEnter", "EXTRAS_Button_AchievementsLeave",
     {"EXTRAS_Button_achievements_glow", "EXTRAS_BUTTON_achievements_particle"}, true},
    {9, "EXTRAS_Button_CollectiblesEnter", "EXTRAS_Button_CollectiblesLeave",
     {"EXTRAS_Button_collectibles_glow", "EXTRAS_BUTTON_collectibles_particle"}, true},
    {10, "EXTRAS_Button_StoryEnter", "EXTRAS_Button_StoryLeave",
     {"EXTRAS_Button_story_glow", "EXTRAS_BUTTON_story_particle"}, true},
};

// A hover enter or leave: one spring's target, with the hover sound on
// enter.
class TGlowFunctor final : public ThxFunctorBase {
public:
    // Keeps a plain pointer to the menu, which is valid because the menu unregisters these names
    // in its destructor. The target also decides the sound: 1.0 on enter is above zero and plays
    // it, 0.0 on leave is silent.
    TGlowFunctor(TMenu* menu, int spring, float target) : m_pMenu(menu), m_iSpring(spring), m_fTarget(target) {}
    void Call(hxWidgetEvent*) override { m_pMenu->SetGlowTarget(m_iSpring, m_fTarget, m_fTarget > 0.0f); }

private:
    TMenu* m_pMenu;
    int m_iSpring;
    float m_fTarget;
};

// Does nothing when the manager is gone or has no such animation, so a missing decorative loop
// does not stop the menu. Asking for an animation by name can load it.
void PlayLooping(const char* name)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name))
        animation->Play(nullptr, true);
}

void PlayOnce(const char* name)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name))
        animation->Play(nullptr, false);
}

// Null both when no widget has the name and when the widget is of another type, since dynamic_cast
// passes a null pointer through. Callers need one test for both cases.
hxTextLabel* FindLabel(const char* name)
{
    return dynamic_cast<hxTextLabel*>(Game::FindWidget(name));
}

// Takes ownership of onOk. Without an application no box appears and onOk is destroyed uncalled,
// so a step chained to it, such as ShowWelcome, does not run.
void ShowOkBox(const std::string& text, std::unique_ptr<ThxFunctorBase> onOk)
{
    if (GameApp* app = GameApp::Get())
        app->m_DlgOK.Show(text, std::move(onOk));
}

} // namespace

TMenu::TMenu()
{
    // All 16 springs get the same constants, including those without a glow row, so a new row
    // needs no setup of its own.
    for (hxSpring& spring : m_Springs) {
        spring.stiffness = 100.0f;
        spring.damping = 20.0f;
    }
    // Registers and records in one step. A name registered directly, past this helper, would stay
    // behind after the destructor with a functor pointing at a dead menu.
    auto add = [this](const char* name, std::unique_ptr<ThxFunctorBase> functor) {
        hxRegisterCallback::Register(name, std::move(functor));
        m_RegisteredNames.emplace_back(name);
    };
    add("MenuPlay", hxMakeFunctor(this, &TMenu::OnMenuPlay));
    add("MenuOptions", hxMakeFunctor(this, &TMenu::OnMenuOptions));
    add("MenuExit", hxMakeFunctor(this, &TMenu::OnMenuExit));
    add("MenuExtas", hxMakeFunctor(this, &TMenu::OnMenuExtras));
    add("MenuExtasEnter", hxMakeFunctor(this, &TMenu::OnMenuExtrasEnter));
    add("MenuExtasLeave", hxMakeFunctor(this, &TMenu::OnMenuExtrasLeave));
    add("MenuBackClicked", hxMakeFunctor(this, &TMenu::OnMenuBack));
    add("MenuMoreGames", hxMakeFunctor(this, &TMenu::OnMenuMoreGames));
    // Two names per row: the ten rows give 20, which with the 14 single registrations make 34.
    for (const TGlow& glow : kGlows) {
        add(glow.enter, std::make_unique<TGlowFunctor>(this, glow.spring, 1.0f));
        add(glow.leave, std::make_unique<TGlowFunctor>(this, glow.spring, 0.0f));
    }
    add("EXTRAS_Button_CollectibleInfo", hxMakeFunctor(this, &TMenu::OnCollectibleInfo));
    add("SelectPlayer", hxMakeFunctor(this, &TMenu::OnSelectPlayer));
    add("SelectPlayerMEnter", hxMakeFunctor(this, &TMenu::OnSelectPlayerEnter));
    add("SelectPlayerMLeave", hxMakeFunctor(this, &TMenu::OnSelectPlayerLeave));
    add("INTRO_SKIP_1", hxMakeFunctor(this, &TMenu::SkipIntro));
    add("INTRO1_video_zone", hxMakeFunctor(this, &TMenu::OnVideoZone));
}

TMenu::~TMenu()
{
    // Must come before the members are destroyed: the preload thread reads them, and destroying a
    // std::thread that is still joinable terminates the program.
    StopPreload();
    // Every name: a later application in this process registers its own,
    // and the first registration of a name wins.
    for (const std::string& name : m_RegisteredNames)
        hxRegisterCallback::Unregister(name);
}

void TMenu::InitOnce()
{
    m_Options.ReadProfile();
}

// The number is narrowed to 16 bits, so callers must stay within 0 to 65535; 65537 would select
// track 1. Without an application or player the request is dropped and not remembered.
void TMenu::SetMusicTrack(int track)
{
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pMusicPlayer)
        (void)app->m_pMusicPlayer->SetTrack(static_cast<uint16_t>(track));
}

void TMenu::SetAmbientTrack(int track)
{
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pAmbientPlayer)
        app->m_pAmbientPlayer->SetTrack(static_cast<uint16_t>(track));
}

// ---------------------------------------------------------------------------
// Entry, fade-in and intro

void TMenu::Enter()
{
    if (g_pLayoutManager == nullptr)
        return;
    // Comes before the cursor and hint layouts are loaded; in the other order it would take them
    // away again.
    g_pLayoutManager->UnloadAll();
    if (GameApp* app = GameApp::Get()) {
        GameApp::GetCursor()->LoadCursorLayout();
        app->m_HintWindow.LoadLayout();
    }

    // Without this entry in the store there is nothing to preload, and the menu is laid at once.
    // Otherwise the flag keeps its initial true on the first entry and the loading screen stands
    // in for the menu.
    if (Glim::GroupFileStore::FindEntry("newgrp.grp") < 0)
        m_bPreloadPending = false;
    if (m_bPreloadPending)
        BuildLoadingScreen();
    // The short circuit matters: while a preload is pending ShowMenuLayout is not called at all,
    // and the loading screen counts as shown.
    const bool shown = m_bPreloadPending || ShowMenuLayout();

    if (m_bIntroPlayed) {
        SetMusicTrack(4);
        SetAmbientTrack(7);
        ShowMenuLogo();
    } else {
        SetAmbientTrack(1);
    }
    // The menu was refused and the game is on its way to the exit state, so no loops or fade-in
    // are started and no finish callback can open the intro.
    if (!shown)
        return;
    for (const char* loop : kMenuLoops)
        PlayLooping(loop);
    // Busy before the fade-in plays: a missing fade-in file ends at once and
    // its finish clears busy again on a later entry.
    m_bBusy = true;
    hxPlayAnimation(kFadeIn, hxMakeFunctor(this, &TMenu::OnMenuFadeInDone));
    // The menu appearing takes no press, glow or sound, as a scene appearing
    // does: its buttons wait for it, and a box or the intro it ends in comes
    // after it.
    hxBeginChangeWhilePlaying(kFadeIn, hxChangeOrder_Screen);
    // The label belongs to the layout, so its text can be written only now that the layout has
    // been loaded.
    UpdatePlayerNameText();
    UpdateDialogs();
}

std::vector<std::string> TMenu::Openings()
{
    std::vector<std::string> openings(std::begin(kMenuLoops), std::end(kMenuLoops));
    openings.emplace_back(kFadeIn);
    openings.emplace_back(kMayak);
    // The way back from the extras and the campaign chooser lays the menu
    // again each time: a Play it takes away is no menu the player can use.
    openings.emplace_back(kReturnToMenu);
    return openings;
}

// Needs a non-null g_pLayoutManager, which Enter has checked. False means only that the loaded
// menu was judged unusable; a layout that fails to load gives true and is not judged here.
bool TMenu::ShowMenuLayout()
{
    // A menu that does not load at all is the start's check's to refuse.
    if (!Game::LoadDialogLayout(kLayout))
        return true;
    const std::vector<std::string> hidden(std::begin(kIntroOverlay), std::end(kIntroOverlay));
    const std::optional<hxUnshownCause> cause =
        g_pLayoutManager->Unusable(kLayout, {kPlayButton}, Openings(), hidden);
    if (!cause)
        return true;
    g_pLayoutManager->TellUnshown(kLayout, *cause);
    const std::string sentence = "The game cannot go on: its file " + hxShownLayoutName(kLayout) + " " +
                                 hxUnshownReason(kLayout, *cause) + ".";
    // The cause and the sentence are complete by now, so the layout can go before the box appears.
    // The notice is written outside the application test, so the reason is told even when there is
    // no application to show a box.
    Game::UnloadLayout(kLayout);
    Platform::WriteNotice(sentence + "\n");
    if (GameApp* app = GameApp::Get()) {
        (void)app->MessageBoxText(sentence, app->m_sTitle,
                                  Platform::MB_OK | Platform::MB_ICONERROR | Platform::MB_WORDS_TOLD);
        app->SetState(STATE_EXIT, false);
    }
    return false;
}

// Three ways on: a pending preload starts its thread, a later visit frees the buttons, and a first
// visit starts the intro and leaves m_bBusy set for OnIntroDone to clear.
void TMenu::OnMenuFadeInDone(hxWidgetEvent*)
{
    if (!m_bPreloadPending) {
        if (m_bIntroPlayed) {
            PlayLooping(kMayak);
            m_bBusy = false;
        } else {
            GameApp* app = GameApp::Get();
            if (g_pImageCache != nullptr)
                (void)g_pImageCache->GetImage("video\\intro1.ogg");
            if (app != nullptr && app->m_pVoice)
                app->m_pVoice->Play("intro1", false, 1.0f);
            SetMusicTrack(2);
            Game::PlaySoundEffect("SE_intro1_sfx");
            for (const char* name : kIntroWidgets)
                Game::SetWidgetProperty(name, "AnimColor", "0xFFffFFff");
            hxPlayAnimation(kIntro, hxMakeFunctor(this, &TMenu::OnIntroDone));
        }
    }
    m_bFadeInDone = true;
    if (m_bPreloadPending)
        StartPreload();
    // Each flag is cleared before its box is shown, so the message appears on one visit only. The
    // main-story box ends with its OK, while the bonus box leads on to the credits.
    if (m_bMainStoryCompletedMsg) {
        m_bMainStoryCompletedMsg = false;
        ShowOkBox(hxTranslate("Congratulations! You've completed the main game. The bonus game play has been "
                              "unlocked. Select \x91play\x92 and explore the bonus chapter!"),
                  nullptr);
    }
    if (m_bBonusCompletedMsg) {
        m_bBonusCompletedMsg = false;
        ShowOkBox(hxTranslate("Congratulations! You've completed the Bonus Chapter. Thank you for playing the game! "
                              "Hope you've enjoyed it."),
                  hxMakeFunctor(this, &TMenu::ShowCredits));
    }
}

void TMenu::OnIntroDone(hxWidgetEvent*)
{
    // Set before ShowMenuLogo, which hides the intro's overlay only when this is true. Later, the
    // overlay would go on covering the buttons.
    m_bIntroPlayed = true;
    SetMusicTrack(4);
    SetAmbientTrack(7);
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pVoice)
        app->m_pVoice->Release();
    ShowMenuLogo();
    Game::StopSoundEffect("SE_intro1_sfx");
    Game::SetWidgetProperty("INTRO1_text1", "Visible", "0");
    Game::SetWidgetProperty("INTRO1_text2", "Visible", "0");
    PlayLooping(kMayak);
    m_Login.SetIntroPlayedOnce();
    m_bBusy = false;
    bool noDevice = false;
    // The device is tested at the first intro end only. On a further call noDevice stays false, so
    // the box is not repeated and the welcome entry follows directly.
    if (!m_bSoundTestDone) {
        noDevice = (Glim::SoundEngine::GetState() & Glim::SoundEngine::kStateDeviceOpen) == 0;
        // The machine's answer travels in a recording: a replay on another
        // machine shows the box exactly when the recorded run did.
        if (app != nullptr)
            app->DemoSyncBool(noDevice);
    }
    m_bSoundTestDone = true;
    // One box at a time: the welcome entry waits for the no-sound box's OK.
    if (noDevice)
        ShowOkBox(hxTranslate("No sound device has been detected. The game will continue without audio."),
                  hxMakeFunctor(this, &TMenu::ShowWelcome));
    else
        ShowWelcome(nullptr);
}

void TMenu::ShowWelcome(hxWidgetEvent*)
{
    // Read and cleared together, so one "Change player" press opens the list at most once, even
    // when the name entry takes its place here.
    const bool listAsked = std::exchange(m_bPlayerListAfterIntro, false);
    m_Login.Show(TLogin::kModeWelcome);
    // A player with no name yet names one in the welcome entry alone: of
    // two boxes at once, the one behind would keep the keys or the presses
    // of the one in front.
    if (listAsked && !Game::IsLayoutLoaded(TLogin::kLayout))
        m_SelPlr.Show();
}

void TMenu::SkipIntro(hxWidgetEvent*)
{
    // An ended intro has nothing left to skip; its zone may still be hit
    // before the layout hides it.
    if (m_bIntroPlayed)
        return;
    // Runs the ordinary end first, which sets m_bIntroPlayed: a second skip then returns at the
    // guard above. The running animation is stopped only afterwards, so its sounds, captions and
    // busy flag are already settled.
    OnIntroDone(nullptr);
    if (g_pAnimationManager != nullptr) {
        // Only a loaded intro is stopped; asking would load it.
        auto found = g_pAnimationManager->registry.find(kIntro);
        if (found != g_pAnimationManager->registry.end() && found->second)
            found->second->Stop();
    }
    PlayOnce(kIntroSkipped);
    PlayOnce(kFadeIn);
    // OnIntroDone has called this already; the repeat comes after both animations have started, so
    // the logo and the hidden overlay are the last things written here.
    ShowMenuLogo();
}

void TMenu::OnVideoZone(hxWidgetEvent* event)
{
    // A click on the picture itself skips only once the login data records an intro seen to its
    // end or skipped. INTRO_SKIP_1 goes to SkipIntro without that condition.
    if (m_Login.WasIntroPlayedOnce())
        SkipIntro(event);
}

void TMenu::ShowMenuLogo()
{
    if (m_bIntroPlayed) {
        // They must neither show nor take clicks.
        for (const char* name : kIntroOverlay)
            Game::SetWidgetProperty(name, "Visible", "0");
    }
    Game::SetWidgetProperty("LOGO", "Visible", "1");
    Game::SetWidgetProperty("LOGOce", "Visible", "0");
}

void TMenu::ShowCredits(hxWidgetEvent*)
{
    // The loop is started only once the page has opened; a failed opening leaves the menu as it
    // was.
    constexpr const char* kCredits = "screen\\credits\\layout.xml";
    if (!hxOpenPage(kCredits, false, "12", {}, {"CREDITS_button_back"}))
        return;
    PlayLooping("screen\\credits\\loop.xml");
}

void TMenu::Leave()
{
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->StopAll();
}

// ---------------------------------------------------------------------------
// Per frame

void TMenu::UpdateScreen()
{
    if (GameApp::Get() == nullptr || GameApp::GetState() != STATE_MAIN_MENU)
        return;
    const float t = static_cast<float>(hxGameTime());
    // The time stands still for the springs while another state is active, so the first frame back
    // can show a gap of minutes. The cap makes that one step of 0.1 instead of a jump that could
    // throw the springs far off.
    const float step = std::min(t - m_fLastUpdateTime, 0.1f);
    m_fLastUpdateTime = t;
    for (hxSpring& spring : m_Springs)
        spring.Update(step);

    if (Game::IsLayoutLoaded(kLayout)) {
        // What is on screen, not the dialogs' own flags: a dialog whose
        // layout went with the leave to a game never cleared its flag.
        const bool dialogOpen = Game::IsLayoutLoaded(TSelPlr::kLayout) || Game::IsLayoutLoaded(TOptions::kLayout) ||
                                Game::IsLayoutLoaded(TLogin::kLayout);
        Game::SetWidgetProperty("MENU_playername", "Visible", dialogOpen ? "0" : "1");
        for (const TGlow& glow : kGlows) {
            if (glow.extras)
                continue;
            for (const char* widget : glow.widgets) {
                if (widget != nullptr)
                    WriteGlow(glow.spring, widget);
            }
        }
    }
    if (Game::IsLayoutLoaded(kExtrasLayout)) {
        for (const TGlow& glow : kGlows) {
            if (!glow.extras)
                continue;
            for (const char* widget : glow.widgets)
                WriteGlow(glow.spring, widget);
        }
    }
}

void TMenu::WriteGlow(int spring, const char* widget)
{
    hxWidget* target = Game::FindWidget(widget);
    if (target == nullptr)
        return;
    // The clamp keeps the alpha to two hex digits. A spring at 0.5 gives 127 and "0x7fffffff"; one
    // that overshot to 1.2 would give 306, three digits, and a malformed colour.
    const float value = std::clamp(m_Springs[static_cast<size_t>(spring)].value, 0.0f, 1.0f);
    char color[16];
    std::snprintf(color, sizeof color, "0x%02xffffff", static_cast<unsigned>(value * 255.0f));
    target->SetProperty("Color", color, 0);
}

// Changes the target only; the visible glow follows over the next frames in UpdateScreen. The
// index is not checked and must be 0 to 15.
void TMenu::SetGlowTarget(int spring, float target, bool playSound)
{
    if (playSound)
        Game::PlaySoundEffect("SE_OVER_MAINMENU");
    m_Springs[static_cast<size_t>(spring)].target = target;
}

void TMenu::UpdateDialogs()
{
    m_Login.UpdateFade();
    m_SelPlr.UpdateFade();
    m_Options.Update();
    m_Difficulty.Update();
    m_DlgSECE.Update();
    m_Extras.Update();
    m_MoreGames.UpdateFade();
    m_DlgCollect.Update();
    m_DlgAchieve.Update();
    UpdatePreload();
}

// Writes the text as it is at this call. The per-frame code touches only the label's visibility,
// so a new name does not appear through it.
void TMenu::UpdatePlayerNameText()
{
    if (hxWidget* label = Game::FindWidget("MENU_playername")) {
        std::string name;
        m_Login.GetName(name);
        label->SetProperty("Text", name.c_str(), 1);
    }
}

// ---------------------------------------------------------------------------
// Buttons

void TMenu::OnMenuPlay(hxWidgetEvent*)
{
    if (m_bBusy)
        return;
    Game::PlaySoundEffect("SE_CLICK_MAINMENU");
    Game::PlaySoundEffect("SE_menu_change");
    StartMainStory();
}

void TMenu::OnMenuOptions(hxWidgetEvent*)
{
    if (m_bBusy)
        return;
    Game::PlaySoundEffect("SE_CLICK_MAINMENU");
    m_Options.Show();
}

void TMenu::OnMenuExit(hxWidgetEvent*)
{
    if (m_bBusy)
        return;
    Game::PlaySoundEffect("SE_CLICK_MAINMENU");
    // Only asks: the state changes in OnExitYes, and the null last argument means that a No has no
    // functor of the menu's to run.
    if (GameApp* app = GameApp::Get())
        app->m_DlgYesNo.Show(TDlgYN::kKindExit, "", hxMakeFunctor(this, &TMenu::OnExitYes), nullptr);
}

void TMenu::OnExitYes(hxWidgetEvent*)
{
    if (GameApp* app = GameApp::Get())
        app->SetState(STATE_EXIT, false);
}

void TMenu::OnMenuExtras(hxWidgetEvent*)
{
    if (m_bBusy)
        return;
    Game::PlaySoundEffect("SE_CLICK_MAINMENU");
    // Extras that cannot be shown leave the menu where it is.
    if (!m_Extras.Show())
        return;
    Game::PlaySoundEffect("SE_menu_change");
    PlayOnce("screen\\mainmenu\\menu_to_sece.xml");
}

void TMenu::OnMenuExtrasEnter(hxWidgetEvent*)
{
    Game::PlaySoundEffect("SE_OVER_MAINMENU");
}

// Has no busy test, unlike the main buttons. It goes by the layouts actually loaded, and when both
// are up it closes the dialog before stepping back from the extras.
void TMenu::OnMenuBack(hxWidgetEvent*)
{
    Game::PlaySoundEffect("SE_menu_change");
    if (Game::IsLayoutLoaded(TDlgSECE::kLayout))
        m_DlgSECE.Close();
    if (Game::IsLayoutLoaded(kExtrasLayout))
        m_Extras.Back();
}

void TMenu::OnMenuMoreGames(hxWidgetEvent*)
{
    if (m_bBusy)
        return;
    Game::PlaySoundEffect("SE_CLICK_MAINMENU");
    m_MoreGames.Show();
}

void TMenu::OnCollectibleInfo(hxWidgetEvent*)
{
    if (GameApp* app = GameApp::Get())
        app->m_HintWindow.ShowText(hxGetMsg("Menu.cpp", "Each scene contains a hidden heart-medallion. Find them all."),
                                   "0xFFFFFFFF");
}

void TMenu::OnSelectPlayer(hxWidgetEvent*)
{
    // The list opens over the menu, never under a running intro: the intro
    // ends first, as its skip button ends it, and the list comes after
    // what its end brings (the no-sound box, the welcome entry).
    if (m_bFadeInDone && !m_bIntroPlayed && !m_bPreloadPending) {
        // Must be set before SkipIntro: with a sound device present the call runs through
        // OnIntroDone into ShowWelcome before it returns, and ShowWelcome reads the flag there.
        m_bPlayerListAfterIntro = true;
        SkipIntro(nullptr);
        return;
    }
    // Reached with the intro over, during the first fade-in, or while a preload is pending; in
    // none of these is an intro playing that the list would cover.
    m_SelPlr.Show();
}

void TMenu::OnSelectPlayerEnter(hxWidgetEvent*)
{
    hxTextLabel* name = FindLabel("MENU_playername");
    hxTextLabel* change = FindLabel("MENU_changeplayer");
    // The two labels light up as a pair, so if either is missing neither changes and no sound
    // plays.
    if (name == nullptr || change == nullptr)
        return;
    Game::PlaySoundEffect("SE_OVER_MAINMENU");
    name->m_bMouseOver = true;
    change->m_bMouseOver = true;
}

void TMenu::OnSelectPlayerLeave(hxWidgetEvent*)
{
    hxTextLabel* name = FindLabel("MENU_playername");
    hxTextLabel* change = FindLabel("MENU_changeplayer");
    if (name == nullptr || change == nullptr)
        return;
    name->m_bMouseOver = false;
    change->m_bMouseOver = false;
}
