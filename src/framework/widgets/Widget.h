#pragma once

// The base of every visible element: stock controls, the game's cursor and
// every engine widget. Adds visibility, enabling, focus and mouse state, a
// colour table, hit-rectangle insets, Tab links and the event hooks the
// manager calls. Every mouse point given to a widget is relative to its own
// top-left corner.
//
// Ownership: a widget does not own its children and does not unlink itself
// from its parent when destroyed; remove it first (the manager's tree holds
// raw pointers). Deletion from inside an event handler goes through the
// application's deferred deletion.
//
// Thread: main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "framework/widgets/WidgetContainer.h"
#include "graphics/Rect.h"

namespace Glim {

class Font;
class Image;

// Click codes passed to the manager and to widgets.
inline constexpr int kClickLeft = 1;
inline constexpr int kClickLeftDouble = 2;
inline constexpr int kClickRight = -1;
inline constexpr int kClickRightDouble = -2;
inline constexpr int kClickMiddle = 3;

// Button 0 left, 1 right, 2 middle, and the click count of a click code.
int ClickCodeButton(int clickCode);
int ClickCodeCount(int clickCode);

// Key codes the tree reacts to.
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyShift = 16;
inline constexpr int kKeyControl = 17;

// Insets that shrink the inner (hit) rectangle.
struct Insets {
    int m_iLeft = 0;
    int m_iTop = 0;
    int m_iRight = 0;
    int m_iBottom = 0;
};

class Widget : public WidgetContainer {
public:
    Widget();
    ~Widget() override;

    // Virtual operations, continuing the container's slots in order.

    // The parent moved this widget in its child order.
    virtual void OrderChanged();
    virtual void SetVisible(bool visible);
    // Replace the table with `count` entries {r, g, b, a} (or {r, g, b} and
    // alpha 255).
    virtual void SetColorsRGBA(const int (*colors)[4], int count);
    virtual void SetColorsRGB(const int (*colors)[3], int count);
    // Grows the table with opaque black up to `index`. A negative index is
    // ignored.
    virtual void SetColor(int index, const Color& color);
    // Entry `index`, or `fallback` when the index is outside the table
    // (negative included).
    virtual Color GetColorOr(int index, const Color& fallback) const;
    // Entry `index`, or a shared opaque black when outside the table.
    virtual const Color& GetColor(int index) const;
    virtual void SetDisabled(bool disabled);
    // Asks the application for the finger cursor (true) or the normal one.
    virtual void RequestCursor(bool finger);
    virtual void ResizeToRect(const Rect& rect);
    // Marks the old and the new area; nothing when nothing changes.
    virtual void Resize(float x, float y, int width, int height);
    virtual void Move(float x, float y);
    virtual bool WantsFocus();
    virtual void DrawOverlayPass(Graphics& graphics, int priority);
    virtual void DrawOverlay(Graphics& graphics);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char character);
    // Tab and Shift+Tab follow the Tab links.
    virtual void KeyDown(int keyCode);
    virtual void KeyUp(int keyCode);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    // button 0 left, 1 right, 2 middle.
    virtual void MouseDown(int x, int y, int button, int clickCount);
    virtual void MouseDownCode(int x, int y, int clickCode);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    virtual void MouseUpCode(int x, int y, int clickCode);
    virtual void MouseUpAt(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int steps);
    // Shape test inside the inner rectangle; true here.
    virtual bool HitTest(int x, int y);
    // The text centred in the widget's width at baseline y, in the shadow
    // colour at (x + offset) first; returns the area drawn.
    virtual Rect DrawCenteredLineShadowed(Graphics& graphics, int y, std::string_view text, const Color& textColor,
                                          const Color& shadowColor, const Point& offset);
    // The text centred in the widget's width at baseline y, in the context's
    // colour; returns the area drawn.
    virtual Rect DrawCenteredLine(Graphics& graphics, int y, std::string_view text);
    // The drawing context's DrawColoredText with colour codes on for the call.
    virtual int DrawTextRun(Graphics& graphics, std::string_view text, int x, int y, float angle, int width,
                            int justification, bool draw, int offset, int length);
    // The drawing context's DrawWrappedText with colour codes on; returns the height.
    virtual int DrawWrappedText(Graphics& graphics, const Rect& rect, std::string_view text, int lineSpacing,
                                int justification);
    virtual int GetWrappedTextHeight(Graphics& graphics, int width, std::string_view text, int lineSpacing);
    // Decimal digits of a non-negative number (1 for 0 to 9).
    virtual int CountDigits(int number);
    // `strip` holds the digits 0 to 9 side by side; each digit is cut from it
    // by clipping. `spacing` is added between digits.
    virtual void DrawNumberFromDigitStrip(Graphics& graphics, int number, int x, int y, Image* strip, int spacing);
    // x <= px < x + width and y <= py < y + height, in the parent's coordinates.
    virtual bool ContainsPoint(int x, int y);
    // The hit rectangle in the parent's coordinates: offset, position and insets.
    virtual Rect GetInnerRect();
    virtual std::string GetName();
    // Where the parent draws this widget; the scale is 1 here.
    virtual void GetDrawPosition(float* x, float* y, float* scale);
    virtual bool IsClickable();

    // Appends {this, priority} to the manager's overlay queue (during a draw).
    void QueueOverlay(int priority);

    // Fields, after the container's.
    bool m_bVisible = true;
    bool m_bMouseVisible = true;   // the widget itself can be hit; its children either way
    bool m_bDisabled = false;
    bool m_bHasFocus = false;
    bool m_bIsDown = false;        // kept by the manager
    bool m_bIsOver = false;        // kept by the manager
    bool m_bSeeThrough = false;    // never an opaque backdrop in the overlap marking
    bool m_bOnMouseLayer = false;  // kept by the manager: drawn on its mouse layer, not in its place
    std::vector<Color> m_aColors;
    Insets m_Insets;
    bool m_bShowsFinger = false;
    bool m_bWantsFocus = false;
    Widget* m_pTabPrevious = nullptr;
    Widget* m_pTabNext = nullptr;
};

}  // namespace Glim
