/*
 * Provides a widget that is both a framework widget and an engine widget, so tests can drive
 * engine code and look directly at the resulting state. Property access by name is resolved
 * through the shared table to an index, and the two switches on that index convert between text
 * and members. Position changes store the logical coordinates first and then go through
 * ApplyPosition, which adds the layer offset and screen margin. Public counters, vectors and hooks
 * record what the engine did. The factories have to be registered under their class names before
 * the engine can create a widget by name.
 */
#pragma once

// A small engine widget over Glim::Widget standing in for the adapter, and
// its classes "Test", "Screen" and "Broken" (a factory that fails). Shared by
// the engine tests and the engine benchmark.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hxEditorMessage.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxPropertySetters.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace EngineTest {

// Each value is the row number of the same property in kTestProperties, so both lists must keep
// the same order. A row inserted in one alone would make names read and write the wrong member.
enum TestProperty : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kVisible, kLayer, kColor, kText, kOnClick,
    kLayer0Width,  // to kLayer0Width + 9
};

// The ten layer rows must stay together and in order, because their array slot is found by
// subtracting kLayer0Width. The null name marks the end.
inline const hxPropertyDesc kTestProperties[] = {
    {"Top", hxPropertyType_Float},       {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},   {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},  {"Visible", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},   {"Color", hxPropertyType_Color},
    {"Text", hxPropertyType_String},     {"OnClickCallback", hxPropertyType_String},
    {"Layer0Width", hxPropertyType_Integer}, {"Layer1Width", hxPropertyType_Integer},
    {"Layer2Width", hxPropertyType_Integer}, {"Layer3Width", hxPropertyType_Integer},
    {"Layer4Width", hxPropertyType_Integer}, {"Layer5Width", hxPropertyType_Integer},
    {"Layer6Width", hxPropertyType_Integer}, {"Layer7Width", hxPropertyType_Integer},
    {"Layer8Width", hxPropertyType_Integer}, {"Layer9Width", hxPropertyType_Integer},
    {nullptr, 0},
};

inline const hxPropertyTable& TestTable()
{
    // Built at the first call and then shared by the widgets, as its contents never change.
    static const hxPropertyTable table(kTestProperties);
    return table;
}

class TestWidget : public Glim::Widget, public hxWidget {
public:
    using CommandHook = std::function<int(TestWidget&, hxEditorMessage*)>;

    // The class name is kept as a bare pointer, so the caller's string must outlive the widget.
    // The parent is only remembered here; the constructor does not add the widget to it.
    explicit TestWidget(const hxWidgetCreateInfo& info)
        : m_sName(info.name), m_pParentWidget(info.parent), m_pClassName(info.className),
          m_sLayoutPath(info.layoutPath) {}

    // Leaves the tree as the adapter does: from the engine parent, or from
    // the widget manager without one.
    ~TestWidget() override
    {
        // The parent is used here, so it must still exist when the child dies, or have been
        // replaced through SetParent.
        if (m_pParentWidget != nullptr)
            m_pParentWidget->GetGlimWidget()->RemoveChild(this);
        else if (m_pManager != nullptr && m_pParent == m_pManager)
            m_pManager->RemoveChild(this);
        // Members are destroyed only after this body, so the name can still be read.
        if (m_pDestroyed != nullptr)
            m_pDestroyed->push_back(m_sName);
    }

    // An index outside the table leaves the text as the caller passed it.
    void GetPropertyAt(int index, std::string& text) override
    {
        switch (index) {
        case kTop: text = hxFormatFloat(m_fTop); break;
        case kLeft: text = hxFormatFloat(m_fLeft); break;
        case kWidth: text = hxFormatInt(m_iWidth); break;
        case kHeight: text = hxFormatInt(m_iHeight); break;
        case kZOrder: text = hxFormatInt(m_iZOrder); break;
        case kVisible: text = hxFormatInt(m_bVisible ? 1 : 0); break;
        case kLayer: text = hxFormatInt(m_iLayer); break;
        case kColor: text = hxFormatColor(m_uColor); break;
        case kText: text = m_sText; break;
        case kOnClick: text = m_sOnClick; break;
        default:
            // Index 13, "Layer3Width", is 13 - 10 = slot 3.
            if (index >= kLayer0Width && index < kLayer0Width + 10)
                text = hxFormatInt(m_aLayerWidth[static_cast<size_t>(index - kLayer0Width)]);
            break;
        }
    }

    // Each helper gets the current value along with the new text, which gives it both sides of a
    // change to report, and returns the value to store.
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        switch (index) {
        // Goes through the setter and not straight to the member, so the widget is also placed
        // again.
        case kTop: SetTop(hxParseFloatProperty(*this, index, text, m_fTop, flags)); break;
        case kLeft: SetLeft(hxParseFloatProperty(*this, index, text, m_fLeft, flags)); break;
        case kWidth:
            // Passes the placed coordinates m_fX and m_fY, which already contain offset and
            // margin. Using m_fLeft and m_fTop would shift the widget on each resize.
            Resize(m_fX, m_fY, hxParseIntProperty(*this, index, text, m_iWidth, flags), m_iHeight);
            break;
        case kHeight:
            Resize(m_fX, m_fY, m_iWidth, hxParseIntProperty(*this, index, text, m_iHeight, flags));
            break;
        case kZOrder: m_iZOrder = hxParseIntProperty(*this, index, text, m_iZOrder, flags); break;
        case kVisible: m_bVisible = hxParseIntProperty(*this, index, text, m_bVisible ? 1 : 0, flags) != 0; break;
        case kLayer: m_iLayer = hxParseIntProperty(*this, index, text, m_iLayer, flags); break;
        case kColor: m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags); break;
        case kText: m_sText = hxAssignStringProperty(*this, index, text, m_sText, flags); break;
        case kOnClick: m_sOnClick = hxAssignStringProperty(*this, index, text, m_sOnClick, flags); break;
        default:
            if (index >= kLayer0Width && index < kLayer0Width + 10) {
                // A reference, so the same slot supplies the old value and receives the new one.
                int& width = m_aLayerWidth[static_cast<size_t>(index - kLayer0Width)];
                width = hxParseIntProperty(*this, index, text, width, flags);
            }
            break;
        }
    }

    float GetLeft() override { return m_fLeft; }
    float GetTop() override { return m_fTop; }
    int GetWidth() override { return m_iWidth; }
    int GetHeight() override { return m_iHeight; }
    float GetLayerOffsetX() override { return g_pLayoutManager->GetLayerOffsetX(LayerIndex()); }
    float GetLayerOffsetY() override { return g_pLayoutManager->GetLayerOffsetY(LayerIndex()); }
    void SetLeft(float left) override
    {
        // Stored first, because ApplyPosition computes the place from the members.
        m_fLeft = left;
        ApplyPosition();
    }
    void SetTop(float top) override
    {
        m_fTop = top;
        ApplyPosition();
    }
    // Mode 0 clears, 1 sets and 2 toggles the selection; another value leaves it alone.
    void SetEditorSelection(int mode) override
    {
        if (mode == 0 || mode == 1)
            m_bSelected = mode == 1;
        else if (mode == 2)
            m_bSelected = !m_bSelected;
    }
    int HandleEditorCommand(hxEditorMessage* message, int, const char*) override
    {
        // Recorded before the hook runs, so a hook that looks at m_aCodes finds the current
        // message there.
        m_aCodes.push_back(message->code);
        if (m_pDelivery != nullptr && message->code == hxMsg_Tick)
            m_pDelivery->push_back(m_sName);
        // Only a tick reaches the hook, whose result is passed on; other messages, or a missing
        // hook, answer 0.
        return m_onCommand && message->code == hxMsg_Tick ? m_onCommand(*this, message) : 0;
    }
    const char* GetClassName() override { return m_pClassName; }
    std::string GetName() override { return m_sName; }
    hxWidget* GetParent() override { return m_pParentWidget; }
    Glim::Widget* GetGlimWidget() override { return this; }
    void ApplyPosition() override
    {
        // The count and the hook come before Move, so a hook still sees the widget at its former
        // place.
        ++m_iPlaced;
        if (m_onPlaced)
            m_onPlaced();
        // The margin applies to the horizontal axis only. The sum goes to Move and never back into
        // m_fLeft, so repeated calls do not add up.
        Move(m_fLeft + GetLayerOffsetX() + static_cast<float>(hxScreenMarginX()), m_fTop + GetLayerOffsetY());
    }
    void RefreshVideoTexture() override { ++m_iRefreshed; }
    // The qualified name is needed: without it the function would call itself without end.
    void GetDrawPosition(float* x, float* y, float* scale) override { Glim::Widget::GetDrawPosition(x, y, scale); }
    const hxPropertyTable* GetPropertyTable() override { return &TestTable(); }
    void SetName(const std::string& name) override { m_sName = name; }
    void SetParent(hxWidget* parent) override { m_pParentWidget = parent; }
    bool IsEditorSelected() override { return m_bSelected; }

    // The cast turns a negative layer into a huge number, so one comparison bounds both ends: -1
    // becomes 4294967295 and then 13, while 10 stays 10.
    int LayerIndex() const { return static_cast<int>(std::min(static_cast<unsigned>(m_iLayer), 13u)); }

    std::string m_sName;
    // Not owned; null for a widget without an engine parent.
    hxWidget* m_pParentWidget;
    const char* m_pClassName;
    std::string m_sLayoutPath;
    float m_fLeft = 0;
    float m_fTop = 0;
    int m_iLayer = 0;
    uint32_t m_uColor = 0;
    std::string m_sText;
    std::string m_sOnClick;
    int m_aLayerWidth[10] = {};
    bool m_bSelected = false;
    // Number of ApplyPosition calls, including those made by SetLeft and SetTop.
    int m_iPlaced = 0;
    int m_iRefreshed = 0;
    std::vector<int> m_aCodes;
    CommandHook m_onCommand;
    // Runs on each placement, before the move.
    std::function<void()> m_onPlaced;
    std::vector<std::string>* m_pDelivery = nullptr;   // names of receivers of code 18, in order
    // Not owned. The destructor writes to it, so the vector must outlive the widget.
    std::vector<std::string>* m_pDestroyed = nullptr;  // names at destruction
};

// Reads through the pointer without a test, so the creation data must not be null.
inline std::unique_ptr<hxWidget> MakeTestWidget(const hxWidgetCreateInfo* info)
{
    return std::make_unique<TestWidget>(*info);
}

inline std::unique_ptr<hxWidget> MakeNothing(const hxWidgetCreateInfo*)
{
    return nullptr;
}

// "Screen" and "Test" share one factory; the widgets differ only in the class name handed over at
// creation.
inline void RegisterTestClasses()
{
    hxRegisterWidgetClass("Screen", MakeTestWidget);
    hxRegisterWidgetClass("Test", MakeTestWidget);
    hxRegisterWidgetClass("Broken", MakeNothing);
}

} // namespace EngineTest
