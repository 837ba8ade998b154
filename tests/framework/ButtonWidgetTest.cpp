/*
 * Checks a button at two levels: what its listener hears and how its state changes as mouse events
 * and update ticks pass through a widget manager, and which pixels it paints in each state. The
 * behaviour tests attach the button to a manager, move and press at fixed points, and compare a
 * log of listener calls or the hover strength. The drawing tests use no manager: they set the
 * state fields directly and render the button into rows of characters through a colour legend.
 */
#include "framework/widgets/ButtonWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "framework/widgets/Listeners.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"

namespace ControlTest {
namespace ButtonWidgetCases {

using Glim::ButtonWidget;
using Log = std::vector<std::string>;

// Turns each callback into one line of text, so that a whole exchange, order included, can be
// compared as a single vector.
class RecordingButtonListener : public Glim::ButtonListener {
public:
    void ButtonDownCount(int id, int clickCount) override {
        Write("DownCount " + std::to_string(id) + " " + std::to_string(clickCount));
        // The entry is written before the base class runs, so anything the base does with the
        // press is logged after it. The expected logs want DownCount directly before Down.
        Glim::ButtonListener::ButtonDownCount(id, clickCount);
    }
    void ButtonDown(int id) override { Write("Down " + std::to_string(id)); }
    void ButtonClicked(int id) override { Write("Clicked " + std::to_string(id)); }
    void ButtonHeld(int id) override { Write("Held " + std::to_string(id)); }
    void ButtonHoverEnter(int id) override { Write("Enter " + std::to_string(id)); }
    void ButtonHoverLeave(int id) override { Write("Leave " + std::to_string(id)); }
    void ButtonHoverMove(int id, int x, int y) override {
        Write("Move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Write(std::string event) { mLog.push_back(std::move(event)); }

    Log mLog;
};

// A button at (20, 20), 40 x 20, id 7.
class ButtonTest : public ManagerFixture {
protected:
    ButtonTest() { Place(mButton, 20, 20, 40, 20); }

    // Declared before the button, which is built with this address. Members are destroyed in
    // reverse order, so the attachment goes first, then the button, and the listener last.
    RecordingButtonListener mListener;
    ButtonWidget mButton{7, &mListener};
    Attach mAttach{mManager, mButton};
};

// One row of the table: a label for failure messages, the calls to make on the manager, and the
// complete log they must leave.
struct ButtonScript {
    const char* mName;
    std::function<void(Glim::WidgetManager&)> mScript;
    Log mExpected;
};

TEST_F(ButtonTest, ListenerHearsPressesClicksHoldingAndHovering) {
    // The move to (30, 30) that opens each script gives this prefix. Positions reach the listener
    // relative to the button: 30 - 20 = 10 on both axes.
    const Log enter = {"Enter 7", "Move 7 10,10"};
    // Copies the prefix and appends the row's own events, so the rows list only what follows the
    // first hover.
    const auto with = [&enter](Log tail) {
        Log log = enter;
        log.insert(log.end(), tail.begin(), tail.end());
        return log;
    };
    const ButtonScript scripts[] = {
        {"left click",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickLeft);
             m.MouseUp(30, 30, Glim::kClickLeft);
         },
         with({"DownCount 7 1", "Down 7", "Clicked 7"})},
        {"right click reports like a left one",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickRight);
             m.MouseUp(30, 30, Glim::kClickRight);
         },
         with({"DownCount 7 1", "Down 7", "Clicked 7"})},
        {"double press carries its count",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickLeftDouble);
         },
         with({"DownCount 7 2", "Down 7"})},
        {"release while the window lacks focus",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickLeft);
             // Focus is lost between press and release, so the release must not count as a click:
             // the log ends at Down.
             m.m_bHasFocus = false;
             m.MouseUp(30, 30, Glim::kClickLeft);
         },
         with({"DownCount 7 1", "Down 7"})},
        {"dragged off and released elsewhere",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickLeft);
             // The button covers x 20 to 59 and y 20 to 39, so this point is outside. Leave is
             // reported during the drag, and the later release gives no click.
             m.MouseMove(100, 100);
             m.MouseUp(100, 100, Glim::kClickLeft);
         },
         with({"DownCount 7 1", "Down 7", "Leave 7"})},
        {"dragged off and back",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickLeft);
             m.MouseMove(100, 100);
             // Coming back with the mouse button still down restores the press: Enter is logged
             // again, this time without a Move, and the release then clicks.
             m.MouseMove(31, 30);
             m.MouseUp(31, 30, Glim::kClickLeft);
         },
         with({"DownCount 7 1", "Down 7", "Leave 7", "Enter 7", "Clicked 7"})},
        {"held over it, then dragged off",
         [](Glim::WidgetManager& m) {
             m.MouseMove(30, 30);
             m.MouseDown(30, 30, Glim::kClickLeft);
             // Each tick while pressed and over the button adds one Held. The third tick comes
             // after the cursor has left and adds none.
             m.UpdateTick();
             m.UpdateTick();
             m.MouseMove(100, 100);
             m.UpdateTick();
         },
         with({"DownCount 7 1", "Down 7", "Held 7", "Held 7", "Leave 7"})},
    };
    for (const ButtonScript& script : scripts) {
        SCOPED_TRACE(script.mName);
        // Each row gets its own manager, listener and button, so a press left unreleased or a
        // cleared focus flag cannot carry over into the next row.
        Glim::WidgetManager manager(nullptr);
        // Both rectangles are the same, so the points in the scripts need no scaling.
        manager.SetMouseRects(Glim::Rect(0, 0, 200, 200), Glim::Rect(0, 0, 200, 200));
        RecordingButtonListener listener;
        ButtonWidget button(7, &listener);
        Place(button, 20, 20, 40, 20);
        Attach attach(manager, button);
        script.mScript(manager);
        EXPECT_EQ(listener.mLog, script.mExpected);
    }
}

// With a null listener every notification has to be skipped while the pressed, over and fade state
// still change.
TEST_F(ButtonTest, ButtonWithoutListenerStillTracksItsState) {
    ButtonWidget button(3, nullptr);
    Place(button, 100, 100, 20, 20);
    button.m_dHoverFadeInStep = 0.5;
    Attach attach(mManager, button);

    mManager.MouseMove(105, 105);
    mManager.MouseDown(105, 105, Glim::kClickLeft);
    // One tick over the button adds one fade-in step: 0 + 0.5 = 0.5.
    mManager.UpdateTick();
    EXPECT_TRUE(button.IsPressed());
    EXPECT_DOUBLE_EQ(button.m_dHoverAlpha, 0.5);
    mManager.MouseUp(105, 105, Glim::kClickLeft);
    // The release alone leaves the cursor over the button; this move outside is what clears the
    // over flag.
    mManager.MouseMove(0, 0);
    EXPECT_FALSE(button.m_bIsOver);
}

// Hover strength after each update over the button, right after leaving and
// after each update away.
struct FadeCase {
    const char* mName;
    // Strength added per update while over the button. With 0 there is no ramp: the second row
    // expects 0 while over, yet 1 on leaving, so that the fade out has something to start from.
    double mFadeIn;
    // Strength taken away per update after leaving. With 0 the strength drops to 0 in the move
    // itself, without waiting for an update.
    double mFadeOut;
    std::vector<double> mOver;
    // Checked after the move away and before the next update, which separates the effect of
    // leaving from the first fade-out step.
    double mOnLeave;
    std::vector<double> mAway;
};

TEST_F(ButtonTest, HoverFadesStepPerUpdate) {
    const FadeCase cases[] = {
        {"fade in by tenths, drop at once", 0.1, 0,
         {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0}, 0, {0}},
        {"no fade in; leaving fades out from full", 0, 0.25, {0, 0}, 1, {0.75, 0.5, 0.25, 0, 0}},
        {"leaving half-way fades out from there", 0.5, 0.5, {0.5}, 0.5, {0, 0}},
        {"fade out by tenths reaches zero", 1, 0.1, {1},
         1, {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0.0}},
    };
    for (const FadeCase& fade : cases) {
        SCOPED_TRACE(fade.mName);
        // The rows share the fixture's button, so the strength is reset here. The previous row
        // ended with the cursor at (150, 150), so the move below enters the button afresh.
        mButton.m_dHoverAlpha = 0;
        mButton.m_dHoverFadeInStep = fade.mFadeIn;
        mButton.m_dHoverFadeOutStep = fade.mFadeOut;
        mManager.MouseMove(30, 30);
        for (double expected : fade.mOver) {
            mManager.UpdateTick();
            // The tolerance absorbs the rounding of repeated steps such as 0.1; the exact end
            // values have a test of their own below.
            EXPECT_NEAR(mButton.m_dHoverAlpha, expected, 1e-12);
        }
        mManager.MouseMove(150, 150);
        EXPECT_NEAR(mButton.m_dHoverAlpha, fade.mOnLeave, 1e-12);
        for (double expected : fade.mAway) {
            mManager.UpdateTick();
            EXPECT_NEAR(mButton.m_dHoverAlpha, expected, 1e-12);
        }
    }
}

TEST_F(ButtonTest, RepeatedStepsLandExactlyOnTheEnds) {
    // Ten additions of 0.1 fall short of 1 in binary; the fade must still
    // reach full strength (and nothing) after ten updates, not eleven.
    mButton.m_dHoverFadeInStep = 0.1;
    mButton.m_dHoverFadeOutStep = 0.1;
    mManager.MouseMove(30, 30);
    for (int i = 0; i < 10; ++i) {
        mManager.UpdateTick();
    }
    // Compared exactly, without a tolerance: a plain sum would stop just below 1 and fail here.
    EXPECT_EQ(mButton.m_dHoverAlpha, 1.0);
    mManager.MouseMove(150, 150);
    for (int i = 0; i < 10; ++i) {
        mManager.UpdateTick();
    }
    EXPECT_EQ(mButton.m_dHoverAlpha, 0.0);
    // Once the strength has reached 0, a further update must not ask for a redraw. The flag is
    // cleared first because the fade itself may have set it.
    mButton.m_bDirty = false;
    mManager.UpdateTick();
    EXPECT_FALSE(mButton.m_bDirty);
}

// --- Drawing ---

// Face '.', dark bevel '#', light bevel 'W', shade 's', label 'r' (colour 0)
// and 'g' (colour 1).
const Legend kBevelLegend = {{0xFFD4D4D4u, '.'}, {0xFF000000u, '#'}, {0xFFFFFFFFu, 'W'},
                             {0xFF848484u, 's'}, {0xFFFF0000u, 'r'}, {0xFF00FF00u, 'g'},
                             {0xFF202020u, '_'}};

// Renders a 9 x 10 button with a one-letter label. The two label colours differ, so a picture also
// tells which colour index was used.
class ButtonDrawnTest : public ::testing::Test {
protected:
    ButtonDrawnTest() {
        Place(mButton, 0, 0, 9, 10);
        mButton.m_sLabel = "A";
        mButton.SetFont(&mFont);
        mButton.SetColor(0, Glim::Color(255, 0, 0));
        mButton.SetColor(1, Glim::Color(0, 255, 0));
    }
    // The background colour has its own legend character '_', so pixels the button leaves
    // untouched show up in the result.
    std::vector<std::string> Draw() { return Render(mButton, kBevelLegend, 0xFF202020u); }

    BlockFont mFont;
    ButtonWidget mButton{1, nullptr};
};

TEST_F(ButtonDrawnTest, RaisedAtRestSunkWhenPressed) {
    // Label: x = (9 - 4) / 2 = 2, baseline (6 + 10 - 1 - 1) / 2 = 7.
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "WWWWWWWW#",
                          "W......s#",
                          "W.rrr..s#",
                          "W.rrr..s#",
                          "W.rrr..s#",
                          "W.rrr..s#",
                          "W.rrr..s#",
                          "W......s#",
                          "Wsssssss#",
                          "#########",
                      }));

    // The sunk look needs both flags. The label moves one pixel right and down, from columns 2-4
    // and rows 2-6 to columns 3-5 and rows 3-7, and takes colour 1 because the cursor is over it.
    mButton.m_bIsDown = true;
    mButton.m_bIsOver = true;
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "########W",
                          "#ssssss.W",
                          "#s......W",
                          "#s.ggg..W",
                          "#s.ggg..W",
                          "#s.ggg..W",
                          "#s.ggg..W",
                          "#s.ggg..W",
                          "#.......W",
                          "WWWWWWWWW",
                      }));

    // Held but dragged off: the released look, label in colour 0.
    mButton.m_bIsOver = false;
    EXPECT_EQ(Draw()[2], "W.rrr..s#");
}

// Neither down nor over is set, so inversion alone gives the sunk bevel and the shifted label. The
// label keeps colour 0, since that choice follows the cursor and not the bevel.
TEST_F(ButtonDrawnTest, InvertedShowsThePressedLookAtRest) {
    mButton.m_bInverted = true;
    const std::vector<std::string> rest = Draw();
    EXPECT_EQ(rest[0], "########W");
    EXPECT_EQ(rest[3], "#s.rrr..W");
}

// Without a frame the face is not filled either: the background shows around the label, which
// stays at its unshifted place and uses colour 1 for the hover.
TEST_F(ButtonDrawnTest, NoFrameDrawsOnlyTheLabel) {
    mButton.m_bNoFrame = true;
    mButton.m_bIsOver = true;
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "_________",
                          "_________",
                          "__ggg____",
                          "__ggg____",
                          "__ggg____",
                          "__ggg____",
                          "__ggg____",
                          "_________",
                          "_________",
                          "_________",
                      }));
    mButton.m_bNoDraw = true;
    // Row 2 held the label a moment ago, so an empty row shows that the label is suppressed as
    // well.
    EXPECT_EQ(Draw()[2], "_________");
}

// Images: a 4 x 2 sheet, left cel normal (red), right cel hover (blue).
class ButtonImageTest : public ::testing::Test {
protected:
    ButtonImageTest() {
        uint32_t* pixels = mSheet->GetPixels();
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                pixels[y * 4 + x] = x < 2 ? 0xFFFF0000u : 0xFF0000FFu;
            }
        }
        // The pixels were written straight into the buffer, so the image has to be told before it
        // is drawn.
        mSheet->PixelsChanged();
        // One pixel larger than the 2 x 2 cels in each direction, so the pictures show where a cel
        // lands and whether it is shifted.
        Place(mButton, 0, 0, 3, 3);
        mButton.m_pButtonImage = mSheet.get();
        mButton.m_NormalCel = Glim::Rect(0, 0, 2, 2);
        mButton.m_HoverCel = Glim::Rect(2, 0, 2, 2);
    }
    std::vector<std::string> Draw() { return Render(mButton, mLegend, 0xFF202020u); }

    std::unique_ptr<Glim::MemoryImage> mSheet = Glim::MemoryImage::Create(4, 2);
    std::unique_ptr<Glim::MemoryImage> mPressed = Filled(3, 3, 0xFF00FF00u);
    // Image colours are keyed as they arrive on the target: a full channel of 0xFF in the sheet is
    // expected as 0xFE after drawing.
    Legend mLegend = {{0xFFFE0000u, 'R'}, {0xFF0000FEu, 'B'}, {0xFF00FE00u, 'G'}, {0xFF202020u, '_'}};
    ButtonWidget mButton{1, nullptr};
};

// Each step keeps the settings of the steps before it, so the order shows which look takes
// precedence when several are available.
TEST_F(ButtonImageTest, CelsOfTheSheetShowEachLook) {
    EXPECT_EQ(Draw(), (std::vector<std::string>{"RR_", "RR_", "___"}));
    mButton.m_bIsOver = true;
    EXPECT_EQ(Draw(), (std::vector<std::string>{"BB_", "BB_", "___"}));
    // Pressed without a pressed look: the hover cel one pixel down and right.
    mButton.m_bIsDown = true;
    EXPECT_EQ(Draw(), (std::vector<std::string>{"___", "_BB", "_BB"}));
    // A pressed image without a pressed cel is drawn whole.
    mButton.m_pPressedImage = mPressed.get();
    EXPECT_EQ(Draw(), (std::vector<std::string>{"GGG", "GGG", "GGG"}));
    // A pressed cel wins and cuts from the button image, not the image given.
    mButton.m_PressedCel = Glim::Rect(0, 0, 1, 1);
    // The cel at (0, 0) is red in the sheet and would be green in the pressed image, so the 'R'
    // proves the source.
    EXPECT_EQ(Draw(), (std::vector<std::string>{"R__", "___", "___"}));
}

TEST_F(ButtonImageTest, HalfFadedHoverBlendsOverTheNormalLook) {
    // The over flag stays false, so the blue share of the result comes from the strength alone:
    // about half of 255 in both red and blue.
    mButton.m_dHoverAlpha = 0.5;
    std::unique_ptr<Glim::MemoryImage> image = Filled(3, 3, 0xFF202020u);
    Glim::Graphics graphics(image.get());
    mButton.Draw(graphics);
    const uint32_t pixel = image->GetPixels()[0];
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 127, 2);
    // Blending must not leave colourising switched on for whatever is drawn next with the same
    // graphics object.
    EXPECT_FALSE(graphics.mColorizeImages);
}

TEST_F(ButtonImageTest, DialogButtonStretchesItsComponentAndShiftsWhenPressed) {
    // A 3 x 3 component: a red frame around a blue centre.
    std::unique_ptr<Glim::MemoryImage> component = Filled(3, 3, 0xFFFF0000u);
    // Index 4 is row 1, column 1 of the 3 x 3 image, its centre. The 5 x 4 button keeps the frame
    // one pixel wide and stretches the centre to 3 x 2.
    component->GetPixels()[4] = 0xFF0000FFu;
    component->PixelsChanged();
    Glim::DialogButton button(1000, nullptr);
    Place(button, 0, 0, 5, 4);
    button.m_pComponentImage = component.get();
    EXPECT_EQ(Render(button, mLegend, 0xFF202020u), (std::vector<std::string>{"RRRRR", "RBBBR", "RBBBR", "RRRRR"}));
    button.m_bIsDown = true;
    button.m_bIsOver = true;
    // The shift by one pixel pushes the right and bottom frame edges outside the 5 x 4 picture, so
    // only the top and left edges remain visible.
    EXPECT_EQ(Render(button, mLegend, 0xFF202020u), (std::vector<std::string>{"_____", "_RRRR", "_RBBB", "_RBBB"}));
}

}  // namespace
}  // namespace ControlTest
