// How the bitmap widget draws itself and decides whether a point hits it.
//
// Every image comes from the cache by name on each draw. Sizes are checked
// before they divide: a cell or image of zero width or height draws nothing.
// Float properties may hold anything an animation or a layout wrote, so
// every float-to-int conversion saturates (hxFloatToInt) and fractions are
// clamped before they scale an alpha.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/widgets/hxBitmapWidget.h"
#include "engine/core/hxHelpers.h"
#include "engine/images/hxImageCache.h"
#include "graphics/surface/DDImage.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/Transform.h"
#include "platform/system/GameClock.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kFar = 10000;   // "NoClipping": a clip far beyond any screen

// Without a layout manager the answer is false, so widgets that can be disabled are still drawn.
bool LowSpec()
{
    return g_pLayoutManager != nullptr && g_pLayoutManager->m_bLowSpec;
}

int Saturate(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The blend curve of "GenerateTileFrames".
float Ease(int generate, float f)
{
    // The values go in pairs that share a curve, and 1 and 2 take the linear default. Within a
    // pair, the odd value also makes DrawImage fade the current cell out.
    switch (generate) {
    case 3:
    case 4: return hxEasePoly5(f);
    case 5:
    case 6: return hxEaseSine(f);
    case 7:
    case 8: return hxEaseSmootherStep(f);
    default: return f;
    }
}

float Length(const hxPointF& a, const hxPointF& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The z part of the cross product: 0 when the two vectors are parallel. HitTest builds its
// quadratic from it.
float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

} // namespace

// --- Geometry. ---

Glim::Rect hxBitmapWidget::GetFrameRect(int k, int n, int perRow, int width, int height)
{
    // A grid, its row count rounded up: 10 frames at 4 a row make 3 rows. On a 400 by 300 sheet
    // each cell is 100 by 100, and frame 6 starts at (200, 100).
    if (perRow >= 1) {
        const int64_t rows = (int64_t{n} + perRow - 1) / perRow;
        const float cellWidth = static_cast<float>(width) / static_cast<float>(perRow);
        const float cellHeight = static_cast<float>(height) / static_cast<float>(rows);
        return Glim::Rect(hxFloatToInt(static_cast<float>(k % perRow) * cellWidth),
                          hxFloatToInt(static_cast<float>(k / perRow) * cellHeight), hxFloatToInt(cellWidth),
                          hxFloatToInt(cellHeight));
    }
    // A single strip. The left edge is worked out from the whole width, so rounding does not add
    // up from frame to frame. `n` must not be 0; DrawImage passes a count clamped to at least 1.
    return Glim::Rect(hxFloatToInt(static_cast<float>(k) * static_cast<float>(width) / static_cast<float>(n)), 0,
                      width / n, height);
}

bool hxBitmapWidget::HasDistortion() const
{
    return std::any_of(m_fDistortion.begin(), m_fDistortion.end(), [](float value) { return value != 0; });
}

// Gives the corners in the widget's own coordinates, in the order top left, top right, bottom
// right, bottom left, which DrawMesh and HitTest rely on. Each distortion value is a fraction of
// the width or height, measured inwards: at a width of 200, d[0] = 0.1 puts the first corner at x
// = 20 and d[2] = 0.1 the second at 180. The result is then scaled and turned about the box's
// centre.
std::array<hxPointF, 4> hxBitmapWidget::GetDistortionCorners()
{
    const float w = static_cast<float>(m_iWidth);
    const float h = static_cast<float>(m_iHeight);
    const auto& d = m_fDistortion;
    std::array<hxPointF, 4> corners = {{
        {d[0] * w, d[1] * h},
        {w - d[2] * w, d[3] * h},
        {w - d[4] * w, h - d[5] * h},
        {d[6] * w, h - d[7] * h},
    }};
    float drawScale = 1.0f;
    GetDrawPosition(nullptr, nullptr, &drawScale);
    // The negated angle turns the same way as the pivot terms in GetDrawRect and DrawImage: at 90
    // degrees the offset (1, 0) becomes (0, -1).
    const float angle = -m_fRotate * kDegreesToRadians;
    const float k = m_fScale * m_fAnimScale * drawScale;
    const float c = std::cos(angle) * k;
    const float s = std::sin(angle) * k;
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    for (hxPointF& corner : corners) {
        const float x = corner.x - cx;
        const float y = corner.y - cy;
        corner = {cx + x * c - y * s, cy + y * c + x * s};
    }
    return corners;
}

// Returns a rectangle around all the picture may cover, at least the widget's own. It takes the
// upright bounding box of the scaled, turned box, widens it by a pixel and joins it with the own
// rectangle.
Glim::Rect hxBitmapWidget::GetDrawRect() const
{
    const Glim::Rect own = GetRect();
    // Turned frames of a strip are drawn a quarter turn round.
    const float turn = m_iTileAnimFramesCount < -1 ? m_fRotate - 90.0f : m_fRotate;
    const float k = m_fScale * m_fAnimScale;
    // Unturned and not enlarged, the picture stays inside its box.
    if ((turn == 0 && std::fabs(k) <= 1.0f) || !std::isfinite(turn) || !std::isfinite(k) ||
        !std::isfinite(m_fRotateX) || !std::isfinite(m_fRotateY))
        return own;
    // The picture fills the box scaled by k, centred where the pivot puts
    // the box's centre, and turned about that centre.
    const double r = static_cast<double>(m_fRotate) * kDegreesToRadians;
    // Two angles are needed: `r`, without a strip's quarter turn, moves the centre about the
    // pivot, while `a`, with it, gives the extents.
    const double a = static_cast<double>(turn) * kDegreesToRadians;
    const double rx = m_fRotateX;
    const double ry = m_fRotateY;
    const double w = m_iWidth;
    const double h = m_iHeight;
    // The centre moves so that the pivot stays where it is. In a 100 by 100 box with the pivot 50
    // to the right of the centre, a turn of 90 degrees puts the centre at (100, 100). With no
    // pivot offset it stays at the box's centre.
    const double cx = w * 0.5 + rx - (rx * std::cos(r) + ry * std::sin(r));
    const double cy = h * 0.5 + ry - (ry * std::cos(r) - rx * std::sin(r));
    const double halfW = std::fabs(w * k) * 0.5;
    const double halfH = std::fabs(h * k) * 0.5;
    const double c = std::fabs(std::cos(a));
    const double n = std::fabs(std::sin(a));
    // Half the upright bounding box: a box of 100 by 40 turned by 90 degrees has extents 20 and
    // 50. Absolute values are used so that a negative scale or cosine cannot shrink it.
    const double extentX = halfW * c + halfH * n;
    const double extentY = halfW * n + halfH * c;
    // A pixel more on each side for the samples that straddle the edge; far
    // values are held where no screen reaches.
    static constexpr double kLimit = 1 << 24;
    // Clamped before the cast, as converting a double outside the integer's range is undefined.
    auto edge = [](double value) { return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit)); };
    const int64_t left = edge(std::floor(own.mX + cx - extentX) - 1);
    const int64_t top = edge(std::floor(own.mY + cy - extentY) - 1);
    const int64_t right = edge(std::ceil(own.mX + cx + extentX) + 1);
    const int64_t bottom = edge(std::ceil(own.mY + cy + extentY) + 1);
    const int64_t x0 = std::min<int64_t>(left, own.mX);
    const int64_t y0 = std::min<int64_t>(top, own.mY);
    const int64_t x1 = std::max<int64_t>(right, int64_t{own.mX} + own.mWidth);
    const int64_t y1 = std::max<int64_t>(bottom, int64_t{own.mY} + own.mHeight);
    return Glim::Rect(Saturate(x0), Saturate(y0), Saturate(x1 - x0), Saturate(y1 - y0));
}

// --- Motion blur. ---

hxMotionSample hxBitmapWidget::CurrentSample(float time) const
{
    // The animation's colour and scale are left out: DrawImage applies their current values to
    // ghosts and live picture alike.
    hxMotionSample sample;
    sample.colour = m_Color;
    sample.scale = m_fScale;
    sample.rotate = m_fRotate;
    sample.left = m_fLeft;
    sample.top = m_fTop;
    sample.time = time;
    return sample;
}

hxMotionSample hxBitmapWidget::Interpolate(const hxMotionSample& s1, const hxMotionSample& s2, float t)
{
    // Two samples of one instant (a paused game) have no span: the first.
    const float span = s2.time - s1.time;
    float u = span != 0 ? (t - s1.time) / span : 0.0f;
    // std::clamp would pass NaN through, so it is caught first. With u held to 0..1, each mixed
    // value stays between those of the two samples: times 1.0 and 1.2 with t = 1.05 give u = 0.25.
    u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
    auto mix = [u](float a, float b) { return a + (b - a) * u; };
    auto channel = [&](int a, int b) { return hxFloatToInt(mix(static_cast<float>(a), static_cast<float>(b))); };
    hxMotionSample out;
    out.colour = Glim::Color(channel(s1.colour.mRed, s2.colour.mRed), channel(s1.colour.mGreen, s2.colour.mGreen),
                             channel(s1.colour.mBlue, s2.colour.mBlue), channel(s1.colour.mAlpha, s2.colour.mAlpha));
    out.scale = mix(s1.scale, s2.scale);
    out.rotate = mix(s1.rotate, s2.rotate);
    out.left = mix(s1.left, s2.left);
    out.top = mix(s1.top, s2.top);
    out.time = mix(s1.time, s2.time);
    return out;
}

// Records where the widget is now, drops samples that are too old, draws faded ghosts from the
// oldest to the newest and then the live picture over them.
void hxBitmapWidget::DrawContent(Glim::Graphics& graphics)
{
    if (m_bCanBeDisabled && LowSpec())
        return;
    const float now = static_cast<float>(hxGameTime());
    const hxMotionSample sample = CurrentSample(now);

    // NaN fails the test; a blur is at most kMaxMotionBlur long.
    const float blur = std::min(m_fMotionBlur, kMaxMotionBlur);
    if (blur > 0.01f) {
        // One sample a frame, however many parts of it draw the widget.
        const Glim::WidgetManager* manager = m_pManager;
        const bool framed = manager != nullptr && manager->m_pCurrentGraphics != nullptr;
        if (framed && m_iHistoryDraw == manager->m_iDrawSerial && !m_MotionHistory.empty()) {
            m_MotionHistory.back() = sample;
        } else {
            if (m_MotionHistory.size() >= kMaxMotionSamples)
                m_MotionHistory.erase(m_MotionHistory.begin());
            m_MotionHistory.push_back(sample);
        }
        if (framed)
            m_iHistoryDraw = manager->m_iDrawSerial;
        // Samples are kept longer than the blur lasts, so that the oldest ghost still finds one on
        // its far side: at a blur of 0.2 ghosts reach back 0.14 and samples 0.3. The absolute
        // difference below also drops samples from before a clock that jumped back.
        const float keep = 1.5f * blur;
        size_t stale = 0;
        while (stale < m_MotionHistory.size() && std::fabs(m_MotionHistory[stale].time - now) > keep)
            ++stale;
        m_MotionHistory.erase(m_MotionHistory.begin(), m_MotionHistory.begin() + static_cast<ptrdiff_t>(stale));

        int ghosts = 0;
        int steps = 0;
        // With a blur of 0.2, d takes the values 0.14, 0.079 and 0.018, and the fourth power gives
        // alphas of about 2, 34 and 175. A blur of 0.06 or less leaves no ghosts. `steps` bounds
        // the loop even when no step draws anything.
        for (float d = blur - 0.06f; d > 0 && steps < kMaxGhosts && ghosts < kMaxGhosts; d -= 0.061f, ++steps) {
            const float t = now - d;
            const float a = 1.0f - d / blur;
            const int alpha = hxFloatToInt(a * a * a * a * 255.0f);
            for (size_t i = 0; i + 1 < m_MotionHistory.size() && ghosts < kMaxGhosts; ++i) {
                const hxMotionSample& s1 = m_MotionHistory[i];
                const hxMotionSample& s2 = m_MotionHistory[i + 1];
                if (!(s1.time <= t && t <= s2.time))
                    continue;
                const hxMotionSample ghost = Interpolate(s1, s2, t);
                // A ghost that would lie almost on the live picture is skipped; drawn anyway, it
                // would make a resting translucent widget look denser.
                const bool close = std::fabs(ghost.left - sample.left) <= 1 && std::fabs(ghost.top - sample.top) <= 1 &&
                                   std::fabs(ghost.scale - sample.scale) <= 0.01f &&
                                   std::fabs(ghost.rotate - sample.rotate) <= 1;
                if (close)
                    continue;
                // DrawImage changes colour, clip and draw mode, so each ghost gets its own copy.
                // The context is already moved to the live position, hence just the difference to
                // the ghost's place is added.
                Glim::Graphics copy(graphics);
                copy.mTransX += ghost.left - m_fLeft;
                copy.mTransY += ghost.top - m_fTop;
                DrawImage(copy, ghost, Glim::Color(255, 255, 255, alpha));
                ++ghosts;
            }
        }
    } else if (!m_MotionHistory.empty()) {
        // With the blur off the history is dropped, so turning it on again does not draw ghosts
        // from old positions.
        m_MotionHistory.clear();
    }
    DrawImage(graphics, sample, Glim::Color(255, 255, 255, 255));
}

// --- One draw. ---

void hxBitmapWidget::DrawImage(Glim::Graphics& graphics, const hxMotionSample& sample, Glim::Color colour)
{
    // Three channels multiplied, each with 255 as neutral and each division rounding down: 128
    // with 255 and 200 gives 128 * 200 / 255 = 100.
    auto mixChannel = [](int c, int anim, int own) { return c * (anim * own / 255) / 255; };
    const Glim::Color color(mixChannel(colour.mRed, m_AnimColor.mRed, sample.colour.mRed),
                            mixChannel(colour.mGreen, m_AnimColor.mGreen, sample.colour.mGreen),
                            mixChannel(colour.mBlue, m_AnimColor.mBlue, sample.colour.mBlue),
                            mixChannel(colour.mAlpha, m_AnimColor.mAlpha, sample.colour.mAlpha));
    if (color.mAlpha == 0)
        return;
    float drawScale = 1.0f;
    GetDrawPosition(nullptr, nullptr, &drawScale);
    // The sample's own scale stays out of `s`, as it differs from ghost to ghost.
    const float s = m_fAnimScale * drawScale;

    graphics.mColor = color;
    // Generated in-between frames change the alpha further down, so colouring has to be on for
    // them even when the colour is plain white.
    graphics.mColorizeImages = !color.IsWhite() || m_iGenerateTileFrames != 0;
    // The clip is opened before ClipToLayer runs; the other way round, OpenClip would act on the
    // clip ClipToLayer had just set.
    if (m_bNoClipping)
        OpenClip(graphics);
    ClipToLayer(graphics);

    // A null key stands for a plain image without keying, the opaque case of hxUploadVideoFrame.
    hxVideoKeyParams* key = m_ChromaKey.m_iKeyA != 0 || m_ChromaKey.m_bAlphaAtRight ? &m_ChromaKey : nullptr;
    Glim::DDImage* image = nullptr;
    if (g_pImageCache != nullptr) {
        const int incomplete = g_pImageCache->GetIncompleteRequestCount();
        if (m_bHovered && !m_sHoverImage.empty())
            image = g_pImageCache->GetImage(GetHoverImageName(), CacheFrame(), nullptr);
        else if (m_bLangDependent)
            image = g_pImageCache->GetImage(GetImageName(), CacheFrame(), key);
        else
            image = g_pImageCache->GetImage(m_sImage, CacheFrame(), key);
        // The frame asked for comes closer with each request: asked again
        // after the next update.
        if (g_pImageCache->GetIncompleteRequestCount() != incomplete)
            m_bFramePending = true;
    }
    graphics.mDrawMode = m_bAdditiveBlending ? Glim::kDrawModeAdditive : Glim::kDrawModeNormal;
    if (image == nullptr) {
        // Without an image the box is filled in the mixed colour. This path leaves early, so it
        // puts the draw mode back itself.
        graphics.FillRect(0, 0, m_iWidth, m_iHeight);
        graphics.mDrawMode = Glim::kDrawModeNormal;
        return;
    }

    const bool distorted = HasDistortion();
    Glim::Rect meshClip(-kFar, -kFar, 2 * kFar, 2 * kFar);
    if (distorted && !m_bNoClipping) {
        // The clip is in window coordinates, so the widget's rectangle is
        // taken there too: where the translation puts it, at any depth.
        const Glim::Rect& c = graphics.mClipRect;
        const float px = graphics.mTransX;
        const float py = graphics.mTransY;
        const float left = std::max(static_cast<float>(c.mX), px);
        const float top = std::max(static_cast<float>(c.mY), py);
        const float right = std::min(px + static_cast<float>(m_iWidth), static_cast<float>(int64_t{c.mX} + c.mWidth));
        const float bottom =
            std::min(py + static_cast<float>(m_iHeight), static_cast<float>(int64_t{c.mY} + c.mHeight));
        // The overlap is moved back to the widget's own coordinates, where the mesh vertices are.
        // With a translation of 50, a clip from 0 to 200 and a widget 300 wide, it starts at 0 and
        // is 150 wide. Without an overlap the size is zero or negative, which DrawMesh tests for.
        meshClip = Glim::Rect(hxFloatToInt(left - px), hxFloatToInt(top - py), hxFloatToInt(right - left),
                              hxFloatToInt(bottom - top));
    }

    const int imageWidth = image->mWidth;
    const int imageHeight = image->mHeight;
    const float w = static_cast<float>(m_iWidth);
    const float h = static_cast<float>(m_iHeight);
    int count = m_iTileAnimFramesCount;
    int perRow = m_iTileAnimFramesLineCount;
    // Turned frames on a grid have no row count: one plain frame.
    if (count < -1 && perRow > 0) {
        count = 1;
        perRow = 0;
    }
    m_bFrameListDrawn = false;
    Glim::Transform transform;

    if (imageWidth <= 0 || imageHeight <= 0) {
        // Nothing to draw and nothing to divide by.
    } else if (sample.scale == 1 && s == 1 && sample.rotate == 0 && count >= -1 && count <= 1) {
        // The whole image is stretched over the box. The pivot is left out because its terms
        // cancel when nothing is turned.
        transform.Reset();
        // An identity scale is left out: a plain translation is drawn by
        // every image with its colour, a stretch by memory images without.
        const float sx = w / static_cast<float>(imageWidth);
        const float sy = h / static_cast<float>(imageHeight);
        if (sx != 1.0f || sy != 1.0f)
            transform.Scale(sx, sy);
        transform.Translate(w * 0.5f, h * 0.5f);
        DrawSource(graphics, image, transform, Glim::Rect(0, 0, imageWidth, imageHeight), distorted, meshClip);
    } else {
        // The absolute value is taken in 64 bits, since that of the smallest int does not fit an
        // int. A count of 0 becomes one frame.
        const int frames = static_cast<int>(std::clamp<int64_t>(std::llabs(int64_t{count}), 1, INT32_MAX));
        const float index = m_fTileAnimFrameIndex;
        const int whole = hxFloatToInt(index);
        const int64_t p = std::max(0, whole);
        // The part after the point says how far to blend towards the next cell: an index of 2.25
        // is cell 2 with a quarter of cell 3. Clamping covers negative and huge indexes, where the
        // converted whole is far from the index.
        float fraction = index - static_cast<float>(whole);
        fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);

        int current = 0;
        int next = 0;
        // The index walks the list and wraps round at its end, and entries are held to cells that
        // exist. With the list 0, 2, 5 and 4 frames, position 4 shows cell 2, and the next entry,
        // 5, becomes cell 3.
        if (!m_FrameList.empty()) {
            const auto n = static_cast<int64_t>(m_FrameList.size());
            current = std::clamp(m_FrameList[static_cast<size_t>(p % n)], 0, frames - 1);
            next = std::clamp(m_FrameList[static_cast<size_t>((p + 1) % n)], 0, frames - 1);
            m_bFrameListDrawn = true;
            m_iDrawnCell = current;
        } else {
            current = static_cast<int>(p % frames);
            next = static_cast<int>((p + 1) % frames);
        }

        const int generate = m_iGenerateTileFrames;
        const float eased = std::clamp(Ease(generate, fraction), 0.0f, 1.0f);
        const int alpha = color.mAlpha;
        const bool crossFade = generate == 1 || generate == 3 || generate == 5 || generate == 7;
        // In a cross-fade the two cells share the alpha: 200 at an eased quarter gives 150 and 50.
        // In the other modes the current cell keeps 200 and the next is laid over it with 50.
        const int firstAlpha = crossFade ? hxFloatToInt((1.0f - eased) * static_cast<float>(alpha)) : alpha;

        // Cell size in image pixels; zero draws nothing.
        int cellWidth = imageWidth;
        int cellHeight = imageHeight;
        if (count > 1 && perRow > 0) {
            const int64_t rows = (int64_t{count} + perRow - 1) / perRow;
            cellWidth = imageWidth / perRow;
            cellHeight = static_cast<int>(imageHeight / rows);
        } else if (count > 1) {
            cellWidth = imageWidth / frames;
        } else if (count < -1) {
            // Turned frames lie on their side in the image, so the sides swap: in a 400 by 50
            // image with a count of -4, a cell counts as 50 by 100.
            cellWidth = imageHeight;
            cellHeight = imageWidth / frames;
        }
        const bool turned = count < -1;
        const Glim::Rect currentCell = GetFrameRect(current, frames, perRow, imageWidth, imageHeight);
        if (cellWidth > 0 && cellHeight > 0 && currentCell.mWidth > 0 && currentCell.mHeight > 0) {
            const float sx = w / static_cast<float>(cellWidth);
            const float sy = h / static_cast<float>(cellHeight);
            const float r = sample.rotate * kDegreesToRadians;
            const float rx = m_fRotateX;
            const float ry = m_fRotateY;
            transform.Reset();
            transform.Scale(sx * sample.scale * s, sy * sample.scale * s);
            transform.RotateDeg(turned ? sample.rotate - 90.0f : sample.rotate);
            // GetDrawRect repeats this pivot formula to find the area drawn, so the two must
            // change together. The angle is the sample's, without the quarter turn of strips.
            transform.Translate(w * 0.5f + rx - (rx * std::cos(r) + ry * std::sin(r)),
                                h * 0.5f + ry - (ry * std::cos(r) - rx * std::sin(r)));

            graphics.mColor.mAlpha = firstAlpha;
            if (firstAlpha > 0)
                DrawSource(graphics, image, transform, currentCell, distorted, meshClip);
            const Glim::Rect nextCell = GetFrameRect(next, frames, perRow, imageWidth, imageHeight);
            // Without generated frames the index jumps from cell to cell and the next one is not
            // drawn.
            if (generate != 0 && nextCell.mWidth > 0 && nextCell.mHeight > 0) {
                const int nextAlpha = hxFloatToInt(static_cast<float>(alpha) * eased);
                graphics.mColor.mAlpha = nextAlpha;
                if (nextAlpha > 0)
                    DrawSource(graphics, image, transform, nextCell, distorted, meshClip);
            }
            graphics.mColor.mAlpha = alpha;
        }
    }
    graphics.mDrawMode = Glim::kDrawModeNormal;
    if (hxIsEditorMode())
        DrawEditorMarkers(graphics, m_bFrameListDrawn, m_iDrawnCell);
}

// The transform counts just for undistorted images. DrawMesh takes its scale and turn from
// GetDistortionCorners, which reads the widget's live values and not the sample's.
void hxBitmapWidget::DrawSource(Glim::Graphics& graphics, Glim::DDImage* image, Glim::Transform& transform,
                                const Glim::Rect& source, bool distorted, const Glim::Rect& meshClip)
{
    if (distorted)
        DrawMesh(graphics, image, source, meshClip);
    else
        graphics.DrawImageTransform(image, transform, 0, 0, source);
}

// Covers the distorted quadrilateral with a grid of cells, two triangles each. A triangle maps its
// texture linearly, so two large ones would show a crease along the diagonal; smaller cells follow
// the bilinear map more closely.
void hxBitmapWidget::DrawMesh(Glim::Graphics& graphics, Glim::DDImage* image, const Glim::Rect& source,
                              const Glim::Rect& meshClip)
{
    // No part of the widget inside the clip: nothing to draw, and no range
    // to pull the vertices into.
    if (meshClip.mWidth <= 0 || meshClip.mHeight <= 0)
        return;
    const std::array<hxPointF, 4> q = GetDistortionCorners();
    // Roughly one cell per 64 units of the longer of two opposite edges: 200 gives 1 + 3 = 4. The
    // lower bound of 1 keeps a collapsed shape from dividing by zero below.
    auto cells = [](float a, float b) {
        return std::clamp(1 + hxFloatToInt(std::max(a, b) / 64.0f), 1, kMaxMeshCells);
    };
    const int columns = cells(Length(q[0], q[1]), Length(q[2], q[3]));
    const int rows = cells(Length(q[1], q[2]), Length(q[3], q[0]));

    const float textureWidth = static_cast<float>(image->mWidth);
    const float textureHeight = static_cast<float>(image->mHeight);
    const float clipLeft = static_cast<float>(meshClip.mX);
    const float clipTop = static_cast<float>(meshClip.mY);
    const float clipRight = static_cast<float>(int64_t{meshClip.mX} + meshClip.mWidth);
    const float clipBottom = static_cast<float>(int64_t{meshClip.mY} + meshClip.mHeight);
    // Vertex (u, v) of the bilinear map; `moved` when it had to be pulled
    // into the mesh clip.
    auto vertex = [&](float u, float v, bool& moved) {
        Glim::TriVertex out;
        // At (0, 0), (1, 0), (1, 1) and (0, 1) this yields q[0] to q[3]. The last term is 0 for a
        // parallelogram. HitTest inverts the same map, so a change here needs one there.
        const float x = q[0].x + u * (q[1].x - q[0].x) + v * (q[3].x - q[0].x) +
                        u * v * (q[0].x - q[1].x + q[2].x - q[3].x);
        const float y = q[0].y + u * (q[1].y - q[0].y) + v * (q[3].y - q[0].y) +
                        u * v * (q[0].y - q[1].y + q[2].y - q[3].y);
        out.mX = std::clamp(x, clipLeft, clipRight);
        out.mY = std::clamp(y, clipTop, clipBottom);
        moved = out.mX != x || out.mY != y;
        out.mU = (static_cast<float>(source.mX) + u * static_cast<float>(source.mWidth)) / textureWidth;
        out.mV = (static_cast<float>(source.mY) + v * static_cast<float>(source.mHeight)) / textureHeight;
        out.mColor = 0;
        return out;
    };

    const Glim::Color color = graphics.mColorizeImages ? graphics.mColor : Glim::Color::White();
    Glim::TriVertexTriangle batch[kTriangleBatch];
    int batched = 0;
    auto flush = [&]() {
        if (batched > 0)
            graphics.mDestImage->DrawTexturedTriangles(image, batch, batched, graphics.mClipRect, color,
                                                       graphics.mDrawMode, graphics.mTransX, graphics.mTransY,
                                                       graphics.mLinearBlend);
        batched = 0;
    };
    auto add = [&](const Glim::TriVertex& a, bool movedA, const Glim::TriVertex& b, bool movedB,
                   const Glim::TriVertex& c, bool movedC) {
        // A triangle whose three corners were all pulled to the clip is dropped; with one corner
        // still in place it is kept.
        if (movedA && movedB && movedC)
            return;
        batch[batched][0] = a;
        batch[batched][1] = b;
        batch[batched][2] = c;
        if (++batched == kTriangleBatch)
            flush();
    };
    for (int row = 0; row < rows; ++row) {
        // Both edges come from the row number, not from adding up a step, so neighbouring cells
        // compute identical vertices and leave no gaps.
        const float v0 = static_cast<float>(row) / static_cast<float>(rows);
        const float v1 = static_cast<float>(row + 1) / static_cast<float>(rows);
        for (int column = 0; column < columns; ++column) {
            const float u0 = static_cast<float>(column) / static_cast<float>(columns);
            const float u1 = static_cast<float>(column + 1) / static_cast<float>(columns);
            bool m00 = false, m10 = false, m11 = false, m01 = false;
            const Glim::TriVertex p00 = vertex(u0, v0, m00);
            const Glim::TriVertex p10 = vertex(u1, v0, m10);
            const Glim::TriVertex p11 = vertex(u1, v1, m11);
            const Glim::TriVertex p01 = vertex(u0, v1, m01);
            add(p00, m00, p10, m10, p11, m11);
            add(p00, m00, p11, m11, p01, m01);
        }
    }
    // Sends the remainder, since `add` flushes just full batches.
    flush();
}

// Draws over the finished picture in the widget's coordinates and leaves its own colour and font
// set in the graphics context.
void hxBitmapWidget::DrawEditorMarkers(Glim::Graphics& graphics, bool frameListUsed, int cell)
{
    if (frameListUsed && g_pImageCache != nullptr) {
        Glim::ImageFont* font = g_pImageCache->GetFont("fonts\\console.txt");
        font->EnsurePrepared();
        graphics.mFont = font;
        graphics.mColor = Glim::Color(255, 255, 255, 255);
        DrawTextRun(graphics, std::to_string(cell), 3, 12, 100, -1, -1, true, 0, -1);
    }
    auto cross = [&](float x, float y, const Glim::Color& color) {
        const int cx = hxFloatToInt(x);
        const int cy = hxFloatToInt(y);
        graphics.mColor = color;
        graphics.DrawLine(Saturate(int64_t{cx} - 5), Saturate(int64_t{cy} + 5), Saturate(int64_t{cx} + 5),
                          Saturate(int64_t{cy} - 5));
        graphics.DrawLine(Saturate(int64_t{cx} - 5), Saturate(int64_t{cy} - 5), Saturate(int64_t{cx} + 5),
                          Saturate(int64_t{cy} + 5));
    };
    if (m_fPointerX > 0 || m_fPointerY > 0)
        cross(m_fPointerX, m_fPointerY, Glim::Color(0, 255, 0, 255));
    // The pivot is stored as an offset from the box's centre, so the centre is added to place the
    // cross.
    if (std::fabs(m_fRotateX) > 0.2f || std::fabs(m_fRotateY) > 0.2f)
        cross(static_cast<float>(m_iWidth / 2) + m_fRotateX, static_cast<float>(m_iHeight / 2) + m_fRotateY,
              Glim::Color(255, 255, 0, 255));
    if (HasDistortion() && m_bSelected) {
        const std::array<hxPointF, 4> q = GetDistortionCorners();
        graphics.mColor = Glim::Color(0, 255, 0, 255);
        for (size_t i = 0; i < 4; ++i) {
            const hxPointF& a = q[i];
            const hxPointF& b = q[(i + 1) % 4];
            // ClipLine gets translated copies and serves as a visibility test: the line itself is
            // drawn from the unclipped corners, in widget coordinates.
            double x1 = a.x + graphics.mTransX;
            double y1 = a.y + graphics.mTransY;
            double x2 = b.x + graphics.mTransX;
            double y2 = b.y + graphics.mTransY;
            if (graphics.ClipLine(x1, y1, x2, y2))
                graphics.DrawLine(hxFloatToInt(a.x), hxFloatToInt(a.y), hxFloatToInt(b.x), hxFloatToInt(b.y));
        }
    }
}

// --- Hit testing. ---

bool hxBitmapWidget::HitTest(int x, int y)
{
    // With no image cache or no mask, every point counts as a hit. Otherwise the point is first
    // held against the mask's size, not the widget's.
    Glim::HitMask* mask = g_pImageCache != nullptr ? g_pImageCache->GetHitMask(m_sMaskImage) : nullptr;
    if (mask == nullptr)
        return true;
    const int maskWidth = mask->mWidth;
    const int maskHeight = mask->mHeight;
    if (x < 0 || x >= maskWidth || y < 0 || y >= maskHeight)
        return false;

    if (HasDistortion()) {
        // Invert p = Q1 + u·A + v·B + u·v·E with A = Q2 - Q1, B = Q4 - Q1,
        // E = Q1 - Q2 + Q3 - Q4: crossing q = p - Q1 with A + v·E leaves
        // (B × E)·v² + (B × A - q × E)·v - q × A = 0.
        const std::array<hxPointF, 4> q = GetDistortionCorners();
        const float ax = q[1].x - q[0].x, ay = q[1].y - q[0].y;
        const float bx = q[3].x - q[0].x, by = q[3].y - q[0].y;
        const float ex = q[0].x - q[1].x + q[2].x - q[3].x, ey = q[0].y - q[1].y + q[2].y - q[3].y;
        const float px = static_cast<float>(x) - q[0].x;
        const float py = static_cast<float>(y) - q[0].y;
        // For an undistorted square of 100 and the point (25, 50) these come to a = 0, b = -10000
        // and c = 5000, so v is 0.5 and u then 0.25.
        const float a = Cross(bx, by, ex, ey);
        const float b = Cross(bx, by, ax, ay) - Cross(px, py, ex, ey);
        const float c = -Cross(px, py, ax, ay);
        // NaN fails both comparisons and so counts as outside.
        auto inside = [](float t) { return t >= 0.0f && t <= 1.0f; };
        float v = 0;
        float first = 0;
        float second = 0;
        // The bilinear map can reach one point for two values of v. A root within 0..1 is taken,
        // the second before the first; with neither, the point is off the picture.
        if (hxSolveQuadratic(a, b, c, &first, &second)) {
            if (inside(second))
                v = second;
            else if (inside(first))
                v = first;
            else
                return false;
        } else if (std::fabs(2.0f * a) <= 1e-6f && std::fabs(b) > 1e-6f) {
            // Left and right edges parallel (a parallelogram, a trapezoid
            // with vertical sides): the equation is linear in v.
            v = -c / b;
            if (!inside(v))
                return false;
        } else {
            return false;
        }
        // This is A + v·E, which u multiplies once v is known. Dividing by the larger of its two
        // components avoids one that is close to 0.
        const float denominatorX = ax + v * ((q[2].x - q[1].x) - bx);
        const float denominatorY = ay + v * ((q[2].y - q[1].y) - by);
        float u = 0;
        if (std::fabs(denominatorX) > 1e-6f && std::fabs(denominatorX) > std::fabs(denominatorY))
            u = (static_cast<float>(x) - q[0].x - v * bx) / denominatorX;
        else if (std::fabs(denominatorY) > 1e-6f)
            u = (static_cast<float>(y) - q[0].y - v * by) / denominatorY;
        else
            return false;
        if (!inside(u))
            return false;
        // u or v of 1 rounds to the width or height: the last column or row.
        const int mx = std::min(hxFloatToInt(static_cast<float>(maskWidth) * u + 0.5f), maskWidth - 1);
        const int my = std::min(hxFloatToInt(static_cast<float>(maskHeight) * v + 0.5f), maskHeight - 1);
        return mask->Test(mx, my);
    }

    // Turns the point back about the mask's centre to find the mask pixel drawn there. In a 100 by
    // 100 mask at 90 degrees, the point (50, 10) leads to about (90, 50).
    const float r = m_fRotate * kDegreesToRadians;
    const float halfWidth = static_cast<float>(maskWidth / 2);
    const float halfHeight = static_cast<float>(maskHeight / 2);
    const float dx = static_cast<float>(x) - halfWidth;
    const float dy = static_cast<float>(y) - halfHeight;
    const int u = hxFloatToInt(dx * std::cos(r) - dy * std::sin(r) + halfWidth + 0.5f);
    const int v = hxFloatToInt(dy * std::cos(r) + dx * std::sin(r) + halfHeight + 0.5f);
    // Tested again because turning can carry a point from a corner of the box outside the mask.
    if (u < 0 || u >= maskWidth || v < 0 || v >= maskHeight)
        return false;
    return mask->Test(u, v);
}
