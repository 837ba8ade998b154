#pragma once

// A node of the widget tree: the ordered list of children (back to front),
// the links to the parent and to the manager, position and size, the flag
// change applied to the inherited widget flags, the overlay priority, the
// z-order and the dirty mark. The manager is the root; every other node is a
// Widget.
//
// Ownership: a container does not own its children. A widget is removed from
// its parent before it is deleted; the destructor frees only the list.
//
// Thread: main thread only; nothing is locked.

#include <cstdint>
#include <list>

#include "graphics/Rect.h"

namespace Glim {

class Graphics;
class Widget;
class WidgetManager;

// Widget flag bits, inherited down the tree.
inline constexpr int kWidgetFlagUpdate = 1;     // Update and UpdateFraction run
inline constexpr int kWidgetFlagMarkDirty = 2;  // marked dirty on every update tick
inline constexpr int kWidgetFlagDraw = 4;       // Draw runs
inline constexpr int kWidgetFlagClip = 8;       // clipped to its bounds when its clip field is set
inline constexpr int kWidgetFlagMouse = 16;     // takes part in the hit test
inline constexpr int kWidgetFlagFocus = 32;     // may keep the keyboard focus
inline constexpr int kWidgetFlagsDefault = 61;  // every bit but kWidgetFlagMarkDirty

// A change of the widget flags: (flags | add) & ~remove.
struct FlagsMod {
    int m_iAddFlags = 0;
    int m_iRemoveFlags = 0;

    constexpr int Apply(int flags) const { return (flags | m_iAddFlags) & ~m_iRemoveFlags; }
    constexpr bool operator==(const FlagsMod&) const = default;
};

// The flags carried down the update, fractional-update and draw recursions.
// Nodes at or after the manager's base modal widget use m_iOverFlags, those
// before it m_iUnderFlags. m_bIsOver, once set in a pass, stays set.
struct FlagState {
    int m_iOverFlags = kWidgetFlagsDefault;
    int m_iUnderFlags = kWidgetFlagsDefault;
    bool m_bIsOver = true;

    constexpr int GetFlags() const { return m_bIsOver ? m_iOverFlags : m_iUnderFlags; }
};

class WidgetContainer {
public:
    using ChildList = std::list<Widget*>;

    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    // Virtual operations, in slot order.

    // Frees the child list; neither detaches nor deletes the children.
    virtual ~WidgetContainer();
    // {x truncated, y truncated, width, height}.
    virtual Rect GetRect() const;
    // The two GetDrawRect rectangles overlap (half-open).
    virtual bool Intersects(const WidgetContainer* other) const;
    // Inserts by z-order after the children of equal z-order and attaches the
    // widget to this container's manager. Nothing when it already is a child.
    // A widget still listed by another parent is not taken out of that list:
    // callers remove it first.
    virtual void AddChild(Widget* widget);
    // Detaches and unlinks; an update loop running over this container goes
    // on with the next child. Nothing when the widget is not a child.
    virtual void RemoveChild(Widget* widget);
    virtual bool HasChild(const Widget* widget) const;
    // The manager forgets hover, capture, focus and modal base; empty here.
    virtual void DropWidgetReferences(Widget* widget);
    // Removes every child, first child first. With deleteThem the children
    // are deleted: handed to the application's deferred deletion when the
    // tree has an application (a handler may still be running on them), else
    // at once. With recursive, each removed child empties itself first.
    virtual void RemoveAllChildren(bool deleteThem, bool recursive);
    // The manager moves the keyboard focus; empty here.
    virtual void SetFocus(Widget* widget);
    // Depth-first in list order, each child before its own children: true
    // when a is met first, false when b is met first or neither is found.
    virtual bool IsChildBefore(const Widget* a, const Widget* b) const;
    virtual void MarkEverythingDirty();
    virtual void BringToFront(Widget* widget);
    virtual void SendToBack(Widget* widget);
    virtual void MoveBehind(Widget* widget, Widget* reference);
    virtual void MoveInFrontOf(Widget* widget, Widget* reference);
    // The parent's absolute position plus x and y truncated.
    virtual Point GetAbsolutePosition() const;
    // The marks: a widget's look changed (MarkDirty), or its look and what
    // lies around it (MarkDirtyWithOverlaps). Besides the dirty flags, the
    // first mark of a frame tells the manager where the widget was drawn,
    // and the manager takes where it is drawn now at the next draw; the
    // marks the first one passes on to parents and neighbours tell nothing.
    virtual void MarkChildDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyWithOverlaps(WidgetContainer* child);
    virtual void MarkDirtyWithOverlaps();
    virtual void AttachManager(WidgetManager* manager);
    virtual void DetachManager(WidgetManager* manager);
    // Counts the update; subclasses do their per-tick work here.
    virtual void Update();
    virtual void UpdateTree(FlagState& state);
    // `fraction` of an update period; empty here.
    virtual void UpdateFraction(float fraction);
    virtual void UpdateFractionTree(FlagState& state, float fraction);
    // Each control draws itself here, in its own coordinates; empty here.
    virtual void Draw(Graphics& graphics);
    // `graphics` is the caller's copy, already translated to this node.
    virtual void DrawTree(FlagState& state, Graphics& graphics);
    virtual void SystemSettingsChangedTree();
    virtual void SystemSettingsChanged();
    // What the widget's drawing may cover, placed as GetRect: GetRect itself
    // unless the widget draws past its box (a turned picture). Its drawing
    // is clipped to it, and redraws of what it overlaps go by it.
    virtual Rect GetDrawRect() const;
    // True while the widget's own drawing ignores the clip of its parents
    // and of its own rectangle (a picture told not to be clipped): it may
    // then draw anywhere in the frame.
    virtual bool IgnoresParentClip() const { return false; }

    // The hit test below this container, with (x, y) relative to it: the
    // front-most widget under the point that takes the mouse under `flags`,
    // children before their parent. Disabled widgets are returned like
    // others. *found tells whether a widget is returned; the local point is
    // relative to that widget. Any out pointer may be null.
    Widget* FindChildAt(int x, int y, int flags, bool* found, int* localX, int* localY);
    // The detaching walk RemoveChild runs on the removed widget.
    void ReleaseFromManager(Widget* widget);
    // Inserts keeping ascending z-order; `hint` decides among equal z-orders.
    void InsertByZOrder(ChildList::iterator hint, Widget* widget);
    // The clip DrawTree sets when this node clips, relative to the node's
    // place: its draw rectangle scaled by the screen's `scale` about the
    // widget's centre.
    Rect ScaledClipRect(float scale) const;

    const ChildList& GetChildren() const { return m_lChildren; }
    // True for the manager, the root of a tree.
    bool IsTopLevel() const;

    // Fields. Widgets and the engine read and write them directly.
    ChildList m_lChildren;
    WidgetManager* m_pManager = nullptr;  // null while detached; the manager points to itself
    WidgetContainer* m_pParent = nullptr;
    bool m_bIterationMoved = false;
    ChildList::iterator m_itUpdate;       // the child the update loop visits; end() when none
    int m_iLastTick = 0;
    int m_iUpdateCount = 0;
    bool m_bDirty = false;
    bool m_bLookChanged = false;  // kept by the manager: where it is drawn now is due at the next draw
    bool m_bHoldsUnclipped = false;  // kept by the manager while it draws: it or a widget below ignores the clip
    float m_fX = 0;
    float m_fY = 0;
    float m_fOffsetX = 0;  // added for the inner rectangle and the engine's draw position
    float m_fOffsetY = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    bool m_bTranslucent = false;  // a top-level child that marks what it overlaps
    bool m_bClip = true;
    FlagsMod m_FlagsMod;
    int m_iPriority = 0;          // overlay passes of lower priority are drawn before this node
    int m_iZOrder = 0;            // read only when inserted or moved

protected:
    // Erases the node, moving a running update iteration past it.
    void EraseChild(ChildList::iterator it);
    ChildList::iterator FindChild(const Widget* widget);
    enum class MoveKind { kToFront, kToBack, kBehind, kInFrontOf };
    void MoveChild(Widget* widget, MoveKind kind, Widget* reference);
    void UpdateChildren(FlagState& state, bool fraction, float value);
};

}  // namespace Glim
