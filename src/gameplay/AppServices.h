#pragma once

// What the gameplay objects ask of the application that owns them (GameApp,
// which implements this): the other shared objects, the save document's
// root, sounds, music, voice and effects, the game state and the screens,
// the difficulty, the tutorial, tasks, items and the chronometer, the
// achievement and collectible bits, the tester check and the main menu's
// dialogs shown over a scene. The game and gameplay libraries import each
// other; gameplay reaches the game only through this header, which also
// brings the game's types the gameplay code works with: the state numbers,
// the screen interface with the scene member lookup, and the cursor.
//
// Thread: main thread. Get() is null before the application is built and
// once it is gone; callers check it.

#include <string>
#include <vector>

#include "game/GameCursor.h"
#include "game/GameScreen.h"
#include "game/GameState.h"
#include "game/SceneMembers.h"

class TiXmlElement;
class THOFoundWindow;
class THiddenObjectsList;
class THiddenObjectsListPic;
class THintManager;
class THintWindow;
class TInGameMenu;
class TInventory;
class TSoundEffectManager;
class TTaskWindow;
class TZoomScreenFrame;

namespace Glim {
class WidgetManager;
}

// The application's counters of searches and puzzles in a row, which the
// scene base counts up and the profile keeps.
struct TAchievementCounters {
    int& hoThreeInRow;
    int& hoNoHint;
    int& mgThreeInRow;
    int& mgNoSkip;
};

class TAppServices {
public:
    // The application, null before it is built and once it is gone.
    static TAppServices* Get();

    // The difficulty settings of the menu's dialog; the defaults without
    // the application.
    static int GetDifficultyOptions();
    static float GetHintRechargeTime();
    static float GetSkipRechargeTime();

    // --- The shared objects; they live as long as the application. ---
    virtual TGameCursor& Cursor() = 0;
    virtual TInventory& Inventory() = 0;
    virtual THintManager& HintManager() = 0;
    virtual THiddenObjectsList& HiddenObjectsList() = 0;
    virtual THiddenObjectsListPic& HiddenObjectsListPic() = 0;
    virtual TInGameMenu& InGameMenu() = 0;
    virtual THintWindow& HintWindow() = 0;
    virtual TTaskWindow& TaskWindow() = 0;
    virtual THOFoundWindow& FoundWindow() = 0;
    virtual TZoomScreenFrame& GuideZoomFrame() = 0;
    // The framework's widget tree; null before the window exists.
    virtual Glim::WidgetManager* WidgetTree() = 0;
    // The save document's root element; null while it has none.
    virtual TiXmlElement* SaveRoot() = 0;

    // --- Sound. ---
    // Null until the set-up after construction made it.
    virtual TSoundEffectManager* SoundEffects() = 0;
    // A music track by its number; nothing without a music player.
    virtual void PlayMusicTrack(int track) = 0;
    virtual void PlayVoice(const std::string& name) = 0;
    // One of the effects manager's effects at a point of the screen.
    virtual void PlayEffect(int effect, int x, int y, int zOrder, int layer) = 0;

    // --- Game states and screens. ---
    virtual TGameState CurrentState() const = 0;
    virtual void SetState(TGameState state, bool fromLoad) = 0;
    virtual TGameScreen* GetCurrentScreen() const = 0;
    virtual TGameScreen* GetSceneOfState(TGameState state) const = 0;
    // The scene object of a scene id, null for any other id.
    virtual TGameScreen* FindScreenById(int id) = 0;
    virtual int GetCurrentMapScene() const = 0;
    virtual void ShowTeleportDialog(int id) = 0;

    // --- Tutorial, tasks, items, chronometer and guide. ---
    virtual void CompleteTutorialStep(int index) = 0;
    virtual void OnComplexItemOpened(const std::string& itemName) = 0;
    virtual void ConsumeInventoryItem(const std::string& itemId) = 0;
    virtual std::vector<std::string> GetOpenTasks() = 0;
    virtual bool IsTaskObjectFound(const std::string& name) const = 0;
    virtual std::vector<std::string> GetFoundTaskPages() const = 0;
    virtual int GetChronometerMode() = 0;
    virtual bool IsChronometerAvailable() = 0;
    // The guide's page, which the save keeps.
    virtual int& CurrentGuidePage() = 0;

    // --- Achievements, collectibles, morphing items and testers. ---
    virtual TAchievementCounters AchievementCounters() = 0;
    virtual void UnlockAchievements(int bits) = 0;
    virtual bool IsCollectibleFound(int n) const = 0;
    virtual void SetCollectibleFound(int n) = 0;
    virtual void SetMorphingFound(int n) = 0;
    virtual int ReadMorphingFlags() const = 0;
    virtual bool IsTesterProfile(int which) const = 0;

    // --- The main menu's dialogs over a scene. ---
    virtual void ShowOptions() = 0;
    virtual bool IsOptionsShown() const = 0;
    virtual void ShowCollectibles() = 0;
    virtual bool IsCollectiblesShown() const = 0;
    virtual void ShowAchievements() = 0;

protected:
    ~TAppServices() = default;
};
