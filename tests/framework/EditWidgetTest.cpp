/*
 * Drives a single-line text field through keys, mouse, clock ticks and clipboard and compares
 * text, caret, selection anchor and pixels. Most keyboard behaviour sits in a table of scripts:
 * small builder functions make steps, and the fixture replays them through the widget manager,
 * which delivers them to whatever field has the focus. A field must therefore be attached and
 * focused before a script runs. The drawing tests skip the manager and switch the focus by direct
 * calls. An anchor of -1 means no selection; otherwise the selection lies between anchor and
 * caret.
 */
#include "framework/widgets/EditWidget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Listeners.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Window.h"

namespace ControlTest {
namespace EditWidgetCases {

using Glim::EditWidget;

// Refuses texts containing '!', the character '#' and the End key; records
// Enter and presses.
class VetoListener : public Glim::EditListener {
public:
    void EditTextEntered(int id, const std::string& text) override {
        mLog.push_back("Entered " + std::to_string(id) + " " + text);
    }
    // Refusing a key suppresses its effect, so End leaves the caret where Home put it.
    bool AcceptsKey(int, int keyCode) override { return keyCode != Glim::kKeyEnd; }
    bool AcceptsChar(int, char character) override { return character != '#'; }
    // Refusal here comes after an edit has been tried, so the field has to restore text, caret and
    // selection together. The "!" case in the table checks all three.
    bool AcceptsText(int, const std::string& text) override { return text.find('!') == std::string::npos; }
    void EditMouseDown() override { mLog.push_back("MouseDown"); }

    std::vector<std::string> mLog;
};

// One step of a key script: a key pressed and released, typed characters,
// or a control character, with Shift and Ctrl held around it.
struct Step {
    // Zero stands for no key, so a step made from characters sends no key-down or key-up of its
    // own.
    int mKey = 0;
    std::string mChars;
    bool mShift = false;
    bool mCtrl = false;
};

Step Key(int key) { return Step{key, "", false, false}; }
Step Type(std::string chars) { return Step{0, std::move(chars), false, false}; }
// Takes the step by value and returns the changed copy, so the modifiers nest freely, as in
// Shift(Ctrl(Key(...))).
Step Shift(Step step) {
    step.mShift = true;
    return step;
}
Step Ctrl(Step step) {
    step.mCtrl = true;
    return step;
}
// The control character travels as typed input while Ctrl is held, not as a key press.
Step CtrlChar(char character) { return Ctrl(Type(std::string(1, character))); }

// A 100 x 12 field at (0, 0) with the focus, the block font, a memory
// clipboard and the veto listener.
class EditTest : public ManagerFixture {
protected:
    // The members, the attachment included, are complete before this body runs, so the field is
    // already in the manager when it receives the focus.
    EditTest() {
        Place(mEdit, 0, 0, 100, 12);
        mEdit.SetFont(&mFont, nullptr);
        // A private clipboard keeps the tests independent of whatever the desktop's clipboard
        // contains.
        mEdit.m_pClipboard = mClipboard.get();
        mManager.SetFocus(&mEdit);
    }

    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            // Modifiers go down before the key and the characters and come up after them in
            // reverse order, so the field sees them held for the whole step. They are released
            // even between two steps that both use Shift.
            if (step.mCtrl) {
                mManager.KeyDown(Glim::kKeyControl);
            }
            if (step.mShift) {
                mManager.KeyDown(Glim::kKeyShift);
            }
            if (step.mKey != 0) {
                mManager.KeyDown(step.mKey);
                mManager.KeyUp(step.mKey);
            }
            for (char c : step.mChars) {
                mManager.KeyChar(c);
            }
            if (step.mShift) {
                mManager.KeyUp(Glim::kKeyShift);
            }
            if (step.mCtrl) {
                mManager.KeyUp(Glim::kKeyControl);
            }
        }
    }

    BlockFont mFont;
    std::unique_ptr<Platform::Clipboard> mClipboard = Platform::Clipboard::CreateMemory();
    VetoListener mListener;
    EditWidget mEdit{&mListener};
    // Declared last so that it is destroyed first: the field leaves the manager while it, its
    // font, clipboard and listener still exist.
    Attach mAttach{mManager, mEdit};
};

// One row of the script table: a preparation, the steps and the state expected afterwards.
// Preparation receives the clipboard as well, since some cases need it filled first.
struct KeyCase {
    const char* mName;
    std::function<void(EditWidget&, Platform::Clipboard&)> mSetUp;
    std::vector<Step> mSteps;
    std::string mText;
    int mCursor;
    int mAnchor;
    std::optional<std::string> mClipboard;  // checked when given
};

// SetText with true leaves the whole text selected, with the anchor at 0 and the caret at the end.
// Scripts that need a plain caret therefore begin with Home or Right. The text is captured by
// value because the lambda outlives the parameter.
auto Text(std::string text) {
    return [text](EditWidget& edit, Platform::Clipboard&) { edit.SetText(text, true); };
}
auto Password(std::string text) {
    return [text](EditWidget& edit, Platform::Clipboard&) {
        // The mask affects what is shown and copied; the stored text stays readable, which is why
        // the copy case still expects "secret" in the field.
        edit.m_cPasswordChar = '*';
        edit.SetText(text, true);
    };
}
auto TextAndClipboard(std::string text, std::string clipboard) {
    return [text, clipboard](EditWidget& edit, Platform::Clipboard& board) {
        edit.SetText(text, true);
        // The fatal assertion leaves the function with a plain return, so the lambda has to return
        // void.
        ASSERT_TRUE(board.SetText(clipboard));
    };
}

TEST_F(EditTest, KeyScripts) {
    using Glim::kCharCopy, Glim::kCharCut, Glim::kCharPaste, Glim::kCharUndo;
    using Glim::kKeyBackspace, Glim::kKeyDelete, Glim::kKeyEnd, Glim::kKeyHome, Glim::kKeyLeft, Glim::kKeyRight;
    const auto empty = [](EditWidget&, Platform::Clipboard&) {};
    // Some rows in numbers: a limit of 20 pixels at 4 per character keeps five of seven letters.
    // Home, Right and two Shift+Rights put the anchor at 1 and the caret at 3. Backspace after a
    // move turns "abc" into "ac", and undo brings back both the text and the caret at 2. Undo
    // holds a single step, so using it twice returns to the typed text.
    const KeyCase cases[] = {
        {"a character typed into a full field drops the last one",
         [](EditWidget& edit, Platform::Clipboard&) {
             // Typing X at the front would give "Xabcde", six characters; the limit of five drops
             // the "e" and leaves the caret behind the X.
             edit.m_iMaxChars = 5;
             edit.SetText("abcde", true);
         },
         {Key(kKeyHome), Type("X")}, "Xabcd", 1, -1, {}},
        {"the pixel limit cuts from the end",
         [](EditWidget& edit, Platform::Clipboard&) { edit.m_iMaxPixels = 20; },
         {Type("abcdefg")}, "abcde", 5, -1, {}},
        {"Shift+Right twice selects two characters", Text("abcdef"),
         {Key(kKeyHome), Key(kKeyRight), Shift(Key(kKeyRight)), Shift(Key(kKeyRight))}, "abcdef", 3, 1, {}},
        {"Right without Shift then leaves the selection's right end", Text("abcdef"),
         {Key(kKeyHome), Key(kKeyRight), Shift(Key(kKeyRight)), Shift(Key(kKeyRight)), Key(kKeyRight)},
         "abcdef", 3, -1, {}},
        {"Left without Shift goes to the selection's left end", Text("abcdef"), {Key(kKeyLeft)}, "abcdef", 0, -1,
         {}},
        {"Ctrl+Left from the end stops at the word start", Text("hello world"), {Ctrl(Key(kKeyLeft))},
         "hello world", 6, -1, {}},
        {"Ctrl+Left twice reaches the start", Text("hello world"),
         {Ctrl(Key(kKeyLeft)), Ctrl(Key(kKeyLeft))}, "hello world", 0, -1, {}},
        {"Ctrl+Right lands on the next word start", Text("hello world"),
         {Key(kKeyHome), Ctrl(Key(kKeyRight))}, "hello world", 6, -1, {}},
        {"Shift+Ctrl+Left selects the last word", Text("hello world"),
         {Key(kKeyRight), Shift(Ctrl(Key(kKeyLeft)))}, "hello world", 6, 11, {}},
        {"Ctrl+Left counts accented letters as word characters", Text("ab gr\xFC\xDF" "e"),
         {Key(kKeyRight), Ctrl(Key(kKeyLeft))}, "ab gr\xFC\xDF" "e", 3, -1, {}},
        {"undo of typing restores the empty text", empty, {Type("abc"), CtrlChar(kCharUndo)}, "", 0, -1, {}},
        {"a second undo redoes", empty, {Type("abc"), CtrlChar(kCharUndo), CtrlChar(kCharUndo)}, "abc", 3, -1,
         {}},
        {"Backspace right after typing belongs to the same step", empty,
         {Type("abc"), Key(kKeyBackspace), CtrlChar(kCharUndo)}, "", 0, -1, {}},
        {"Backspace after moving is a step of its own", empty,
         {Type("abc"), Key(kKeyLeft), Key(kKeyBackspace), CtrlChar(kCharUndo)}, "abc", 2, -1, {}},
        {"Delete removes the character at the caret", Text("abc"), {Key(kKeyHome), Key(kKeyDelete)}, "bc", 0, -1,
         {}},
        {"typing replaces the text SetText selected", Text("old"), {Type("n")}, "n", 1, -1, {}},
        {"copy in a password field gives the mask, never the password", Password("secret"),
         {CtrlChar(kCharCopy)}, "secret", 6, 0, "******"},
        {"cut in a password field gives the mask and removes the text", Password("secret"),
         {CtrlChar(kCharCut)}, "", 0, -1, "******"},
        {"paste stops at the first line break", TextAndClipboard("ab", "xy\r\nzz"),
         {Key(kKeyRight), CtrlChar(kCharPaste)}, "abxy", 4, -1, {}},
        {"paste replaces the selection without glyphless characters", TextAndClipboard("ab", "c\td"),
         {CtrlChar(kCharPaste)}, "cd", 2, -1, {}},
        {"pasting an empty clipboard keeps the selection", Text("ab"), {CtrlChar(kCharPaste)}, "ab", 2, 0, {}},
        {"AcceptsText refusing undoes the key completely", Text("abc"), {Type("!")}, "abc", 3, 0, {}},
        {"AcceptsChar refusing drops the character", empty, {Type("a#b")}, "ab", 2, -1, {}},
        {"AcceptsKey refusing ignores the key", Text("abc"), {Key(kKeyHome), Key(kKeyEnd)}, "abc", 0, -1, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fresh field per row keeps undo state, selection and limits from leaking into the next
        // one. It takes the focus from the fixture's own field, so the script reaches this one.
        EditWidget edit(&mListener);
        Place(edit, 0, 0, 100, 12);
        edit.SetFont(&mFont, nullptr);
        std::unique_ptr<Platform::Clipboard> clipboard = Platform::Clipboard::CreateMemory();
        edit.m_pClipboard = clipboard.get();
        // Comes after the field and its clipboard so that it is undone before either of them is
        // destroyed at the end of the iteration.
        Attach attach(mManager, edit);
        mManager.SetFocus(&edit);
        c.mSetUp(edit, *clipboard);

        Run(c.mSteps);
        EXPECT_EQ(edit.m_sText, c.mText);
        EXPECT_EQ(edit.m_iCursor, c.mCursor);
        EXPECT_EQ(edit.m_iAnchor, c.mAnchor);
        // Rows with an empty optional don't look at the clipboard, which is different from
        // expecting empty text.
        if (c.mClipboard.has_value()) {
            EXPECT_EQ(clipboard->GetText(), c.mClipboard);
        }
    }
}

TEST_F(EditTest, EnterAndPressesReachTheListener) {
    mEdit.m_iId = 4;
    // Enter arrives twice, as a key and as the character "\r". The key alone notifies the
    // listener, so the log holds one entry.
    Run({Type("hi"), Key(Glim::kKeyEnter), Type("\r")});
    mManager.MouseMove(5, 5);
    mManager.MouseDown(5, 5, Glim::kClickLeft);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"Entered 4 hi", "MouseDown"}));
    // The character of Enter inserts nothing.
    EXPECT_EQ(mEdit.m_sText, "hi");
}

TEST_F(EditTest, DoubleClickSelectsTheWordAndDragSelectsARange) {
    // Centred text would shift the character positions; left alignment makes them computable.
    mEdit.m_bCentered = false;
    mEdit.SetText("hello world", true);
    // Left-aligned, character i lies from 4 + 4i; a point picks the gap nearest to it.
    mManager.MouseMove(33, 5);
    mManager.MouseDown(33, 5, Glim::kClickLeft);
    mManager.MouseUp(33, 5, Glim::kClickLeft);
    // (33 - 4) / 4 = 7.25, so the nearest gap is 7, inside "world".
    EXPECT_EQ(mEdit.m_iCursor, 7);
    EXPECT_EQ(mEdit.m_iAnchor, -1);
    mManager.MouseDown(33, 5, Glim::kClickLeftDouble);
    mManager.MouseUp(33, 5, Glim::kClickLeftDouble);
    // The double press extends to the word around gap 7, which runs from 6 to 11. The caret ends
    // up on its right side.
    EXPECT_EQ(mEdit.m_iAnchor, 6);
    EXPECT_EQ(mEdit.m_iCursor, 11);

    mManager.MouseDown(13, 5, Glim::kClickLeft);
    mManager.MouseMove(25, 5);
    mManager.MouseUp(25, 5, Glim::kClickLeft);
    // The press at x 13 gives 9 / 4 = 2.25 and the drag to x 25 gives 21 / 4 = 5.25. The anchor
    // stays where the press was, and the caret follows the mouse.
    EXPECT_EQ(mEdit.m_iAnchor, 2);
    EXPECT_EQ(mEdit.m_iCursor, 5);
}

TEST_F(EditTest, ScrollingKeepsTheCaretInView) {
    // 40 wide: 32 pixels, eight characters, of room.
    Place(mEdit, 0, 0, 40, 12);
    mEdit.SetText("abcdefghijklmnop", false);
    // The caret is at 16. Starting at 8 would just fit, but the field scrolls on to 10, which
    // shows six characters and leaves room for two more.
    EXPECT_EQ(mEdit.m_iFirstVisible, 10);
    Run({Key(Glim::kKeyHome)});
    EXPECT_EQ(mEdit.m_iFirstVisible, 0);

    // A field narrower than one character: scrolling stops at the last one.
    Place(mEdit, 0, 0, 9, 12);
    mEdit.SetText("ab", false);
    // The nine pixels leave one for text, so no start position could fit a character before the
    // caret. Scrolling has to end at index 1 instead of running past the text.
    EXPECT_EQ(mEdit.m_iFirstVisible, 1);
}

TEST_F(EditTest, CaretBlinksOnlyWithFocus) {
    EXPECT_TRUE(mEdit.m_bCaretShown);
    // The caret stays visible for 40 ticks and the 41st hides it, so the loop and the single tick
    // below pin the exact moment.
    for (int i = 0; i < 40; ++i) {
        mManager.UpdateTick();
    }
    EXPECT_TRUE(mEdit.m_bCaretShown);
    mManager.UpdateTick();
    EXPECT_FALSE(mEdit.m_bCaretShown);
    // A key that moves the caret shows it at once.
    Run({Type("a")});
    EXPECT_TRUE(mEdit.m_bCaretShown);

    mManager.SetFocus(nullptr);
    EXPECT_FALSE(mEdit.m_bCaretShown);
    // Runs well past a blink period to show that ticks don't bring the caret back without the
    // focus.
    for (int i = 0; i < 100; ++i) {
        mManager.UpdateTick();
    }
    EXPECT_FALSE(mEdit.m_bCaretShown);
}

// A field without a clipboard of its own uses the application's, in UTF-8.
class ClipboardApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

TEST(EditAppClipboard, CopyAndPasteConvertBetweenCodePageAndUtf8) {
    ClipboardApp app;
    // The application must have its window system before the field is used, because the field
    // finds the clipboard through it.
    app.m_pWindowSystem = Platform::TestWindowSystem::Create();
    Platform::Clipboard& clipboard = app.m_pWindowSystem->GetClipboard();
    BlockFont font;
    EditWidget edit(nullptr);
    Place(edit, 0, 0, 100, 12);
    edit.SetFont(&font, nullptr);

    edit.SetText("caf\xE9", true);
    // Passes the control character straight to the field, with 0 for the key, so neither a manager
    // nor the focus is involved.
    edit.HandleKey(0, Glim::kCharCopy);
    // The é is the single byte E9 in the field's code page and the pair C3 A9 in UTF-8, so four
    // characters become five bytes.
    EXPECT_EQ(clipboard.GetText(), "caf\xC3\xA9");
    ASSERT_TRUE(clipboard.SetText("\xC3\xA9t\xC3\xA9"));
    edit.HandleKey(0, Glim::kCharPaste);
    // Copying left the text selected, so the pasted word replaces "café" instead of being added to
    // it.
    EXPECT_EQ(edit.m_sText, "\xE9t\xE9");
}

// --- Drawing: a 20 x 10 field, left-aligned, with "ab". ---

const Legend kEditLegend = {{0xFFFFFFFFu, 'W'}, {0xFF000000u, '#'}, {0xFF0000FFu, 'B'}, {0xFFFFFF00u, 'Y'}};

class EditDrawTest : public ::testing::Test {
protected:
    EditDrawTest() {
        Place(mEdit, 0, 0, 20, 10);
        mEdit.SetFont(&mFont, nullptr);
        mEdit.m_bCentered = false;
        mEdit.SetText("ab", true);
        // Drops the selection that SetText made but leaves the caret at the end, so the first
        // drawing shows plain text.
        mEdit.m_iAnchor = -1;
    }
    std::vector<std::string> Draw() { return Render(mEdit, kEditLegend); }

    BlockFont mFont;
    EditWidget mEdit{nullptr};
};

// The text starts 4 pixels in. Glyphs are 3 wide and 5 high in cells of 4, so "a" covers columns 4
// to 6 and "b" columns 8 to 10.
const std::vector<std::string> kPlainAb = {
    "####################",
    "#WWWWWWWWWWWWWWWWWW#",
    "#WWW###W###WWWWWWWW#",
    "#WWW###W###WWWWWWWW#",
    "#WWW###W###WWWWWWWW#",
    "#WWW###W###WWWWWWWW#",
    "#WWW###W###WWWWWWWW#",
    "#WWWWWWWWWWWWWWWWWW#",
    "#WWWWWWWWWWWWWWWWWW#",
    "####################",
};

TEST_F(EditDrawTest, CaretAndSelectionBandInTheSelectionColours) {
    EXPECT_EQ(Draw(), kPlainAb);

    mEdit.SetColor(4, Glim::Color(0, 0, 255));
    mEdit.SetColor(5, Glim::Color(255, 255, 0));
    // Called directly, as there is no manager here. Without it the field would draw neither the
    // caret nor, by default, a selection.
    mEdit.GotFocus();
    mEdit.m_iCursor = 1;
    // At position 1 the caret is a band two pixels wide from x 4 + 4 = 8. It uses colour 4, and
    // the part of "b" that it crosses is drawn in colour 5, so the glyph changes colour in its
    // middle.
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "####################",
                          "#WWWWWWWBBWWWWWWWWW#",
                          "#WWW###WYY#WWWWWWWW#",
                          "#WWW###WYY#WWWWWWWW#",
                          "#WWW###WYY#WWWWWWWW#",
                          "#WWW###WYY#WWWWWWWW#",
                          "#WWW###WYY#WWWWWWWW#",
                          "#WWWWWWWBBWWWWWWWWW#",
                          "#WWWWWWWBBWWWWWWWWW#",
                          "####################",
                      }));
    // The hidden phase of the blink draws no caret.
    mEdit.m_bCaretShown = false;
    EXPECT_EQ(Draw(), kPlainAb);

    mEdit.m_bCaretShown = true;
    mEdit.m_iCursor = 2;
    mEdit.m_iAnchor = 0;
    // Two characters give a band from column 4 to 11, eight pixels, that also fills the gap behind
    // each glyph.
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "####################",
                          "#WWWBBBBBBBBWWWWWWW#",
                          "#WWWYYYBYYYBWWWWWWW#",
                          "#WWWYYYBYYYBWWWWWWW#",
                          "#WWWYYYBYYYBWWWWWWW#",
                          "#WWWYYYBYYYBWWWWWWW#",
                          "#WWWYYYBYYYBWWWWWWW#",
                          "#WWWBBBBBBBBWWWWWWW#",
                          "#WWWBBBBBBBBWWWWWWW#",
                          "####################",
                      }));
    // Without focus the selection shows only when asked to.
    mEdit.LostFocus();
    EXPECT_EQ(Draw(), kPlainAb);
    mEdit.m_bAlwaysShowSelection = true;
    // The hidden caret phase widens the band at the caret end by two pixels.
    EXPECT_EQ(Draw()[2], "#WWWYYYBYYYBBBWWWWW#");
}

TEST_F(EditDrawTest, DefaultColoursDrawTheSelectionLikePlainText) {
    // White background and selection, black outline, text and selected text.
    mEdit.GotFocus();
    mEdit.m_iCursor = 2;
    mEdit.m_iAnchor = 0;
    // The selection is still painted, but in the same colours as the rest, so a field that should
    // show it needs colours 4 and 5 set.
    EXPECT_EQ(Draw(), kPlainAb);
}

}  // namespace
}  // namespace ControlTest
