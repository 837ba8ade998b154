/*
 * Keeps the records of one scene's interactive widgets and turns widget events into cursor,
 * inventory and visibility changes. The constructor registers a set of named callbacks carrying
 * the scene's own number, and the methods that add records write those names into widget
 * properties, so an event finds its scene by name. Handlers look a record up by widget name,
 * change its flags and leave RefreshWidgets to derive visibility from them. RefreshWidgets and
 * RefreshCursorUnderMouse do nothing while m_bRestoring is set. Update runs per frame for the hint
 * manager and the carried item.
 */
#include "gameplay/HiddenObjectGame.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Inventory.h"
#include "platform/system/GameClock.h"

namespace {

// Every scene object ever built in the run has its own number.
int g_iNextInstance = 0;

// Cursor kinds passed to SetKind. The arrow also means that the pointer is over nothing that
// reacts, which OnSceneMouseDown relies on.
constexpr int kKindArrow = 1;
constexpr int kKindAction = 2;
constexpr int kKindHand = 15;

// Presses counted for the penalty: this many within the window start it.
constexpr size_t kPenaltyPresses = 6;
constexpr float kClickWindowSeconds = 2.0f;
// Difficulty option bits.
constexpr int kOptionSparkles = 2;
// The options are separate bits tested with &, so a value of 18 turns on both the sparkles and the
// click penalty, while 16 turns on the penalty alone.
constexpr int kOptionClickPenalty = 16;

// Changes only the letters A to Z and leaves other bytes as they are, whatever the locale.
// "Screen\Trailer" becomes "screen\trailer", the form OnSceneMouseDown searches for.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Null while there are no application services, so callers test the result. This is the
// application's own cursor, reached separately from m_pCursor, and it handles the penalty, the
// fail feedback and the flying items.
TGameCursor* GameCursor()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr ? &app->Cursor() : nullptr;
}

// Without an application the penalty counts as inactive, so clicks are handled normally.
bool ClickPenaltyActive()
{
    TGameCursor* cursor = GameCursor();
    return cursor != nullptr && cursor->IsClickPenaltyActive();
}

void CancelFailFeedback()
{
    if (TGameCursor* cursor = GameCursor())
        cursor->CancelFailFeedback();
}

} // namespace

// Indexed by the same constants as kMembers in RegisterCallbacks, so an entry moved here must move
// there too. The %d takes the scene's number: scene 3 registers "OnClickCallback3".
const char* const THiddenObjectGame::kCallbackFormats[kCallbackCount] = {
    "CHRONO_ONSCR%d",
    "CHRONO_CLOSE%d",
    "OnClickCallback%d",
    "OnMouseEnterCallback%d",
    "OnMouseLeaveCallback%d",
    "OnTargetObjectClickCallback%d",
    "OnTargetObjectMOuseEnterCallback%d",
    "OnTargetObjectMouseLeaveCallback%d",
    "OnPickableObjectClickCallback%d",
    "OnPickableObjectMOuseEnterCallback%d",
    "OnPickableObjectMouseLeaveCallback%d",
    "OnCollectObjectClickCallback%d",
    "OnCollectObjectMOuseEnterCallback%d",
    "OnCollectObjectMouseLeaveCallback%d",
    "OnUsableObjectClickCallback%d",
    "OnUsableObjectMOuseEnterCallback%d",
    "OnUsableObjectMouseLeaveCallback%d",
    "OnMorphingObjectClickCallback%d",
    "OnMorphingObjectMOuseEnterCallback%d",
    "OnMorphingObjectMouseLeaveCallback%d",
};

namespace {

// The entries without an operation of their own: nothing, or the arrow.
class TPlainCallback : public ThxFunctorBase {
public:
    TPlainCallback(THiddenObjectGame* scene, bool setArrow) : m_pScene(scene), m_bArrow(setArrow) {}
    // Reads the scene's cursor at call time, because the functor is created in the scene's
    // constructor, before SetCursor can have been called.
    void Call(hxWidgetEvent*) override
    {
        if (m_bArrow && m_pScene->m_pCursor != nullptr)
            m_pScene->m_pCursor->SetKind(kKindArrow);
    }

private:
    // Borrowed, not owned. The scene's destructor unregisters the name this functor is held under.
    THiddenObjectGame* m_pScene;
    bool m_bArrow;
};

} // namespace

THiddenObjectGame::THiddenObjectGame()
{
    // The number must be taken before RegisterCallbacks, which builds it into the names. Two
    // scenes alive together therefore never share a callback name.
    m_iInstance = g_iNextInstance++;
    TrackInstance(this, true);
    RegisterCallbacks();
}

void THiddenObjectGame::RegisterCallbacks()
{
    using Member = void (THiddenObjectGame::*)(hxWidgetEvent*);
    // Null: the entry does nothing (or, for the usable leave, sets the
    // arrow); the name is still registered so that it is never free for
    // another object.
    static constexpr Member kMembers[kCallbackCount] = {
        &THiddenObjectGame::OnChronoObjectClick,
        &THiddenObjectGame::OnChronoClose,
        &THiddenObjectGame::OnClick,
        &THiddenObjectGame::OnMouseEnter,
        &THiddenObjectGame::OnMouseLeave,
        &THiddenObjectGame::OnTargetObjectClick,
        &THiddenObjectGame::OnTargetObjectMouseEnter,
        &THiddenObjectGame::OnTargetObjectMouseLeave,
        &THiddenObjectGame::OnPickableObjectClick,
        &THiddenObjectGame::OnPickableObjectMouseEnter,
        &THiddenObjectGame::OnPickableObjectMouseLeave,
        &THiddenObjectGame::OnCollectObjectClick,
        nullptr,
        nullptr,
        &THiddenObjectGame::OnUsableObjectClick,
        &THiddenObjectGame::OnUsableObjectMouseEnter,
        nullptr,
        &THiddenObjectGame::OnMorphingObjectClick,
        nullptr,
        nullptr,
    };
    // Each format, member and stored name is read with the same index. The finished names stay in
    // m_CallbackNames, from where they are written into widgets and later unregistered.
    for (int i = 0; i < kCallbackCount; ++i) {
        char name[260];
        std::snprintf(name, sizeof(name), kCallbackFormats[i], m_iInstance);
        m_CallbackNames[i] = name;
        std::unique_ptr<ThxFunctorBase> functor;
        if (kMembers[i] != nullptr)
            functor = hxMakeFunctor(this, kMembers[i]);
        else
            functor = std::make_unique<TPlainCallback>(this, i == kUsableMouseLeave);
        // The registry takes ownership of the functor; the scene keeps only the name.
        hxRegisterCallback::Register(m_CallbackNames[i], std::move(functor));
    }
}

THiddenObjectGame::~THiddenObjectGame()
{
    // Its ending asks this object whether it still runs.
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->EndChange(EndingName());
    // The functors hold a plain pointer to this scene, so their names have to leave the registry
    // before the scene is gone, or a later event could be sent to a destroyed object.
    for (const std::string& name : m_CallbackNames)
        hxRegisterCallback::Unregister(name);
    TrackInstance(this, false);
    // The application outlives its scenes; a scene deleted by a new game must
    // not stay the listener or hint maker of the shared objects.
    if (m_pInventory != nullptr && m_pInventory->GetListener() == static_cast<TInventoryListener*>(this))
        m_pInventory->SetListener(nullptr);
    // The comparison matters when another scene has already set itself as hint maker: that
    // registration must survive the end of this one. The inventory listener is treated the same
    // way.
    if (m_pHintManager != nullptr && m_pHintManager->GetHintMaker() == static_cast<THintMakerInterface*>(this))
        m_pHintManager->SetHintMaker(nullptr);
}

// --- Set-up -----------------------------------------------------------------

void THiddenObjectGame::SetHiddenObjectsList(THiddenObjectsListInterface* list)
{
    m_pHiddenObjectsList = list;
}

// Also makes this scene the inventory's listener. The destructor withdraws it if it is still the
// one set.
void THiddenObjectGame::SetInventory(TInventoryInterface* inventory)
{
    m_pInventory = inventory;
    if (m_pInventory != nullptr)
        m_pInventory->SetListener(this);
}

void THiddenObjectGame::SetCursor(TCursorInterface* cursor)
{
    m_pCursor = cursor;
}

void THiddenObjectGame::SetHintManager(THintInterface* hintManager)
{
    m_pHintManager = hintManager;
    if (m_pHintManager != nullptr)
        m_pHintManager->SetHintMaker(this);
}

// --- Helpers ------------------------------------------------------------------

hxWidget* THiddenObjectGame::Widget(const std::string& name)
{
    // An empty name gives null just as an unknown one does, so records with optional names left
    // blank can pass through the helpers without a test of their own.
    if (g_pLayoutManager == nullptr || name.empty())
        return nullptr;
    return g_pLayoutManager->FindWidget(name.c_str());
}

// Empty strings for all three names detach the widget from the scene. A widget that cannot be
// found is skipped silently.
void THiddenObjectGame::SetCallbacks(const std::string& widgetName, const std::string& click,
                                     const std::string& enter, const std::string& leave)
{
    hxWidget* widget = Widget(widgetName);
    if (widget == nullptr)
        return;
    widget->SetProperty("OnClickCallback", click.c_str(), 0);
    widget->SetProperty("OnMouseEnterCallback", enter.c_str(), 0);
    widget->SetProperty("OnMouseLeaveCallback", leave.c_str(), 0);
}

void THiddenObjectGame::SetVisible(const std::string& widgetName, bool visible)
{
    if (hxWidget* widget = Widget(widgetName))
        widget->SetProperty("Visible", visible ? "1" : "0", 0);
}

// True only when the name leads to a widget that belongs to none of this scene's layouts. With no
// record layouts, no layout manager or no such widget the answer is false, so the check never
// blocks a scene that has not listed its layouts.
bool THiddenObjectGame::IsForeignWidget(const std::string& name) const
{
    if (m_RecordLayouts.empty() || g_pLayoutManager == nullptr)
        return false;
    hxWidget* widget = Widget(name);
    if (widget == nullptr)
        return false;
    // Compares the widget itself, not its name, since two layouts may hold the same name. A layout
    // without a set counts as not holding it.
    const auto holds = [widget](const std::string& layout) {
        const hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout.c_str());
        return set != nullptr && set->count(widget) != 0;
    };
    if (std::any_of(m_RecordLayouts.begin(), m_RecordLayouts.end(), holds))
        return false;
    // The layouts of the chrono channels belong to the scene as well, so their widgets are not
    // foreign.
    return std::none_of(m_ChronoChannels.begin(), m_ChronoChannels.end(),
                        [&](const t_chrono_channel& channel) { return holds(channel.File("layout.xml")); });
}

// Visibility goes through this guard so that a record whose name also exists in another layout
// cannot show or hide that layout's widget.
void THiddenObjectGame::SetRecordVisible(const std::string& widgetName, bool visible)
{
    if (!IsForeignWidget(widgetName))
        SetVisible(widgetName, visible);
}

// A non-null result is taken to mean that the animation still runs. RefreshWidgets uses this to
// decide on shadows and fly-out widgets.
hxAnimationContainer* THiddenObjectGame::FindFlight(const std::string& animationName)
{
    if (g_pAnimationManager == nullptr || animationName.empty())
        return nullptr;
    return g_pAnimationManager->Find(animationName.c_str());
}

void THiddenObjectGame::SetKind(int kind)
{
    if (m_pCursor != nullptr)
        m_pCursor->SetKind(kind);
}

// Null both when nothing is carried and when there is no cursor, so callers need a single test.
hxWidget* THiddenObjectGame::CarriedWidget()
{
    return m_pCursor != nullptr ? m_pCursor->GetAttachedItem() : nullptr;
}

void THiddenObjectGame::PlaySound(const char* name)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound(name, false);
}

// The stop comes first so that a quick second click starts the sound afresh. PlaySound above
// leaves a running sound alone before playing.
void THiddenObjectGame::RestartSound(const char* name)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr || app->SoundEffects() == nullptr)
        return;
    app->SoundEffects()->StopSound(name);
    app->SoundEffects()->PlaySound(name, false);
}

int THiddenObjectGame::GetDifficultyOptions()
{
    return TAppServices::GetDifficultyOptions();
}

bool THiddenObjectGame::IsTesterProfile()
{
    const TAppServices* app = TAppServices::Get();
    return app != nullptr && app->IsTesterProfile(2);
}

// The result points into the vector and is valid only until a pickable is added or removed.
// AddPickableObject refuses a second record of the same name, so there is at most one match.
t_pickable_object* THiddenObjectGame::FindPickable(const std::string& widgetName)
{
    for (t_pickable_object& record : m_PickableObjects)
        if (record.widgetName == widgetName)
            return &record;
    return nullptr;
}

// Searches by the item, not by the place it is used on, so several items may share one place. The
// pointer becomes invalid when the list grows or shrinks.
t_usable_object* THiddenObjectGame::FindUsable(const std::string& itemWidgetName)
{
    for (t_usable_object& record : m_UsableObjects)
        if (record.widgetName == itemWidgetName)
            return &record;
    return nullptr;
}

bool THiddenObjectGame::IsFoundAnimationPending() const
{
    // The second bound keeps the index inside the fixed instance array even if count is larger.
    // The other loops over instances do the same.
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i)
            if (FindFlight(entry.instances[i].flyAnimation) != nullptr)
                return true;
    return false;
}

// --- Per frame ------------------------------------------------------------------

void THiddenObjectGame::Update()
{
    if (m_pHintManager != nullptr)
        m_pHintManager->Update();
    hxWidget* held = CarriedWidget();
    const std::string heldName = held != nullptr ? held->GetName() : std::string();
    // A stencil shows just while its own inventory item is carried. Setting this on every update
    // means that attaching or dropping the item needs no extra notice.
    for (const t_stencil_object& stencil : m_StencilObjects)
        SetRecordVisible(stencil.widgetName, held != nullptr && heldName == stencil.inventoryWidgetName);
    if (held != nullptr) {
        for (const t_usable_object& usable : m_UsableObjects) {
            if (usable.widgetName != heldName)
                continue;
            // The shadow of "key" is the widget "key_sh". Only a usable that has one is
            // remembered, because only then is there something to bring back when the item leaves
            // the cursor.
            if (hxWidget* shadow = Widget(usable.widgetName + "_sh")) {
                m_strCarriedUsable = usable.widgetName;
                shadow->SetProperty("Visible", "0", 0);
            }
        }
    }
    // Waits until the item is off the cursor and no item is flying, so that the shadow does not
    // return under an item still on its way. Clearing the name ends the wait, so the refresh runs
    // once per carry.
    if (!m_strCarriedUsable.empty() && held == nullptr) {
        TGameCursor* cursor = GameCursor();
        if (cursor == nullptr || !cursor->HasFlyingItems()) {
            RefreshWidgets();
            m_strCarriedUsable.clear();
        }
    }
}

// --- Targets ----------------------------------------------------------------------

void THiddenObjectGame::AddTargetObject(const std::string& widgetName, int cursorKind)
{
    // A repeated add is ignored and the first cursor kind stays: adding "door" with kind 2 and
    // then with 15 keeps 2.
    for (const t_target_object& target : m_TargetObjects)
        if (target.widgetName == widgetName)
            return;
    m_TargetObjects.push_back({cursorKind, widgetName});
    // The record is kept even if the widget is not there; only the callbacks and the cursor need
    // it.
    if (Widget(widgetName) != nullptr) {
        SetCallbacks(widgetName, m_CallbackNames[kTargetClick], m_CallbackNames[kTargetMouseEnter],
                     m_CallbackNames[kTargetMouseLeave]);
        RefreshCursorUnderMouse();
    }
}

void THiddenObjectGame::RemoveTargetObject(const std::string& widgetName)
{
    auto found = std::find_if(m_TargetObjects.begin(), m_TargetObjects.end(),
                              [&](const t_target_object& target) { return target.widgetName == widgetName; });
    if (found == m_TargetObjects.end())
        return;
    // The name is used before the erase because a caller may pass the record's own string, which
    // the erase would overwrite or destroy.
    SetCallbacks(widgetName, "", "", "");
    m_TargetObjects.erase(found);
    // The pointer may be resting on the removed target, and no leave event follows from the
    // removal, so the cursor is worked out again.
    RefreshCursorUnderMouse();
}

// --- Pickables --------------------------------------------------------------------

void THiddenObjectGame::AddPickableObject(const std::string& invWidgetName, const std::string& invName,
                                          const std::string& widgetName, const std::string& particleName,
                                          bool visible, bool hidden)
{
    // A second add with the same name changes nothing, not even the flags of the existing record.
    if (FindPickable(widgetName) != nullptr)
        return;
    t_pickable_object record;
    record.widgetName = widgetName;
    record.invWidgetName = invWidgetName;
    record.invName = invName;
    record.particleName = particleName;
    // Two separate flags: bVisible goes false once the object has been taken, bHidden while it is
    // merely kept out of sight. The widget shows only with bVisible set and bHidden clear.
    record.bVisible = visible;
    record.bHidden = hidden;
    record.hintable = true;
    m_PickableObjects.push_back(std::move(record));
    SetCallbacks(widgetName, m_CallbackNames[kPickableClick], m_CallbackNames[kPickableMouseEnter],
                 m_CallbackNames[kPickableMouseLeave]);
    RefreshCursorUnderMouse();
}

void THiddenObjectGame::HidePickableObject(const std::string& widgetName)
{
    if (t_pickable_object* record = FindPickable(widgetName)) {
        record->bHidden = true;
        RefreshWidgets();
    }
}

// Clears only the hiding flag. A pickable that was already taken has bVisible false and so stays
// out of the scene.
void THiddenObjectGame::ShowPickableObject(const std::string& widgetName)
{
    if (t_pickable_object* record = FindPickable(widgetName)) {
        record->bHidden = false;
        RefreshWidgets();
    }
}

// Needs both a record and a widget, because the flight to the bar starts from the scene's widget.
// The refresh comes last: PickableTaken has cleared bVisible by then, and the refresh turns that
// into a hidden widget.
void THiddenObjectGame::TakePickableObject(const std::string& widgetName)
{
    RestartSound("SE_CLICK_PICKABLE");
    t_pickable_object* record = FindPickable(widgetName);
    if (record == nullptr)
        return;
    hxWidget* widget = Widget(widgetName);
    if (widget == nullptr)
        return;
    PickableTaken(widget, *record);
    RefreshWidgets();
}

// Works on a copy and looks the listed record up again at the end, so a list changed during the
// inventory calls cannot leave it with a stale reference.
void THiddenObjectGame::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (m_pInventory != nullptr)
        m_pInventory->AddItem(record.invName, record.invWidgetName, 0, true, true);
    // Only the bar's own widget of the item flies in: a widget of another
    // layout holding the name stays where it is.
    if (TAppServices* app = TAppServices::Get()) {
        if (hxWidget* barWidget = app->Inventory().FindItemWidget(record.invWidgetName))
            app->Inventory().FlyItemIn(widget, barWidget);
    }
    if (t_pickable_object* listed = FindPickable(record.widgetName))
        listed->bVisible = false;
}

// --- Usables ----------------------------------------------------------------------

void THiddenObjectGame::AddUsableObject(const std::string& targetWidgetName, const std::string& itemWidgetName,
                                        bool visible, int cursorKind, bool hidden, bool targetHidden)
{
    // The place gets the action cursor as a target, while cursorKind goes into the usable's own
    // record. If the place is already a target, it keeps the kind it had.
    AddTargetObject(targetWidgetName, kKindAction);
    ListUsableObject(targetWidgetName, itemWidgetName, visible, cursorKind, hidden, targetHidden);
}

// Lists the pair without making the place a target, so the place gets no click callback here.
// Items are unique: a second record for the same item is refused even if its place differs.
void THiddenObjectGame::ListUsableObject(const std::string& targetWidgetName, const std::string& itemWidgetName,
                                         bool visible, int cursorKind, bool hidden, bool targetHidden)
{
    if (FindUsable(itemWidgetName) != nullptr)
        return;
    t_usable_object record;
    record.widgetName = itemWidgetName;
    record.onWidgetName = targetWidgetName;
    record.cursor_kind = cursorKind;
    record.bVisible = visible;
    record.bHidden = hidden;
    record.bTargetHidden = targetHidden;
    m_UsableObjects.push_back(std::move(record));
    SetCallbacks(itemWidgetName, m_CallbackNames[kUsableClick], m_CallbackNames[kUsableMouseEnter],
                 m_CallbackNames[kUsableMouseLeave]);
    RefreshCursorUnderMouse();
}

// Acts only on a usable that has not been applied yet; an applied one has bVisible false and keeps
// its record.
void THiddenObjectGame::RemoveUsableObject(const std::string& itemWidgetName)
{
    t_usable_object* record = FindUsable(itemWidgetName);
    if (record == nullptr || !record->bVisible)
        return;
    SetKind(kKindArrow);
    const std::string target = record->onWidgetName;
    RemoveTargetObject(target);
    SetCallbacks(itemWidgetName, "", "", "");
    // RemoveTargetObject leaves the usables alone, so the record is still there.
    m_UsableObjects.erase(m_UsableObjects.begin() + (FindUsable(itemWidgetName) - m_UsableObjects.data()));
    // RemoveTargetObject refreshed the cursor while the usable was still listed, and could have
    // chosen the action or hand cursor for it. Only after the erase does the result no longer
    // depend on this record.
    RefreshCursorUnderMouse();
    CancelFailFeedback();
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(nullptr, 0, true);
}

// Hides more than the item: RefreshWidgets also hides its shadow and the widget of its place.
void THiddenObjectGame::HideUsableObject(const std::string& itemWidgetName)
{
    if (t_usable_object* record = FindUsable(itemWidgetName)) {
        record->bHidden = true;
        RefreshWidgets();
    }
}

void THiddenObjectGame::ShowUsableObject(const std::string& itemWidgetName)
{
    if (t_usable_object* record = FindUsable(itemWidgetName)) {
        record->bHidden = false;
        RefreshWidgets();
    }
}

// The record is a copy because the caller passes an element of the list being changed. The listed
// record is marked rather than erased, so the item and its place stay hidden on later refreshes
// and the same item cannot be listed again.
void THiddenObjectGame::UsableItemApplied(t_usable_object record)
{
    RemoveTargetObject(record.onWidgetName);
    if (t_usable_object* listed = FindUsable(record.widgetName))
        listed->bVisible = false;
    if (m_pCursor != nullptr)
        m_pCursor->AttachItem(nullptr, 0, true);
    CancelFailFeedback();
    RefreshWidgets();
}

// One item at a time: a click while something is already attached is ignored, and without a cursor
// nothing happens.
void THiddenObjectGame::PickUpUsableObject(hxWidget* widget)
{
    if (m_pCursor == nullptr || m_pCursor->GetAttachedItem() != nullptr)
        return;
    PlaySound("SE_CLICK_MENU");
    m_pCursor->AttachItem(widget, 2, false);
}

// --- Stencils and the hide list -------------------------------------------------

void THiddenObjectGame::AddStencilObject(const std::string& inventoryWidgetName, const std::string& widgetName)
{
    // The stencil starts hidden, and Update shows it once its item is carried. There is no check
    // for repeats.
    m_StencilObjects.push_back({inventoryWidgetName, widgetName});
    SetRecordVisible(widgetName, false);
}

void THiddenObjectGame::AddHideObject(const std::string& widgetName)
{
    // Only notes the name; the widget disappears at the next RefreshWidgets.
    m_HideObjects.push_back(widgetName);
}

// --- Click rate and pointer ---------------------------------------------------------

void THiddenObjectGame::ClearClickRecord()
{
    // Forgets the counted presses and also ends a penalty that is running.
    m_ClickTimes.clear();
    if (TGameCursor* cursor = GameCursor())
        cursor->ClearClickPenalty();
}

void THiddenObjectGame::RefreshCursorUnderMouse()
{
    // Records come and go under a resting pointer without any enter or leave event, so the cursor
    // is derived here from the widget beneath it. While restoring this is skipped, as is
    // RefreshWidgets.
    if (m_pCursor == nullptr || m_bRestoring)
        return;
    TAppServices* app = TAppServices::Get();
    Glim::WidgetManager* manager = app != nullptr ? app->WidgetTree() : nullptr;
    std::string under;
    if (manager != nullptr) {
        // The last mouse position is in window coordinates already.
        Glim::Widget* widget = manager->FindWidgetAt(manager->m_iLastMouseX, manager->m_iLastMouseY, nullptr, nullptr);
        // A disabled widget counts as empty ground and gives the arrow.
        if (widget != nullptr && !widget->m_bDisabled)
            under = widget->GetName();
    }
    if (!under.empty()) {
        // Targets come first, so a place registered as a target shows its own cursor kind. The
        // usable branch further down covers places that were listed without becoming targets.
        for (const t_target_object& target : m_TargetObjects) {
            if (target.widgetName == under) {
                m_pCursor->SetKind(target.cursorKind);
                return;
            }
        }
        if (FindPickable(under) != nullptr) {
            m_pCursor->SetKind(kKindHand);
            return;
        }
        for (const t_usable_object& usable : m_UsableObjects) {
            // A usable already applied keeps its record, but neither its
            // item nor its place asks for anything any more.
            if (!usable.bVisible)
                continue;
            if (usable.widgetName == under) {
                m_pCursor->SetKind(kKindHand);
                return;
            }
            if (usable.onWidgetName == under) {
                m_pCursor->SetKind(kKindAction);
                return;
            }
        }
    }
    m_pCursor->SetKind(kKindArrow);
}

bool THiddenObjectGame::OnSceneMouseDown(int x, int y, bool force)
{
    TAppServices* app = TAppServices::Get();
    // A search runs while either of the application's two lists shows.
    const bool searchRuns =
        app != nullptr && (!app->HiddenObjectsList().IsEmpty() || !app->HiddenObjectsListPic().IsEmpty());
    // Outside a search presses are not counted unless the caller forces it.
    if (!searchRuns && !force)
        return false;
    // Any other cursor kind means the pointer is over something that reacts, so the press is not a
    // random one.
    if (m_pCursor == nullptr || m_pCursor->GetKind() != kKindArrow)
        return false;

    Glim::WidgetManager* manager = app != nullptr ? app->WidgetTree() : nullptr;
    // The press arrives in layout coordinates; the widget tree is searched in
    // window coordinates, which a wide window shifts by its margin.
    Glim::Widget* widget =
        manager != nullptr ? manager->FindWidgetAt(x + hxScreenMarginX(), y, nullptr, nullptr) : nullptr;
    if (widget != nullptr) {
        const std::string name = widget->GetName();
        // A press on a menu widget or in a trailer layout is neutral: it is not counted, and the
        // presses recorded so far stay.
        if (name.find("GAMEMENU_") != std::string::npos)
            return false;
        if (g_pLayoutManager != nullptr &&
            Lower(g_pLayoutManager->FindLayoutOfWidget(name)).find("screen\\trailer") != std::string::npos)
            return false;
        // Unused instance slots may have empty names, so an empty widget name must not count as a
        // match for them.
        bool onObject = false;
        for (const t_hidden_object& entry : m_HiddenObjects)
            for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances && !onObject; ++i)
                onObject = !name.empty() && entry.instances[i].widget == name;
        for (const t_target_object& target : m_TargetObjects)
            onObject = onObject || target.widgetName == name;
        if (onObject) {
            // A hit wipes the count. After five misses and one hit, six new misses are needed for
            // the penalty.
            m_ClickTimes.clear();
            return false;
        }
    }
    // The only path that returns true: a penalty was already running when this press came. The
    // press that starts one still returns false.
    if (ClickPenaltyActive())
        return true;

    const float now = static_cast<float>(hxClockTime());
    // Newest first, so the times fall along the vector and everything after the first expired one
    // is expired too. At 10.0 an entry of 8.0 stays, since 8.0 + 2.0 is not below 10.0, while 7.5
    // and all behind it go.
    m_ClickTimes.insert(m_ClickTimes.begin(), now);
    auto old = std::find_if(m_ClickTimes.begin(), m_ClickTimes.end(),
                            [now](float time) { return time + kClickWindowSeconds < now; });
    m_ClickTimes.erase(old, m_ClickTimes.end());

    // Presses at 0.0, 0.3, 0.6, 0.9, 1.2 and 1.5 seconds make six within the window, so the last
    // one starts the penalty if the option bit is set.
    if (m_ClickTimes.size() >= kPenaltyPresses && (GetDifficultyOptions() & kOptionClickPenalty) != 0) {
        // While the game is paused or one of these screens covers the scene, the penalty is
        // withheld, but the presses stay recorded.
        bool covered = false;
        if (app != nullptr) {
            const TInGameMenu& menu = app->InGameMenu();
            covered = menu.m_bPaused || menu.m_bGuideOpen || menu.m_bMapOpen || menu.m_bJournalOpen;
            covered = covered || app->IsCollectiblesShown() || app->IsOptionsShown();
        }
        if (!covered) {
            if (TGameCursor* cursor = GameCursor())
                cursor->StartClickPenalty();
        }
    }
    return false;
}

// --- Widget refresh -------------------------------------------------------------------

void THiddenObjectGame::RefreshWidgets()
{
    // Visibility below follows from the record flags and the running animations, so repeated calls
    // give the same picture. Flags changed while restoring show only after a later call.
    if (m_bRestoring)
        return;
    for (const t_hidden_object& entry : m_HiddenObjects) {
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i) {
            const t_hidden_object::Instance& instance = entry.instances[i];
            // The foreign check is made once here, which is why the widget itself can be set with
            // plain SetVisible.
            if (Widget(instance.widget) == nullptr || IsForeignWidget(instance.widget))
                continue;
            SetCallbacks(instance.widget, m_CallbackNames[kClick], m_CallbackNames[kMouseEnter],
                         m_CallbackNames[kMouseLeave]);
            const bool shown = instance.bVisible && !instance.bFound;
            SetVisible(instance.widget, shown);
            // An object in flight has left its place, so its shadow stays off even if the flags
            // still say that it is shown.
            const bool inFlight = FindFlight(instance.flyAnimation) != nullptr;
            SetRecordVisible(instance.widget + "_sh", inFlight ? false : shown);
        }
    }
    // Runs after the hidden objects, so a name in both lists ends up hidden. The lists handled
    // further down can still show it again.
    for (const std::string& name : m_HideObjects) {
        SetRecordVisible(name, false);
        SetRecordVisible(name + "_sh", false);
    }
    const bool sparkles = (GetDifficultyOptions() & kOptionSparkles) != 0;
    for (const t_pickable_object& pickable : m_PickableObjects) {
        const bool shown = pickable.bVisible && !pickable.bHidden;
        if (shown) {
            SetRecordVisible(pickable.widgetName, true);
        } else {
            SetRecordVisible(pickable.widgetName, false);
            SetRecordVisible(pickable.widgetName + "_sh", false);
        }
        // Sparkles need both a shown pickable and the option bit. A blank particle name is ignored
        // by the widget lookup.
        SetRecordVisible(pickable.particleName, shown && sparkles);
    }
    // Only objects that are gone or hidden are handled; one still in the scene keeps the state its
    // widgets have.
    for (const t_collect_object& collect : m_CollectObjects) {
        if (collect.bVisible && !collect.bHidden)
            continue;
        const bool tail = FindFlight(collect.tailAnimation) != nullptr;
        SetRecordVisible(collect.widgetName, false);
        // The fly-out widget stands in for the object while its tail animation runs and disappears
        // on the first refresh after that. Its colour is set to full white and opaque, so it is
        // drawn untinted.
        SetRecordVisible(collect.widgetNameFlyOut, tail);
        if (tail && !IsForeignWidget(collect.widgetNameFlyOut))
            if (hxWidget* fly = Widget(collect.widgetNameFlyOut))
                fly->SetProperty("Color", "0xFFffFFff", 0);
    }
    for (const t_usable_object& usable : m_UsableObjects) {
        const bool shown = usable.bVisible && !usable.bHidden;
        SetRecordVisible(usable.widgetName, shown);
        SetRecordVisible(usable.widgetName + "_sh", shown);
        // The place shows together with its item unless bTargetHidden holds it back, and an
        // applied item takes its place away with it. When several usables share one place, the
        // last record in the list decides.
        SetRecordVisible(usable.onWidgetName, shown && !usable.bTargetHidden);
    }
    for (const t_chrono_channel& channel : m_ChronoChannels) {
        // These widget names count from 1, unlike the instance loops: a total of 3 covers
        // C_Target_item_1 to C_Target_item_3. The names do not tell channels apart, so each
        // channel addresses the same widgets.
        for (int i = 1; i <= channel.iItemTotalCount; ++i) {
            if (hxWidget* item = Widget("C_Target_item_" + std::to_string(i)))
                item->SetProperty("OnClickCallback", m_CallbackNames[kChronoOnScreen].c_str(), 0);
        }
        if (hxWidget* close = Widget("C_close_button"))
            close->SetProperty("OnClickCallback", m_CallbackNames[kChronoClose].c_str(), 0);
    }
    // As with the collected objects, only a morphing object that is gone or hidden is handled:
    // both of its shapes and its target go, and the flying widget stays until the tail animation
    // ends.
    for (const t_morphing_object& morphing : m_MorphingObjects) {
        if (morphing.bVisible && !morphing.bHidden)
            continue;
        const bool tail = FindFlight(morphing.tailAnimation) != nullptr;
        SetRecordVisible(morphing.targetName, false);
        SetRecordVisible(morphing.w1Name, false);
        SetRecordVisible(morphing.w2Name, false);
        SetRecordVisible(morphing.wflyName, tail);
    }
}

// Hidden objects lose only their click callback, while targets lose all three. The records
// themselves stay, so the next RefreshWidgets makes the hidden objects clickable again; it does
// not do so for targets.
void THiddenObjectGame::ClearHiddenObjectCallbacks(bool clearTargets, bool showHideList)
{
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i)
            if (hxWidget* widget = Widget(entry.instances[i].widget);
                widget != nullptr && !IsForeignWidget(entry.instances[i].widget))
                widget->SetProperty("OnClickCallback", "", 0);
    if (clearTargets)
        for (const t_target_object& target : m_TargetObjects)
            SetCallbacks(target.widgetName, "", "", "");
    // Brings back the listed widgets but not their shadows. A later RefreshWidgets hides them
    // again.
    if (showHideList)
        for (const std::string& name : m_HideObjects)
            SetRecordVisible(name, true);
}

// --- Named callbacks ----------------------------------------------------------------------

void THiddenObjectGame::OnTargetObjectClick(hxWidgetEvent* event)
{
    // Must come before ClearClickRecord, which ends a running penalty; otherwise one click on a
    // target would lift it.
    if (ClickPenaltyActive())
        return;
    ClearClickRecord();
    RestartSound("SE_CLICK_TARGET");
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (widget == nullptr)
        return;
    const std::string name = widget->GetName();
    // A change of screen the click starts keeps this target live.
    const std::string outer = std::exchange(m_sClickedTarget, name);
    // An item applies only if one record joins this very place with the carried widget. Matching
    // the place alone is not enough, since several items may belong to it.
    hxWidget* carried = CarriedWidget();
    const t_usable_object* applied = nullptr;
    if (carried != nullptr) {
        const std::string carriedName = carried->GetName();
        for (const t_usable_object& usable : m_UsableObjects) {
            if (usable.onWidgetName == name && usable.widgetName == carriedName) {
                applied = &usable;
                break;
            }
        }
    }
    // A carried item that does not belong here takes the same path as a click with an empty hand,
    // and nothing in this method detaches it.
    if (applied != nullptr)
        UsableItemApplied(*applied);
    else
        TargetClicked(widget);
    // Puts the earlier name back instead of clearing it, so a click handled inside another leaves
    // the outer one's target in place.
    m_sClickedTarget = outer;
}

void THiddenObjectGame::OnTargetObjectMouseEnter(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr || m_pCursor == nullptr)
        return;
    const std::string name = event->sender->GetName();
    for (const t_target_object& target : m_TargetObjects) {
        if (target.widgetName == name) {
            // A carried item keeps its cursor; the target's kind is used only with an empty hand.
            if (m_pCursor->GetAttachedItem() == nullptr)
                m_pCursor->SetKind(target.cursorKind);
            return;
        }
    }
}

void THiddenObjectGame::OnTargetObjectMouseLeave(hxWidgetEvent*)
{
    SetKind(kKindArrow);
}

void THiddenObjectGame::OnPickableObjectClick(hxWidgetEvent* event)
{
    if (ClickPenaltyActive() || event == nullptr || event->sender == nullptr)
        return;
    TakePickableObject(event->sender->GetName());
}

void THiddenObjectGame::OnPickableObjectMouseEnter(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr || m_pCursor == nullptr)
        return;
    // The record is checked as well as the event, because a widget can still carry the callback
    // name without a matching pickable.
    if (FindPickable(event->sender->GetName()) != nullptr && m_pCursor->GetAttachedItem() == nullptr)
        m_pCursor->SetKind(kKindHand);
}

void THiddenObjectGame::OnPickableObjectMouseLeave(hxWidgetEvent*)
{
    SetKind(kKindArrow);
}

void THiddenObjectGame::OnUsableObjectClick(hxWidgetEvent* event)
{
    if (ClickPenaltyActive() || event == nullptr || event->sender == nullptr)
        return;
    RestartSound("SE_CLICK_USABLE");
    if (FindUsable(event->sender->GetName()) != nullptr)
        PickUpUsableObject(event->sender);
}

void THiddenObjectGame::OnUsableObjectMouseEnter(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr || m_pCursor == nullptr)
        return;
    if (FindUsable(event->sender->GetName()) != nullptr && m_pCursor->GetAttachedItem() == nullptr)
        m_pCursor->SetKind(kKindHand);
}

// An item still flying into the bar cannot be picked up, and its click makes no sound. After that
// the sound plays even if there is no cursor to attach the item to.
void THiddenObjectGame::InventoryItemClicked(hxWidgetEvent* event)
{
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (widget == nullptr)
        return;
    if (TAppServices* app = TAppServices::Get(); app != nullptr && app->Inventory().IsItemFlying(widget))
        return;
    RestartSound("SE_CLICK_INVENTORY");
    if (m_pCursor == nullptr)
        return;
    // With an item in hand, IsPuzzleState is asked first about the clicked and the carried widget,
    // in that order. True means the click is dealt with; false, the default, lets the clicked item
    // replace the carried one.
    if (hxWidget* carried = m_pCursor->GetAttachedItem()) {
        if (IsPuzzleState(widget, carried))
            return;
    }
    m_pCursor->AttachItem(widget, 1, true);
}

void THiddenObjectGame::OnMouseLeave(hxWidgetEvent*)
{
    SetKind(kKindArrow);
}

// --- Defaults of the remaining virtual operations -------------------------------------------

void THiddenObjectGame::LoadSceneState(bool) {}
// These defaults do nothing, so a derived scene overrides only the operations it needs.
void THiddenObjectGame::SpareHook16(hxWidget*) {}
void THiddenObjectGame::TargetClicked(hxWidget*) {}
void THiddenObjectGame::FinishHiddenObjectMode() {}
void THiddenObjectGame::SpareHook24(const std::string&) {}
// False means that the pair was not handled, so InventoryItemClicked goes on to attach the clicked
// item.
bool THiddenObjectGame::IsPuzzleState(hxWidget*, hxWidget*)
{
    return false;
}
void THiddenObjectGame::SpareHook26(const std::string&) {}
void THiddenObjectGame::SpareHook27(hxWidget*, const std::string&) {}
// Tests the right edge against the left border only. A widget at -100 with width 80 ends at -20
// and is off screen, while width 100 ends at 0 and still counts as on it. Null counts as on
// screen, and so does a widget beyond the right border.
bool THiddenObjectGame::IsWidgetOnScreen(hxWidget* widget)
{
    return widget == nullptr || widget->GetFloat("Left") + static_cast<float>(widget->GetInt("Width")) >= 0.0f;
}
// By default every name is accepted; a derived scene overrides this to refuse some.
bool THiddenObjectGame::AcceptName(const std::string&)
{
    return true;
}
bool THiddenObjectGame::AcceptName2(const std::string&)
{
    return true;
}
// Reports nothing to do and leaves the caller's vector unchanged.
bool THiddenObjectGame::HasSomethingToDo(std::vector<int>&, int)
{
    return false;
}
void THiddenObjectGame::CollectReachableScenes(std::vector<int>&) {}
std::string THiddenObjectGame::GetSceneText()
{
    return {};
}
void THiddenObjectGame::JournalClosed() {}
void THiddenObjectGame::CloseAllZooms() {}
// The journal, like the collectibles below, may be opened unless a derived scene forbids it.
bool THiddenObjectGame::MayOpenJournal()
{
    return true;
}
bool THiddenObjectGame::MayOpenCollectibles()
{
    return true;
}
void THiddenObjectGame::RefreshSceneWidgets() {}
