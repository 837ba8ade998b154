// The bitmap widget's properties, names, sizes, frame lists, mouse events,
// editor command and texture refresh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/BitmapTestSupport.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace BitmapTest {
namespace BitmapWidgetCases {

// Pins the property table by position and type, then checks how written text comes back. Declared
// type and parsing differ for some rows, so a change to either can show up here alone.
TEST_F(BitmapFixture, TableSpotRowsAndReadForms)
{
    const hxPropertyTable& table = hxBitmapWidget::Table();
    // Rows count from 0, so 53 rows put the last one, CanBeDisabled, at 52. The check is fatal
    // because the loop below indexes the rows directly.
    ASSERT_EQ(table.GetCount(), 53);
    struct Row {
        const char* name;
        int index;
        int type;
    };
    const Row rows[] = {
        {"Top", 0, hxPropertyType_Float},
        {"Visible", 12, hxPropertyType_Integer},
        {"TileAnimFrameIndex", 18, hxPropertyType_Float},
        {"Distortion1x", 37, hxPropertyType_String},
        {"Distortion4y", 44, hxPropertyType_String},
        {"AlphaChannelIsAtRight", 50, hxPropertyType_Float},
        {"MotionBlur", 51, hxPropertyType_Integer},
        {"CanBeDisabled", 52, hxPropertyType_Integer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(table.Find(row.name), row.index);
        EXPECT_EQ(table.GetRows()[row.index].type, row.type);
    }

    hxBitmapWidget* widget = Make();
    ASSERT_NE(widget, nullptr);
    struct Form {
        const char* name;
        const char* text;
        const char* read;
    };
    // The forms are applied in this order to one widget, and the values they leave are checked
    // after the loop. A flag reads back as 1 for any non-zero integer tried here (7, 0x10), while
    // "0.9" stops at the point and gives 0. The number of decimals is part of the contract and
    // differs by property: Scale has five, AnimScale six, MotionBlur two.
    const Form forms[] = {
        {"Rotate", "12.5", "12.50000"},
        {"Scale", "2", "2.00000"},
        {"TileAnimFrameIndex", "3.25", "3.25000"},
        {"AnimScale", "0.5", "0.500000"},
        {"Color", "0x80FF0000", "0x80ff0000"},
        {"AdditiveBlending", "7", "1"},
        // Declared float, parsed as an integer flag.
        {"AlphaChannelIsAtRight", "0x10", "1"},
        {"AlphaChannelIsAtRight", "0.9", "0"},
        // Declared integer, parsed as a float.
        {"MotionBlur", "0.456", "0.46"},
        // Declared string, parsed as a float.
        {"Distortion3y", "0.25", "0.250000"},
        {"Distortion2x", "abc", "0.000000"},
        {"TileAnimFramesList", "1-3", "1-3"},
        {"OffsetLeft", "4", "4.000000"},
        {"ChromaKeyColor", "0x0100FF00", "0x0100ff00"},
        {"IgnoreMouseClicks", "1", "1"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(std::string(form.name) + " " + form.text);
        widget->SetProperty(form.name, form.text, 0);
        std::string text;
        widget->GetProperty(form.name, text);
        EXPECT_EQ(text, form.read);
    }
    // OffsetLeft is stored in m_fOffsetX. IgnoreMouseClicks is stored the other way round: writing
    // 1 clears m_bMouseVisible.
    EXPECT_EQ(widget->m_fOffsetX, 4.0f);
    EXPECT_FALSE(widget->m_bMouseVisible);
    // 0x0100FF00 splits as alpha 01, red 00, green FF and blue 00, hence 255 and 1.
    EXPECT_EQ(widget->m_ChromaKey.m_iKeyG, 255);
    EXPECT_EQ(widget->m_ChromaKey.m_iKeyA, 1);
}

// Other tests lean on these values: the 100 by 100 size is the old width in the editor's size
// report and the height used for the corner drag.
TEST_F(BitmapFixture, NewWidgetDefaults)
{
    hxBitmapWidget* widget = Make();
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->GetClassName(), "Bitmap");
    EXPECT_EQ(widget->m_fX, 0.0f);
    EXPECT_EQ(widget->m_fY, 0.0f);
    EXPECT_EQ(widget->GetWidth(), 100);
    EXPECT_EQ(widget->GetHeight(), 100);
    EXPECT_EQ(widget->m_iZOrder, 1);
    EXPECT_TRUE(widget->m_bVisible);
    EXPECT_TRUE(widget->m_bMouseVisible);
    EXPECT_EQ(widget->m_Color, Glim::Color(255, 255, 255, 255));
    EXPECT_EQ(widget->m_AnimColor, Glim::Color(255, 255, 255, 255));
    EXPECT_EQ(widget->m_fScale, 1.0f);
    EXPECT_EQ(widget->m_fAnimScale, 1.0f);
    EXPECT_EQ(widget->m_iTileAnimFramesCount, 1);
    EXPECT_EQ(widget->m_ChromaKey.m_iKeyR, 255);
    EXPECT_EQ(widget->m_ChromaKey.m_iKeyA, 0);
    EXPECT_EQ(widget->m_ChromaKey.m_fThreshold, 0.5f);
    // A new widget takes part in mouse handling but has no click callback, so it is not clickable.
    EXPECT_FALSE(widget->IsClickable());
}

TEST_F(BitmapFixture, ImageNamesByLanguage)
{
    struct Case {
        int language;
        bool langDependent;
        const char* image;
        const char* expected;
    };
    // The suffix is _L and the language number, added for a language other than 0 on a language
    // dependent widget. A name ending in .ogg, in whatever case, gets it before the extension and
    // comes out in upper case; other names get it at the very end, even after an extension, as
    // "a.ivf" shows. Without a suffix the name keeps its case.
    const Case cases[] = {
        {3, true, "scenes\\s01\\sign", "scenes\\s01\\sign_L3"},
        {3, true, "movies\\intro.ogg", "MOVIES\\INTRO_L3.OGG"},
        {3, true, "Movies\\Intro.oGg", "MOVIES\\INTRO_L3.OGG"},
        {0, true, "scenes\\s01\\sign", "scenes\\s01\\sign"},
        {0, true, "movies\\intro.ogg", "movies\\intro.ogg"},
        {0, true, "Movies\\Intro.OGG", "Movies\\Intro.OGG"},
        {3, false, "movies\\intro.ogg", "movies\\intro.ogg"},
        {12, true, "a.ivf", "a.ivf_L12"},
    };
    hxBitmapWidget* widget = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // The language is global and outlasts the case; each case sets it anew and the fixture's
        // TearDown returns it to 0.
        hxSetLanguage(static_cast<uint8_t>(c.language));
        widget->SetProperty("LangDependent", c.langDependent ? "1" : "0", 0);
        widget->SetProperty("Image", c.image, 0);
        widget->SetProperty("HoverImage", c.image, 0);
        EXPECT_EQ(widget->GetImageName(), c.expected);
        // The search is for lower-case ".ogg" in the finished name. So "movies\\intro.ogg" counts
        // in language 0, but its language 3 form "MOVIES\\INTRO_L3.OGG" does not.
        EXPECT_EQ(widget->ImageNameContainsOgg(), std::string(c.expected).find(".ogg") != std::string::npos);
        // The hover name has no video rule.
        EXPECT_EQ(widget->GetHoverImageName(), c.langDependent && c.language != 0
                                                   ? std::string(c.image) + "_L" + std::to_string(c.language)
                                                   : std::string(c.image));
    }
}

TEST_F(BitmapFixture, LowSpecificationVideoSwap)
{
    TestSupport::TempFolder folder;
    // The one replacement video in the store. Fire finds it from either extension; Water has no
    // such file and keeps its name.
    folder.Write("movies/fire_lo.ivf", "ivf");
    Glim::GroupFileStore::Init(folder.ProgramPath());
    g_pLayoutManager->m_bLowSpec = true;
    struct Case {
        bool editor;
        const char* image;
        const char* stored;
    };
    // A successful swap stores the name in lower case with _lo.ivf. A name without a video
    // extension is lower-cased too, though nothing is swapped, while a video without a replacement
    // keeps its case. In editor mode the name stays as typed.
    const Case cases[] = {
        {false, "Movies\\Fire.ogg", "movies\\fire_lo.ivf"},
        {false, "Movies\\Fire.IVF", "movies\\fire_lo.ivf"},
        {false, "Movies\\Water.ogg", "Movies\\Water.ogg"},
        {false, "Scenes\\Bg", "scenes\\bg"},
        {true, "Movies\\Fire.ogg", "Movies\\Fire.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        hxBitmapWidget* widget = Make("swap");
        // Editor mode must be set before the image, since the name is settled when the property is
        // written.
        SetEditorMode(c.editor);
        widget->SetProperty("Image", c.image, 0);
        EXPECT_EQ(widget->m_sImage, c.stored);
        SetEditorMode(false);
        g_pLayoutManager->DeleteWidget("swap");
        // Deletion is deferred, so it is carried out here before the next round makes another
        // widget called "swap".
        m_app->ProcessDeferredDeletes();
    }
    Glim::GroupFileStore::Shutdown();
}

TEST_F(BitmapFixture, SettingTheSameImageReportsNothingAndOnlyTheEditorLoads)
{
    // The picture is stored with ".png" and asked for without it, so the load at the end also goes
    // through the loader's second try.
    m_loader->Add("scenes\\bg.png", 40, 20, Solid(40, 20, 0xFF102030));
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "scenes\\bg", 0);
    EXPECT_FALSE(m_cache->IsCached("scenes\\bg")) << "nothing is loaded outside editor mode";

    // This also turns editor mode on, so from here setting a new image loads it.
    CollectReports();
    // The name equals the current one, so even with flag 1 there is no report.
    widget->SetProperty("Image", "scenes\\bg", 1);
    EXPECT_TRUE(m_reports.empty());
    // No picture has this name, yet the change is still reported: the report depends on the text,
    // not on the load.
    widget->SetProperty("Image", "scenes\\other", 0);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].property, "Image");
    EXPECT_EQ(m_reports[0].oldText, "scenes\\bg");
    EXPECT_EQ(m_reports[0].newText, "scenes\\other");
    // Going through another name first makes this a real change; setting the same name twice would
    // not reach the load.
    widget->SetProperty("Image", "scenes\\bg", 0);
    EXPECT_TRUE(m_cache->IsCached("scenes\\bg"));
}

TEST_F(BitmapFixture, FrameLists)
{
    std::vector<int> zeroTo199;
    for (int i = 0; i < 200; ++i)
        zeroTo199.push_back(i);
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // Entries are separated by commas, and a range runs up or down with both ends included: "3-1"
    // is 3, 2, 1. The list stops at 200 entries, so "0-500" ends at 199. Text that is no number
    // counts as 0, and nothing is added after a trailing comma. In the last case the far end does
    // not fit an int and the expected result is one entry, so the expansion must neither wrap nor
    // step past 2147483647.
    const Case cases[] = {
        {"0,1,2,7-9,3", {0, 1, 2, 7, 8, 9, 3}},
        {"3-1,8", {3, 2, 1, 8}},
        {"2-5", {2, 3, 4, 5}},
        {"0-500", zeroTo199},
        {"", {}},
        {"x", {0}},
        {"4,", {4}},
        {"2147483647-99999999999", {2147483647}},
    };
    hxBitmapWidget* widget = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same widget takes every list, so each write must replace the former one; the empty
        // text comes right after the 200 entries.
        widget->SetProperty("TileAnimFramesList", c.text, 0);
        EXPECT_EQ(widget->m_FrameList, c.expected);
    }
}

TEST_F(BitmapFixture, RefreshImageTakesTheFrameSize)
{
    m_loader->Add("strip", 400, 100, Solid(400, 100, 0xFFFFFFFF));
    struct Case {
        int count;
        int perRow;
        bool alphaAtRight;
        int width;
        int height;
    };
    // The strip is 400 by 100. With no row count, 4 frames are 400 / 4 = 100 wide. With 3 to a row
    // the width is 400 / 3 = 133, and the 4 frames need 2 rows, so the height is 100 / 2 = 50.
    // Alpha at the right halves the width, rounding down: 133 becomes 66. A count of 0 without a
    // row count gives 100 by 400, the picture's sides exchanged, and with -4 the alpha setting
    // makes no difference.
    const Case cases[] = {
        {4, 0, false, 100, 100},
        {4, 0, true, 50, 100},
        {4, 3, false, 133, 50},
        {4, 3, true, 66, 50},
        {0, 0, false, 100, 400},
        {-4, 0, false, 100, 100},
        {-4, 0, true, 100, 100},
        // No row count: one plain frame.
        {0, 2, false, 400, 100},
        {-3, 2, true, 200, 100},
    };
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Image", "strip", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.perRow << " " << c.alphaAtRight);
        // The fields are written directly, past SetProperty, so that RefreshImage alone decides
        // the size.
        widget->m_iTileAnimFramesCount = c.count;
        widget->m_iTileAnimFramesLineCount = c.perRow;
        widget->m_ChromaKey.m_bAlphaAtRight = c.alphaAtRight;
        widget->RefreshImage(8);
        EXPECT_EQ(widget->GetWidth(), c.width);
        EXPECT_EQ(widget->GetHeight(), c.height);
    }

    // Without flag bit 3 the size stays; a missing image changes nothing.
    widget->m_iTileAnimFramesCount = 2;
    widget->m_iTileAnimFramesLineCount = 0;
    widget->m_ChromaKey.m_bAlphaAtRight = false;
    widget->RefreshImage(0);
    EXPECT_EQ(widget->GetWidth(), 200);
    // Flag 8 is passed again below, so here the width stays because the loader has no such
    // picture.
    widget->SetProperty("Image", "absent", 0);
    widget->RefreshImage(8);
    EXPECT_EQ(widget->GetWidth(), 200);
}

TEST_F(BitmapFixture, EditorTakesTheSizeThroughProperties)
{
    m_loader->Add("strip", 400, 100, Solid(400, 100, 0xFFFFFFFF));
    hxBitmapWidget* widget = Make();
    CollectReports();
    // The count is set first, with flag 0, and its report is cleared, so the list that follows
    // holds just what setting the image causes.
    widget->SetProperty("TileAnimFramesCount", "2", 0);
    m_reports.clear();
    // Only the changed size is reported (the height stays 100).
    widget->SetProperty("Image", "strip", 8);
    // 400 / 2 frames = 200. The frame height of 100 equals the default height, which is why Height
    // is missing from the reports.
    EXPECT_EQ(widget->GetWidth(), 200);
    EXPECT_EQ(widget->GetHeight(), 100);
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].property, "Image");
    EXPECT_EQ(m_reports[1].property, "Width");
    EXPECT_EQ(m_reports[1].oldText, "100");
    EXPECT_EQ(m_reports[1].newText, "200");
    // The size change carries on the flags of the write that caused it.
    EXPECT_EQ(m_reports[1].flags, 8);
    // With flag 8 these properties resize the widget as well: 400 / 4 = 100, and then half of that
    // once the alpha is at the right.
    widget->SetProperty("TileAnimFramesCount", "4", 8);
    EXPECT_EQ(widget->GetWidth(), 100);
    widget->SetProperty("AlphaChannelIsAtRight", "1", 8);
    EXPECT_EQ(widget->GetWidth(), 50);
    EXPECT_EQ(widget->GetHeight(), 100);
}

// Records every callback it receives.
class Recorder {
public:
    // The event is kept by value, so the checks can read it after the widget's call has returned.
    struct Call {
        std::string name;
        hxWidgetEvent event;
    };
    void Register(const std::string& name)
    {
        m_names.push_back(name);
        // The functor holds a pointer to this recorder, so the recorder must stay where it is
        // until its names are unregistered. A name not listed here is recorded as Move.
        hxRegisterCallback::Register(name, hxMakeFunctor(this, name == "Click"   ? &Recorder::Click
                                                               : name == "Up"    ? &Recorder::Up
                                                               : name == "Enter" ? &Recorder::Enter
                                                               : name == "Leave" ? &Recorder::Leave
                                                               : name == "Drag"  ? &Recorder::Drag
                                                                                 : &Recorder::Move));
    }
    ~Recorder()
    {
        // m_names keeps a name that a test has already unregistered itself, so Unregister may be
        // called here for a name that is gone.
        for (const std::string& name : m_names)
            hxRegisterCallback::Unregister(name);
    }
    void Click(hxWidgetEvent* e) { calls.push_back({"Click", *e}); }
    void Up(hxWidgetEvent* e) { calls.push_back({"Up", *e}); }
    void Enter(hxWidgetEvent* e) { calls.push_back({"Enter", *e}); }
    void Leave(hxWidgetEvent* e) { calls.push_back({"Leave", *e}); }
    void Drag(hxWidgetEvent* e) { calls.push_back({"Drag", *e}); }
    void Move(hxWidgetEvent* e) { calls.push_back({"Move", *e}); }

    std::vector<Call> calls;

private:
    std::vector<std::string> m_names;
};

// A press answers only where it runs something: a click callback the game
// has, asked when the press comes (a scene registers its names on entry).
TEST_F(BitmapFixture, ClickableOnlyWithAClickCallbackTheGameHas)
{
    Recorder recorder;
    // Only the release callback exists at first, to show that it does not make a widget clickable.
    recorder.Register("Up");
    hxBitmapWidget* widget = Make();
    widget->SetProperty("OnMouseUpCallback", "Up", 0);
    EXPECT_FALSE(widget->IsClickable()) << "no click callback";
    widget->SetProperty("OnClickCallback", "Click", 0);
    EXPECT_FALSE(widget->IsClickable()) << "a name the game does not have";
    recorder.Register("Click");
    EXPECT_TRUE(widget->IsClickable());
    // The widget still holds the name "Click"; the answer changes because the registry is asked
    // each time.
    hxRegisterCallback::Unregister("Click");
    EXPECT_FALSE(widget->IsClickable()) << "the name is gone";
}

TEST_F(BitmapFixture, MouseEventsRunTheirCallbacksByButtonAndMode)
{
    Recorder recorder;
    for (const char* name : {"Click", "Up", "Enter", "Leave", "Drag", "Move"})
        recorder.Register(name);
    hxBitmapWidget* widget = Make();
    widget->SetProperty("OnClickCallback", "Click", 0);
    widget->SetProperty("OnMouseUpCallback", "Up", 0);
    widget->SetProperty("OnMouseEnterCallback", "Enter", 0);
    widget->SetProperty("OnMouseLeaveCallback", "Leave", 0);
    widget->SetProperty("OnMouseDragCallback", "Drag", 0);
    widget->SetProperty("OnMouseMoveCallback", "Move", 0);

    struct Case {
        const char* label;
        bool editor;
        std::vector<std::string> expected;
    };
    // In the game the right button's press adds no Click, but its release does add an Up, hence
    // two in a row.
    const Case cases[] = {
        {"game", false, {"Enter", "Move", "Click", "Drag", "Up", "Up", "Leave"}},
        // The adapter gives presses, releases and drags to the editor.
        {"editor", true, {"Enter", "Move", "Leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetEditorMode(c.editor);
        recorder.calls.clear();
        // The trace is cleared for each round; otherwise the Click line of the game round would
        // still be found in the editor round.
        m_trace.Clear();
        widget->MouseEnter();
        widget->MouseMove(3, 4);
        widget->MouseDown(5, 6, 0, 2);
        widget->MouseDrag(7, 8);
        widget->MouseUp(9, 10, 0, 2);
        widget->MouseDown(11, 12, 1, 1);  // right button: no click
        widget->MouseUp(13, 14, 1, 1);
        widget->MouseLeave();
        std::vector<std::string> names;
        for (const auto& call : recorder.calls) {
            names.push_back(call.name);
            EXPECT_EQ(call.event.sender, widget);
        }
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(m_trace.Text().find("hxRegisterCallback::Run( Click )\n") != std::string::npos, !c.editor);
    }
    SetEditorMode(false);
    recorder.calls.clear();
    // The press is made with a count of 2, yet its event must show 0. The release passes on its
    // button and its count of 3 unchanged.
    widget->MouseDown(5, 6, 0, 2);
    widget->MouseUp(13, 14, 1, 3);
    ASSERT_EQ(recorder.calls.size(), 2u);
    const hxWidgetEvent& click = recorder.calls[0].event;
    EXPECT_EQ(click.x, 5);
    EXPECT_EQ(click.y, 6);
    EXPECT_EQ(click.button, 0);
    EXPECT_EQ(click.clickCount, 0);
    const hxWidgetEvent& up = recorder.calls[1].event;
    EXPECT_EQ(up.x, 13);
    EXPECT_EQ(up.y, 14);
    EXPECT_EQ(up.button, 1);
    EXPECT_EQ(up.clickCount, 3);
}

TEST_F(BitmapFixture, HoverAnimationLoopsWhileHovered)
{
    // Creating the animation under this name lets the widget find it by name, without a file to
    // load.
    hxAnimationContainer* hover = g_pAnimationManager->CreateAnimation("hover.xml");
    ASSERT_NE(hover, nullptr);
    hxBitmapWidget* widget = Make();
    widget->SetProperty("HoverAnimation", "hover.xml", 0);
    widget->SetProperty("HoverAnimationStartFrame", "10", 0);
    widget->SetProperty("HoverAnimationEndFrame", "20", 0);
    // Entering starts the animation as a loop over the widget's frames 10 to 20. Leaving stops it
    // and puts it back at the start frame, not at the frame it had reached.
    widget->MouseEnter();
    EXPECT_TRUE(hover->IsPlaying());
    EXPECT_TRUE(hover->loop);
    EXPECT_EQ(hover->startFrame, 10);
    EXPECT_EQ(hover->endFrame, 20);
    widget->MouseLeave();
    EXPECT_FALSE(hover->IsPlaying());
    EXPECT_EQ(hover->currentFrame, 10);

    // A hover animation that does not load plays nothing.
    widget->SetProperty("HoverAnimation", "absent.xml", 0);
    widget->MouseEnter();
    widget->MouseLeave();
    // The failed lookup must not leave an entry behind under the missing name.
    EXPECT_EQ(g_pAnimationManager->GetRegistry().count("absent.xml"), 0u);
}

TEST_F(BitmapFixture, EditorCommand50DragsTheNearestCorner)
{
    // The widget covers x 30 to 230 and y 20 to 120. The drag positions include its left and top,
    // so each call below is written as origin plus offset.
    hxBitmapWidget* widget = Make();
    widget->SetProperty("Width", "200", 0);
    widget->SetProperty("Left", "30", 0);
    widget->SetProperty("Top", "20", 0);
    CollectReports();
    auto drag = [&](int x, int y) {
        hxMsgDragDistortion message;
        message.x = x;
        message.y = y;
        EXPECT_EQ(widget->HandleEditorCommand(&message, 0, nullptr), 0);
    };
    // 40 pixels from every corner changes nothing.
    drag(30 + 100, 20 + 40);
    // Exactly 40 pixels along the top edge from the top left corner: the reach is less than 40, so
    // this still misses.
    drag(30 + 40, 20);
    EXPECT_TRUE(m_reports.empty());
    // 10 of 200 pixels in x gives 0.05, and 0 of 100 in y gives 0. The array holds x, y pairs, so
    // the first corner is at 0 and 1.
    drag(30 + 10, 20);
    EXPECT_FLOAT_EQ(widget->m_fDistortion[0], 0.05f);
    EXPECT_FLOAT_EQ(widget->m_fDistortion[1], 0.0f);
    // Each value goes through SetFloat; the unchanged y reports nothing.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].property, "Distortion1x");
    // The report prints five decimals, while GetProperty gives six for the same kind of property.
    EXPECT_EQ(m_reports[0].newText, "0.05000");
    // Bottom right: values measured from its own corner, clamped to 0..1.
    drag(30 + 190, 20 + 110);
    // The point (220, 130) is 10 pixels left of the corner (230, 120), giving 10 / 200 = 0.05, and
    // 10 below it, which would be negative and is held at 0. Indexes 4 and 5 are the third pair.
    EXPECT_FLOAT_EQ(widget->m_fDistortion[4], 0.05f);
    EXPECT_FLOAT_EQ(widget->m_fDistortion[5], 0.0f);
}

// A video that never decodes a frame: every request is incomplete.
class UndecodableVideo final : public hxImageCacheVideo {
public:
    // Static because the factory makes the video and the test never holds a pointer to it.
    static inline int requests = 0;
    static std::unique_ptr<hxImageCacheVideo> Create(std::unique_ptr<std::istream>, const std::string&, bool)
    {
        // The stream and the name are ignored, so the content of the file on disk does not matter.
        return std::make_unique<UndecodableVideo>();
    }
    int GetWidth() override { return 16; }
    int GetHeight() override { return 8; }
    int GetFrame(int, Glim::MemoryImage*, hxVideoKeyParams*, int* out) override
    {
        // Each request is counted and answered with -1, both as the result and through `out`, so a
        // caller that repeats until a frame arrives would never finish.
        ++requests;
        *out = -1;
        return -1;
    }
    int GetEndFrame() override { return -1; }
    int64_t GetDataSize() override { return 10; }
};

TEST_F(BitmapFixture, KeyedVideoWithoutFramesEndsTheRefresh)
{
    TestSupport::TempFolder folder;
    folder.Write("movies/broken.ogg", "not a video");
    Glim::GroupFileStore::Init(folder.ProgramPath());
    hxSetVideoFactory(&UndecodableVideo::Create);
    // A negative index asks for no frame at all.
    struct Case {
        const char* index;
        int minRequests;
        int maxRequests;
    };
    // The limits are bounds, not exact counts: a few attempts are allowed, but the refresh has to
    // give up and return.
    const Case cases[] = {{"0", 1, 2}, {"35.5", 1, 5}, {"-7", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        hxBitmapWidget* widget = Make("video");
        widget->SetProperty("Image", "movies\\broken.ogg", 0);
        widget->SetProperty("ChromaKeyColor", "0xFF00FF00", 0);
        widget->SetProperty("TileAnimFrameIndex", c.index, 0);
        // Zeroed before each measured step, so requests made while the properties were set do not
        // count.
        UndecodableVideo::requests = 0;
        g_pLayoutManager->PreloadAll();
        EXPECT_GE(UndecodableVideo::requests, c.minRequests);
        EXPECT_LE(UndecodableVideo::requests, c.maxRequests);
        UndecodableVideo::requests = 0;
        // A second refresh has just the upper limit, as it need not ask again.
        widget->RefreshTexture();
        EXPECT_LE(UndecodableVideo::requests, c.maxRequests);
        g_pLayoutManager->DeleteWidget("video");
        m_app->ProcessDeferredDeletes();
        // Dropping the video after its widget is gone makes the next case start from a fresh load
        // under the same name.
        m_cache->Unload("movies\\broken.ogg");
    }
    // The factory is a global setting and would otherwise serve later tests as well.
    hxSetVideoFactory(nullptr);
    Glim::GroupFileStore::Shutdown();
}

} // namespace
} // namespace BitmapTest
