#pragma once

// Stand-ins for the gameplay objects, dialogs and trailers the application
// owns, until their own classes exist. Each offers the operations the shell
// calls, doing the little the shell depends on (the cursor loads its layout,
// the trailer moves on to its next state), and traces its making and its end
// ("stub: built <class>", "stub: freed <class>"), so that a run shows every
// object made and freed once. Main thread.

#include <set>
#include <string>

class TiXmlElement;

#include "game/EffectsManager.h"
#include "game/GameCursor.h"
#include "game/GameState.h"
#include "gameplay/GameplayInterfaces.h"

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

// The lists show a search while m_bShown is set.
class THiddenObjectsList : public THiddenObjectsListInterface {
public:
    bool IsEmpty() override { return !m_bShown; }
    bool m_bShown = false;

private:
    TStubLife m_Life{"THiddenObjectsList"};
};

class THiddenObjectsListPic : public THiddenObjectsListInterface {
public:
    bool IsEmpty() override { return !m_bShown; }
    bool m_bShown = false;

private:
    TStubLife m_Life{"THiddenObjectsListPic"};
};

// Holds the items' names and the listener; draws no bar.
class TInventory : public TInventoryInterface {
public:
    // --- TInventoryInterface ---
    void RestoreItemWidgets() override {}
    void SpareHook1() override {}
    void AddItem(const std::string&, const std::string& inventoryWidgetName, int, bool, bool) override
    {
        m_HeldItems.insert(inventoryWidgetName);
    }
    void RemoveItem(const std::string& inventoryWidgetName) override { m_HeldItems.erase(inventoryWidgetName); }
    bool HasItem(const std::string& name) override { return m_HeldItems.count(name) != 0; }
    bool HasItemLike(const std::string& text) override
    {
        for (const std::string& item : m_HeldItems)
            if (item.find(text) != std::string::npos)
                return true;
        return false;
    }
    void Update() override {}
    void SetListener(TInventoryListener* listener) override { m_pListener = listener; }
    bool HandleMouseDown(int, int, int, int) override { return false; }
    void SpareHook9() override {}
    TInventoryListener* GetListener() const override { return m_pListener; }

    // The picture flies from the scene into the bar; counted here.
    void FlyItemIn(hxWidget*, hxWidget*) { ++m_iFlownIn; }
    // Names of item widgets in flight; the bar has none yet.
    bool IsItemFlying(hxWidget* widget) const;
    std::set<std::string> m_FlyingItems;

    TInventoryListener* m_pListener = nullptr;
    int m_iFlownIn = 0;
    void ClearAll() {}
    void ClearItems() {}
    void OnLayoutsCleared() {}
    bool IsHudHidden() const { return m_bHudHidden; }
    bool IsListedItem(const std::string&) const { return false; }
    // The item flies back into the bar; counted until the bar exists.
    void ReturnItemFromCursor() { ++m_iReturnedFromCursor; }
    void Save() {}
    void Load() {}

    bool m_bHudHidden = true;
    std::set<std::string> m_HeldItems;
    int m_iReturnedFromCursor = 0;

private:
    TStubLife m_Life{"TInventory"};
};

class THintManager : public THintInterface {
public:
    void Update() override {}
    void SetHintMaker(THintMakerInterface* maker) override { m_pHintMaker = maker; }
    THintMakerInterface* GetHintMaker() const override { return m_pHintMaker; }
    THintMakerInterface* m_pHintMaker = nullptr;
    void Init() {}
    void LeaveSkipMode() {}
    void Reset() {}
    void Save() {}
    void Load() {}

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

private:
    TStubLife m_Life{"TTutorialWindow"};
};

class TMap {
    TStubLife m_Life{"TMap"};
};

class TDlgYN {
public:
    void UpdateFade() {}

private:
    TStubLife m_Life{"TDlgYN"};
};

class TDlgTYN {
public:
    void UpdateFade() {}

private:
    TStubLife m_Life{"TDlgTYN"};
};

class TDlgOK {
public:
    void UpdateFade() {}

private:
    TStubLife m_Life{"TDlgOK"};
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
