#pragma once

#include <string>

class TInventoryListener;

// The inventory as scenes see it. Names are inventory widget names, the
// items' identity. Main thread.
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
