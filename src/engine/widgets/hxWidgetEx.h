#pragma once

// hxWidgetEx<T> makes a framework widget class T an engine widget: one object
// is a node of the framework's tree and an hxWidget with named properties. It
// keeps the engine state every widget shares (name, parent, class, table,
// Left, Top, Layer, editor flags), places the framework widget by Left, Top
// and the parallax layer, sends mouse events to the editor (editor mode) or
// to the game-side hooks the widget classes override, draws the editor's
// selection marks and runs the editor commands addressed to widgets. Every
// handler calls T's own version first, so a stock control does its work in
// editor mode too.
//
// Widget classes implement GetPropertyAt and SetPropertyAt; the rows every
// class shares ("Top", "Left", "Width", "Height", "zOrder", "Visible",
// "Layer", "IgnoreMouseClicks") go through SetCommonProperty and
// GetCommonProperty.
//
// Ownership: the layout manager owns the widget; the parent is borrowed. The
// destructor leaves the tree through the framework's current parent link,
// never through the engine parent, which may be destroyed in the same
// deferred batch. Thread: main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxMessageHub.h"
#include "engine/core/hxPropertySetters.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/system/Clock.h"
#include "storage/Common.h"

namespace Glim {
class Checkbox;
class EditWidget;
class ListWidget;
class Slider;
}

// How long a newly selected widget flashes, in milliseconds.
inline constexpr uint32_t hxSelectFlashMs = 150;

// The rows every class handles alike.
enum class hxCommonRow { None, Top, Left, Width, Height, ZOrder, Visible, Layer, IgnoreMouseClicks };
hxCommonRow hxCommonRowOf(const char* propertyName);

template <class T>
class hxWidgetEx : public T, public hxWidget {
public:
    // T is built from `args`; `table` is the class's table (static).
    template <class... Args>
    hxWidgetEx(const hxWidgetCreateInfo& info, const hxPropertyTable* table, Args&&... args)
        : T(std::forward<Args>(args)...),
          m_sName(info.name != nullptr ? info.name : ""),
          m_pProperties(table),
          m_sClassName(info.className != nullptr ? info.className : ""),
          m_pParentWidget(info.parent),
          m_dwSelectTime(Platform::TickCount() - 10000u)
    {
        T::m_bTranslucent = true;
    }

    ~hxWidgetEx() override
    {
        if (T::m_pParent != nullptr)
            T::m_pParent->RemoveChild(this);
    }

    // --- hxWidget. ---
    float GetLeft() override { return m_fLeft; }
    float GetTop() override { return m_fTop; }
    int GetWidth() override { return T::m_iWidth; }
    int GetHeight() override { return T::m_iHeight; }
    float GetLayerOffsetX() override
    {
        return g_pLayoutManager != nullptr ? g_pLayoutManager->GetLayerOffsetX(PlacementLayer()) : 0.0f;
    }
    float GetLayerOffsetY() override
    {
        return g_pLayoutManager != nullptr ? g_pLayoutManager->GetLayerOffsetY(PlacementLayer()) : 0.0f;
    }
    void SetLeft(float left) override
    {
        m_fLeft = left;
        ApplyPosition();
    }
    void SetTop(float top) override
    {
        m_fTop = top;
        ApplyPosition();
    }
    void SetEditorSelection(int mode) override;
    int HandleEditorCommand(hxEditorMessage* message, int flags, const char* name) override;
    const char* GetClassName() override { return m_sClassName.c_str(); }
    // Serves Glim::Widget::GetName as well.
    std::string GetName() override { return m_sName; }
    hxWidget* GetParent() override { return m_pParentWidget; }
    Glim::Widget* GetGlimWidget() override { return this; }
    void ApplyPosition() override
    {
        T::Move(m_fLeft + GetLayerOffsetX() + static_cast<float>(hxScreenMarginX()), m_fTop + GetLayerOffsetY());
    }
    // Serves Glim::Widget::GetDrawPosition as well.
    void GetDrawPosition(float* x, float* y, float* scale) override;
    const hxPropertyTable* GetPropertyTable() override { return m_pProperties; }
    void SetName(const std::string& name) override { m_sName = name; }
    void SetParent(hxWidget* parent) override { m_pParentWidget = parent; }
    bool IsEditorSelected() override { return m_bSelected; }
    void SetEditorHidden(bool hidden) override { m_bEditorHidden = hidden; }
    void SetEditorFrozen(bool frozen) override { m_bEditorFrozen = frozen; }
    bool IsEditorHidden() override { return m_bEditorHidden; }
    bool IsEditorFrozen() override { return m_bEditorFrozen; }

    // --- Framework operations. ---
    void Draw(Glim::Graphics& graphics) override;
    void DrawOverlay(Glim::Graphics& graphics) override;
    void MouseEnter() override
    {
        T::MouseEnter();
        m_bHovered = true;
        OnMouseEnter();
    }
    void MouseLeave() override
    {
        T::MouseLeave();
        m_bHovered = false;
        OnMouseLeave();
    }
    void MouseMove(int x, int y) override
    {
        T::MouseMove(x, y);
        OnMouseMove(x, y);
    }
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // --- The adapter's own operations. ---

    // Answers message 4: reports itself (message 20) when the rectangle
    // overlaps it with positive area. Always 0, so every widget is asked.
    virtual int ReportIfInRect(const hxEditorMessage* message);
    virtual void SetWidth(int width) { T::Resize(T::m_fX, T::m_fY, width, T::m_iHeight); }
    virtual void SetHeight(int height) { T::Resize(T::m_fX, T::m_fY, T::m_iWidth, height); }
    // Narrows the clip to the widget's layer rectangle, which lies in window
    // coordinates at every depth of the tree; a "Layer" outside 0..13 has
    // the default rectangle.
    virtual void ClipToLayer(Glim::Graphics& graphics);
    virtual void DrawContent(Glim::Graphics& /*graphics*/) {}
    virtual void DrawOverlayContent(Glim::Graphics& /*graphics*/) {}
    virtual void OnClick(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseDrag(int /*x*/, int /*y*/) {}
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnMouseUp(int /*x*/, int /*y*/, int /*button*/, int /*clickCount*/) {}

    bool IsHovered() const { return m_bHovered; }
    int GetLayer() const { return m_iLayer; }

protected:
    // The shared rows by index: true when `index` is one of them (and it was
    // set or read), false for every other row.
    bool SetCommonProperty(int index, const char* text, int flags);
    bool GetCommonProperty(int index, std::string& text);

    // Message 20 about this widget.
    void DescribeSelf();

    // The clip of a widget told not to be clipped ("NoClipping"): as far as
    // the part of the frame being drawn reaches, or far beyond any screen
    // outside the manager's draw.
    void OpenClip(Glim::Graphics& graphics)
    {
        const Glim::Graphics* frame = T::m_pManager != nullptr ? T::m_pManager->m_pCurrentGraphics : nullptr;
        graphics.mClipRect = frame != nullptr ? frame->mClipRect : Glim::Rect(-10000, -10000, 20000, 20000);
    }

    // "Layer" as a layer index for placement: taken as unsigned and capped
    // at 13, so a negative layer uses layer 13. Classes keep "Layer" in
    // m_iLayer (SetCommonProperty does), which is what GetInt("Layer")
    // reads; a class without the row stays on layer 0.
    int PlacementLayer() const
    {
        const unsigned layer = static_cast<unsigned>(m_iLayer);
        return static_cast<int>(layer < 13u ? layer : 13u);
    }

    std::string m_sName;
    bool m_bSelected = false;
    bool m_bEditorFrozen = false;
    bool m_bEditorHidden = false;
    const hxPropertyTable* m_pProperties;
    std::string m_sClassName;
    hxWidget* m_pParentWidget;
    bool m_bDragging = false;
    int m_iDragX = 0;
    int m_iDragY = 0;
    bool m_bHovered = false;
    int m_iLayer = 0;
    float m_fLeft = 0;
    float m_fTop = 0;
    uint32_t m_dwSelectTime;

private:
    template <class Message>
    void FillMouseMessage(Message& message, int x, int y, int button, int clickCount);
    // A change of what a click can reach: the mouse may stand over another
    // widget now.
    void RecheckHover()
    {
        if (T::m_pManager != nullptr)
            T::m_pManager->RecheckMouseOver();
    }
};

// --- Definitions. ---

template <class T>
void hxWidgetEx<T>::SetEditorSelection(int mode)
{
    const bool was = m_bSelected;
    if (mode == 0)
        m_bSelected = false;
    else if (mode == 1)
        m_bSelected = true;
    else if (mode == 2)
        m_bSelected = !m_bSelected;
    if (m_bSelected == was)
        return;
    const std::string name = m_sName;
    if (m_bSelected) {
        hxMsgSelected message;
        message.widgetName = name.c_str();
        hxSendMessage(&message, hxDeliverEveryone, nullptr);
        m_dwSelectTime = Platform::TickCount();
    } else {
        hxMsgDeselected message;
        message.widgetName = name.c_str();
        hxSendMessage(&message, hxDeliverEveryone, nullptr);
    }
}

template <class T>
void hxWidgetEx<T>::DescribeSelf()
{
    const std::string name = m_sName;
    const std::string parentName = m_pParentWidget != nullptr ? m_pParentWidget->GetName() : std::string();
    hxMsgWidgetInfo message;
    message.widgetName = name.c_str();
    message.parentName = m_pParentWidget != nullptr ? parentName.c_str() : nullptr;
    message.selected = m_bSelected;
    message.hidden = m_bEditorHidden;
    message.frozen = m_bEditorFrozen;
    message.zOrder = static_cast<uint8_t>(T::m_iZOrder & 0xFF);
    hxSendMessage(&message, hxDeliverEveryone, nullptr);
}

template <class T>
int hxWidgetEx<T>::ReportIfInRect(const hxEditorMessage* message)
{
    if (hxIsEditorMode() && (m_bEditorFrozen || m_bEditorHidden))
        return 0;
    const auto* rect = static_cast<const hxMsgReportInRect*>(message);
    const int64_t px = hxFloatToInt(T::m_fX);
    const int64_t py = hxFloatToInt(T::m_fY);
    if (int64_t{rect->x} + rect->width > px && int64_t{rect->y} + rect->height > py &&
        rect->x < px + T::m_iWidth && rect->y < py + T::m_iHeight)
        DescribeSelf();
    return 0;
}

template <class T>
int hxWidgetEx<T>::HandleEditorCommand(hxEditorMessage* message, int /*flags*/, const char* /*name*/)
{
    switch (message->code) {
    case hxMsg_ReportInRect:
        return ReportIfInRect(message);
    case hxMsg_MoveBy: {
        if (hxIsEditorMode() && (m_bEditorFrozen || m_bEditorHidden))
            return 0;
        const auto* move = static_cast<const hxMsgMoveBy*>(message);
        const int left = m_pProperties->Find("Left");
        const int top = m_pProperties->Find("Top");
        if (left >= 0)
            SetPropertyAt(left, hxFormatFloat(GetLeft() + static_cast<float>(move->dx)).c_str(), 0);
        if (top >= 0)
            SetPropertyAt(top, hxFormatFloat(GetTop() + static_cast<float>(move->dy)).c_str(), 0);
        return 0;
    }
    case hxMsg_Select:
        SetEditorSelection(static_cast<const hxMsgSelect*>(message)->mode);
        return 0;
    case hxMsg_ReportProperties: {
        const int count = m_pProperties->GetCount();
        for (int i = 0; i < count; ++i) {
            hxMsgPropertyInfo info;
            info.propertyName = m_pProperties->GetRows()[i].name;
            info.type = m_pProperties->GetRows()[i].type;
            GetPropertyAt(i, info.value);
            hxSendMessage(&info, hxDeliverEveryone, nullptr);
        }
        return 0;
    }
    case hxMsg_SetProperty: {
        const auto* set = static_cast<const hxMsgSetProperty*>(message);
        SetProperty(set->propertyName, set->text != nullptr ? set->text : "", set->flags);
        return 0;
    }
    case hxMsg_ReportSelf:
        DescribeSelf();
        return 0;
    case hxMsg_DeleteSelf:
        // The manager defers the destruction; the name is copied because the
        // widget gives up its registry entry on the way.
        if (g_pLayoutManager != nullptr) {
            const std::string name = m_sName;
            g_pLayoutManager->DeleteWidget(name.c_str());
        }
        return 0;
    case hxMsg_SetHidden:
        m_bEditorHidden = static_cast<const hxMsgSetHidden*>(message)->value != 0;
        if (m_bEditorHidden)
            SetEditorSelection(0);
        return 0;
    case hxMsg_SetFrozen:
        m_bEditorFrozen = static_cast<const hxMsgSetFrozen*>(message)->value != 0;
        if (m_bEditorFrozen)
            SetEditorSelection(0);
        return 0;
    case hxMsg_QueryInt: {
        auto* query = static_cast<hxMsgQueryInt*>(message);
        if (query->propertyName != nullptr)
            query->value = GetInt(query->propertyName);
        return 0;
    }
    default:
        return 0;
    }
}

template <class T>
void hxWidgetEx<T>::GetDrawPosition(float* x, float* y, float* scale)
{
    float centerX = 0;
    float centerY = 0;
    float zoom = 1.0f;
    float offsetsX[16] = {};
    float offsetsY[16] = {};
    Glim::GlimAppBase* app = g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
    if (app != nullptr)
        app->GetScreenTransform(&centerX, &centerY, &zoom, offsetsX, offsetsY);

    float drawX = T::m_fOffsetX + T::m_fX;
    float drawY = T::m_fOffsetY + T::m_fY;
    if (m_iLayer >= 0 && m_iLayer < 16) {
        drawX += offsetsX[m_iLayer];
        drawY += offsetsY[m_iLayer];
    }
    float drawScale = 1.0f;
    if (m_iLayer == 0) {
        const float halfWidth = static_cast<float>(T::m_iWidth / 2);
        const float halfHeight = static_cast<float>(T::m_iHeight / 2);
        drawX = (drawX + halfWidth - centerX) * zoom + centerX - halfWidth;
        drawY = (drawY + halfHeight - centerY) * zoom + centerY - halfHeight;
        drawScale = zoom;
    }
    if (x != nullptr)
        *x = drawX;
    if (y != nullptr)
        *y = drawY;
    if (scale != nullptr)
        *scale = drawScale;
}

template <class T>
void hxWidgetEx<T>::ClipToLayer(Glim::Graphics& graphics)
{
    // What follows the mouse is drawn whole wherever the mouse takes it.
    if (T::m_bOnMouseLayer)
        return;
    float x = 0;
    float y = 0;
    float scale = 1.0f;
    GetDrawPosition(&x, &y, &scale);
    // The translation holds every ancestor's place as well: the draw
    // position of each one below the top level, and the top-level widget's
    // own place (the manager's child, or a detached root: the one whose
    // parent is no widget), where the manager draws it. Taking them out too
    // puts the layer rectangle in window coordinates at any depth.
    for (Glim::Widget* ancestor = dynamic_cast<Glim::Widget*>(T::m_pParent); ancestor != nullptr;) {
        Glim::Widget* above = dynamic_cast<Glim::Widget*>(ancestor->m_pParent);
        if (above == nullptr) {
            x += ancestor->m_fX;
            y += ancestor->m_fY;
            break;
        }
        float ancestorX = 0;
        float ancestorY = 0;
        ancestor->GetDrawPosition(&ancestorX, &ancestorY, nullptr);
        x += ancestorX;
        y += ancestorY;
        ancestor = above;
    }
    x -= static_cast<float>(hxScreenMarginX());
    hxRect layer = hxLayoutManager::kDefaultLayerRect;
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->GetLayerRect(&layer, m_iLayer);
    const Glim::Rect clip(
        hxFloatToInt(static_cast<float>(layer.mX - hxFloatToInt(x)) + graphics.mTransX),
        hxFloatToInt(static_cast<float>(layer.mY - hxFloatToInt(y)) + graphics.mTransY),
        hxFloatToInt(static_cast<float>(layer.mWidth) * scale), hxFloatToInt(static_cast<float>(layer.mHeight) * scale));
    Glim::Rect narrowed = graphics.mClipRect.Intersection(clip);
    if (narrowed.mWidth <= 0 || narrowed.mHeight <= 0)
        narrowed = Glim::Rect();
    graphics.mClipRect = narrowed;
}

template <class T>
void hxWidgetEx<T>::Draw(Glim::Graphics& graphics)
{
    T::Draw(graphics);
    const bool editorMode = hxIsEditorMode();
    if (!(m_bEditorHidden && editorMode)) {
        DrawContent(graphics);
        if (Platform::TickCount() - m_dwSelectTime < hxSelectFlashMs) {
            graphics.mColor = Glim::Color(128, 128, 128, 128);
            graphics.FillRect(0, 0, T::m_iWidth, T::m_iHeight);
        }
    }
    if (editorMode && m_bSelected)
        T::QueueOverlay(255);
}

template <class T>
void hxWidgetEx<T>::DrawOverlay(Glim::Graphics& graphics)
{
    DrawOverlayContent(graphics);
    if (m_bSelected) {
        graphics.mColor = Glim::Color(255, 0, 255, 255);
        graphics.DrawRect(0, 0, T::m_iWidth - 1, T::m_iHeight - 1);
    }
    hxAnimationHooks* animations = hxGetAnimationHooks();
    if (animations == nullptr || !animations->IsMotionPathShown())
        return;
    const std::vector<hxMotionPoint> path = animations->GetMotionPath(m_sName);
    if (path.empty())
        return;
    // Path points are in the parent's coordinates and may lie anywhere on
    // the screen.
    if (graphics.mDestImage != nullptr)
        graphics.mClipRect = Glim::Rect(0, 0, graphics.mDestImage->GetWidth(), graphics.mDestImage->GetHeight());
    if (T::m_pManager != nullptr && T::m_pManager->m_pCurrentGraphics != nullptr)
        graphics.mClipRect = graphics.mClipRect.Intersection(T::m_pManager->m_pCurrentGraphics->mClipRect);
    graphics.mTransX -= T::m_fX;
    graphics.mTransY -= T::m_fY;
    graphics.mColor = Glim::Color(255, 0, 255, 255);
    for (size_t i = 1; i < path.size(); ++i)
        graphics.DrawLine(hxFloatToInt(path[i - 1].x), hxFloatToInt(path[i - 1].y), hxFloatToInt(path[i].x),
                          hxFloatToInt(path[i].y));
    for (const hxMotionPoint& point : path) {
        const int x = hxFloatToInt(point.x);
        const int y = hxFloatToInt(point.y);
        graphics.mColor = point.isKey ? Glim::Color(0, 255, 0, 255) : Glim::Color(255, 255, 255, 255);
        graphics.DrawRect(x - 1, y - 1, 2, 2);
        if (point.isKey && point.isHold)
            graphics.DrawRect(x - 2, y - 2, 4, 4);
    }
}

template <class T>
template <class Message>
void hxWidgetEx<T>::FillMouseMessage(Message& message, int x, int y, int button, int clickCount)
{
    message.x = hxFloatToInt(T::m_fX + static_cast<float>(x));
    message.y = hxFloatToInt(T::m_fY + static_cast<float>(y));
    message.button = button;
    message.clickCount = clickCount;
    message.ctrlDown = hxIsCtrlDown();
    message.layoutX = hxFloatToInt(m_fLeft + static_cast<float>(x) + 0.5f);
    message.layoutY = hxFloatToInt(m_fTop + static_cast<float>(y) + 0.5f);
}

template <class T>
void hxWidgetEx<T>::MouseDown(int x, int y, int button, int clickCount)
{
    Glim::DebugPrintf("MouseDown: %s, %s (%d:%d)\n", m_sClassName.c_str(), m_sName.c_str(), x, y);
    T::MouseDown(x, y, button, clickCount);
    if (hxIsEditorMode()) {
        hxMsgMouseDown message;
        FillMouseMessage(message, x, y, button, clickCount);
        m_bDragging = true;
        m_iDragX = message.x;
        m_iDragY = message.y;
        hxSendMessage(&message, hxDeliverEveryone, nullptr);
    } else {
        OnClick(x, y, button, clickCount);
    }
}

template <class T>
void hxWidgetEx<T>::MouseUp(int x, int y, int button, int clickCount)
{
    T::MouseUp(x, y, button, clickCount);
    if (hxIsEditorMode()) {
        hxMsgMouseUp message;
        FillMouseMessage(message, x, y, button, clickCount);
        m_bDragging = false;
        hxSendMessage(&message, hxDeliverEveryone, nullptr);
    } else {
        OnMouseUp(x, y, button, clickCount);
    }
}

template <class T>
void hxWidgetEx<T>::MouseDrag(int x, int y)
{
    T::MouseDrag(x, y);
    if (!hxIsEditorMode()) {
        OnMouseDrag(x, y);
        return;
    }
    if (!m_bDragging)
        return;
    const float parentX = T::m_fX + static_cast<float>(x);
    const float parentY = T::m_fY + static_cast<float>(y);
    hxMsgMouseDrag message;
    message.dx = hxFloatToInt(parentX - static_cast<float>(m_iDragX));
    message.dy = hxFloatToInt(parentY - static_cast<float>(m_iDragY));
    message.x = hxFloatToInt(parentX);
    message.y = hxFloatToInt(parentY);
    m_iDragX = message.x;
    m_iDragY = message.y;
    hxSendMessage(&message, hxDeliverEveryone, nullptr);
}

template <class T>
bool hxWidgetEx<T>::SetCommonProperty(int index, const char* text, int flags)
{
    if (index < 0 || index >= m_pProperties->GetCount())
        return false;
    switch (hxCommonRowOf(m_pProperties->GetRows()[index].name)) {
    case hxCommonRow::Top:
        SetTop(hxParseFloatProperty(*this, index, text, m_fTop, flags));
        return true;
    case hxCommonRow::Left:
        SetLeft(hxParseFloatProperty(*this, index, text, m_fLeft, flags));
        return true;
    case hxCommonRow::Width:
        SetWidth(hxParseIntProperty(*this, index, text, T::m_iWidth, flags));
        return true;
    case hxCommonRow::Height:
        SetHeight(hxParseIntProperty(*this, index, text, T::m_iHeight, flags));
        return true;
    case hxCommonRow::ZOrder: {
        const int zOrder = hxParseIntProperty(*this, index, text, T::m_iZOrder, flags);
        // The same number again changes nothing: no re-sort, which would
        // search the tree for the widget under the mouse (the inventory bar
        // sets its items' numbers every frame).
        if (zOrder == T::m_iZOrder)
            return true;
        // Re-sorted wherever it hangs: under its engine parent, or at the top
        // of the tree under the widget manager, which keeps its children
        // sorted by the same number.
        Glim::WidgetContainer* parent = T::m_pParent;
        if (parent != nullptr)
            parent->RemoveChild(this);
        T::m_iZOrder = zOrder;
        if (parent != nullptr)
            parent->AddChild(this);
        return true;
    }
    case hxCommonRow::Visible: {
        const bool visible = hxParseIntProperty(*this, index, text, T::m_bVisible ? 1 : 0, flags) != 0;
        // A widget that no click reaches, with nothing in it (the pointers,
        // shown and hidden every frame), changes nothing under the mouse.
        const bool hitChanges = visible != T::m_bVisible && (T::m_bMouseVisible || !T::GetChildren().empty());
        T::m_bVisible = visible;
        if (hitChanges)
            RecheckHover();
        return true;
    }
    case hxCommonRow::Layer:
        m_iLayer = hxParseIntProperty(*this, index, text, m_iLayer, flags);
        return true;
    case hxCommonRow::IgnoreMouseClicks: {
        const bool mouseVisible = hxParseIntProperty(*this, index, text, T::m_bMouseVisible ? 0 : 1, flags) == 0;
        const bool hitChanges = mouseVisible != T::m_bMouseVisible && T::m_bVisible;
        T::m_bMouseVisible = mouseVisible;
        if (hitChanges)
            RecheckHover();
        return true;
    }
    case hxCommonRow::None:
        break;
    }
    return false;
}

template <class T>
bool hxWidgetEx<T>::GetCommonProperty(int index, std::string& text)
{
    if (index < 0 || index >= m_pProperties->GetCount())
        return false;
    switch (hxCommonRowOf(m_pProperties->GetRows()[index].name)) {
    case hxCommonRow::Top: text = hxFormatFloat(GetTop()); return true;
    case hxCommonRow::Left: text = hxFormatFloat(GetLeft()); return true;
    case hxCommonRow::Width: text = hxFormatInt(GetWidth()); return true;
    case hxCommonRow::Height: text = hxFormatInt(GetHeight()); return true;
    case hxCommonRow::ZOrder: text = hxFormatInt(T::m_iZOrder); return true;
    case hxCommonRow::Visible: text = hxFormatInt(T::m_bVisible ? 1 : 0); return true;
    case hxCommonRow::Layer: text = hxFormatInt(m_iLayer); return true;
    case hxCommonRow::IgnoreMouseClicks: text = hxFormatInt(T::m_bMouseVisible ? 0 : 1); return true;
    case hxCommonRow::None: break;
    }
    return false;
}

// The five instantiations are compiled once, in hxWidgetEx.cpp.
extern template class hxWidgetEx<Glim::Widget>;
