#pragma once

struct hxWidgetEvent;

// Told of clicks on inventory items; the event's sender is the item widget.
// Main thread.
class TInventoryListener {
public:
    virtual ~TInventoryListener() = default;
    virtual void InventoryItemClicked(hxWidgetEvent* event) = 0;
};
