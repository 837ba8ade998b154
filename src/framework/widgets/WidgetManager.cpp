/*
 * Routes input, updates and draws through one widget tree. The mouse and key handlers each open a
 * HoverBatch, stamp m_iLastInputUpdateCount, pick a receiver by hit test, capture or focus, and
 * hand mouse points over relative to that widget's origin. Hooks may change the tree, so pointers
 * such as m_pOverWidget are generally updated before a hook runs and read again afterwards. Look
 * changes gather in m_DirtyRegion and m_aLookChanged until DrawDirtyWidgets consumes both and
 * redraws only those rectangles. Modal layers save the previous base, focus, flags and way outs,
 * so closing one can restore them.
 */
#include "framework/widgets/WidgetManager.h"

#include <algorithm>

#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "graphics/Graphics.h"

namespace Glim {

namespace {

}  // namespace

// Any negative code is the right button and only the exact middle code is the middle one; every
// other value, zero included, counts as left.
int ClickCodeButtonBit(int clickCode) {
    if (clickCode < 0) {
        return kButtonBitRight;
    }
    return clickCode == kClickMiddle ? kButtonBitMiddle : kButtonBitLeft;
}

// Being its own manager lets the root pass the same m_pManager checks as its widgets, as in
// NoteLookChange.
WidgetManager::WidgetManager(GlimAppBase* app) : m_pApp(app) { m_pManager = this; }

WidgetManager::~WidgetManager() {
    // The tree is taken apart: no widget left may be entered on the way.
    ++m_iHoverBatchDepth;
    // The front is read afresh each round, because RemoveChild can run hooks that change the list
    // and would invalidate a kept iterator.
    while (!m_lChildren.empty()) {
        Widget* child = m_lChildren.front();
        RemoveChild(child);
        if (!m_lChildren.empty() && m_lChildren.front() == child) {
            // Only a hook that re-added the widget gets here; unlink it for good.
            EraseChild(m_lChildren.begin());
        }
    }
}

int WidgetManager::GetCurrentFlags() const {
    return m_bHasFocus ? m_iWidgetFlags : m_LostFocusFlagsMod.Apply(m_iWidgetFlags);
}

// Codes outside 0 to 254 read as up, so callers need no range check of their own.
bool WidgetManager::IsKeyDown(int keyCode) const {
    return keyCode >= 0 && keyCode < kKeyTableSize && m_aKeyDown[keyCode];
}

// Holds the flags above the modal layer, the flags below it, and which side the walk starts on.
// Children are visited back to front, so with a modal base the walk starts below and DrawWithin
// switches sides when it reaches the base.
FlagState WidgetManager::MakeFlagState() const {
    const int flags = GetCurrentFlags();
    return FlagState{flags, m_BelowModalFlagsMod.Apply(flags), m_pBaseModalWidget == nullptr};
}

bool WidgetManager::UpdateTick() {
    // Spans the whole walk, so however many widgets move during the tick, the hover is looked at
    // once, after the last of them.
    HoverBatch batch(this);
    FlagState state = MakeFlagState();
    ++m_iUpdateCount;
    // The manager's own Update must not run.
    m_iLastTick = m_iUpdateCount;
    UpdateTree(state);
    return m_bDirty;
}

bool WidgetManager::UpdateTickFraction(float fraction) {
    FlagState state = MakeFlagState();
    UpdateFractionTree(state, fraction);
    return m_bDirty;
}

bool WidgetManager::DrawDirtyWidgets() {
    m_DrawnRegion.Clear();
    // An image resized since it was given is drawn whole.
    const Rect bounds = m_pDrawImage != nullptr ? Rect(0, 0, m_pDrawImage->mWidth, m_pDrawImage->mHeight) : Rect();
    // Without an image both rectangles are empty, the region clips to nothing and the draw returns
    // false.
    if (!(bounds == m_DrawBounds)) {
        m_DrawBounds = bounds;
        m_DirtyRegion.Clear();
        m_DirtyRegion.Add(bounds);
        m_bWholeDirty = true;
    }
    // Where each widget that changed is drawn now; where it was is in the
    // region already.
    for (WidgetContainer* node : m_aLookChanged) {
        // Cleared before anything is drawn, so a mark made during this draw can list the node
        // again for the next one.
        node->m_bLookChanged = false;
        if (!m_bWholeDirty) {
            m_DirtyRegion.Add(FootprintOf(node));
        }
    }
    m_aLookChanged.clear();
    // The region is taken out before drawing, so rectangles added by widgets while they draw
    // collect for the next frame instead of changing the list being walked. The Clear that follows
    // gives the moved-from member a known empty state.
    DirtyRegion region = std::move(m_DirtyRegion);
    m_DirtyRegion.Clear();
    m_bWholeDirty = false;
    region.ClipTo(ImageBounds());

    if (region.IsEmpty()) {
        return false;
    }
    ++m_iDrawSerial;
    // The widgets that ignore the clip and what holds them are never passed
    // over: their drawing may reach any part of the frame.
    std::vector<WidgetContainer*> holders;
    // The flags hold for this draw only and are taken back from the listed nodes at the end, so a
    // widget that later stops ignoring the clip leaves no stale mark on its ancestors.
    NoteUnclippedHolders(*this, holders);
    bool drawn = false;
    for (const Rect& rect : region.Rects()) {
        if (DrawWithin(rect)) {
            m_DrawnRegion.Add(rect);
            drawn = true;
        }
    }
    for (WidgetContainer* holder : holders) {
        holder->m_bHoldsUnclipped = false;
    }
    return drawn;
}

// Works from the leaves up. The loop does not stop at the first hit, since each visible holder in
// every branch must be flagged, not just one path. Hidden children are skipped with all they hold.
bool WidgetManager::NoteUnclippedHolders(WidgetContainer& node, std::vector<WidgetContainer*>& holders) {
    bool holds = node.IgnoresParentClip();
    for (Widget* child : node.m_lChildren) {
        if (child->m_bVisible && NoteUnclippedHolders(*child, holders)) {
            holds = true;
        }
    }
    if (holds) {
        node.m_bHoldsUnclipped = true;
        holders.push_back(&node);
    }
    return holds;
}

// Runs once for each dirty rectangle, so the overlay queue starts empty each time and a widget
// spanning two rectangles is drawn in both, clipped differently.
bool WidgetManager::DrawWithin(const Rect& clip) {
    FlagState state = MakeFlagState();
    m_iMinOverlayPriority = kNoOverlayPriority;
    m_aOverlays.clear();

    Graphics graphics(m_pDrawImage);
    graphics.mClipRect = graphics.mClipRect.Intersection(clip);
    m_pCurrentGraphics = &graphics;
    const bool is3D = m_pApp != nullptr && m_pApp->Is3DEnabled();
    // Rectangles that only touch at an edge share no pixel and do not count as reaching.
    auto reaches = [&clip](const Rect& footprint) {
        const Rect common = footprint.Intersection(clip);
        return common.mWidth > 0 && common.mHeight > 0;
    };
    bool drawn = false;
    // Two coordinate spaces are kept. `screen` is shifted by the destination offset for the tree,
    // while `graphics` stays unshifted for the application's painting and the mouse layer. With an
    // offset of 80, a child at 100 is drawn at 20.
    Graphics screen(graphics);
    screen.mTransX -= static_cast<float>(m_MouseDestRect.mX);
    screen.mTransY -= static_cast<float>(m_MouseDestRect.mY);
    for (Widget* child : m_lChildren) {
        // Tested before the child can be skipped: even a hidden base, or one outside the clip,
        // must switch the siblings after it to the flags above the layer.
        if (child == m_pBaseModalWidget) {
            state.m_bIsOver = true;
        }
        if (!child->m_bVisible || child->m_bOnMouseLayer ||
            (!reaches(FootprintOf(child)) && !child->m_bHoldsUnclipped)) {
            continue;
        }
        Graphics copy(screen);
        copy.mTransX += child->m_fX;
        copy.mTransY += child->m_fY;
        copy.mFastStretch = !is3D;
        copy.mLinearBlend = is3D;
        child->DrawTree(state, copy);
        child->m_bDirty = false;
        drawn = true;
    }
    FlushOverlays(kNoOverlayPriority);
    // With no tree widget in the clip, a mouse layer widget alone still makes the rectangle worth
    // drawing.
    if (!drawn) {
        drawn = std::any_of(m_aMouseLayer.begin(), m_aMouseLayer.end(),
                            [&](const Widget* widget) { return reaches(FootprintOf(widget)); });
    }
    if (drawn) {
        if (m_pApp != nullptr) {
            m_pApp->DrawOverWidgets(graphics);
        }
        for (Widget* widget : m_aMouseLayer) {
            DrawAtItsPlace(widget, graphics);
        }
        // Drawing the mouse layer can queue overlays of its own; the earlier flush could not have
        // included them.
        FlushOverlays(kNoOverlayPriority);
    }
    // `graphics` is a local, so the pointer must not outlive this call; FlushOverlays does nothing
    // once it is null.
    m_pCurrentGraphics = nullptr;
    return drawn;
}

Rect WidgetManager::ImageBounds() const { return m_DrawBounds; }

void WidgetManager::SetDrawImage(Image* image) {
    if (image == m_pDrawImage) {
        return;
    }
    m_pDrawImage = image;
    m_DrawBounds = image != nullptr ? Rect(0, 0, image->mWidth, image->mHeight) : Rect();
    // Rectangles gathered for the old image are dropped, since all of the new one is due anyway.
    m_DirtyRegion.Clear();
    m_DirtyRegion.Add(ImageBounds());
    m_bWholeDirty = true;
}

void WidgetManager::MarkEverythingDirty() {
    // Set first: the marks below then tell nothing more.
    m_DirtyRegion.Clear();
    m_DirtyRegion.Add(ImageBounds());
    m_bWholeDirty = true;
    WidgetContainer::MarkEverythingDirty();
}

void WidgetManager::AddDirtyRect(const Rect& rect) {
    // When the whole image is due, a further rectangle adds nothing.
    if (!m_bWholeDirty) {
        m_DirtyRegion.Add(rect.Intersection(ImageBounds()));
    }
}

void WidgetManager::NoteLookChange(WidgetContainer* node) {
    // A node already listed is skipped, so the footprint from its first mark stands: that is where
    // its old pixels are. Later marks in the same frame would only report places it was never
    // drawn in.
    if (node == nullptr || node->m_pManager != this || m_bWholeDirty || m_pDrawImage == nullptr ||
        node->m_bLookChanged) {
        return;
    }
    const Rect footprint = FootprintOf(node);
    m_DirtyRegion.Add(footprint);
    node->m_bLookChanged = true;
    m_aLookChanged.push_back(node);
    // A footprint of the whole image already covers whatever hangs below, so the subtree need not
    // be searched.
    if (footprint == ImageBounds()) {
        return;
    }
    NoteUnboundedBelow(node);
}

// A parent's footprint says nothing about descendants that escape its clip, so each of those is
// noted by itself. Hidden children are passed over because nothing below them is drawn either.
void WidgetManager::NoteUnboundedBelow(const WidgetContainer* node) {
    for (Widget* child : node->m_lChildren) {
        if (!child->m_bVisible) {
            continue;
        }
        if (child->m_bOnMouseLayer || child->IgnoresParentClip()) {
            NoteLookChange(child);
        }
        NoteUnboundedBelow(child);
    }
}

// m_bLookChanged is true just while the node is in m_aLookChanged, so the flag spares a search for
// most callers. Without the erase the next draw would follow a pointer to a widget that has left
// the tree.
void WidgetManager::ForgetLookChange(WidgetContainer* node) {
    if (node == nullptr || !node->m_bLookChanged) {
        return;
    }
    node->m_bLookChanged = false;
    std::erase(m_aLookChanged, node);
}

// Climbs from the node to its top-level widget to collect the path, then replays the draw's
// translations and clips down that path. It must follow the same rules as the draw itself: a
// result too small would leave old pixels on the screen.
Rect WidgetManager::FootprintOf(const WidgetContainer* node) const {
    if (node == nullptr || m_pDrawImage == nullptr) {
        return Rect();
    }
    const Rect bounds = ImageBounds();
    if (node == this) {
        return bounds;
    }
    // The path from the node up to its top-level widget.
    constexpr size_t kDeepest = 64;
    Widget* path[kDeepest];
    size_t depth = 0;
    for (const WidgetContainer* at = node; at != this; at = at->m_pParent) {
        // Out of the tree, or no widget: drawn nowhere.
        if (at == nullptr || at->IsTopLevel()) {
            return Rect();
        }
        // Every node of a tree but its manager is a widget.
        Widget* widget = static_cast<Widget*>(const_cast<WidgetContainer*>(at));
        if (!widget->m_bVisible) {
            return Rect();
        }
        // A path deeper than the array gives the whole image, which costs a larger redraw but
        // still covers the widget.
        if (depth == kDeepest) {
            return bounds;
        }
        path[depth++] = widget;
    }

    float scale = 1.0f;
    if (m_pApp != nullptr) {
        m_pApp->GetScreenTransform(nullptr, nullptr, &scale, nullptr, nullptr);
    }
    // The translations and clips of the draw, from the top down, with the
    // flags the draw has: a clip counts only where it applies on both
    // sides of a modal layer. (The image itself is not read: it may be
    // gone while widgets leave the tree at the end.)
    Graphics chain(nullptr);
    chain.mClipRect = bounds;
    int over = GetCurrentFlags();
    int under = m_BelowModalFlagsMod.Apply(over);
    // Counts down from depth - 1, the top-level widget, to 0, the node itself; the test happens
    // before the decrement, so the unsigned index never wraps inside the body.
    for (size_t i = depth; i-- > 0;) {
        Widget* widget = path[i];
        // The layer lifts the clips of the ancestors but not their translations, so only the clip
        // and the flags start over here.
        if (widget->m_bOnMouseLayer) {
            // Drawn whole where the tree puts it, under the current flags.
            chain.mClipRect = bounds;
            over = GetCurrentFlags();
            under = over;
        }
        // A top-level widget is placed by its own position less the destination offset, and deeper
        // ones add their draw position. With offset 10, a top-level widget at 100 and a child at
        // 20, the translation is 90, then 110.
        if (i + 1 == depth) {
            chain.mTransX = -static_cast<float>(m_MouseDestRect.mX) + widget->m_fX;
            chain.mTransY = -static_cast<float>(m_MouseDestRect.mY) + widget->m_fY;
        } else {
            float x = 0;
            float y = 0;
            widget->GetDrawPosition(&x, &y, nullptr);
            chain.mTransX += x;
            chain.mTransY += y;
        }
        // The widget's own flag changes are applied before its clip is judged, so a widget that
        // removes the clip flag is not counted as clipping what it holds.
        over = widget->m_FlagsMod.Apply(over);
        under = widget->m_FlagsMod.Apply(under);
        const Rect clip = widget->ScaledClipRect(scale);
        // The node is bounded by its own rectangle whether or not m_bClip is set; that setting
        // matters only for ancestors, in the test below.
        if (i == 0) {
            if (widget->IgnoresParentClip()) {
                return bounds;
            }
            chain.ClipRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight);
            break;
        }
        // The flag must survive on both sides. If it is set above the modal layer but removed
        // below it, the clip is left out and the footprint comes out larger.
        if (widget->m_bClip && (over & under & kWidgetFlagClip) != 0) {
            chain.ClipRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight);
        }
    }
    const Rect reach = chain.mClipRect;
    // Clips that do not meet can leave a zero or negative size; all such cases become the one
    // empty rectangle.
    if (reach.mWidth <= 0 || reach.mHeight <= 0) {
        return Rect();
    }
    return reach;
}

void WidgetManager::SetMouseLayer(const std::vector<Widget*>& widgets) {
    // Only what hangs in this tree: anything else could outlive the list.
    std::vector<Widget*> wanted;
    for (Widget* widget : widgets) {
        if (widget != nullptr && widget->m_pManager == this && std::find(wanted.begin(), wanted.end(), widget) == wanted.end()) {
            wanted.push_back(widget);
        }
    }
    // Needs no comparison of order: `wanted` holds no duplicates, so equal sizes and every widget
    // already flagged mean the same set. Asking for A, B while B, A is on the layer changes
    // nothing.
    const bool same = wanted.size() == m_aMouseLayer.size() &&
                      std::all_of(wanted.begin(), wanted.end(), [](const Widget* widget) { return widget->m_bOnMouseLayer; });
    if (same) {
        return;
    }
    // Among themselves they keep the tree's order: what lay over what still does.
    std::stable_sort(wanted.begin(), wanted.end(), [this](const Widget* a, const Widget* b) { return IsChildBefore(a, b); });
    // Each is marked while it is still drawn where it was, and is drawn
    // where its new place on or off the layer puts it at the next draw.
    for (Widget* widget : m_aMouseLayer) {
        widget->MarkDirty();
        widget->m_bOnMouseLayer = false;
    }
    m_aMouseLayer = std::move(wanted);
    for (Widget* widget : m_aMouseLayer) {
        widget->MarkDirty();
        widget->m_bOnMouseLayer = true;
    }
}

void WidgetManager::LeaveMouseLayer(Widget* widget) {
    if (widget != nullptr && widget->m_bOnMouseLayer) {
        // Where the layer drew it, which no parent of it bounds.
        widget->MarkDirty();
        widget->m_bOnMouseLayer = false;
        std::erase(m_aMouseLayer, widget);
    }
}

// Adds up positions from the widget to the root before drawing, so a hidden ancestor found late in
// the climb still prevents any drawing.
void WidgetManager::DrawAtItsPlace(Widget* widget, Graphics& graphics) {
    float x = -static_cast<float>(m_MouseDestRect.mX);
    float y = -static_cast<float>(m_MouseDestRect.mY);
    for (Widget* node = widget; node != nullptr;) {
        if (!node->m_bVisible) {
            return;
        }
        // The cast gives null both for a widget without a parent and for one directly under the
        // manager, since the manager is no Widget; the test below tells the two apart.
        auto* parent = dynamic_cast<Widget*>(node->m_pParent);
        if (parent == nullptr) {
            // A top-level widget stands where the manager draws it.
            if (node->m_pParent != this) {
                return;
            }
            x += node->m_fX;
            y += node->m_fY;
        } else {
            float nodeX = 0;
            float nodeY = 0;
            node->GetDrawPosition(&nodeX, &nodeY, nullptr);
            x += nodeX;
            y += nodeY;
        }
        node = parent;
    }
    Graphics copy(graphics);
    copy.mTransX += x;
    copy.mTransY += y;
    const bool is3D = m_pApp != nullptr && m_pApp->Is3DEnabled();
    copy.mFastStretch = !is3D;
    copy.mLinearBlend = is3D;
    const int flags = GetCurrentFlags();
    // The same flags on both sides, starting above, keep a modal layer from changing how the
    // widget is drawn.
    FlagState state{flags, flags, true};
    widget->DrawTree(state, copy);
}

// Each round draws the entries of the current lowest priority and finds the next one. With 5, 2, 5
// queued and a limit of 5, the first round draws nothing and finds 2, the second draws the 2 and
// finds 5, and the flush stops with m_iMinOverlayPriority at 5, where the next flush resumes.
void WidgetManager::FlushOverlays(int priorityLimit) {
    if (m_pCurrentGraphics == nullptr) {
        return;
    }
    for (;;) {
        int nextLowest = kNoOverlayPriority;
        // Indexed: an overlay pass may queue further passes.
        for (size_t i = 0; i < m_aOverlays.size(); ++i) {
            Widget* widget = m_aOverlays[i].m_pWidget;
            const int priority = m_aOverlays[i].m_iPriority;
            if (widget == nullptr) {
                continue;
            }
            if (priority == m_iMinOverlayPriority) {
                Graphics copy(*m_pCurrentGraphics);
                copy.mFastStretch = !m_pCurrentGraphics->mIs3D;
                copy.mLinearBlend = m_pCurrentGraphics->mIs3D;
                copy.mTransX += widget->m_fX - static_cast<float>(m_MouseDestRect.mX);
                copy.mTransY += widget->m_fY - static_cast<float>(m_MouseDestRect.mY);
                widget->DrawOverlayPass(copy, priority);
                // The entry is reached by index again because the pass may have grown the vector
                // and moved its elements. It is emptied rather than erased, so the indexes of the
                // others hold.
                m_aOverlays[i].m_pWidget = nullptr;
            } else if (priority < nextLowest) {
                nextLowest = priority;
            }
        }
        m_iMinOverlayPriority = nextLowest;
        if (nextLowest == kNoOverlayPriority) {
            m_aOverlays.clear();
            return;
        }
        if (nextLowest >= priorityLimit) {
            return;
        }
    }
}

// A disabled widget still covers what lies behind it: the result is null, not the next widget
// down.
Widget* WidgetManager::FindWidgetAt(int x, int y, int* localX, int* localY) {
    Widget* widget = FindChildAt(x, y, GetCurrentFlags(), nullptr, localX, localY);
    return widget != nullptr && widget->m_bDisabled ? nullptr : widget;
}

bool WidgetManager::IsHeldByModalLayer(int x, int y) {
    if (m_pBaseModalWidget == nullptr) {
        return false;
    }
    // Held unless a widget in front of the layer, or one it leaves live,
    // takes the press: one that holds the layer's base lies behind it.
    const Widget* reached = FindWidgetAt(x, y, nullptr, nullptr);
    // Climbs from the base through its ancestors. A hit on one of them means the press fell past
    // the layer onto what contains it, so the layer still holds it.
    for (const WidgetContainer* node = m_pBaseModalWidget; node != nullptr; node = node->m_pParent) {
        if (node == reached) {
            return true;
        }
    }
    return reached == nullptr;
}

Widget* WidgetManager::GetWidgetAtApp(int x, int y, int* localX, int* localY) {
    if (m_pApp != nullptr) {
        return m_pApp->GetWidgetAt(x, y, localX, localY);
    }
    return FindWidgetAt(x, y, localX, localY);
}

// Callers clear m_pOverWidget first, as they set it before EnterOver, so a hook that triggers
// another hover check sees the new state and does not send the same leave twice.
void WidgetManager::LeaveOver(Widget* widget) {
    widget->m_bIsOver = false;
    widget->MouseLeave();
    if (widget->m_bShowsFinger) {
        widget->RequestCursor(false);
    }
}

void WidgetManager::EnterOver(Widget* widget) {
    widget->m_bIsOver = true;
    widget->MouseEnter();
    if (widget->m_bShowsFinger) {
        widget->RequestCursor(true);
    }
}

// Stores the position before any hook runs, so a recheck from inside one uses the new point. The
// old widget is left before the new one is entered.
void WidgetManager::TrackMouse(int x, int y) {
    const int oldX = m_iLastMouseX;
    const int oldY = m_iLastMouseY;
    m_iLastMouseX = x;
    m_iLastMouseY = y;

    int localX = 0;
    int localY = 0;
    Widget* widget = FindChildAt(x, y, GetCurrentFlags(), nullptr, &localX, &localY);
    if (widget != nullptr && widget->m_bDisabled) {
        widget = nullptr;
    }
    if (widget != m_pOverWidget) {
        if (Widget* old = m_pOverWidget) {
            m_pOverWidget = nullptr;
            LeaveOver(old);
        }
        m_pOverWidget = widget;
        if (widget != nullptr) {
            EnterOver(widget);
            widget->MouseMove(localX, localY);
        }
    } else if (widget != nullptr && (x != oldX || y != oldY)) {
        widget->MouseMove(localX, localY);
    }
}

void WidgetManager::RecheckMouseOver() {
    if (m_iHoverBatchDepth > 0) {
        m_bHoverRecheckDue = true;
        return;
    }
    // While a widget holds the capture, a recheck can only end a hover, not begin one; MouseDrag
    // enters the capture widget again when the mouse returns to it.
    if (m_pCaptureWidget != nullptr) {
        if (m_pOverWidget != nullptr &&
            GetWidgetAtApp(m_iLastMouseX, m_iLastMouseY, nullptr, nullptr) != m_pCaptureWidget) {
            Widget* old = m_pOverWidget;
            m_pOverWidget = nullptr;
            LeaveOver(old);
        }
    } else if (m_bMouseIn) {
        TrackMouse(m_iLastMouseX, m_iLastMouseY);
    }
}

void WidgetManager::BeginHoverBatch() { ++m_iHoverBatchDepth; }

void WidgetManager::EndHoverBatch() {
    // Only the outermost end acts: going from depth 2 to 1 returns and keeps the request, going
    // from 1 to 0 carries it out. The request is cleared before the check, so hooks run by the
    // check can raise a new one.
    if (m_iHoverBatchDepth == 0 || --m_iHoverBatchDepth > 0 || !m_bHoverRecheckDue) {
        return;
    }
    m_bHoverRecheckDue = false;
    RecheckMouseOver();
}

bool WidgetManager::MouseDown(int x, int y, int clickCode) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    const int bit = ClickCodeButtonBit(clickCode);
    m_iActualDownButtons |= bit;
    TrackMouse(x, y);

    // The popup is removed before the hit test below, so the same press can go to whatever it
    // covered. The member is cleared first so that hooks run by the removal no longer find it.
    if (m_pPopupWidget != nullptr && !m_pPopupWidget->ContainsPoint(x, y)) {
        Widget* popup = m_pPopupWidget;
        m_pPopupWidget = nullptr;
        RemoveChild(popup);
    }
    if (m_pApp != nullptr &&
        m_pApp->MouseDownHook(x, y, ClickCodeButton(clickCode), ClickCodeCount(clickCode))) {
        return true;
    }

    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAtApp(x, y, &localX, &localY);
    // Set only once the application's hook has declined the press, unlike m_iActualDownButtons
    // above. It is set even when no widget is hit, so moves up to the release go through MouseDrag
    // and hover nothing.
    m_iDownButtons |= bit;
    m_iLastDownButtonId = clickCode < 0 ? -1 : (clickCode == kClickMiddle ? 2 : 1);

    // A second button pressed while another is held goes to the same widget.
    Widget* receiver = m_pCaptureWidget != nullptr ? m_pCaptureWidget : widget;
    m_pCaptureWidget = receiver;
    if (receiver == nullptr) {
        return true;
    }
    if (receiver->WantsFocus()) {
        SetFocus(receiver);
    }
    receiver->m_bIsDown = true;
    // The hit test's local point belongs to the widget under the mouse. When an earlier capture
    // receives the press instead, the point is worked out from its origin: origin 100, 50 and a
    // press at 130, 60 give 30, 10.
    if (receiver != widget) {
        const Point origin = receiver->GetAbsolutePosition();
        localX = x - origin.mX;
        localY = y - origin.mY;
    }
    receiver->MouseDownCode(localX, localY, clickCode);
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCode) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    if (m_pApp != nullptr && m_pApp->MouseUpHook(x, y, ClickCodeButton(clickCode), ClickCodeCount(clickCode))) {
        return true;
    }
    const int bit = ClickCodeButtonBit(clickCode);
    m_iActualDownButtons &= ~bit;
    // A release is delivered only if its press was, so a press the application's hook consumed
    // brings no lone release to the captured widget.
    if (m_pCaptureWidget != nullptr && (m_iDownButtons & bit) != 0) {
        m_iDownButtons &= ~bit;
        Widget* capture = m_pCaptureWidget;
        // The capture lasts until the last button is up: with left and right held the mask is 3,
        // and releasing right leaves 1, so the widget keeps the capture.
        if (m_iDownButtons == 0) {
            m_pCaptureWidget = nullptr;
        }
        capture->m_bIsDown = false;
        const Point origin = capture->GetAbsolutePosition();
        capture->MouseUpCode(x - origin.mX, y - origin.mY, clickCode);
    } else {
        m_iDownButtons &= ~bit;
    }
    // During the drag only the captured widget could be hovered, so the widget now under the mouse
    // is looked up afresh.
    TrackMouse(x, y);
    return true;
}

// Goes through the buttons in the order left, right, middle; a mask of 5 sends a left release,
// then a middle one.
void WidgetManager::ReleaseButtons(Widget* widget, int buttonMask) {
    static constexpr int kBits[] = {kButtonBitLeft, kButtonBitRight, kButtonBitMiddle};
    static constexpr int kCodes[] = {kClickLeft, kClickRight, kClickMiddle};
    for (int i = 0; i < 3; ++i) {
        if ((buttonMask & kBits[i]) == 0) {
            continue;
        }
        widget->m_bIsDown = false;
        const Point origin = widget->GetAbsolutePosition();
        widget->MouseUpCode(m_iLastMouseX - origin.mX, m_iLastMouseY - origin.mY, kCodes[i]);
    }
}

bool WidgetManager::MouseMove(int x, int y) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    if (m_pApp != nullptr) {
        m_pApp->MouseMoveHook(x, y);
    }
    // Tests the delivered buttons, so a press the application's hook kept for itself does not turn
    // moves into drags.
    if (m_iDownButtons != 0) {
        return MouseDrag(x, y);
    }
    m_bMouseIn = true;
    TrackMouse(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    m_bMouseIn = true;
    // Stored by hand because a drag bypasses TrackMouse; ReleaseButtons and later rechecks rely on
    // this position.
    m_iLastMouseX = x;
    m_iLastMouseY = y;
    if (m_pOverWidget != nullptr && m_pOverWidget != m_pCaptureWidget) {
        Widget* old = m_pOverWidget;
        m_pOverWidget = nullptr;
        LeaveOver(old);
    }
    Widget* capture = m_pCaptureWidget;
    if (capture == nullptr) {
        return true;
    }
    const Point origin = capture->GetAbsolutePosition();
    capture->MouseDrag(x - origin.mX, y - origin.mY);
    // The drag hook may have released the capture.
    if (m_pCaptureWidget != capture) {
        return true;
    }
    // The captured widget gains and loses its hover as the mouse crosses its edge, while no other
    // widget is entered during the drag.
    if (GetWidgetAtApp(x, y, nullptr, nullptr) == capture) {
        if (m_pOverWidget == nullptr) {
            m_pOverWidget = capture;
            EnterOver(capture);
        }
    } else if (Widget* old = m_pOverWidget) {
        m_pOverWidget = nullptr;
        LeaveOver(old);
    }
    return true;
}

void WidgetManager::MouseExit() {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    // Cleared before the batch ends, or the recheck there could enter a widget at the last
    // position again.
    m_bMouseIn = false;
    if (Widget* old = m_pOverWidget) {
        m_pOverWidget = nullptr;
        LeaveOver(old);
    }
}

void WidgetManager::MouseWheel(int steps) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    // The wheel follows the focus, not the widget under the mouse.
    if (m_pFocusWidget != nullptr) {
        m_pFocusWidget->MouseWheel(steps);
    }
}

bool WidgetManager::KeyChar(char character) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    // Tab with Ctrl held is kept from the focus widget even when m_pDefaultTab is null.
    if (character == kKeyTab && IsKeyDown(kKeyControl)) {
        if (m_pDefaultTab != nullptr) {
            m_pDefaultTab->KeyChar(character);
        }
    } else if (m_pFocusWidget != nullptr) {
        m_pFocusWidget->KeyChar(character);
    }
    return true;
}

bool WidgetManager::KeyDown(int keyCode) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    // The table is updated before the widget is told, so IsKeyDown already answers correctly
    // inside its handler. A code outside the table is still delivered, just not remembered.
    if (keyCode >= 0 && keyCode < kKeyTableSize) {
        m_aKeyDown[keyCode] = true;
    }
    if (m_pFocusWidget != nullptr) {
        m_pFocusWidget->KeyDown(keyCode);
    }
    return true;
}

bool WidgetManager::KeyUp(int keyCode) {
    HoverBatch batch(this);
    m_iLastInputUpdateCount = m_iUpdateCount;
    if (keyCode >= 0 && keyCode < kKeyTableSize) {
        m_aKeyDown[keyCode] = false;
    }
    // Matches KeyChar by keeping the Tab release from the focus widget, but only while Ctrl is
    // still down; if Ctrl goes up first, the release is delivered.
    const bool ctrlTab = keyCode == kKeyTab && IsKeyDown(kKeyControl);
    if (!ctrlTab && m_pFocusWidget != nullptr) {
        m_pFocusWidget->KeyUp(keyCode);
    }
    return true;
}

void WidgetManager::InputFocusLost() {
    if (!m_bHasFocus) {
        return;
    }
    m_iActualDownButtons = 0;
    for (int key = 0; key < kKeyTableSize; ++key) {
        if (!m_aKeyDown[key]) {
            continue;
        }
        m_iLastInputUpdateCount = m_iUpdateCount;
        m_aKeyDown[key] = false;
        const bool ctrlTab = key == kKeyTab && IsKeyDown(kKeyControl);
        // The focus widget is read again for each key, since a KeyUp handler may move the focus.
        if (!ctrlTab && m_pFocusWidget != nullptr) {
            m_pFocusWidget->KeyUp(key);
        }
    }
    // Changed after the key releases but before LostFocus, so that hook already sees the flags of
    // an unfocused application.
    m_bHasFocus = false;
    if (m_pFocusWidget != nullptr) {
        m_pFocusWidget->LostFocus();
    }
}

void WidgetManager::MapMousePoint(int& x, int& y) const { GetMouseMapping().Map(x, y); }

void WidgetManager::UnmapMousePoint(int& x, int& y) const { GetMouseMapping().Unmap(x, y); }

void WidgetManager::SetMouseRects(const Rect& destRect, const Rect& srcRect) {
    // The offset is counted on both sides: a destination 640 wide at x 80 gives a width of 800.
    m_iWidth = destRect.mWidth + 2 * destRect.mX;
    m_iHeight = destRect.mHeight + 2 * destRect.mY;
    m_MouseDestRect = destRect;
    m_MouseSourceRect = srcRect;
}

void WidgetManager::SetFocus(Widget* widget) {
    if (widget == m_pFocusWidget) {
        return;
    }
    if (m_pFocusWidget != nullptr) {
        m_pFocusWidget->LostFocus();
    }
    // A widget outside this tree clears the focus instead of taking it. Without application focus
    // the widget is stored but gets no GotFocus call.
    if (widget != nullptr && widget->m_pManager == this) {
        m_pFocusWidget = widget;
        if (m_bHasFocus) {
            widget->GotFocus();
        }
    } else {
        m_pFocusWidget = nullptr;
    }
}

// Each role is cleared before its farewell hook runs, so code called from the hook no longer finds
// the departing widget there. The hooks still run on it, so the widget must be alive during this
// call.
void WidgetManager::DropWidgetReferences(Widget* widget) {
    if (widget == nullptr) {
        return;
    }
    if (widget == m_pOverWidget) {
        m_pOverWidget = nullptr;
        LeaveOver(widget);
    }
    if (widget == m_pCaptureWidget) {
        m_pCaptureWidget = nullptr;
        const int held = m_iDownButtons;
        ReleaseButtons(widget, held);
        m_iDownButtons = 0;
    }
    if (widget == m_pFocusWidget) {
        m_pFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == m_pBaseModalWidget) {
        m_pBaseModalWidget = nullptr;
    }
}

// Takes hover, capture and focus from widgets below the new base, each only if the layer removes
// the matching flag: a layer that removes just the mouse flag leaves the focus alone.
// m_aModalWayOuts must already hold the new layer's list, as both callers arrange.
void WidgetManager::SetModalBase(Widget* widget, const FlagsMod& belowModalFlagsMod) {
    m_pBaseModalWidget = widget;
    m_BelowModalFlagsMod = belowModalFlagsMod;
    // Without a base nothing lies below it.
    const auto isBelow = [this, widget](const Widget* other) {
        return widget != nullptr && other != nullptr && !IsModalWayOut(other) && IsChildBefore(other, widget);
    };
    const int removed = belowModalFlagsMod.m_iRemoveFlags;
    if ((removed & kWidgetFlagMouse) != 0 && isBelow(m_pOverWidget)) {
        Widget* old = m_pOverWidget;
        m_pOverWidget = nullptr;
        LeaveOver(old);
    }
    if ((removed & kWidgetFlagMouse) != 0 && isBelow(m_pCaptureWidget)) {
        Widget* capture = m_pCaptureWidget;
        m_pCaptureWidget = nullptr;
        ReleaseButtons(capture, m_iDownButtons);
        m_iDownButtons = 0;
    }
    if ((removed & kWidgetFlagFocus) != 0 && isBelow(m_pFocusWidget)) {
        Widget* focus = m_pFocusWidget;
        m_pFocusWidget = nullptr;
        focus->LostFocus();
    }
    // A still mouse now lies over what the layer left live, or over what
    // its closing gave back.
    RecheckMouseOver();
}

bool WidgetManager::IsModalWayOut(const Widget* widget) const {
    return std::find(m_aModalWayOuts.begin(), m_aModalWayOuts.end(), widget) != m_aModalWayOuts.end();
}

void WidgetManager::PushModalLayer(Widget* widget, const FlagsMod& belowModalFlagsMod, std::vector<Widget*> wayOuts) {
    // The focus is saved before SetModalBase can take it away, or closing the layer would have
    // nothing to restore.
    m_aModalLayers.push_back(
        ModalLayer{widget, m_pBaseModalWidget, m_pFocusWidget, m_BelowModalFlagsMod, std::move(m_aModalWayOuts)});
    m_aModalWayOuts = std::move(wayOuts);
    SetModalBase(widget, belowModalFlagsMod);
}

void WidgetManager::PopModalLayer(Widget* widget) {
    if (m_aModalLayers.empty() || m_aModalLayers.back().m_pModalWidget != widget) {
        return;
    }
    // Layers whose modal widget left the tree out of order lost their
    // previous base; they close together with the layer above them.
    for (;;) {
        // Copied, because SetModalBase and GotFocus run hooks that may change the stack, and the
        // entry is popped before the loop decides whether to go on.
        const ModalLayer top = m_aModalLayers.back();
        // With layers A, B, C and B's widget gone, C's previous base is null, so B's entry closes
        // too; its previous base A is present and ends the loop.
        const bool done = top.m_pPrevBaseModalWidget != nullptr || m_aModalLayers.size() == 1;
        m_aModalWayOuts = top.m_aPrevWayOuts;
        SetModalBase(top.m_pPrevBaseModalWidget, top.m_PrevBelowModalFlagsMod);
        // The old focus returns only if nothing holds the focus now, so a widget focused in the
        // meantime keeps it.
        if (m_pFocusWidget == nullptr && top.m_pPrevFocusWidget != nullptr) {
            m_pFocusWidget = top.m_pPrevFocusWidget;
            m_pFocusWidget->GotFocus();
        }
        // Checked again because the hooks run above may have emptied the stack, and popping an
        // empty vector is undefined.
        if (!m_aModalLayers.empty()) {
            m_aModalLayers.pop_back();
        }
        if (done || m_aModalLayers.empty()) {
            return;
        }
    }
}

}  // namespace Glim
