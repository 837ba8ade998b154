/*
 * Checks the checkbox and the slider through their listener calls, their stored state and their
 * rendered pixels. Mouse events go through a widget manager to an attached control, and one
 * listener logs the calls of both kinds of control as text. A test usually acts, takes the log,
 * which also empties it, and compares it, so each check covers only the events since the last one.
 * The drawing tests render a control into character rows through a colour legend.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Listeners.h"
#include "framework/widgets/Slider.h"

namespace ControlTest {
namespace CheckboxSliderCases {

using Log = std::vector<std::string>;

// Serves both controls, so checkbox and slider tests compare the same kind of log.
class RecordingListener : public Glim::CheckboxListener, public Glim::SliderListener {
public:
    void CheckboxToggled(int id, bool checked) override {
        mLog.push_back("Toggled " + std::to_string(id) + (checked ? " on" : " off"));
    }
    void SliderValueChanged(int id, double value) override {
        // std::to_string prints a double with six decimals, which is why the expected logs read
        // 0.500000 and not 0.5.
        mLog.push_back("Value " + std::to_string(id) + " " + std::to_string(value));
    }
    void SliderDragStarted(int id) override { mLog.push_back("Start " + std::to_string(id)); }
    void SliderDragEnded(int id) override { mLog.push_back("End " + std::to_string(id)); }
    Log Take() {
        Log taken;
        // Swapping with an empty vector hands over the events and clears the log in one step.
        taken.swap(mLog);
        return taken;
    }
    Log mLog;
};

// --- Checkbox ---

class CheckboxTest : public ManagerFixture {
protected:
    CheckboxTest() { Place(mBox, 10, 10, 6, 6); }

    RecordingListener mListener;
    Glim::Checkbox mBox{&mListener};
    Attach mAttach{mManager, mBox};
};

TEST_F(CheckboxTest, EveryPressTogglesAndSetCheckedNotifiesOnlyWhenAsked) {
    Click(12, 12);
    // The right button toggles as well, which brings the box back to unchecked before the double
    // click.
    Click(12, 12, Glim::kClickRight);
    // A double click is two presses: two toggles.
    mManager.MouseDown(12, 12, Glim::kClickLeft);
    mManager.MouseUp(12, 12, Glim::kClickLeft);
    mManager.MouseDown(12, 12, Glim::kClickLeftDouble);
    mManager.MouseUp(12, 12, Glim::kClickLeftDouble);
    EXPECT_EQ(mListener.Take(), (Log{"Toggled 1 on", "Toggled 1 off", "Toggled 1 on", "Toggled 1 off"}));

    // The second argument decides whether the listener is told; the state changes either way.
    mBox.SetChecked(true, false);
    EXPECT_TRUE(mBox.IsChecked());
    EXPECT_EQ(mListener.Take(), Log{});
    mBox.SetChecked(false, true);
    EXPECT_EQ(mListener.Take(), (Log{"Toggled 1 off"}));

    // No listener: still toggles.
    mBox.m_pListener = nullptr;
    // The box was unchecked by the last SetChecked, so one click without a listener must leave it
    // checked.
    Click(12, 12);
    EXPECT_TRUE(mBox.IsChecked());
}

const Legend kBoxLegend = {{0xFFFFFFFFu, 'W'}, {0xFF505050u, '.'}, {0xFFFEFE00u, 'x'},
                           {0xFF202020u, '_'}, {0xFFFE0000u, 'R'}, {0xFF0000FEu, 'B'}};

TEST_F(CheckboxTest, DrawnBoxShowsACrossWhenChecked) {
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{
                                                         "WWWWWW",
                                                         "W....W",
                                                         "W....W",
                                                         "W....W",
                                                         "W....W",
                                                         "WWWWWW",
                                                     }));
    mBox.SetChecked(true, false);
    // The falling stroke stays within the inner 4 x 4 area. The rising one runs from column 1 of
    // row 4 to column 5 of row 1 and so paints over one pixel of the right border.
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{
                                                         "WWWWWW",
                                                         "Wx...x",
                                                         "W.x.xW",
                                                         "W.xx.W",
                                                         "Wx..xW",
                                                         "WWWWWW",
                                                     }));
}

TEST_F(CheckboxTest, ImagesAndCelsPickTheLookOfTheState) {
    std::unique_ptr<Glim::MemoryImage> sheet = Glim::MemoryImage::Create(2, 1);
    sheet->GetPixels()[0] = 0xFFFF0000u;
    sheet->GetPixels()[1] = 0xFF0000FFu;
    sheet->PixelsChanged();
    std::unique_ptr<Glim::MemoryImage> blue = Filled(6, 6, 0xFF0000FFu);
    // The box shrinks to the size of the sheet, so the larger blue image shows only its first two
    // pixels.
    Place(mBox, 0, 0, 2, 1);

    // Only a checked image: no look for either state, nothing drawn.
    mBox.m_pCheckedImage = blue.get();
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{"__"}));

    mBox.m_pUncheckedImage = sheet.get();
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{"RB"}));
    mBox.SetChecked(true, false);
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{"BB"}));

    // Cels of the unchecked image win over the checked image.
    mBox.m_CheckedCel = Glim::Rect(1, 0, 1, 1);
    mBox.m_UncheckedCel = Glim::Rect(0, 0, 1, 1);
    // Both the checked image and the checked cel are blue. The untouched second pixel shows that
    // the 1 x 1 cel was used, since the checked image would have filled both.
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{"B_"}));
    mBox.SetChecked(false, false);
    EXPECT_EQ(Render(mBox, kBoxLegend, 0xFF202020u), (std::vector<std::string>{"R_"}));
}

// --- Slider ---

// A 200 x 10 horizontal slider at (0, 50) with a 20 x 10 thumb.
class SliderTest : public ManagerFixture {
protected:
    SliderTest() {
        Place(mSlider, 0, 50, 200, 10);
        // The thumb image also gives the thumb its size: its left edge can travel 200 - 20 = 180
        // pixels, and the value is that position divided by 180.
        mSlider.m_pThumbImage = mThumb.get();
    }

    std::unique_ptr<Glim::MemoryImage> mThumb = Filled(20, 10, 0xFF00FF00u);
    RecordingListener mListener;
    Glim::Slider mSlider{&mListener};
    Attach mAttach{mManager, mSlider};
};

TEST_F(SliderTest, SetValueClampsWithoutTellingTheListener) {
    // Values outside 0 to 1 go to the nearer end. NaN compares false with everything, so clamping
    // by comparison alone could let it through; it must become 0.
    const struct {
        double mGiven;
        double mStored;
    } cases[] = {{1.5, 1}, {-0.2, 0}, {0.25, 0.25}, {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mGiven);
        mSlider.SetValue(c.mGiven);
        EXPECT_EQ(mSlider.m_dValue, c.mStored);
    }
    EXPECT_EQ(mListener.Take(), Log{});
}

TEST_F(SliderTest, TrackClickJumpsAtOnceAndReportsOnRelease) {
    // The value is still 0 and the thumb covers x 0 to 19, so this press lands on the track. The
    // thumb is centred on it: (100 - 10) / 180 = 0.5.
    mManager.MouseMove(100, 55);
    mManager.MouseDown(100, 55, Glim::kClickLeft);
    EXPECT_EQ(mSlider.m_dValue, 0.5);
    EXPECT_FALSE(mSlider.m_bDragging);
    EXPECT_EQ(mListener.Take(), Log{});
    mManager.MouseUp(100, 55, Glim::kClickLeft);
    // A track click is no drag, so no Start was logged, yet the release still reports the value
    // and an End.
    EXPECT_EQ(mListener.Take(), (Log{"Value 1 0.500000", "End 1"}));
}

TEST_F(SliderTest, DraggingTheThumbFollowsTheGrabAndStopsAtTheEnds) {
    mSlider.SetValue(0.5);  // thumb at x = 90
    mManager.MouseMove(95, 55);
    mManager.MouseDown(95, 55, Glim::kClickLeft);
    EXPECT_EQ(mListener.Take(), (Log{"Start 1"}));
    // The distance from the thumb's left edge to the cursor, 95 - 90, is kept for the whole drag
    // so that the thumb does not jump when grabbed.
    EXPECT_EQ(mSlider.m_iGrabX, 5);

    mManager.MouseMove(41, 55);  // thumb x 36: 36 / 180
    EXPECT_EQ(mListener.Take(), (Log{"Value 1 0.200000"}));
    mManager.MouseMove(300, 55);
    // The value is already at its end, so this second move changes nothing and reports nothing:
    // only one Value is expected for the two moves.
    mManager.MouseMove(400, 55);
    EXPECT_EQ(mSlider.m_dValue, 1.0);
    EXPECT_EQ(mListener.Take(), (Log{"Value 1 1.000000"}));
    mManager.MouseUp(400, 55, Glim::kClickLeft);
    // The release repeats the final value even though the last move had already reported it.
    EXPECT_EQ(mListener.Take(), (Log{"Value 1 1.000000", "End 1"}));
    EXPECT_FALSE(mSlider.m_bDragging);
}

TEST_F(SliderTest, VerticalSliderWorksAlongItsHeight) {
    std::unique_ptr<Glim::MemoryImage> thumb = Filled(10, 10, 0xFF00FF00u);
    mSlider.m_bHorizontal = false;
    // The 10 pixel thumb leaves 110 - 10 = 100 pixels of travel, so the press at y 55 gives (55 -
    // 5) / 100 = 0.5.
    Place(mSlider, 0, 0, 10, 110);
    mSlider.m_pThumbImage = thumb.get();

    mManager.MouseMove(5, 55);
    mManager.MouseDown(5, 55, Glim::kClickLeft);  // off the thumb at the top
    EXPECT_EQ(mSlider.m_dValue, 0.5);
    mManager.MouseUp(5, 55, Glim::kClickLeft);
    mManager.MouseDown(5, 52, Glim::kClickLeft);  // thumb at y 50
    // The thumb was grabbed 52 - 50 = 2 pixels below its top, so this move puts it at 100, the end
    // of the travel.
    mManager.MouseMove(5, 102);
    EXPECT_EQ(mSlider.m_dValue, 1.0);
    mManager.MouseUp(5, 102, Glim::kClickLeft);
    EXPECT_EQ(mListener.Take(), (Log{"Value 1 0.500000", "End 1", "Start 1", "Value 1 1.000000",
                                     "Value 1 1.000000", "End 1"}));
}

// Without a thumb image there is no size to work out a position from, so neither the press nor the
// move changes the value and no drag starts.
TEST_F(SliderTest, WithoutThumbOnlyTheReleaseReports) {
    mSlider.m_pThumbImage = nullptr;
    mSlider.SetValue(0.25);
    mManager.MouseMove(100, 55);
    mManager.MouseDown(100, 55, Glim::kClickLeft);
    mManager.MouseMove(150, 55);
    EXPECT_EQ(mSlider.m_dValue, 0.25);
    mManager.MouseUp(150, 55, Glim::kClickLeft);
    EXPECT_EQ(mListener.Take(), (Log{"Value 1 0.250000", "End 1"}));
}

TEST_F(SliderTest, TrackNoLongerThanTheThumbKeepsItsValue) {
    // With a 20 pixel thumb the travel is 0 and then -8. Dividing by it would give no usable
    // value, so the moves to both sides must leave the value at 0 and report nothing.
    for (const int width : {20, 12}) {
        SCOPED_TRACE(width);
        mSlider.m_iWidth = width;
        mSlider.SetValue(0.0);
        mManager.MouseMove(2, 55);
        mManager.MouseDown(2, 55, Glim::kClickLeft);
        mManager.MouseMove(7, 55);
        mManager.MouseMove(-30, 55);
        EXPECT_EQ(mSlider.m_dValue, 0.0);
        mManager.MouseUp(-30, 55, Glim::kClickLeft);
        EXPECT_EQ(mListener.Take(), (Log{"Start 1", "Value 1 0.000000", "End 1"}));
    }
    // A slider of no length at all has nowhere to jump to either.
    std::unique_ptr<Glim::MemoryImage> empty = Glim::MemoryImage::Create(0, 0);
    mSlider.m_iWidth = 0;
    mSlider.m_pThumbImage = empty.get();
    mSlider.SetValue(0.3);
    // Called directly, since a slider of width 0 has no point the manager could hit. The empty
    // thumb cannot be grabbed either, which leads to the track jump with a travel of 0.
    mSlider.MouseDownCode(0, 5, Glim::kClickLeft);
    EXPECT_EQ(mSlider.m_dValue, 0.3);
}

TEST_F(SliderTest, DrawsCapsTiledMiddleAndThumb) {
    // Track cels: start 'S', middle 'M', end 'E', each 3 x 2.
    std::unique_ptr<Glim::MemoryImage> track = Glim::MemoryImage::Create(9, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 9; ++x) {
            // Each third of the 9 pixel row gets its own colour, so the picture shows which cel
            // was drawn where.
            track->GetPixels()[y * 9 + x] = x < 3 ? 0xFFFF0000u : (x < 6 ? 0xFF0000FFu : 0xFFFFFF00u);
        }
    }
    track->PixelsChanged();
    std::unique_ptr<Glim::MemoryImage> thumb = Filled(2, 4, 0xFF00FF00u);
    const Legend legend = {{0xFFFE0000u, 'S'}, {0xFF0000FEu, 'M'}, {0xFFFEFE00u, 'E'},
                           {0xFF00FE00u, 'T'}, {0xFF202020u, '_'}};
    Glim::Slider slider(nullptr);
    Place(slider, 0, 0, 13, 4);
    slider.m_pTrackImage = track.get();
    slider.m_pThumbImage = thumb.get();
    slider.SetValue(0.5);  // thumb x = (13 - 2) * 0.5 = 5.5, truncated
    // The caps keep their 3 pixels at each end and the middle covers the 7 between them. The
    // track, 2 pixels high, is centred in the height of 4, and the thumb is drawn over it at
    // columns 5 and 6.
    EXPECT_EQ(Render(slider, legend, 0xFF202020u), (std::vector<std::string>{
                                                       "_____TT______",
                                                       "SSSMMTTMMMEEE",
                                                       "SSSMMTTMMMEEE",
                                                       "_____TT______",
                                                   }));
}

}  // namespace
}  // namespace ControlTest
