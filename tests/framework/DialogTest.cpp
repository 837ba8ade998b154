/*
 * Checks a dialog from its construction to the result it hands back: buttons per mode, height,
 * button placement, painting, dragging and waiting. Dialogs come from one factory that gives them
 * a fixed-size font, so expected rectangles can be worked out by hand. The tree tests attach a
 * dialog to a widget manager and send mouse events, which travel through a button to the dialog's
 * result and its listener. The waiting tests run the application's loop instead and act from a
 * frame hook, which has to be installed before the wait because the wait blocks.
 */
#include "framework/widgets/Dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ControlTestSupport.h"
#include "framework/widgets/Listeners.h"
#include "framework/widgets/WidgetManager.h"

namespace ControlTest {
namespace DialogCases {

using Glim::Dialog;
using Log = std::vector<std::string>;

// Turns the two button callbacks into text in arrival order, so a single comparison checks the
// calls, their arguments and their sequence.
class RecordingDialogListener : public Glim::DialogListener {
public:
    void DialogButtonDown(int dialogId, int buttonId) override {
        mLog.push_back("Down " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void DialogButtonClicked(int dialogId, int buttonId) override {
        mLog.push_back("Clicked " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    Log mLog;
};

// A dialog with the fixed-glyph font everywhere, so nothing asks the system
// for a font.
std::unique_ptr<Dialog> MakeDialog(int mode, std::string header = "", std::string body = "",
                                   std::string footer = "") {
    // Static, so the font outlives the dialogs that are handed its address.
    static const BlockFont font;
    // The dialog id is fixed at 5, which is the first number in the listener log, as in "Down 5
    // 1000".
    auto dialog = std::make_unique<Dialog>(5, false, std::move(header), std::move(body), std::move(footer), mode);
    dialog->SetHeaderFont(&font);
    dialog->SetBodyFont(&font);
    dialog->SetButtonFont(&font);
    return dialog;
}

// Lists label and id in the order first button, second button. A missing button is skipped, so a
// dialog without buttons gives an empty list and a dialog with one gives a single entry.
std::vector<std::string> Labels(const Dialog& dialog) {
    std::vector<std::string> labels;
    for (const Glim::DialogButton* button : {dialog.m_pFirstButton.get(), dialog.m_pSecondButton.get()}) {
        if (button != nullptr) {
            labels.push_back(button->m_sLabel + "/" + std::to_string(button->m_iId));
        }
    }
    return labels;
}

TEST(DialogModes, ModeChoosesTheButtonsAndTheirLabels) {
    struct Case {
        int mMode;
        std::vector<std::string> mLabels;
    };
    // The footer "Later" is passed in all modes but becomes a button label in mode 3 alone. Values
    // outside 1 to 3, negative ones included, create no buttons. Ids are given by position, so a
    // lone button has 1000.
    const Case cases[] = {
        {0, {}},
        {1, {"YES/1000", "NO/1001"}},
        {2, {"OK/1000", "CANCEL/1001"}},
        {3, {"Later/1000"}},
        {4, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mMode);
        EXPECT_EQ(Labels(*MakeDialog(c.mMode, "", "", "Later")), c.mLabels);
    }
}

// With the block font every line is 8 high and 4 pixels per character; the
// content insets are 24 on each side.
TEST(DialogLayout, PreferredHeightAddsTheSectionsPresent) {
    struct Case {
        const char* mName;
        int mMode;
        const char* mHeader;
        const char* mBody;
        const char* mFooter;
        int mWidth;
        int mLineSpacingOffset;
        int mExpected;
    };
    // The sums name their parts. Header and body are 10 apart, body and footer 8. A button row is
    // 24 high and adds 8 when no text stands above it, as in the footer-as-button case, but 16
    // below text. In the wrapped case the second line costs 8 plus the spacing offset of 2, hence
    // 8 + 10.
    const Case cases[] = {
        {"nothing: the insets", 0, "", "", "", 200, 0, 48},
        {"header", 0, "H", "", "", 200, 0, 48 + 8},
        {"body", 0, "", "body", "", 200, 0, 48 + 8},
        {"footer alone has no gap above", 0, "", "", "F", 200, 0, 48 + 8},
        {"footer becomes the only button", 3, "", "", "F", 200, 0, 48 + 24 + 8},
        {"everything", 2, "H", "body", "F", 200, 0, 48 + 8 + 10 + 8 + 8 + 8 + 24 + 16},
        // 200 - 48 - 4 leaves 28 pixels: "aaaa bbbb" wraps into two lines.
        {"wrapped body with spacing", 1, "", "aaaa bbbb", "", 80, 2, 48 + 8 + 10 + 24 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<Dialog> dialog = MakeDialog(c.mMode, c.mHeader, c.mBody, c.mFooter);
        dialog->m_iLineSpacingOffset = c.mLineSpacingOffset;
        EXPECT_EQ(dialog->GetPreferredHeight(c.mWidth), c.mExpected);
    }
}

TEST(DialogLayout, BackgroundInsetsCountInHeightAndButtonPlacement) {
    std::unique_ptr<Dialog> dialog = MakeDialog(2);
    // The order is left, top, right, bottom. Top and bottom add 2 + 4 = 6 to the height, while
    // left and right take 1 + 3 = 4 from the width.
    dialog->m_BackgroundInsets = Glim::Insets{1, 2, 3, 4};
    EXPECT_EQ(dialog->GetPreferredHeight(200), 48 + 6 + 24 + 8);
    dialog->ResizeWithButtons(10, 20, 200, 100);
    // Inner width 200 - 48 - 4 = 148: two buttons of (148 - 8) / 2 = 70.
    EXPECT_EQ(dialog->m_pFirstButton->GetRect(), Glim::Rect(35, 20 + 100 - 24 - 4 - 24, 70, 24));
    // The y of 68 is the same bottom edge calculation as for the first button: 120 - 24 - 4 - 24.
    // The x skips the first button's 70 pixels and the gap of 8.
    EXPECT_EQ(dialog->m_pSecondButton->GetRect(), Glim::Rect(35 + 70 + 8, 68, 70, 24));
}

TEST(DialogLayout, ButtonsAlongTheBottomInManagerCoordinates) {
    std::unique_ptr<Dialog> two = MakeDialog(1);
    // Has to be set before the resize, since the buttons are placed during that call.
    two->m_iButtonSidePadding = 6;
    two->ResizeWithButtons(10, 20, 200, 100);
    EXPECT_EQ(two->GetRect(), Glim::Rect(10, 20, 200, 100));
    // (152 - 12 - 8) / 2 = 66 each, 8 apart, 6 in from the content edge.
    EXPECT_EQ(two->m_pFirstButton->GetRect(), Glim::Rect(40, 72, 66, 24));
    // 40 + 66 + 8 = 114, and the right edge at 180 is again 6 short of the content edge at 186.
    EXPECT_EQ(two->m_pSecondButton->GetRect(), Glim::Rect(114, 72, 66, 24));

    std::unique_ptr<Dialog> one = MakeDialog(3, "", "", "Go");
    one->ResizeWithButtons(10, 20, 200, 100);
    // A lone button takes the whole content width, 200 - 48 = 152, starting at 10 + 24 = 34. Its y
    // is the same as for two buttons: 120 - 24 - 24 = 72.
    EXPECT_EQ(one->m_pFirstButton->GetRect(), Glim::Rect(34, 72, 152, 24));
}

// --- In the widget tree ---

class DialogTree : public ManagerFixture {
protected:
    // Supplies a sibling that shares the manager with the dialog, so the tests can see that the
    // dialog's moves in the child list leave other widgets where they were.
    Glim::Widget& Other() {
        Place(mOther, 0, 0, 10, 10);
        return mOther;
    }
    Glim::Widget mOther;
};

TEST_F(DialogTree, ButtonsJoinTheManagerInFrontOfTheDialogAndLeaveWithIt) {
    Attach other(mManager, Other());
    std::unique_ptr<Dialog> dialog = MakeDialog(2);
    Glim::Widget* first = dialog->m_pFirstButton.get();
    Glim::Widget* second = dialog->m_pSecondButton.get();
    {
        // The inner scope ends the attachment while the dialog is still alive, so the buttons can
        // be examined after they have left the manager.
        Attach attach(mManager, *dialog);
        EXPECT_EQ(mManager.GetChildren(), (Glim::WidgetContainer::ChildList{&mOther, dialog.get(), first, second}));
        mManager.BringToFront(dialog.get());
        // Raising the dialog brings its buttons along, because they are siblings in the manager's
        // list and would otherwise end up behind it. Their mutual order is reversed by this, which
        // does no harm as they don't overlap.
        EXPECT_EQ(mManager.GetChildren(), (Glim::WidgetContainer::ChildList{&mOther, dialog.get(), second, first}));
    }
    EXPECT_EQ(mManager.GetChildren(), (Glim::WidgetContainer::ChildList{&mOther}));
    // The buttons live on inside the dialog, but their link to the manager has to be cleared when
    // they leave it.
    EXPECT_EQ(first->m_pManager, nullptr);
}

TEST_F(DialogTree, ButtonClicksReachTheListenerAndSetTheResult) {
    // Declared before the dialog so that it is destroyed after it; the dialog holds a plain
    // pointer to it.
    RecordingDialogListener listener;
    std::unique_ptr<Dialog> dialog = MakeDialog(1);
    dialog->m_pDialogListener = &listener;
    dialog->ResizeWithButtons(0, 0, 200, 100);
    Attach attach(mManager, *dialog);

    // With a width of 200 the buttons are (152 - 8) / 2 = 72 wide, from x 24 and x 104, and lie
    // between y 52 and 76. So x 40 hits the first and x 150 the second.
    Click(40, 60);  // first button
    EXPECT_EQ(dialog->m_iResult, Glim::kDialogFirstButtonId);
    Click(150, 60, Glim::kClickRight);  // second button, any mouse button
    EXPECT_EQ(dialog->m_iResult, Glim::kDialogSecondButtonId);
    // The press is reported before the click, and both carry the dialog's id followed by the
    // button's id.
    EXPECT_EQ(listener.mLog, (Log{"Down 5 1000", "Clicked 5 1000", "Down 5 1001", "Clicked 5 1001"}));
}

TEST_F(DialogTree, ButtonLabelColoursFollowDialogColoursThreeAndFour) {
    std::unique_ptr<Dialog> dialog = MakeDialog(2);
    for (const Glim::DialogButton* button : {dialog->m_pFirstButton.get(), dialog->m_pSecondButton.get()}) {
        EXPECT_EQ(button->GetColor(0), Glim::Color(0, 0, 0));
        EXPECT_EQ(button->GetColor(1), Glim::Color(0, 0, 0));
    }
    dialog->SetColor(3, Glim::Color(1, 2, 3));
    dialog->SetColor(4, Glim::Color(4, 5, 6));
    // Colour 5 is set as a counter-check: it must not be passed on, so the buttons' colour 2 stays
    // black below.
    dialog->SetColor(5, Glim::Color(7, 8, 9));
    for (const Glim::DialogButton* button : {dialog->m_pFirstButton.get(), dialog->m_pSecondButton.get()}) {
        EXPECT_EQ(button->GetColor(0), Glim::Color(1, 2, 3));
        EXPECT_EQ(button->GetColor(1), Glim::Color(4, 5, 6));
        EXPECT_EQ(button->GetColor(2), Glim::Color(0, 0, 0));
    }
}

TEST_F(DialogTree, DragKeepsTheDialogWithinEightPixelsOfTheEdges) {
    std::unique_ptr<Dialog> dialog = MakeDialog(3, "", "", "Go");
    // The button starts at y 50 + 80 - 48 = 82, so the press at (60, 60) lands on the dialog's own
    // surface and can start a drag. The grab point is then (10, 10) within the dialog.
    dialog->ResizeWithButtons(50, 50, 100, 80);
    Attach attach(mManager, *dialog);

    mManager.MouseMove(60, 60);
    mManager.MouseDown(60, 60, Glim::kClickLeft);
    mManager.MouseMove(600, 60);
    // Unlimited, x would be 600 - 10 = 590. The limit lets the dialog stick out by 8 pixels, which
    // gives 108 in a manager 200 wide.
    EXPECT_EQ(dialog->GetRect(), Glim::Rect(200 + 8 - 100, 50, 100, 80));
    // The mouse is now 600 - 108 = 492 pixels from the dialog's left edge, so the grab point is
    // cut back to 91. Its range is 8 to size - 9.
    EXPECT_EQ(dialog->m_iGrabX, 100 - 9);  // the grab point stays inside
    EXPECT_EQ(dialog->m_iGrabY, 10);

    mManager.MouseMove(-500, 1000);
    // Both axes are limited in one move: x to -8, and y from 1000 - 10 = 990 to 128.
    EXPECT_EQ(dialog->GetRect(), Glim::Rect(-8, 200 + 8 - 80, 100, 80));
    EXPECT_EQ(dialog->m_iGrabX, 8);
    EXPECT_EQ(dialog->m_iGrabY, 80 - 9);

    // Back inside, the dialog follows the mouse 1:1 from the clamped grab.
    mManager.MouseMove(100, 100);
    // The grab point is (8, 71) after the limits, so the mouse at (100, 100) puts the dialog at
    // (100 - 8, 100 - 71).
    EXPECT_EQ(dialog->GetRect(), Glim::Rect(92, 29, 100, 80));
    mManager.MouseUp(100, 100, Glim::kClickLeft);
    EXPECT_FALSE(dialog->m_bDragging);

    // The button travelled with the dialog: still along its bottom edge.
    const Glim::Rect expected = [] {
        std::unique_ptr<Dialog> placed = MakeDialog(3, "", "", "Go");
        // A second dialog placed directly at the final position gives the reference, so the check
        // holds without repeating the layout sums: here (116, 61, 52, 24).
        placed->ResizeWithButtons(92, 29, 100, 80);
        return placed->m_pFirstButton->GetRect();
    }();
    EXPECT_EQ(dialog->m_pFirstButton->GetRect(), expected);
}

TEST_F(DialogTree, DoublePressDoesNotStartADrag) {
    // Mode 0 has no buttons, so the press can reach nothing but the dialog itself. A drag would
    // have moved it to (90, 90).
    std::unique_ptr<Dialog> dialog = MakeDialog(0);
    dialog->ResizeWithButtons(50, 50, 100, 80);
    Attach attach(mManager, *dialog);
    mManager.MouseMove(60, 60);
    mManager.MouseDown(60, 60, Glim::kClickLeftDouble);
    mManager.MouseMove(100, 100);
    EXPECT_EQ(dialog->GetRect(), Glim::Rect(50, 50, 100, 80));
}

TEST(DialogDraw, DrawnBoxWithShadowHeaderAndBody) {
    std::unique_ptr<Dialog> dialog = MakeDialog(0, "H", "b");
    Place(*dialog, 0, 0, 40, 40);
    // Leaves a content area 12 wide from x 14, so a three-pixel glyph in its four-pixel cell is
    // centred at x 18. The header line starts at y 13 and, with no space after it, the body line
    // at y 21; glyphs begin one row below the line's top.
    dialog->m_ContentInsets = Glim::Insets{14, 13, 14, 14};
    dialog->m_iSpaceAfterHeader = 0;
    dialog->SetColor(0, Glim::Color(0, 255, 0));
    // Outline and box from 12 pixels in; the shadow (black at half alpha)
    // along the right and bottom edges; header and body centred.
    const Legend legend = {{0xFF202020u, '_'}, {0xFFFFFFFFu, 'W'}, {0xFF505050u, '.'},
                           {0xFF00FF00u, 'h'}, {0xFFFFFF00u, 'y'}, {0xFF101010u, 's'}};
    // The shadow covers the square from (24, 24) to the corner, and the box hides its upper left
    // part. Black at half alpha turns the 0x20 background into 0x10.
    EXPECT_EQ(Render(*dialog, legend, 0xFF202020u), (std::vector<std::string>{
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "________________________________________",
                          "____________WWWWWWWWWWWWWWWW____________",
                          "____________W..............W____________",
                          "____________W.....hhh......W____________",
                          "____________W.....hhh......W____________",
                          "____________W.....hhh......W____________",
                          "____________W.....hhh......W____________",
                          "____________W.....hhh......W____________",
                          "____________W..............W____________",
                          "____________W..............W____________",
                          "____________W..............W____________",
                          "____________W.....yyy......W____________",
                          "____________W.....yyy......W____________",
                          "____________W.....yyy......Wssssssssssss",
                          "____________W.....yyy......Wssssssssssss",
                          "____________W.....yyy......Wssssssssssss",
                          "____________WWWWWWWWWWWWWWWWssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                          "________________________ssssssssssssssss",
                      }));
}

// --- Waiting for a result on the application's loop ---

class DialogWait : public AppTest::AppFixture {
protected:
    void SetUp() override {
        InitApp();
        mDialog = MakeDialog(2);
        mDialog->ResizeWithButtons(0, 0, 200, 100);
        // The manager gets a plain pointer; ownership stays with the fixture.
        m_app.GetWidgetManager()->AddChild(mDialog.get());
    }
    void TearDown() override {
        // A test may already have taken the dialog out, in which case there is no parent.
        // Otherwise it has to leave before the application is torn down, because the dialog itself
        // is destroyed later, with the fixture.
        if (mDialog->m_pParent != nullptr) {
            mDialog->m_pParent->RemoveChild(mDialog.get());
        }
        AppFixture::TearDown();
    }
    // Runs `action` at the given frame of the application.
    void AtFrame(int frame, std::function<void()> action) {
        m_app.m_onFrame = [this, frame, action = std::move(action)] {
            // Counting starts at 1 for the first frame. Testing for equality runs the action once,
            // while the count goes on and shows how many frames the wait took.
            if (++mFrames == frame) {
                action();
            }
        };
    }

    std::unique_ptr<Dialog> mDialog;
    int mFrames = 0;
};

TEST_F(DialogWait, RemovedBeforeAnyClickReportsNoResult) {
    AtFrame(3, [this] { m_app.GetWidgetManager()->RemoveChild(mDialog.get()); });
    EXPECT_EQ(mDialog->WaitForResult(false), Glim::kDialogNoResult);
    // The wait ends in the very frame that removed the dialog; a further frame would make this 4.
    EXPECT_EQ(mFrames, 3);
}

TEST_F(DialogWait, ClickEndsTheWaitAndRemoveTakesTheDialogOffTheScreen) {
    Glim::WidgetManager& manager = *m_app.GetWidgetManager();
    AtFrame(2, [&manager] {
        manager.MouseMove(150, 60);
        manager.MouseDown(150, 60, Glim::kClickLeft);
        manager.MouseUp(150, 60, Glim::kClickLeft);
    });
    // Passing true makes the wait take the dialog out of the manager once it has a result. The
    // point (150, 60) lies on the second button, which spans x 104 to 176.
    EXPECT_EQ(mDialog->WaitForResult(true), Glim::kDialogSecondButtonId);
    EXPECT_EQ(mFrames, 2);
    EXPECT_FALSE(manager.HasChild(mDialog.get()));
    // The buttons are separate children of the manager, so their removal needs a check of its own.
    EXPECT_FALSE(manager.HasChild(mDialog->m_pSecondButton.get()));
}

}  // namespace
}  // namespace ControlTest
