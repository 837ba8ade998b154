// What a present shows: the row conversions to 32-bit XRGB against the
// per-pixel format arithmetic, and blits onto the primary (copied while
// presenting) against the same blits onto an off-screen surface.

#include "platform/system/Clock.h"
#include "platform/display/DisplayLocal.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <thread>

using namespace Platform;

namespace {

struct FormatCase {
    const char* name;
    PixelFormat format;
};

const FormatCase kFormats[] = {
    { "xrgb", PixelFormatXrgb8888 },
    { "xbgr", PixelFormatXbgr8888 },
    { "565", PixelFormatRgb565 },
    { "555", PixelFormatRgb555 },
    { "24-bit", PixelFormatRgb888 },
    { "4-4-4", PixelFormat { DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F, 0 } },
    { "32-bit 10-bit green", PixelFormat { DDPF_RGB, 32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0 } },
};

// Puts the AVX2 rows back however the test ends.
struct Avx2RowsScope {
    ~Avx2RowsScope() { AllowAvx2Rows(true); }
};

// Every 16-bit value (and random words of the wider formats), at every
// start offset and row length 1..19, so the vector loops' ends are covered;
// rows that end where their buffer ends show a read past the row (the
// padded buffer hides one). With the AVX2 loops and without them.
// A display set up again makes surfaces of the sizes it had before: a large
// one gets the block of one gone, zeroed again; small ones and other sizes
// get blocks of their own.
TEST(SurfaceBitsTest, ALargeSurfaceMadeAgainIsZeroedInTheBlockOfOneGone)
{
    struct Case {
        uint32_t width, height;
        bool reused;
    };
    for (const Case& c : { Case { 1920, 1080, true }, Case { 64, 64, false } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::shared_ptr<SurfaceBits> first = MakeSurfaceBits(c.width, c.height, PixelFormatXrgb8888);
        const uint8_t* block = first->bytes.data();
        std::memset(first->bytes.data(), 0xA5, first->bytes.size());
        first.reset();

        std::shared_ptr<SurfaceBits> wider = MakeSurfaceBits(c.width + 16, c.height, PixelFormatXrgb8888);
        std::shared_ptr<SurfaceBits> again = MakeSurfaceBits(c.width, c.height, PixelFormatXrgb8888);
        EXPECT_NE(wider->bytes.data(), block);
        if (c.reused)
            EXPECT_EQ(again->bytes.data(), block);
        const uint8_t* bytes = again->bytes.data();
        EXPECT_TRUE(std::all_of(bytes, bytes + again->bytes.size(), [](uint8_t b) { return b == 0; }));
    }
}

TEST(XrgbRowConverterTest, AgreesWithThePerPixelArithmetic)
{
    std::mt19937 random(27);
    Avx2RowsScope scope;
    for (const bool avx2 : { true, false }) {
        for (const FormatCase& c : kFormats) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(avx2 ? "AVX2 where the processor has it" : "without AVX2");
            AllowAvx2Rows(avx2);
            const FormatInfo info = FormatInfo::Of(c.format);
            const uint32_t bpp = info.bytesPerPixel;
            const uint32_t count = bpp == 2 ? 65536 : 8192;
            std::vector<uint8_t> source(static_cast<size_t>(count) * bpp + 64);
            for (uint32_t i = 0; i < count; ++i)
                info.Write(source.data() + static_cast<size_t>(i) * bpp, bpp == 2 ? i : random());
            std::vector<uint32_t> expected(count);
            for (uint32_t i = 0; i < count; ++i)
                expected[i] = info.ToArgb(info.Read(source.data() + static_cast<size_t>(i) * bpp)) | 0xFF000000u;

            const XrgbRowConverter converter(info);
            std::vector<uint32_t> shown(count, 0);
            converter.Convert(source.data(), shown.data(), count);
            ASSERT_EQ(shown, expected);
            for (uint32_t start = 0; start < 8; ++start) {
                for (uint32_t width = 1; width < 20; ++width) {
                    std::vector<uint32_t> row(width + 1, 0x12345678u);
                    converter.Convert(source.data() + static_cast<size_t>(start) * bpp, row.data(), width);
                    for (uint32_t x = 0; x < width; ++x)
                        ASSERT_EQ(row[x], expected[start + x]) << start << " " << width << " " << x;
                    ASSERT_EQ(row[width], 0x12345678u) << "written past the row";
                }
            }
            const std::vector<uint8_t> exact(source.begin(), source.begin() + static_cast<ptrdiff_t>(count) * bpp);
            for (uint32_t width = 1; width < 20; ++width) {
                const uint32_t start = count - width;
                std::vector<uint32_t> row(width, 0);
                converter.Convert(exact.data() + static_cast<size_t>(start) * bpp, row.data(), width);
                ASSERT_EQ(row, std::vector<uint32_t>(expected.begin() + start, expected.end())) << width;
            }
        }
    }
}

class DisplayPresentTest : public ::testing::Test {
public:
    void SetUp() override
    {
        windows = TestWindowSystem::Create();
        driver = MemoryDisplayDriver::Create();
        WindowDesc desc;
        desc.clientWidth = 200;
        desc.clientHeight = 150;
        desc.position = Point { 99, 69 };   // client at (100, 100)
        window = windows->CreateWindow(desc);
    }

    // A windowed display on a 360 by 280 desktop: the primary, clipped to
    // the window, an off-screen surface of the desktop's size to mirror it
    // and a 200 by 150 one to draw in.
    struct Windowed {
        std::unique_ptr<Display> display;
        std::shared_ptr<Surface> primary;
        std::shared_ptr<Surface> mirror;
        std::shared_ptr<Surface> draw;
        std::shared_ptr<Clipper> clipper;
    };
    void OpenWindowed(Windowed& screen);

    ScopedFakeClock clock;
    std::unique_ptr<TestWindowSystem> windows;
    std::unique_ptr<MemoryDisplayDriver> driver;
    std::unique_ptr<Window> window;
};

SurfaceDesc Offscreen(uint32_t width, uint32_t height)
{
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.width = width;
    desc.height = height;
    return desc;
}

void DisplayPresentTest::OpenWindowed(Windowed& screen)
{
    driver->SetDesktopSize(Size { 360, 280 });
    ASSERT_EQ(driver->CreateDisplay(screen.display), DD_OK);
    ASSERT_EQ(screen.display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    SurfaceDesc primaryDesc;
    primaryDesc.flags = DDSD_CAPS;
    primaryDesc.caps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(screen.display->CreateSurface(primaryDesc, screen.primary), DD_OK);
    ASSERT_EQ(screen.display->CreateSurface(Offscreen(360, 280), screen.mirror), DD_OK);
    ASSERT_EQ(screen.display->CreateSurface(Offscreen(200, 150), screen.draw), DD_OK);
    ASSERT_EQ(screen.display->CreateClipper(0, screen.clipper), DD_OK);
    ASSERT_EQ(screen.clipper->SetHWnd(0, window.get()), DD_OK);
    ASSERT_EQ(screen.primary->SetClipper(screen.clipper), DD_OK);
}

// Every row of the surface, its pixels' bytes only.
std::vector<uint8_t> RawBytes(Surface& surface)
{
    SurfaceDesc desc;
    EXPECT_EQ(surface.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
    std::vector<uint8_t> bytes;
    const size_t rowBytes = static_cast<size_t>(desc.width) * desc.pixelFormat.BytesPerPixel();
    for (uint32_t y = 0; y < desc.height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * static_cast<size_t>(desc.pitch);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    EXPECT_EQ(surface.Unlock(), DD_OK);
    return bytes;
}

// Blits between two formats, plain and stretched, for every pair of the
// desktop formats, the texture formats and a few other layouts: every pixel
// written must be the per-pixel conversion of the source pixel the same
// blit without conversion puts there, unused bits included. The rectangles
// start at odd columns and are odd widths, so the vector loops' ends and the
// gathering of a stretch are covered; the source's pixels are random words,
// unused bits set too.
TEST_F(DisplayPresentTest, BlitsBetweenFormatsGiveThePerPixelConversion)
{
    std::vector<FormatCase> formats(std::begin(kFormats), std::end(kFormats));
    formats.push_back({ "argb", PixelFormatArgb8888 });
    formats.push_back({ "4-4-4-4", PixelFormatArgb4444 });
    formats.push_back({ "rgba", PixelFormat { DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF } });
    formats.push_back({ "1-5-5-5", PixelFormat { DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000 } });
    formats.push_back({ "24-bit bgr", PixelFormat { DDPF_RGB, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0 } });
    struct Blit {
        const char* name;
        Rect source;
        Rect dest;
    };
    const Blit blits[] = {
        { "plain", Rect::FromSize(3, 2, 37, 11), Rect::FromSize(5, 1, 37, 11) },
        { "wider", Rect::FromSize(1, 0, 23, 13), Rect::FromSize(0, 2, 45, 9) },
        { "narrower", Rect::FromSize(0, 1, 45, 12), Rect::FromSize(7, 0, 19, 14) },
    };
    std::unique_ptr<Display> display;
    ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    auto make = [&](const PixelFormat& format, uint32_t width, uint32_t height) {
        SurfaceDesc desc = Offscreen(width, height);
        desc.flags |= DDSD_PIXELFORMAT;
        desc.pixelFormat = format;
        std::shared_ptr<Surface> surface;
        EXPECT_EQ(display->CreateSurface(desc, surface), DD_OK);
        return surface;
    };
    std::mt19937 random(41);
    for (const FormatCase& from : formats) {
        const FormatInfo sourceInfo = FormatInfo::Of(from.format);
        std::shared_ptr<Surface> source = make(from.format, 48, 16);
        ASSERT_TRUE(source);
        SurfaceDesc locked;
        ASSERT_EQ(source->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
        for (uint32_t y = 0; y < locked.height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x)
                sourceInfo.Write(row + x * sourceInfo.bytesPerPixel, random());
        }
        ASSERT_EQ(source->Unlock(), DD_OK);

        for (const FormatCase& to : formats) {
            if (to.format == from.format)
                continue;
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            const FormatInfo destInfo = FormatInfo::Of(to.format);
            for (const Blit& blit : blits) {
                SCOPED_TRACE(blit.name);
                std::shared_ptr<Surface> dest = make(to.format, 56, 16);
                // The same blit in the source's own format says which source
                // pixel lands where.
                std::shared_ptr<Surface> mapped = make(from.format, 56, 16);
                ASSERT_TRUE(dest && mapped);
                ASSERT_EQ(mapped->Blt(&blit.dest, source.get(), &blit.source, DDBLT_WAIT, nullptr), DD_OK);
                ASSERT_EQ(dest->Blt(&blit.dest, source.get(), &blit.source, DDBLT_WAIT, nullptr), DD_OK);

                const std::vector<uint8_t> pixels = RawBytes(*mapped);
                std::vector<uint8_t> expected(static_cast<size_t>(56) * 16 * destInfo.bytesPerPixel, 0);
                for (int32_t y = blit.dest.top; y < blit.dest.bottom; ++y) {
                    for (int32_t x = blit.dest.left; x < blit.dest.right; ++x) {
                        const size_t at = static_cast<size_t>(y) * 56 + static_cast<size_t>(x);
                        const uint32_t raw = sourceInfo.Read(pixels.data() + at * sourceInfo.bytesPerPixel);
                        destInfo.Write(expected.data() + at * destInfo.bytesPerPixel,
                                       destInfo.FromArgb(sourceInfo.ToArgb(raw)));
                    }
                }
                ASSERT_EQ(RawBytes(*dest), expected);
            }
        }
    }
}

// The surface's pixels, one 0xAARRGGBB word each, as a present shows them.
std::vector<uint32_t> Picture(Surface& surface, const Rect& area)
{
    SurfaceDesc desc;
    EXPECT_EQ(surface.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
    std::vector<uint32_t> pixels;
    const FormatInfo info = FormatInfo::Of(desc.pixelFormat);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * static_cast<size_t>(desc.pitch);
        for (int32_t x = area.left; x < area.right; ++x)
            pixels.push_back(info.ToArgb(info.Read(row + static_cast<size_t>(x) * info.bytesPerPixel)) | 0xFF000000u);
    }
    EXPECT_EQ(surface.Unlock(), DD_OK);
    return pixels;
}

// Blits onto the primary in every desktop format: plain, partly outside the
// window, stretched, colour-keyed and from the primary itself. The primary
// must then hold what the same blit writes onto an off-screen surface of
// its size, and the window must show the primary's client area.
TEST_F(DisplayPresentTest, BlitsOntoThePrimaryShowWhatTheyWrite)
{
    struct Blit {
        const char* name;
        Rect destination;   // on the screen
        std::optional<Rect> source;
        bool keyed;
        bool fromPrimary;
    };
    const Blit blits[] = {
        { "plain", Rect::FromSize(100, 100, 200, 150), std::nullopt, false, false },
        { "partly outside", Rect::FromSize(40, 170, 200, 150), std::nullopt, false, false },
        { "stretched", Rect::FromSize(110, 95, 173, 61), Rect::FromSize(3, 5, 90, 140), false, false },
        { "keyed", Rect::FromSize(100, 100, 200, 150), std::nullopt, true, false },
        { "within the primary", Rect::FromSize(107, 103, 150, 120), Rect::FromSize(100, 100, 150, 120), false, true },
    };
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        driver->SetDesktopFormat(c.format);
        Windowed screen;
        ASSERT_NO_FATAL_FAILURE(OpenWindowed(screen));
        auto& [display, primary, mirror, draw, clipper] = screen;
        ASSERT_EQ(mirror->SetClipper(clipper), DD_OK);

        std::mt19937 random(5);
        SurfaceDesc locked;
        ASSERT_EQ(draw->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
        const uint32_t bpp = locked.pixelFormat.BytesPerPixel();
        for (uint32_t y = 0; y < locked.height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x)
                WriteArgbPixel(locked.pixelFormat, row + x * bpp, (x + y) % 7 == 0 ? 0xFF000000u : random());
        }
        ASSERT_EQ(draw->Unlock(), DD_OK);
        ColorKey black { 0, 0 };
        ASSERT_EQ(draw->SetColorKey(DDCKEY_SRCBLT, &black), DD_OK);

        for (const Blit& blit : blits) {
            SCOPED_TRACE(blit.name);
            Surface* source = blit.fromPrimary ? primary.get() : draw.get();
            Surface* sourceMirror = blit.fromPrimary ? mirror.get() : draw.get();
            const Rect* sourceRect = blit.source ? &*blit.source : nullptr;
            const uint32_t flags = DDBLT_WAIT | (blit.keyed ? DDBLT_KEYSRC : 0u);
            ASSERT_EQ(mirror->Blt(&blit.destination, sourceMirror, sourceRect, flags, nullptr), DD_OK);
            ASSERT_EQ(primary->Blt(&blit.destination, source, sourceRect, flags, nullptr), DD_OK);
            const Rect whole { 0, 0, 360, 280 };
            ASSERT_EQ(Picture(*primary, whole), Picture(*mirror, whole));
            const Rect client = Rect::FromSize(100, 100, 200, 150);
            std::vector<uint32_t> shown = driver->PresentedPixels();
            ASSERT_EQ(driver->PresentedSize(), (Size { 200, 150 }));
            ASSERT_EQ(shown, Picture(*primary, client));
        }
    }
}

// A blit onto the primary from another thread is not presented, yet the
// primary holds its pixels at once; the next present shows them.
TEST_F(DisplayPresentTest, BlitsOffThePresentThreadWriteAtOnce)
{
    std::unique_ptr<Display> display;
    ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    SurfaceDesc primaryDesc;
    primaryDesc.flags = DDSD_CAPS;
    primaryDesc.caps = DDSCAPS_PRIMARYSURFACE;
    std::shared_ptr<Surface> primary, draw;
    ASSERT_EQ(display->CreateSurface(primaryDesc, primary), DD_OK);
    ASSERT_EQ(display->CreateSurface(Offscreen(200, 150), draw), DD_OK);
    BltFx fx;
    fx.fillColor = 0x00336699;
    ASSERT_EQ(draw->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const Rect client = Rect::FromSize(100, 100, 200, 150);
    std::thread other([&] { EXPECT_EQ(primary->BltFast(100, 100, draw.get(), nullptr, 0), DD_OK); });
    other.join();
    EXPECT_EQ(driver->PresentCount(), 0u);
    EXPECT_EQ(Picture(*primary, client), std::vector<uint32_t>(200 * 150, 0xFF336699u));
    const Rect corner = Rect::FromSize(100, 100, 1, 1);
    ASSERT_EQ(primary->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(driver->PresentedPixels(), std::vector<uint32_t>(200 * 150, 0xFF336699u));
}

// Two dozen small parts scattered over the client area, as a frame at
// rest changes.
std::vector<Rect> ScatteredParts()
{
    std::vector<Rect> parts;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 6; ++column)
            parts.push_back(Rect::FromSize(103 + column * 33, 104 + row * 37, 9 + column, 7 + row));
    }
    return parts;
}

// Parts of a blit onto the primary, and the changed parts told to a flip:
// the primary holds, and the window shows, the whole blit's pixels within
// the parts and what it showed before elsewhere; a present writes only the
// parts into the window, and with no part it writes nothing. Plain,
// stretched and in two dozen parts, and a flip in 16 bits.
TEST_F(DisplayPresentTest, PartsOfABlitAndOfAFlipAreAllThatIsShown)
{
    struct Case {
        const char* name;
        Rect destination;   // on the screen
        Rect source;
        std::vector<Rect> parts;
    };
    const Case cases[] = {
        { "plain", Rect::FromSize(100, 100, 200, 150), Rect::FromSize(0, 0, 200, 150),
          { Rect::FromSize(110, 105, 30, 20), Rect::FromSize(250, 200, 60, 90) } },
        { "stretched", Rect::FromSize(100, 100, 200, 150), Rect::FromSize(7, 3, 131, 97),
          { Rect::FromSize(101, 140, 17, 9), Rect::FromSize(180, 100, 5, 150) } },
        { "none", Rect::FromSize(100, 100, 200, 150), Rect::FromSize(0, 0, 200, 150), {} },
        { "two dozen", Rect::FromSize(100, 100, 200, 150), Rect::FromSize(0, 0, 200, 150), ScatteredParts() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Windowed screen;
        ASSERT_NO_FATAL_FAILURE(OpenWindowed(screen));
        auto& [display, primary, mirror, draw, clipper] = screen;
        BltFx fx;
        fx.fillColor = 0x00102030;
        ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        ASSERT_EQ(mirror->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        std::mt19937 random(3);
        SurfaceDesc locked;
        ASSERT_EQ(draw->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
        for (uint32_t y = 0; y < locked.height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x)
                WriteArgbPixel(locked.pixelFormat, row + x * 4, random());
        }
        ASSERT_EQ(draw->Unlock(), DD_OK);
        // The mirror takes the whole blit, then keeps it only within the
        // parts, as far as they lie in the window.
        const Rect client = Rect::FromSize(100, 100, 200, 150);
        std::shared_ptr<Surface> whole;
        ASSERT_EQ(display->CreateSurface(Offscreen(360, 280), whole), DD_OK);
        ASSERT_EQ(whole->Blt(&c.destination, draw.get(), &c.source, DDBLT_WAIT, nullptr), DD_OK);
        uint64_t area = 0;
        for (const Rect& part : c.parts) {
            const Rect inside = part.Intersect(client);
            ASSERT_EQ(mirror->Blt(&inside, whole.get(), &inside, DDBLT_WAIT, nullptr), DD_OK);
            area += static_cast<uint64_t>(inside.Width()) * static_cast<uint64_t>(inside.Height());
        }

        const uint32_t presents = driver->PresentCount();
        const uint64_t written = driver->PresentedPixelCount();
        ASSERT_EQ(primary->BltParts(&c.destination, draw.get(), &c.source, DDBLT_WAIT, c.parts), DD_OK);
        EXPECT_EQ(driver->PresentCount(), presents + 1);
        EXPECT_EQ(driver->PresentedPixelCount() - written, area);
        EXPECT_EQ(Picture(*primary, client), Picture(*mirror, client));
        EXPECT_EQ(driver->PresentedPixels(), Picture(*mirror, client));
    }

    // Full screen: the back buffer is filled anew, the flip told that only
    // a corner changed; the window shows the new front there and the old one
    // elsewhere (no part of the screen being held anywhere else).
    driver->SetDesktopSize(Size { 160, 120 });
    std::unique_ptr<Display> display;
    ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(display->SetDisplayMode(160, 120, 16, 0, 0), DD_OK);
    SurfaceDesc flipping;
    flipping.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    flipping.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    flipping.backBufferCount = 1;
    std::shared_ptr<Surface> primary, back;
    ASSERT_EQ(display->CreateSurface(flipping, primary), DD_OK);
    ASSERT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
    BltFx red;
    red.fillColor = 0xF800;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &red), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    BltFx blue;
    blue.fillColor = 0x001F;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &blue), DD_OK);
    const uint64_t written = driver->PresentedPixelCount();
    const Rect corner[] = { Rect::FromSize(0, 0, 20, 10) };
    ASSERT_EQ(primary->FlipChanged(nullptr, DDFLIP_WAIT, corner), DD_OK);
    EXPECT_EQ(driver->PresentedPixelCount() - written, 200u);
    const std::vector<uint32_t> shown = driver->PresentedPixels();
    EXPECT_EQ(shown[5 * 160 + 19], 0xFF0000FFu);
    EXPECT_EQ(shown[5 * 160 + 20], 0xFFFF0000u);
    EXPECT_EQ(shown[10 * 160 + 0], 0xFFFF0000u);
}

} // namespace
