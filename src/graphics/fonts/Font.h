#pragma once

// The abstract font the drawing context and the widgets draw text with: the
// metrics every font reports and the operations that measure and draw a
// one-byte text. Image fonts and system fonts derive from it.
//
// Text is bytes; what a byte means is the concrete font's business. Main
// thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "graphics/Rect.h"

namespace Glim {

class Graphics;

class Font {
public:
    Font() = default;
    virtual ~Font() = default;

    // Pixels from the top of a line to the baseline.
    virtual int32_t GetAscent() const { return mAscent; }
    // Extra space above the ascent that layout code may subtract.
    virtual int32_t GetAscentPadding() const { return mAscentPadding; }
    virtual int32_t GetDescent() const { return mHeight - mAscent; }
    // Pixels of one line.
    virtual int32_t GetHeight() const { return mHeight; }
    virtual int32_t GetLineSpacingOffset() const { return mLineSpacingOffset; }
    // Distance between baselines.
    virtual int32_t GetLineSpacing() const { return mHeight + mLineSpacingOffset; }
    virtual int32_t StringWidth(std::string_view text) const;
    virtual int32_t CharWidth(char c) const;
    // Width of c when it follows `previous` ('\0' for none). The base has no
    // kerning.
    virtual int32_t CharWidthKern(char c, char previous) const;
    // Draws `text` with its left edge at x and its baseline at y, both in the
    // context's coordinates before its translation; nothing is drawn outside
    // `clipRect` (destination coordinates). `angle` is in degrees.
    virtual void DrawString(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                            const Color& color, const Rect& clipRect);
    // A new font equal to this one.
    [[nodiscard]] virtual std::unique_ptr<Font> Duplicate() const = 0;

    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;
    int32_t mLineSpacingOffset = 0;

protected:
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
};

}  // namespace Glim
