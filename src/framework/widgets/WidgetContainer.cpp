#include "framework/widgets/WidgetContainer.h"

#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/Graphics.h"

namespace Glim {

namespace {

// A position in whole pixels; a layout may give any float, and one past the
// int range stops at its end (not a number: 0).
int WholePixels(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return std::numeric_limits<int>::max();
    }
    if (value <= -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// Restores both masks of a flag state on scope exit; the above-modal mark
// is deliberately left as the pass set it.
class FlagMaskScope {
public:
    FlagMaskScope(FlagState& state, const FlagsMod& mod)
        : m_State(state), m_iOverFlags(state.m_iOverFlags), m_iUnderFlags(state.m_iUnderFlags) {
        state.m_iOverFlags = mod.Apply(state.m_iOverFlags);
        state.m_iUnderFlags = mod.Apply(state.m_iUnderFlags);
    }
    ~FlagMaskScope() {
        m_State.m_iOverFlags = m_iOverFlags;
        m_State.m_iUnderFlags = m_iUnderFlags;
    }
    FlagMaskScope(const FlagMaskScope&) = delete;
    FlagMaskScope& operator=(const FlagMaskScope&) = delete;

private:
    FlagState& m_State;
    int m_iOverFlags;
    int m_iUnderFlags;
};

// Tells the manager about the widget whose look changed: only the first
// mark does so, not the marks it passes on to parents and neighbours. A
// null widget tells nothing (a mark made only for the dirty flags).
class MarkScope {
public:
    MarkScope(WidgetManager* manager, WidgetContainer* changed) : m_pManager(manager) {
        if (m_pManager == nullptr) {
            return;
        }
        if (m_pManager->m_iMarkDepth++ == 0 && changed != nullptr) {
            m_pManager->NoteLookChange(changed);
        }
    }
    ~MarkScope() {
        if (m_pManager != nullptr) {
            --m_pManager->m_iMarkDepth;
        }
    }
    MarkScope(const MarkScope&) = delete;
    MarkScope& operator=(const MarkScope&) = delete;

private:
    WidgetManager* m_pManager;
};

// 1 when a is met first in the depth-first walk, -1 when b is, 0 for neither.
int FindFirstOf(const WidgetContainer& container, const Widget* a, const Widget* b) {
    for (const Widget* child : container.m_lChildren) {
        if (child == a) {
            return 1;
        }
        if (child == b) {
            return -1;
        }
        if (const int found = FindFirstOf(*child, a, b); found != 0) {
            return found;
        }
    }
    return 0;
}

}  // namespace

WidgetContainer::WidgetContainer() : m_itUpdate(m_lChildren.end()) {}

WidgetContainer::~WidgetContainer() = default;

bool WidgetContainer::IsTopLevel() const { return m_pManager != nullptr && m_pManager == this; }

Rect WidgetContainer::GetRect() const {
    return Rect(WholePixels(m_fX), WholePixels(m_fY), m_iWidth, m_iHeight);
}

Rect WidgetContainer::GetDrawRect() const { return GetRect(); }

bool WidgetContainer::Intersects(const WidgetContainer* other) const {
    const Rect a = GetDrawRect();
    const Rect b = other->GetDrawRect();
    return int64_t{a.mX} < int64_t{b.mX} + b.mWidth && int64_t{b.mX} < int64_t{a.mX} + a.mWidth &&
           int64_t{a.mY} < int64_t{b.mY} + b.mHeight && int64_t{b.mY} < int64_t{a.mY} + a.mHeight;
}

void WidgetContainer::AddChild(Widget* widget) {
    if (widget == nullptr || HasChild(widget)) {
        return;
    }
    InsertByZOrder(m_lChildren.end(), widget);
    widget->m_pManager = m_pManager;
    widget->m_pParent = this;
    if (m_pManager != nullptr) {
        WidgetManager* manager = m_pManager;
        widget->AttachManager(manager);
        widget->MarkDirtyWithOverlaps();
        manager->RecheckMouseOver();
    }
    // Only the flags: what changed is where the new widget is drawn.
    const MarkScope flagsOnly(m_pManager, nullptr);
    MarkDirty();
}

void WidgetContainer::RemoveChild(Widget* widget) {
    if (FindChild(widget) == m_lChildren.end()) {
        return;
    }
    WidgetManager* manager = widget->m_pManager;
    ReleaseFromManager(widget);
    widget->m_pParent = nullptr;
    // The release runs hooks (MouseLeave, LostFocus, releases); look the node
    // up again rather than trust an iterator taken before them.
    if (const auto it = FindChild(widget); it != m_lChildren.end()) {
        EraseChild(it);
    }
    // What lay under it is under a still mouse now.
    if (manager != nullptr) {
        manager->RecheckMouseOver();
    }
}

bool WidgetContainer::HasChild(const Widget* widget) const {
    for (const Widget* child : m_lChildren) {
        if (child == widget) {
            return true;
        }
    }
    return false;
}

void WidgetContainer::DropWidgetReferences(Widget*) {}

void WidgetContainer::RemoveAllChildren(bool deleteThem, bool recursive) {
    while (!m_lChildren.empty()) {
        Widget* child = m_lChildren.front();
        RemoveChild(child);
        if (recursive) {
            child->RemoveAllChildren(deleteThem, recursive);
        }
        if (deleteThem) {
            // Deferred while there is an application: the caller may be a
            // handler of one of these widgets. Without one, deleted here.
            // Detached subtrees (the recursion) fall back to the process's
            // application.
            std::unique_ptr<Widget> owned(child);
            GlimAppBase* app = m_pManager != nullptr ? m_pManager->m_pApp : nullptr;
            if (app == nullptr) {
                app = gGlimAppBase;
            }
            if (app != nullptr) {
                app->DeferDelete(std::move(owned));
            }
        }
    }
}

void WidgetContainer::SetFocus(Widget*) {}

bool WidgetContainer::IsChildBefore(const Widget* a, const Widget* b) const {
    return FindFirstOf(*this, a, b) == 1;
}

void WidgetContainer::MarkEverythingDirty() {
    MarkDirty();
    for (Widget* child : m_lChildren) {
        child->m_bDirty = true;
        child->MarkEverythingDirty();
    }
}

void WidgetContainer::BringToFront(Widget* widget) { MoveChild(widget, MoveKind::kToFront, nullptr); }

void WidgetContainer::SendToBack(Widget* widget) { MoveChild(widget, MoveKind::kToBack, nullptr); }

void WidgetContainer::MoveBehind(Widget* widget, Widget* reference) {
    MoveChild(widget, MoveKind::kBehind, reference);
}

void WidgetContainer::MoveInFrontOf(Widget* widget, Widget* reference) {
    MoveChild(widget, MoveKind::kInFrontOf, reference);
}

Point WidgetContainer::GetAbsolutePosition() const {
    Point point{WholePixels(m_fX), WholePixels(m_fY)};
    if (m_pParent != nullptr) {
        const Point parent = m_pParent->GetAbsolutePosition();
        point.mX += parent.mX;
        point.mY += parent.mY;
    }
    return point;
}

void WidgetContainer::MarkChildDirty(WidgetContainer* child) {
    const MarkScope scope(m_pManager, child);
    if (child->m_bDirty) {
        return;
    }
    MarkDirty();
    child->m_bDirty = true;
    if (!IsTopLevel()) {
        return;
    }
    if (child->m_bTranslucent) {
        MarkChildDirtyWithOverlaps(child);
        return;
    }
    auto it = m_lChildren.begin();
    while (it != m_lChildren.end() && *it != child) {
        ++it;
    }
    if (it == m_lChildren.end()) {
        return;
    }
    for (++it; it != m_lChildren.end(); ++it) {
        Widget* later = *it;
        if (later->m_bVisible && later->Intersects(child)) {
            MarkChildDirty(later);
        }
    }
}

void WidgetContainer::MarkDirty() {
    if (m_pParent != nullptr) {
        m_pParent->MarkChildDirty(this);
    } else {
        m_bDirty = true;
    }
}

void WidgetContainer::MarkChildDirtyWithOverlaps(WidgetContainer* child) {
    const MarkScope scope(m_pManager, child);
    MarkDirtyWithOverlaps();
    child->m_bDirty = true;
    if (!IsTopLevel()) {
        return;
    }
    auto self = m_lChildren.begin();
    while (self != m_lChildren.end() && *self != child) {
        ++self;
    }
    if (self == m_lChildren.end()) {
        return;
    }

    // Behind it: everything it overlaps is redrawn, down to the first opaque
    // widget that covers the whole visible part of it.
    const Rect area = Rect(0, 0, m_iWidth, m_iHeight).Intersection(child->GetDrawRect());
    const int left = area.mX;
    const int top = area.mY;
    const int right = area.mX + area.mWidth - 1;
    const int bottom = area.mY + area.mHeight - 1;
    for (auto it = self; it != m_lChildren.begin();) {
        --it;
        Widget* below = *it;
        if (!below->m_bVisible) {
            continue;
        }
        const bool opaque = !below->m_bSeeThrough && !below->m_bTranslucent;
        if (opaque && below->ContainsPoint(left, top) && below->ContainsPoint(right, bottom)) {
            below->MarkDirty();
            break;
        }
        if (below->Intersects(child)) {
            MarkChildDirty(below);
        }
    }

    // In front of it: everything it overlaps.
    for (auto it = self; it != m_lChildren.end(); ++it) {
        Widget* above = *it;
        if (above->m_bVisible && above->Intersects(child)) {
            MarkChildDirty(above);
        }
    }
}

void WidgetContainer::MarkDirtyWithOverlaps() {
    if (m_pParent != nullptr) {
        m_pParent->MarkChildDirtyWithOverlaps(this);
    } else {
        m_bDirty = true;
    }
}

void WidgetContainer::AttachManager(WidgetManager* manager) {
    const std::vector<Widget*> children(m_lChildren.begin(), m_lChildren.end());
    for (Widget* child : children) {
        child->m_pManager = manager;
        child->AttachManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::DetachManager(WidgetManager* manager) {
    const std::vector<Widget*> children(m_lChildren.begin(), m_lChildren.end());
    for (Widget* child : children) {
        manager->DropWidgetReferences(child);
        manager->LeaveMouseLayer(child);
        child->DetachManager(manager);
        manager->ForgetLookChange(child);
        child->m_pManager = nullptr;
    }
    if (manager->m_pPopupWidget == this) {
        manager->m_pPopupWidget = nullptr;
    }
}

void WidgetContainer::Update() { ++m_iUpdateCount; }

void WidgetContainer::UpdateTree(FlagState& state) {
    const FlagMaskScope scope(state, m_FlagsMod);
    const int flags = state.GetFlags();
    if ((flags & kWidgetFlagMarkDirty) != 0) {
        MarkDirty();
    }
    if (m_pManager == nullptr) {
        return;
    }
    if ((flags & kWidgetFlagUpdate) != 0 && m_pManager->m_iUpdateCount != m_iLastTick) {
        m_iLastTick = m_pManager->m_iUpdateCount;
        Update();
    }
    UpdateChildren(state, false, 0);
}

void WidgetContainer::UpdateFraction(float) {}

void WidgetContainer::UpdateFractionTree(FlagState& state, float fraction) {
    const FlagMaskScope scope(state, m_FlagsMod);
    if ((state.GetFlags() & kWidgetFlagUpdate) != 0) {
        UpdateFraction(fraction);
    }
    UpdateChildren(state, true, fraction);
}

void WidgetContainer::UpdateChildren(FlagState& state, bool fraction, float value) {
    // The running position survives removal and reordering of any child:
    // EraseChild moves it on and raises m_bIterationMoved.
    m_itUpdate = m_lChildren.begin();
    while (m_itUpdate != m_lChildren.end()) {
        Widget* child = *m_itUpdate;
        m_bIterationMoved = false;
        if (m_pManager != nullptr && child == m_pManager->m_pBaseModalWidget) {
            state.m_bIsOver = true;
        }
        if (fraction) {
            child->UpdateFractionTree(state, value);
        } else {
            child->UpdateTree(state);
        }
        // A nested loop (a modal wait inside an update) may have run this
        // loop to its end meanwhile.
        if (!m_bIterationMoved && m_itUpdate != m_lChildren.end()) {
            ++m_itUpdate;
        }
    }
    m_bIterationMoved = false;
}

void WidgetContainer::Draw(Graphics&) {}

void WidgetContainer::DrawTree(FlagState& state, Graphics& graphics) {
    WidgetManager* manager = m_pManager;
    if (manager != nullptr && manager->m_iMinOverlayPriority < m_iPriority) {
        manager->FlushOverlays(m_iPriority);
    }
    const FlagMaskScope scope(state, m_FlagsMod);

    float scale = 1.0f;
    if (manager != nullptr && manager->m_pApp != nullptr) {
        manager->m_pApp->GetScreenTransform(nullptr, nullptr, &scale, nullptr, nullptr);
    }
    const int flags = state.GetFlags();
    const Rect clip = ScaledClipRect(scale);
    // Nothing of it or below it lies in what is drawn (unless a widget
    // that ignores the clip does): it is passed over.
    if (m_bClip && (flags & kWidgetFlagClip) != 0) {
        graphics.ClipRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight);
        if ((graphics.mClipRect.mWidth <= 0 || graphics.mClipRect.mHeight <= 0) && !m_bHoldsUnclipped) {
            return;
        }
    } else if (!m_bHoldsUnclipped) {
        // Unclipped, its drawing keeps within its draw rectangle all the same.
        Graphics bounds(graphics);
        bounds.ClipRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight);
        if (bounds.mClipRect.mWidth <= 0 || bounds.mClipRect.mHeight <= 0) {
            return;
        }
    }

    if (m_lChildren.empty()) {
        if ((flags & kWidgetFlagDraw) != 0) {
            Draw(graphics);
        }
        return;
    }
    if ((flags & kWidgetFlagDraw) != 0) {
        const GraphicsStateSaver saver(graphics);
        Draw(graphics);
    }
    // Draw hooks must not change the tree; the list is walked directly.
    for (Widget* child : m_lChildren) {
        if (!child->m_bVisible) {
            continue;
        }
        if (manager != nullptr && child == manager->m_pBaseModalWidget) {
            state.m_bIsOver = true;
        }
        if (child->m_bOnMouseLayer) {
            continue;
        }
        float x = 0;
        float y = 0;
        float childScale = 1;
        child->GetDrawPosition(&x, &y, &childScale);
        Graphics copy(graphics);
        copy.mTransX += x;
        copy.mTransY += y;
        child->DrawTree(state, copy);
        child->m_bDirty = false;
    }
}

Rect WidgetContainer::ScaledClipRect(float scale) const {
    // The drawn rectangle relative to the widget's own, both scaled about
    // the widget's centre.
    const Rect own = GetRect();
    const Rect drawn = GetDrawRect();
    const float width = static_cast<float>(m_iWidth);
    const float height = static_cast<float>(m_iHeight);
    const float left = static_cast<float>(int64_t{drawn.mX} - own.mX) * scale;
    const float top = static_cast<float>(int64_t{drawn.mY} - own.mY) * scale;
    return Rect(static_cast<int>(-width * (scale - 1) * 0.5f + left), static_cast<int>(-height * (scale - 1) * 0.5f + top),
                static_cast<int>(static_cast<float>(drawn.mWidth) * scale),
                static_cast<int>(static_cast<float>(drawn.mHeight) * scale));
}

void WidgetContainer::SystemSettingsChangedTree() {
    SystemSettingsChanged();
    const std::vector<Widget*> children(m_lChildren.begin(), m_lChildren.end());
    for (Widget* child : children) {
        child->SystemSettingsChangedTree();
    }
}

void WidgetContainer::SystemSettingsChanged() {}

Widget* WidgetContainer::FindChildAt(int x, int y, int flags, bool* found, int* localX, int* localY) {
    flags = m_FlagsMod.Apply(flags);
    bool belowModal = false;
    const WidgetManager* manager = m_pManager;
    // The child that is the base modal widget or holds it: everything behind
    // it comes before the base in tree order, at this level as at the base's
    // own (a page's base hangs deep in the tree, under the game's screen).
    const WidgetContainer* baseHolder = manager != nullptr ? manager->m_pBaseModalWidget : nullptr;
    while (baseHolder != nullptr && baseHolder->m_pParent != this) {
        baseHolder = baseHolder->m_pParent;
    }
    for (auto it = m_lChildren.rbegin(); it != m_lChildren.rend(); ++it) {
        Widget* child = *it;
        int childFlags = child->m_FlagsMod.Apply(flags);
        if (belowModal && !manager->IsModalWayOut(child)) {
            childFlags = manager->m_BelowModalFlagsMod.Apply(childFlags);
        }
        if ((childFlags & kWidgetFlagMouse) != 0 && child->m_bVisible) {
            const int childX = WholePixels(static_cast<float>(x) - child->m_fX);
            const int childY = WholePixels(static_cast<float>(y) - child->m_fY);
            if (Widget* hit = child->FindChildAt(childX, childY, childFlags, found, localX, localY)) {
                return hit;
            }
            if (child->m_bMouseVisible) {
                const Rect inner = child->GetInnerRect();
                const bool inside = x >= inner.mX && int64_t{x} < int64_t{inner.mX} + inner.mWidth && y >= inner.mY &&
                                    int64_t{y} < int64_t{inner.mY} + inner.mHeight;
                if (inside && child->HitTest(childX, childY)) {
                    if (found != nullptr) {
                        *found = true;
                    }
                    if (localX != nullptr) {
                        *localX = childX;
                    }
                    if (localY != nullptr) {
                        *localY = childY;
                    }
                    return child;
                }
            }
        }
        if (baseHolder != nullptr && child == baseHolder) {
            belowModal = true;
        }
    }
    if (found != nullptr) {
        *found = false;
    }
    return nullptr;
}

void WidgetContainer::ReleaseFromManager(Widget* widget) {
    WidgetManager* manager = widget->m_pManager;
    if (manager == nullptr) {
        return;
    }
    const std::vector<Widget*> children(widget->m_lChildren.begin(), widget->m_lChildren.end());
    for (Widget* child : children) {
        widget->ReleaseFromManager(child);
    }
    manager->DropWidgetReferences(widget);
    manager->LeaveMouseLayer(widget);
    std::erase(manager->m_aModalWayOuts, widget);
    for (ModalLayer& layer : manager->m_aModalLayers) {
        std::erase(layer.m_aPrevWayOuts, widget);
        if (layer.m_pPrevBaseModalWidget == widget) {
            layer.m_pPrevBaseModalWidget = nullptr;
        }
        if (layer.m_pPrevFocusWidget == widget) {
            layer.m_pPrevFocusWidget = nullptr;
        }
    }
    widget->DetachManager(manager);
    // While it is still linked to its parent, so the area it covered is redrawn.
    widget->MarkChildDirtyWithOverlaps(widget);
    manager->ForgetLookChange(widget);
    widget->m_pManager = nullptr;
}

void WidgetContainer::InsertByZOrder(ChildList::iterator hint, Widget* widget) {
    const int zOrder = widget->m_iZOrder;
    auto it = hint;
    while (it != m_lChildren.end() && (*it)->m_iZOrder < zOrder) {
        ++it;
    }
    if (it != m_lChildren.end() && (it == m_lChildren.begin() || (*std::prev(it))->m_iZOrder <= zOrder)) {
        m_lChildren.insert(it, widget);
        return;
    }
    // The walk ran past the run of its z-order: go back to the last child that
    // may stay in front of it.
    if (it != m_lChildren.end() && (*it)->m_iZOrder <= zOrder) {
        m_lChildren.insert(std::next(it), widget);
        return;
    }
    while (it != m_lChildren.begin()) {
        --it;
        if ((*it)->m_iZOrder <= zOrder) {
            m_lChildren.insert(std::next(it), widget);
            return;
        }
    }
    m_lChildren.push_front(widget);
}

void WidgetContainer::EraseChild(ChildList::iterator it) {
    if (it == m_itUpdate) {
        ++m_itUpdate;
        m_bIterationMoved = true;
    }
    m_lChildren.erase(it);
}

WidgetContainer::ChildList::iterator WidgetContainer::FindChild(const Widget* widget) {
    auto it = m_lChildren.begin();
    while (it != m_lChildren.end() && *it != widget) {
        ++it;
    }
    return it;
}

void WidgetContainer::MoveChild(Widget* widget, MoveKind kind, Widget* reference) {
    const auto it = FindChild(widget);
    if (it == m_lChildren.end()) {
        return;
    }
    EraseChild(it);
    ChildList::iterator hint = m_lChildren.end();
    switch (kind) {
        case MoveKind::kToFront:
            break;
        case MoveKind::kToBack:
            hint = m_lChildren.begin();
            break;
        case MoveKind::kBehind:
            hint = FindChild(reference);
            break;
        case MoveKind::kInFrontOf:
            hint = FindChild(reference);
            if (hint != m_lChildren.end()) {
                ++hint;
            }
            break;
    }
    InsertByZOrder(hint, widget);
    // What lies over what changed where it is drawn.
    widget->MarkDirty();
    widget->OrderChanged();
}

}  // namespace Glim
