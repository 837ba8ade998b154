#pragma once

// The single-line text field: a blinking caret, selection with the mouse and
// with Shift, word jumps with Ctrl, clipboard copy, cut and paste, a one-step
// undo (Ctrl+Z, again to redo), a password mask and limits by character
// count and by pixel width. An EditListener may veto keys, characters and
// whole texts and hears Enter.
//
// Text is bytes in the interface language's code page. Indices (cursor,
// anchor, first visible) count bytes; the anchor is the other end of the
// selection, -1 for none.
//
// Clipboard text is converted between the interface language's code page and
// the clipboard's UTF-8.
//
// Ownership: the field owns its font and fit fonts; the listener and the
// clipboard are borrowed and may be null. Without a clipboard of its own the
// field uses its application's window system's; with neither it copies and
// pastes nothing. Thread: main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/widgets/Widget.h"

namespace Platform {
class Clipboard;
}

namespace Glim {

class EditListener;
class Font;

// Key codes the field handles.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDelete = 46;

// Control characters of Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z.
inline constexpr char kCharCopy = 3;
inline constexpr char kCharPaste = 22;
inline constexpr char kCharCut = 24;
inline constexpr char kCharUndo = 26;

class EditWidget : public Widget {
public:
    // A further font the text must fit in; a limit of 0 or less means the
    // field's maximum pixels.
    struct FitFont {
        std::unique_ptr<Font> m_pFont;
        int m_iLimit = -1;
    };

    // Colours 0 background, 1 unused, 2 outline, 3 text, 4 selection,
    // 5 selected text.
    explicit EditWidget(EditListener* listener);
    ~EditWidget() override;

    // Overrides, in slot order.
    // An opaque background marks only the field, a translucent one what
    // lies below as well.
    void MarkDirty() override;
    // Blinks the caret while the field has focus.
    void Update() override;
    void Draw(Graphics& graphics) override;
    void Resize(float x, float y, int width, int height) override;
    bool WantsFocus() override;
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char character) override;
    // Letter keys A to Y are left to KeyChar; Tab moves the focus.
    void KeyDown(int keyCode) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    // New operations, in slot order.

    // One key (keyCode, character 0) or one typed character (key 0).
    virtual void HandleKey(int keyCode, char character);
    // Selects the word around the cursor; the cursor lands after it.
    virtual void SelectWord();
    // Keeps duplicates; the caller keeps its fonts. The fit font, when given,
    // replaces every fit font and takes the maximum pixels as its limit.
    virtual void SetFont(const Font* font, const Font* fitFont);
    // The whole new text is selected, so typing replaces it.
    virtual void SetText(std::string_view text, bool resetScroll);
    // ASCII letters, digits and underscore, and the letters of the interface
    // language's code page (every byte of a multi-byte character in the
    // UTF-8 languages).
    virtual bool IsWordChar(char character);
    // The caret index for a point of the field; y is not used.
    virtual int GetCharIndexAt(int x, int y);
    // Scrolls until the cursor is visible, by 10 characters (coarse) or 1.
    virtual void ScrollToCursor(bool coarse);

    // The text as shown: the password mask when a password character is set.
    const std::string& GetDisplayText();
    // A selection of at least one character.
    bool HasSelection() const { return m_iAnchor != -1 && m_iAnchor != m_iCursor; }

    // Fields, after the widget's.
    int m_iId = 1;
    std::string m_sText;
    std::string m_sMaskedText;  // cache of the display text under a password character
    std::unique_ptr<Font> m_pFont;  // made by the first draw or input when null
    std::vector<FitFont> m_aFitFonts;
    EditListener* m_pListener;
    bool m_bCaretShown = false;
    bool m_bAlwaysShowSelection = false;
    bool m_bDoubleClickPending = false;
    int m_iCursor = 0;
    int m_iAnchor = -1;
    int m_iBlinkCounter = 0;
    int m_iBlinkDelay = 40;  // updates per caret phase
    int m_iFirstVisible = 0;
    int m_iMaxChars = -1;    // -1: no limit
    int m_iMaxPixels = -1;   // -1 or 0: no limit
    char m_cPasswordChar = 0;
    std::string m_sUndoText;
    int m_iUndoCursor = 0;
    int m_iUndoAnchor = 0;
    int m_iLastEditPos = 0;  // groups consecutive typing into one undo step
    bool m_bCentered = true;  // false: left-aligned 4 pixels in
    Platform::Clipboard* m_pClipboard = nullptr;  // null: the application's

private:
    void EnsureFont();
    bool IsKeyHeld(int keyCode) const;
    int TextWidth(std::string_view text) const;
    // Width of the display text from the first visible character to `index`.
    int VisibleWidthTo(int index);
    void DeleteSelection();
    // Inserts a typed character; false when it is not taken.
    bool TypeCharacter(char character, bool& snapshot);
    void Paste(bool& snapshot, bool& collapse);
    void MoveLeft(bool ctrl, bool shift);
    void MoveRight(bool ctrl, bool shift);
    void ApplyLimits();
    bool ListenerAcceptsChar(char character);
    Platform::Clipboard* GetClipboard();
    void CopyToClipboard(const std::string& text);
    std::string ReadClipboard();
};

}  // namespace Glim
