#pragma once

// The root of the widget tree. The application owns exactly one and hands it
// every input event, its update ticks and its draws; the manager keeps the
// mouse position, the hover, capture and focus widgets, the key table and
// the stack of modal layers, and gives each event to the right widget in
// that widget's own coordinates.
//
// Ownership: the manager owns none of its widgets; its destructor only
// unlinks the top-level children. It borrows the application (may be null:
// then no hooks run, GetWidgetAt is FindWidgetAt and the screen scale is 1)
// and the draw image.
//
// Thread: main thread only. The window procedure only queues messages; the
// application calls the manager from its loop.

#include <cstdint>
#include <vector>

#include "framework/widgets/WidgetContainer.h"
#include "graphics/DirtyRegion.h"
#include "framework/widgets/MouseMapping.h"
#include "graphics/Rect.h"

namespace Glim {

class GlimAppBase;
class Graphics;
class Image;
class Widget;

inline constexpr int kNoOverlayPriority = 2147483647;
inline constexpr int kKeyTableSize = 255;  // key codes 0 to 254

// Button bits of the held-button masks.
inline constexpr int kButtonBitLeft = 1;
inline constexpr int kButtonBitRight = 2;
inline constexpr int kButtonBitMiddle = 4;

// The button bit of a click code.
int ClickCodeButtonBit(int clickCode);

struct OverlayEntry {
    Widget* m_pWidget = nullptr;
    int m_iPriority = 0;
};

struct ModalLayer {
    Widget* m_pModalWidget = nullptr;
    Widget* m_pPrevBaseModalWidget = nullptr;  // cleared when that widget leaves the tree
    Widget* m_pPrevFocusWidget = nullptr;      // cleared when that widget leaves the tree
    FlagsMod m_PrevBelowModalFlagsMod;
    std::vector<Widget*> m_aPrevWayOuts;       // a widget leaving the tree leaves the list
};

class WidgetManager : public WidgetContainer {
public:
    explicit WidgetManager(GlimAppBase* app);
    // Removes every top-level child (deleting none).
    ~WidgetManager() override;

    // --- Called by the application. ---

    // One update of the tree; returns the manager's dirty flag.
    bool UpdateTick();
    bool UpdateTickFraction(float fraction);
    // Draws the frame's dirty region into the draw image: within each of
    // its rectangles, the tree from the bottom up and its queued overlays,
    // then what the application paints over them and the mouse layer.
    // True when anything was drawn; GetDrawnRegion() then tells where.
    bool DrawDirtyWidgets();
    // Where the last DrawDirtyWidgets drew (draw-image pixels): the only
    // part of the frame that changed since the one before.
    const DirtyRegion& GetDrawnRegion() const { return m_DrawnRegion; }

    // The region: every widget whose look changes reports, through its
    // first mark of a frame, the rectangle it was drawn in, and is drawn
    // within that rectangle and the one it takes up at the next draw
    // (DrawDirtyWidgets works both out). Marking a widget is the one way
    // to have it drawn again; what changes the pixels in other ways adds
    // the rectangle itself (AddDirtyRect).

    // Called by the first mark of a widget's change (WidgetContainer).
    void NoteLookChange(WidgetContainer* node);
    // The widget left the tree: nothing is due for it at the next draw.
    void ForgetLookChange(WidgetContainer* node);
    // A rectangle of the draw image to draw again at the next draw.
    void AddDirtyRect(const Rect& rect);
    // Every widget is drawn again at the next draw, over the whole image.
    void MarkEverythingDirty() override;
    // The rectangle of the draw image that `node`'s drawing, with what hangs
    // from it, can reach where the tree stands now; empty when none of it
    // is drawn (hidden, or out of the tree): exactly the clip its drawing
    // gets, and no wider, since its drawing keeps within that clip.
    Rect FootprintOf(const WidgetContainer* node) const;

    // What follows the mouse (the pointer, what it carries, what rides with
    // it), in drawing order; the list replaces the last. These widgets are
    // drawn last and whole: over the tree, its overlays and what the
    // application paints over it, clipped by neither their ancestors nor
    // their layers, and not at their place in the tree. A widget leaving
    // the tree leaves the list.
    void SetMouseLayer(const std::vector<Widget*>& widgets);
    const std::vector<Widget*>& GetMouseLayer() const { return m_aMouseLayer; }
    void LeaveMouseLayer(Widget* widget);

    // Mouse points are in the tree's coordinates (see MapMousePoint). The
    // results are always true. An event, like an update tick, is one hover
    // batch: what its handlers change (a box closed and the next opened,
    // a cover hidden and a layer opened) is looked at once, after it, so
    // nothing that lay beneath both is entered on the way.
    bool MouseDown(int x, int y, int clickCode);
    bool MouseUp(int x, int y, int clickCode);
    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    void MouseExit();
    void MouseWheel(int steps);
    bool KeyChar(char character);
    bool KeyDown(int keyCode);
    bool KeyUp(int keyCode);
    // The application lost input focus: held keys are released to the focus
    // widget, which gets LostFocus and stays the focus widget.
    void InputFocusLost();

    // Window point to tree point, integer arithmetic, truncating.
    void MapMousePoint(int& x, int& y) const;
    // Tree point to a window point that maps near it.
    void UnmapMousePoint(int& x, int& y) const;
    MouseMapping GetMouseMapping() const { return MouseMapping{m_MouseSourceRect, m_MouseDestRect}; }
    // Sets the mapping; the manager's size becomes the destination size
    // plus twice its offset.
    void SetMouseRects(const Rect& destRect, const Rect& srcRect);

    // `wayOuts`: widgets below the layer that keep the mouse while it is on
    // top (a menu's back button that leaves the page above it). Each must
    // hang beside the layer's widget or one of its ancestors.
    void PushModalLayer(Widget* widget, const FlagsMod& belowModalFlagsMod, std::vector<Widget*> wayOuts = {});
    // Closes the layer of `widget` when it is the top one; layers below
    // whose modal widget already left the tree close with it.
    void PopModalLayer(Widget* widget);
    void SetModalBase(Widget* widget, const FlagsMod& belowModalFlagsMod);
    // Sends `widget` a release for each button bit of `buttonMask` at the
    // last mouse position. Callers clear capture and held buttons.
    void ReleaseButtons(Widget* widget, int buttonMask);

    // The widget under a tree point with the current flags; null when none
    // or disabled. Any out pointer may be null.
    Widget* FindWidgetAt(int x, int y, int* localX, int* localY);
    // A press at the tree point reaches nothing of the modal layer on top
    // (no widget in front of its base, none it leaves live): the layer
    // holds it. False without a modal layer.
    bool IsHeldByModalLayer(int x, int y);
    // Draws the queued overlay passes of priority below `priorityLimit`, in
    // ascending priority. Only during a draw.
    void FlushOverlays(int priorityLimit);
    // Re-evaluates the hover widget after the tree changed. Inside a hover
    // batch it only notes that the batch's end must do it.
    void RecheckMouseOver();
    // A batch of tree changes (a layout load adds and moves hundreds of
    // widgets): the hover is evaluated once, when the outermost batch ends,
    // instead of after every change. What is hovered after the batch is what
    // the changes one by one would have left; widgets that were under the
    // mouse only on the way see no enter or leave. Hooks that call
    // TrackMouse directly (a widget enabled under the mouse) still run at
    // once. Nests; use HoverBatch.
    void BeginHoverBatch();
    void EndHoverBatch();
    // Hover tracking at a tree point, as for a real mouse move.
    void TrackMouse(int x, int y);

    void SetFocus(Widget* widget) override;
    void DropWidgetReferences(Widget* widget) override;

    // The widget flags, changed by the lost-focus change while the
    // application lacks focus. Every hit test of the manager uses them.
    int GetCurrentFlags() const;
    bool IsKeyDown(int keyCode) const;
    // Whether `widget` is a way out of the top modal layer.
    bool IsModalWayOut(const Widget* widget) const;

    // Another image holds none of the frame: the next draw is whole.
    void SetDrawImage(Image* image);
    Image* GetDrawImage() const { return m_pDrawImage; }

    // Fields.
    Widget* m_pDefaultTab = nullptr;        // gets a Tab character typed with Ctrl held
    Graphics* m_pCurrentGraphics = nullptr; // only while DrawDirtyWidgets runs
    GlimAppBase* m_pApp = nullptr;
    Image* m_pDrawImage = nullptr;          // not owned; the display's screen image
    Widget* m_pPopupWidget = nullptr;       // removed when a press falls outside it
    std::vector<OverlayEntry> m_aOverlays;
    int m_iMinOverlayPriority = kNoOverlayPriority;
    bool m_bHasFocus = true;                // the application window has input focus
    Widget* m_pFocusWidget = nullptr;
    Widget* m_pCaptureWidget = nullptr;
    Widget* m_pOverWidget = nullptr;
    Widget* m_pBaseModalWidget = nullptr;
    FlagsMod m_LostFocusFlagsMod;
    FlagsMod m_BelowModalFlagsMod;
    FlagsMod m_DefaultBelowModalFlagsMod{0, kWidgetFlagMouse | kWidgetFlagFocus};
    std::vector<ModalLayer> m_aModalLayers;  // last = top layer
    std::vector<Widget*> m_aModalWayOuts;    // of the top layer
    Rect m_MouseDestRect;
    Rect m_MouseSourceRect;
    bool m_bMouseIn = false;
    int m_iLastMouseX = 0;
    int m_iLastMouseY = 0;
    int m_iDownButtons = 0;        // delivered to the capture widget, not yet released
    int m_iActualDownButtons = 0;  // reported down, delivered or not
    int m_iLastInputUpdateCount = 0;
    bool m_aKeyDown[kKeyTableSize] = {};
    int m_iLastDownButtonId = 0;   // 1 left, -1 right, 2 middle
    int m_iWidgetFlags = kWidgetFlagsDefault;
    int m_iHoverBatchDepth = 0;
    bool m_bHoverRecheckDue = false;  // a change inside the open batch asked for it
    std::vector<Widget*> m_aMouseLayer;
    int m_iMarkDepth = 0;                        // marks running; the outermost tells (WidgetContainer)
    DirtyRegion m_DirtyRegion;                   // draw-image pixels to draw at the next draw
    bool m_bWholeDirty = false;                  // m_DirtyRegion covers the whole image
    std::vector<WidgetContainer*> m_aLookChanged;  // where each is drawn now is due at the next draw
    DirtyRegion m_DrawnRegion;
    Rect m_DrawBounds;  // of the draw image when it was given, or last drawn
    uint32_t m_iDrawSerial = 0;  // counts the draws that drew anything

private:
    FlagState MakeFlagState() const;
    // `widget` and its subtree where the tree would put it, into `graphics`
    // at window coordinates; nothing when it or an ancestor is hidden or it
    // hangs outside the tree.
    void DrawAtItsPlace(Widget* widget, Graphics& graphics);
    // Draws everything within `clip` (draw-image pixels); true when any
    // widget's drawing reached into it.
    bool DrawWithin(const Rect& clip);
    // The draw image's rectangle as last seen (the image is read only
    // while it is drawn into).
    Rect ImageBounds() const;
    // The widgets below `node` whose drawing its rectangle does not bound:
    // those on the mouse layer and those that ignore their parents' clip.
    void NoteUnboundedBelow(const WidgetContainer* node);
    // Sets m_bHoldsUnclipped on the widgets that ignore the clip and on
    // what holds them, listing them in `holders`; true when `node` is one.
    static bool NoteUnclippedHolders(WidgetContainer& node, std::vector<WidgetContainer*>& holders);
    void LeaveOver(Widget* widget);
    void EnterOver(Widget* widget);
    Widget* GetWidgetAtApp(int x, int y, int* localX, int* localY);
};

// Holds the hover evaluation of `manager` (may be null: nothing) for its
// lifetime; see WidgetManager::BeginHoverBatch.
class HoverBatch {
public:
    explicit HoverBatch(WidgetManager* manager) : m_pManager(manager) {
        if (m_pManager != nullptr) {
            m_pManager->BeginHoverBatch();
        }
    }
    ~HoverBatch() {
        if (m_pManager != nullptr) {
            m_pManager->EndHoverBatch();
        }
    }
    HoverBatch(const HoverBatch&) = delete;
    HoverBatch& operator=(const HoverBatch&) = delete;

private:
    WidgetManager* m_pManager;
};

}  // namespace Glim
