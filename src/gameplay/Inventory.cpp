/*
 * Keeps the items the player owns and shows them as a scrolling row of slots in a bar that slides
 * open and shut, can be pinned and can fade away. BuildSlots groups the owned items into stacks;
 * Update, run frame by frame, rebuilds the slots, steps fade and scrolling, chooses between item
 * row, search list and action text, and has PlaceItems set the widgets. Clicks and pointer moves
 * arrive through callbacks registered in the constructor. Slots point into m_Items, so they must
 * be rebuilt after it changes and before they are read. Items in flight hold the bar open and
 * block scrolling.
 */
#include "gameplay/Inventory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxSetVisible.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/InventoryLocal.h"
#include "storage/XmlDocument.h"

// Writes up to six significant digits with a point whatever the locale: 312.5 gives "312.5" and
// 275 gives "275". to_chars adds no terminator, so the length comes from the end pointer.
std::string hxInvFloatText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

namespace InventoryLocal {

// Returns null for an empty name or without a layout manager, so callers test the result alone.
hxWidget* Find(std::string_view name)
{
    if (g_pLayoutManager == nullptr || name.empty())
        return nullptr;
    // Most names fit the buffer: no string is built per lookup.
    char text[128];
    // Names of up to 127 characters fit with their terminator; longer ones take the string below.
    if (name.size() < sizeof text) {
        std::copy(name.begin(), name.end(), text);
        text[name.size()] = '\0';
        return g_pLayoutManager->FindWidget(text);
    }
    return g_pLayoutManager->FindWidget(std::string(name).c_str());
}

// Accepts null, so the result of a lookup can be passed straight in.
void Set(hxWidget* widget, const char* property, const char* text, int flags)
{
    if (widget != nullptr)
        widget->SetProperty(property, text, flags);
}

void SetVisible(hxWidget* widget, bool visible)
{
    hxSetVisible(widget, visible);
}

// The lookup may give null and is passed on untested, so hxSetVisible is relied on to accept it.
void SetVisible(std::string_view name, bool visible)
{
    SetVisible(Find(name), visible);
}

hxLayoutSet* LayoutSet(const char* path)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->GetLayoutSet(path) : nullptr;
}

// For a container about to be played. IsPlaying asks through Find instead, which does not load.
hxAnimationContainer* Animation(const char* name)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(name) : nullptr;
}

bool IsPlaying(const char* name)
{
    // Asked every frame: probe without loading.
    hxAnimationContainer* container = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(name) : nullptr;
    return container != nullptr && container->IsPlaying();
}

TCursorInterface* Cursor()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr ? &app->Cursor() : nullptr;
}

void SetKind(int kind)
{
    if (TCursorInterface* cursor = Cursor())
        cursor->SetKind(kind);
}

// Null both without the services and with nothing attached; callers treat the two alike.
hxWidget* CarriedItem()
{
    TCursorInterface* cursor = Cursor();
    return cursor != nullptr ? cursor->GetAttachedItem() : nullptr;
}

// The one clock behind fades, automatic closing and scrolling, so their times can be compared.
double Now()
{
    return hxGameTime();
}

} // namespace InventoryLocal

using namespace InventoryLocal;

namespace {

// Slot geometry of the bar.
constexpr float kSlotLeft = 200.0f;
// Slot 0 stands at 200 and slot 7 at 200 + 7 * 75 = 725. The width of 89.6 exceeds the step, so
// neighbours overlap by 14.6.
constexpr float kSlotStep = 75.0f;
// Kept as text because these go to SetProperty unchanged; only the left edge is calculated.
constexpr const char* kSlotTop = "678";
constexpr const char* kSlotWidth = "89.6";
constexpr const char* kSlotHeight = "84";
constexpr const char* kSlotZOrder = "133";

// The visible position of slot index i: trunc(i - target) in 0..7.
bool VisiblePosition(size_t index, float target, int* position)
{
    // Index 9 with target 3 gives position 6; index 11 gives 8 and is out of view. The negated
    // test also turns away a result that is not a number. On false the position is left unwritten.
    const float s = std::trunc(static_cast<float>(index) - target);
    if (!(s >= 0.0f && s <= 7.0f))
        return false;
    *position = static_cast<int>(s);
    return true;
}

// The widget named prefix + n, found without building a string.
hxWidget* FindNumbered(std::string_view prefix, int n)
{
    char name[64];
    // Twelve characters are kept back for the number, enough for a sign and the ten digits of the
    // largest int. A prefix longer than 52 characters finds nothing.
    if (prefix.size() > sizeof name - 12)
        return nullptr;
    std::copy(prefix.begin(), prefix.end(), name);
    // No terminator is written: the view carries the length and Find adds the zero.
    const auto end = std::to_chars(name + prefix.size(), name + sizeof name, n).ptr;
    return Find(std::string_view(name, static_cast<size_t>(end - name)));
}

// The text before the first "_cnt"; empty when the name has none.
std::string_view StackStem(std::string_view name, bool* stacks)
{
    // "coin_cnt3" gives the stem "coin". The flag is separate because a name beginning with "_cnt"
    // stacks too, with an empty stem. The stem is a view into the name and lives no longer than
    // it.
    const size_t at = name.find("_cnt");
    *stacks = at != std::string_view::npos;
    return *stacks ? name.substr(0, at) : std::string_view();
}

// Pairs a callback name used in layouts with the method that handles it.
struct TCallbackEntry {
    const char* name;
    void (TInventory::*handler)(hxWidgetEvent*);
};

} // namespace

// --- Construction ------------------------------------------------------------------

TInventory::TInventory()
{
    m_Spring.stiffness = 600.0f;
    // Twice the root of the stiffness, about 49, is critical damping for a unit mass: the row
    // comes to rest without swinging past its slot.
    m_Spring.damping = 2.0f * std::sqrt(600.0f);
    m_Spring.value = 0.0f;
    m_Spring.target = 0.0f;
    m_Spring.velocity = 0.0f;
    m_Spring.positionEpsilon = 0.001f;
    m_Spring.velocityEpsilon = 1e10f;
    m_Spring.snapOnCross = true;
    // Also clears the listener, so a new inventory starts with none.
    ClearItems();
    // A missing template leaves the document empty: no item gets a picture.
    (void)Glim::LoadXmlDocument(m_ItemTemplate, kItemLayout);
    // Gathers the names of the template's widgets once, so IsTemplateItem need not walk the
    // document. Widgets without a name are passed over.
    if (const TiXmlElement* root = m_ItemTemplate.FirstChildElement("WidgetLayout")) {
        for (const TiXmlElement* widget = root->FirstChildElement("Widget"); widget != nullptr;
             widget = widget->NextSiblingElement("Widget"))
            if (const char* name = widget->Attribute("name"))
                m_TemplateNames.emplace(name);
    }

    // The destructor unregisters by kCallbackNames, not by this table, so a name added here must
    // be added there too. Otherwise its callback would outlive the object it points to.
    const TCallbackEntry entries[] = {
        {"INVItemClicked", &TInventory::OnItemClicked},
        {"INVItemEnter", &TInventory::OnItemEnter},
        {"INVItemLeave", &TInventory::OnItemLeave},
        {"INVListClicked", &TInventory::OnListClicked},
        {"INVListEnter", &TInventory::OnListEnter},
        {"INVListLeave", &TInventory::OnListLeave},
        {"OnILEFTMenuButtonClick", &TInventory::OnLeftClick},
        {"OnIRIGHTMenuButtonClick", &TInventory::OnRightClick},
        {"OnINVOPENMenuButtonClick", &TInventory::OnOpenClick},
        {"OnINVCLOSEMenuButtonClick", &TInventory::OnCloseClick},
        {"GAMEMENU_lock_closed_CLICK", &TInventory::OnLockClosedClick},
        {"GAMEMENU_lock_open_CLICK", &TInventory::OnLockOpenClick},
        {"INVCOMPLEX_CLOSE", &TInventory::OnComplexClose},
        {"INVCOMPLEX_CLICK", &TInventory::OnComplexClick},
        {"INVCOMPLEX_MENTER", &TInventory::OnComplexEnter},
        {"INVCOMPLEX_MLEAVE", &TInventory::OnComplexLeave},
    };
    for (const TCallbackEntry& entry : entries)
        hxRegisterCallback::Register(entry.name, hxMakeFunctor(this, entry.handler));
}

TInventory::~TInventory()
{
    for (const char* name : kCallbackNames)
        hxRegisterCallback::Unregister(name);
}

// --- Items -------------------------------------------------------------------------

bool TInventory::IsTemplateItem(std::string_view name) const
{
    // Says whether the template has a widget of this name, not whether the player owns the item.
    return m_TemplateNames.find(name) != m_TemplateNames.end();
}

// A widget of this name that lies outside the items' layout set, such as one in a scene, is not
// taken for the item and gives null.
hxWidget* TInventory::FindItemWidget(std::string_view name) const
{
    hxWidget* widget = Find(name);
    const hxLayoutSet* items = widget != nullptr ? LayoutSet(kItemLayout) : nullptr;
    return items != nullptr && items->count(widget) != 0 ? widget : nullptr;
}

// Builds the item's widget from the template unless a widget of that name is already loaded
// anywhere, so calling it again is harmless.
void TInventory::EnsureItemWidget(const std::string& name)
{
    if (g_pLayoutManager == nullptr || Find(name) != nullptr)
        return;
    (void)g_pLayoutManager->LoadWidget(m_ItemTemplate, name);
    // The template's widgets belong to its layout set, so that the set's
    // fades and Load's hiding reach them.
    if (hxWidget* widget = Find(name))
        g_pLayoutManager->OpenLayoutSet(kItemLayout).insert(widget);
}

void TInventory::AddItem(const std::string& displayName, const std::string& inventoryWidgetName, int, bool bCloseInventory,
                         bool)
{
    // A widget name is held once. Adding it again changes nothing, not even the display name or
    // the closing flag; a new item goes to the end of the row. The unnamed parameters are not
    // used.
    if (HasItem(inventoryWidgetName))
        return;
    EnsureItemWidget(inventoryWidgetName);
    m_Items.push_back({displayName, inventoryWidgetName, bCloseInventory, 1});
}

// Takes the item out of the list and its widget out of play. An unknown name changes nothing.
void TInventory::RemoveItem(const std::string& inventoryWidgetName)
{
    auto it = std::find_if(m_Items.begin(), m_Items.end(), [&](const t_inventory_item& item) {
        return item.inventoryWidgetName == inventoryWidgetName;
    });
    if (it == m_Items.end())
        return;
    if (hxWidget* widget = FindItemWidget(inventoryWidgetName)) {
        // The widget stays loaded, so it is made deaf to clicks as well as hidden.
        widget->SetProperty("OnClickCallback", "", 0);
        SetVisible(widget, false);
    }
    // Erasing moves the later items, which leaves the pointers in m_Slots stale until BuildSlots
    // runs.
    m_Items.erase(it);
    // Pull the row back by the slots it shows, not the items: stacks share
    // a slot, and counting items would leave blank slots at the right.
    BuildSlots(m_Slots);
    const int slotCount = static_cast<int>(m_Slots.size());
    // If eight slots are visible, nine remain and the row stands at 2, then 2 + 8 reaches past 9
    // and the first slot becomes 1. Only the spring's target moves, so the row glides back. A row
    // that fits whole is left to Update, which sets it to 0.
    if (slotCount > kVisibleSlots && m_Spring.value + kVisibleSlots >= static_cast<float>(slotCount)) {
        m_iFirstSlot = std::max(slotCount - kVisibleSlots, 0);
        m_Spring.target = static_cast<float>(m_iFirstSlot);
    }
}

bool TInventory::HasItem(const std::string& name)
{
    for (const t_inventory_item& item : m_Items)
        if (item.inventoryWidgetName == name)
            return true;
    return false;
}

// Matches the text anywhere in a widget name. An empty text matches as soon as one item is owned.
bool TInventory::HasItemLike(const std::string& text)
{
    for (const t_inventory_item& item : m_Items)
        if (item.inventoryWidgetName.find(text) != std::string::npos)
            return true;
    return false;
}

// Rebuilds the widgets of owned items whose layout has been cleared; widgets still loaded are left
// as they are.
void TInventory::RestoreItemWidgets()
{
    for (const t_inventory_item& item : m_Items) {
        if (Find(item.inventoryWidgetName) != nullptr)
            continue;
        EnsureItemWidget(item.inventoryWidgetName);
        Set(FindItemWidget(item.inventoryWidgetName), "Layer", "12");
    }
    // OpenInventory returns early while the bar counts as open, so the flag has to fall first for
    // a pinned bar to slide in again.
    m_bOpen = false;
    m_bHudHidden = false;
    if (m_bInvLocked)
        OpenInventory();
}

// Differs from ClearAll in dropping the listener as well. Neither touches the items' widgets.
void TInventory::ClearItems()
{
    m_pListener = nullptr;
    m_Items.clear();
}

void TInventory::ClearAll()
{
    m_Items.clear();
}

void TInventory::OnLayoutsCleared()
{
    // Only the flight records and the open composite are forgotten here. m_Items stays, and
    // RestoreItemWidgets can build its widgets again.
    m_ReturnFlights.clear();
    m_FlyInFlights.clear();
    // The close-up's layout is gone: a use still playing counts as done.
    if (m_pOpenComplex != nullptr)
        m_pOpenComplex->CompletePendingStage();
    m_pOpenComplex = nullptr;
}

// Sets the spring's value along with its target, so the row jumps instead of gliding as it does
// after RemoveItem. The slot is not checked: callers keep it in range.
void TInventory::SetFirstSlot(int slot)
{
    m_iFirstSlot = slot;
    m_Spring.target = static_cast<float>(slot);
    m_Spring.value = static_cast<float>(slot);
}

// Items "coin_cnt1", "key" and "coin_cnt2" give two slots: the first coin with count 2, then the
// key with count 1. A stack stands where its first member does. The pointers hold until m_Items
// changes.
void TInventory::BuildSlots(std::vector<TSlot>& slots)
{
    slots.clear();
    slots.reserve(m_Items.size());
    // Done first, so that an item whose flight has ended joins its stack at once.
    DropLostFlights();
    // One pass: the first slot of each stem, by stem.
    std::unordered_map<std::string_view, size_t> firstOfStack;
    for (const t_inventory_item& item : m_Items) {
        bool stacks = false;
        const std::string_view stem = StackStem(item.inventoryWidgetName, &stacks);
        // An item still flying in gets a slot of its own, and so a place to land; it is counted
        // into its stack after the flight.
        if (stacks && !InFlights(m_FlyInFlights, item.inventoryWidgetName)) {
            auto found = firstOfStack.find(stem);
            if (found != firstOfStack.end()) {
                TSlot& slot = slots[found->second];
                // Stops at 65535 instead of wrapping round to 0.
                if (slot.count < UINT16_MAX)
                    ++slot.count;
                continue;
            }
            // The size before the push is the index the new slot will have. The stems are views
            // into item names, which stay put because m_Items is not changed in this loop.
            firstOfStack.emplace(stem, slots.size());
        }
        slots.push_back({&item, 1});
    }
}

// Finds a stack only by its first member's name; other members, and unknown names, give the size
// of the list.
size_t TInventory::FindSlot(const std::vector<TSlot>& slots, std::string_view widgetName)
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].item->inventoryWidgetName == widgetName)
            return i;
    return slots.size();
}

// --- Flights bookkeeping -----------------------------------------------------------

void TInventory::DropLostFlights()
{
    // A flight lasts while the manager still has the same container under its name. The stored
    // pointer is only compared, not followed, so it does no harm if the container is gone; one
    // loaded anew under the name counts as another.
    auto lost = [](const TFlight& flight) {
        return g_pAnimationManager == nullptr || flight.container == nullptr ||
               g_pAnimationManager->Find(flight.animationName.c_str()) != flight.container;
    };
    std::erase_if(m_ReturnFlights, lost);
    std::erase_if(m_FlyInFlights, lost);
}

bool TInventory::InFlights(const std::vector<TFlight>& flights, std::string_view widgetName) const
{
    for (const TFlight& flight : flights)
        if (flight.widgetName == widgetName)
            return true;
    return false;
}

// Judges by the records as they stand. Callers run DropLostFlights beforehand, or finished flights
// still count.
bool TInventory::IsFlyingName(std::string_view widgetName) const
{
    return InFlights(m_ReturnFlights, widgetName) || InFlights(m_FlyInFlights, widgetName);
}

bool TInventory::IsItemFlying(hxWidget* widget)
{
    if (widget == nullptr)
        return false;
    // Cleared up first, so that the item is free as soon as its animation is gone.
    DropLostFlights();
    return IsFlyingName(widget->GetName());
}

size_t TInventory::CountFlyInFlights()
{
    DropLostFlights();
    return m_FlyInFlights.size();
}

size_t TInventory::CountReturnFlights()
{
    DropLostFlights();
    return m_ReturnFlights.size();
}

// --- Panel -------------------------------------------------------------------------

bool TInventory::ListsEmpty() const
{
    // Without the services there is nothing to search for, which counts as empty. Otherwise the
    // text list and the picture list must both be empty.
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return true;
    return app->HiddenObjectsList().IsEmpty() && app->HiddenObjectsListPic().IsEmpty();
}

bool TInventory::MenuPageOpen() const
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return false;
    const TInGameMenu& menu = app->InGameMenu();
    // Any of these four pages keeps the bar from opening.
    return menu.IsJournalOpen() || menu.IsGuideOpen() || menu.IsCollectiblesOpen() || menu.IsMapOpen();
}

// An empty text means that no final action is waiting.
std::string TInventory::FinalAction() const
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr ? app->InGameMenu().GetFinalAction() : std::string();
}

void TInventory::OpenInventory()
{
    // Stamped even when the bar is already open, so each call puts off the automatic closing.
    m_fCloseTime = static_cast<float>(Now());
    if (m_bOpen || MenuPageOpen())
        return;
    // The slide animates the HUD's widgets: without the HUD there is
    // nothing to slide (and nothing to ask the data for).
    if (LayoutSet(kHudLayout) != nullptr) {
        // Asked through Find, so that the outward slide is not loaded only to be stopped. It must
        // stop before the inward one plays, since both move the same HUD.
        if (g_pAnimationManager != nullptr && g_pAnimationManager->Find(kHudOut) != nullptr)
            g_pAnimationManager->Find(kHudOut)->Stop();
        if (hxAnimationContainer* in = Animation(kHudIn))
            in->Play();
    }
    // The bar counts as open from the start of the slide, and also when no HUD is loaded; Update
    // checks separately whether the slide is still running.
    m_bOpen = true;
    Set(Find("GAMEMENU_hud_curtain"), "MaskImage", "Screen\\GameMenu\\hud_curtain_mask");
}

void TInventory::CloseInventory()
{
    // The search list and the final action are shown in the bar, so it stays open while either is
    // there. The pin is not tested here: Update does so for the timed closing, while an opened
    // menu page closes a pinned bar too.
    if (!m_bOpen || !FinalAction().empty() || !ListsEmpty())
        return;
    if (LayoutSet(kHudLayout) != nullptr) {
        if (hxAnimationContainer* out = Animation(kHudOut))
            out->Play();
    }
    m_bOpen = false;
    Set(Find("GAMEMENU_hud_curtain"), "MaskImage", "Screen\\GameMenu\\hud_curtain");
}

void TInventory::ScrollLeft()
{
    // The count drops ended flights of both kinds, so it has to be asked before the return flights
    // are tested.
    if (CountFlyInFlights() != 0 || !m_ReturnFlights.empty())
        return;
    if (m_iFirstSlot > 0)
        SetFirstSlot(m_iFirstSlot - 1);
}

void TInventory::ScrollRight()
{
    if (CountFlyInFlights() != 0 || !m_ReturnFlights.empty())
        return;
    BuildSlots(m_Slots);
    // Moves only while a full row is left after the step. With ten slots, eight of them visible,
    // first slot 1 gives 10 - 1 - 1 = 8 and moves on to 2; there 7 is too few and the row stops.
    if (static_cast<int>(m_Slots.size()) - m_iFirstSlot - 1 >= kVisibleSlots)
        SetFirstSlot(m_iFirstSlot + 1);
}

void TInventory::ShowHudAtOnce()
{
    // A start time of zero means no such fade is running. Setting one and clearing the other lets
    // a new fade replace one under way.
    m_fHudFadeOutStart = 0.0f;
    m_fHudFadeInStart = static_cast<float>(Now());
    // Undoes at once the offset that a finished fade-out leaves behind; the colour still fades in.
    hxSetLayoutSetProperty(LayoutSet(kHudLayout), "OffsetTop", "0", 0);
    m_bHudHidden = false;
}

void TInventory::HideHud()
{
    m_fHudFadeInStart = 0.0f;
    m_fHudFadeOutStart = static_cast<float>(Now());
    // Counts as hidden from the first moment of the fade: PlaceItems then hides the items, and the
    // pointer at the bottom edge no longer opens the bar.
    m_bHudHidden = true;
}

void TInventory::HideHudAtOnce()
{
    m_fHudFadeInStart = 0.0f;
    // Dated back 0.4 seconds, past the 0.2 the fade lasts, so the Update below goes straight to
    // its end.
    m_fHudFadeOutStart = static_cast<float>(Now() - 0.4);
    Update();
    m_bHudHidden = true;
}

// --- Callbacks ---------------------------------------------------------------------

void TInventory::OnLockOpenClick(hxWidgetEvent*)
{
    // Clicking the open lock pins the bar; Update then shows the closed lock in its place.
    m_bInvLocked = true;
    OpenInventory();
}

// A composite item takes the click by opening. Any other click goes to the listener, if there is
// one and the position lies within the visible row.
void TInventory::OnItemClicked(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr)
        return;
    const std::string name = event->sender->GetName();
    BuildSlots(m_Slots);
    const size_t index = FindSlot(m_Slots, name);
    // The application's tutorial learns of an opened composite once its
    // tutorial steps exist.
    if (OpenComplexItem(name))
        return;
    int position = 0;
    if (VisiblePosition(index, m_Spring.target, &position) && m_pListener != nullptr)
        m_pListener->InventoryItemClicked(event);
}

void TInventory::OnItemEnter(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr)
        return;
    const std::string name = event->sender->GetName();
    DropLostFlights();
    // An item in flight shows no name. Ended flights are dropped just before, so that an item that
    // has landed is not passed over.
    if (IsFlyingName(name))
        return;
    hxWidget* label = Find("GAMEMENU_itemname");
    if (label == nullptr)
        return;
    BuildSlots(m_Slots);
    const size_t index = FindSlot(m_Slots, name);
    int position = 0;
    // A widget outside the slot list has no name to show.
    if (index >= m_Slots.size() || !VisiblePosition(index, m_Spring.target, &position)) {
        SetVisible(label, false);
        SetKind(1);
        return;
    }
    const int x = hxMouseX();
    const int y = hxMouseY();
    const bool leftHalf = x < 512;
    // The name goes to the right of the pointer on the left half and to the left of it on the
    // right half. At x 100 it starts at 150; at x 700 a name 200 wide starts at 500. Taking at
    // least 0 as the upper limit keeps the clamp valid for a name larger than the screen.
    const int width = label->GetInt("Width");
    const int height = label->GetInt("Height");
    // The bar lies at the bottom edge, so the pointer often enters an item
    // from below, where the name would fall past the screen: it stays inside.
    const int left = std::clamp(leftHalf ? x + 50 : x - width, 0, std::max(0, kLayoutWidth - width));
    const int top = std::clamp(leftHalf ? y + 10 : y, 0, std::max(0, kLayoutHeight - height));
    label->SetProperty("Justification", leftHalf ? "-1" : "1", 0);
    label->SetProperty("Left", std::to_string(left).c_str(), 0);
    label->SetProperty("Top", std::to_string(top).c_str(), 0);
    label->SetProperty("Text", m_Slots[index].item->displayName.c_str(), 1);
    SetVisible(label, true);
    SetKind(15);
}

void TInventory::OnItemLeave(hxWidgetEvent*)
{
    SetKind(1);
    SetVisible(Find("GAMEMENU_itemname"), false);
}

// Active on a sub-screen while the bar shows a search list or a final action; a click on it then
// goes back.
bool TInventory::IsBackTargetActive() const
{
    TAppServices* app = TAppServices::Get();
    TGameScreen* screen = app != nullptr ? app->GetCurrentScreen() : nullptr;
    if (screen == nullptr || !screen->IsSubScreen())
        return false;
    return !ListsEmpty() || !FinalAction().empty();
}

void TInventory::OnListClicked(hxWidgetEvent*)
{
    // This test also proves that the services and the current screen exist, which the call below
    // relies on.
    if (!IsBackTargetActive())
        return;
    // GoBack may unload the clicked widget: nothing of the event is read
    // after it.
    TAppServices::Get()->GetCurrentScreen()->GoBack();
}

void TInventory::OnListEnter(hxWidgetEvent*)
{
    if (IsBackTargetActive())
        SetKind(5);
}

void TInventory::OnListLeave(hxWidgetEvent*)
{
    // Reset without asking whether the target is still active, since that may have changed while
    // the pointer was over it.
    SetKind(1);
}

// --- Update ------------------------------------------------------------------------

void TInventory::SetItemsAnimColor(const char* text)
{
    // The items lie in a layout set of their own, so a fade of the HUD's set does not reach them
    // and has to be applied here as well.
    for (const t_inventory_item& item : m_Items)
        Set(FindItemWidget(item.inventoryWidgetName), "AnimColor", text);
}

void TInventory::UpdateFade(double now)
{
    if (m_fHudFadeOutStart == 0.0f && m_fHudFadeInStart == 0.0f)
        return;
    hxLayoutSet* set = LayoutSet(kHudLayout);
    // Without the HUD the start time is kept, so the fade is dealt with once the layout is there.
    if (set == nullptr)
        return;
    char text[16];
    if (m_fHudFadeOutStart != 0.0f) {
        const double start = m_fHudFadeOutStart;
        if (now < start + 0.2) {
            // Falls from 255 to 0 in 0.2 seconds. After 0.1 the factor is 0.5, which gives 127 and
            // the colour "0x7fFFFFFF": only the alpha changes.
            const int alpha = std::clamp(static_cast<int>((1.0 - (now - start) * 5.0) * 255.0), 0, 255);
            std::snprintf(text, sizeof text, "0x%02xFFFFFF", alpha);
            hxSetLayoutSetProperty(set, "AnimColor", text, 0);
            SetItemsAnimColor(text);
        } else {
            // At the end the colour is zero and the whole set is moved 2000 down. The start time
            // is cleared so that this runs once.
            hxSetLayoutSetProperty(set, "AnimColor", "0", 0);
            hxSetLayoutSetProperty(set, "OffsetTop", "2000", 0);
            SetItemsAnimColor("0");
            m_fHudFadeOutStart = 0.0f;
        }
    } else if (m_fHudFadeInStart != 0.0f) {
        const double start = m_fHudFadeInStart;
        if (now < start + 0.8) {
            // Rises to 255 in 0.8 seconds: after 0.4 the factor is 0.5 and the alpha 127. The
            // lower limit covers a clock that reads a little before the stored start.
            const int alpha = std::clamp(static_cast<int>(std::max((now - start) * 1.25, 0.0) * 255.0), 0, 255);
            std::snprintf(text, sizeof text, "0x%02xFFFFFF", alpha);
            hxSetLayoutSetProperty(set, "AnimColor", text, 0);
            SetItemsAnimColor(text);
        } else {
            hxSetLayoutSetProperty(set, "AnimColor", "0xFFFFFFFF", 0);
            SetItemsAnimColor("0xFFFFFFFF");
            m_fHudFadeInStart = 0.0f;
        }
        // Set on each step of the fade-in, since an earlier fade-out may have moved the HUD down.
        hxSetLayoutSetProperty(set, "OffsetTop", "0", 0);
    }
}

void TInventory::Update()
{
    if (hxIsEditorMode())
        return;
    const double now = Now();
    UpdateFade(now);

    // These slots serve the rest of the frame, including PlaceItems; m_Items must not change in
    // between.
    BuildSlots(m_Slots);
    // Second and later members of a stack stay hidden (unless flying in).
    {
        std::unordered_map<std::string_view, bool> seen;
        for (const t_inventory_item& item : m_Items) {
            bool stacks = false;
            const std::string_view stem = StackStem(item.inventoryWidgetName, &stacks);
            if (!stacks || InFlights(m_FlyInFlights, item.inventoryWidgetName))
                continue;
            // The insertion fails for a stem already met, so the first member stays and the later
            // ones are hidden. The order is that of BuildSlots, so the member left visible is the
            // one its slot points to.
            if (!seen.emplace(stem, true).second)
                SetVisible(item.inventoryWidgetName, false);
        }
    }

    // The pointer at the bottom edge opens the bar, unless the HUD is hidden.
    if (!m_bHudHidden && hxMouseY() > 740)
        OpenInventory();

    // Read once, so that the branches below all decide on the same state.
    const bool pageOpen = MenuPageOpen();
    const bool listsEmpty = ListsEmpty();
    const std::string finalAction = FinalAction();
    hxWidget* lockOpen = Find("GAMEMENU_lock_open");
    hxWidget* lockClosed = Find("GAMEMENU_lock_closed");
    const bool bothLocks = lockOpen != nullptr && lockClosed != nullptr;
    auto hideLocks = [&] {
        // The locks are handled only as a pair: with one missing, the other is left alone.
        if (bothLocks) {
            SetVisible(lockOpen, false);
            SetVisible(lockClosed, false);
        }
    };
    if (bothLocks) {
        if (pageOpen || !listsEmpty || !finalAction.empty()) {
            hideLocks();
        } else {
            // Exactly one lock shows: the closed one for a pinned bar, the open one otherwise.
            SetVisible(lockOpen, !m_bInvLocked);
            SetVisible(lockClosed, m_bInvLocked);
        }
    }

    TAppServices* app = TAppServices::Get();
    THiddenObjectsList* list = app != nullptr ? &app->HiddenObjectsList() : nullptr;
    hxWidget* action = Find("GameMenuAction");
    if (action != nullptr) {
        // A menu page covers the bar, so everything in it is hidden and the rest of the frame is
        // skipped. The last update time is not refreshed meanwhile, which makes the first step
        // afterwards long.
        if (pageOpen) {
            CloseInventory();
            SetVisible("GAMEMENU_action_label", false);
            SetVisible("GAMEMENU_inventory_label", false);
            SetVisible("GAMEMENU_list_label", false);
            SetVisible(action, false);
            if (list != nullptr)
                list->HideLines();
            hideLocks();
            for (const t_inventory_item& item : m_Items)
                SetVisible(item.inventoryWidgetName, false);
            return;
        }
        SetVisible(action, true);
    }

    for (int n = 1; n <= kVisibleSlots; ++n) {
        // All counters and underlays are hidden first, and PlaceItems shows again those in use. A
        // slot that has emptied thus needs no clearing of its own.
        SetVisible(FindNumbered("InvItem_Cnt", n), false);
        SetVisible(FindNumbered("GAMEMENU_underlay", n), false);
    }

    // Morphing indicator.
    {
        bool morphing = IsPlaying(kMorphingOut);
        TGameScreen* screen = app != nullptr ? app->GetCurrentScreen() : nullptr;
        THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
        if (!morphing && scene != nullptr) {
            // One still to find (visible and not hidden), or one in flight.
            morphing = scene->HasMorphingObjectLeft();
            for (const t_morphing_object& record : scene->m_MorphingObjects) {
                if (!record.flyAnimation.empty() && IsPlaying(record.flyAnimation.c_str()))
                    morphing = true;
            }
        }
        for (const char* name :
             {"GAMEMENU_morphing", "GAMEMENU_morphing_L", "GAMEMENU_morphing_fon", "GAMEMENU_morphing_wire"})
            SetVisible(name, morphing);
    }

    // Captions.
    hxWidget* inventoryLabel = Find("GAMEMENU_inventory_label");
    hxWidget* listLabel = Find("GAMEMENU_list_label");
    hxWidget* actionLabel = Find("GAMEMENU_action_label");
    const bool hudInPlaying = IsPlaying(kHudIn);
    bool fullyOpen = false;
    if (inventoryLabel != nullptr && listLabel != nullptr) {
        // Stays false without both captions. The action text, the lines shown with an empty
        // inventory and the arrows depend on it, so they wait for the HUD and for the end of its
        // slide.
        fullyOpen = m_bOpen && !hudInPlaying;
        const bool showList = fullyOpen && !listsEmpty;
        // Either the inventory caption or the list caption shows. The action caption starts hidden
        // and replaces both when a final action is displayed.
        SetVisible(inventoryLabel, !showList);
        SetVisible(listLabel, showList);
        SetVisible(actionLabel, false);
    }
    const bool allCaptions = inventoryLabel != nullptr && listLabel != nullptr && actionLabel != nullptr;
    auto showActionCaptionAlone = [&] {
        if (allCaptions) {
            SetVisible(actionLabel, true);
            SetVisible(inventoryLabel, false);
            SetVisible(listLabel, false);
        }
    };

    // Automatic closing.
    if (m_fCloseTime != 0.0f && now > m_fCloseTime + 1.0 && m_bOpen) {
        // Reached after a second without a call to OpenInventory. A pointer at 630 or lower, a
        // carried item or a flight starts that second afresh; otherwise the bar closes unless it
        // is pinned.
        DropLostFlights();
        const bool flying = !m_ReturnFlights.empty() || !m_FlyInFlights.empty();
        if (hxMouseY() >= 630 || CarriedItem() != nullptr || flying)
            m_fCloseTime = static_cast<float>(now);
        else if (!m_bInvLocked && m_FlyInFlights.empty())
            CloseInventory();
    }

    SetVisible("GAMEMENU_TARGETINVCLOSE", m_bOpen);
    SetVisible("GAMEMENU_TARGETINVOPEN", !m_bOpen);

    // The step is capped at 0.1 below. After three seconds on a menu page the spring moves by 0.1
    // and not by 3, so the row does not leap.
    const float dt = static_cast<float>(now - m_fLastUpdateTime);
    m_fLastUpdateTime = static_cast<float>(now);
    m_Spring.Update(std::min(dt, 0.1f));

    DropLostFlights();
    const bool anyFlight = !m_ReturnFlights.empty() || !m_FlyInFlights.empty();
    // Keeps the bar open for as long as something flies to or from it, and opens it if it was
    // shut.
    if (anyFlight)
        OpenInventory();

    auto hideRowControls = [&] {
        SetVisible("GAMEMENU_LArrow", false);
        SetVisible("GAMEMENU_RArrow", false);
        SetVisible("GAMEMENU_coulisse2", false);
    };

    // With nothing owned there is no row to place: the bar serves only the search list and the
    // final action, and the frame ends here.
    if (m_Items.empty()) {
        hideRowControls();
        if (Find("GAMEMENU_TARGETINVCLOSE") != nullptr && Find("GAMEMENU_TARGETINVOPEN") != nullptr && !listsEmpty)
            OpenInventory();
        SetVisible("GAMEMENU_ListTarget", fullyOpen);
        if (list != nullptr) {
            if (fullyOpen)
                list->ShowLines();
            else
                list->HideLines();
        }
        if (action != nullptr) {
            // The final action waits until the lists are empty. Its text stays blank until the bar
            // is fully open, while the call below gets it open.
            if (listsEmpty && !finalAction.empty()) {
                if (fullyOpen) {
                    action->SetProperty("Text", finalAction.c_str(), 1);
                    showActionCaptionAlone();
                } else {
                    action->SetProperty("Text", "", 1);
                }
                OpenInventory();
            } else {
                action->SetProperty("Text", "", 1);
            }
        }
        return;
    }

    if (action != nullptr) {
        // With items owned, the final action takes the text without asking about the lists.
        if (!finalAction.empty()) {
            if (fullyOpen) {
                hideLocks();
                action->SetProperty("Text", finalAction.c_str(), 1);
                showActionCaptionAlone();
            } else {
                action->SetProperty("Text", "", 1);
            }
            OpenInventory();
        } else {
            action->SetProperty("Text", "", 1);
        }
    }

    // The list or the action stands where the row would be, so all items are hidden and PlaceItems
    // is not reached. The lines wait until the inward slide has ended.
    if (!listsEmpty || !finalAction.empty()) {
        OpenInventory();
        if (list != nullptr) {
            if (!hudInPlaying)
                list->ShowLines();
            else
                list->HideLines();
        }
        SetVisible("GAMEMENU_ListTarget", true);
        hideRowControls();
        hideLocks();
        for (const t_inventory_item& item : m_Items)
            SetVisible(item.inventoryWidgetName, false);
        return;
    }

    if (list != nullptr)
        list->HideLines();
    const bool rowShown = m_bOpen && !hudInPlaying;
    // A row that fits whole always begins at slot 0; without this it could stay scrolled after
    // items have gone.
    if (m_Slots.size() <= static_cast<size_t>(kVisibleSlots))
        SetFirstSlot(0);
    // Arrows show for a row longer than the view, or while it still stands right of its start;
    // 0.01 of a slot is allowed for rounding. In both cases the bar has to be fully open.
    const bool arrows = ((rowShown && m_Slots.size() > static_cast<size_t>(kVisibleSlots)) ||
                         m_Spring.value - 0.01f > 0.0f) &&
                        fullyOpen;
    SetVisible("GAMEMENU_LArrow", arrows);
    SetVisible("GAMEMENU_RArrow", arrows);
    SetVisible("GAMEMENU_ListTarget", false);
    SetVisible("GAMEMENU_coulisse2", rowShown && fullyOpen);

    PlaceItems(m_Slots, rowShown, !m_FlyInFlights.empty());
}

// Sets look, visibility and place of each slot's widget for this frame. An item whose widget is
// missing is passed over, but its index still counts, so the others keep their places.
void TInventory::PlaceItems(const std::vector<TSlot>& slots, bool showRow, bool flyingIn)
{
    hxWidget* carried = CarriedItem();
    // FindItemWidget's test, with the items' layout looked up once.
    const hxLayoutSet* itemLayout = LayoutSet(kItemLayout);
    if (itemLayout == nullptr)
        return;
    char text[16];
    for (size_t i = 0; i < slots.size(); ++i) {
        const t_inventory_item& item = *slots[i].item;
        hxWidget* widget = Find(item.inventoryWidgetName);
        if (widget == nullptr || itemLayout->count(widget) == 0)
            continue;
        int position = 0;
        // Visibility follows the spring's target, where the row will rest, while the left edge
        // below follows its value, where the row is now.
        const bool visible = VisiblePosition(i, m_Spring.target, &position);
        // A hidden HUD hides the item and its counter, and leaves the widget's other properties as
        // they were.
        if (m_bHudHidden) {
            SetVisible(widget, false);
            if (visible)
                SetVisible(FindNumbered("InvItem_Cnt", position + 1), false);
            continue;
        }
        // Written each frame, so a widget just built from the template or silenced by RemoveItem
        // answers again.
        widget->SetProperty("OnClickCallback", "INVItemClicked", 0);
        widget->SetProperty("OnMouseEnterCallback", "INVItemEnter", 0);
        widget->SetProperty("OnMouseLeaveCallback", "INVItemLeave", 0);
        widget->SetProperty("Layer", "12", 0);
        // A counter appears only for two or more; a single item shows none.
        if (visible && slots[i].count > 1) {
            if (hxWidget* counter = FindNumbered("InvItem_Cnt", position + 1)) {
                std::snprintf(text, sizeof text, "%d", static_cast<int>(slots[i].count));
                counter->SetProperty("Text", text, 1);
                SetVisible(counter, true);
            }
        }
        const bool flying = IsFlyingName(item.inventoryWidgetName);
        if (!flying) {
            // A composite whose stage is ready swaps "ring" for "ring_glow", and back when it no
            // longer is. Testing the ending first keeps the suffix from being added again each
            // frame. Items in flight keep their picture.
            if (t_invcomplex_data* complex = FindComplexItem(item.inventoryWidgetName)) {
                std::string image;
                widget->GetProperty("Image", image);
                const bool glowing = image.size() >= 5 && image.compare(image.size() - 5, 5, "_glow") == 0;
                if (complex->IsCurrentStageReady() && !glowing)
                    widget->SetProperty("Image", (image + "_glow").c_str(), 1);
                else if (!complex->IsCurrentStageReady() && glowing)
                    widget->SetProperty("Image", image.substr(0, image.size() - 5).c_str(), 1);
            }
        }
        const bool isCarried = widget == carried;
        if (visible) {
            // The underlay marks an item standing in its slot, so it is left out while the item is
            // carried or flying.
            if (hxWidget* underlay = FindNumbered("GAMEMENU_underlay", position + 1))
                SetVisible(underlay, !isCarried && !flying);
        }
        // A carried item's visibility is left alone. A flying one shows even while the row does
        // not, as long as its position is in view.
        if (!isCarried)
            SetVisible(widget, (showRow || flying) && visible);
        // A carried item keeps the bar's scale: one restored onto the
        // pointer by a load never stood in the bar to take it.
        if (!flying)
            widget->SetProperty("Scale", "0.8", 0);
        // With the row at 1.5, slot 3 stands at 200 + 75 * 1.5 = 312.5, so the row can rest
        // between two slots while it glides.
        const std::string left = hxInvFloatText(kSlotLeft + kSlotStep * (static_cast<float>(i) - m_Spring.value));
        if (flyingIn) {
            // An item flying in is moved and sized by its flight; setting either here would fight
            // the animation.
            if (InFlights(m_FlyInFlights, item.inventoryWidgetName))
                continue;
        } else {
            // Size is set before the test below, so carried and returning items get it too, while
            // their place is left to the cursor or the flight.
            widget->SetProperty("Width", kSlotWidth, 0);
            widget->SetProperty("Height", kSlotHeight, 0);
            if (isCarried || InFlights(m_ReturnFlights, item.inventoryWidgetName))
                continue;
        }
        if (flyingIn) {
            widget->SetProperty("Width", kSlotWidth, 0);
            widget->SetProperty("Height", kSlotHeight, 0);
        }
        // What comes this far stands in the row: height and depth are fixed, and only the left
        // edge varies.
        widget->SetProperty("Top", kSlotTop, 0);
        widget->SetProperty("Left", left.c_str(), 0);
        widget->SetProperty("zOrder", kSlotZOrder, 0);
    }
}
