/*
 * Puts probe widgets through the layout manager and checks where they land, how they draw and
 * clip, how they are destroyed and what they report to an editor. Cases create widgets by name and
 * set properties, then compare framework coordinates, events or pixels. Deletion by name is
 * deferred until Flush, so the loops delete "P" and flush before the next round creates it again.
 * Editor cases call ListenAsEditor first and read the reports from m_editor. Layer offsets, screen
 * properties and layer rectangles are shared state, set before the widgets that depend on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/widgets/AdapterTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"

namespace WidgetAdapterCases {

using namespace AdapterTest;
using Strings = std::vector<std::string>;

class WidgetAdapter : public Fixture {};
class WidgetAdapterEditor : public EditorFixture {};

TEST_F(WidgetAdapter, PlacesByLeftTopLayerOffsetAndMargin)
{
    // The expected x is the left edge plus the layer offset plus half of what the application is
    // wider than 1024. Layer 3 at 1360 gives 100 - 200 + 168 = 68; layer 20 at 1280 gives 100 - 50
    // + 128 = 178. Y takes the layer offset alone: 20 + 7 = 27.
    struct Case {
        int layer;
        int appWidth;
        float expectedX;
        float expectedY;
    };
    // Layer 3 is offset (-200, 7), layer 13 (-50, 0); a layer outside 0..13
    // is placed with layer 13's offsets.
    const Case cases[] = {
        {3, 1024, -100.0f, 27.0f},
        {3, 1360, 68.0f, 27.0f},
        {0, 1024, 100.0f, 20.0f},
        {-1, 1024, 50.0f, 20.0f},
        {20, 1280, 178.0f, 20.0f},
    };
    Layouts().m_fLayerX[3] = -200;
    Layouts().m_fLayerY[3] = 7;
    Layouts().m_fLayerX[13] = -50;
    for (const Case& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer) + " width " + std::to_string(c.appWidth));
        m_app->m_iWidth = c.appWidth;
        Probe* probe = Create("P");
        probe->SetInt("Layer", c.layer, 0);
        // "Layer" alone does not move the widget.
        EXPECT_EQ(probe->m_fX, 0.0f);
        probe->SetTop(20);
        probe->SetLeft(100);
        EXPECT_EQ(probe->m_fX, c.expectedX);
        EXPECT_EQ(probe->m_fY, c.expectedY);
        // An out-of-range layer is stored as given: -1 and 20 read back unchanged although
        // placement borrowed another layer's offsets.
        EXPECT_EQ(probe->GetInt("Layer"), c.layer);
        Layouts().DeleteWidget("P");
        Flush();
    }
}

TEST_F(WidgetAdapter, DrawPositionAddsScreenOffsetsAndZoomsLayerZeroOnly)
{
    hxScreen* screen = MakeScreen();
    screen->SetProperty("Layer3OffsetX", "10", 0);
    screen->SetProperty("Layer3OffsetY", "-4", 0);
    // With no offset on layer 0, its expected values show the zoom alone: factor 2 about the point
    // (512, 384).
    screen->SetProperty("Layer0OffsetX", "0", 0);
    screen->SetProperty("Scale", "2", 0);
    screen->SetProperty("ScalePointX", "512", 0);
    screen->SetProperty("ScalePointY", "384", 0);

    // For layer 0 the widget's centre is scaled about the scale point, then half the unscaled size
    // is taken off: y is (50 + 50 - 384) * 2 + 384 - 50 = -234. Layer 3 just adds 10 and -4; -1
    // and 20 get neither offset nor zoom.
    struct Case {
        int layer;
        float x, y, scale;
    };
    // A 200 x 100 widget at framework (100, 50).
    const Case cases[] = {
        {0, -212.0f, -234.0f, 2.0f},  // (100 + 100 - 512) * 2 + 512 - 100
        {3, 110.0f, 46.0f, 1.0f},
        {-1, 100.0f, 50.0f, 1.0f},
        {20, 100.0f, 50.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer));
        Probe* probe = Create("P");
        probe->SetInt("Layer", c.layer, 0);
        probe->SetInt("Width", 200, 0);
        probe->SetInt("Height", 100, 0);
        probe->Move(100, 50);
        float x = 0, y = 0, scale = 0;
        probe->GetDrawPosition(&x, &y, &scale);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(scale, c.scale);
        Layouts().DeleteWidget("P");
        Flush();
    }
}

TEST_F(WidgetAdapter, ClipToLayerUsesTheLayerRectangleOrTheDefault)
{
    // A decoy: layer 256 cut to one byte would be 0 and pick up this small rectangle instead of
    // the default.
    Layouts().SetLayerRect(0, hxRect(500, 500, 5, 5));
    Layouts().SetLayerRect(2, hxRect(10, 20, 300, 200));
    // Starts at x 5000, to the right of the 1024 wide target, so the intersection is empty.
    Layouts().SetLayerRect(4, hxRect(5000, 0, 10, 10));
    struct Case {
        int layer;
        Glim::Rect clip;
    };
    // The widget draws at (100, 50) with the Graphics translated there.
    const Case cases[] = {
        {2, Glim::Rect(10, 20, 300, 200)},
        {20, Glim::Rect(0, 0, 1024, 768)},   // no layer 20: the default rectangle
        {256, Glim::Rect(0, 0, 1024, 768)},  // not layer 0 by its low byte
        {-1, Glim::Rect(0, 0, 1024, 768)},
        {4, Glim::Rect()},                   // nothing left
    };
    std::unique_ptr<Glim::MemoryImage> target = Glim::MemoryImage::Create(1024, 768);
    for (const Case& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer));
        Probe* probe = Create("P");
        probe->SetInt("Layer", c.layer, 0);
        probe->Move(100, 50);
        Glim::Graphics graphics(target.get());
        // The translation must not shift the clip. The expected rectangles are in target
        // coordinates: layer 2 stays at (10, 20) and does not become (110, 70).
        graphics.mTransX = 100;
        graphics.mTransY = 50;
        probe->ClipToLayer(graphics);
        EXPECT_EQ(graphics.mClipRect, c.clip);
        Layouts().DeleteWidget("P");
        Flush();
    }
}

TEST_F(WidgetAdapter, DestructorLeavesThroughTheFrameworkParentOnly)
{
    // The engine parent dies first (as in one deferred batch); the child
    // hangs from another container and must not reach the dead parent.
    auto parent = std::make_unique<Probe>(hxWidgetCreateInfo{"Parent", nullptr, "Probe", ""});
    auto holder = std::make_unique<Probe>(hxWidgetCreateInfo{"Holder", nullptr, "Probe", ""});
    // The create info names Parent, while AddChild below makes Holder the framework parent.
    // AddChild takes a raw pointer and the unique_ptr stays the owner, so the child's destructor
    // has to take itself out of the holder's list.
    auto child = std::make_unique<Probe>(hxWidgetCreateInfo{"Child", parent.get(), "Probe", ""});
    holder->AddChild(child.get());
    parent.reset();
    child.reset();
    EXPECT_TRUE(holder->GetChildren().empty());

    // Through the manager: a parent and its child deleted in the same update.
    Probe* p = Create("P");
    Probe* c = Create("C", p);
    ASSERT_TRUE(p->HasChild(c));
    Layouts().DeleteWidget("P");
    Layouts().DeleteWidget("C");
    Flush();
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(Manager().GetChildren().empty());
}

TEST_F(WidgetAdapter, GameModeRunsTheHandlersAndTheStockControl)
{
    ProbeCheck* check = Create<ProbeCheck>("Box", nullptr, "Check");
    ASSERT_NE(check, nullptr);
    check->Move(40, 30);
    // Mouse positions are relative to the widget: the handler sees 3,4 although the widget sits at
    // (40, 30). The box is already checked after the press, before the release.
    check->MouseDown(3, 4, 0, 1);
    EXPECT_TRUE(check->m_bChecked);
    check->MouseDrag(5, 6);
    check->MouseUp(5, 6, 0, 1);
    EXPECT_EQ(check->m_aEvents, (Strings{"click 3,4", "drag", "up"}));
}

TEST_F(WidgetAdapterEditor, EditorModeReportsMouseInsteadOfHandlers)
{
    ListenAsEditor();
    ProbeCheck* check = Create<ProbeCheck>("Box", nullptr, "Check");
    check->SetLeft(40.25f);
    check->SetTop(30);
    // Drops whatever creation and placement reported, so that the final comparison sees mouse
    // reports alone.
    m_editor.lines.clear();

    // A drag before any press is ignored.
    check->MouseDrag(1, 1);
    check->MouseDown(3, 4, 0, 1);
    EXPECT_TRUE(check->m_bChecked);  // the stock control still toggles
    check->MouseDrag(10, 9);
    check->MouseUp(10, 9, 0, 1);
    check->MouseDrag(12, 12);
    EXPECT_TRUE(check->m_aEvents.empty());
    // Press: 40 + 3 and 30 + 4 give 43,34, without the quarter of the left edge. Drag: the
    // distance from the press point, 10 - 3 and 9 - 4, then the new position 50,39. The drags
    // before the press and after the release leave no line.
    EXPECT_EQ(m_editor.lines, (Strings{"6 43,34 layout 43,34", "8 7,5 to 50,39", "7 50,39 layout 50,39"}));
}

TEST_F(WidgetAdapterEditor, SelectionSendsNineAndTenAndFlashes)
{
    ListenAsEditor();
    Probe* probe = Create("Knob");
    probe->SetInt("Width", 4, 0);
    probe->SetInt("Height", 4, 0);
    m_editor.lines.clear();

    std::unique_ptr<Glim::MemoryImage> target = Glim::MemoryImage::Create(4, 4);
    // Draws onto a freshly blackened pixel, so each result shows what this one Draw added. Index 5
    // is column 1, row 1 of the 4 x 4 image. PixelsChanged has to follow the direct write to the
    // pixel buffer.
    auto centre = [&] {
        target->GetPixels()[5] = 0xFF000000u;
        target->PixelsChanged();
        Glim::Graphics graphics(target.get());
        probe->Draw(graphics);
        return target->GetPixels()[5];
    };
    EXPECT_EQ(centre(), 0xFF000000u);

    probe->SetEditorSelection(1);
    probe->SetEditorSelection(1);
    EXPECT_EQ(m_editor.lines, (Strings{"9 Knob"}));
    EXPECT_NE(centre(), 0xFF000000u);
    // The highlight lasts through 149 ms and is gone at 150 ms, while the widget is still
    // selected.
    m_clock->AdvanceMilliseconds(149);
    EXPECT_NE(centre(), 0xFF000000u);
    m_clock->AdvanceMilliseconds(1);
    EXPECT_EQ(centre(), 0xFF000000u);

    // Only a change of state is reported, so the repeated 1 and 2 add nothing. The value 7 selects
    // just as 1 does.
    probe->SetEditorSelection(2);
    probe->SetEditorSelection(2);
    probe->SetEditorSelection(7);
    EXPECT_EQ(m_editor.lines, (Strings{"9 Knob", "10 Knob", "9 Knob"}));

    // Hiding a selected widget deselects it.
    hxMsgSetHidden hide;
    hide.value = 1;
    probe->HandleEditorCommand(&hide, hxDeliverNamed, "Knob");
    EXPECT_TRUE(probe->IsEditorHidden());
    EXPECT_FALSE(probe->IsEditorSelected());
    EXPECT_EQ(m_editor.lines.back(), "10 Knob");
}

TEST_F(WidgetAdapterEditor, CommandsMoveReportAndAnswer)
{
    ListenAsEditor();
    Probe* parent = Create("Frame");
    Probe* probe = Create("Knob", parent);
    probe->SetLeft(10);
    probe->SetTop(20);
    probe->SetInt("Width", 30, 0);
    probe->SetInt("Height", 40, 0);
    probe->SetInt("zOrder", 300, 0);
    probe->SetInt("Layer", 6, 0);

    hxMsgMoveBy move;
    move.dx = 5;
    move.dy = -3;
    hxSendMessage(&move, hxDeliverNamed, "Knob");
    EXPECT_EQ(probe->GetLeft(), 15.0f);
    EXPECT_EQ(probe->GetTop(), 17.0f);
    // Freezing blocks the move, but the query and the property report below are still answered
    // while it is on.
    probe->SetEditorFrozen(true);
    hxSendMessage(&move, hxDeliverNamed, "Knob");
    EXPECT_EQ(probe->GetLeft(), 15.0f);

    hxMsgQueryInt query;
    // The answer comes back in the message itself, so the query must outlive the send.
    query.propertyName = "Layer";
    hxSendMessage(&query, hxDeliverNamed, "Knob");
    EXPECT_EQ(query.value, 6);

    m_editor.lines.clear();
    m_editor.codes.clear();
    hxMsgReportProperties report;
    hxSendMessage(&report, hxDeliverNamed, "Knob");
    EXPECT_EQ(std::count(m_editor.codes.begin(), m_editor.codes.end(), hxMsg_PropertyInfo),
              probe->GetPropertyCount());

    // The rectangle query: overlap with positive area only; frozen widgets
    // keep quiet in editor mode.
    probe->SetEditorFrozen(false);
    hxMsgReportInRect rect;
    rect.x = 45;  // the widget spans x 15..45, y 17..57
    rect.y = 0;
    rect.width = 10;
    rect.height = 100;
    hxSendMessage(&rect, hxDeliverAllWidgets, nullptr);
    EXPECT_TRUE(m_editor.lines.empty());
    rect.x = 44;
    hxSendMessage(&rect, hxDeliverAllWidgets, nullptr);
    // The one unit from 44 to 45 is enough overlap. The zOrder of 300 is reported by its low byte:
    // 300 - 256 = 44.
    EXPECT_EQ(m_editor.lines, (Strings{"20 Knob in Frame z44"}));
}

} // namespace

namespace WidgetAdapterCases {

using namespace AdapterTest;

// Stands in for the animation system: it knows a path for "Knob" alone, and the test switches its
// display through shown.
class PathHooks : public hxAnimationHooks {
public:
    int HandleEditorMessage(hxEditorMessage*, int, const char*) override { return 0; }
    void ClearAll() override {}
    bool IsMotionPathShown() override { return shown; }
    std::vector<hxMotionPoint> GetMotionPath(const std::string& widgetName) override
    {
        if (widgetName != "Knob")
            return {};
        // After x and y come two flags: the first marks a key point, the second a key that holds.
        return {{2, 2, true, false}, {8, 2, false, false}, {8, 6, true, true}};
    }
    bool shown = false;
};

class WidgetAdapterPath : public WidgetAdapter {
protected:
    void TearDown() override
    {
        // The hooks are a local of the test body and already gone here, so the global pointer is
        // cleared before the base class tears down its widgets.
        hxSetAnimationHooks(nullptr);
        WidgetAdapter::TearDown();
    }
};

TEST_F(WidgetAdapterPath, OverlayDrawsTheMotionPathInParentCoordinates)
{
    PathHooks hooks;
    hxSetAnimationHooks(&hooks);
    Probe* probe = Create("Knob");
    probe->Move(5, 5);
    std::unique_ptr<Glim::MemoryImage> target = Glim::MemoryImage::Create(16, 16);
    auto draw = [&] {
        std::fill(target->GetPixels(), target->GetPixels() + 256, 0xFF000000u);
        target->PixelsChanged();
        Glim::Graphics graphics(target.get());
        graphics.mTransX = 5;  // as the tree translates to the widget
        graphics.mTransY = 5;
        // The clip leaves a single pixel at the widget, yet the path is expected around (2, 2) to
        // (8, 6). The overlay therefore has to get past both this clip and the translation.
        graphics.mClipRect = Glim::Rect(5, 5, 1, 1);
        probe->DrawOverlay(graphics);
        return target->GetPixels();
    };
    EXPECT_EQ(draw()[1 * 16 + 1], 0xFF000000u);  // display off: nothing

    hooks.shown = true;
    const uint32_t* pixels = draw();
    EXPECT_EQ(pixels[2 * 16 + 5], 0xFFFF00FFu);  // the line between the first two points
    EXPECT_EQ(pixels[1 * 16 + 1], 0xFF00FF00u);  // key point: green 3 x 3 outline
    EXPECT_EQ(pixels[1 * 16 + 7], 0xFFFFFFFFu);  // plain point: white
    EXPECT_EQ(pixels[4 * 16 + 6], 0xFF00FF00u);  // key that holds: also a 5 x 5 outline
    // A corner of the 5 x 5 outline that (2, 2) would have if it held; it stays black because that
    // key does not.
    EXPECT_EQ(pixels[0 * 16 + 0], 0xFF000000u);
}

} // namespace
