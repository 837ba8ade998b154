/*
 * Keeps the pointer and whatever hangs on it at the mouse, and gives a carried widget back when
 * nothing used it. UpdateFraction places these widgets and hands them to the widget manager;
 * Update carries out a return that has come due. AttachItem records how a widget stood before
 * changing it, and DetachItem and FlyItemBack work from that record, so a flight has to start
 * before the detach. Times of return are counted in application updates, the click penalty in
 * clock seconds. FindPointerWidgets has to fill the pointer slots first: with one missing, Place
 * moves only the riders.
 */
#include "game/GameCursor.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "game/GameApp.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "platform/system/Trace.h"

namespace {

struct TPointerKind {
    const char* widget;
    int resource;
};

// Indexed by kind; kind 0 has no widget and hides the system cursor.
constexpr TPointerKind kPointerKinds[TGameCursor::kKindCount] = {
    {nullptr, kNoCursor},
    {"cursor_arrow", kStandardArrow},
    {"cursor_action", 112},
    {"cursor_scroll_left", kStandardArrow},
    {"cursor_scroll_right", kStandardArrow},
    {"cursor_goback", 110},
    {"cursor_gofwd", 109},
    {"cursor_goleft", 113},
    {"cursor_goright", 117},
    {"cursor_gofr", 119},
    {"cursor_gofl", 115},
    {"cursor_gobr", 118},
    {"cursor_gobl", 114},
    {"cursor_talk", kStandardArrow},
    {"cursor_zoom", 116},
    {"cursor_hand", 111},
    {"cursor_chrono", 112},
};

// Both constants repeat row 15 of kPointerKinds, cursor_hand with 111, so a change to that row has
// to be made here too.
constexpr int kHandKind = 15;
constexpr int kHandResource = 111;
constexpr const char* kGlowWidget = "GAMEMENU_L_SS_glow_ani";
constexpr const char* kCursorAnimations[] = {
    "Screen\\Cursor\\action.xml", "Screen\\Cursor\\arrow.xml", "Screen\\Cursor\\zoom.xml",
    "Screen\\Cursor\\hand.xml",   "Screen\\Cursor\\chrono.xml", "Screen\\Cursor\\directions_loop.xml",
};

void SetText(hxWidget* widget, const char* property, const char* text)
{
    widget->SetProperty(property, text, 0);
}

void SetInteger(hxWidget* widget, const char* property, int value)
{
    widget->SetInt(property, value, 0);
}

void PlayFailSound()
{
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->PlaySound("SE_CLICK_FAIL", false);
}

// A message of the section "cursor_msg": the data's key, and the English
// text a table without the key shows where the key keeps a misspelling.
struct TCursorMessage {
    const char* key;
    const char* english = nullptr;  // the key itself when null
};

constexpr TCursorMessage kNoUse{"It doesn't work here..."};
// What the chronometer says where second sight finds nothing.
constexpr TCursorMessage kNothingSeen[] = {
    {"Nothing mistical here...", "Nothing mystical here..."},
    {"See no mysterious things in here..."},
    {"Second sight reveals nothing here..."},
};

// A lookup that hands back the key itself is taken as a missing entry, and only then does the
// English text step in. For the key "Nothing mistical here..." the player then reads "Nothing
// mystical here...", while a text found in the table is shown as it stands.
void ShowHint(const TCursorMessage& message)
{
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    std::string text = hxGetMsg("Cursor.cpp", message.key);
    if (message.english != nullptr && text == message.key)
        text = message.english;
    app->m_HintWindow.ShowText(text, "0xFFFFFFFF");
}

// Six significant digits are kept, so 123.4567 becomes "123.457"; the result always fits the 32
// characters.
std::string FloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

const char* GetPointerWidgetName(int kind)
{
    return kind > 0 && kind < TGameCursor::kKindCount ? kPointerKinds[kind].widget : nullptr;
}

int GetPointerResource(int kind)
{
    return kind >= 0 && kind < TGameCursor::kKindCount ? kPointerKinds[kind].resource : kNoCursor;
}

TGameCursor::TGameCursor()
{
    m_iWidth = 100;
    m_iHeight = 100;
    m_bMouseVisible = false;
}

TGameCursor::~TGameCursor()
{
    if (m_pParent != nullptr)
        m_pParent->RemoveChild(this);
}

// Without an application the custom cursor counts as on.
bool TGameCursor::CustomCursorOn()
{
    GameApp* app = GameApp::Get();
    return app == nullptr || app->m_bCustomCursors;
}

// Without an application this is 0, and then no return ever comes due, since ProcessItemReturn
// needs a count greater than the stored one.
unsigned TGameCursor::UpdateCount()
{
    return GameApp::Get() != nullptr ? static_cast<unsigned>(GameApp::GetUpdateCount()) : 0u;
}

int TGameCursor::GetMouseX()
{
    return hxMouseX();
}

int TGameCursor::GetMouseY()
{
    return hxMouseY();
}

void TGameCursor::AddToScreen()
{
    GameApp* app = GameApp::Get();
    if (app == nullptr || app->GetWidgetManager() == nullptr)
        return;
    // The parent test keeps a second call from adding the pointer to the tree twice.
    if (m_pParent == nullptr)
        app->GetWidgetManager()->AddChild(this);
    if (!hxIsEditorMode()) {
        app->m_iCursorKind = 11;  // no cursor of the framework's own
        app->UpdateCursor();
    }
}

void TGameCursor::LoadCursorLayout()
{
    if (g_pLayoutManager != nullptr) {
        (void)g_pLayoutManager->LoadLayout(kLayout, false);
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(kLayout), "Layer", "12", 0);
    }
    // Needs the layout loaded above, because the widgets are found by name. It also sets the kind
    // to 0, which is why the arrow is chosen after it and not before.
    FindPointerWidgets();
    m_iKind = 1;
    // The layouts were just unloaded with every container made in code.
    m_aFlyingItems.clear();
    if (g_pAnimationManager != nullptr) {
        for (const char* name : kCursorAnimations) {
            // A missing pointer animation only leaves its pointer still.
            if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name))
                animation->Play(nullptr, true);
        }
    }
    ClearClickPenalty();
}

// Looks up all pointers afresh and forgets the carried widget, the follower and the riders without
// giving anything back: DetachItem's restoring does not run, and the follower's functor is not
// called. Call DetachItem first if a carried widget is to be restored.
void TGameCursor::FindPointerWidgets()
{
    for (int kind = 1; kind < kKindCount; ++kind) {
        hxWidget* widget = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(kPointerKinds[kind].widget)
                                                       : nullptr;
        // Kind 0 has no slot, so each kind sits one place lower: kind 1 in slot 0, kind 16 in slot
        // 15.
        m_apPointers[static_cast<size_t>(kind - 1)] = widget;
        if (widget != nullptr) {
            // Above the 249 of a carried widget, so the pointer is drawn over what it holds. Being
            // deaf to clicks, it does not take those meant for what lies beneath it.
            SetText(widget, "zOrder", "254");
            SetText(widget, "IgnoreMouseClicks", "1");
        }
    }
    m_pAttachment = nullptr;
    m_pPointer = nullptr;
    m_pFollower = nullptr;
    m_pFollowerRelease = nullptr;
    m_aRiders.clear();
    m_iKind = 0;
    PublishMouseLayer();
}

// One missing widget is enough for false, and Place then leaves the pointer, the carried widget
// and the follower where they are.
bool TGameCursor::HasAllPointers() const
{
    return std::all_of(m_apPointers.begin(), m_apPointers.end(), [](hxWidget* widget) { return widget != nullptr; });
}

hxWidget* TGameCursor::PointerOfKind(int kind) const
{
    return kind > 0 && kind < kKindCount ? m_apPointers[static_cast<size_t>(kind - 1)] : nullptr;
}

// Records the widget's own state, then shows it, lifts it and makes it deaf. With null it only
// empties the pointer and keeps the given behaviour and resize flag.
void TGameCursor::AttachItem(hxWidget* widget, int behaviour, bool resize)
{
    // Has to come before the recording below, even when the same widget is taken again: otherwise
    // the forced z-order of 249 and the forced visibility would be recorded as the widget's own.
    // It also cancels a pending return.
    DetachItem();
    m_pAttachment = widget;
    m_iAttachmentBehaviour = behaviour;
    m_bResizeAttachment = resize;
    PublishMouseLayer();
    if (widget == nullptr)
        return;
    m_iAttachmentOnLevelX = widget->GetInt("Left");
    m_iAttachmentOnLevelY = widget->GetInt("Top");
    m_iAttachmentOnLevelZ = widget->GetInt("zOrder");
    m_bAttachmentWasVisible = widget->GetInt("Visible") != 0;
    m_bAttachmentWasDeaf = widget->GetInt("IgnoreMouseClicks") != 0;
    m_sAttachmentDrawnBehind.clear();
    // The next sibling counts only when it shares the z-order. With A and B at 5 and C at 7 in
    // that order, A remembers B, while B remembers nothing because C is covered by the z-order
    // itself.
    if (Glim::Widget* glim = widget->GetGlimWidget(); glim != nullptr && glim->m_pParent != nullptr) {
        const auto& siblings = glim->m_pParent->GetChildren();
        auto it = std::find(siblings.begin(), siblings.end(), glim);
        if (it != siblings.end() && ++it != siblings.end() && (*it)->m_iZOrder == glim->m_iZOrder)
            m_sAttachmentDrawnBehind = (*it)->GetName();
    }
    // Until Place has run, the widget still stands at its own position; starting from there lets
    // DetachItem recognise it as not moved by the game.
    m_iPlacedX = m_iAttachmentOnLevelX;
    m_iPlacedY = m_iAttachmentOnLevelY;
    SetText(widget, "Visible", "1");
    SetInteger(widget, "zOrder", kCarriedZOrder);
    SetText(widget, "IgnoreMouseClicks", "1");
}

void TGameCursor::DetachItem()
{
    // Given back as it was taken: a widget its layout made deaf (a picture
    // under its own click zone) stays deaf, and one that was hidden hides
    // again (a flight back shows it until it has landed). But only what
    // still reads as the pointer left it: whatever the game set while the
    // widget rode (a removal hiding it, a flight home taking it to its own
    // level, a use moving it) is the game's and stays.
    hxWidget* carried = m_pAttachment;
    if (carried != nullptr) {
        if (carried->GetInt("IgnoreMouseClicks") == 1)
            SetText(carried, "IgnoreMouseClicks", m_bAttachmentWasDeaf ? "1" : "0");
        // Both coordinates must match. If the pointer last put the widget at 300, 200 and it now
        // reads 300, 250, the game has moved it and neither value is touched.
        if (carried->GetInt("Left") == m_iPlacedX && carried->GetInt("Top") == m_iPlacedY) {
            SetInteger(carried, "Left", m_iAttachmentOnLevelX);
            SetInteger(carried, "Top", m_iAttachmentOnLevelY);
        }
        // Any z-order other than 249 was set after the widget was taken. After FlyItemBack this
        // test fails too, since that has already put the level's z-order back.
        if (carried->GetInt("zOrder") == kCarriedZOrder)
            PutBackInDrawingOrder(carried);
        if (carried->GetInt("Visible") == 1)
            SetText(carried, "Visible", m_bAttachmentWasVisible ? "1" : "0");
    }
    m_uReturnTime = 0;
    m_pAttachment = nullptr;
    PublishMouseLayer();
    // While an item was carried the hovers left the kind alone (and a leave
    // may never have come): empty, the pointer shows what it stands over.
    if (carried != nullptr)
        TakeKindUnderMouse();
}

// The arrow is set first and stays when there is no current scene or when the scene works with
// another cursor.
void TGameCursor::TakeKindUnderMouse()
{
    m_iKind = 1;
    GameApp* app = GameApp::Get();
    TGameScreen* screen = app != nullptr ? app->GetCurrentScreen() : nullptr;
    THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    if (scene != nullptr && scene->m_pCursor == this)
        scene->RefreshCursorUnderMouse();
}

// Replaces an earlier follower without calling its functor. The functor has to stay alive until
// Place finds the left button up and calls it.
void TGameCursor::SetTargetWidget(hxWidget* widget, ThxFunctorBase* onRelease)
{
    m_pFollower = widget;
    m_pFollowerRelease = onRelease;
}

void TGameCursor::StartClickPenalty()
{
    m_dClickPenaltyStart = hxClockTime();
}

// A penalty started at second 40 lasts until 43. Below y 670 it is only suspended: a mouse that
// moves down and comes back up at second 42 is under penalty again. A start of 0 means none.
bool TGameCursor::IsClickPenaltyActive() const
{
    return GetMouseY() <= 670 && m_dClickPenaltyStart != 0.0 && hxClockTime() < m_dClickPenaltyStart + 3.0;
}

// Arms the return for a carried widget; each further call moves the time on. Armed at update 100
// it stores 103, and ProcessItemReturn acts from update 104, because it wants a count past the
// stored one. The updates between leave time for a call that clears m_uReturnTime.
void TGameCursor::DelayItemReturn()
{
    if (m_pAttachment == nullptr)
        return;
    const unsigned now = UpdateCount();
    // For ten updates after Load no return is armed: with a stamp of 50, calls up to update 60 are
    // ignored and 61 is the first that counts.
    if (m_uLoadStamp != 0 && m_uLoadStamp + 10 >= now)
        return;
    m_uReturnTime = now + 3;
}

// Chooses the pointer widget and the system cursor from the kind and the carried widget, and takes
// the offsets Place needs. It does nothing during the click penalty, when Place drives the arrow
// itself.
void TGameCursor::UpdatePointer()
{
    if (m_apPointers[0] == nullptr || m_apPointers[1] == nullptr || IsClickPenaltyActive())
        return;
    GameApp* app = GameApp::Get();
    const bool custom = CustomCursorOn();
    // A kind outside 0 to 16 keeps the pointer chosen last. Kind 0 gives a null pointer, so the
    // loop below hides them all.
    if (m_iKind >= 0 && m_iKind < kKindCount) {
        m_pPointer = PointerOfKind(m_iKind);
        if (app != nullptr)
            app->ShowGamePointer(custom ? kNoCursor : kPointerKinds[m_iKind].resource);
    }
    // A carried widget overrides the choice above with the hand, but m_iKind keeps its value for
    // when the pointer is empty again.
    if (m_pAttachment != nullptr) {
        m_pPointer = PointerOfKind(kHandKind);
        if (app != nullptr)
            app->ShowGamePointer(custom ? kNoCursor : kHandResource);
    }
    // Every pointer but the one shown is hidden; the one shown is not
    // hidden first, or it would be drawn again every frame.
    for (hxWidget* widget : m_apPointers) {
        if (widget != nullptr && widget != m_pPointer)
            SetText(widget, "Visible", "0");
    }
    if (m_pPointer != nullptr) {
        // Stored negated so that Place can add it to the mouse: a spot at 12 gives -12, and with
        // the mouse at 300 the left edge goes to 288.
        m_iPointerOffsetX = -m_pPointer->GetInt("PointerX");
        m_iPointerOffsetY = -m_pPointer->GetInt("PointerY");
        SetText(m_pPointer, "Visible", "1");
    }
}

void TGameCursor::Update()
{
    ProcessItemReturn();
}

void TGameCursor::UpdateFraction(float)
{
    // Placing comes before publishing because it may drop the follower and call its functor, and
    // the published layer has to show what is left after that.
    Place();
    PublishMouseLayer();
}

// Adding a name twice or removing an unknown one changes nothing and publishes nothing. The widget
// need not exist yet, as names are looked up at each use.
void TGameCursor::SetRider(const std::string& name, bool ride)
{
    const auto known = std::find(m_aRiders.begin(), m_aRiders.end(), name);
    if (ride && known == m_aRiders.end())
        m_aRiders.push_back(name);
    else if (!ride && known != m_aRiders.end())
        m_aRiders.erase(known);
    else
        return;
    PublishMouseLayer();
}

// The null slots are left out, and riders are looked up again on each call, so a rider whose
// layout is gone is simply absent from the result.
std::vector<hxWidget*> TGameCursor::AtTheMouse() const
{
    std::vector<hxWidget*> widgets;
    for (hxWidget* pointer : m_apPointers)
        if (pointer != nullptr)
            widgets.push_back(pointer);
    for (hxWidget* widget : {m_pAttachment, m_pFollower})
        if (widget != nullptr)
            widgets.push_back(widget);
    for (const std::string& name : m_aRiders)
        if (hxWidget* rider = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name.c_str()) : nullptr)
            widgets.push_back(rider);
    return widgets;
}

void TGameCursor::PublishMouseLayer() const
{
    GameApp* app = GameApp::Get();
    Glim::WidgetManager* manager = app != nullptr ? app->GetWidgetManager() : nullptr;
    if (manager == nullptr)
        return;
    std::vector<Glim::Widget*> layer;
    for (hxWidget* widget : AtTheMouse())
        if (Glim::Widget* glim = widget->GetGlimWidget())
            layer.push_back(glim);
    manager->SetMouseLayer(layer);
}

void TGameCursor::Place()
{
    const int mouseX = GetMouseX();
    const int mouseY = GetMouseY();
    // Riders go first because the ways out further down, for missing pointers and for the click
    // penalty, would otherwise leave them behind the mouse.
    for (const std::string& name : m_aRiders) {
        if (hxWidget* rider = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name.c_str()) : nullptr) {
            rider->SetFloat("Left", static_cast<float>(mouseX) - rider->GetFloat("PointerX"), 0);
            rider->SetFloat("Top", static_cast<float>(mouseY) - rider->GetFloat("PointerY"), 0);
        }
    }
    if (!HasAllPointers())
        return;
    // Only the arrow and the riders follow the mouse during the penalty. The carried widget and
    // the follower stay where they were, and a released button is not noticed until it is over.
    if (IsClickPenaltyActive()) {
        hxWidget* arrow = m_apPointers[0];
        SetText(arrow, "Visible", "1");
        // One full turn a second: half a second after the start the value is 180, and it
        // approaches 1080 as the three seconds run out.
        SetInteger(arrow, "Rotate", static_cast<int>((hxClockTime() - m_dClickPenaltyStart) * 360.0));
        SetInteger(arrow, "Left", mouseX - arrow->GetInt("PointerX"));
        SetInteger(arrow, "Top", mouseY - arrow->GetInt("PointerY"));
        for (size_t i = 1; i < m_apPointers.size(); ++i)
            SetText(m_apPointers[i], "Visible", "0");
        return;
    }
    // Has to run before the placing below, which uses the pointer and the offsets it chooses.
    UpdatePointer();
    if (m_pFollower != nullptr) {
        GameApp* app = GameApp::Get();
        Glim::WidgetManager* manager = app != nullptr ? app->GetWidgetManager() : nullptr;
        if (manager != nullptr && (manager->m_iActualDownButtons & Glim::kButtonBitLeft) == 0) {
            // The functor is copied and both fields are cleared before the call, so it may set a
            // new follower without having it wiped afterwards.
            ThxFunctorBase* release = m_pFollowerRelease;
            m_pFollower = nullptr;
            m_pFollowerRelease = nullptr;
            if (release != nullptr)
                release->Call(nullptr);
        }
    }
    if (m_pPointer != nullptr) {
        // Undoes the turn the click penalty may have left on the arrow.
        SetInteger(m_pPointer, "Rotate", 0);
        SetInteger(m_pPointer, "Left", mouseX + m_iPointerOffsetX);
        SetInteger(m_pPointer, "Top", mouseY + m_iPointerOffsetY);
    }
    if (m_pAttachment != nullptr) {
        // The size is set before the spot is worked out, because the centre below depends on it.
        if (m_bResizeAttachment) {
            SetInteger(m_pAttachment, "Width", 112);
            SetInteger(m_pAttachment, "Height", 105);
        }
        int hotX = m_pAttachment->GetInt("PointerX");
        int hotY = m_pAttachment->GetInt("PointerY");
        // A spot of 0, 0 counts as none, and the centre is used instead: at 112 x 105 that is 56,
        // 52.
        if (hotX == 0 && hotY == 0) {
            hotX = m_pAttachment->GetWidth() / 2;
            hotY = m_pAttachment->GetHeight() / 2;
        }
        // Remembered so that DetachItem can tell the pointer's own placing from a move made by the
        // game.
        m_iPlacedX = mouseX - hotX;
        m_iPlacedY = mouseY - hotY;
        SetInteger(m_pAttachment, "Left", m_iPlacedX);
        SetInteger(m_pAttachment, "Top", m_iPlacedY);
        // The glow stands in for the pointer, which is hidden. The early return also keeps the
        // last step from showing it again, and leaves a follower unplaced.
        if (m_pAttachment->GetName() == kGlowWidget) {
            if (m_pPointer != nullptr)
                SetText(m_pPointer, "Visible", "0");
            return;
        }
    }
    if (m_pFollower != nullptr) {
        SetInteger(m_pFollower, "Left", mouseX - m_pFollower->GetWidth() / 2);
        SetInteger(m_pFollower, "Top", mouseY - m_pFollower->GetHeight() / 2);
    }
    // The last word on visibility, after UpdatePointer has shown the widget: it is hidden while a
    // follower takes its place or the system cursor is in use.
    if (m_pPointer != nullptr) {
        SetText(m_pPointer, "Visible", m_pFollower != nullptr || !CustomCursorOn() ? "0" : "1");
    }
}

// Acts once the armed time has passed. An inventory item goes back through the inventory, a scene
// object flies home, and with any other behaviour the request is dropped and the widget stays on
// the pointer.
void TGameCursor::ProcessItemReturn()
{
    const unsigned now = UpdateCount();
    if (m_uReturnTime == 0 || m_uReturnTime >= now)
        return;
    if (m_pAttachment == nullptr) {
        m_uReturnTime = 0;
        return;
    }
    GameApp* app = GameApp::Get();
    if (m_iAttachmentBehaviour == 1) {
        // While a zoom frame is animating the return is cancelled, not postponed: the item stays
        // on the pointer until DelayItemReturn is called again.
        if (app != nullptr && ((app->m_pZoomFrame && app->m_pZoomFrame->IsAnimating()) ||
                               (app->m_pMiniZoomFrame && app->m_pMiniZoomFrame->IsAnimating()))) {
            m_uReturnTime = 0;
            return;
        }
        if (app != nullptr) {
            const std::string name = m_pAttachment->GetName();
            // These tests decide only about the hint and the sound; the item is returned either
            // way. A hint shown within the last 0.2 of game time is not replaced by this one.
            if (app->m_Inventory.HasItem(name) && !app->m_Inventory.IsListedItem(name) &&
                hxGameTime() > app->m_HintWindow.GetShowTime() + 0.2 && GetMouseY() < 630) {
                ShowHint(kNoUse);
                PlayFailSound();
            }
            app->m_Inventory.ReturnItemFromCursor(m_pAttachment);
        }
    } else if (m_iAttachmentBehaviour == 2) {
        if (m_pAttachment->GetName() == kGlowWidget) {
            // The remainder is 0 to 2, one for each row of kNothingSeen; a row added there needs
            // this divisor changed.
            ShowHint(kNothingSeen[Platform::NextRandom() % 3]);
            PlayFailSound();
        }
        // Comes before the detach below, since the flight reads the level position and the
        // visibility recorded for the carried widget.
        FlyItemBack(m_pAttachment);
    } else {
        m_uReturnTime = 0;
        return;
    }
    AttachItem(nullptr, 0, true);
    m_uReturnTime = 0;
}

// Flies the widget along a cubic curve from where it stands to its recorded level position, with a
// key every five frames. It relies on what AttachItem recorded last, so it is meant for the widget
// that is carried. Without an animation manager or a container there is no flight.
void TGameCursor::FlyItemBack(hxWidget* widget)
{
    if (widget == nullptr || g_pAnimationManager == nullptr)
        return;
    const float x0 = static_cast<float>(m_iAttachmentOnLevelX);
    const float y0 = static_cast<float>(m_iAttachmentOnLevelY);
    PutBackInDrawingOrder(widget);

    const std::string animationName = widget->GetName() + "|flyout";
    hxAnimationContainer* container = g_pAnimationManager->CreateAnimation(animationName.c_str());
    if (container == nullptr)
        return;
    m_aFlyingItems.push_back({container, animationName, widget->GetName(), m_bAttachmentWasVisible});

    const int width = widget->GetWidth();
    const int height = widget->GetHeight();
    // A side of 0 (or less) would divide by zero: it counts as small.
    const float scaleX = width > 0 ? std::min(100.0f / static_cast<float>(width), 1.0f) : 1.0f;
    const float scaleY = height > 0 ? std::min(100.0f / static_cast<float>(height), 1.0f) : 1.0f;
    // The smaller factor counts and it is never above 1: 200 x 50 gives 0.5 and 1, so 0.5. It goes
    // into the distance only; the widget is not resized.
    const float scale = std::min(scaleX, scaleY);
    const float left = widget->GetLeft();
    const float top = widget->GetTop();
    const float dx = x0 - std::trunc(static_cast<float>(width) * scale * 0.5f) - left;
    const float dy = y0 - std::trunc(static_cast<float>(height) * scale * 0.5f) - top;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Two thirds of the distance, at least 70, divided by 30 and cut: 600 gives 13 frames, and
    // anything up to 105 gives 2. The minimum also keeps the division by frames below from meeting
    // a zero.
    const int frames = static_cast<int>(std::max(0.6666667f * distance, 70.0f) * 0.033333335f);

    const float p0x = left;
    const float p0y = top;
    const float ex = x0 - left;
    const float ey = y0 - top;
    // The inner points lie about a third and two thirds along the straight line. Their x is held
    // to 0 to 700 before the bend is added, so the bent points may still lie outside.
    float p1x = std::clamp(p0x + 0.33f * ex, 0.0f, 700.0f);
    float p1y = p0y + 0.33f * ey;
    float p2x = std::clamp(p0x + 0.66f * ex, 0.0f, 700.0f);
    float p2y = p0y + 0.66f * ey;
    hxVector3 unit{ex, ey, 0.0f};
    const float length = hxNormalize3(unit);
    // A flight of length 0 has no direction and so no bend.
    if (length > 0.0f) {
        // The bend is at right angles to the flight and half as long. A flight of 300 to the right
        // gets 0, -150, and one of 300 to the left does too, so both arch upwards. A flight
        // straight down bends to the left instead.
        const float bendX = unit.x > 0.0f ? 0.5f * length * unit.y : 0.5f * length * -unit.y;
        const float bendY = unit.x > 0.0f ? 0.5f * length * -unit.x : 0.5f * length * unit.x;
        p1x += bendX;
        p1y += bendY;
        p2x += bendX;
        p2y += bendY;
    }

    // The name pointer below points into this string, so the string has to live until the last key
    // is added.
    const std::string widgetName = widget->GetName();
    const char* name = widgetName.c_str();
    // Hidden on frame 0 and shown from frame 1.
    container->AddKey("Visible", name, 1, 1, 0, "0");
    container->AddKey("Visible", name, 1, 1, 1, "1");
    float t = 0.0f;
    // The curve's share for five frames. With 13 frames it is about 0.385, giving keys at frames
    // 0, 5 and 10; with 2 frames the loop sets just the one at 0.
    const float step = 5.0f / static_cast<float>(frames);
    for (int frame = 0; frame < frames; frame += 5) {
        const float u = 1.0f - t;
        const float bx = u * u * u * p0x + 3.0f * u * u * t * p1x + 3.0f * u * t * t * p2x + t * t * t * x0;
        const float by = u * u * u * p0y + 3.0f * u * u * t * p1y + 3.0f * u * t * t * p2y + t * t * t * y0;
        container->AddKey("Left", name, 1, 1, frame, FloatText(bx).c_str());
        container->AddKey("Top", name, 1, 1, frame, FloatText(by).c_str());
        t += step;
    }
    // The loop stops short of the last frame, so the end is set apart, from the exact target and
    // without the rounding summed up in t.
    container->AddKey("Left", name, 1, 1, frames, FloatText(x0).c_str());
    container->AddKey("Top", name, 1, 1, frames, FloatText(y0).c_str());
    container->PlayRange(0, frames, false, hxMakeFunctor(this, &TGameCursor::OnFlyBackFinished));
}

// Finds the flight by its container and ends that one alone; an event for an unknown container
// changes nothing.
void TGameCursor::OnFlyBackFinished(hxWidgetEvent* event)
{
    if (event == nullptr)
        return;
    for (size_t i = 0; i < m_aFlyingItems.size(); ++i) {
        if (m_aFlyingItems[i].container != event->animation)
            continue;
        hxAnimationContainer* container = m_aFlyingItems[i].container;
        // Copied before the last entry is moved into this slot, because the name and the
        // visibility are still needed below. The order of the flights is not kept.
        const TFlight landed = m_aFlyingItems[i];
        m_aFlyingItems[i] = m_aFlyingItems.back();
        m_aFlyingItems.pop_back();
        if (g_pAnimationManager != nullptr)
            g_pAnimationManager->Unload(container);
        // Shown for the flight; hidden again when it was hidden when taken,
        // unless it is on the pointer once more.
        if (hxWidget* widget = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(landed.widget.c_str()) : nullptr;
            widget != nullptr && widget != m_pAttachment && !landed.visible)
            SetText(widget, "Visible", "0");
        return;
    }
}

void TGameCursor::PutBackInDrawingOrder(hxWidget* widget) const
{
    // Set before the cover is compared, as the test below asks for equal z-orders; a widget still
    // at 249 would fail it.
    SetInteger(widget, "zOrder", m_iAttachmentOnLevelZ);
    if (m_sAttachmentDrawnBehind.empty() || g_pLayoutManager == nullptr)
        return;
    hxWidget* cover = g_pLayoutManager->FindWidget(m_sAttachmentDrawnBehind.c_str());
    Glim::Widget* glim = widget->GetGlimWidget();
    Glim::Widget* above = cover != nullptr ? cover->GetGlimWidget() : nullptr;
    // The neighbour may have changed since the widget was taken. Unless it still has the same
    // parent and z-order, the widget keeps the place the z-order alone gives it.
    if (glim == nullptr || above == nullptr || above == glim || glim->m_pParent == nullptr ||
        above->m_pParent != glim->m_pParent || above->m_iZOrder != glim->m_iZOrder)
        return;
    glim->m_pParent->MoveBehind(glim, above);
}

// Compares the stored pointer with what is registered under the name and never reads through it,
// since the container may be gone. A new container under the same name also makes the old entry
// lost.
void TGameCursor::DropLostFlights()
{
    std::erase_if(m_aFlyingItems, [](const TFlight& flight) {
        return flight.container == nullptr || g_pAnimationManager == nullptr ||
               g_pAnimationManager->Find(flight.animationName.c_str()) != flight.container;
    });
}

bool TGameCursor::HasFlyingItems()
{
    DropLostFlights();
    return !m_aFlyingItems.empty();
}

// The old element is removed first, so repeated saves leave one. Flights, riders and the click
// penalty are not written.
void TGameCursor::Save()
{
    TiXmlElement* root = GameApp::Get() != nullptr ? GameApp::GetSaveRoot() : nullptr;
    if (root == nullptr)
        return;
    hxXmlRemoveChild(root, "Cursor");
    auto* element = new TiXmlElement("Cursor");
    // The root owns the element from here on and frees it; it must not be deleted here.
    root->LinkEndChild(element);
    element->SetAttribute("version", 1);
    element->SetAttribute("kind", m_iKind);
    if (m_pAttachment != nullptr) {
        element->SetAttribute("AttachmentWidget", m_pAttachment->GetName());
        element->SetAttribute("AttachmentBehaviour", m_iAttachmentBehaviour);
        element->SetAttribute("ResizeAttachment", m_bResizeAttachment ? 1 : 0);
        element->SetAttribute("iAttachmentOnLevelX", m_iAttachmentOnLevelX);
        element->SetAttribute("iAttachmentOnLevelY", m_iAttachmentOnLevelY);
        element->SetAttribute("iAttachmentOnLevelZ", m_iAttachmentOnLevelZ);
    }
}

hxWidget* TGameCursor::MayCarry(const std::string& name, int behaviour) const
{
    hxWidget* widget = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name.c_str()) : nullptr;
    GameApp* app = GameApp::Get();
    // The screen and the pointer itself can never hang on the pointer.
    if (widget == nullptr || app == nullptr || name == "Screen" ||
        std::find(m_apPointers.begin(), m_apPointers.end(), widget) != m_apPointers.end())
        return nullptr;
    // An item goes back into the bar: only a held item's own widget there.
    if (behaviour == 1)
        return app->m_Inventory.HasItem(name) && app->m_Inventory.FindItemWidget(name) == widget ? widget : nullptr;
    // A scene object flies back to its place: the chronometer's glow or a
    // widget of the scene's own layouts. Any other behaviour never gives
    // the widget back, so no save may ask for it.
    if (behaviour != 2)
        return nullptr;
    if (name == kGlowWidget) {
        // The layout manager needs no null test here, because a widget found above means there is
        // one.
        const hxLayoutSet* menu = g_pLayoutManager->GetLayoutSet(TInGameMenu::kLayout);
        return menu != nullptr && menu->count(widget) != 0 ? widget : nullptr;
    }
    TGameScreen* screen = app->GetCurrentScreen();
    THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    return scene != nullptr && !scene->IsForeignWidget(name) ? widget : nullptr;
}

// Without an element "Cursor" the result is an empty pointer with the arrow; a missing kind,
// behaviour or resize attribute takes its default of 1.
void TGameCursor::Load()
{
    FindPointerWidgets();
    TiXmlElement* root = GameApp::Get() != nullptr ? GameApp::GetSaveRoot() : nullptr;
    const TiXmlElement* element = root != nullptr ? root->FirstChildElement("Cursor") : nullptr;
    int kind = 1;
    const char* attachmentName = nullptr;
    int behaviour = 1;
    int resize = 1;
    if (element != nullptr) {
        if (element->Attribute("kind") != nullptr)
            (void)hxXmlGetInt(element, "kind", &kind);
        attachmentName = element->Attribute("AttachmentWidget");
        if (element->Attribute("AttachmentBehaviour") != nullptr)
            (void)hxXmlGetInt(element, "AttachmentBehaviour", &behaviour);
        if (element->Attribute("ResizeAttachment") != nullptr)
            (void)hxXmlGetInt(element, "ResizeAttachment", &resize);
        (void)hxXmlGetInt(element, "iAttachmentOnLevelX", &m_iAttachmentOnLevelX);
        (void)hxXmlGetInt(element, "iAttachmentOnLevelY", &m_iAttachmentOnLevelY);
        (void)hxXmlGetInt(element, "iAttachmentOnLevelZ", &m_iAttachmentOnLevelZ);
    }
    // The kind survives the attach below: FindPointerWidgets has already cleared the carried
    // widget, so DetachItem finds nothing to give back and does not ask for the kind under the
    // mouse. A number out of range is ignored by UpdatePointer.
    SetKind(kind);
    hxWidget* widget = attachmentName != nullptr ? MayCarry(attachmentName, behaviour) : nullptr;
    if (attachmentName != nullptr && widget == nullptr)
        Platform::WriteDebugOutput("GameCursor: the save's \"" + std::string(attachmentName) + "\" with behaviour " +
                                   std::to_string(behaviour) +
                                   " is nothing the pointer may hold: it was dropped and the pointer is empty\n");
    AttachItem(widget, widget != nullptr ? behaviour : 0, resize != 0);
    if (widget == nullptr) {
        m_iAttachmentBehaviour = behaviour;
        m_bResizeAttachment = resize != 0;
    }
    m_uReturnTime = 0;
    // Starts the ten updates in which DelayItemReturn arms nothing, so a restored item is not sent
    // back at once.
    m_uLoadStamp = UpdateCount();
}
