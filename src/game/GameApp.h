#pragma once

// The one application object of the game. It owns, for the whole run, the
// main menu, the scene objects, the trailers, the voice player, the message
// dialogs, the save document and the shared gameplay objects, and it runs
// the game-state machine: logos, main menu, trailers, one state per scene,
// exit.
//
// State changes never nest: a SetState asked for while one runs (a missing
// animation whose finish runs at once, a screen's entry that moves on) waits
// in a queue and runs, in order, once the running change has finished.
//
// Ownership: every owning pointer is a std::unique_ptr; the scene objects,
// trailers and voice player are replaced as a whole by ResetGame.
// Thread: main thread, except MarkLocXmlChanged / MarkLocIniChanged (the
// image cache's folder-watch thread), which only set atomic flags.

#include <tinyxml.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/video/TVideoPlayer.h"
#include "engine/core/ThxFunctor.h"
#include "engine/hxEngine.h"
#include "framework/GlimAppBase.h"
#include "game/Dialogs.h"
#include "game/EffectsManager.h"
#include "game/GameCursor.h"
#include "game/GameScreen.h"
#include "game/GameState.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/HintManager.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Inventory.h"
#include "gameplay/Map.h"
#include "gameplay/TaskWindow.h"
#include "gameplay/Trailer.h"
#include "gameplay/TutorialWindow.h"
#include "gameplay/ZoomScreenFrame.h"

class TMenu;
class TSoundEffectManager;
class TVoice;

// One tutorial step: the widget the window points at, an optional second
// widget, the localised text and the state it may show in (0 = any).
struct t_tutorial_step {
    std::string m_sTarget;
    std::string m_sSecondTarget;
    std::string m_sText;
    bool m_bDone = false;       // saved as "Tutorial" + index
    bool m_bDismissed = false;  // clicked away; not saved
    int m_iShowState = 0;
};

class GameApp : public Glim::GlimAppBase, public hxGameHooks, public TAppServices {
public:
    // Sets the global application pointer; builds the menu (which reads the
    // last player), the scene objects, trailers and zoom frames, and
    // registers the application's named callbacks. Opens nothing.
    GameApp();
    ~GameApp() override;
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // The application, null before the constructor and after the destructor.
    static GameApp* Get();
    // GameApp's static accessors below hide the services' accessors of the
    // same name; both give the same.

    // --- Static accessors; valid while the application exists. ---
    static TGameCursor* GetCursor();
    static TInventory* GetInventory();
    static THintManager* GetHintManager();
    static THiddenObjectsList* GetHiddenObjectsList();
    static THiddenObjectsListPic* GetHiddenObjectsListPic();
    static TGameState GetState();
    static int GetUpdateCount();
    static TiXmlElement* GetSaveRoot();
    // The difficulty settings, held by the menu's difficulty dialog.
    static int GetDifficultyOptions();
    static float GetHintRechargeTime();
    static float GetSkipRechargeTime();
    // A non-zero "CEUnlocked" in the current player's profile.
    bool IsBonusChapterUnlocked() const;

    // --- Achievements, collectibles and morphing (Achievements.cpp). The
    // reads come from the profile (0 without a player or key); the writes
    // change the word in memory and write it to the profile at once. A
    // collectible number outside 0..63 or a negative morphing number sets
    // nothing. ---
    int ReadAchievementFlags() const;
    int ReadMorphingFlags() const override;
    int ReadCharacterFlags() const;
    uint64_t ReadCollectibleFlags() const;
    uint64_t ReadCollectibleSetFlags() const;
    // Shows a pop-up with its sound for each bit not yet earned, then writes
    // the word as "Data1" (also when nothing was new).
    void UnlockAchievements(int bits) override;
    bool IsCollectibleFound(int n) const override;
    void SetCollectibleFound(int n) override;
    void SetCollectibleSetFound(int n);
    void SetMorphingFound(int n) override;

    // --- Set-up after construction. Window, display, sound, the tables and
    // every screen's one-time set-up. A value is the exit code the program
    // must end with (the framework's start-up failed; its message was
    // shown). ---
    [[nodiscard]] virtual std::optional<int> InitGame(bool editorMode, int startScreenId);

    // --- Game states. ---
    void SetState(TGameState state, bool fromLoad) override;
    // In a scene state: the profile save (TMenu::SaveProfile); else nothing.
    void AutoSave();
    int GetCurrentMapScene() const override;
    // The scene object of a scene id, null for any other id.
    TGameScreen* FindScreenById(int id) override;
    // False (the state unchanged) for an id that names no scene.
    bool GoToScreenById(int id);
    void ResetGame();
    void DestroyScreens();

    // --- Saving (GameAppSave.cpp). Saves are outside input: a document
    // over 16 MB, nested too deep, without a root "GameApp" of "version" 18
    // or without a "state" of a scene (9..45) does not load. ---
    // The profile keys (one write of the profile) and the document (written
    // whole or not at all). False, with the failing file traced, when a
    // write failed.
    bool Save(const char* path);
    // Restores the game from the save at `path` without writing any file.
    // False (the document reset) when the save cannot be used.
    bool Load(const char* path);
    // Load's work on the save's bytes (none: an unreadable file).
    bool LoadFromText(const std::optional<std::string>& bytes);
    void ResetSaveDocument();
    // Whether the save at `path` reads and parses as XML (the checks of
    // Load on size and nesting included); the document is discarded.
    static bool SaveFileParses(const std::string& path);
    // "m_iProgressID" of the current player's main-story save; 0 without one.
    void ReadProgressId(int& out);
    // Empties the current campaign's save file (atomically) and resets the
    // document: a reset the player chose.
    void ClearSaveFile();
    // The current player's profile path; "" without a player.
    std::string GetProfilePath() const;
    // The player's own volume of a sound category (0..1): while the fade
    // after a focus return runs, the one it brings the sound up to, not the
    // one it has reached.
    float GetPlayerVolume(int category) const;

    // --- Tutorial steps (GameAppTutorial.cpp). An index outside 0..17
    // does nothing (false); ShowTutorialStep takes any negative index as
    // "the next step that fits". ---
    // The 18 steps, flags clear, the tutorial off, no step shown or pending.
    void BuildTutorialSteps();
    void ShowTutorialStep(int index);
    void CompleteTutorialStep(int index) override;
    void DismissTutorialStep();
    bool IsTutorialStep1Done() const;
    bool IsTutorialStep1Dismissed() const;
    bool IsTutorialTargetAvailable(int index);
    // The inventory opened a composite item.
    void OnComplexItemOpened(const std::string& itemName) override;

    // --- Travel dialog, frozen-time message and tester keys
    // (GameAppTeleport.cpp). ---
    // Scene id of a main scene (101..) or of a sub-screen (1011..).
    void ShowTeleportDialog(int id) override;
    void ShowTimeFrozenMessage();
    // Whether the current player is the tester named by the setting
    // "TesterProfile1" (which = 1) or "TesterProfile2" (which = 2) of the
    // program folder's "game.ini": exact, case-sensitive; an empty setting
    // matches nobody. Every tester rule asks here.
    bool IsTesterProfile(int which) const override;
    // Reads the two settings; the constructor does it once.
    void ReadTesterProfiles();

    // --- Items, tasks and the chronometer (GameAppItems.cpp). ---
    // Rebuilds the inventory's nine composite items.
    void BuildComplexItems();
    // Removes a used item, or keeps a reusable tool until its last use
    // (the cursor then lets go of it).
    void ConsumeInventoryItem(const std::string& itemId) override;
    // The localised open tasks; "none" when no task is open.
    std::vector<std::string> GetOpenTasks() override;
    bool IsTaskObjectFound(const std::string& name) const override;
    // The found-task names without "_p2", in list order.
    std::vector<std::string> GetFoundTaskPages() const override;
    void ResetFoundTasks();
    // 1 before scene 7 reaches progress 9, then 2 (with rewind).
    int GetChronometerMode() override;
    bool IsChronometerAvailable() override;

    // --- Framework hooks. ---
    // Before any window: the save folder must be readable where it is there
    // (kExitSavesUnreadable) and the data of the first screens there
    // (kExitNoData), or the user is told why not and the program ends.
    void InitBeforeWindow() override;
    void LoadingFinished() override;
    void UpdateFractionHook() override;
    // Places the pointer every frame, also when the loop is not paced by
    // the display (the widget tree then gets no fractional update).
    void UpdateFraction(float updates) override;
    void Start() override;
    bool KeyDownHook(int key, bool ctrl, bool alt) override;
    void CloseRequested() override;
    void ShuttingDown() override;
    // Focus changes: pause, mute, pointer, volume fade (GameAppHooks.cpp).
    void ActivateAppHook(uintptr_t active) override;
    Glim::Widget* GetWidgetAt(int x, int y, int* localX, int* localY) override;
    // A dialog or page holds the mouse: a modal layer of the widget tree is
    // open, and the scene lies beneath it.
    bool IsPageOpen() const;
    // The credits, when they are the page on top, close as by their back;
    // true when they did.
    bool CloseCreditsOnTop();
    void GetScreenTransform(float* x, float* y, float* scale, float* matrixA, float* matrixB) override;
    // What the game paints itself over the tree (the side curtains, the
    // tester's frames) is drawn again where and when it changes.
    bool DrawFrame() override;
    void Present(const Glim::DirtyRegion* dirty) override;
    void DrawOverWidgets(Glim::Graphics& graphics) override;
    void ToggleFullScreen() override;
    void SetSystemCursorByName(const std::string& name) override;
    std::unique_ptr<ImageLib::Image> LoadWindowIcon() override;
    bool MouseDownHook(int x, int y, int button, int clicks) override;
    // Whether a press at (x, y) of the tree reaches the scene: not one a
    // page takes, nor a left press that opens the pause's menu.
    bool PressReachesScene(int x, int y, bool left);
    // A press that reaches the current screen: its own handling, then the
    // carried item's delayed return.
    bool PressOnScreen(int x, int y, int button, int clicks);
    void MouseMoveHook(int x, int y) override;
    bool MouseUpHook(int x, int y, int button, int clicks) override;
    void RawMouseMessage(uint32_t message) override;
    // The save folder, created when missing.
    void GetDataFolder(std::string* folder) override;

    // --- Engine hooks (hxGameHooks). ---
    void HintLeaveSkipMode() override;
    void InventoryLayoutsCleared() override;
    void InGameMenuLayoutsCleared() override;
    int GetGameState() override { return m_iState; }
    void MarkLocXmlChanged() override { m_bLocXmlChanged = true; }
    void MarkLocIniChanged() override { m_bLocIniChanged = true; }

    // --- The services the gameplay objects ask of the application
    // (GameAppServices.cpp, beside the overrides above). ---
    TGameCursor& Cursor() override { return m_Cursor; }
    TInventory& Inventory() override { return m_Inventory; }
    THintManager& HintManager() override { return m_HintManager; }
    THiddenObjectsList& HiddenObjectsList() override { return m_HiddenObjectsList; }
    THiddenObjectsListPic& HiddenObjectsListPic() override { return m_HiddenObjectsListPic; }
    TInGameMenu& InGameMenu() override { return m_InGameMenu; }
    THintWindow& HintWindow() override { return m_HintWindow; }
    TTaskWindow& TaskWindow() override { return m_TaskWindow; }
    THOFoundWindow& FoundWindow() override { return m_FoundWindow; }
    TZoomScreenFrame& GuideZoomFrame() override { return *m_pGuideZoomFrame; }
    Glim::WidgetManager* WidgetTree() override { return GetWidgetManager(); }
    TiXmlElement* SaveRoot() override { return m_SaveDocument.RootElement(); }
    TSoundEffectManager* SoundEffects() override { return m_pSoundEffects.get(); }
    void PlayMusicTrack(int track) override;
    void PlayVoice(const std::string& name) override;
    void PlayEffect(int effect, int x, int y, int zOrder, int layer) override;
    TGameState CurrentState() const override { return m_iState; }
    int& CurrentGuidePage() override { return m_iCurrentGuidePage; }
    TAchievementCounters AchievementCounters() override;
    void ShowOptions() override;
    bool IsOptionsShown() const override;
    void ShowCollectibles() override;
    bool IsCollectiblesShown() const override;
    void ShowAchievements() override;

    // The system pointer the game cursor asks for: a cursor resource 109..119,
    // kStandardArrow or kNoCursor (hidden). Repeats of the same request do
    // nothing.
    void ShowGamePointer(int resource);

    TGameScreen* GetCurrentScreen() const override { return m_pCurrentScreen; }
    TMenu* GetMenu() const { return m_pMenu.get(); }
    TGameScreen* GetSceneOfState(TGameState state) const override;
    bool IsEditorMode() const { return m_bEditorMode; }
    int GetStartScreenId() const { return m_iStartScreenId; }

    // ---------------------------------------------------------------------
    // Members, in the order of construction.

    // Clears the global application pointer once every member below is
    // gone: the menu's destructor and the gameplay objects still reach the
    // application while they die.
    struct GlobalPointerReset {
        ~GlobalPointerReset();
    } m_GlobalPointerReset;
    std::unique_ptr<TMenu> m_pMenu;
    std::unique_ptr<TTrailer> m_pTrailer1;
    std::unique_ptr<TTrailer> m_pTrailer2;
    std::unique_ptr<TTrailer> m_pTrailer3;
    std::unique_ptr<TVoice> m_pVoice;
    int m_iStartScreenId = 0;
    TDlgYN m_DlgYesNo;
    TDlgTYN m_DlgTutorialYesNo;
    TDlgOK m_DlgOK;
    bool m_bDebugOverlay = false;
    bool m_bDebugFramesShown = false;            // the last frame showed the tester's frames
    std::array<Glim::Rect, 2> m_CurtainsPainted; // where the last draw painted each curtain
    int m_iProgressID = 0;
    int m_iAchievementFlags = 0;
    int m_iAchievementHOThreeInRow = 0;
    int m_iAchievementHONoHint = 0;
    int m_iAchievementMGThreeInRow = 0;
    int m_iAchievementMGNoSkip = 0;
    int m_iCurrentGuidePage = 0;
    bool m_bSSPresent = false;
    bool m_bTutorialStarted = false;
    int m_iCurrentTutorialStep = -1;
    int m_iPendingTutorialStep = -1;
    float m_fVolumeFadeStart = 0.0f;
    // The pointer is drawn by the cursor widgets (true) or by the system.
    // Focus changes switch this drawing state; the player's choice, which
    // the options write as "CustomCursor", is m_bCustomCursorSetting and
    // only the options and the profile change it.
    bool m_bCustomCursors = true;
    bool m_bCustomCursorSetting = true;
    static constexpr int kTutorialStepCount = 18;
    std::vector<t_tutorial_step> m_TutorialSteps;
    TiXmlDocument m_SaveDocument;
    // The game's own count of per-frame updates; it hides the framework's
    // count of fixed-period updates of the same name.
    int m_iUpdateCount = 0;
    std::vector<std::string> m_TaskObjectsFound;
    TVideoPlayer m_VideoPlayer;
    std::atomic<bool> m_bLocXmlChanged{false};
    std::atomic<bool> m_bLocIniChanged{false};
    int m_iCollectibleFlags0 = 0;
    int m_iCollectibleFlags1 = 0;
    int m_iCollectibleSetFlags0 = 0;
    int m_iCollectibleSetFlags1 = 0;
    int m_iCharacterFlags = 0;
    int m_iMorphingFlags = 0;
    TGameState m_iState = STATE_NONE;
    TGameScreen* m_pCurrentScreen = nullptr;  // borrowed: the menu or a scene
    bool m_bEditorMode = false;
    std::array<std::unique_ptr<TGameScreen>, kSceneCount> m_apScreens;
    THiddenObjectsList m_HiddenObjectsList;
    THiddenObjectsListPic m_HiddenObjectsListPic;
    TInventory m_Inventory;
    TGameCursor m_Cursor;
    THintManager m_HintManager;
    TInGameMenu m_InGameMenu;
    THintWindow m_HintWindow;
    TTaskWindow m_TaskWindow;
    THOFoundWindow m_FoundWindow;
    TTutorialWindow m_TutorialWindow;
    TMap m_Map;
    std::unique_ptr<TZoomScreenFrame> m_pZoomFrame;
    std::unique_ptr<TZoomScreenFrame> m_pMiniZoomFrame;
    std::unique_ptr<TZoomScreenFrame> m_pGuideZoomFrame;
    std::unique_ptr<TSoundEffectManager> m_pSoundEffects;
    TEffectsManager m_EffectsManager;
    // The two tester names, read once at start ("" = nobody).
    std::string m_sTesterProfile1;
    std::string m_sTesterProfile2;

private:
    // One state change, never nested (SetState queues).
    void ChangeState(TGameState state, bool fromLoad);
    // Entry work of the logo states; false when the state must not become
    // current (state 1 without its animation).
    bool EnterLogo(TGameState state);
    // "GameApp: state <n> <name>" once a state became current.
    void TraceState() const;
    // A scene state without a scene object: traced and told in a message
    // box.
    void ReportMissingScene(TGameState state);
    // The scene entered last, whose own layout did not load (m_iUnshownState):
    // told in a message box naming the file, and the main menu entered the
    // way the fast menu's Exit enters it, without a save: the save keeps
    // the player where he came from.
    void LeaveUnshownScene();
    void PlaySoundEffect(const char* name);
    void StopSoundEffect(const char* name);
    void ReloadChangedLocalization();
    // Where DrawOverWidgets paints the named curtain now, a pixel wider;
    // empty where it paints none.
    Glim::Rect CurtainArea(const char* name) const;
    void AddTracks();
    void SetArrowCursor();
    // An integer key of section "Game" of the current player's profile, read
    // from the file on disk; the default without a player or key.
    int ReadProfileIntFromDisk(const char* key, int defaultValue);
    // Game time as the pause freeze and the fade see it.
    static double FadeClockNow();
    void FreezeGameClock();
    void UpdateVolumeFade();
    bool ShouldFreezeInsteadOfFastMenu() const;

    int m_iShownPointer = -2;  // last ShowGamePointer request; -2 = none yet

    // Named callbacks and animation ends.
    void OnMainMenuPlayClick(hxWidgetEvent* event);
    void OnTeleportOk(hxWidgetEvent* event);
    void OnTeleportCancel(hxWidgetEvent* event);
    void OnPublisherLogoDone(hxWidgetEvent* event);
    void OnOakmereLogoDone(hxWidgetEvent* event);
    void OnLanternfoldLogoDone(hxWidgetEvent* event);
    void OnLogoFadeOutDone(hxWidgetEvent* event);

    struct PendingState {
        TGameState state;
        bool fromLoad;
    };
    bool m_bChangingState = false;
    // A scene that could not be shown, and its layout, until its leave; a
    // save being loaded is loaded whole first (its items, pointer and hints,
    // which the leave then clears).
    TGameState m_iUnshownState = STATE_NONE;
    std::string m_sUnshownLayout;
    bool m_bLoadingSave = false;
    bool m_bLeavingUnshown = false;
    std::deque<PendingState> m_PendingStates;
};
