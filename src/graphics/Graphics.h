#pragma once

// The drawing context everything is drawn through. It holds a translation, a
// scale, a clip rectangle, a colour, a font, a draw mode and five switches
// (GraphicsState), which callers set directly and which can be saved on and
// restored from a per-context stack. Each operation translates, clips and
// forwards one call to a slot of the destination image; text goes through the
// current font and understands colour codes.
//
// Positions: an integer position becomes a destination position as the float
// sum of the position and the translation, truncated toward zero (so 0 with a
// translation of 10.7 lands on 10, with -0.5 on 0).
//
// Colour codes in drawn text (when mWriteColoredString is on): "^RRGGBB^" sets
// red, green and blue of the context colour (a non-hex digit counts as 0),
// "^oldclr^" returns to the colour the call started with, "^^" draws one
// caret. Any other caret closer than eight characters to the end of the text
// ends the text there. The colour changes stay in the context.
//
// A context belongs to the thread that made it.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "graphics/Rect.h"

namespace Glim {

class Font;
class Image;
class Transform;

// The drawing state. All fields are public; the context's operations read
// them and callers set them.
class GraphicsState {
public:
    // Copies every field.
    void CopyFrom(const GraphicsState& other) { *this = other; }

    Image* mDestImage = nullptr;  // never null in a context
    float mTransX = 0;            // added to every position
    float mTransY = 0;
    float mScaleX = 1;            // used only by DrawImage and DrawImageRegion
    float mScaleY = 1;
    float mScaleOrigX = 0;        // the fixed point of that scaling
    float mScaleOrigY = 0;
    Rect mClipRect;               // destination coordinates (already translated)
    Color mColor{0, 0, 0, 255};   // fills, lines, text; image tint when mColorizeImages
    Font* mFont = nullptr;        // not owned
    int32_t mDrawMode = 0;        // 0 normal, 1 additive
    bool mColorizeImages = false; // image draws use mColor instead of opaque white
    bool mFastStretch = false;    // handed to the stretched draws
    bool mWriteColoredString = true;  // text operations interpret colour codes
    bool mLinearBlend = false;    // smoothing of the matrix and triangle draws
    bool mIs3D = false;           // the destination is the 3-D draw surface; carried, not read here
};

class Graphics : public GraphicsState {
public:
    // A context on `destImage`, or on the static empty image when null; the
    // clip is the whole destination.
    explicit Graphics(Image* destImage = nullptr);
    // A copy of the other's whole state with an empty stack; shares only the
    // destination image and the font.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    [[nodiscard]] std::unique_ptr<Graphics> Clone() const;

    // Pushes a copy of the whole state.
    void SaveState();
    // Pops the last saved state back into the context; nothing when none.
    void RestoreState();
    size_t GetStateDepth() const { return mStateStack.size(); }

    // Narrows the clip to its intersection with the translated rectangle.
    void ClipRect(int32_t x, int32_t y, int32_t width, int32_t height);

    // --- Shapes: colour and draw mode of the state. ---

    // Nothing when the colour's alpha is 0.
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void FillRect(const Rect& rect) { FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    // Outline covering width + 1 by height + 1 pixels; nothing when alpha is 0.
    void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawRect(const Rect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    // Drawn whatever the colour's alpha.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // A line in destination coordinates (translated already), walked whole
    // from its ends and drawn where the clip lets it, so that a clip gives
    // inside it what the whole line gives there; cut at the clip (ClipLine)
    // first where the image cannot draw so.
    void DrawDestLine(double x1, double y1, double x2, double y2);
    // Clips the line (destination coordinates) to the clip rectangle, the far
    // edges at right - 1 and bottom - 1; false when nothing is left.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

    // --- Images. Tinted by mColor when mColorizeImages, else untinted. A
    // source rectangle not inside the image draws nothing. ---

    // With a scale set, DrawImageRegion of the whole image.
    void DrawImage(Image* image, int32_t x, int32_t y);
    // Scaled about (mScaleOrigX, mScaleOrigY) when a scale is set.
    void DrawImageRegion(Image* image, int32_t x, int32_t y, const Rect& srcRect);
    // Mirrored left to right.
    void DrawImageMirror(Image* image, int32_t x, int32_t y, const Rect& srcRect);
    // The whole image stretched to width x height; the context's scale is not
    // applied.
    void DrawImageStretched(Image* image, int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawImageStretchedRegion(const Rect& destRect, Image* image, const Rect& srcRect);
    void DrawImageStretchMirror(const Rect& destRect, const Rect& srcRect, Image* image, bool mirror);
    void DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect);
    // Turned by `angle` radians about (x + centerX, y + centerY); a null
    // source rectangle means the whole image.
    void DrawImageRotated(Image* image, float x, float y, float centerX, float centerY, const Rect* srcRect,
                          double angle);
    // The source rectangle's centre lands on the transform's origin, placed at
    // (x, y). Uses a plain, rotated, mirrored or stretched draw while the
    // transform is simple, else its matrix. A translation that puts the
    // picture on whole pixels copies it one to one, on every destination.
    void DrawImageTransform(Image* image, Transform& transform, float x, float y, const Rect& srcRect);
    // Nine-part box: corners drawn once, edges and centre tiled (never
    // stretched) and cut by the box.
    void DrawImageBox(const Rect& destRect, Image* image);
    void DrawImageBoxRegion(const Rect& destRect, const Rect& srcRect, Image* image);

    // --- Text. The measuring parts need a font; without one nothing is drawn
    // and widths are 0. ---

    // Left edge x, baseline y; angle in degrees.
    void DrawText(std::string_view text, int32_t x, int32_t y, float angle = 0);
    // The run text[offset, offset + length) (to the end when length is
    // negative or too long) with colour codes. Justification 0 centres in
    // areaWidth, 1 aligns right (ending 6 pixels inside), others align left.
    // `oldColor` (0xAARRGGBB, -1 for the context colour at the start) is the
    // colour of "^oldclr^". Draws only when `draw`; returns the width.
    int32_t DrawColoredText(std::string_view text, int32_t x, int32_t y, float angle, int32_t areaWidth,
                            int32_t justification, bool draw, int32_t offset, int32_t length,
                            int32_t oldColor = -1);
    // Word-wrapped into rect's width from the top of rect; a lineSpacing of
    // -1 means the font's. Lines wholly below the clip are not drawn. Returns
    // the height used; the context colour is left as it was.
    int32_t DrawWrappedText(const Rect& rect, std::string_view text, int32_t lineSpacing,
                            int32_t justification);
    // The height DrawWrappedText would use in `width` with the context's
    // font; draws nothing.
    static int32_t GetWrappedTextHeight(const Graphics& context, int32_t width, std::string_view text,
                                        int32_t lineSpacing);

private:
    Color ImageColor() const;
    // srcRect one to one with its top-left corner at (destX, destY), in
    // destination coordinates (translated already), cut by the clip.
    void DrawUnscaled(Image* image, int32_t destX, int32_t destY, const Rect& srcRect);

    std::vector<GraphicsState> mStateStack;
};

// Saves the context's state on construction and restores it on destruction.
class GraphicsStateSaver {
public:
    explicit GraphicsStateSaver(Graphics& graphics) : mGraphics(graphics) { mGraphics.SaveState(); }
    ~GraphicsStateSaver() { mGraphics.RestoreState(); }
    GraphicsStateSaver(const GraphicsStateSaver&) = delete;
    GraphicsStateSaver& operator=(const GraphicsStateSaver&) = delete;

private:
    Graphics& mGraphics;
};

}  // namespace Glim
