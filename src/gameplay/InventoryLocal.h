#pragma once

// Helpers shared by the inventory's source files. Widgets are found by name
// on every call and never kept. Main thread.

#include <string_view>

#include "engine/layout/hxLayoutManager.h"

class hxAnimationContainer;
class hxWidget;
class TCursorInterface;

namespace InventoryLocal {

// The callbacks the inventory registers, in one place for the destructor.
inline constexpr const char* kCallbackNames[] = {
    "INVItemClicked",          "INVItemEnter",           "INVItemLeave",
    "INVListClicked",          "INVListEnter",           "INVListLeave",
    "OnILEFTMenuButtonClick",  "OnIRIGHTMenuButtonClick", "OnINVOPENMenuButtonClick",
    "OnINVCLOSEMenuButtonClick", "GAMEMENU_lock_closed_CLICK", "GAMEMENU_lock_open_CLICK",
    "INVCOMPLEX_CLOSE",        "INVCOMPLEX_CLICK",       "INVCOMPLEX_MENTER",
    "INVCOMPLEX_MLEAVE",
};

// The screen layouts' coordinate space.
inline constexpr int kLayoutWidth = 1024;
inline constexpr int kLayoutHeight = 768;

// Null for the empty name or without a layout manager.
hxWidget* Find(std::string_view name);
// Each does nothing for a null widget.
void Set(hxWidget* widget, const char* property, const char* text, int flags = 0);
void SetVisible(hxWidget* widget, bool visible);
void SetVisible(std::string_view name, bool visible);
hxLayoutSet* LayoutSet(const char* path);
// The animation, loaded on first use; null when the file is missing.
hxAnimationContainer* Animation(const char* name);
// Whether a registered container of that name plays; never loads.
bool IsPlaying(const char* name);
TCursorInterface* Cursor();
void SetKind(int kind);
hxWidget* CarriedItem();
// Game seconds.
double Now();

} // namespace InventoryLocal
