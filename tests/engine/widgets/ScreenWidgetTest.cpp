/*
 * Checks the Screen widget: its property table, a rectangle that follows the application's size
 * instead of its own setters, the text forms of its properties, and its effect on other widgets.
 * That effect runs through layer widths, which make the widgets be placed again, and through the
 * zoom and offsets that hxGetScreenTransform reports. The last test paints real pixels to show the
 * order of background, child and overlay. Where a test needs its own application size, it sets it
 * before MakeScreen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/widgets/AdapterTestSupport.h"
#include "graphics/memory/MemoryImage.h"

namespace ScreenWidgetCases {

using namespace AdapterTest;

class ScreenWidget : public Fixture {};

TEST_F(ScreenWidget, TableHasFortyThreeRowsAndNoPlacementRows)
{
    const hxPropertyTable& table = hxScreen::Table();
    // From row 17 on, the offsets go in pairs, X before Y, for layers 1 to 13: Layer13OffsetY is
    // 17 + 2 x 12 + 1 = 42, the last of 43 rows.
    EXPECT_EQ(table.GetCount(), 43);
    EXPECT_EQ(table.Find("Color"), 0);
    EXPECT_EQ(table.Find("Layer9Width"), 11);
    EXPECT_EQ(table.Find("Scale"), 14);
    EXPECT_EQ(table.Find("Layer1OffsetX"), 17);
    EXPECT_EQ(table.Find("Layer13OffsetY"), 42);
    for (const char* name : {"Top", "Left", "Width", "Height", "zOrder", "Visible", "Layer"})
        EXPECT_EQ(table.Find(name), -1) << name;
}

TEST_F(ScreenWidget, KeepsTheApplicationRectangleWhateverIsAsked)
{
    m_app->m_iWidth = 1360;
    hxScreen* screen = MakeScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetRect(), Glim::Rect(0, 0, 1360, 768));
    screen->SetWidth(10);
    screen->SetHeight(20);
    screen->SetLeft(30);
    screen->SetTop(40);
    // Puts the requested position through, so that the check does not pass merely because the
    // setters were still pending.
    screen->ApplyPosition();
    EXPECT_EQ(screen->GetRect(), Glim::Rect(0, 0, 1360, 768));
    EXPECT_EQ(screen->GetLeft(), 0.0f);
    EXPECT_EQ(screen->GetTop(), 0.0f);
    // The Screen never answers the editor's rectangle query.
    hxMsgReportInRect rect;
    // Larger than the Screen both ways, so its size cannot be the reason for the silence.
    rect.width = 2000;
    rect.height = 2000;
    ListenAsEditor();
    screen->HandleEditorCommand(&rect, hxDeliverAllWidgets, nullptr);
    EXPECT_TRUE(m_editor.lines.empty());
}

TEST_F(ScreenWidget, PropertiesReadBackInTheirForms)
{
    hxScreen* screen = MakeScreen();
    struct Case {
        const char* name;
        const char* text;
        const char* readBack;
    };
    // Hex colours read back in lower case, -1 is taken as all bits set, and nan becomes 0.
    const Case cases[] = {
        {"Color", "0x80FF0000", "0x80ff0000"},
        {"OverlayColor", "-1", "0xffffffff"},
        {"Layer4Width", "1536.75", "1536"},  // the integer part only
        {"ScalePointX", "512.5", "512.500000"},
        {"Scale", "nan", "0.000000"},
        {"Layer13OffsetY", "-3", "-3.000000"},
    };
    for (const Case& c : cases) {
        screen->SetProperty(c.name, c.text, 0);
        std::string text;
        screen->GetProperty(c.name, text);
        EXPECT_EQ(text, c.readBack) << c.name;
    }
    // The arrays are indexed by layer number. Layers 14 and 15 have entries but no rows in the
    // table, so they stay 0.
    EXPECT_EQ(screen->m_aLayerOffsetY[13], -3.0f);
    EXPECT_EQ(screen->m_aLayerOffsetX[14], 0.0f);
    EXPECT_EQ(screen->m_aLayerOffsetY[15], 0.0f);
}

TEST_F(ScreenWidget, LayerWidthPlacesEveryWidgetAgain)
{
    hxScreen* screen = MakeScreen();
    Probe* probe = Create("P");
    probe->SetInt("Layer", 1, 0);
    probe->SetLeft(10);
    Layouts().m_fLayerX[1] = -30;  // as a scroll leaves it, not yet applied
    EXPECT_EQ(probe->m_fX, 10.0f);
    screen->SetProperty("Layer1Width", "2048", 0);
    // The pending scroll is applied along with the new width: 10 - 30 = -20.
    EXPECT_EQ(probe->m_fX, -20.0f);
    EXPECT_EQ(Layouts().GetLayerWidth(1), 2048);
    // The range is the layer's width less the visible width: 2048 - 1024.
    EXPECT_EQ(Layouts().GetScrollRange(), 1024);
}

TEST_F(ScreenWidget, ScreenTransformReadsZoomAndOffsets)
{
    float x = -1, y = -1, scale = -1;
    float offsetsX[16], offsetsY[16];
    // Asked before a Screen exists: the outputs, preset to -1, must still be filled with a neutral
    // zoom.
    hxGetScreenTransform(&x, &y, &scale, offsetsX, offsetsY);
    EXPECT_EQ(scale, 1.0f);
    EXPECT_EQ(x, 0.0f);

    m_app->m_iWidth = 1280;
    hxScreen* screen = MakeScreen();
    screen->SetProperty("ScalePointX", "100", 0);
    screen->SetProperty("ScalePointY", "50", 0);
    screen->SetProperty("Layer2OffsetX", "7", 0);
    // A scale below 0.01 counts as 1; 0.01 itself, tested after the loop, is the smallest one
    // taken.
    for (const char* text : {"0", "0.0099", "-4"}) {
        screen->SetProperty("Scale", text, 0);
        hxGetScreenTransform(&x, &y, &scale, offsetsX, offsetsY);
        EXPECT_EQ(scale, 1.0f) << text;
    }
    screen->SetProperty("Scale", "0.01", 0);
    hxGetScreenTransform(&x, &y, &scale, offsetsX, offsetsY);
    EXPECT_EQ(scale, 0.01f);
    // The margin is half of what the window has beyond 1024: (1280 - 1024) / 2 = 128, and 100 +
    // 128 = 228. The y value gets no margin.
    EXPECT_EQ(x, 228.0f);  // plus the margin of 128
    EXPECT_EQ(y, 50.0f);
    EXPECT_EQ(offsetsX[2], 7.0f);
    EXPECT_EQ(offsetsX[15], 0.0f);
}

TEST_F(ScreenWidget, PaintsTheBackgroundAndLaysTheOverlayOverEverything)
{
    m_app->m_iWidth = 8;
    m_app->m_iHeight = 4;
    std::unique_ptr<Glim::MemoryImage> target = Glim::MemoryImage::Create(8, 4);
    Manager().SetDrawImage(target.get());
    hxScreen* screen = MakeScreen();
    screen->SetProperty("Color", "0xFF0000FF", 0);
    // A child that paints its own pixels.
    struct Painter : Probe {
        using Probe::Probe;
        void DrawContent(Glim::Graphics& graphics) override
        {
            graphics.mColor = Glim::Color(0, 255, 0, 255);
            graphics.FillRect(0, 0, 2, 2);
        }
    };
    hxRegisterWidgetClass("Painter", [](const hxWidgetCreateInfo* info) -> std::unique_ptr<hxWidget> {
        return std::make_unique<Painter>(*info);
    });
    Probe* child = Create("Child", nullptr, "Painter");
    child->SetInt("Width", 2, 0);
    child->SetInt("Height", 2, 0);

    // Returns two pixels of the top row: 0 lies under the 2 x 2 child, 7 shows the bare Screen.
    // MarkDirty comes first because only dirty widgets are drawn.
    auto draw = [&] {
        screen->MarkDirty();
        Manager().DrawDirtyWidgets();
        return std::pair(target->GetPixels()[0], target->GetPixels()[7]);
    };
    EXPECT_EQ(draw(), std::pair(0xFF00FF00u, 0xFF0000FFu));

    // Alpha 0 adds no overlay pass; any other alpha covers the child too.
    screen->SetProperty("OverlayColor", "0x00FF0000", 0);
    EXPECT_EQ(draw(), std::pair(0xFF00FF00u, 0xFF0000FFu));
    screen->SetProperty("OverlayColor", "0xFFFF0000", 0);
    EXPECT_EQ(draw(), std::pair(0xFFFF0000u, 0xFFFF0000u));
}

} // namespace
