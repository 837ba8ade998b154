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

#include "engine/ThxFunctor.h"
#include "game/GameScreen.h"
#include "game/Login.h"
#include "game/SelPlr.h"
#include "platform/GameClock.h"

class TMenu : public TGameScreen {
public:
    static constexpr const char* kLayout = "screen\\mainmenu\\layout.xml";
    static constexpr const char* kLoadingLayout = "screen\\loading\\layout.xml";
    static constexpr const char* kExtrasLayout = "screen\\dlg_extras\\layout.xml";
    static constexpr int kSpringCount = 16;

    // Builds the members, registers the menu's 34 callback names, sets up
    // the springs.
    TMenu();
    // Stops and joins the preload thread, unregisters every name.
    ~TMenu() override;
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    // Loads the current player's options (stand-in until the options
    // dialog exists).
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

    // The play road (stand-ins until the play road exists).
    void StartMainStory();
    // Stand-in: records the player and asks the application to save.
    void SaveProfile();
    // The options' load and save for the current player (stand-ins).
    void LoadOptions();
    void SaveOptions();

    // Preload (MenuPreload.cpp).
    void PreloadThread();
    // Sets the stop flag and joins the thread; nothing when none runs.
    void StopPreload();
    // The machine's memory in megabytes; tests replace it.
    int (*m_pfnPhysicalMemoryMB)() = nullptr;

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
    std::vector<std::string> m_PreloadFolders;
    std::atomic<unsigned> m_uPreloadIndex{0};
    std::array<hxSpring, kSpringCount> m_Springs;
    float m_fLastUpdateTime = 0.0f;
    const TLogin& GetLogin() const { return m_Login; }

    // The options and collectibles dialogs are shown (they block the fast
    // menu on a focus loss).
    bool m_bOptionsShown = false;
    bool m_bCollectiblesShown = false;

private:
    void OnMenuFadeInDone(hxWidgetEvent* event);
    void OnIntroDone(hxWidgetEvent* event);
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

    std::vector<std::string> m_RegisteredNames;
    std::thread m_PreloadThread;
    std::atomic<bool> m_bStopPreload{false};
};
