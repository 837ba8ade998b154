/*
 * Turns drawing calls made in a context's own coordinates into calls on its destination image. A
 * position gets the translation added first; the clip is then either cut out here, with the source
 * rectangle shifted to match, or handed along for the image to apply. Scaled, rotated and matrix
 * draws take the second way, plain copies and fills the first. The larger operations are built
 * from the smaller ones: a transform picks among the image draws, a box is tiled from region
 * draws, and wrapped text is split into runs of coloured text. Those runs share the context's
 * colour, which a colour code changes for what follows.
 */
#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "graphics/surface/DDImage.h"
#include "graphics/fonts/Font.h"
#include "graphics/Image.h"
#include "graphics/Transform.h"

namespace Glim {

namespace {

// Float to integer by truncation toward zero. NaN and values outside the
// 32-bit range give INT32_MIN, as the processor's own conversion does.
int32_t Truncate(double value) {
    // The bounds lie one beyond the 32-bit range because a fraction is cut off: -2147483648.5
    // still truncates to INT32_MIN. NaN fails both comparisons, so the negated test catches it
    // too. Casting such a value directly would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// An integer position plus a translation, summed as 32-bit floats.
int32_t ToDest(int32_t position, float translation) {
    // A float holds whole numbers exactly up to 2^24, so a larger position may move slightly:
    // 16777217 with a translation of 0 lands on 16777216.
    return Truncate(static_cast<float>(position) + translation);
}

// Callers form their sums in 64 bits and bring them back through here, so a position or size near
// the 32-bit limits sticks at the limit instead of overflowing.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The image slots read the source rectangle without checking it.
bool SourceInside(const Image& image, const Rect& src) {
    // The sums are widened to 64 bits so that a large offset plus a large size cannot wrap round
    // and pass. A rectangle of zero size passes; it is dropped later, once clipped.
    return src.mX >= 0 && src.mY >= 0 && src.mWidth >= 0 && src.mHeight >= 0 &&
           int64_t{src.mX} + src.mWidth <= image.mWidth && int64_t{src.mY} + src.mHeight <= image.mHeight;
}

// A whole number inside the 32-bit range.
bool IsWholePixel(float value) {
    // The upper bound is exclusive because INT32_MAX has no exact float. NaN and infinities fail
    // the range test, so a value that passes can be cast to int32_t directly.
    return value >= -2147483648.0f && value < 2147483648.0f && value == std::trunc(value);
}

// Negative sizes count as empty too, which is how a negative scale ends up drawing nothing.
bool IsEmpty(const Rect& rect) {
    return rect.mWidth <= 0 || rect.mHeight <= 0;
}

// Only the display's draw surface, with 3-D on, is drawn by the 3-D device.
bool IsDrawSurfaceWith3D(const Image* image) {
    const auto* surface = AsSurface(image);
    return surface && surface->IsThe3DDrawSurface();
}

// A character that is no hex digit counts as 0 instead of spoiling the whole code: the pair "G1"
// gives 0 * 16 + 1 = 1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

// Red, green and blue of a colour code "^......^" starting at text[at]
// (eight characters present); alpha stays.
void ApplyColorCode(std::string_view code, int32_t oldColor, Color& color) {
    // 'o' is no hex digit, so it marks the word form. A word other than "oldclr" gives black:
    // "^orange^" sets 0, 0, 0 and keeps the alpha.
    if (code[1] == 'o') {
        if (code.substr(1, 6) == "oldclr") {
            const Color old = Color::FromArgb(static_cast<uint32_t>(oldColor));
            color = Color(old.mRed, old.mGreen, old.mBlue, color.mAlpha);
        } else {
            color = Color(0, 0, 0, color.mAlpha);
        }
        return;
    }
    // Two digits make one channel: "^FF8000^" gives 15 * 16 + 15 = 255 red, 8 * 16 + 0 = 128 green
    // and 0 blue.
    color = Color(HexValue(code[1]) * 16 + HexValue(code[2]), HexValue(code[3]) * 16 + HexValue(code[4]),
                  HexValue(code[5]) * 16 + HexValue(code[6]), color.mAlpha);
}

// Half open: mEnd is one past the last tile, and the default value holds no tile.
struct TileRange {
    int64_t mFirst = 0;
    int64_t mEnd = 0;
};

// The tiles origin + i * step (0 <= i < count, context coordinates along one
// axis) that can show inside [clipStart, clipStart + clipLength) once
// translated and scaled; a tile of margin on each side absorbs rounding.
// Tiles outside draw nothing, so skipping them only bounds the work a huge
// box from data could ask for.
TileRange VisibleTiles(int64_t origin, int32_t step, int64_t count, float translation, float scale,
                       float scaleOrigin, int32_t clipStart, int32_t clipLength) {
    // The count is zero or less when the box leaves no room between its corners.
    if (count <= 0) {
        return {};
    }
    // Without a positive, finite scale the clip cannot be mapped back to tile numbers, so all
    // tiles are kept and the drawing itself has to cut them.
    if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(translation)) {
        return {0, count};
    }
    // Undoes the scaling of DrawImageRegion, where destination = (position - origin) * scale +
    // origin. With scale 2, scale origin 0, no translation and a clip from 100 to 300, the clip
    // spans 50 to 150; tiles of step 10 starting at 0 then give first = 5 - 2 = 3 and end = 15 + 2
    // = 17.
    const double from = (static_cast<double>(clipStart) - scaleOrigin) / static_cast<double>(scale) + scaleOrigin;
    const double to = (static_cast<double>(clipStart) + clipLength - scaleOrigin) / static_cast<double>(scale) + scaleOrigin;
    const double limit = 1e15;
    // The clamp comes before the conversion to int64_t, which would be undefined for a quotient
    // outside that type's range. The step must not be 0; the box code passes at least 1.
    const double first = std::clamp(std::floor((from - translation - origin) / step) - 2, -limit, limit);
    const double end = std::clamp(std::floor((to - translation - origin) / step) + 2, -limit, limit);
    // When the clip misses the tiles, mFirst can end up above mEnd, so loops must test mFirst <
    // mEnd and not inequality.
    return {std::max<int64_t>(0, static_cast<int64_t>(first)),
            std::min<int64_t>(count, static_cast<int64_t>(end))};
}

}  // namespace

// A null destination is replaced by the shared empty image, which is why the operations use
// mDestImage without testing it.
Graphics::Graphics(Image* destImage) {
    mDestImage = destImage != nullptr ? destImage : &Image::EmptyImage();
    mClipRect = Rect(0, 0, mDestImage->mWidth, mDestImage->mHeight);
    mIs3D = IsDrawSurfaceWith3D(mDestImage);
}

// Copies the state base alone, so a RestoreState in the copy cannot pop what the source saved.
// DrawImageBoxRegion relies on such copies to narrow a clip without touching the caller's.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// Not virtual: the clone is a plain Graphics, also when called on an object of a derived class.
std::unique_ptr<Graphics> Graphics::Clone() const {
    return std::make_unique<Graphics>(*this);
}

void Graphics::SaveState() {
    // The cast cuts the object down to its state, so the stack is not stored inside its own
    // entries.
    mStateStack.push_back(static_cast<const GraphicsState&>(*this));
}

void Graphics::RestoreState() {
    if (mStateStack.empty()) {
        return;
    }
    // The copy has to come before the pop, because back() refers to the entry that pop_back
    // destroys.
    CopyFrom(mStateStack.back());
    mStateStack.pop_back();
}

void Graphics::ClipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The position is translated but the size is taken as it is, and the context's scale plays no
    // part. With a translation of 10, ClipRect(0, 0, 50, 50) on a clip of 0 to 100 leaves 10 to
    // 60. Repeated calls can only shrink the clip; a wider one comes back through RestoreState or
    // by setting the field.
    mClipRect = mClipRect.Intersection(Rect(ToDest(x, mTransX), ToDest(y, mTransY), width, height));
}

void Graphics::FillRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (mColor.mAlpha == 0) {
        return;
    }
    // The clip is applied here, so the image is handed a rectangle already cut; an empty result is
    // passed on as well.
    const Rect rect = Rect(ToDest(x, mTransX), ToDest(y, mTransY), width, height).Intersection(mClipRect);
    mDestImage->FillRect(rect, mColor, mDrawMode);
}

void Graphics::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (mColor.mAlpha == 0) {
        return;
    }
    // The outline covers one pixel more than the given size; the addition is done in 64 bits
    // because a width of INT32_MAX plus 1 would overflow.
    const int32_t outerWidth = Saturate(int64_t{width} + 1);
    const int32_t outerHeight = Saturate(int64_t{height} + 1);
    const Rect outline(ToDest(x, mTransX), ToDest(y, mTransY), outerWidth, outerHeight);
    // The image's outline is not clipped, so it may only draw one that fits.
    if (width >= 0 && height >= 0 && outline.Intersection(mClipRect) == outline) {
        // The image gets the plain width and height, not the outer ones, while the fit was tested
        // with the pixels actually covered.
        mDestImage->DrawRect(Rect(outline.mX, outline.mY, width, height), mColor, mDrawMode);
        return;
    }
    // An outline that the clip cuts is made of four fills, in untranslated coordinates since
    // FillRect adds the translation. The sides start one row lower and are one row shorter, so the
    // corners are not painted twice, which would show with a translucent or additive colour. At
    // (0, 0) with height 3, the top is row 0, the bottom row 3 and the sides rows 1 and 2.
    const int32_t right = Saturate(int64_t{x} + width);
    const int32_t bottom = Saturate(int64_t{y} + height);
    const int32_t top = Saturate(int64_t{y} + 1);
    const int32_t sideHeight = Saturate(int64_t{height} - 1);
    FillRect(x, y, outerWidth, 1);
    FillRect(x, bottom, outerWidth, 1);
    FillRect(x, top, 1, sideHeight);
    FillRect(right, top, 1, sideHeight);
}

void Graphics::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The ends keep the fraction of the translation, unlike the truncated positions of the
    // rectangles: 3 with a translation of 0.5 goes on as 3.5.
    DrawDestLine(static_cast<float>(x1) + mTransX, static_cast<float>(y1) + mTransY, static_cast<float>(x2) + mTransX,
                 static_cast<float>(y2) + mTransY);
}

void Graphics::DrawDestLine(double x1, double y1, double x2, double y2) {
    // ClipLine needs a clip of at least one pixel; in an empty one its far edge, right - 1, would
    // lie before the left edge.
    if (mClipRect.mWidth <= 0 || mClipRect.mHeight <= 0) {
        return;
    }
    // True means the image has dealt with the line, so the cut version must not follow it.
    if (mDestImage->DrawLineWithin(x1, y1, x2, y2, mClipRect, mColor, mDrawMode)) {
        return;
    }
    if (ClipLine(x1, y1, x2, y2)) {
        mDestImage->DrawLine(x1, y1, x2, y2, mColor, mDrawMode);
    }
}

// Works on its arguments in place: the ends may come back swapped, and partly changed even when
// the result is false. DrawDestLine can pass its parameters because they are its own copies.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
    const double left = mClipRect.mX;
    const double top = mClipRect.mY;
    const double right = left + mClipRect.mWidth;
    const double bottom = top + mClipRect.mHeight;

    // With the ends sorted by x, the left edge can cut only the first end and the right edge only
    // the second.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (x2 < left) {
            return false;
        }
        // Here x1 < left <= x2, so the divisor is not 0. From (-10, 0) to (10, 20) with left = 0,
        // y1 becomes 20 / 20 * 10 + 0 = 10. The y must be worked out before x1 is overwritten.
        y1 = (y2 - y1) / (x2 - x1) * (left - x1) + y1;
        x1 = left;
    }
    if (x2 >= right) {
        if (x1 >= right) {
            return false;
        }
        // The cut goes to the last pixel inside. From (0, 0) to (200, 100) with right = 100, y2
        // becomes 0.5 * (99 - 200) + 100 = 49.5 and x2 becomes 99.
        y2 = (y2 - y1) / (x2 - x1) * (right - 1 - x2) + y2;
        x2 = right - 1;
    }

    // Sorted again, now by y and with the ends already cut in x, so that the same two tests serve
    // the top and bottom edges. A level line never reaches the divisions: both its ends fall on
    // the same side of an edge.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (y2 < top) {
            return false;
        }
        x1 = (x2 - x1) / (y2 - y1) * (top - y1) + x1;
        y1 = top;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom) {
            return false;
        }
        x2 = (x2 - x1) / (y2 - y1) * (bottom - 1 - y2) + x2;
        y2 = bottom - 1;
    }
    return true;
}

Color Graphics::ImageColor() const {
    return mColorizeImages ? mColor : Color::White();
}

void Graphics::DrawImage(Image* image, int32_t x, int32_t y) {
    if (image == nullptr) {
        return;
    }
    if (mScaleX != 1 || mScaleY != 1) {
        DrawImageRegion(image, x, y, Rect(0, 0, image->mWidth, image->mHeight));
        return;
    }
    const Rect dest(ToDest(x, mTransX), ToDest(y, mTransY), image->mWidth, image->mHeight);
    const Rect clipped = dest.Intersection(mClipRect);
    if (IsEmpty(clipped)) {
        return;
    }
    // What the clip cuts off the left and top is skipped in the source. An image 20 wide at -5
    // with the clip starting at 0 gives a source x of 5 and a width of 15.
    const Rect src(clipped.mX - dest.mX, clipped.mY - dest.mY, clipped.mWidth, clipped.mHeight);
    mDestImage->DrawImage(image, clipped.mX, clipped.mY, src, ImageColor(), mDrawMode);
}

void Graphics::DrawImageRegion(Image* image, int32_t x, int32_t y, const Rect& srcRect) {
    if (image == nullptr || !SourceInside(*image, srcRect)) {
        return;
    }
    const int32_t dx = ToDest(x, mTransX);
    const int32_t dy = ToDest(y, mTransY);
    if (mScaleX == 1 && mScaleY == 1) {
        DrawUnscaled(image, dx, dy, srcRect);
        return;
    }
    // The scale acts on the position after translation and truncation, so the scale origin is in
    // destination coordinates. The position is rounded down and the size up: position 11 and width
    // 5 at scale 1.5 with origin 0 give 16.5 -> 16 and 7.5 -> 8.
    const float scaledX = (static_cast<float>(dx) - mScaleOrigX) * mScaleX;
    const float scaledY = (static_cast<float>(dy) - mScaleOrigY) * mScaleY;
    const Rect dest(Truncate(std::floor(scaledX) + mScaleOrigX), Truncate(std::floor(scaledY) + mScaleOrigY),
                    Truncate(std::ceil(static_cast<double>(static_cast<float>(srcRect.mWidth) * mScaleX))),
                    Truncate(std::ceil(static_cast<double>(static_cast<float>(srcRect.mHeight) * mScaleY))));
    // A scale of zero or below gives a size of zero or below and so ends here.
    if (IsEmpty(dest)) {
        return;
    }
    // The clip goes along uncut, since cutting a scaled destination here could call for a fraction
    // of a source pixel.
    mDestImage->DrawImageStretched(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

// Does not check srcRect against the image; both callers have done so with SourceInside before.
void Graphics::DrawUnscaled(Image* image, int32_t destX, int32_t destY, const Rect& srcRect) {
    const Rect clipped = Rect(destX, destY, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    if (IsEmpty(clipped)) {
        return;
    }
    const Rect src(srcRect.mX + (clipped.mX - destX), srcRect.mY + (clipped.mY - destY), clipped.mWidth,
                   clipped.mHeight);
    mDestImage->DrawImage(image, clipped.mX, clipped.mY, src, ImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, int32_t x, int32_t y, const Rect& srcRect) {
    if (image == nullptr || !SourceInside(*image, srcRect)) {
        return;
    }
    const int32_t dx = ToDest(x, mTransX);
    const int32_t dy = ToDest(y, mTransY);
    const Rect clipped = Rect(dx, dy, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    if (IsEmpty(clipped)) {
        return;
    }
    // What the clip cuts from the right of the destination is cut from the
    // left of the source, and the other way round.
    const int64_t srcX = int64_t{srcRect.mX} + srcRect.mWidth + dx - clipped.mX - clipped.mWidth;
    // With a source of x 0 and width 10 drawn at 0, a clip that takes 3 columns from the right
    // leaves a width of 7 and srcX = 0 + 10 + 0 - 0 - 7 = 3. Rows are not mirrored, so they shift
    // as in a plain copy.
    const Rect src(static_cast<int32_t>(srcX), srcRect.mY + (clipped.mY - dy), clipped.mWidth, clipped.mHeight);
    mDestImage->DrawImageMirrored(image, clipped.mX, clipped.mY, src, ImageColor(), mDrawMode);
}

void Graphics::DrawImageStretched(Image* image, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (image == nullptr) {
        return;
    }
    mDestImage->DrawImageStretched(image, Rect(ToDest(x, mTransX), ToDest(y, mTransY), width, height),
                                   Rect(0, 0, image->mWidth, image->mHeight), mClipRect, ImageColor(), mDrawMode,
                                   mFastStretch);
}

void Graphics::DrawImageStretchedRegion(const Rect& destRect, Image* image, const Rect& srcRect) {
    if (image == nullptr || !SourceInside(*image, srcRect)) {
        return;
    }
    // Only the position is translated; the destination size is used as given, without the
    // context's scale.
    const Rect dest(ToDest(destRect.mX, mTransX), ToDest(destRect.mY, mTransY), destRect.mWidth, destRect.mHeight);
    mDestImage->DrawImageStretched(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageStretchMirror(const Rect& destRect, const Rect& srcRect, Image* image, bool mirror) {
    if (!mirror) {
        DrawImageStretchedRegion(destRect, image, srcRect);
        return;
    }
    if (image == nullptr || !SourceInside(*image, srcRect)) {
        return;
    }
    const Rect dest(ToDest(destRect.mX, mTransX), ToDest(destRect.mY, mTransY), destRect.mWidth, destRect.mHeight);
    mDestImage->DrawImageStretchedMirrored(image, dest, srcRect, mClipRect, ImageColor(), mDrawMode, mFastStretch);
}

void Graphics::DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect) {
    if (image == nullptr || !SourceInside(*image, srcRect)) {
        return;
    }
    // The sum is not truncated, so the image receives the fraction of the position.
    mDestImage->DrawImageAtFloat(image, mTransX + x, mTransY + y, srcRect, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageRotated(Image* image, float x, float y, float centerX, float centerY, const Rect* srcRect,
                                double angle) {
    if (image == nullptr) {
        return;
    }
    const Rect src = srcRect != nullptr ? *srcRect : Rect(0, 0, image->mWidth, image->mHeight);
    if (!SourceInside(*image, src)) {
        return;
    }
    mDestImage->DrawImageRotated(image, mTransX + x, mTransY + y, src, mClipRect, ImageColor(), mDrawMode, angle,
                                 centerX, centerY);
}

// Tries the cases in a fixed order: whole-pixel copy, matrix, rotation, scaling, then a copy at a
// fraction of a pixel. The rotation branch does not look at the scale factors, so a transform that
// both turns and scales must have mComplex set to get both.
void Graphics::DrawImageTransform(Image* image, Transform& transform, float x, float y, const Rect& srcRect) {
    if (image == nullptr || !SourceInside(*image, srcRect)) {
        return;
    }
    const float halfWidth = static_cast<float>(srcRect.mWidth) * 0.5f;
    const float halfHeight = static_cast<float>(srcRect.mHeight) * 0.5f;

    const bool translationOnly = !transform.mComplex && !transform.mRotated && !transform.mScaled;
    // The picture's top-left corner, where a translation alone puts it. On
    // whole pixels it is copied one to one, at the plain copy's speed: the
    // 3-D device's samples land on the texels there anyway, and the software
    // rotated copy would weight each texel 254/256 and leave out the outer
    // columns and the bottom row.
    const float left = transform.mPostTransX + transform.mPreTransX + x - halfWidth;
    const float top = transform.mPostTransY + transform.mPreTransY + y - halfHeight;
    const float destLeft = mTransX + left;
    const float destTop = mTransY + top;
    // The test includes the context's translation, because the final position counts. A picture 33
    // wide has a half width of 16.5: at x = 100 its left edge is 83.5 and it goes on below, at x =
    // 100.5 it is 84 and it is copied here.
    if (translationOnly && IsWholePixel(destLeft) && IsWholePixel(destTop)) {
        DrawUnscaled(image, static_cast<int32_t>(destLeft), static_cast<int32_t>(destTop), srcRect);
        return;
    }
    // Asks the destination itself: mIs3D is filled in at construction, while mDestImage is public
    // and may have been changed since.
    if (transform.mComplex || IsDrawSurfaceWith3D(mDestImage)) {
        const Matrix3& matrix = transform.GetMatrix();
        mDestImage->DrawImageTransformed(image, mTransX + x, mTransY + y, matrix, mClipRect, ImageColor(),
                                         mDrawMode, srcRect, mLinearBlend);
        return;
    }
    if (transform.mRotated) {
        // The turning point measured from the picture's own top-left corner. For a width of 20 and
        // a pre-translation of 3, the picture's middle lies 3 right of the transform's origin, so
        // the origin is at 10 - 3 = 7.
        const float centerX = halfWidth - transform.mPreTransX;
        const float centerY = halfHeight - transform.mPreTransY;
        DrawImageRotated(image, transform.mPostTransX + x - centerX + 0.5f,
                         transform.mPostTransY + y - centerY + 0.5f, centerX, centerY, &srcRect, transform.mRot);
        return;
    }
    if (transform.mScaled) {
        if (transform.mScaleX == -1 && transform.mScaleY == 1) {
            // A plain flip keeps the size and needs no stretching. Adding 0.5 before the
            // truncation rounds a position that is not negative to the nearest pixel: 12.6 becomes
            // 13.
            DrawImageMirror(
                image,
                Truncate(transform.mPostTransX + transform.mPreTransX + x - halfWidth + 0.5f),
                Truncate(transform.mPostTransY + transform.mPreTransY + y - halfHeight + 0.5f), srcRect);
            return;
        }
        const float scaleX = std::fabs(transform.mScaleX);
        // The stretched picture is centred on the transform's origin: a width of 20 at scale 1.5
        // around 100 gives a left edge of 100 - 15 = 85 and a width of 30. The context's
        // translation is added later, in the stretch call.
        const Rect dest(Truncate(transform.mPostTransX + x - scaleX * halfWidth),
                        Truncate(transform.mPostTransY + y - transform.mScaleY * halfHeight),
                        Truncate(scaleX * halfWidth * 2), Truncate(transform.mScaleY * halfHeight * 2));
        DrawImageStretchMirror(dest, srcRect, image, transform.mScaleX == -1);
        return;
    }
    // Between pixels: sampled where the picture lies, as the 3-D device
    // draws it.
    DrawImageAtFloat(image, left, top, srcRect);
}

void Graphics::DrawImageBox(const Rect& destRect, Image* image) {
    if (image == nullptr) {
        return;
    }
    DrawImageBoxRegion(destRect, Rect(0, 0, image->mWidth, image->mHeight), image);
}

// Cuts the source into a grid of three by three and tiles it over the box. That srcRect lies
// inside the image is not tested here but for the separate pieces, in DrawImageRegion.
void Graphics::DrawImageBoxRegion(const Rect& destRect, const Rect& srcRect, Image* image) {
    if (image == nullptr || srcRect.mWidth <= 0 || srcRect.mHeight <= 0) {
        return;
    }
    // Box coordinates are widened to 64 bits so the sums below cannot overflow; Saturate narrows
    // the results.
    const int64_t x = destRect.mX;
    const int64_t y = destRect.mY;
    const int64_t w = destRect.mWidth;
    const int64_t h = destRect.mHeight;
    const int32_t sx = srcRect.mX;
    const int32_t sy = srcRect.mY;
    // The corners take a third, rounded down, and the middle takes the rest: a width of 10 gives
    // 3, 4 and 3. A width of 2 gives corners of 0, which draw nothing, and a middle of 2. The
    // middle is at least 1, which the divisions below need.
    const int32_t cw = srcRect.mWidth / 3;
    const int32_t ch = srcRect.mHeight / 3;
    const int32_t mw = std::max(1, srcRect.mWidth - 2 * cw);
    const int32_t mh = std::max(1, srcRect.mHeight - 2 * ch);
    const int32_t farX = sx + cw + mw;  // source column of the right edge
    const int32_t farY = sy + ch + mh;  // source row of the bottom edge

    // The corners are drawn under the caller's clip, not one narrowed to the box. In a box 4 wide
    // with corners of 3, the right corner starts at x + 1 and covers part of the left one.
    DrawImageRegion(image, Saturate(x), Saturate(y), Rect(sx, sy, cw, ch));
    DrawImageRegion(image, Saturate(x + w - cw), Saturate(y), Rect(farX, sy, cw, ch));
    DrawImageRegion(image, Saturate(x), Saturate(y + h - ch), Rect(sx, farY, cw, ch));
    DrawImageRegion(image, Saturate(x + w - cw), Saturate(y + h - ch), Rect(farX, farY, cw, ch));

    // Rounded up, so a last partial tile is counted and the clip cuts it. A box 20 wide with
    // corners of 3 and a middle of 4 has 14 pixels to fill: (14 + 3) / 4 = 4 tiles, the last
    // showing 2 pixels.
    const int64_t columns = (w - 2 * cw + mw - 1) / mw;
    const int64_t rows = (h - 2 * ch + mh - 1) / mh;
    // The part is passed in for its narrowed clip; its translation and scale are the same as this
    // context's.
    auto columnsIn = [&](const Graphics& part) {
        return VisibleTiles(x + cw, mw, columns, mTransX, mScaleX, mScaleOrigX, part.mClipRect.mX,
                            part.mClipRect.mWidth);
    };
    auto rowsIn = [&](const Graphics& part) {
        return VisibleTiles(y + ch, mh, rows, mTransY, mScaleY, mScaleOrigY, part.mClipRect.mY,
                            part.mClipRect.mHeight);
    };

    // Working on a copy narrows the clip for the strips alone, so nothing has to be restored
    // afterwards. One pass draws the top and the bottom strip, which share their columns.
    Graphics edges(*this);
    edges.ClipRect(Saturate(x + cw), Saturate(y), Saturate(w - 2 * cw), Saturate(h));
    for (TileRange range = columnsIn(edges); range.mFirst < range.mEnd; ++range.mFirst) {
        const int32_t tileX = Saturate(x + cw + range.mFirst * mw);
        edges.DrawImageRegion(image, tileX, Saturate(y), Rect(sx + cw, sy, mw, ch));
        edges.DrawImageRegion(image, tileX, Saturate(y + h - ch), Rect(sx + cw, farY, mw, ch));
    }

    Graphics sides(*this);
    sides.ClipRect(Saturate(x), Saturate(y + ch), Saturate(w), Saturate(h - 2 * ch));
    for (TileRange range = rowsIn(sides); range.mFirst < range.mEnd; ++range.mFirst) {
        const int32_t tileY = Saturate(y + ch + range.mFirst * mh);
        sides.DrawImageRegion(image, Saturate(x), tileY, Rect(sx, sy + ch, cw, mh));
        sides.DrawImageRegion(image, Saturate(x + w - cw), tileY, Rect(farX, sy + ch, cw, mh));
    }

    Graphics centre(*this);
    centre.ClipRect(Saturate(x + cw), Saturate(y + ch), Saturate(w - 2 * cw), Saturate(h - 2 * ch));
    // The visible columns are the same for all rows, so they are worked out once.
    const TileRange centreColumns = columnsIn(centre);
    for (TileRange range = rowsIn(centre); range.mFirst < range.mEnd; ++range.mFirst) {
        const int32_t tileY = Saturate(y + ch + range.mFirst * mh);
        for (int64_t i = centreColumns.mFirst; i < centreColumns.mEnd; ++i) {
            centre.DrawImageRegion(image, Saturate(x + cw + i * mw), tileY, Rect(sx + cw, sy + ch, mw, mh));
        }
    }
}

void Graphics::DrawText(std::string_view text, int32_t x, int32_t y, float angle) {
    if (mFont != nullptr) {
        // The position goes to the font untranslated, together with the context that holds the
        // translation.
        mFont->DrawString(*this, x, y, angle, text, mColor, mClipRect);
    }
}

int32_t Graphics::DrawColoredText(std::string_view text, int32_t x, int32_t y, float angle, int32_t areaWidth,
                                  int32_t justification, bool draw, int32_t offset, int32_t length,
                                  int32_t oldColor) {
    // Resolved before any code is applied, since the codes overwrite mColor. As -1 is also the bit
    // pattern of opaque white, that colour cannot be told apart from the default here.
    if (oldColor == -1) {
        oldColor = static_cast<int32_t>(mColor.ToArgb());
    }
    if (mFont == nullptr) {
        return 0;
    }
    if (draw && (justification == 0 || justification == 1)) {
        // A measuring pass: with justification -1 and drawing off it does not recurse again and
        // leaves mColor alone. For an area of 200 and a text of 50, centring adds 75 to x and
        // right alignment adds 144, so the text ends at 194.
        const int64_t width = DrawColoredText(text, x, y, angle, areaWidth, -1, false, offset, length, oldColor);
        x = Saturate(justification == 0 ? x + (areaWidth - width) / 2 : x + areaWidth - width - 6);
    }

    // An offset past the end of the text gives an empty run.
    const size_t start = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(text.size())));
    size_t end = text.size();
    if (length >= 0 && int64_t{offset} + length <= static_cast<int64_t>(text.size())) {
        end = std::max(start, static_cast<size_t>(int64_t{offset} + length));
    }

    std::string piece;
    int64_t width = 0;
    // Draws the characters gathered in one colour right after what came before, then adds their
    // width. The width is added even when not drawing, so measuring and drawing follow the same
    // path.
    auto flush = [&] {
        if (draw && !piece.empty()) {
            mFont->DrawString(*this, Saturate(x + width), y, angle, piece, mColor, mClipRect);
        }
        width += mFont->StringWidth(piece);
        piece.clear();
    };
    for (size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (c != '^' || !mWriteColoredString) {
            piece.push_back(c);
            continue;
        }
        // Tested before the length check below, so a doubled caret also works in the last
        // characters of a run.
        if (i + 1 < end && text[i + 1] == '^') {
            piece.push_back('^');
            ++i;
            continue;
        }
        // Counted to the end of the run, not of the text, so a code that the run cuts through is
        // broken as well.
        if (end - i < 8) {
            break;  // a broken code ends the run
        }
        // Must come before the colour changes, or the text in front of the code would be drawn in
        // the new colour.
        flush();
        if (draw) {
            ApplyColorCode(text.substr(i, 8), oldColor, mColor);
        }
        // Seven here and one from the loop step over the eight characters of the code.
        i += 7;
    }
    // Also reached after a broken code, so the text in front of it is still drawn and counted.
    flush();
    return Saturate(width);
}

// Walks the text once to find where lines end, going back to the start of the next line after a
// break, and draws each line as a run of the whole text through DrawColoredText. A colour set on
// one drawn line therefore carries over to the next.
int32_t Graphics::DrawWrappedText(const Rect& rect, std::string_view text, int32_t lineSpacing,
                                  int32_t justification) {
    if (mFont == nullptr) {
        return 0;
    }
    const Color savedColor = mColor;
    uint32_t packed = mColor.ToArgb();
    // Opaque white would pack to 0xFFFFFFFF, which is -1, and DrawColoredText would take that for
    // "the current colour", changed by then by earlier lines. Clearing the alpha avoids this and
    // loses nothing, since "^oldclr^" uses just red, green and blue.
    if (mColor.mAlpha == 255) {
        packed &= 0x00FFFFFF;
    }
    const int32_t lineColor = static_cast<int32_t>(packed);
    if (lineSpacing == -1) {
        lineSpacing = mFont->GetLineSpacing();
    }
    // From here on the offset is the baseline of the current line, measured from the top of the
    // rectangle.
    int64_t offset = mFont->GetAscent() - mFont->GetAscentPadding();

    const size_t size = text.size();
    auto drawLine = [&](size_t start, size_t count) {
        DrawColoredText(text, rect.mX, Saturate(rect.mY + offset), 0, rect.mWidth, justification, true,
                        Saturate(static_cast<int64_t>(start)), Saturate(static_cast<int64_t>(count)), lineColor);
    };

    size_t lineStart = 0;
    // The last blank or line feed on the current line, npos while there is none. It is reset with
    // the width and the previous character whenever a line ends.
    size_t breakAt = std::string_view::npos;
    int64_t width = 0;
    char previous = '\0';
    size_t i = 0;
    while (i < size) {
        char c = text[i];
        if (c == '^' && mWriteColoredString && i + 1 < size) {
            if (text[i + 1] != '^') {
                // This may step past the end of the text, which simply ends the loop.
                i += 8;  // a colour code has no width
                continue;
            }
            // A doubled caret is measured as one, as it is drawn; i now stands on the second.
            c = text[++i];
        }
        if (c == ' ') {
            breakAt = i;
        } else if (c == '\n') {
            breakAt = i;
            // Pushes the width past the limit, so that the line ends here by the same path as one
            // that is too long.
            width = int64_t{rect.mWidth} + 1;
        }
        width += mFont->CharWidthKern(c, previous);
        previous = c;
        if (width <= rect.mWidth) {
            ++i;
            continue;
        }

        if (breakAt != std::string_view::npos) {
            const int32_t lineY = Truncate(static_cast<float>(rect.mY + offset) + mTransY);
            // The baseline may lie up to one line spacing below the clip, because the letters rise
            // above it. With a clip of 0 to 100 and a spacing of 12, a baseline at 105 is drawn
            // and one at 112 is skipped.
            if (mClipRect.mY <= lineY && lineY < int64_t{mClipRect.mY} + mClipRect.mHeight + lineSpacing) {
                drawLine(lineStart, std::min(breakAt, size) - lineStart);
            }
            // Blanks after a wrap are dropped so that the next line starts with a word; after a
            // line feed they are kept as an indent.
            const bool lineFeed = text[breakAt] == '\n';
            lineStart = breakAt + 1;
            while (!lineFeed && lineStart < size && text[lineStart] == ' ') {
                ++lineStart;
            }
        } else {
            // No blank to break at: cut before the character that overflowed,
            // but keep at least one character on the line.
            const size_t next = i == lineStart ? i + 1 : i;
            drawLine(lineStart, next - lineStart);
            lineStart = next;
        }
        // Characters between the break and the overflow are measured again as part of the new
        // line. The new start lies beyond the old one in both branches, so the loop makes
        // progress.
        i = lineStart;
        offset += lineSpacing;
        breakAt = std::string_view::npos;
        width = 0;
        previous = '\0';
    }

    // The remainder that never overflowed is the last line. A text ending in a line feed has no
    // remainder but still counts one more, empty line.
    if (lineStart < size) {
        drawLine(lineStart, size - lineStart);
        offset += lineSpacing;
    } else if (size > 0 && text[size - 1] == '\n') {
        offset += lineSpacing;
    }

    mColor = savedColor;
    // The offset is already one line too far, so one spacing comes off. With a first baseline at
    // 10, a descent of 3 and a spacing of 12, "a" gives 3 + 22 - 12 = 13 and "a" with a line feed
    // gives 3 + 34 - 12 = 25.
    return Saturate(mFont->GetDescent() + offset - lineSpacing);
}

int32_t Graphics::GetWrappedTextHeight(const Graphics& context, int32_t width, std::string_view text,
                                       int32_t lineSpacing) {
    // A fresh context on the empty image takes over nothing but the font, so the caller's clip,
    // translation and colour have no influence and its state stays untouched. Colour codes count
    // as codes here, that being the default. The clip decides which lines are drawn, not the
    // height returned.
    Graphics measure(nullptr);
    measure.mFont = context.mFont;
    return measure.DrawWrappedText(Rect(0, 0, width, 0), text, lineSpacing, -1);
}

}  // namespace Glim
