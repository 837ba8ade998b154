/*
 * Edits a single line of 8-bit text with a cursor, a selection, sideways scrolling, clipboard keys
 * and one undo state. The selection lies between m_iAnchor and m_iCursor, and an anchor of -1
 * means there is none. Mouse handlers set the two through GetCharIndexAt, while KeyChar and
 * KeyDown lead to HandleKey, which applies one edit, then the limits, the scrolling and the
 * listener's verdict, in that order. Drawing and hit testing use GetDisplayText, which is as long
 * as the text, so indexes fit both. Measuring needs a font, so EnsureFont has to run before it.
 */
#include "framework/widgets/EditWidget.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "framework/widgets/Listeners.h"
#include "framework/widgets/StockControlsLocal.h"
#include "graphics/fonts/Font.h"
#include "graphics/Graphics.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Window.h"
#include "storage/TextConversion.h"

namespace Glim {

namespace {

constexpr int kEditColors[][3] = {
    {255, 255, 255},  // background
    {0, 0, 0},        // not drawn
    {0, 0, 0},        // outline
    {0, 0, 0},        // text
    {255, 255, 255},  // selection
    {0, 0, 0},        // selected text: readable on the default selection colour
};

constexpr int kEditPointSize = 10;
constexpr int kTextInset = 4;
constexpr int kFirstLetterKey = 65;  // A
constexpr int kLastLetterKey = 89;   // Y

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

EditWidget::EditWidget(EditListener* listener) : m_pListener(listener) {
    SetColorsRGB(kEditColors, static_cast<int>(std::size(kEditColors)));
}

EditWidget::~EditWidget() = default;

void EditWidget::EnsureFont() {
    if (m_pFont == nullptr) {
        m_pFont = StockControls::MakeDefaultFont(*this, kEditPointSize, 0);
    }
}

bool EditWidget::IsKeyHeld(int keyCode) const { return m_pManager != nullptr && m_pManager->IsKeyDown(keyCode); }

// Gives 0 while there is no font, so code that needs real widths makes the font first.
int EditWidget::TextWidth(std::string_view text) const { return m_pFont != nullptr ? m_pFont->StringWidth(text) : 0; }

// The mask has one character per byte of the text: "abc" with '*' gives "***". As all its
// characters are equal, comparing the length and the first one is enough to see that it is out of
// date.
const std::string& EditWidget::GetDisplayText() {
    if (m_cPasswordChar == 0) {
        return m_sText;
    }
    if (m_sMaskedText.size() != m_sText.size() || (!m_sMaskedText.empty() && m_sMaskedText[0] != m_cPasswordChar)) {
        m_sMaskedText.assign(m_sText.size(), m_cPasswordChar);
    }
    return m_sMaskedText;
}

// The distance from the first visible character to `index`, taken as the difference of two widths
// measured from the start of the text. It is negative for an index that is scrolled out to the
// left.
int EditWidget::VisibleWidthTo(int index) {
    const std::string& display = GetDisplayText();
    const int length = static_cast<int>(display.size());
    const int first = Clamp(m_iFirstVisible, 0, length);
    const int end = Clamp(index, 0, length);
    return TextWidth(std::string_view(display).substr(0, static_cast<size_t>(end))) -
           TextWidth(std::string_view(display).substr(0, static_cast<size_t>(first)));
}

void EditWidget::MarkDirty() {
    if (m_pParent == nullptr) {
        m_bDirty = true;
    } else if (GetColor(0).mAlpha == 255) {
        m_pParent->MarkChildDirty(this);
    } else {
        m_pParent->MarkChildDirtyWithOverlaps(this);
    }
}

void EditWidget::Update() {
    Widget::Update();
    // The system caret that a tablet's input panel follows has no counterpart
    // here; only the drawn caret blinks.
    if (!m_bHasFocus) {
        return;
    }
    // The counter has to exceed the delay, so a delay of 40 flips the caret on every 41st update.
    if (++m_iBlinkCounter > m_iBlinkDelay) {
        MarkDirty();
        m_iBlinkCounter = 0;
        m_bCaretShown = !m_bCaretShown;
    }
}

void EditWidget::Draw(Graphics& graphics) {
    EnsureFont();
    graphics.mColor = GetColor(0);
    graphics.FillRect(0, 0, m_iWidth, m_iHeight);

    const std::string& display = GetDisplayText();
    const int length = static_cast<int>(display.size());
    const int first = Clamp(m_iFirstVisible, 0, length);
    const std::string_view visible = std::string_view(display).substr(static_cast<size_t>(first));
    // GetCharIndexAt repeats this formula. The two have to change together, or clicks would miss
    // the letters as drawn.
    const int textX = m_bCentered ? (m_iWidth - TextWidth(visible) - 2 * kTextInset) / 2 : kTextInset;
    const int fontHeight = m_pFont->GetHeight();
    const int top = (m_iHeight - fontHeight) / 2;
    const int baseline = top + m_pFont->GetAscent();

    {
        // A separate Graphics keeps this clip and font away from the background before it and the
        // outline after it.
        const std::unique_ptr<Graphics> text = graphics.Clone();
        text->mFont = m_pFont.get();
        text->ClipRect(kTextInset, 0, m_iWidth - 2 * kTextInset, m_iHeight);
        text->mColor = GetColor(3);
        text->DrawText(visible, textX, baseline);
    }

    // The band from the caret to the other end of the selection; without a
    // selection it is the 2-pixel caret, empty in the hidden phase.
    const int caret = VisibleWidthTo(m_iCursor);
    const int otherEnd = m_iAnchor != -1 ? VisibleWidthTo(m_iAnchor) : caret + 2;
    const int limit = m_iWidth - 2 * kTextInset;
    // In the hidden phase the caret end moves by 2 pixels. With the caret at 20 and no selection
    // the band is 20 to 22 when shown and 22 to 22, so empty, when hidden. With the anchor at 50
    // it changes between 20 to 50 and 22 to 50, so a selection blinks at its caret end.
    const int a = Clamp(caret + (m_bCaretShown ? 0 : 2), 0, std::max(limit, 0));
    const int b = Clamp(otherEnd, 0, std::max(limit, 0));
    const Rect band(textX + std::min(a, b), top, std::abs(a - b), fontHeight);
    const std::unique_ptr<Graphics> selected = graphics.Clone();
    selected->mFont = m_pFont.get();
    selected->ClipRect(band.mX, band.mY, band.mWidth, band.mHeight);
    if (m_bHasFocus || m_bAlwaysShowSelection) {
        if (GetColor(4).mAlpha != 0) {
            selected->mColor = GetColor(4);
            selected->FillRect(band);
        }
        selected->mColor = GetColor(5);
    } else {
        selected->mColor = GetColor(3);
    }
    // Draws the whole visible text again at the same place and lets the clip cut out the band, so
    // a letter on the band's edge changes colour exactly there.
    selected->DrawText(visible, textX, baseline);

    graphics.mColor = GetColor(2);
    graphics.DrawRect(0, 0, m_iWidth - 1, m_iHeight - 1);
}

void EditWidget::Resize(float x, float y, int width, int height) {
    Widget::Resize(x, y, width, height);
    // A narrower field may have left the cursor outside, so it is scrolled back into view.
    ScrollToCursor(false);
}

bool EditWidget::WantsFocus() { return true; }

void EditWidget::GotFocus() {
    Widget::GotFocus();
    // Starts a full visible phase, so the caret shows at once on focus.
    m_bCaretShown = true;
    m_iBlinkCounter = 0;
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    // Update stops blinking without focus, so the caret has to be hidden here or it would keep its
    // last phase.
    m_bCaretShown = false;
    MarkDirty();
}

void EditWidget::KeyChar(char character) {
    // Control characters such as copy and paste also have to pass the listener here. For a typed
    // character TypeCharacter asks once more, so the answer should not depend on how often it is
    // asked.
    if (ListenerAcceptsChar(character)) {
        HandleKey(0, character);
    }
}

void EditWidget::KeyDown(int keyCode) {
    const bool letter = keyCode >= kFirstLetterKey && keyCode <= kLastLetterKey;
    if (!letter && (m_pListener == nullptr || m_pListener->AcceptsKey(m_iId, keyCode))) {
        HandleKey(keyCode, 0);
    }
    // The base handler gets the key in any case, even when the listener has refused it for
    // editing.
    Widget::KeyDown(keyCode);
}

void EditWidget::MouseEnter() { RequestCursor(true); }

void EditWidget::MouseLeave() { RequestCursor(true); }

void EditWidget::MouseDown(int x, int y, int, int clickCount) {
    EnsureFont();
    m_iAnchor = -1;
    m_iCursor = GetCharIndexAt(x, y);
    if (clickCount > 1) {
        // MouseUp selects the word again at the release point, because a small drag during the
        // double click would otherwise leave a partial selection.
        m_bDoubleClickPending = true;
        SelectWord();
    }
    MarkDirty();
    ScrollToCursor(false);
    if (m_pListener != nullptr) {
        m_pListener->EditMouseDown();
    }
}

void EditWidget::MouseUp(int x, int y, int, int) {
    // A drag that ended where it began selects nothing.
    if (m_iAnchor == m_iCursor) {
        m_iAnchor = -1;
    }
    if (m_bDoubleClickPending) {
        m_iAnchor = -1;
        m_iCursor = GetCharIndexAt(x, y);
        m_bDoubleClickPending = false;
        SelectWord();
    }
    MarkDirty();
}

void EditWidget::MouseDrag(int x, int y) {
    EnsureFont();
    if (m_iAnchor == -1) {
        // The first movement of a drag fixes the anchor where the press had put the cursor.
        m_iAnchor = m_iCursor;
    }
    m_iCursor = GetCharIndexAt(x, y);
    MarkDirty();
    ScrollToCursor(false);
}

bool EditWidget::ListenerAcceptsChar(char character) {
    return m_pListener == nullptr || m_pListener->AcceptsChar(m_iId, character);
}

// Call it only with a selection. With an anchor of -1 and the cursor at 4 the range would be
// clamped to 0 to 4, and the text before the cursor would go. The cursor may be at either end of
// the selection, hence min and max; it ends up where the removed range began.
void EditWidget::DeleteSelection() {
    const int length = static_cast<int>(m_sText.size());
    const int start = Clamp(std::min(m_iAnchor, m_iCursor), 0, length);
    const int end = Clamp(std::max(m_iAnchor, m_iCursor), 0, length);
    m_sText.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    m_iCursor = start;
    m_iAnchor = -1;
}

// Returns false and changes nothing for control codes, bytes above the allowed range, characters
// without a width in the font and those the listener refuses. `snapshot` asks HandleKey to store
// the state before the edit for undo.
bool EditWidget::TypeCharacter(char character, bool& snapshot) {
    const int code = static_cast<unsigned char>(character);
    const GlimAppBase* app = StockControls::AppOf(*this);
    const int highest = app == nullptr || app->m_bAllowExtendedChars ? 255 : 127;
    if (code <= 31 || code > highest || m_pFont->CharWidth(character) <= 0 || !ListenerAcceptsChar(character)) {
        return false;
    }
    if (HasSelection()) {
        DeleteSelection();
        snapshot = true;
    } else {
        // Typing in one run shares one undo step. A character typed at 5 stores 5; the next one
        // comes at 6, which is 5 + 1, and asks for no new snapshot. A cursor moved elsewhere
        // breaks the run.
        if (m_iCursor != m_iLastEditPos + 1) {
            snapshot = true;
        }
        m_iLastEditPos = m_iCursor;
    }
    m_iCursor = Clamp(m_iCursor, 0, static_cast<int>(m_sText.size()));
    m_sText.insert(static_cast<size_t>(m_iCursor), 1, character);
    ++m_iCursor;
    m_iAnchor = -1;
    ScrollToCursor(false);
    return true;
}

void EditWidget::Paste(bool& snapshot, bool& collapse) {
    std::string pasted = ReadClipboard();
    if (pasted.empty()) {
        // With nothing to paste, the selection is left as it was.
        collapse = false;
        return;
    }
    // The field holds one line, so the text is cut at the first line break.
    if (const size_t lineBreak = pasted.find_first_of("\r\n"); lineBreak != std::string::npos) {
        pasted.erase(lineBreak);
    }
    std::erase_if(pasted, [this](char c) { return m_pFont->CharWidth(c) <= 0 || !ListenerAcceptsChar(c); });
    if (HasSelection()) {
        DeleteSelection();
    }
    m_iAnchor = -1;
    m_iCursor = Clamp(m_iCursor, 0, static_cast<int>(m_sText.size()));
    m_sText.insert(static_cast<size_t>(m_iCursor), pasted);
    m_iCursor += static_cast<int>(pasted.size());
    snapshot = true;
}

// With ctrl it first skips the characters between words, then the word itself: in "one two " it
// goes from 8 over the space to 7 and on to 4. Without ctrl or shift a selection collapses to its
// left end. The cursor may reach -1 here; HandleKey clamps it afterwards.
void EditWidget::MoveLeft(bool ctrl, bool shift) {
    const auto wordBefore = [this](int index) { return IsWordChar(m_sText[static_cast<size_t>(index - 1)]); };
    if (ctrl) {
        while (m_iCursor > 0 && !wordBefore(m_iCursor)) {
            --m_iCursor;
        }
        while (m_iCursor > 0 && wordBefore(m_iCursor)) {
            --m_iCursor;
        }
    } else if (shift || !HasSelection()) {
        --m_iCursor;
    } else {
        m_iCursor = std::min(m_iAnchor, m_iCursor);
    }
}

// With ctrl the loops stop on the character before the next word and the final step goes past it.
// In "one two" from 0 the first loop stops at 2, the second at 3, and the step gives 4, the start
// of "two". The cursor may pass the end; HandleKey clamps it.
void EditWidget::MoveRight(bool ctrl, bool shift) {
    const int last = static_cast<int>(m_sText.size()) - 1;
    // The character "after" the cursor is the one following the character
    // under it; the walk stops on the last character of a run.
    const auto wordAfter = [this](int index) { return IsWordChar(m_sText[static_cast<size_t>(index + 1)]); };
    if (ctrl) {
        while (m_iCursor >= 0 && m_iCursor < last && wordAfter(m_iCursor)) {
            ++m_iCursor;
        }
        while (m_iCursor >= 0 && m_iCursor < last && !wordAfter(m_iCursor)) {
            ++m_iCursor;
        }
    }
    if (shift || !HasSelection()) {
        ++m_iCursor;
    } else {
        m_iCursor = std::max(m_iAnchor, m_iCursor);
    }
}

// Cuts from the end of the text, not at the cursor: with a limit of 5, typing x at the start of
// "abcde" leaves "xabcd". A negative m_iMaxChars means no limit, and so does a pixel limit of 0 or
// less. When fit fonts are set the text has to fit each of them, and the drawing font is not
// measured. The cut can leave the cursor past the end, so the caller clamps it.
void EditWidget::ApplyLimits() {
    if (m_iMaxChars >= 0 && m_sText.size() > static_cast<size_t>(m_iMaxChars)) {
        m_sText.resize(static_cast<size_t>(m_iMaxChars));
    }
    const auto fit = [this](const Font& font, int limit) {
        while (limit > 0 && !m_sText.empty() && font.StringWidth(m_sText) > limit) {
            m_sText.pop_back();
        }
    };
    if (!m_aFitFonts.empty()) {
        for (const FitFont& fitFont : m_aFitFonts) {
            if (fitFont.m_pFont != nullptr) {
                fit(*fitFont.m_pFont, fitFont.m_iLimit > 0 ? fitFont.m_iLimit : m_iMaxPixels);
            }
        }
    } else if (m_iMaxPixels > 0) {
        fit(*m_pFont, m_iMaxPixels);
    }
}

// Takes either a key code with character 0 or a character with key code 0. The state before the
// edit is kept in locals, which serve both to take back a refused edit and to fill the undo state.
void EditWidget::HandleKey(int keyCode, char character) {
    if (keyCode == kKeyShift || keyCode == kKeyControl) {
        return;
    }
    EnsureFont();
    // Fields are public; a cursor set out of range must not index past the text.
    m_iCursor = Clamp(m_iCursor, 0, static_cast<int>(m_sText.size()));
    const bool shift = IsKeyHeld(kKeyShift);
    const bool ctrl = IsKeyHeld(kKeyControl);
    bool collapse = !shift;
    // The anchor is set before the cursor moves: from 3, shift and right give anchor 3 and cursor
    // 4, one selected character. A capital typed with shift leaves no selection, because
    // TypeCharacter resets the anchor.
    if (shift && m_iAnchor == -1) {
        m_iAnchor = m_iCursor;
    }
    const std::string oldText = m_sText;
    const int oldCursor = m_iCursor;
    const int oldAnchor = m_iAnchor;
    bool snapshot = false;

    switch (character) {
        case kCharCopy:
        case kCharCut:
            if (HasSelection()) {
                const std::string& display = GetDisplayText();
                const int length = static_cast<int>(display.size());
                const int start = Clamp(std::min(m_iAnchor, m_iCursor), 0, length);
                const int end = Clamp(std::max(m_iAnchor, m_iCursor), 0, length);
                // Taken from the display text, so a password field puts just its mask characters
                // on the clipboard.
                CopyToClipboard(display.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
                if (character == kCharCopy) {
                    collapse = false;
                } else {
                    DeleteSelection();
                    snapshot = true;
                }
            }
            break;
        case kCharPaste:
            Paste(snapshot, collapse);
            break;
        case kCharUndo:
            m_iLastEditPos = -1;
            // Swapping keeps the current state as the new undo state, so a second undo brings it
            // back. `snapshot` stays false, or the end of this method would overwrite what was
            // swapped out.
            std::swap(m_sText, m_sUndoText);
            std::swap(m_iCursor, m_iUndoCursor);
            std::swap(m_iAnchor, m_iUndoAnchor);
            collapse = false;
            break;
        default:
            switch (keyCode) {
                case kKeyBackspace:
                    if (m_sText.empty()) {
                        break;
                    }
                    if (HasSelection()) {
                        DeleteSelection();
                        snapshot = true;
                        break;
                    }
                    if (m_iCursor > 0 && m_iCursor <= static_cast<int>(m_sText.size())) {
                        m_sText.erase(static_cast<size_t>(m_iCursor - 1), 1);
                    }
                    // At the start of the text this gives -1, which is clamped below.
                    --m_iCursor;
                    if (oldCursor != m_iLastEditPos + 1) {
                        snapshot = true;
                    }
                    // Chosen so that the new cursor is again one past the stored position.
                    // Backspace at 5 leaves the cursor at 4 and stores 3; the next one finds 4 ==
                    // 3 + 1 and stays in the same undo step.
                    m_iLastEditPos = oldCursor - 2;
                    break;
                case kKeyEnter:
                    if (m_pListener != nullptr) {
                        // The rest of this method goes on using the field, so the listener must
                        // not delete it during this call.
                        m_pListener->EditTextEntered(m_iId, m_sText);
                    }
                    break;
                case kKeyEnd:
                    m_iCursor = static_cast<int>(m_sText.size());
                    break;
                case kKeyHome:
                    m_iCursor = 0;
                    break;
                case kKeyLeft:
                    MoveLeft(ctrl, shift);
                    break;
                case kKeyRight:
                    MoveRight(ctrl, shift);
                    break;
                case kKeyDelete:
                    if (m_sText.empty()) {
                        break;
                    }
                    if (HasSelection()) {
                        DeleteSelection();
                        snapshot = true;
                        break;
                    }
                    if (m_iCursor >= 0 && m_iCursor < static_cast<int>(m_sText.size())) {
                        m_sText.erase(static_cast<size_t>(m_iCursor), 1);
                    }
                    // Delete leaves the cursor in place, so a run of deletions is recognised by an
                    // equal position, not by one past the stored one.
                    if (m_iCursor != m_iLastEditPos) {
                        snapshot = true;
                    }
                    m_iLastEditPos = m_iCursor;
                    break;
                default:
                    // A key without a case of its own arrives with character 0, which is refused
                    // as a control code, so the selection survives it.
                    if (!TypeCharacter(character, snapshot)) {
                        collapse = false;
                    }
                    break;
            }
            break;
    }

    // The limits come before the listener is asked, so it judges the text as it would really stay.
    ApplyLimits();
    m_iCursor = Clamp(m_iCursor, 0, static_cast<int>(m_sText.size()));
    // A moved cursor restarts the visible phase, so the caret can be followed while it travels.
    if (m_iCursor != oldCursor) {
        m_iBlinkCounter = 0;
        m_bCaretShown = true;
    }
    ScrollToCursor(true);
    if (collapse || m_iAnchor == m_iCursor) {
        m_iAnchor = -1;
    }
    // Asked after each key handled here, even when the text is unchanged. A refusal restores text,
    // cursor and anchor, and leaves the undo state without a new snapshot.
    if (m_pListener != nullptr && !m_pListener->AcceptsText(m_iId, m_sText)) {
        m_sText = oldText;
        m_iCursor = oldCursor;
        m_iAnchor = oldAnchor;
    } else if (snapshot) {
        m_sUndoText = oldText;
        m_iUndoCursor = oldCursor;
        m_iUndoAnchor = oldAnchor;
    }
    MarkDirty();
}

// Moves the anchor back to the start of the word and the cursor just past its last letter: in "one
// two" with the cursor at 5 the anchor becomes 4 and the cursor 7. A cursor at the end of the text
// selects nothing.
void EditWidget::SelectWord() {
    const int length = static_cast<int>(m_sText.size());
    if (m_iCursor < 0 || m_iCursor >= length) {
        return;
    }
    m_iAnchor = m_iCursor;
    while (m_iAnchor > 0 && IsWordChar(m_sText[static_cast<size_t>(m_iAnchor - 1)])) {
        --m_iAnchor;
    }
    while (m_iCursor < length - 1 && IsWordChar(m_sText[static_cast<size_t>(m_iCursor + 1)])) {
        ++m_iCursor;
    }
    if (m_iCursor < length) {
        ++m_iCursor;
    }
}

void EditWidget::SetFont(const Font* font, const Font* fitFont) {
    m_pFont = font != nullptr ? font->Duplicate() : nullptr;
    m_aFitFonts.clear();
    if (fitFont != nullptr) {
        // The limit of -1 makes ApplyLimits use m_iMaxPixels for this font.
        m_aFitFonts.push_back(FitFont{fitFont->Duplicate(), -1});
    }
}

void EditWidget::SetText(std::string_view text, bool resetScroll) {
    m_sText = std::string(text);
    m_iCursor = static_cast<int>(m_sText.size());
    // The anchor at 0 and the cursor at the end select the whole text, so the next typed character
    // replaces it. Neither the limits nor the listener are applied here; the limits take effect
    // with the next handled key.
    m_iAnchor = 0;
    if (resetScroll) {
        m_iFirstVisible = 0;
    } else {
        ScrollToCursor(true);
    }
    MarkDirty();
}

bool EditWidget::IsWordChar(char character) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and fail the
    // comparisons below.
    const int code = static_cast<unsigned char>(character);
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') || code == '_') {
        return true;
    }
    if (code < 0x80) {
        return false;
    }
    const int language = hxGetLanguage();
    if (hxIsWideLanguage(language)) {
        return true;
    }
    if (hxLanguageCodePage(language) == 1251) {
        return code >= 0xC0 || code == 0xA8 || code == 0xB8;  // А to я, Ё, ё
    }
    // Code page 1252: the accented letters, without the two signs among them.
    return code >= 0xC0 && code != 0xD7 && code != 0xF7;
}

int EditWidget::GetCharIndexAt(int x, int) {
    const std::string& display = GetDisplayText();
    const int length = static_cast<int>(display.size());
    const int first = Clamp(m_iFirstVisible, 0, length);
    const std::string_view visible = std::string_view(display).substr(static_cast<size_t>(first));
    const int centring = (m_iWidth - TextWidth(visible) - 2 * kTextInset) / 2;
    int index = 0;
    for (int i = first; i < length; ++i) {
        const int before = TextWidth(visible.substr(0, static_cast<size_t>(i - first)));
        const int through = TextWidth(visible.substr(0, static_cast<size_t>(i - first + 1)));
        // The boundary lies in the middle of each character, so a click goes to the nearer gap.
        // With 8-pixel letters, not centred, the first two thresholds are 9 and 17, and x = 12
        // gives index 1 when nothing is scrolled out.
        const int threshold =
            m_bCentered ? centring + (before + through) / 2 + 1 : (before + through) / 2 + kTextInset + 1;
        if (x >= threshold) {
            index = i + 1;
        }
    }
    return index;
}

// Brings the cursor into view, first to the left, then to the right. Keys use steps of 10 so that
// the text does not creep along with each letter; the mouse and resizing use steps of 1. From a
// first visible 25 with the cursor at 12 the coarse steps go to 15 and 5.
void EditWidget::ScrollToCursor(bool coarse) {
    const int step = coarse ? 10 : 1;
    while (m_iCursor < m_iFirstVisible && m_iFirstVisible > 0) {
        m_iFirstVisible = std::max(0, m_iFirstVisible - step);
        MarkDirty();
    }
    // Scrolling right needs real widths, and below 9 pixels the two insets of 4 leave no room for
    // text.
    if (m_pFont == nullptr || m_iWidth < 9) {
        return;
    }
    const int last = static_cast<int>(GetDisplayText().size()) - 1;
    // Stops where it cannot grow: a character wider than the field would
    // otherwise keep it scrolling for ever.
    while (m_iFirstVisible < last && VisibleWidthTo(m_iCursor) >= m_iWidth - 2 * kTextInset) {
        m_iFirstVisible = std::min(m_iFirstVisible + step, last);
        MarkDirty();
    }
}

// The field's own clipboard; null means the application's operations, which
// also keep a played-back run off the user's clipboard.
Platform::Clipboard* EditWidget::GetClipboard() { return m_pClipboard; }

void EditWidget::CopyToClipboard(const std::string& text) {
    Platform::Clipboard* clipboard = GetClipboard();
    if (clipboard == nullptr) {
        if (GlimAppBase* app = StockControls::AppOf(*this)) {
            app->CopyToClipboard(text);
        }
        return;
    }
    // A refused copy leaves the clipboard as it was; there is nobody to tell.
    (void)clipboard->SetText(hxAnsiToUtf8(text));
}

std::string EditWidget::ReadClipboard() {
    Platform::Clipboard* clipboard = GetClipboard();
    if (clipboard == nullptr) {
        GlimAppBase* app = StockControls::AppOf(*this);
        return app != nullptr ? app->GetClipboard() : std::string();
    }
    const std::optional<std::string> text = clipboard->GetText();
    // The field holds single-byte text, so it is converted from UTF-8 here and to UTF-8 when
    // copying. A failed read becomes an empty string, which Paste treats as nothing to insert.
    return text.has_value() ? hxUtf8ToAnsi(*text) : std::string();
}

}  // namespace Glim
