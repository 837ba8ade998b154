#pragma once

// The one in-game pointer: the shape the scene asks for, drawn by the
// widgets of "screen\cursor\layout.xml" (custom cursor) or by the system
// cursor made from the program's cursor pictures; an item carried on the
// pointer, given back when a click did not use it; scene objects flown back
// to their place; the spinning arrow of the click penalty.
//
// Widgets are borrowed from the layout manager and looked up by name; a
// missing pointer widget makes the pointer operations do nothing. The fly-back
// containers belong to the animation manager; each flight is remembered by
// the container's registered name, so a flight whose container was deleted
// (a change of state stops and deletes every container made in code) is
// dropped instead of being waited for.
//
// Thread: main thread only.

#include <array>
#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "framework/widgets/Widget.h"

class hxAnimationContainer;
class hxWidget;

// What scenes and gameplay objects see of the pointer. Pointer kinds: 0 none,
// 1 arrow, 2 action, 3-4 scroll, 5-12 directions of travel, 13 talk, 14 zoom,
// 15 hand, 16 chronometer.
class TCursorInterface {
public:
    static constexpr int kKeepUntilPlaced = 3;
    virtual ~TCursorInterface() = default;
    virtual void LoadCursorLayout() = 0;
    // behaviour: 1 inventory item, 2 object taken from the scene, any other
    // (kKeepUntilPlaced) an item no click gives back; resize draws the
    // carried widget at 112 x 105.
    virtual void AttachItem(hxWidget* widget, int behaviour, bool resize) = 0;
    virtual void DetachItem() = 0;
    // The functor is borrowed; it runs once the left button is up.
    virtual void SetTargetWidget(hxWidget* widget, ThxFunctorBase* onRelease) = 0;
    virtual void SetKind(int kind) = 0;
    virtual int GetKind() = 0;
    virtual hxWidget* GetAttachedItem() = 0;
    virtual void ProcessItemReturn() = 0;
    virtual void DelayItemReturn() = 0;
    virtual void UpdatePointer() = 0;
};

class TGameCursor : public TCursorInterface, public Glim::Widget {
public:
    static constexpr int kKindCount = 17;
    static constexpr int kPointerWidgetCount = 16;
    static constexpr int kCarriedZOrder = 249;
    static constexpr const char* kLayout = "screen\\cursor\\layout.xml";

    TGameCursor();
    // Leaves the widget tree; the flights' containers stay with the manager.
    ~TGameCursor() override;
    TGameCursor(const TGameCursor&) = delete;
    TGameCursor& operator=(const TGameCursor&) = delete;

    // --- TCursorInterface ---
    void LoadCursorLayout() override;
    void AttachItem(hxWidget* widget, int behaviour, bool resize) override;
    void DetachItem() override;
    void SetTargetWidget(hxWidget* widget, ThxFunctorBase* onRelease) override;
    void SetKind(int kind) override { m_iKind = kind; }
    int GetKind() override { return m_iKind; }
    hxWidget* GetAttachedItem() override { return m_pAttachment; }
    void ProcessItemReturn() override;
    void DelayItemReturn() override;
    void UpdatePointer() override;

    // --- Glim::Widget ---
    void Update() override;
    void UpdateFraction(float fraction) override;

    // Joins the widget manager's tree (once, on the first frame).
    void AddToScreen();
    void FindPointerWidgets();
    void ResetKind() { m_iKind = 1; }
    void StartClickPenalty();
    void ClearClickPenalty() { m_dClickPenaltyStart = 0.0; }
    bool IsClickPenaltyActive() const;
    static int GetMouseX();
    static int GetMouseY();
    void CancelFailFeedback() { m_uReturnTime = 0; }
    // Flights whose container still exists.
    bool HasFlyingItems();
    // The element "Cursor" under the save root.
    void Save();
    void Load();
    void FlyItemBack(hxWidget* widget);
    void OnFlyBackFinished(hxWidgetEvent* event);
    // A widget that rides with the pointer (the chronometer's lens): every
    // frame placed with its own pointer spot ("PointerX", "PointerY") on the
    // mouse. Known by name, so one unloaded meanwhile is only not found.
    void SetRider(const std::string& name, bool ride);
    // Everything that follows the mouse: the pointer widgets, the carried
    // item, the follower and the riders. The widget manager draws them on
    // its mouse layer, whole, wherever the mouse takes them.
    std::vector<hxWidget*> AtTheMouse() const;

    // Fields, in the order of the data model.
    int m_iKind = 0;
    int m_iPointerOffsetX = 0;
    int m_iPointerOffsetY = 0;
    hxWidget* m_pPointer = nullptr;
    hxWidget* m_pAttachment = nullptr;
    hxWidget* m_pFollower = nullptr;
    ThxFunctorBase* m_pFollowerRelease = nullptr;
    std::array<hxWidget*, kPointerWidgetCount> m_apPointers{};
    double m_dClickPenaltyStart = 0.0;  // clock seconds; 0 = none
    int m_iAttachmentOnLevelX = 0;
    int m_iAttachmentOnLevelY = 0;
    int m_iAttachmentOnLevelZ = 0;
    // What else the pointer changes on the carried widget, as it was when
    // taken: shown or hidden, deaf to clicks or not, and the widget of its
    // z-order it was drawn behind ("" when it was the last of them).
    bool m_bAttachmentWasVisible = true;
    bool m_bAttachmentWasDeaf = false;
    std::string m_sAttachmentDrawnBehind;
    // Where the pointer last put it.
    int m_iPlacedX = 0;
    int m_iPlacedY = 0;
    struct TFlight {
        hxAnimationContainer* container;
        std::string animationName;  // the container's registered name
        // The flown widget, shown or hidden again once it has landed.
        std::string widget = {};
        bool visible = true;
    };
    std::vector<TFlight> m_aFlyingItems;
    std::vector<std::string> m_aRiders;
    unsigned m_uReturnTime = 0;     // application update count; 0 = none
    int m_iAttachmentBehaviour = 0;
    bool m_bResizeAttachment = false;
    unsigned m_uLoadStamp = 0;

private:
    bool HasAllPointers() const;
    // The frame's placing of the pointer and of what follows it.
    void Place();
    // Hands AtTheMouse to the widget manager.
    void PublishMouseLayer() const;
    // The kind of what lies under the mouse: the current scene's answer for
    // its objects, the arrow for anything else.
    void TakeKindUnderMouse();
    // The widget of that name when a save may put it on the pointer with
    // that behaviour: a held item's widget in the bar (1), the chronometer's
    // glow or a widget of the current scene (2); null for anything else.
    hxWidget* MayCarry(const std::string& name, int behaviour) const;
    // The pointer widget of a kind 1..16; null for 0 and out-of-range kinds.
    hxWidget* PointerOfKind(int kind) const;
    // Flights whose container is gone are forgotten.
    void DropLostFlights();
    // The carried widget's z-order back, and its place among the widgets of
    // that z-order: a re-sort alone would draw it over what covered it.
    void PutBackInDrawingOrder(hxWidget* widget) const;
    static bool CustomCursorOn();
    static unsigned UpdateCount();
};

// Pointer widget names of kinds 1..16, and the system cursor each kind shows
// with the custom cursor off: a resource id 109..119, kStandardArrow, or
// kNoCursor (kind 0).
inline constexpr int kStandardArrow = -1;
inline constexpr int kNoCursor = 0;
const char* GetPointerWidgetName(int kind);
int GetPointerResource(int kind);
