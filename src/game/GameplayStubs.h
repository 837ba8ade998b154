#pragma once

// Stand-ins for the gameplay objects, dialogs and trailers the application
// owns, until their own classes exist. Each offers the operations the shell
// calls, doing the little the shell depends on (the cursor loads its layout,
// the trailer moves on to its next state), and traces its making and its end
// ("stub: built <class>", "stub: freed <class>"), so that a run shows every
// object made and freed once. Main thread.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

namespace Glim {
class Graphics;
}

#include "engine/ThxFunctor.h"
#include "game/EffectsManager.h"
#include "game/GameCursor.h"
#include "game/GameState.h"

// Traces the life of one stand-in.
class TStubLife {
public:
    explicit TStubLife(const char* className);
    ~TStubLife();
    TStubLife(const TStubLife&) = delete;
    TStubLife& operator=(const TStubLife&) = delete;

private:
    const char* m_pClassName;
};

class THiddenObjectsList {
    TStubLife m_Life{"THiddenObjectsList"};
};

class THiddenObjectsListPic {
    TStubLife m_Life{"THiddenObjectsListPic"};
};

// A composite item: its inventory id and the localised name of the object
// taken out of it at the end.
struct t_invcomplex_data {
    t_invcomplex_data(std::string name, std::string resultName)
        : m_sName(std::move(name)), m_sResultName(std::move(resultName))
    {
    }
    std::string m_sName;
    std::string m_sResultName;
    int m_iCurStage = 0;
};

class TInventory {
public:
    void ClearAll() {}
    void ClearItems() {}
    void OnLayoutsCleared() {}
    void Update() {}
    bool IsHudHidden() const { return m_bHudHidden; }
    bool HasItem(const std::string& name) const { return m_HeldItems.count(name) != 0; }
    // Drops a held item; the names removed are recorded in order.
    void RemoveItem(const std::string& name)
    {
        m_HeldItems.erase(name);
        m_RemovedItems.push_back(name);
    }
    // No remaining stage of a composite item needs it.
    bool IsItemFreeOfComplexUse(const std::string& name) const { return m_ComplexUseItems.count(name) == 0; }
    bool IsListedItem(const std::string&) const { return false; }
    // The item flies back into the bar; counted until the bar exists.
    void ReturnItemFromCursor() { ++m_iReturnedFromCursor; }
    void Save() {}
    void Load() {}

    bool m_bHudHidden = true;
    std::set<std::string> m_HeldItems;
    std::set<std::string> m_ComplexUseItems;
    std::vector<std::string> m_RemovedItems;
    std::vector<t_invcomplex_data> mInvComplexList;
    int m_iReturnedFromCursor = 0;

private:
    TStubLife m_Life{"TInventory"};
};

class THintManager {
public:
    void Init() {}
    void LeaveSkipMode() {}
    void Reset() {}
    void Save() {}
    void Load() {}
    // The tester's hint and skip without waiting; counted.
    void DebugHint() { ++m_iDebugHints; }
    void DebugSkip() { ++m_iDebugSkips; }

    int m_iDebugHints = 0;
    int m_iDebugSkips = 0;

private:
    TStubLife m_Life{"THintManager"};
};

class TInGameMenu {
public:
    void OnLayoutsCleared() {}
    void Update() {}
    // The fast menu pauses the game until it is resumed.
    void OpenFastMenu();
    bool IsPaused() const { return m_bPaused; }

    bool m_bPaused = false;
    bool m_bJournalOpen = false;
    bool m_bGuideOpen = false;
    bool m_bMapOpen = false;

private:
    TStubLife m_Life{"TInGameMenu"};
};

class THintWindow {
public:
    // The one way a remark reaches the player during play; traced here.
    void ShowText(const std::string& text, const std::string& color);
    void LoadLayout() {}
    void UpdateFrame() {}
    void Update() {}
    // Game time of the last ShowText.
    double GetShowTime() const { return m_dShowTime; }

    double m_dShowTime = 0.0;

private:
    TStubLife m_Life{"THintWindow"};
};

class TTaskWindow {
public:
    void Update() {}
    void AutoClose() {}

private:
    TStubLife m_Life{"TTaskWindow"};
};

class THOFoundWindow {
public:
    void Update() {}
    bool IsOpen() const { return m_bOpen; }

    bool m_bOpen = false;

private:
    TStubLife m_Life{"THOFoundWindow"};
};

class TTutorialWindow {
public:
    void Reset() {}
    void Update() {}
    void Save(TiXmlElement*) {}
    void Load(TiXmlElement*) {}
    // Records the step shown; the callback, when given, is kept.
    void ShowStep(std::unique_ptr<ThxFunctorBase> onClose, const std::string& text, const std::string& target1,
                  const std::string& target2, bool hideSkip);
    void Close()
    {
        m_bTutorialVisible = false;
        ++m_iCloseCount;
    }

    bool m_bTutorialVisible = false;
    std::string m_sText;
    std::string m_sTarget1;
    std::string m_sTarget2;
    int m_iShowCount = 0;
    int m_iCloseCount = 0;
    std::unique_ptr<ThxFunctorBase> m_pOnClose;

private:
    TStubLife m_Life{"TTutorialWindow"};
};

class TMap {
    TStubLife m_Life{"TMap"};
};

// Drives the frames of playing video widgets.
class TVideoPlayer {
public:
    void Update() {}

private:
    TStubLife m_Life{"TVideoPlayer"};
};

class TZoomScreenFrame {
public:
    TZoomScreenFrame(std::string layout, std::string closeField, std::string closeButton, std::string frame);
    void SetNames(std::string enterAnimation, std::string leaveAnimation, std::string particleTail);
    void CopySetup(int x, int y, int width, int height);
    void AbortAnimation() {}
    void Update() {}
    bool IsTailPlaying() const { return m_bTailPlaying; }
    bool IsAnimating() const { return m_bAnimating; }

    bool m_bTailPlaying = false;
    bool m_bAnimating = false;

    std::string m_sLayout;

private:
    TStubLife m_Life{"TZoomScreenFrame"};
};

// A story phrase sequence; stand-alone trailers end by setting their next
// state.
class TTrailer {
public:
    TTrailer(std::string folder, int number, TGameState nextState, bool standAlone, std::string endSound,
             int endMusic, std::string endVoice);
    void Reset() {}
    // The stand-in has no phrases: it ends at its first update.
    void Start() { m_bRunning = true; }
    void Update();
    void End();

    std::string m_sFolder;
    int m_iNumber;
    TGameState m_iNextState;
    bool m_bRunning = false;

private:
    TStubLife m_Life{"TTrailer"};
};

// The scene base's static services the shell asks for.
class THiddenObjectGame {
public:
    virtual ~THiddenObjectGame() = default;
    // The second tester name is the current player (GameApp::IsTesterProfile).
    static bool IsTesterProfile();
    bool IsFoundAnimationPending() const { return m_bFoundAnimationPending; }
    void LoadSceneState(bool) {}
    // Re-applies the difficulty flags to the scene's widgets.
    void RefreshSceneWidgets() { ++m_iWidgetRefreshes; }
    // The tester overlay over the scene; counted.
    void DrawDebugFrames(Glim::Graphics*) { ++m_iDebugFrameDraws; }

    bool m_bFoundAnimationPending = false;
    int m_iChronoChannel = -1;
    int m_iDebugFrameDraws = 0;
    int m_iWidgetRefreshes = 0;
};
