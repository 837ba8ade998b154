#pragma once

// The main-menu screen (state 4): the menu layout with its looping
// animations, the intro of a run's first entry, the welcome name entry, the
// menu buttons, the hover glows, and, with packed data, the loading screen
// and the preload thread of the first entry (MenuPreload.cpp). It owns the
// menu's dialogs and drives their per-frame fades from UpdateDialogs, which
// the application calls every frame in every state.
//
// Thread: main thread, except PreloadThread. The preload thread reads the
// folder list (complete before it starts, read-only afterwards), writes the
// preload index and sets the press flag (both atomic), and reads the stop
// flag; it calls only the store's thread-safe reads and the document cache.
// StopPreload (the destructor, and the program's shutdown before the engine
// and the store close) sets the stop flag and joins it.

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "game/Achievements.h"
#include "game/Difficulty.h"
#include "game/DlgSECE.h"
#include "game/Extras.h"
#include "game/GameScreen.h"
#include "game/Login.h"
#include "game/MoreGames.h"
#include "game/Options.h"
#include "game/SelPlr.h"
#include "platform/system/GameClock.h"

class TMenu : public TGameScreen {
public:
    static constexpr const char* kLayout = "screen\\mainmenu\\layout.xml";
    static constexpr const char* kLoadingLayout = "screen\\loading\\layout.xml";
    static constexpr const char* kExtrasLayout = "screen\\dlg_extras\\layout.xml";
    static constexpr int kSpringCount = 16;
    // The intro's zone and captions, which lie over the menu's buttons:
    // hidden once the intro has ended, on every visit.
    static constexpr const char* kIntroOverlay[] = {"INTRO1_video",      "INTRO1_skip",  "INTRO1BTM_coulisse",
                                                    "INTRO1TOP_coulisse", "INTRO1_video_zone", "INTRO1_text1",
                                                    "INTRO1_text2"};

    // A new player leaves the menu by Play.
    static constexpr const char* kPlayButton = "BUTTON_Play";
    // The animations the menu plays as it appears, in the order they stand
    // when it has appeared: its loops, its fade-in, the lighthouse's loop,
    // and the way back from the extras that lays it again. With the
    // intro's overlay hidden (kIntroOverlay) that is the menu as the player
    // meets it, as the game judges it each time it shows it and the start's
    // check judges it before the window.
    static std::vector<std::string> Openings();

    // Builds the members, registers the menu's 34 callback names, sets up
    // the springs.
    TMenu();
    // Stops and joins the preload thread, unregisters every name.
    ~TMenu() override;
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    // Reads the current player's options.
    void InitOnce() override;
    void Enter() override;
    // Springs, the player-name label and the glows; only in state 4.
    void UpdateScreen() override;
    void PrepareSave() override {}
    void SaveScreenState() override {}
    // Clears the preload's press flag; never consumes the press.
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    // Stops every animation.
    void Leave() override;
    int GetScreenId() override { return 0; }

    // Every frame in every state: the dialogs' fades, then the preload's
    // progress step.
    void UpdateDialogs();
    void UpdatePlayerNameText();
    void GetPlayerName(std::string& out) const { m_Login.GetName(out); }
    TLogin& GetLogin() { return m_Login; }
    TSelPlr& GetSelPlr() { return m_SelPlr; }

    // The play road (MenuPlay.cpp). Without a current player Play opens
    // the name entry: a game without one would never be saved.
    void StartMainStory();
    void StartBonusChapter();
    // The difficulty dialog's OK for a new game: the fade-out into it.
    void FadeOutToGame();
    void OnPlayFadeOutDone(hxWidgetEvent* event);
    // The player as the last one, the options, and the game into the
    // current campaign's save; nothing without a current player.
    void SaveProfile();
    void GetSavePath(std::string& out) const { m_Login.GetSavePath(out); }
    // The options' read and write of the current player's profile.
    void LoadOptions() { m_Options.ReadProfile(); }
    void SaveOptions() { m_Options.WriteProfile(); }

    // Preload (MenuPreload.cpp).
    void PreloadThread();
    // Sets the stop flag and joins the thread; nothing when none runs.
    void StopPreload();
    // Joins the thread when it runs, letting it finish its folders. False,
    // the thread still running, when an end signal came meanwhile: the
    // program's end stops it.
    bool WaitForPreload();
    // The machine's memory in megabytes; tests replace it.
    int (*m_pfnPhysicalMemoryMB)() = nullptr;

    // The menu's layout loaded over the screen and judged as the player
    // meets it. One whose Play cannot be pressed is told and unloaded, and
    // the game ends with a box that says why: no other way leads into the
    // game. False then.
    bool ShowMenuLayout();

    // Hover glows: the spring of a button's enter (target 1) and leave
    // (target 0).
    void SetGlowTarget(int spring, float target, bool playSound);
    // The main-story-completed and bonus-completed messages: set by the
    // scene that ends a campaign.
    void SetMainStoryCompleted() { m_bMainStoryCompletedMsg = true; }
    void SetBonusCompleted() { m_bBonusCompletedMsg = true; }

    // Fields, in order.
    bool m_bBusy = false;
    bool m_bSoundTestDone = false;
    bool m_bIntroPlayed = false;
    bool m_bPreloadPending = true;
    bool m_bFadeInDone = false;
    std::atomic<bool> m_bPreloadWaitsForPress{false};
    TLogin m_Login{this};
    TSelPlr m_SelPlr{this};
    bool m_bMainStoryCompletedMsg = false;
    bool m_bBonusCompletedMsg = false;
    // The last profile save failed and the player was told: the saves that
    // fail after it (a change of scene saves twice) are not told again.
    bool m_bSaveFailureTold = false;
    std::vector<std::string> m_PreloadFolders;
    std::atomic<unsigned> m_uPreloadIndex{0};
    std::array<hxSpring, kSpringCount> m_Springs;
    float m_fLastUpdateTime = 0.0f;
    const TLogin& GetLogin() const { return m_Login; }

    TOptions m_Options{this};
    TDifficulty m_Difficulty{this};
    TDlgSECE m_DlgSECE{this};
    TExtras m_Extras;
    TMoreGames m_MoreGames;
    TDlgCollect m_DlgCollect;
    TDlgAchieve m_DlgAchieve;
    // The collectibles dialog is shown (it blocks the fast menu on a focus
    // loss, as the options do).
    bool& m_bCollectiblesShown = m_DlgCollect.m_bShown;

private:
    // Steps 3 to 6 of the start of a campaign, once it is selected.
    void StartSelectedCampaign();
    // A save this build cannot use: renamed to its name + ".bad" (replacing
    // an older one), so nothing the player had is destroyed.
    bool SetAsideBadSave(const std::string& path);
    void OnMenuFadeInDone(hxWidgetEvent* event);
    void OnIntroDone(hxWidgetEvent* event);
    // The welcome name entry (nothing while a player is current), else the
    // player list when "Change player" ended the intro.
    void ShowWelcome(hxWidgetEvent* event);
    void SkipIntro(hxWidgetEvent* event);
    void OnVideoZone(hxWidgetEvent* event);
    void ShowMenuLogo();
    void ShowCredits(hxWidgetEvent* event);
    void SetMusicTrack(int track);
    void SetAmbientTrack(int track);
    void WriteGlow(int spring, const char* widget);

    void OnMenuPlay(hxWidgetEvent* event);
    void OnMenuOptions(hxWidgetEvent* event);
    void OnMenuExit(hxWidgetEvent* event);
    void OnExitYes(hxWidgetEvent* event);
    void OnMenuExtras(hxWidgetEvent* event);
    void OnMenuExtrasEnter(hxWidgetEvent* event);
    void OnMenuExtrasLeave(hxWidgetEvent*) {}
    void OnMenuBack(hxWidgetEvent* event);
    void OnMenuMoreGames(hxWidgetEvent* event);
    void OnCollectibleInfo(hxWidgetEvent* event);
    void OnSelectPlayer(hxWidgetEvent* event);
    void OnSelectPlayerEnter(hxWidgetEvent* event);
    void OnSelectPlayerLeave(hxWidgetEvent* event);

    // Preload (MenuPreload.cpp).
    void BuildLoadingScreen();
    void StartPreload();
    void PreloadDocuments(const std::string& folder);
    void UpdatePreload();

    // "Change player" ended the intro: the list comes once the intro's end
    // has shown its boxes.
    bool m_bPlayerListAfterIntro = false;
    std::vector<std::string> m_RegisteredNames;
    std::thread m_PreloadThread;
    std::atomic<bool> m_bStopPreload{false};
    // Set by the thread as it returns.
    std::atomic<bool> m_bPreloadThreadDone{false};
};
