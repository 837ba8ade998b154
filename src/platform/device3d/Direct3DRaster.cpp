// The software device's rasteriser: triangles by exact fixed-point edge
// walking, axis-aligned rectangles, lines, and clears.
//
// Coverage: positions are snapped to 1/256 pixel. A pixel (x, y) is drawn
// when its centre, the integer point (x, y), lies inside; a centre exactly on
// a left or top edge is inside, on a right or bottom edge outside. Each edge
// is walked from its upper end with an exact integer step (no accumulated
// error), so two triangles sharing an edge never both draw, nor both miss,
// a pixel on it.

#include "platform/device3d/Direct3DLocal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Platform::SoftRaster {

namespace {

constexpr int64_t kSub = 256;   // sub-pixel steps per pixel

// Beyond this many pixels outside the clip rectangle, triangles are cut
// before they are walked, which keeps every fixed-point product in range.
constexpr float kGuardBand = 2048.0f;

inline int64_t Snap(float value) { return static_cast<int64_t>(std::llrint(static_cast<double>(value) * kSub)); }

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b) != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// First pixel column at or right of an edge, row by row: ceil(x(row)), with
// x(row) the edge's crossing of the row's centre line.
class EdgeWalk {
public:
    // Edge from (xa, ya) to (xb, yb) in 1/256 pixels, ya < yb; first row `row`.
    void Start(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t row)
    {
        const int64_t dy = yb - ya;
        m_denominator = kSub * dy;
        const int64_t numerator = xa * dy + (row * kSub - ya) * (xb - xa);
        m_column = CeilDiv(numerator, m_denominator);
        m_remainder = m_column * m_denominator - numerator;
        const int64_t step = kSub * (xb - xa);
        m_stepColumns = FloorDiv(step, m_denominator);
        m_stepRemainder = step - m_stepColumns * m_denominator;
    }
    int64_t Column() const { return m_column; }
    void Step()
    {
        m_column += m_stepColumns;
        m_remainder -= m_stepRemainder;
        if (m_remainder < 0) {
            m_remainder += m_denominator;
            ++m_column;
        }
    }

private:
    int64_t m_column = 0;
    int64_t m_remainder = 0;      // column * denominator - numerator, 0 <= remainder < denominator
    int64_t m_denominator = 1;
    int64_t m_stepColumns = 0;
    int64_t m_stepRemainder = 0;
};

// A linear attribute over the screen: value = origin + x dx + y dy.
// Not initialised by default: the rasteriser sets the planes it uses.
struct Plane {
    double origin;
    double dx;
    double dy;
    double At(double x, double y) const { return origin + x * dx + y * dy; }
};

// Rounded to nearest, within the 32-bit range.
inline int32_t ToFixed(double value)
{
    value = std::clamp(value, -2147483647.0, 2147483647.0);
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(value));
#else
    return static_cast<int32_t>(std::nearbyint(value));
#endif
}

uint32_t FlatOf(ColorMode mode, uint32_t diffuse) { return mode == ColorMode::White ? 0xFFFFFFFFu : diffuse; }

// The diffuse colour as the combine sees it.
uint32_t FoldDiffuse(const Pipeline& p, uint32_t diffuse)
{
    if (p.combine != Combine::Modulate)
        return diffuse;
    if (p.diffuseAlphaIsOne)
        diffuse |= 0xFF000000u;
    if (p.diffuseColorIsOne)
        diffuse |= 0x00FFFFFFu;
    return diffuse;
}

ColorMode ModeOf(uint32_t a, uint32_t b, uint32_t c)
{
    if (a != b || a != c)
        return ColorMode::Gouraud;
    return a == 0xFFFFFFFFu ? ColorMode::White : ColorMode::Flat;
}

// The texture's planes and filtering of one primitive.
struct Shading {
    ColorMode mode = ColorMode::Flat;
    uint32_t flat = 0;
    Plane s, t, a, r, g, b;
    SpanSteps steps;
    bool linear = false;
    ShadeFunction shade[3] = {};   // by Sampling
    BlendFunction blend = nullptr;
    int32_t bytes = 4;             // per target pixel
    bool direct = false;           // sequential spans blend straight from the texels
    SpanStart flatStart;           // the colour channels of a flat colour
};

// Texel steps within 1/65536 texel per pixel of one texel right (or of no
// step) are taken as exact, so that unscaled draws sample one texel per
// pixel and take the sequential path.
// The planes keep passing through (x, y), where they had the values `s0`
// and `t0`.
void SnapSteps(Plane& s, Plane& t, double x, double y, double s0, double t0)
{
    if (std::fabs(s.dx - 65536.0) < 1.0)
        s.dx = 65536.0;
    if (std::fabs(t.dx) < 1.0)
        t.dx = 0.0;
    if (std::fabs(t.dy - 65536.0) < 1.0)
        t.dy = 65536.0;
    if (std::fabs(s.dy) < 1.0)
        s.dy = 0.0;
    s.origin = s0 - x * s.dx - y * s.dy;
    t.origin = t0 - x * t.dx - y * t.dy;
}

void FinishShading(const Pipeline& p, Shading& sh)
{
    if (p.textured) {
        // More than one texel per pixel along either screen axis minifies.
        constexpr double kOneTexel = 65536.0 * 65536.0;
        const double perX = sh.s.dx * sh.s.dx + sh.t.dx * sh.t.dx;
        const double perY = sh.s.dy * sh.s.dy + sh.t.dy * sh.t.dy;
        sh.linear = std::max(perX, perY) > kOneTexel ? p.linearMin : p.linearMag;
        sh.steps.ds = ToFixed(sh.s.dx);
        sh.steps.dt = ToFixed(sh.t.dx);
    }
    if (sh.mode == ColorMode::Gouraud) {
        sh.steps.da = ToFixed(sh.a.dx);
        sh.steps.dr = ToFixed(sh.r.dx);
        sh.steps.dg = ToFixed(sh.g.dx);
        sh.steps.db = ToFixed(sh.b.dx);
    }
    sh.shade[static_cast<int>(Sampling::Point)] = SelectShade(p, Sampling::Point, sh.mode);
    sh.shade[static_cast<int>(Sampling::Linear)] = SelectShade(p, Sampling::Linear, sh.mode);
    sh.shade[static_cast<int>(Sampling::Sequential)] = SelectShade(p, Sampling::Sequential, sh.mode);
    sh.blend = SelectBlend(p);
    sh.bytes = BytesPerPixel(p.target.kind);
    sh.direct = p.textured && p.texture.kind == TexelKind::Argb8888 && p.combine == Combine::Modulate &&
        sh.mode == ColorMode::White;
    sh.flatStart.a = static_cast<int32_t>(sh.flat >> 24) << 16;
    sh.flatStart.r = static_cast<int32_t>(sh.flat >> 16 & 0xFF) << 16;
    sh.flatStart.g = static_cast<int32_t>(sh.flat >> 8 & 0xFF) << 16;
    sh.flatStart.b = static_cast<int32_t>(sh.flat & 0xFF) << 16;
}

// Shades and blends pixels [x, x + count) of row y from texture position
// (s, t) and, Gouraud, the colour of `color`. (The texture position comes
// apart from the colour so that a caller's fresh store of it is read back
// as it was written.)
void Span(const Pipeline& p, const Shading& sh, int32_t x, int32_t y, int32_t count, int32_t s, int32_t t,
          const SpanStart& color)
{
    Sampling sampling = Sampling::Point;
    if (p.textured) {
        sampling = sh.linear ? Sampling::Linear : Sampling::Point;
        if (sh.steps.ds == 0x10000 && sh.steps.dt == 0) {
            // One texel per pixel: sequential when no sample needs the
            // addressing mode and, filtered, every sample sits on a texel.
            // Filtered, the sample's texel lies half a texel up and left.
            const int64_t sx = sh.linear ? int64_t { s } - 0x8000 : s;
            const int64_t ty = sh.linear ? int64_t { t } - 0x8000 : t;
            const bool onTexels = !sh.linear || ((sx & 0xFF00) == 0 && (ty & 0xFF00) == 0);
            const int64_t first = sx >> 16;
            const int64_t last = first + count - 1;
            const int64_t row = ty >> 16;
            if (onTexels && first >= 0 && last < p.texture.width && row >= 0 && row < p.texture.height) {
                sampling = Sampling::Sequential;
                s = static_cast<int32_t>(sx);
                t = static_cast<int32_t>(ty);
            }
        }
    }
    uint8_t* dest = p.target.bits + static_cast<ptrdiff_t>(y) * p.target.pitch + static_cast<ptrdiff_t>(x) * sh.bytes;
    if (sampling == Sampling::Sequential && sh.direct) {
        const TexelSource& tex = p.texture;
        const auto* texels =
            reinterpret_cast<const uint32_t*>(tex.bits + static_cast<ptrdiff_t>(t >> 16) * tex.pitch) + (s >> 16);
        sh.blend(p, dest, texels, count);
        return;
    }
    SpanStart start;
    start.s = s;
    start.t = t;
    start.a = color.a;
    start.r = color.r;
    start.g = color.g;
    start.b = color.b;
    const ShadeFunction shade = sh.shade[static_cast<int>(sampling)];
    uint32_t buffer[kSpanChunk];
    while (count > 0) {
        const int32_t n = std::min(count, kSpanChunk);
        shade(p, sh.steps, start, n, sh.flat, buffer);
        sh.blend(p, dest, buffer, n);
        count -= n;
        dest += static_cast<ptrdiff_t>(n) * sh.bytes;
        if (sampling == Sampling::Sequential) {
            start.s += n << 16;
        } else {
            start.s += n * sh.steps.ds;
            start.t += n * sh.steps.dt;
        }
        start.a += n * sh.steps.da;
        start.r += n * sh.steps.dr;
        start.g += n * sh.steps.dg;
        start.b += n * sh.steps.db;
    }
}

// The interpolants at pixel (x, y) of a triangle.
SpanStart StartAt(const Pipeline& p, const Shading& sh, int32_t x, int32_t y)
{
    const double px = x;
    const double py = y;
    SpanStart start = sh.flatStart;
    if (sh.mode == ColorMode::Gouraud) {
        start.a = ToFixed(sh.a.At(px, py));
        start.r = ToFixed(sh.r.At(px, py));
        start.g = ToFixed(sh.g.At(px, py));
        start.b = ToFixed(sh.b.At(px, py));
    }
    if (p.textured) {
        start.s = ToFixed(sh.s.At(px, py));
        start.t = ToFixed(sh.t.At(px, py));
    }
    return start;
}

struct Channels {
    double a, r, g, b;
};

Channels ChannelsOf(uint32_t c)
{
    return Channels { static_cast<double>(c >> 24), static_cast<double>(c >> 16 & 0xFF),
                      static_cast<double>(c >> 8 & 0xFF), static_cast<double>(c & 0xFF) };
}

// The plane through three values at three snapped points.
Plane PlaneOf(const double (&x)[3], const double (&y)[3], double v0, double v1, double v2, double area)
{
    Plane plane;
    plane.dx = ((v1 - v0) * (y[2] - y[0]) - (v2 - v0) * (y[1] - y[0])) / area;
    plane.dy = ((v2 - v0) * (x[1] - x[0]) - (v1 - v0) * (x[2] - x[0])) / area;
    plane.origin = v0 - x[0] * plane.dx - y[0] * plane.dy;
    return plane;
}

void WalkTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c)
{
    const Vertex* v[3] = { &a, &b, &c };
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i]->x);
        Y[i] = Snap(v[i]->y);
    }
    const int64_t area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area2 == 0)
        return;

    // Planes from the snapped positions.
    double x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = static_cast<double>(X[i]) / kSub;
        y[i] = static_cast<double>(Y[i]) / kSub;
    }
    const double area = static_cast<double>(area2) / (kSub * kSub);
    Shading sh;
    const uint32_t d0 = FoldDiffuse(p, a.diffuse);
    const uint32_t d1 = FoldDiffuse(p, b.diffuse);
    const uint32_t d2 = FoldDiffuse(p, c.diffuse);
    sh.mode = ModeOf(d0, d1, d2);
    sh.flat = FlatOf(sh.mode, d0);
    if (p.textured) {
        const double w = p.texture.width * 65536.0;
        const double h = p.texture.height * 65536.0;
        sh.s = PlaneOf(x, y, a.u * w, b.u * w, c.u * w, area);
        sh.t = PlaneOf(x, y, a.v * h, b.v * h, c.v * h, area);
        SnapSteps(sh.s, sh.t, x[0], y[0], a.u * w, a.v * h);
    }
    if (sh.mode == ColorMode::Gouraud) {
        const Channels c0 = ChannelsOf(d0), c1 = ChannelsOf(d1), c2 = ChannelsOf(d2);
        constexpr double k = 65536.0;
        sh.a = PlaneOf(x, y, c0.a * k, c1.a * k, c2.a * k, area);
        sh.r = PlaneOf(x, y, c0.r * k, c1.r * k, c2.r * k, area);
        sh.g = PlaneOf(x, y, c0.g * k, c1.g * k, c2.g * k, area);
        sh.b = PlaneOf(x, y, c0.b * k, c1.b * k, c2.b * k, area);
    }
    FinishShading(p, sh);

    // Top, middle, bottom.
    int order[3] = { 0, 1, 2 };
    std::sort(order, order + 3, [&](int i, int j) { return Y[i] < Y[j]; });
    const int64_t xt = X[order[0]], yt = Y[order[0]];
    const int64_t xm = X[order[1]], ym = Y[order[1]];
    const int64_t xb = X[order[2]], yb = Y[order[2]];
    const int64_t side = (xm - xt) * (yb - yt) - (xb - xt) * (ym - yt);
    if (side == 0)
        return;
    const bool longEdgeLeft = side > 0;

    const int64_t rowTop = std::max<int64_t>(CeilDiv(yt, kSub), p.clipTop);
    const int64_t rowMid = CeilDiv(ym, kSub);
    const int64_t rowEnd = std::min<int64_t>(CeilDiv(yb, kSub), p.clipBottom);
    if (rowTop >= rowEnd)
        return;

    EdgeWalk longEdge;
    longEdge.Start(xt, yt, xb, yb, rowTop);
    EdgeWalk shortEdge;
    int64_t row = rowTop;
    auto walk = [&](int64_t until) {
        for (; row < until; ++row) {
            const int64_t left = longEdgeLeft ? longEdge.Column() : shortEdge.Column();
            const int64_t right = longEdgeLeft ? shortEdge.Column() : longEdge.Column();
            const int64_t from = std::max<int64_t>(left, p.clipLeft);
            const int64_t to = std::min<int64_t>(right, p.clipRight);
            if (from < to) {
                const int32_t x = static_cast<int32_t>(from);
                const int32_t y = static_cast<int32_t>(row);
                const SpanStart start = StartAt(p, sh, x, y);
                Span(p, sh, x, y, static_cast<int32_t>(to - from), start.s, start.t, start);
            }
            longEdge.Step();
            shortEdge.Step();
        }
    };
    if (row < rowMid && ym > yt) {
        shortEdge.Start(xt, yt, xm, ym, row);
        walk(std::min(rowMid, rowEnd));
    }
    if (row < rowEnd && yb > ym) {
        shortEdge.Start(xm, ym, xb, yb, row);
        walk(rowEnd);
    }
}

// Cuts a polygon to the plane `keep(vertex)`; linear in everything.
template<typename Inside, typename Cross>
int ClipPolygon(const Vertex* in, int count, Vertex* out, Inside inside, Cross cross)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Vertex& previous = in[(i + count - 1) % count];
        const Vertex& current = in[i];
        const bool previousIn = inside(previous);
        const bool currentIn = inside(current);
        if (previousIn != currentIn)
            out[n++] = cross(previous, current);
        if (currentIn)
            out[n++] = current;
    }
    return n;
}

Vertex Mix(const Vertex& a, const Vertex& b, float t)
{
    Vertex v;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.u = a.u + (b.u - a.u) * t;
    v.v = a.v + (b.v - a.v) * t;
    uint32_t color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>(a.diffuse >> shift & 0xFF);
        const float cb = static_cast<float>(b.diffuse >> shift & 0xFF);
        color |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    v.diffuse = color;
    return v;
}

// Cuts a triangle reaching far outside the clip rectangle to the guard band
// and draws the pieces.
void DrawGuarded(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c)
{
    const float left = static_cast<float>(p.clipLeft) - kGuardBand;
    const float top = static_cast<float>(p.clipTop) - kGuardBand;
    const float right = static_cast<float>(p.clipRight) + kGuardBand;
    const float bottom = static_cast<float>(p.clipBottom) + kGuardBand;
    Vertex first[9] = { a, b, c };
    Vertex second[9];
    int n = 3;
    auto crossX = [](float limit) {
        return [limit](const Vertex& u, const Vertex& v) { return Mix(u, v, (limit - u.x) / (v.x - u.x)); };
    };
    auto crossY = [](float limit) {
        return [limit](const Vertex& u, const Vertex& v) { return Mix(u, v, (limit - u.y) / (v.y - u.y)); };
    };
    n = ClipPolygon(first, n, second, [&](const Vertex& v) { return v.x >= left; }, crossX(left));
    n = ClipPolygon(second, n, first, [&](const Vertex& v) { return v.y >= top; }, crossY(top));
    n = ClipPolygon(first, n, second, [&](const Vertex& v) { return v.x <= right; }, crossX(right));
    n = ClipPolygon(second, n, first, [&](const Vertex& v) { return v.y <= bottom; }, crossY(bottom));
    for (int i = 1; i + 1 < n; ++i)
        WalkTriangle(p, first[0], first[i], first[i + 1]);
}

} // namespace

void DrawTriangle(const Pipeline& p, const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
        !std::isfinite(c.x) || !std::isfinite(c.y))
        return;
    // Winding as seen on the screen (y down): positive is clockwise.
    const double cross = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
        (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
    if ((p.cullMode == D3DCULL_CW && cross > 0) || (p.cullMode == D3DCULL_CCW && cross < 0))
        return;
    const float left = static_cast<float>(p.clipLeft) - kGuardBand;
    const float top = static_cast<float>(p.clipTop) - kGuardBand;
    const float right = static_cast<float>(p.clipRight) + kGuardBand;
    const float bottom = static_cast<float>(p.clipBottom) + kGuardBand;
    auto inside = [&](const Vertex& v) { return v.x >= left && v.x <= right && v.y >= top && v.y <= bottom; };
    if (inside(a) && inside(b) && inside(c))
        WalkTriangle(p, a, b, c);
    else
        DrawGuarded(p, a, b, c);
}

void DrawRectangle(const Pipeline& p, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   uint32_t diffuse)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    int64_t X0 = Snap(std::clamp(x0, -1.0e7f, 1.0e7f));
    int64_t X1 = Snap(std::clamp(x1, -1.0e7f, 1.0e7f));
    int64_t Y0 = Snap(std::clamp(y0, -1.0e7f, 1.0e7f));
    int64_t Y1 = Snap(std::clamp(y1, -1.0e7f, 1.0e7f));
    if (X0 == X1 || Y0 == Y1)
        return;
    if (X0 > X1) {
        std::swap(X0, X1);
        std::swap(u0, u1);
    }
    if (Y0 > Y1) {
        std::swap(Y0, Y1);
        std::swap(v0, v1);
    }
    const int64_t colFrom = std::max<int64_t>(CeilDiv(X0, kSub), p.clipLeft);
    const int64_t colTo = std::min<int64_t>(CeilDiv(X1, kSub), p.clipRight);
    const int64_t rowFrom = std::max<int64_t>(CeilDiv(Y0, kSub), p.clipTop);
    const int64_t rowTo = std::min<int64_t>(CeilDiv(Y1, kSub), p.clipBottom);
    if (colFrom >= colTo || rowFrom >= rowTo)
        return;

    Shading sh;
    const uint32_t d = FoldDiffuse(p, diffuse);
    sh.mode = ModeOf(d, d, d);
    sh.flat = FlatOf(sh.mode, d);
    if (p.textured) {
        const double left = static_cast<double>(X0) / kSub;
        const double top = static_cast<double>(Y0) / kSub;
        const double width = static_cast<double>(X1 - X0) / kSub;
        const double height = static_cast<double>(Y1 - Y0) / kSub;
        const double w = p.texture.width * 65536.0;
        const double h = p.texture.height * 65536.0;
        sh.s.dx = (static_cast<double>(u1) - u0) * w / width;
        sh.s.dy = 0.0;
        sh.t.dx = 0.0;
        sh.t.dy = (static_cast<double>(v1) - v0) * h / height;
        SnapSteps(sh.s, sh.t, left, top, u0 * w, v0 * h);
    }
    FinishShading(p, sh);
    // Along a row only s changes, down the rows only t.
    const int32_t x = static_cast<int32_t>(colFrom);
    const SpanStart start = StartAt(p, sh, x, static_cast<int32_t>(rowFrom));
    const int32_t count = static_cast<int32_t>(colTo - colFrom);
    if (p.textured && sh.steps.ds == 0x10000 && sh.t.dy == 65536.0) {
        // An unscaled blit: one texel row per pixel row, straight from the
        // texels (white) or shaded as Span shades a sequential span, when
        // the whole rectangle lies on texels inside the texture.
        const int64_t s = sh.linear ? int64_t { start.s } - 0x8000 : start.s;
        const int64_t t = sh.linear ? int64_t { start.t } - 0x8000 : start.t;
        const bool onTexels = !sh.linear || ((s & 0xFF00) == 0 && (t & 0xFF00) == 0);
        const int64_t firstRow = t >> 16;
        const int64_t lastRow = firstRow + (rowTo - rowFrom) - 1;
        const int64_t firstColumn = s >> 16;
        if (onTexels && firstColumn >= 0 && firstColumn + count <= p.texture.width && firstRow >= 0 &&
            lastRow < p.texture.height) {
            const TexelSource& tex = p.texture;
            uint8_t* dest = p.target.bits + static_cast<ptrdiff_t>(rowFrom) * p.target.pitch +
                static_cast<ptrdiff_t>(x) * sh.bytes;
            if (sh.direct) {
                const uint8_t* texels = tex.bits + static_cast<ptrdiff_t>(firstRow) * tex.pitch + firstColumn * 4;
                for (int64_t row = rowFrom; row < rowTo; ++row, texels += tex.pitch, dest += p.target.pitch)
                    sh.blend(p, dest, reinterpret_cast<const uint32_t*>(texels), count);
                return;
            }
            const ShadeFunction shade = sh.shade[static_cast<int>(Sampling::Sequential)];
            uint32_t buffer[kSpanChunk];
            SpanStart at = start;
            at.t = static_cast<int32_t>(t);
            for (int64_t row = rowFrom; row < rowTo; ++row, at.t += 0x10000, dest += p.target.pitch) {
                at.s = static_cast<int32_t>(s);
                uint8_t* to = dest;
                for (int32_t done = 0; done < count;) {
                    const int32_t n = std::min(count - done, kSpanChunk);
                    shade(p, sh.steps, at, n, sh.flat, buffer);
                    sh.blend(p, to, buffer, n);
                    done += n;
                    to += static_cast<ptrdiff_t>(n) * sh.bytes;
                    at.s += n << 16;
                }
            }
            return;
        }
    }
    for (int64_t row = rowFrom; row < rowTo; ++row) {
        const int32_t y = static_cast<int32_t>(row);
        const int32_t t = p.textured ? ToFixed(sh.t.At(x, y)) : 0;
        Span(p, sh, x, y, count, start.s, t, start);
    }
}

void DrawLine(const Pipeline& p, const Vertex& a, const Vertex& b)
{
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    if (dx == 0 && dy == 0)
        return;
    // The pixels whose diamonds the segment leaves: along the major axis from
    // the pixel nearest the start up to, not including, the one nearest the end.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double major0 = xMajor ? a.x : a.y;
    const double majorDelta = xMajor ? dx : dy;
    const double minor0 = xMajor ? a.y : a.x;
    const double minorDelta = xMajor ? dy : dx;
    const int64_t first = static_cast<int64_t>(std::floor(std::clamp(major0 + 0.5, -1.0e9, 1.0e9)));
    const int64_t end = static_cast<int64_t>(std::floor(std::clamp(major0 + majorDelta + 0.5, -1.0e9, 1.0e9)));
    if (first == end)
        return;
    int64_t low = end > first ? first : end + 1;
    int64_t high = end > first ? end - 1 : first;
    low = std::max<int64_t>(low, xMajor ? p.clipLeft : p.clipTop);
    high = std::min<int64_t>(high, (xMajor ? p.clipRight : p.clipBottom) - 1);

    Shading sh;
    const uint32_t da = FoldDiffuse(p, a.diffuse);
    const uint32_t db = FoldDiffuse(p, b.diffuse);
    sh.mode = da == db ? (da == 0xFFFFFFFFu ? ColorMode::White : ColorMode::Flat) : ColorMode::Flat;
    sh.flat = FlatOf(sh.mode, da);
    sh.s = sh.t = Plane { 0.0, 0.0, 0.0 };
    FinishShading(p, sh);
    sh.linear = p.textured && p.linearMag;
    const ShadeFunction shade = SelectShade(p, sh.linear ? Sampling::Linear : Sampling::Point, ColorMode::Flat);
    const int32_t bytes = BytesPerPixel(p.target.kind);
    for (int64_t major = low; major <= high; ++major) {
        const double t = (static_cast<double>(major) - major0) / majorDelta;
        const int64_t minor = static_cast<int64_t>(std::floor(minor0 + minorDelta * t + 0.5));
        const int64_t px = xMajor ? major : minor;
        const int64_t py = xMajor ? minor : major;
        if (px < p.clipLeft || px >= p.clipRight || py < p.clipTop || py >= p.clipBottom)
            continue;
        uint32_t color = da;
        if (da != db) {
            color = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const double ca = da >> shift & 0xFF;
                const double cb = db >> shift & 0xFF;
                color |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
            }
        }
        SpanStart start;
        start.a = static_cast<int32_t>(color >> 24) << 16;
        start.r = static_cast<int32_t>(color >> 16 & 0xFF) << 16;
        start.g = static_cast<int32_t>(color >> 8 & 0xFF) << 16;
        start.b = static_cast<int32_t>(color & 0xFF) << 16;
        start.s = ToFixed((a.u + (static_cast<double>(b.u) - a.u) * t) * p.texture.width * 65536.0);
        start.t = ToFixed((a.v + (static_cast<double>(b.v) - a.v) * t) * p.texture.height * 65536.0);
        uint32_t shaded;
        shade(p, SpanSteps {}, start, 1, color, &shaded);
        uint8_t* dest = p.target.bits + static_cast<ptrdiff_t>(py) * p.target.pitch + static_cast<ptrdiff_t>(px) * bytes;
        sh.blend(p, dest, &shaded, 1);
    }
}

void FillRect(const Target& target, const Rect& rect, uint32_t argb)
{
    const Rect area = rect.Intersect(Rect { 0, 0, target.width, target.height });
    if (area.IsEmpty())
        return;
    const int32_t bytes = BytesPerPixel(target.kind);
    uint8_t pattern[4];
    WriteTarget(target.kind, pattern, argb);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* row = target.bits + static_cast<ptrdiff_t>(y) * target.pitch + static_cast<ptrdiff_t>(area.left) * bytes;
        if (bytes == 4) {
            uint32_t value;
            std::memcpy(&value, pattern, 4);
            for (int32_t x = 0; x < area.Width(); ++x)
                std::memcpy(row + static_cast<ptrdiff_t>(x) * 4, &value, 4);
        } else {
            for (int32_t x = 0; x < area.Width(); ++x)
                std::memcpy(row + static_cast<ptrdiff_t>(x) * 2, pattern, 2);
        }
    }
}

} // namespace Platform::SoftRaster
