// The software device's span functions: one shading loop per texel layout,
// sampling and colour mode, one blending loop per target layout and blend.
// Each is chosen once per draw or triangle; the loops themselves hold no
// state switches.

#include "platform/device3d/Direct3DLocal.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Platform::SoftRaster {

namespace {

// Upper bound that ActiveVectorLevel puts on the processor's own level. It starts at the highest
// level, so nothing is held back until SetVectorLimit is called. Relaxed access is enough because
// no other data is published along with it.
std::atomic<int> gVectorLimit { static_cast<int>(VectorLevel::Avx2) };

// AVX2 is asked for at run time because only the functions marked with the avx2 target use it,
// while SSE2 is settled at compile time by the build's own target.
VectorLevel ProcessorLevel()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return VectorLevel::Avx2;
#endif
#if defined(__SSE2__)
    return VectorLevel::Sse2;
#else
    return VectorLevel::Scalar;
#endif
}

} // namespace

// Takes the lower of what the processor can do and what the limit allows, so a limit above the
// processor's level changes nothing. The comparison relies on the enumerators of VectorLevel
// rising with capability.
VectorLevel ActiveVectorLevel()
{
    // The processor is queried on the first call only; later calls cost one atomic load and a
    // comparison.
    static const VectorLevel processor = ProcessorLevel();
    return std::min(processor, static_cast<VectorLevel>(gVectorLimit.load(std::memory_order_relaxed)));
}

// SelectBlend reads the level when it picks a function and BlendSpan reads it on every call, so a
// function already picked for AVX2 stays in use until the next selection. ModulateFlat does not
// consult the limit.
void SetVectorLimit(VectorLevel limit)
{
    gVectorLimit.store(static_cast<int>(limit), std::memory_order_relaxed);
}

namespace {

// Goes through memcpy because a pixel address need not be aligned for a 32-bit read and the bytes
// belong to a byte array. The value has the host's byte order.
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline uint16_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, sizeof value); }
inline void Store16(uint8_t* p, uint16_t value) { std::memcpy(p, &value, sizeof value); }

// x * y / 255, rounded, for x and y in 0..255.
inline uint32_t Mul255(uint32_t x, uint32_t y)
{
    // Adding 128 rounds to nearest, and (t + t / 256) / 256 replaces the division by 255. For 255
    // * 255, t is 65153, t >> 8 is 254, and 65407 >> 8 gives 255, so full times full stays full.
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Multiplying a nibble by 17 repeats it in both halves of the byte, so 0xF becomes 255 and 0x8
// becomes 136, and 0 stays 0.
inline uint32_t Expand4444(uint32_t p)
{
    const uint32_t a = (p >> 12) & 0xF;
    const uint32_t r = (p >> 8) & 0xF;
    const uint32_t g = (p >> 4) & 0xF;
    const uint32_t b = p & 0xF;
    return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
}

// The top bits of each field are repeated below it so that the largest value reaches 255: red 31
// gives 248 | 7, green 63 gives 252 | 3. A plain shift would leave white slightly grey. Alpha is
// set to opaque, as the format has none.
inline uint32_t Expand565(uint32_t p)
{
    const uint32_t r = (p >> 11) & 0x1F;
    const uint32_t g = (p >> 5) & 0x3F;
    const uint32_t b = p & 0x1F;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Bit 15 is ignored and the result is opaque whatever it holds.
inline uint32_t Expand555(uint32_t p)
{
    const uint32_t r = (p >> 10) & 0x1F;
    const uint32_t g = (p >> 5) & 0x1F;
    const uint32_t b = p & 0x1F;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
}

// Drops the low bits of each channel without rounding. Since Expand565 keeps the original field in
// the top bits, expanding a pixel and packing it again returns the same 16 bits.
inline uint16_t Pack565(uint32_t c)
{
    return static_cast<uint16_t>((c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F));
}

// As Pack565 with five bits of green; bit 15 is left clear.
inline uint16_t Pack555(uint32_t c)
{
    return static_cast<uint16_t>((c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x001F));
}

// Alpha and green stay in place. The swap is its own inverse, so LoadTarget and StoreTarget share
// it.
inline uint32_t SwapRedBlue(uint32_t c)
{
    return (c & 0xFF00FF00u) | (c >> 16 & 0xFF) | (c & 0xFF) << 16;
}

// Returns the texel as 0xAARRGGBB whatever the layout; formats without alpha come out opaque.
// Nothing is checked here: x and y must already lie inside the texture, and for the palettized
// layout the palette must cover every byte value, 0 to 255.
template<TexelKind K>
inline uint32_t Fetch(const TexelSource& texture, int32_t x, int32_t y)
{
    // The row is widened before the multiplication so that a large texture's byte offset is not
    // computed in 32 bits.
    const uint8_t* row = texture.bits + static_cast<ptrdiff_t>(y) * texture.pitch;
    if constexpr (K == TexelKind::Argb8888)
        return Load32(row + static_cast<ptrdiff_t>(x) * 4);
    else if constexpr (K == TexelKind::Xrgb8888)
        return Load32(row + static_cast<ptrdiff_t>(x) * 4) | 0xFF000000u;
    else if constexpr (K == TexelKind::Argb4444)
        return Expand4444(Load16(row + static_cast<ptrdiff_t>(x) * 2));
    else if constexpr (K == TexelKind::Rgb565)
        return Expand565(Load16(row + static_cast<ptrdiff_t>(x) * 2));
    else
        return texture.palette[row[x]];
}

// Brings any texel index into 0..n-1; n must be above zero because two of the modes divide by it.
// With n = 4, index -1 becomes 0 under Clamp, 3 under Wrap and 0 under Mirror, while index 5
// becomes 3, 1 and 2.
inline int32_t AddressRuntime(Address mode, int32_t i, int32_t n)
{
    switch (mode) {
    case Address::Clamp:
        return i < 0 ? 0 : (i >= n ? n - 1 : i);
    case Address::Wrap: {
        // The remainder takes the sign of i in C++, so a negative one needs n added: -1 % 4 is -1,
        // which becomes 3.
        const int32_t m = i % n;
        return m < 0 ? m + n : m;
    }
    case Address::Mirror: {
        const int32_t period = 2 * n;
        int32_t m = i % period;
        if (m < 0)
            m += period;
        // The second half of the period runs backwards and repeats the edge texel: with n = 4,
        // index 4 gives 7 - 4 = 3 and index 7 gives 0.
        return m < n ? m : period - 1 - m;
    }
    }
    return 0;
}

// Clamped is a compile-time promise from SelectShade that both axes clamp, which spares the mode
// switch for every texel. When it is false, the mode is looked up for each axis on its own.
template<bool Clamped>
inline int32_t AddressU(const Pipeline& p, int32_t i, int32_t n)
{
    if constexpr (Clamped)
        return i < 0 ? 0 : (i >= n ? n - 1 : i);
    else
        return AddressRuntime(p.addressU, i, n);
}

template<bool Clamped>
inline int32_t AddressV(const Pipeline& p, int32_t i, int32_t n)
{
    if constexpr (Clamped)
        return i < 0 ? 0 : (i >= n ? n - 1 : i);
    else
        return AddressRuntime(p.addressV, i, n);
}

// (a * (256 - f) + b * f) / 256 on all four channels.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    // Two channels are blended per multiplication, each with 16 bits of room. As f is 0..255 the
    // weights add up to 256, so a channel sum is at most 255 * 256 = 65280 and cannot spill into
    // its neighbour. Equal inputs come back unchanged; otherwise the result is truncated, so 0 and
    // 255 at f = 128 give 127.
    const uint32_t g = 256 - f;
    const uint32_t rb = ((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f) >> 8 & 0x00FF00FF;
    // Alpha and green are shifted down before the multiplication, and their products already stand
    // in the right bytes, so only the fraction is masked away.
    const uint32_t ag = ((a >> 8 & 0x00FF00FF) * g + (b >> 8 & 0x00FF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

inline uint32_t Modulate(uint32_t texel, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return Mul255(texel >> 24, a) << 24 | Mul255(texel >> 16 & 0xFF, r) << 16 | Mul255(texel >> 8 & 0xFF, g) << 8 |
        Mul255(texel & 0xFF, b);
}

template<TexelKind K, bool Clamped>
inline uint32_t SampleLinear(const Pipeline& p, int32_t s, int32_t t)
{
    const TexelSource& tex = p.texture;
    // Texel centres lie at half positions, so half a texel is taken off to find the upper left of
    // the four neighbours. A position of 1.5 (0x18000) gives texel 1 with weight 0; 1.0 gives
    // texel 0 with weight 128, an even mix of texels 0 and 1.
    const int32_t sx = s - 0x8000;
    const int32_t ty = t - 0x8000;
    // The arithmetic shift rounds down for negative positions too: s = 0 gives -0x8000, hence x0 =
    // -1 with weight 128, and the addressing below decides which texel -1 means.
    const int32_t x0 = sx >> 16;
    const int32_t y0 = ty >> 16;
    const uint32_t fx = static_cast<uint32_t>(sx >> 8) & 0xFF;
    const uint32_t fy = static_cast<uint32_t>(ty >> 8) & 0xFF;
    // Each neighbour is addressed separately, so at the right border Wrap mixes the last column
    // with the first, while Clamp fetches the last column twice.
    const int32_t xa = AddressU<Clamped>(p, x0, tex.width);
    const int32_t xb = AddressU<Clamped>(p, x0 + 1, tex.width);
    const int32_t ya = AddressV<Clamped>(p, y0, tex.height);
    const int32_t yb = AddressV<Clamped>(p, y0 + 1, tex.height);
    const uint32_t top = Lerp(Fetch<K>(tex, xa, ya), Fetch<K>(tex, xb, ya), fx);
    const uint32_t bottom = Lerp(Fetch<K>(tex, xa, yb), Fetch<K>(tex, xb, yb), fx);
    return Lerp(top, bottom, fy);
}

// Gouraud colours run from the span's start to its end value, both clamped
// to 0..255, so rounding never leaves the range.
struct ColorWalk {
    // Channels and their change per pixel, in 16.16 fixed point.
    int32_t a, r, g, b;
    int32_t da, dr, dg, db;

    // The step is worked out again from the two clamped ends rather than taken from the plane. Red
    // starting at 250 and rising by 2 over 5 pixels would end at 258; the end is clamped to 255
    // and the step becomes 5 / 4 = 1.25. The division truncates towards zero, so the last pixel
    // cannot pass the end value.
    ColorWalk(const SpanSteps& steps, const SpanStart& start, int32_t count)
    {
        constexpr int32_t kTop = 255 << 16;
        auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kTop)); };
        // Held in 64 bits so that step times length is a 64-bit product and cannot overflow before
        // it is clamped.
        const int64_t last = count - 1;
        a = clamp(start.a);
        r = clamp(start.r);
        g = clamp(start.g);
        b = clamp(start.b);
        // A single pixel has no distance to cover, and dividing by it would be a division by zero.
        if (last > 0) {
            da = static_cast<int32_t>((clamp(start.a + steps.da * last) - a) / last);
            dr = static_cast<int32_t>((clamp(start.r + steps.dr * last) - r) / last);
            dg = static_cast<int32_t>((clamp(start.g + steps.dg * last) - g) / last);
            db = static_cast<int32_t>((clamp(start.b + steps.db * last) - b) / last);
        } else {
            da = dr = dg = db = 0;
        }
    }
    // Needs every channel within 0..255 in its integer part, which the constructor ensures for the
    // pixels of the span; a value outside would spill into the neighbouring byte.
    uint32_t Argb() const
    {
        return static_cast<uint32_t>(a >> 16) << 24 | static_cast<uint32_t>(r >> 16) << 16 |
            static_cast<uint32_t>(g >> 16) << 8 | static_cast<uint32_t>(b >> 16);
    }
    // The loops also step once after their last pixel. That value may leave the range, but it is
    // not read.
    void Step()
    {
        a += da;
        r += dr;
        g += dg;
        b += db;
    }
};

inline uint32_t ApplyColor(uint32_t texel, uint32_t color)
{
    return Modulate(texel, color >> 24, color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
}

#if defined(__SSE2__)
// x * y / 255 rounded, on eight 16-bit lanes holding 0..255 each.
inline __m128i Mul255x8(__m128i x, __m128i y)
{
    // The largest sum, 255 * 255 + 128 = 65153, still fits an unsigned 16-bit lane.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(0x80));
    // The high half of t * 257 equals (t + t / 256) / 256, so each lane rounds exactly as Mul255
    // does.
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}
#endif

// Every colour of `from` times one colour, into `to` (which may be `from`).
inline void ModulateFlat(uint32_t* to, const uint32_t* from, int32_t count, uint32_t flat)
{
    // The index carries over from the vector loop to the scalar one, which finishes the last 0 to
    // 3 pixels, or all of them without SSE2. Both round alike, so the seam does not show.
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Holds the flat colour twice, one channel per 16-bit lane, in the same order as two unpacked
    // pixels.
    const __m128i factor = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(flat)), zero);
    for (; i + 4 <= count; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i lo = Mul255x8(_mm_unpacklo_epi8(c, zero), factor);
        const __m128i hi = Mul255x8(_mm_unpackhi_epi8(c, zero), factor);
        // All four pixels are read before any is written, which is what lets source and
        // destination be the same buffer.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(lo, hi));
    }
#endif
    const uint32_t a = flat >> 24;
    const uint32_t r = flat >> 16 & 0xFF;
    const uint32_t g = flat >> 8 & 0xFF;
    const uint32_t b = flat & 0xFF;
    for (; i < count; ++i)
        to[i] = Modulate(from[i], a, r, g, b);
}

// Fills a span from the diffuse colour alone. White and Flat ignore start and steps; Gouraud
// ignores `flat` and reads the colour channels of start and steps, never the texture position.
template<ColorMode M>
void ShadeUntextured(const Pipeline&, const SpanSteps& steps, const SpanStart& start, int32_t count, uint32_t flat,
                     uint32_t* out)
{
    if constexpr (M == ColorMode::Gouraud) {
        ColorWalk walk(steps, start, count);
        for (int32_t i = 0; i < count; ++i, walk.Step())
            out[i] = walk.Argb();
    } else {
        std::fill(out, out + count, M == ColorMode::White ? 0xFFFFFFFFu : flat);
    }
}

// Works in two passes: the texels go to `out`, then `out` is multiplied in place by the diffuse
// colour. White skips the second pass, since multiplying by 255 changes nothing.
template<TexelKind K, Sampling S, bool Clamped, ColorMode M>
void ShadeTextured(const Pipeline& p, const SpanSteps& steps, const SpanStart& start, int32_t count, uint32_t flat,
                   uint32_t* out)
{
    const TexelSource& tex = p.texture;
    if constexpr (S == Sampling::Sequential) {
        // The span lies inside the texture, one texel per pixel.
        const int32_t x = start.s >> 16;
        // For a sequential span the caller has already removed the filter's half texel from s and
        // t and checked the range, so neither the steps nor the addressing modes are used.
        const int32_t y = start.t >> 16;
        if constexpr (K == TexelKind::Argb8888) {
            // The pitch counts bytes, so the row is found before the cast; x then counts whole
            // texels.
            const auto* row = reinterpret_cast<const uint32_t*>(tex.bits + static_cast<ptrdiff_t>(y) * tex.pitch) + x;
            if constexpr (M == ColorMode::Flat) {
                // Multiplies straight from the texture and returns, which saves the copy and keeps
                // the multiplication at the end from being applied a second time.
                ModulateFlat(out, row, count, flat);
                return;
            }
            std::memcpy(out, row, static_cast<size_t>(count) * 4);
        } else {
            for (int32_t i = 0; i < count; ++i)
                out[i] = Fetch<K>(tex, x + i, y);
        }
    } else {
        // Positions are 16.16 texels. They are stepped by plain addition here, and addressing is
        // applied to each sample, so they may run outside the texture.
        int32_t s = start.s;
        int32_t t = start.t;
        for (int32_t i = 0; i < count; ++i, s += steps.ds, t += steps.dt) {
            if constexpr (S == Sampling::Point)
                out[i] = Fetch<K>(tex, AddressU<Clamped>(p, s >> 16, tex.width), AddressV<Clamped>(p, t >> 16, tex.height));
            else
                out[i] = SampleLinear<K, Clamped>(p, s, t);
        }
    }
    if constexpr (M == ColorMode::Flat) {
        ModulateFlat(out, out, count, flat);
    } else if constexpr (M == ColorMode::Gouraud) {
        // The colour walk covers exactly this call's pixels, so a longer span, which arrives in
        // chunks, is clamped chunk by chunk.
        ColorWalk walk(steps, start, count);
        for (int32_t i = 0; i < count; ++i, walk.Step())
            out[i] = ApplyColor(out[i], walk.Argb());
    }
}

// One argument of the generic combine.
inline uint32_t Argument(uint32_t argument, uint32_t texel, uint32_t diffuse)
{
    // Only the low four bits name the source. Whatever is not the texture reads as the diffuse
    // colour, which on a first stage is also the current colour.
    return (argument & 0xF) == D3DTA_TEXTURE ? texel : diffuse;
}

// Calculates all four channels; ShadeGeneric keeps the colour from one call and the alpha from the
// other.
inline uint32_t Operate(uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t diffuse)
{
    switch (op) {
    case D3DTOP_SELECTARG1:
        return arg1;
    case D3DTOP_SELECTARG2:
        return arg2;
    case D3DTOP_MODULATE:
        return ApplyColor(arg1, arg2);
    default:   // D3DTOP_DISABLE: the stage passes the diffuse colour on
        return diffuse;
    }
}

// Any combination of the stage's operations: texels first, then the combine
// pixel by pixel.
template<TexelKind K, Sampling S, bool Clamped>
void ShadeGeneric(const Pipeline& p, const SpanSteps& steps, const SpanStart& start, int32_t count, uint32_t flat,
                  uint32_t* out)
{
    // White mode leaves the texels unmodulated, as the combine below decides what happens to them.
    ShadeTextured<K, S, Clamped, ColorMode::White>(p, steps, start, count, flat, out);
    // The rasteriser gives every colour mode as start and steps.
    uint32_t diffuse[kSpanChunk];
    // The local array limits `count` to kSpanChunk, so callers must cut longer spans first.
    // Gouraud mode is used for every draw because it takes its colour from `start`, so `flat`
    // plays no part.
    ShadeUntextured<ColorMode::Gouraud>(p, steps, start, count, flat, diffuse);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t texel = out[i];
        const uint32_t d = diffuse[i];
        // Colour and alpha have their own operation and arguments. Selecting the texture for
        // colour while modulating alpha, for example, keeps the texel's colour and fades only its
        // alpha.
        const uint32_t color = Operate(p.colorOp, Argument(p.colorArg1, texel, d), Argument(p.colorArg2, texel, d), d);
        const uint32_t alpha = Operate(p.alphaOp, Argument(p.alphaArg1, texel, d), Argument(p.alphaArg2, texel, d), d);
        out[i] = (alpha & 0xFF000000u) | (color & 0x00FFFFFFu);
    }
}

// --- Blending. Every loop works on 0xAARRGGBB words; 16-bit and XBGR
// targets convert on the way in and out. ---

template<TargetKind T>
inline uint32_t LoadTarget(const uint8_t* p)
{
    if constexpr (T == TargetKind::Xrgb8888)
        return Load32(p);
    else if constexpr (T == TargetKind::Xbgr8888)
        return SwapRedBlue(Load32(p));
    else if constexpr (T == TargetKind::Rgb565)
        return Expand565(Load16(p));
    else
        return Expand555(Load16(p));
}

// The unused top byte of a 32-bit target is written as 0xFF whatever the alpha of `c`; 16-bit
// targets lose the low bits of each channel.
template<TargetKind T>
inline void StoreTarget(uint8_t* p, uint32_t c)
{
    if constexpr (T == TargetKind::Xrgb8888)
        Store32(p, c | 0xFF000000u);
    else if constexpr (T == TargetKind::Xbgr8888)
        Store32(p, SwapRedBlue(c) | 0xFF000000u);
    else if constexpr (T == TargetKind::Rgb565)
        Store16(p, Pack565(c));
    else
        Store16(p, Pack555(c));
}

// Must agree with BytesPerPixel: this one advances within a span, while the rasteriser uses the
// other to find the span and to move from chunk to chunk.
template<TargetKind T>
constexpr int32_t kBytes = (T == TargetKind::Xrgb8888 || T == TargetKind::Xbgr8888) ? 4 : 2;

// Weighs source and target by alpha and 255 - alpha and rounds once, on the sum. Source 200 over
// target 100 at alpha 128 gives (25600 + 12700) / 255, which is 150.
inline uint32_t Over(uint32_t s, uint32_t d)
{
    const uint32_t a = s >> 24;
    const uint32_t ia = 255 - a;
    // Red and blue share one word. Each sum is at most 255 * 255 + 128 = 65153, so blue cannot
    // carry into red.
    uint32_t rb = (s & 0x00FF00FF) * a + (d & 0x00FF00FF) * ia + 0x00800080;
    // The inner mask keeps red's low bits, shifted down next to blue, out of blue's correction
    // term.
    rb = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t g = (s >> 8 & 0xFF) * a + (d >> 8 & 0xFF) * ia + 0x80;
    g = ((g + (g >> 8)) >> 8) & 0xFF;
    return 0xFF000000u | rb | g << 8;
}

// Channel sums capped at 255; `add` has its alpha byte ignored.
inline uint32_t AddSaturate(uint32_t d, uint32_t add)
{
    uint32_t rb = (d & 0x00FF00FF) + (add & 0x00FF00FF);
    uint32_t g = (d & 0x0000FF00) + (add & 0x0000FF00);
    // A channel that overflowed leaves its carry in the bit above it. Carry minus carry / 256 is
    // 0xFF in that channel, and OR-ing it in forces 255: 200 + 100 = 0x12C has carry 0x100, which
    // gives 0xFF.
    rb |= (rb & 0x01000100) - ((rb & 0x01000100) >> 8);
    g |= (g & 0x00010000) - ((g & 0x00010000) >> 8);
    return 0xFF000000u | (rb & 0x00FF00FF) | (g & 0x0000FF00);
}

// s times its own alpha.
inline uint32_t Premultiply(uint32_t s)
{
    // Uses the rounding of Over. The alpha byte of the result is zero, which suits AddSaturate
    // because it ignores that byte.
    const uint32_t a = s >> 24;
    uint32_t rb = (s & 0x00FF00FF) * a + 0x00800080;
    rb = ((rb + (rb >> 8 & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    uint32_t g = (s >> 8 & 0xFF) * a + 0x80;
    g = ((g + (g >> 8)) >> 8) & 0xFF;
    return rb | g << 8;
}

// The factor of one blend on one channel: 0..255.
inline uint32_t Factor(uint32_t factor, uint32_t s, uint32_t d, int shift)
{
    const uint32_t sa = s >> 24;
    // Hence a destination alpha factor counts as one and its inverse as zero.
    const uint32_t da = 255;   // the targets have no alpha channel
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return s >> shift & 0xFF;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - (s >> shift & 0xFF);
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 255 - da;
    case D3DBLEND_DESTCOLOR:
        return d >> shift & 0xFF;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - (d >> shift & 0xFF);
    // A factor not listed above contributes nothing to the sum.
    default:
        return 0;
    }
}

// Rounds each product separately, so it may differ by one from Over for the same factors: source 1
// at alpha 128 on target 128 gives 1 + 64 = 65 here, and 64 there.
inline uint32_t BlendGeneric(uint32_t s, uint32_t d, uint32_t srcFactor, uint32_t destFactor)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t value = Mul255(s >> shift & 0xFF, Factor(srcFactor, s, d, shift)) +
            Mul255(d >> shift & 0xFF, Factor(destFactor, s, d, shift));
        // The two products may add up to more than 255, as with factors one and one, and the
        // excess would run into the next channel.
        result |= std::min<uint32_t>(value, 255) << shift;
    }
    return result;
}

#if defined(__SSE2__)
// "Over" of four source pixels on four target pixels.
inline __m128i OverFour(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xFF);
    const __m128i divide = _mm_set1_epi16(0x0101);
    const __m128i sLo = _mm_unpacklo_epi8(s, zero);
    const __m128i sHi = _mm_unpackhi_epi8(s, zero);
    // Each half of the register holds one pixel with its alpha in the fourth 16-bit lane; the two
    // shuffles copy that lane over its whole half.
    const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
    const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
    // (s a + d (255 - a) + 128) / 255, rounded exactly as Over() does.
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sLo, aLo),
                                                   _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, aLo))),
                                     bias);
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sHi, aHi),
                                                   _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, aHi))),
                                     bias);
    // The alpha lanes have been blended like the others, so their result is overwritten with 0xFF.
    return _mm_or_si128(_mm_packus_epi16(_mm_mulhi_epu16(lo, divide), _mm_mulhi_epu16(hi, divide)),
                        _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Eight pixels of "over" at a time; groups that are all transparent or all
// opaque take the short ways.
inline void OverSse2(uint32_t* dest, const uint32_t* source, int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 4));
        const __m128i a0 = _mm_and_si128(s0, alphaMask);
        const __m128i a1 = _mm_and_si128(s1, alphaMask);
        // The OR of the alphas is zero only when all eight are zero; the target is then neither
        // read nor written.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a0, a1), zero)) == 0xFFFF)
            continue;
        auto* d = reinterpret_cast<__m128i*>(dest + i);
        // The AND of the alphas is full only when all eight are 255. The source can then be stored
        // as it is, since its top byte is already 0xFF.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a0, a1), alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(d, s0);
            _mm_storeu_si128(d + 1, s1);
            continue;
        }
        // A mixed group needs no test per pixel: the arithmetic returns the target's colour
        // exactly at alpha 0 and the source's exactly at 255.
        _mm_storeu_si128(d, OverFour(s0, _mm_loadu_si128(d)));
        _mm_storeu_si128(d + 1, OverFour(s1, _mm_loadu_si128(d + 1)));
    }
    // At most seven pixels are left, so one group of four is enough before the single ones.
    if (i + 4 <= count) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i a0 = _mm_and_si128(s0, alphaMask);
        auto* d = reinterpret_cast<__m128i*>(dest + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a0, alphaMask)) == 0xFFFF)
            _mm_storeu_si128(d, s0);
        else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a0, zero)) != 0xFFFF)
            _mm_storeu_si128(d, OverFour(s0, _mm_loadu_si128(d)));
        i += 4;
    }
    for (; i < count; ++i) {
        const uint32_t s = source[i];
        const uint32_t a = s >> 24;
        if (a == 255)
            dest[i] = s;
        else if (a != 0)
            dest[i] = Over(s, dest[i]);
    }
}

#if defined(__x86_64__)
// OverFour on eight pixels; every step stays within its 128-bit half.
__attribute__((target("avx2"))) inline __m256i OverEight(__m256i s, __m256i d)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(0x80);
    const __m256i full = _mm256_set1_epi16(0xFF);
    const __m256i divide = _mm256_set1_epi16(0x0101);
    // Byte indices of the alpha word, bytes 6 and 7 of one pixel and 14 and 15 of the next, given
    // once for each 128-bit half because the shuffle cannot cross between them.
    const __m256i alphaLo = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                             6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    // Unpacking works per half, so the low part holds pixels 0, 1, 4 and 5 and the high part 2, 3,
    // 6 and 7. The final pack also works per half and puts them back in order.
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero);
    const __m256i sHi = _mm256_unpackhi_epi8(s, zero);
    const __m256i aLo = _mm256_shuffle_epi8(sLo, alphaLo);
    const __m256i aHi = _mm256_shuffle_epi8(sHi, alphaLo);
    const __m256i lo = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sLo, aLo),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, aLo))),
        bias);
    const __m256i hi = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sHi, aHi),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, aHi))),
        bias);
    return _mm256_or_si256(_mm256_packus_epi16(_mm256_mulhi_epu16(lo, divide), _mm256_mulhi_epu16(hi, divide)),
                           _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Sets all bits in the first n lanes and clears the rest: n = 3 selects lanes 0, 1 and 2.
__attribute__((target("avx2"))) inline __m256i FirstLanes(int32_t n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// One pixel of "over" per lane: alpha 255 writes the source, 0 leaves the
// target, the rest OverEight.
__attribute__((target("avx2"))) inline __m256i OverLanes(__m256i s, __m256i d)
{
    const __m256i alpha = _mm256_srli_epi32(s, 24);
    const __m256i opaque = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255));
    const __m256i clear = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
    // The comparisons fill whole lanes, so the bytewise blend moves whole pixels. Lanes with alpha
    // 0 keep the target word untouched, including its top byte.
    return _mm256_blendv_epi8(_mm256_blendv_epi8(OverEight(s, d), s, opaque), d, clear);
}

// Eight pixels a step; a span's end (and a short span) through masked
// loads and stores.
__attribute__((target("avx2"))) void OverAvx2(uint32_t* dest, const uint32_t* source, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i a = _mm256_and_si256(s, alphaMask);
        if (_mm256_testz_si256(a, a))
            continue;
        auto* d = reinterpret_cast<__m256i*>(dest + i);
        // The mask has one bit for each of the 32 bytes, so all equal reads as -1 in a signed int.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask)) == -1) {
            _mm256_storeu_si256(d, s);
            continue;
        }
        _mm256_storeu_si256(d, OverLanes(s, _mm256_loadu_si256(d)));
    }
    if (i < count) {
        const __m256i lanes = FirstLanes(count - i);
        // Lanes outside the mask read as zero and their memory is not accessed, so the load cannot
        // run past the end of the source.
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(source + i), lanes);
        // Only lanes that are inside the span and not fully transparent are written.
        const __m256i write = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), zero), lanes);
        if (!_mm256_testz_si256(write, write)) {
            int* d = reinterpret_cast<int*>(dest + i);
            // The same mask guards the read and the write of the target, so pixels beyond the span
            // are not even stored back with their old value.
            _mm256_maskstore_epi32(d, write, OverLanes(s, _mm256_maskload_epi32(d, write)));
        }
    }
}
#endif

// Copies the colour and forces the top byte to 0xFF; the source's alpha has no influence, not even
// when it is zero.
inline void CopySse2(uint32_t* dest, const uint32_t* source, int32_t count)
{
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_or_si128(s, alphaMask));
    }
    for (; i < count; ++i)
        dest[i] = source[i] | 0xFF000000u;
}

// Four pixels of saturated addition of s x alpha (or of s when !Weighted).
template<bool Weighted>
inline void AddSse2(uint32_t* dest, const uint32_t* source, int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i colorMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i bias = _mm_set1_epi16(0x80);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        if constexpr (Weighted) {
            // Four transparent pixels would add zero. The unweighted version has no such test
            // because there alpha does not scale the colour.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xFFFF)
                continue;
            __m128i sLo = _mm_unpacklo_epi8(s, zero);
            __m128i sHi = _mm_unpackhi_epi8(s, zero);
            const __m128i aLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xFF), 0xFF);
            const __m128i aHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xFF), 0xFF);
            sLo = _mm_add_epi16(_mm_mullo_epi16(sLo, aLo), bias);
            sHi = _mm_add_epi16(_mm_mullo_epi16(sHi, aHi), bias);
            // The same correction as in Premultiply, so the vector loop and the scalar tail agree.
            sLo = _mm_srli_epi16(_mm_add_epi16(sLo, _mm_srli_epi16(sLo, 8)), 8);
            sHi = _mm_srli_epi16(_mm_add_epi16(sHi, _mm_srli_epi16(sHi, 8)), 8);
            s = _mm_packus_epi16(sLo, sHi);
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        // Bytes saturate at 255 each, which matches AddSaturate; the alpha byte is set afterwards.
        const __m128i sum = _mm_adds_epu8(d, _mm_and_si128(s, colorMask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_or_si128(sum, alphaMask));
    }
    for (; i < count; ++i)
        dest[i] = AddSaturate(dest[i], Weighted ? Premultiply(source[i]) : source[i]);
}
#endif

// Blends one span for a fixed target layout and blend. XRGB has SSE2 loops for every kind but
// Generic; other layouts always use the portable loop below. With the vector level at scalar, the
// empty first branch falls through to that loop too.
template<TargetKind T, BlendKind B>
void BlendSpan(const Pipeline& p, uint8_t* dest, const uint32_t* source, int32_t count)
{
    constexpr int32_t bytes = kBytes<T>;
#if defined(__SSE2__)
    // "Over" and copies onto XRGB at AVX2 never get here: SelectBlend picks
    // OverRowAvx2 and CopyRowAvx2 for them.
    if (ActiveVectorLevel() < VectorLevel::Sse2) {
    } else if constexpr (T == TargetKind::Xrgb8888 && B == BlendKind::Replace) {
        CopySse2(reinterpret_cast<uint32_t*>(dest), source, count);
        return;
    } else if constexpr (T == TargetKind::Xrgb8888 && B == BlendKind::Over) {
        OverSse2(reinterpret_cast<uint32_t*>(dest), source, count);
        return;
    } else if constexpr (T == TargetKind::Xrgb8888 && (B == BlendKind::AddAlpha || B == BlendKind::Add)) {
        AddSse2<B == BlendKind::AddAlpha>(reinterpret_cast<uint32_t*>(dest), source, count);
        return;
    }
#endif
    for (int32_t i = 0; i < count; ++i, dest += bytes) {
        const uint32_t s = source[i];
        if constexpr (B == BlendKind::Replace) {
            StoreTarget<T>(dest, s);
        } else if constexpr (B == BlendKind::Over) {
            // Opaque pixels need no read of the target, and transparent ones leave it untouched.
            const uint32_t a = s >> 24;
            if (a == 255)
                StoreTarget<T>(dest, s);
            else if (a != 0)
                StoreTarget<T>(dest, Over(s, LoadTarget<T>(dest)));
        } else if constexpr (B == BlendKind::AddAlpha) {
            if (s >> 24)
                StoreTarget<T>(dest, AddSaturate(LoadTarget<T>(dest), Premultiply(s)));
        } else if constexpr (B == BlendKind::Add) {
            StoreTarget<T>(dest, AddSaturate(LoadTarget<T>(dest), s));
        } else {
            // The one kind that reads the pipeline's blend factors; the others have theirs built
            // in.
            StoreTarget<T>(dest, BlendGeneric(s, LoadTarget<T>(dest), p.srcBlend, p.destBlend));
        }
    }
}

// --- Tables. ---

template<TexelKind K, Sampling S, bool Clamped>
constexpr ShadeFunction ShadeRow[kColorModeCount] = {
    &ShadeTextured<K, S, Clamped, ColorMode::White>,
    &ShadeTextured<K, S, Clamped, ColorMode::Flat>,
    &ShadeTextured<K, S, Clamped, ColorMode::Gouraud>,
};

// Turns run-time choices into a template instance. The colour mode is used as an index, so
// ShadeRow must list its entries in the order of ColorMode.
template<TexelKind K>
ShadeFunction SelectForKind(Sampling sampling, bool clamped, ColorMode mode, bool generic)
{
    const int m = static_cast<int>(mode);
    // The generic combine takes the diffuse colour from start and steps in every mode, so the
    // colour mode is not needed to choose.
    if (generic) {
        switch (sampling) {
        case Sampling::Sequential:
            return &ShadeGeneric<K, Sampling::Sequential, true>;
        case Sampling::Point:
            return clamped ? &ShadeGeneric<K, Sampling::Point, true> : &ShadeGeneric<K, Sampling::Point, false>;
        case Sampling::Linear:
            return clamped ? &ShadeGeneric<K, Sampling::Linear, true> : &ShadeGeneric<K, Sampling::Linear, false>;
        }
    }
    switch (sampling) {
    case Sampling::Sequential:
        // Sequential spans never use the addressing, so the clamped instance serves all modes.
        return ShadeRow<K, Sampling::Sequential, true>[m];
    case Sampling::Point:
        return clamped ? ShadeRow<K, Sampling::Point, true>[m] : ShadeRow<K, Sampling::Point, false>[m];
    case Sampling::Linear:
        return clamped ? ShadeRow<K, Sampling::Linear, true>[m] : ShadeRow<K, Sampling::Linear, false>[m];
    }
    return nullptr;
}

// Indexed by BlendKind in SelectBlend, so the order here must follow that enumeration.
template<TargetKind T>
constexpr BlendFunction BlendRow[kBlendKindCount] = {
    &BlendSpan<T, BlendKind::Replace>,
    &BlendSpan<T, BlendKind::Over>,
    &BlendSpan<T, BlendKind::AddAlpha>,
    &BlendSpan<T, BlendKind::Add>,
    &BlendSpan<T, BlendKind::Generic>,
};

} // namespace

ShadeFunction SelectShade(const Pipeline& pipeline, Sampling sampling, ColorMode colorMode)
{
    // Without a texture neither the sampling nor the texture's fields are looked at.
    if (!pipeline.textured) {
        switch (colorMode) {
        case ColorMode::White:
            return &ShadeUntextured<ColorMode::White>;
        case ColorMode::Flat:
            return &ShadeUntextured<ColorMode::Flat>;
        case ColorMode::Gouraud:
            return &ShadeUntextured<ColorMode::Gouraud>;
        }
    }
    // Both axes must clamp. If only one does, both go through AddressRuntime, which gives the same
    // result for the clamped one.
    const bool clamped = pipeline.addressU == Address::Clamp && pipeline.addressV == Address::Clamp;
    const bool generic = pipeline.combine == Combine::Generic;
    switch (pipeline.texture.kind) {
    case TexelKind::Argb8888:
        return SelectForKind<TexelKind::Argb8888>(sampling, clamped, colorMode, generic);
    case TexelKind::Xrgb8888:
        return SelectForKind<TexelKind::Xrgb8888>(sampling, clamped, colorMode, generic);
    case TexelKind::Argb4444:
        return SelectForKind<TexelKind::Argb4444>(sampling, clamped, colorMode, generic);
    case TexelKind::Rgb565:
        return SelectForKind<TexelKind::Rgb565>(sampling, clamped, colorMode, generic);
    case TexelKind::Pal8:
        return SelectForKind<TexelKind::Pal8>(sampling, clamped, colorMode, generic);
    }
    return nullptr;
}

#if defined(__SSE2__) && defined(__x86_64__)
namespace {
// Gives OverAvx2 the signature of a BlendFunction. It executes AVX2 instructions without asking,
// so it may be handed out only after the level has been checked.
void OverRowAvx2(const Pipeline&, uint8_t* dest, const uint32_t* source, int32_t count)
{
    OverAvx2(reinterpret_cast<uint32_t*>(dest), source, count);
}

// An opaque picture's rows (a background) as CopySse2 writes them, 32 pixels
// a step: as fast as the memory lets a copy go.
__attribute__((target("avx2"))) void CopyRowAvx2(const Pipeline&, uint8_t* dest, const uint32_t* source,
                                                  int32_t count)
{
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    auto* out = reinterpret_cast<uint32_t*>(dest);
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 16));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(a, alphaMask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 8), _mm256_or_si256(b, alphaMask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), _mm256_or_si256(c, alphaMask));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 24), _mm256_or_si256(d, alphaMask));
    }
    // Takes whole groups of eight from the remaining 0 to 31 pixels; the last loop does the final
    // 0 to 7 singly.
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(a, alphaMask));
    }
    for (; i < count; ++i)
        out[i] = source[i] | 0xFF000000u;
}
} // namespace
#endif

// Returns the function that blends every span of a draw. The AVX2 routines assume XRGB words,
// hence the test of the target layout as well as of the level.
BlendFunction SelectBlend(const Pipeline& pipeline)
{
#if defined(__SSE2__) && defined(__x86_64__)
    // Chosen once per draw rather than on every span: small quads are many
    // short spans.
    if (pipeline.target.kind == TargetKind::Xrgb8888 && ActiveVectorLevel() >= VectorLevel::Avx2) {
        if (pipeline.blend == BlendKind::Over)
            return OverRowAvx2;
        if (pipeline.blend == BlendKind::Replace)
            return CopyRowAvx2;
    }
#endif
    // Additive and generic blends come here at every level, since no AVX2 routine exists for them.
    const int b = static_cast<int>(pipeline.blend);
    switch (pipeline.target.kind) {
    case TargetKind::Xrgb8888:
        return BlendRow<TargetKind::Xrgb8888>[b];
    case TargetKind::Xbgr8888:
        return BlendRow<TargetKind::Xbgr8888>[b];
    case TargetKind::Rgb565:
        return BlendRow<TargetKind::Rgb565>[b];
    case TargetKind::Rgb555:
        return BlendRow<TargetKind::Rgb555>[b];
    }
    return nullptr;
}

// Decides the layout at run time for each pixel. FillRect calls it once to build a pattern and
// then copies that, so the switch stays out of its loop.
void WriteTarget(TargetKind kind, uint8_t* pixel, uint32_t argb)
{
    switch (kind) {
    case TargetKind::Xrgb8888:
        StoreTarget<TargetKind::Xrgb8888>(pixel, argb);
        break;
    case TargetKind::Xbgr8888:
        StoreTarget<TargetKind::Xbgr8888>(pixel, argb);
        break;
    case TargetKind::Rgb565:
        StoreTarget<TargetKind::Rgb565>(pixel, argb);
        break;
    case TargetKind::Rgb555:
        StoreTarget<TargetKind::Rgb555>(pixel, argb);
        break;
    }
}

int32_t BytesPerPixel(TargetKind kind)
{
    return kind == TargetKind::Xrgb8888 || kind == TargetKind::Xbgr8888 ? 4 : 2;
}

} // namespace Platform::SoftRaster
