// A page that loads but cannot be left is not opened: the one check of
// every page, over layout files the test writes. A page opens only when a
// press at some point of one of the ways on its opener names reaches it,
// as the widget manager routes presses, with the page laid as the player
// meets it (behind its own layer, its opening run to its end), and it
// answers the press; else its widgets go, nothing holds the mouse and the
// file is told once with why. Hidden, deaf, of no size, off the screen (the
// margins of a wide screen are on it), covered, moved by its offset, a
// transparent hit mask, a class with no press, a click callback the game
// does not have: all fail alike. What the opener hides as the page opens is
// hidden for the judge.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/EngineTestSupport.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "graphics/codecs/ImageFileTestSupport.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace UsablePagesCases {

constexpr const char* kPage = "screen\\page\\layout.xml";

// One widget of a test layout, a Bitmap unless `className` says; `more`
// holds further property elements and `parent` its parent's name ("" for
// none).
struct Box {
    std::string name;
    double left;
    double top;
    double width;
    double height;
    std::string more = {};
    std::string parent = {};
    std::string className = "Bitmap";
};

// What a button of the data has: a press to answer, by a callback the
// game has (the fixture registers it).
const std::string kPress = "<OnClickCallback value=\"Pressed\" />";
// A typo in its name: the press runs nothing.
const std::string kPressOfNothing = "<OnClickCallback value=\"Presed\" />";

std::string Number(double value)
{
    std::string text = std::to_string(value);
    return text.substr(0, text.find('.'));
}

std::string LayoutOf(const std::vector<Box>& boxes)
{
    std::string text = "<WidgetLayout version=\"1\">\n";
    for (const Box& box : boxes) {
        text += "  <Widget class=\"" + box.className + "\" name=\"" + box.name + "\"" +
                (box.parent.empty() ? "" : " parent=\"" + box.parent + "\"") + ">\n";
        text += "    <Left value=\"" + Number(box.left) + "\" /><Top value=\"" + Number(box.top) +
                "\" /><Width value=\"" + Number(box.width) + "\" /><Height value=\"" + Number(box.height) + "\" />\n";
        text += box.more + "  </Widget>\n";
    }
    return text + "</WidgetLayout>\n";
}

// The panel, its OK and its Cancel, as a dialog lays them, moved right by
// `dx` and the OK alone by `okDx` more; `after` lies in front of them.
std::string Dialog(double dx, double okDx = 0.0, const std::string& okMore = "", const std::vector<Box>& after = {})
{
    std::vector<Box> boxes = {{"Panel", 262 + dx, 234, 500, 300, "<IgnoreMouseClicks value=\"1\" />"},
                              {"OK", 332 + dx + okDx, 440, 150, 50, kPress + okMore},
                              {"Cancel", 542 + dx, 440, 150, 50, kPress}};
    boxes.insert(boxes.end(), after.begin(), after.end());
    return LayoutOf(boxes);
}

struct Case {
    const char* name;
    std::string layout;
    std::vector<std::string> waysOn;
    // Null: the page opens.
    const char* why;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class UsablePages : public EngineTest::EngineFixture, public ::testing::WithParamInterface<Case> {
public:
    // The game's answer to a press.
    void OnPressed(hxWidgetEvent*) {}

protected:
    void SetUp() override
    {
        // A picture all transparent, and one opaque, for hit masks.
        m_folder.Write("screen/page/clear.png",
                       ImageFileTest::MakePng(ImageFileTest::RgbaPng(150, 50, ImageFileTest::Pixels(150 * 50, 0))));
        m_folder.Write("screen/page/solid.png", ImageFileTest::MakePng(ImageFileTest::RgbaPng(
                                                    150, 50, ImageFileTest::Pixels(150 * 50, 0xFF808080u))));
        ASSERT_TRUE(Glim::GroupFileStore::Init(m_folder.ProgramPath()));
        EngineFixture::SetUp();
        hxRegisterCallback::Register("Pressed", hxMakeFunctor(this, &UsablePages::OnPressed));
    }
    void TearDown() override
    {
        hxRegisterCallback::Unregister("Pressed");
        EngineFixture::TearDown();
        Glim::GroupFileStore::Shutdown();
    }
    void Lay(const std::string& layout)
    {
        m_folder.Write("screen/page/layout.xml", layout);
        // The store reads the folder anew.
        Glim::GroupFileStore::Shutdown();
        ASSERT_TRUE(Glim::GroupFileStore::Init(m_folder.ProgramPath()));
        ASSERT_GE(Glim::GroupFileStore::FindEntry(kPage), 0);
        // Laid anew within a test: read anew.
        if (g_pDocumentCache != nullptr)
            g_pDocumentCache->Evict(kPage);
    }
    int Told(const std::string& why) const
    {
        const std::string line = "screen/page/layout.xml cannot be shown: it " + why + "\n";
        const std::string text = m_trace.Text();
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    TestSupport::TempFolder m_folder;
    Platform::ScopedTraceCapture m_trace;
};

TEST_P(UsablePages, APageOpensOnlyWithAWayOnToPress)
{
    const Case& c = GetParam();
    Lay(c.layout);
    ASSERT_FALSE(HasFatalFailure());
    // Opened twice, as a player presses its opener again.
    for (int i = 0; i < 2; ++i) {
        const bool opened = hxOpenPage(kPage, false, "12", {}, c.waysOn);
        EXPECT_EQ(opened, c.why == nullptr);
        EXPECT_EQ(Layouts().IsPage(kPage), c.why == nullptr);
    }
    if (c.why == nullptr) {
        EXPECT_EQ(m_trace.Text().find("cannot be shown"), std::string::npos) << m_trace.Text();
        return;
    }
    // Nothing of it stays to take the mouse or to be drawn.
    EXPECT_FALSE(Layouts().IsPageOpen());
    EXPECT_EQ(Layouts().GetLayoutSet(kPage), nullptr);
    EXPECT_EQ(Layouts().FindWidget("Panel"), nullptr);
    EXPECT_EQ(Layouts().FindWidget("OK"), nullptr);
    EXPECT_EQ(Layouts().FindWidget("Cancel"), nullptr);
    EXPECT_EQ(Manager().FindWidgetAt(400, 465, nullptr, nullptr), nullptr);
    EXPECT_EQ(Told(c.why), 1) << m_trace.Text();
    EXPECT_EQ(hxUnshownReason(kPage), c.why);
}

const char* const kNothingToPress = "has nothing to press on the screen";

// A widget over the OK that takes the mouse, or one that does not.
const Box kCover = {"Cover", 300, 400, 300, 150};
const Box kDeafCover = {"Cover", 300, 400, 300, 150, "<IgnoreMouseClicks value=\"1\" />"};

const Case kCases[] = {
    {"AsLaid", Dialog(0), {"OK"}, nullptr},
    {"NoWayOnNamed", Dialog(5000), {}, nullptr},
    {"OneOfTwoWaysOnOnTheScreen", Dialog(0, 5000), {"OK", "Cancel"}, nullptr},
    {"PartlyOnTheScreen", Dialog(0, 500), {"OK"}, nullptr},
    {"Empty", "<WidgetLayout version=\"1\"/>\n", {"OK"}, "is empty"},
    {"EmptyWithoutVersion", "<WidgetLayout/>\n", {"OK"}, "is empty"},
    {"EveryWidgetMoved5000Right", Dialog(5000), {"OK"}, kNothingToPress},
    {"OnlyTheWayOnOffTheScreen", Dialog(0, 5000), {"OK"}, kNothingToPress},
    {"WayOnAboveTheScreen", LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, -51, 150, 50, kPress}}), {"OK"},
     kNothingToPress},
    {"PlaceAndSizeHuge",
     LayoutOf({{"Panel", 999999999, 999999999, 999999999, 999999999},
               {"OK", 999999999, 999999999, 999999999, 999999999, kPress}}),
     {"OK"}, kNothingToPress},
    {"WayOnHidden", Dialog(0, 0, "<Visible value=\"0\" />"), {"OK"}, kNothingToPress},
    {"WayOnOfNoSize", LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 0, 50, kPress}}), {"OK"}, kNothingToPress},
    {"WayOnDeafToTheMouse", Dialog(0, 0, "<IgnoreMouseClicks value=\"1\" />"), {"OK"}, kNothingToPress},
    {"WayOnInAHiddenFrame",
     LayoutOf({{"Frame", 0, 0, 1024, 768, "<Visible value=\"0\" />"},
               {"OK", 437, 440, 150, 50, kPress, "Frame"}}),
     {"OK"}, kNothingToPress},
    {"WayOnInAFrameOffTheScreen",
     LayoutOf({{"Frame", -3000, 0, 10, 10}, {"OK", 437, 440, 150, 50, kPress, "Frame"}}), {"OK"}, kNothingToPress},
    {"WayOnNotInTheLayout", Dialog(0), {"Close"}, kNothingToPress},
    // What a press meets besides place, size and "Visible".
    {"WayOnCovered", Dialog(0, 0, "", {kCover}), {"OK"}, kNothingToPress},
    {"WayOnCoveredButTheOther", Dialog(0, 0, "", {kCover}), {"OK", "Cancel"}, nullptr},
    {"WayOnCoveredByWhatTakesNoMouse", Dialog(0, 0, "", {kDeafCover}), {"OK"}, nullptr},
    {"WayOnHalfCovered", Dialog(0, 0, "", {{"Cover", 300, 400, 107, 150}}), {"OK"}, nullptr},
    {"WayOnMovedByItsOffset", Dialog(0, 0, "<OffsetLeft value=\"5000\" />"), {"OK"}, kNothingToPress},
    {"WayOnMovedOntoTheScreenByItsOffset", Dialog(0, 5000, "<OffsetLeft value=\"-5000\" />"), {"OK"}, nullptr},
    {"WayOnOfATransparentMask", Dialog(0, 0, "<MaskImage value=\"screen\\page\\clear\" />"), {"OK"},
     kNothingToPress},
    {"WayOnOfAnOpaqueMask", Dialog(0, 0, "<MaskImage value=\"screen\\page\\solid\" />"), {"OK"}, nullptr},
    {"WayOnWithoutAPress", LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 150, 50}}), {"OK"},
     kNothingToPress},
    {"WayOnOfAClassWithoutAPress",
     LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 150, 50, kPress, "", "Sinus"}}), {"OK"},
     kNothingToPress},
    // A press that runs nothing: named, with the callback it names.
    {"WayOnNamesAnUnknownCallback", LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 150, 50, kPressOfNothing}}),
     {"OK"}, "has nothing to press on the screen: OK runs Presed, which the game does not have"},
    {"TextWayOnNamesAnUnknownCallback",
     LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 150, 50, kPressOfNothing, "", "TextLabel"}}), {"OK"},
     "has nothing to press on the screen: OK runs Presed, which the game does not have"},
    {"UnknownCallbackButTheOtherWayOn",
     LayoutOf({{"OK", 332, 440, 150, 50, kPressOfNothing}, {"Cancel", 542, 440, 150, 50, kPress}}),
     {"OK", "Cancel"}, nullptr},
    // Covered as well: no press reaches it, whatever it names.
    {"UnknownCallbackCovered",
     LayoutOf({{"OK", 437, 440, 150, 50, kPressOfNothing}, {"Cover", 300, 400, 300, 150}}), {"OK"},
     kNothingToPress},
};

INSTANTIATE_TEST_SUITE_P(Every, UsablePages, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A wide screen shows more than the layouts' 1024 pixels: a way on in its
// margin can be pressed there, and not on a screen of 1024.
TEST_F(UsablePages, AWayOnInTheMarginOfAWideScreenCounts)
{
    Lay(LayoutOf({{"Panel", 262, 234, 500, 300}, {"OK", -100, 440, 60, 50, kPress}}));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    EXPECT_EQ(Told(kNothingToPress), 1);

    m_app->m_iWidth = 1360;
    EXPECT_TRUE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    EXPECT_TRUE(Layouts().IsPage(kPage));
    EXPECT_EQ(Manager().FindWidgetAt(168 - 100 + 30, 465, nullptr, nullptr), Layouts().FindWidget("OK")->GetGlimWidget());
}

// The page as the player meets it: after the opening its opener plays. An
// opening that moves the only way on off the screen keeps the page shut;
// one that brings it onto the screen opens it, the way on left where the
// layout put it for the opening to play.
TEST_F(UsablePages, TheOpeningIsRunToItsEndBeforeTheJudge)
{
    const auto opening = [](double from, double to) {
        return "<AnimationContainer version=\"1\">\n  <Track name=\"OK|Left\" propertytype=\"3\" "
               "controllertype=\"1\">\n    <Key frame=\"0\" value=\"" + Number(from) +
               "\" flags=\"0\" />\n    <Key frame=\"10\" value=\"" + Number(to) +
               "\" flags=\"0\" />\n  </Track>\n  <TotalRange start=\"0\" end=\"10\" />\n</AnimationContainer>\n";
    };
    m_folder.Write("screen/page/away.xml", opening(332, 5332));
    m_folder.Write("screen/page/in.xml", opening(5332, 332));
    const char* kAway = "screen\\page\\away.xml";
    const char* kIn = "screen\\page\\in.xml";

    // The same page with its OK laid off the screen.
    m_folder.Write("screen/late/layout.xml", Dialog(0, 5000));
    constexpr const char* kLate = "screen\\late\\layout.xml";
    Lay(Dialog(0));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(hxOpenPage(kPage, false, "12", {}, {"OK"}, {kAway}));
    EXPECT_FALSE(Layouts().IsPage(kPage));
    EXPECT_EQ(Told(kNothingToPress), 1);
    EXPECT_EQ(Layouts().FindWidget("OK"), nullptr);
    // Without it, or with its other way on left in place, the page opens.
    EXPECT_TRUE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    Layouts().UnloadLayout(kPage);
    EXPECT_TRUE(hxOpenPage(kPage, false, "12", {}, {"OK", "Cancel"}, {kAway}));
    ASSERT_NE(Layouts().FindWidget("OK"), nullptr);
    EXPECT_EQ(Layouts().FindWidget("OK")->GetLeft(), 332.0f);
    Layouts().UnloadLayout(kPage);

    EXPECT_FALSE(hxOpenPage(kLate, false, "12", {}, {"OK"}));
    EXPECT_TRUE(hxOpenPage(kLate, false, "12", {}, {"OK"}, {kIn}));
    EXPECT_TRUE(Layouts().IsPage(kLate));
    ASSERT_NE(Layouts().FindWidget("OK"), nullptr);
    EXPECT_EQ(Layouts().FindWidget("OK")->GetLeft(), 5332.0f);
    hxAnimationContainer* in = g_pAnimationManager->GetAnimation(kIn);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->currentFrame, -1) << "the opening plays from its start";
}

// A page opened over another is judged behind its own layer: the layer
// beneath, which holds everything behind the first page, does not hold
// it, and what lies in front of both still covers it.
TEST_F(UsablePages, APageOverAnotherIsJudgedByItsOwnLayer)
{
    m_folder.Write("screen/under/layout.xml", LayoutOf({{"UnderOK", 100, 100, 150, 50, kPress}}));
    Lay(Dialog(0));
    ASSERT_FALSE(HasFatalFailure());
    constexpr const char* kUnder = "screen\\under\\layout.xml";
    ASSERT_TRUE(hxOpenPage(kUnder, false, "12", {}, {"UnderOK"}));
    EXPECT_TRUE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    EXPECT_TRUE(Layouts().IsPage(kPage));
    EXPECT_EQ(Manager().FindWidgetAt(400, 465, nullptr, nullptr), Layouts().FindWidget("OK")->GetGlimWidget());
}

// What the opener hides as the page opens (the buttons of another mode
// lying over this mode's) is hidden for the judge, and only for it: the
// opener hides it itself.
TEST_F(UsablePages, WhatTheOpenerHidesIsHiddenForTheJudge)
{
    Lay(Dialog(0, 0, "", {{"OtherModeOK", 300, 400, 300, 150, kPress}}));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    EXPECT_EQ(Told(kNothingToPress), 1);
    EXPECT_TRUE(hxOpenPage(kPage, false, "12", {}, {"OK"}, {}, {"OtherModeOK"}));
    EXPECT_TRUE(Layouts().IsPage(kPage));
    ASSERT_NE(Layouts().FindWidget("OtherModeOK"), nullptr);
    EXPECT_TRUE(Layouts().FindWidget("OtherModeOK")->GetGlimWidget()->m_bVisible);
}

// A callback registered after a refusal makes the page open: the judge
// asks the registry as the page opens.
TEST_F(UsablePages, TheCallbackIsAskedAsThePageOpens)
{
    Lay(LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 150, 50, kPressOfNothing}}));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    hxRegisterCallback::Register("Presed", hxMakeFunctor(this, &UsablePages::OnPressed));
    EXPECT_TRUE(hxOpenPage(kPage, false, "12", {}, {"OK"}));
    hxRegisterCallback::Unregister("Presed");
    EXPECT_TRUE(Layouts().IsPage(kPage));
}

// A layout whose owner gave its ways is judged by every load of it, not
// only by the openers that name them: one its player could not leave is
// not loaded and is told once, however often it is loaded; an owner's ways
// go with that owner alone.
TEST_F(UsablePages, ALayoutWithWaysIsJudgedWhoeverLoadsIt)
{
    const int owner = 0;
    const int other = 0;
    hxLayoutWays::Set(kPage, hxWays{{"OK"}, {}, {}, {}, "12"}, &owner);
    Lay(Dialog(0));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Layouts().LoadLayout(kPage, false));
    EXPECT_NE(Layouts().GetLayoutSet(kPage), nullptr);
    Layouts().UnloadLayout(kPage);

    const std::string why = "has nothing to press on the screen: OK runs Presed, which the game does not have";
    Lay(LayoutOf({{"Panel", 0, 0, 100, 100}, {"OK", 437, 440, 150, 50, kPressOfNothing}}));
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Layouts().LoadLayout(kPage, false));
        EXPECT_EQ(Layouts().GetLayoutSet(kPage), nullptr);
        EXPECT_EQ(Layouts().FindWidget("OK"), nullptr);
        EXPECT_FALSE(hxOpenPage(kPage, false, "12"));
        EXPECT_FALSE(Layouts().IsPageOpen());
    }
    EXPECT_EQ(Told(why), 1) << m_trace.Text();

    hxLayoutWays::Remove(kPage, &other);
    EXPECT_FALSE(Layouts().LoadLayout(kPage, false));
    hxLayoutWays::Remove(kPage, &owner);
    EXPECT_TRUE(Layouts().LoadLayout(kPage, false));
}

// The way back of a page may lie beneath it, in another layout (a menu's
// back button under its pages): it counts when a press reaches it past the
// page, and not when the page covers it or takes its name; a page that
// took the name and is refused gives the name back.
TEST_F(UsablePages, AWayBeneathCountsWhenAPressReachesItPastThePage)
{
    const int owner = 0;
    constexpr const char* kUnder = "screen\\under\\layout.xml";
    m_folder.Write("screen/under/layout.xml", LayoutOf({{"Back", 40, 680, 160, 60, kPress}}));
    struct Row {
        const char* name;
        std::vector<Box> page;
        bool shown;
    } rows[] = {
        {"BesideIt", {{"Panel", 262, 234, 500, 300}}, true},
        {"CoveringIt", {{"Panel", 262, 234, 500, 300}, {"Cover", 0, 600, 400, 168}}, false},
        {"TakingItsName", {{"Panel", 262, 234, 500, 300}, {"Back", 40, 680, 160, 60}}, false},
    };
    hxLayoutWays::Set(kPage, hxWays{{}, {"Back"}, {}, {}, "12"}, &owner);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lay(LayoutOf(row.page));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Layouts().LoadLayout(kUnder, false));
        EXPECT_EQ(hxOpenPage(kPage, false, "12"), row.shown);
        EXPECT_EQ(Layouts().IsPage(kPage), row.shown);
        hxWidget* back = Layouts().FindWidget("Back");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Layouts().FindLayoutOfWidget("Back"), row.shown && std::string(row.name) == "TakingItsName"
                                                               ? kPage
                                                               : kUnder);
        EXPECT_TRUE(back->GetGlimWidget()->m_bVisible);
        Layouts().UnloadLayout(kPage);
        Layouts().UnloadLayout(kUnder);
    }
    hxLayoutWays::Remove(kPage, &owner);
    EXPECT_EQ(Told(kNothingToPress), 1) << m_trace.Text();
}

TEST(LiesOnScreen, AnyPlaceAndSizeHoweverFar)
{
    struct Row {
        double left, top, width, height;
        bool on;
    } rows[] = {
        {0, 0, 1, 1, true},         {1023, 767, 1, 1, true},   {1024, 0, 10, 10, false},
        {-10, 0, 10, 10, false},    {-10, 0, 11, 10, true},    {0, 768, 10, 10, false},
        {0, 0, 0, 10, false},       {0, 0, 10, -5, false},     {-1e9, -1e9, 3e9, 3e9, true},
        {1e300, 0, 1e300, 10, false}, {0, 0, std::numeric_limits<double>::quiet_NaN(), 10, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(hxLiesOnScreen(row.left, row.top, row.width, row.height, 1024, 768), row.on)
            << row.left << "," << row.top << " " << row.width << "x" << row.height;
}

} // namespace UsablePagesCases
