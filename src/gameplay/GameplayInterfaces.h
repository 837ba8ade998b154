#pragma once

// The small abstract interfaces through which the scene base and the shared
// gameplay objects reach one another. Every pointer handed through them is
// borrowed; the application owns the objects for the whole run. Main thread.

#include <string>

struct hxWidgetEvent;
class hxWidget;

// What the hint manager asks of the current scene.
class THintMakerInterface {
public:
    virtual ~THintMakerInterface() = default;
    // True when a hint was given.
    virtual bool MakeHint() = 0;
    virtual void HintRecharged() = 0;
    // The HUD's reset button was clicked.
    virtual void SpareHook2() = 0;
    // Whether the HUD's reset button is to show.
    virtual bool SpareFlag3() = 0;
};

// Told of clicks on inventory items; the event's sender is the item widget.
class TInventoryListener {
public:
    virtual ~TInventoryListener() = default;
    virtual void InventoryItemClicked(hxWidgetEvent* event) = 0;
};

// The third base of every scene class; the in-game menu's page operations
// reach the scene through it.
class TInGameMenuListener {
public:
    virtual ~TInGameMenuListener() = default;
};

// The inventory as scenes see it. Names are inventory widget names, the
// items' identity.
class TInventoryInterface {
public:
    virtual ~TInventoryInterface() = default;
    virtual void RestoreItemWidgets() = 0;
    virtual void SpareHook1() = 0;
    // Nothing when an item of that widget name is held; spare1 and spare2
    // are ignored.
    virtual void AddItem(const std::string& displayName, const std::string& inventoryWidgetName, int spare1,
                         bool bCloseInventory, bool spare2) = 0;
    virtual void RemoveItem(const std::string& inventoryWidgetName) = 0;
    virtual bool HasItem(const std::string& name) = 0;
    virtual bool HasItemLike(const std::string& text) = 0;
    virtual void Update() = 0;
    // Borrowed; null clears it.
    virtual void SetListener(TInventoryListener* listener) = 0;
    virtual bool HandleMouseDown(int x, int y, int button, int clicks) = 0;
    virtual void SpareHook9() = 0;
    // The listener last set, so that a scene being destroyed can clear
    // itself and only itself.
    virtual TInventoryListener* GetListener() const = 0;
};

// The hint and skip manager as the scene base sees it.
class THintInterface {
public:
    virtual ~THintInterface() = default;
    virtual void Update() = 0;
    // Borrowed; null clears it.
    virtual void SetHintMaker(THintMakerInterface* maker) = 0;
    virtual THintMakerInterface* GetHintMaker() const = 0;
};

// A hidden-object list (text or pictures) as the searches see it.
class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    // True while no search shows in this list.
    virtual bool IsEmpty() = 0;
};
