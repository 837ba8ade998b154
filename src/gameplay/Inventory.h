#pragma once

// The player's inventory: the held items shown as pictures in the HUD's bar,
// the per-frame update that keeps the panel, its captions, padlocks, arrows,
// counters and pictures in place, the two kinds of flight into the bar, the
// composite items worked on in their own close-ups, and the element
// "Inventory" of the save document.
//
// Widgets are looked up by name every time; none is kept across frames. A
// flight keeps its container's registered name beside the pointer and counts
// only while the animation manager still holds that container under that
// name (a change of state stops and deletes every container made in code).
// Composite records live in a std::unique_ptr list, so the finish functors
// of their playing animations stay bound to live records.
//
// Thread: main thread only; finish functors run inside the animation tick.

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "gameplay/InventoryInterface.h"
#include "gameplay/InventoryListener.h"
#include "platform/system/GameClock.h"

class hxAnimationContainer;
class hxWidget;

struct t_inventory_item {
    std::string displayName;
    std::string inventoryWidgetName;
    bool bCloseInventory = false;
    uint16_t stackCount = 1;
};

// One composite item and the progress of its close-up.
class t_invcomplex_data {
public:
    static constexpr const char* kFolderRoot = "screen\\Inventory_Complex\\";

    // Stores the names, builds the folder and reads the stages from the
    // close-up's layout (nothing is created).
    t_invcomplex_data(std::string name, std::string resultName);
    ~t_invcomplex_data();
    t_invcomplex_data(const t_invcomplex_data&) = delete;
    t_invcomplex_data& operator=(const t_invcomplex_data&) = delete;

    void Open();
    // Unloads the close-up; a use whose animation has not ended counts as
    // done (the item it needed is already gone).
    void Close();
    void OnZoneClicked(const std::string& widgetName);
    bool IsReady() const;
    bool IsCurrentStageReady() const;
    bool HintCurrentStage() const;
    // The stage of a use still playing is done; the close-up is gone.
    void CompletePendingStage();
    // The number of stages done, a pending use counted as done.
    int SavedStage() const { return m_iPendingStage >= 0 ? m_iPendingStage : m_iCurStage; }
    // Clamped to 0..stage count.
    void SetStage(int stage);

    const std::string& GetName() const { return m_strName; }
    const std::string& GetResultName() const { return m_strResultName; }
    const std::string& GetFolder() const { return m_strFolder; }
    int GetStageCount() const { return m_iStageCount; }
    const std::vector<std::string>& GetStageItems() const { return m_StageItems; }
    const std::vector<std::string>& GetZoneWidgets() const { return m_ZoneWidgets; }

    // Finish functors.
    void OnStageFinished(hxWidgetEvent* event);
    void OnCloseFinished(hxWidgetEvent* event);

    int m_iCurStage = 0;

private:
    std::string Path(std::string_view file) const { return m_strFolder + std::string(file); }
    std::string ZonePath(int zone, const char* suffix) const;
    void GiveZoneFeedback(int zone);
    void ReadStages();

    std::string m_strName;
    int m_iStageCount = 0;
    std::string m_strResultName;
    std::string m_strFolder;
    std::vector<std::string> m_StageItems;
    std::vector<std::string> m_ZoneWidgets;
    // The stage a playing use animation will reach; -1 when none plays.
    int m_iPendingStage = -1;
    std::string m_strPendingAnimation;
};

class TInventory : public TInventoryInterface {
public:
    static constexpr const char* kItemLayout = "screen\\inventory\\layout.xml";
    static constexpr const char* kHudLayout = "screen\\GameMenu\\layout.xml";
    static constexpr const char* kHudIn = "screen\\GameMenu\\animations\\hud_in.xml";
    static constexpr const char* kHudOut = "screen\\GameMenu\\animations\\hud_out.xml";
    static constexpr const char* kMorphingOut = "screen\\GameMenu\\morphing_out.xml";
    static constexpr int kVisibleSlots = 8;

    // Reads the item template and registers the sixteen callbacks.
    TInventory();
    // Unregisters the callbacks and frees what it owns.
    ~TInventory() override;
    TInventory(const TInventory&) = delete;
    TInventory& operator=(const TInventory&) = delete;

    // --- TInventoryInterface ---
    void RestoreItemWidgets() override;
    void SpareHook1() override {}
    void AddItem(const std::string& displayName, const std::string& inventoryWidgetName, int spare1,
                 bool bCloseInventory, bool spare2) override;
    void RemoveItem(const std::string& inventoryWidgetName) override;
    bool HasItem(const std::string& name) override;
    bool HasItemLike(const std::string& text) override;
    void Update() override;
    void SetListener(TInventoryListener* listener) override { m_pListener = listener; }
    bool HandleMouseDown(int, int, int, int) override { return false; }
    void SpareHook9() override {}
    TInventoryListener* GetListener() const override { return m_pListener; }

    // --- Plain operations. ---
    // Makes the item's widget from the template unless some widget holds
    // the name.
    void EnsureItemWidget(const std::string& name);
    // Whether the item template holds a widget of that name: the only
    // names the bar's widgets are made under.
    bool IsTemplateItem(std::string_view name) const;
    // The widget of that name when it is one the bar made (listed by the
    // item layout set); a widget of any other layout holding the name is
    // none of the bar's business.
    hxWidget* FindItemWidget(std::string_view name) const;
    void ClearItems();
    void ClearAll();
    void OnLayoutsCleared();
    bool IsLocked() const { return m_bInvLocked; }
    bool IsHudHidden() const { return m_bHudHidden; }
    bool IsOpen() const { return m_bOpen; }
    bool IsItemFlying(hxWidget* widget);
    bool IsListedItem(const std::string&) const { return false; }
    void OpenInventory();
    void CloseInventory();
    void ScrollLeft();
    void ScrollRight();
    void ShowHudAtOnce();
    void HideHud();
    void HideHudAtOnce();

    // --- Flights (InventoryFlights.cpp). ---
    void FlyItemIn(hxWidget* sceneWidget, hxWidget* barWidget);
    void ReturnItemFromCursor(hxWidget* widget);
    void OnFlyInFinished(hxWidgetEvent* event);
    void OnReturnFinished(hxWidgetEvent* event);

    // --- Composites (InventoryComplex.cpp). ---
    // Empties the list; the application's builder appends the game's records.
    void ClearComplexItems();
    t_invcomplex_data* AddComplexItem(const std::string& name, const std::string& resultName);
    t_invcomplex_data* FindComplexItem(const std::string& name);
    bool OpenComplexItem(const std::string& name);
    void CloseComplexItem();
    bool HintOpenComplexItem();
    std::string FindReadyComplexItem();
    bool IsItemFreeOfComplexUse(const std::string& name);
    t_invcomplex_data* GetOpenComplexItem() const { return m_pOpenComplex; }
    const std::vector<std::unique_ptr<t_invcomplex_data>>& GetComplexItems() const { return mInvComplexList; }

    // --- Save document (InventorySave.cpp). ---
    void Save();
    // The number of "Object" records dropped (no name, a name too long or
    // already restored, one the template lacks); those past the bound on
    // items are not read.
    size_t Load();

    // --- Read access for the application and the tests. ---
    const std::vector<t_inventory_item>& GetItems() const { return m_Items; }
    int GetFirstSlot() const { return m_iFirstSlot; }
    const hxSpring& GetSpring() const { return m_Spring; }
    // Drops flights whose containers are gone; the live counts.
    size_t CountFlyInFlights();
    size_t CountReturnFlights();
    // First slot and spring at once (the arrows' jump).
    void SetFirstSlot(int slot);

    // One slot of the bar: an item (borrowed from the item list) and the
    // size of its stack.
    struct TSlot {
        const t_inventory_item* item;
        uint16_t count;
    };
    // The slot list, built afresh in one pass.
    void BuildSlots(std::vector<TSlot>& slots);

private:
    struct TFlight {
        hxAnimationContainer* container;
        std::string animationName;
        std::string widgetName;
    };

    void DropLostFlights();
    bool InFlights(const std::vector<TFlight>& flights, std::string_view widgetName) const;
    bool IsFlyingName(std::string_view widgetName) const;
    static void FinishFlight(std::vector<TFlight>& flights, hxWidgetEvent* event);
    // The slot index holding that widget name; the slot count when none.
    static size_t FindSlot(const std::vector<TSlot>& slots, std::string_view widgetName);
    // The stack slot b joins when it stacks with another item; -1 else.
    int FindStackSlot(const std::vector<TSlot>& slots, const std::string& widgetName) const;
    void SetItemsAnimColor(const char* text);
    bool ListsEmpty() const;
    bool MenuPageOpen() const;
    std::string FinalAction() const;
    bool IsBackTargetActive() const;
    void UpdateFade(double now);
    void PlaceItems(const std::vector<TSlot>& slots, bool showRow, bool flyingIn);

    // Callbacks.
    void OnItemClicked(hxWidgetEvent* event);
    void OnItemEnter(hxWidgetEvent* event);
    void OnItemLeave(hxWidgetEvent* event);
    void OnListClicked(hxWidgetEvent* event);
    void OnListEnter(hxWidgetEvent* event);
    void OnListLeave(hxWidgetEvent* event);
    void OnLeftClick(hxWidgetEvent*) { ScrollLeft(); }
    void OnRightClick(hxWidgetEvent*) { ScrollRight(); }
    void OnOpenClick(hxWidgetEvent*) { OpenInventory(); }
    void OnCloseClick(hxWidgetEvent*) { CloseInventory(); }
    void OnLockClosedClick(hxWidgetEvent*) { m_bInvLocked = false; }
    void OnLockOpenClick(hxWidgetEvent*);
    void OnComplexClose(hxWidgetEvent*) { CloseComplexItem(); }
    void OnComplexClick(hxWidgetEvent* event);
    void OnComplexEnter(hxWidgetEvent* event);
    void OnComplexLeave(hxWidgetEvent* event);

    // Fields, in the order of the data model.
    std::vector<std::unique_ptr<t_invcomplex_data>> mInvComplexList;
    TiXmlDocument m_ItemTemplate;
    std::set<std::string, std::less<>> m_TemplateNames;
    std::vector<TFlight> m_ReturnFlights;
    std::vector<TFlight> m_FlyInFlights;
    int m_iFirstSlot = 0;
    hxSpring m_Spring;
    float m_fLastUpdateTime = 0.0f;

public:
    bool m_bInvLocked = true;
    // The whole HUD is hidden or fading out.
    bool m_bHudHidden = false;

private:
    t_invcomplex_data* m_pOpenComplex = nullptr;
    std::vector<t_inventory_item> m_Items;
    TInventoryListener* m_pListener = nullptr;
    bool m_bOpen = false;
    float m_fCloseTime = 0.0f;
    float m_fHudFadeInStart = 0.0f;
    float m_fHudFadeOutStart = 0.0f;

    // Scratch of Update, kept to spare the allocations each frame.
    std::vector<TSlot> m_Slots;
};

// Float text as the flights' keys and the slot geometry write it: six
// significant digits, locale-free ("89.6", "0.8", "-3.5e+06").
std::string hxInvFloatText(float value);
