/*
 * Tests four widget classes, CheckBox, Edit, List and Slider, through the text property interface,
 * the fields those properties land in, recorded drawing and mouse input. A test makes a widget by
 * class name, writes properties as strings, then draws it into a recording image or sends mouse
 * events, either to the widget itself or through the widget manager. The tests share the layouts,
 * the manager and the global image cache, so several of them put back what they changed. Order
 * matters in many places: some effects appear only when a property is read, or one draw after the
 * event.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/hxCheckBox.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/widgets/hxEditWidget.h"
#include "engine/images/hxImageCache.h"
#include "engine/widgets/hxListWidget.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxSlider.h"
#include "graphics/surface/DDImage.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/system/Trace.h"

#include "engine/widgets/LabelTestSupport.h"

namespace ControlsCases {

using LabelTest::Drawn;
using LabelTest::RecordingImage;
using Glim::Color;

// Counts the runs of the callback "Hit".
struct HitCounter {
    HitCounter()
    {
        // The functor keeps a pointer to this object under a fixed name, so the destructor has to
        // unregister it; otherwise a later "Hit" would call into a destroyed counter. Two counters
        // alive at once would compete for the same name.
        hxRegisterCallback::Register("Hit", std::make_unique<ThxFunctor<HitCounter>>(this, &HitCounter::Hit));
    }
    ~HitCounter() { hxRegisterCallback::Unregister("Hit"); }
    void Hit(hxWidgetEvent* event)
    {
        // A run counts even without an event. The button stays at -1 until a callback brings an
        // event, then holds the button of the latest one.
        ++runs;
        if (event != nullptr)
            button = event->button;
    }
    int runs = 0;
    int button = -1;
};

class ControlsTest : public LabelTest::DataFixture {
protected:
    std::string Read(hxWidget* widget, const char* name)
    {
        // The marker makes a property that leaves its output alone fail with a visible text, where
        // an empty string could pass for a real empty value.
        std::string text = "<untouched>";
        widget->GetProperty(name, text);
        return text;
    }
    Glim::DDImage* Image(const char* name) { return g_pImageCache->GetImage(name); }
    // The images drawn through DrawImage (stock controls' pictures), in order.
    static std::vector<Glim::Image*> Sources(const RecordingImage& drawn)
    {
        std::vector<Glim::Image*> sources;
        for (const Drawn& call : drawn.calls) {
            // Fills carry no picture, so a control that draws just plain boxes yields an empty
            // list here.
            if (call.kind != Drawn::Fill)
                sources.push_back(call.image);
        }
        return sources;
    }
};

// ---------------------------------------------------------------------------
// Property tables

TEST_F(ControlsTest, EachClassReadsBackItsInitialValuesAndWrites)
{
    const struct {
        const char* className;
        int rows;
    } classes[] = {{"CheckBox", 14}, {"Edit", 16}, {"List", 25}, {"Slider", 11}};
    // Each widget is named after its class, and the property table below relies on that when it
    // looks widgets up by name.
    for (const auto& row : classes) {
        hxWidget* widget = Make(row.className, row.className);
        ASSERT_NE(widget, nullptr) << row.className;
        // The row count fixes the size of the class's property table, so adding or removing a
        // property means changing its number above.
        EXPECT_EQ(widget->GetPropertyCount(), row.rows) << row.className;
        EXPECT_STREQ(widget->GetClassName(), row.className);
    }

    // The rows of one class work on the same widget and their writes persist, so an initial value
    // must be read before the row that writes that property: Interval reads 20 first and 30 after
    // its write. The field checks after the loop depend on these final values too.
    const struct {
        const char* widget;
        const char* property;
        const char* written;   // null: only the initial value is read
        const char* read;
    } cases[] = {
        {"CheckBox", "Width", nullptr, "0"},
        {"CheckBox", "zOrder", nullptr, "1"},
        {"CheckBox", "ID", nullptr, "1"},
        {"CheckBox", "IsChecked", nullptr, "0"},
        {"CheckBox", "Color", nullptr, "0xffffffff"},
        {"CheckBox", "IsChecked", "5", "1"},
        {"CheckBox", "ID", "0x10", "16"},
        {"CheckBox", "CheckedImage", "on.png", "on.png"},
        {"CheckBox", "UnCheckedImage", "off.png", "off.png"},
        {"CheckBox", "AnimColor", "0x80112233", "0x80112233"},
        {"CheckBox", "OnClickCallback", "Hit", "Hit"},
        {"Edit", "zOrder", nullptr, "1"},
        {"Edit", "Color", nullptr, "0xff000000"},
        {"Edit", "BackColor", nullptr, "0x01010101"},
        {"Edit", "OutlineColor", nullptr, "0x01010101"},
        {"Edit", "Middle", nullptr, "1"},
        {"Edit", "FontScale", nullptr, "1.00000"},
        {"Edit", "Color", "0xff102030", "0xff102030"},
        {"Edit", "BackColor", "0x01020304", "0x01020304"},
        {"Edit", "OutlineColor", "0x05060708", "0x05060708"},
        {"Edit", "FontName", "fonts\\mono.txt", "fonts\\mono.txt"},
        {"Edit", "FontScale", "2", "2.00000"},
        {"Edit", "StrikeOut", "3", "1"},
        {"Edit", "Middle", "0", "0"},
        {"Edit", "Text", "name", "name"},
        {"List", "Width", nullptr, "100"},
        {"List", "Height", nullptr, "100"},
        {"List", "Interval", nullptr, "20"},
        {"List", "Centered", nullptr, "0"},
        {"List", "TopOffset", nullptr, "0"},
        {"List", "Color_BKG", nullptr, "0x00ffffff"},
        {"List", "Color_TEXT", nullptr, "0xc8ffc8c8"},
        {"List", "Color_SELECT_TEXT", nullptr, "0xffffffff"},
        {"List", "Interval", "30", "30"},
        {"List", "Centered", "4", "1"},
        {"List", "TopOffset", "-2", "-2"},
        {"List", "Color", "0x11223344", "0x11223344"},
        {"List", "HoverImage", "h.png", "h.png"},
        {"List", "OnMouseLeaveCallback", "Out", "Out"},
        {"List", "Color_HILITE", "0xff010203", "0xff010203"},
        {"List", "FontName", "fonts\\mono.txt", "fonts\\mono.txt"},
        {"Slider", "Width", nullptr, "0"},
        {"Slider", "zOrder", nullptr, "1"},
        {"Slider", "TrackImage", "track.png", "track.png"},
        {"Slider", "ThumbImage", "thumb.png", "thumb.png"},
        {"Slider", "ThumbOverImage", "over.png", "over.png"},
        {"Slider", "OnClickCallback", "Hit", "Hit"},
        {"Slider", "Layer", "3", "3"},
    };
    for (const auto& row : cases) {
        hxWidget* widget = Layouts().FindWidget(row.widget);
        if (row.written != nullptr)
            widget->SetProperty(row.property, row.written, 0);
        // Values come back in normal form, not as typed: a flag written "5" reads "1", the
        // hexadecimal ID "0x10" reads "16", and the scale "2" reads "2.00000".
        EXPECT_EQ(Read(widget, row.property), row.read) << row.widget << " " << row.property;
    }

    // The stock fields behind them.
    auto* list = dynamic_cast<hxListWidget*>(Layouts().FindWidget("List"));
    EXPECT_EQ(list->m_iLineHeight, 30);
    // Centered was written as "4" and arrives as justification 1, just as it reads back as "1".
    EXPECT_EQ(list->m_iJustification, 1);
    // Colour text puts alpha first while Color takes it last: 0xff010203 becomes red 1, green 2,
    // blue 3, alpha 255. Color_HILITE lands in entry 3 of the list's colours.
    EXPECT_EQ(list->GetColor(3), Color(1, 2, 3, 255));
    EXPECT_EQ(list->m_pFont, g_pImageCache->GetFont("fonts\\mono.txt"));
    auto* edit = dynamic_cast<hxEditWidget*>(Layouts().FindWidget("Edit"));
    EXPECT_FALSE(edit->m_bCentered);
    EXPECT_EQ(dynamic_cast<hxCheckBox*>(Layouts().FindWidget("CheckBox"))->m_iId, 16);
}

// ---------------------------------------------------------------------------
// Check box

TEST_F(ControlsTest, CheckBoxTintHidesAtAlphaZeroEditorFrameIncluded)
{
    // With a fake clock the selection flash can run out at once, without the test really waiting.
    Platform::ScopedFakeClock clock(5'000'000'000u);
    auto* box = dynamic_cast<hxCheckBox*>(Make("CheckBox", "Box"));
    box->SetProperty("Width", "8", 0);
    box->SetProperty("Height", "8", 0);
    // Editor mode and the selection give the box a frame to draw on top of its own picture, so an
    // empty recording below proves that the frame is hidden as well.
    Layouts().m_bEditorMode = true;
    box->SetEditorSelection(1);
    clock->AdvanceMilliseconds(1000);   // past the selection flash

    const struct {
        const char* color;
        const char* animColor;
        bool drawn;
    } cases[] = {
        {"0x00FFFFFF", "0xFFFFFFFF", false},
        {"0xFFFFFFFF", "0x00FFFFFF", false},
        {"0x01FFFFFF", "0x80FFFFFF", false},   // 1 x 128 / 255 is 0
        {"0x80FFFFFF", "0xFFFFFFFF", true},
    };
    for (const auto& row : cases) {
        box->SetProperty("Color", row.color, 0);
        box->SetProperty("AnimColor", row.animColor, 0);
        // Overlays and their priority outlive a draw, so both are reset for each row; a result
        // left by the row before would otherwise count as this one's.
        Manager().m_aOverlays.clear();
        Manager().m_iMinOverlayPriority = Glim::kNoOverlayPriority;
        const RecordingImage& drawn = DrawOf(box);
        // The two alphas are multiplied and divided by 255 in whole numbers. In the last row 128 x
        // 255 / 255 gives 128, so the box is drawn; in the third the product rounds down to 0
        // although neither alpha is zero.
        EXPECT_EQ(!drawn.calls.empty(), row.drawn) << row.color << " " << row.animColor;
        EXPECT_EQ(Manager().m_iMinOverlayPriority, row.drawn ? 255 : Glim::kNoOverlayPriority) << row.color;
    }
    // The last row is a visible one, so what its draw queued is dropped before the test ends.
    Manager().m_aOverlays.clear();
}

TEST_F(ControlsTest, CheckBoxPicturesAreFetchedOnEveryDraw)
{
    auto* box = dynamic_cast<hxCheckBox*>(Make("CheckBox", "Box"));
    box->SetProperty("Width", "8", 0);
    box->SetProperty("Height", "8", 0);
    box->SetProperty("Color", "0xFFFF8000", 0);

    // Neither picture: the stock plain box.
    EXPECT_FALSE(DrawOf(box).Of(Drawn::Fill).empty());

    box->SetProperty("CheckedImage", "on.png", 0);
    box->SetProperty("UnCheckedImage", "off.png", 0);
    RecordingImage& unchecked = DrawOf(box);
    // The box starts unchecked, so the picture for that state is the one expected.
    EXPECT_EQ(Sources(unchecked), std::vector<Glim::Image*>{Image("off.png")});
    // This is a reference to the recording, not a copy, so it is examined before the box is drawn
    // again.
    ASSERT_EQ(unchecked.calls.size(), 1u);
    // The box colour is passed on as the tint of the picture: 0xFFFF8000 is alpha 255, red 255,
    // green 128, blue 0.
    EXPECT_EQ(unchecked.calls[0].color, Color(255, 128, 0, 255));
    box->SetProperty("IsChecked", "1", 0);
    EXPECT_EQ(Sources(DrawOf(box)), std::vector<Glim::Image*>{Image("on.png")});

    // Only one picture that loads: nothing.
    box->SetProperty("UnCheckedImage", "absent.png", 0);
    // The box is checked and on.png still loads, yet the missing picture of the other state is
    // enough to suppress the drawing. The plain box does not come back either; that needs both
    // names unset.
    EXPECT_TRUE(DrawOf(box).calls.empty());
}

TEST_F(ControlsTest, CheckBoxFlipsOnAnyButtonAndRunsNoCallback)
{
    HitCounter counter;
    auto* box = dynamic_cast<hxCheckBox*>(Make("CheckBox", "Box"));
    box->SetProperty("OnClickCallback", "Hit", 0);
    // The press alone flips the state; no release is sent. Comparing with the value before each
    // press works whichever state the previous button left.
    for (int button : {0, 1, 2}) {
        const std::string before = Read(box, "IsChecked");
        box->MouseDown(1, 1, button, 1);
        EXPECT_NE(Read(box, "IsChecked"), before) << button;
    }
    // The name is registered and set on the box, so zero runs means that the press does not call
    // it, not that the lookup failed.
    EXPECT_EQ(counter.runs, 0);

    // Writing the state does not tell the listener; what the box shows
    // changes, so it is drawn again (nothing else redraws it).
    box->m_bDirty = false;
    // Three presses took the state from 0 to 1, 0 and 1, so this write is a real change. The dirty
    // flag is cleared first so that the flag seen afterwards can come only from the write.
    box->SetProperty("IsChecked", "0", 0);
    EXPECT_EQ(Read(box, "IsChecked"), "0");
    EXPECT_TRUE(box->m_bDirty);
}

// ---------------------------------------------------------------------------
// Edit

TEST_F(ControlsTest, EditColoursMapByMeaningOntoTheStockTable)
{
    auto* edit = dynamic_cast<hxEditWidget*>(Make("Edit", "Edit"));
    // These are the initial values before any write: opaque black text, and 1 in all four channels
    // for background and outline.
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorText), Color(0, 0, 0, 255));
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorBackground), Color(1, 1, 1, 1));
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorOutline), Color(1, 1, 1, 1));

    edit->SetProperty("Color", "0xFF102030", 0);
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorText), Color(16, 32, 48, 255));
    // One write of Color fills three entries. The selection bar takes the text colour, and the
    // selected text takes its inverse so that it stays readable on the bar: 255 - 16 = 239, 255 -
    // 32 = 223, 255 - 48 = 207, with alpha kept at 255.
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorSelection), Color(16, 32, 48, 255));
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorSelectedText), Color(239, 223, 207, 255));
    edit->SetProperty("BackColor", "0x80FF0000", 0);
    edit->SetProperty("OutlineColor", "0x4000FF00", 0);
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorBackground), Color(255, 0, 0, 128));
    EXPECT_EQ(edit->GetColor(hxEditWidget::kColorOutline), Color(0, 255, 0, 64));
    EXPECT_EQ(edit->GetColor(1), Color(0, 0, 0, 255));   // unused entry untouched

    // The font is applied at the scale written so far.
    edit->SetProperty("FontName", "fonts\\mono.txt", 0);
    Glim::ImageFont* font = g_pImageCache->GetFont("fonts\\mono.txt");
    EXPECT_EQ(font->GetScale(), 1.0);
    ASSERT_NE(edit->m_pFont, nullptr);
    edit->SetProperty("FontScale", "2", 0);
    // The pointer was taken before the scale was written and shows the new value, so the write
    // changes the cached font object itself and not a private copy.
    EXPECT_EQ(font->GetScale(), 2.0);
}

TEST_F(ControlsTest, EditTextWriteKeepsTheCaretInsideAShorterText)
{
    auto* edit = dynamic_cast<hxEditWidget*>(Make("Edit", "Edit"));
    edit->SetProperty("FontName", "fonts\\mono.txt", 0);
    edit->SetProperty("Width", "40", 0);
    edit->SetProperty("Height", "12", 0);
    edit->SetText("abcdefghijklmnop", true);
    // The fields are set directly to give a known state: caret at the end of the 16 characters, a
    // selection of the last four (12 to 16), and a view scrolled to character 9.
    edit->m_iCursor = 16;
    edit->m_iAnchor = 12;
    edit->m_iFirstVisible = 9;

    // A longer text moves nothing and selects nothing new.
    edit->SetProperty("Text", "abcdefghijklmnopqrstuvwxyz", 0);
    EXPECT_EQ(edit->m_iCursor, 16);
    EXPECT_EQ(edit->m_iAnchor, 12);
    EXPECT_EQ(edit->m_iFirstVisible, 9);

    edit->SetProperty("Text", "ab", 0);
    EXPECT_EQ(edit->m_sText, "ab");
    // All three positions lay beyond the new length of 2 and are pulled back to it. Caret and
    // anchor meet there, which is why the selection is gone.
    EXPECT_EQ(edit->m_iCursor, 2);
    EXPECT_EQ(edit->m_iAnchor, 2);
    EXPECT_EQ(edit->m_iFirstVisible, 2);
    EXPECT_FALSE(edit->HasSelection());

    // Typing and drawing go on from there.
    edit->KeyChar('x');
    // The character goes in at the corrected caret, position 2, and moves it to 3.
    EXPECT_EQ(Read(edit, "Text"), "abx");
    Glim::MemoryImage target(nullptr);
    target.Resize(64, 16);
    Glim::Graphics graphics(&target);
    // Nothing is checked on the image; the draw has to get through with the corrected first
    // visible character. The keys then take the caret from 3 to 2 with Backspace and to 1 with
    // Left.
    edit->Draw(graphics);
    edit->HandleKey(Glim::kKeyBackspace, 0);
    edit->HandleKey(Glim::kKeyLeft, 0);
    EXPECT_EQ(edit->m_sText, "ab");
    EXPECT_EQ(edit->m_iCursor, 1);
}

// ---------------------------------------------------------------------------
// List

TEST_F(ControlsTest, ListRowsTakeTheTextColourWhenItIsRead)
{
    auto* list = dynamic_cast<hxListWidget*>(Make("List", "List"));
    // A new list already holds three sample rows. The count is asserted because the rows are
    // indexed below.
    ASSERT_EQ(list->GetLineCount(), 3);
    EXPECT_EQ(list->GetLineText(0), "Test 1");
    EXPECT_EQ(list->GetLineText(2), "Test 3");
    for (const Color& color : list->m_aLineColors)
        EXPECT_EQ(color, Color(255, 200, 200, 200));

    list->SetProperty("Color_TEXT", "0xFF00FF00", 0);
    // Writing Color_TEXT just stores the value, and the rows keep their old colour until the
    // property is read. This check must therefore stand before the Read below, which has the side
    // effect of recolouring each row.
    EXPECT_EQ(list->m_aLineColors[1], Color(255, 200, 200, 200));
    EXPECT_EQ(Read(list, "Color_TEXT"), "0xff00ff00");
    for (const Color& color : list->m_aLineColors)
        EXPECT_EQ(color, Color(0, 255, 0, 255));
    // Reading another colour recolours nothing.
    list->SetProperty("Color_TEXT", "0xFF0000FF", 0);
    Read(list, "Color_BKG");
    // The rows are still green, not the blue just written, because Color_TEXT itself has not been
    // read since.
    EXPECT_EQ(list->m_aLineColors[0], Color(0, 255, 0, 255));
}

TEST_F(ControlsTest, ListRowPicturesStandByIntervalWhateverTheScroll)
{
    auto* list = dynamic_cast<hxListWidget*>(Make("List", "List"));
    list->SetProperty("ItemImage", "row.png", 0);
    list->SetProperty("SelectImage", "sel.png", 0);
    list->SetProperty("Interval", "30", 0);
    // The expected tops follow 4 + TopOffset + 30 x row: with offset 5 that is 9, 39 and 69. A
    // scroll position of 1.5 changes nothing. A selected row gets a second picture at the same
    // top, hence 34 twice in the last case.
    const struct {
        int topOffset;
        double position;
        int selected;
        std::vector<int> tops;
    } cases[] = {
        {0, 0, -1, {4, 34, 64}},
        {5, 0, -1, {9, 39, 69}},
        {0, 1.5, -1, {4, 34, 64}},
        {0, 0, 1, {4, 34, 34, 64}},
    };
    for (const auto& row : cases) {
        list->SetProperty("TopOffset", std::to_string(row.topOffset).c_str(), 0);
        list->m_dPosition = row.position;
        list->m_iSelected = row.selected;
        const std::vector<Drawn> pictures = DrawOf(list).Of(Drawn::Picture);
        std::vector<int> tops;
        for (const Drawn& picture : pictures) {
            tops.push_back(picture.rect.mY);
            EXPECT_EQ(picture.rect.mX, 0);
            // The picture keeps 40 by 12; it is not stretched to the list's width of 100 or to the
            // interval of 30.
            EXPECT_EQ(picture.rect.mWidth, 40);
            EXPECT_EQ(picture.rect.mHeight, 12);
        }
        EXPECT_EQ(tops, row.tops) << row.topOffset << " " << row.position;
        if (row.selected >= 0) {
            // The selection picture is drawn after the row's own, so for row 1 it is third: row 0,
            // row 1, then the selection over row 1.
            EXPECT_EQ(pictures[2].image, Image("sel.png"));
        }
    }
}

TEST_F(ControlsTest, ListSelectsOnAnyButtonAndRunsTheCallbackOnLeft)
{
    HitCounter counter;
    auto* list = dynamic_cast<hxListWidget*>(Make("List", "List"));
    list->SetProperty("OnClickCallback", "Hit", 0);

    // The move comes first because it sets the highlighted row, and that is read before the press
    // so the selection can be compared with it. It is -1 when no row lies under the pointer.
    auto clickRow = [&](int y, int clickCode) {
        Manager().MouseMove(10, y);
        const int row = list->m_iHilite;
        Manager().MouseDown(10, y, clickCode);
        Manager().MouseUp(10, y, clickCode);
        return row;
    };
    const int right = clickRow(30, Glim::kClickRight);
    ASSERT_NE(right, -1);
    EXPECT_EQ(list->m_iSelected, right);
    EXPECT_EQ(counter.runs, 0);

    // The point is 20 lower, one default interval, so it meets another row. That makes the changed
    // selection proof of this press and not a remainder of the right click.
    const int left = clickRow(50, Glim::kClickLeft);
    ASSERT_NE(left, -1);
    EXPECT_NE(left, right);
    EXPECT_EQ(list->m_iSelected, left);
    EXPECT_EQ(counter.runs, 1);
    // The left button reaches the callback as button 0, which differs from the counter's starting
    // value of -1.
    EXPECT_EQ(counter.button, 0);

    // In editor mode the press goes to the editor instead.
    Layouts().m_bEditorMode = true;
    clickRow(10, Glim::kClickLeft);
    EXPECT_EQ(counter.runs, 1);
}

// ---------------------------------------------------------------------------
// Slider

class SliderTest : public ControlsTest {
protected:
    // Makes a slider of 60 by 10 at the given place with all three pictures named. Setting the
    // names draws nothing yet, and the tests draw twice before they expect a thumb.
    hxSlider* NewSlider(const char* left, const char* top)
    {
        auto* slider = dynamic_cast<hxSlider*>(Make("Slider", "Slider"));
        for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Width", "60"}, {"Height", "10"}, {"Left", left}, {"Top", top}, {"TrackImage", "track.png"},
                 {"ThumbImage", "thumb.png"}, {"ThumbOverImage", "over.png"}})
            slider->SetProperty(name, text, 0);
        return slider;
    }
    // The thumb drawn, the last picture the stock slider draws; null when none.
    Glim::Image* ThumbDrawn(hxWidget* slider)
    {
        // This really draws the slider, and a draw also chooses the pictures for the next one. The
        // number of calls in a test therefore matters, even where the result is ignored.
        const std::vector<Glim::Image*> sources = Sources(DrawOf(slider));
        return sources.empty() ? nullptr : sources.back();
    }
};

TEST_F(SliderTest, OverPictureShowsFromTheDrawAfterTheMouseCame)
{
    hxSlider* slider = NewSlider("100", "50");
    // The pointer is parked far outside first, so that a position left from before cannot count as
    // being over the slider.
    Manager().MouseMove(500, 500);
    // The first draw of a new slider has no pictures.
    EXPECT_EQ(ThumbDrawn(slider), nullptr);
    EXPECT_EQ(ThumbDrawn(slider), Image("thumb.png"));

    // Bounds included.
    Manager().MouseMove(160, 60);
    EXPECT_EQ(ThumbDrawn(slider), Image("thumb.png"));
    EXPECT_EQ(ThumbDrawn(slider), Image("over.png"));
    Manager().MouseMove(161, 60);
    EXPECT_EQ(ThumbDrawn(slider), Image("over.png"));
    EXPECT_EQ(ThumbDrawn(slider), Image("thumb.png"));

    // Without an over-picture the thumb stays.
    slider->SetProperty("ThumbOverImage", "", 0);
    Manager().MouseMove(120, 55);
    // This draw makes the choice for the new pointer position; the next one shows it.
    ThumbDrawn(slider);
    EXPECT_EQ(ThumbDrawn(slider), Image("thumb.png"));
}

TEST_F(SliderTest, MouseIsTestedAgainstTheUnshiftedLayoutPosition)
{
    Layouts().m_fLayerX[3] = -200.0f;
    hxSlider* slider = NewSlider("300", "50");
    slider->SetProperty("Layer", "3", 0);
    slider->ApplyPosition();
    // Applying the position adds the layer's shift to the layout position: 300 - 200 = 100. The
    // layer has to be set before this call.
    EXPECT_EQ(slider->m_fX, 100.0f);

    // The hover test uses the layout span of 300 to 360, so 305 counts as over although the slider
    // stands at 100. The point 105, on the shifted slider, does not.
    Manager().MouseMove(305, 55);
    ThumbDrawn(slider);
    EXPECT_EQ(ThumbDrawn(slider), Image("over.png"));
    Manager().MouseMove(105, 55);
    ThumbDrawn(slider);
    EXPECT_EQ(ThumbDrawn(slider), Image("thumb.png"));
}

// What the fake editor heard from a slider: mouse messages with their
// parent coordinates.
std::vector<std::string>* g_pHeard = nullptr;

// The editor callback is a plain function without a place for test data, hence the global list; a
// null list means that nobody is listening. Press and release are both read as hxMsgMouseDown, a
// drag has its own type, and other messages are ignored.
int HearMouse(hxEditorMessage* message, int, const char*)
{
    if (g_pHeard == nullptr)
        return 0;
    if (message->code == hxMsg_MouseDown || message->code == hxMsg_MouseUp) {
        const auto* m = static_cast<const hxMsgMouseDown*>(message);
        g_pHeard->push_back(std::to_string(m->code) + " at " + std::to_string(m->x) + "," + std::to_string(m->y));
    } else if (message->code == hxMsg_MouseDrag) {
        const auto* m = static_cast<const hxMsgMouseDrag*>(message);
        g_pHeard->push_back("8 by " + std::to_string(m->dx) + "," + std::to_string(m->dy));
    }
    return 0;
}

// A press from the widget manager reaches the adapter as every control's
// does (its trace, and in editor mode message 6 and the drag that follows),
// and the stock slider still takes its thumb once.
TEST_F(SliderTest, PressesGoThroughTheAdapterInEveryMode)
{
    hxSlider* slider = NewSlider("0", "0");
    Manager().MouseMove(500, 500);
    ThumbDrawn(slider);
    ASSERT_EQ(ThumbDrawn(slider), Image("thumb.png"));
    std::vector<std::string> heard;
    // The list is a local, so the pointer and the callback must be cleared at the end. The checks
    // in the loop are EXPECT for that reason: a failing ASSERT would return before the clean-up
    // and leave a dangling pointer.
    g_pHeard = &heard;
    Layouts().m_pfnEditorCallback = HearMouse;

    for (bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "game");
        Layouts().m_bEditorMode = editor;
        heard.clear();
        // The value and the list of messages start afresh in each pass, so the editor pass cannot
        // succeed on what the game pass left behind.
        slider->SetValue(0);
        Platform::ScopedTraceCapture trace;
        Manager().MouseMove(2, 2);
        Manager().MouseDown(2, 2, Glim::kClickLeft);
        EXPECT_TRUE(slider->Glim::Slider::m_bDragging);
        Manager().MouseMove(27, 2);
        Manager().MouseUp(27, 2, Glim::kClickLeft);
        // The thumb was dragged 25 pixels, from 2 to 27, for half the range, so its whole travel
        // is 50 of the slider's 60 pixels.
        EXPECT_EQ(slider->m_dValue, 0.5);

        const std::string text = trace.Text();
        const size_t press = text.find("MouseDown: Slider, Slider (2:2)\n");
        EXPECT_NE(press, std::string::npos) << text;
        // Searching again just past the first match shows that the press was traced once and not
        // handled a second time.
        EXPECT_EQ(text.find("MouseDown:", press + 1), std::string::npos) << text;
        if (editor)
            EXPECT_EQ(heard, (std::vector<std::string>{"6 at 2,2", "8 by 25,0", "7 at 27,2"}));
        else
            EXPECT_TRUE(heard.empty());
    }
    Layouts().m_pfnEditorCallback = nullptr;
    g_pHeard = nullptr;
}

TEST_F(SliderTest, PicturesUnloadedBetweenFramesAreFetchedAgain)
{
    hxSlider* slider = NewSlider("0", "0");
    Manager().MouseMove(500, 500);
    ThumbDrawn(slider);
    // Two draws are needed so that the slider has already chosen its pictures when they are
    // unloaded.
    ASSERT_EQ(ThumbDrawn(slider), Image("thumb.png"));

    // The cache frees both pictures; the slider is pressed on its thumb,
    // dragged and drawn before any draw chose again.
    g_pImageCache->Unload("thumb.png");
    g_pImageCache->Unload("track.png");
    EXPECT_FALSE(g_pImageCache->IsCached("thumb.png"));
    // The press needs the thumb picture to know what was hit, and no draw has come between to
    // fetch it, so the mouse handling has to get it again itself.
    Manager().MouseDown(2, 2, Glim::kClickLeft);
    EXPECT_TRUE(slider->Glim::Slider::m_bDragging);
    Manager().MouseMove(30, 2);
    Manager().MouseUp(30, 2, Glim::kClickLeft);
    EXPECT_GT(slider->m_dValue, 0.0);
    // The property holds the file name, not the picture, so unloading leaves it unchanged.
    EXPECT_EQ(Read(slider, "ThumbImage"), "thumb.png");
    EXPECT_EQ(ThumbDrawn(slider), Image("thumb.png"));
}

} // namespace
