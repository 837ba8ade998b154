// The display service on its memory backend: surfaces, formats, blits,
// presenting, modes and failure injection.

#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// A 32-bit XRGB value of the test pattern at (x, y).
uint32_t Pattern(int x, int y) { return 0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 | static_cast<uint32_t>((y * 5) & 0xFF) << 8 | 0x40u; }

// Writes the pattern (converted to the surface's format) into a surface.
void FillPattern(Surface& surface)
{
    // The lock fills desc with the size, pitch, pixel format and memory address, so the caller
    // needs to know nothing about the surface beforehand. The ASSERT macros return from this
    // helper only; the calling test runs on after a failure here.
    SurfaceDesc desc;
    ASSERT_EQ(surface.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
    const uint32_t bpp = desc.pixelFormat.BytesPerPixel();
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are stepped by pitch, since a row may be padded beyond width times bytes per pixel.
        // At 1023 pixels of 16 bits, for example, the pixels take 2046 bytes but the pitch is
        // 2048.
        uint8_t* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * static_cast<size_t>(desc.pitch);
        for (uint32_t x = 0; x < desc.width; ++x)
            WriteArgbPixel(desc.pixelFormat, row + x * bpp, Pattern(static_cast<int>(x), static_cast<int>(y)));
    }
    // Blits from a surface that is still locked are refused with DDERR_SURFACEBUSY, so the lock
    // must be given back before the tests use the pattern.
    ASSERT_EQ(surface.Unlock(), DD_OK);
}

// Reads one pixel as 32-bit ARGB whatever the surface's format. A format without alpha reads back
// as opaque, so a zeroed XRGB pixel gives 0xFF000000. It takes a lock of its own, so the surface
// must be neither locked nor lost. EXPECT is used because ASSERT needs a function that returns
// void.
uint32_t PixelAt(Surface& surface, int x, int y)
{
    SurfaceDesc desc;
    EXPECT_EQ(surface.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
    const uint8_t* pixel = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * static_cast<size_t>(desc.pitch) +
        static_cast<size_t>(x) * desc.pixelFormat.BytesPerPixel();
    const uint32_t value = ReadPixelAsArgb(desc.pixelFormat, pixel);
    EXPECT_EQ(surface.Unlock(), DD_OK);
    return value;
}

// Returns the stored bits without conversion, for checks where expanding to ARGB would hide a
// difference, such as the unused top byte of an XRGB pixel or the exact 16 bits of a 565 one.
uint32_t RawAt(Surface& surface, int x, int y)
{
    SurfaceDesc desc;
    EXPECT_EQ(surface.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
    const uint8_t* pixel = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * static_cast<size_t>(desc.pitch) +
        static_cast<size_t>(x) * desc.pixelFormat.BytesPerPixel();
    // Must start at zero: only 2 bytes are copied for a 16-bit format and 3 for a 24-bit one, and
    // the bytes above them have to read as 0. The copy lands in the low bytes, which assumes a
    // little-endian machine.
    uint32_t value = 0;
    std::memcpy(&value, pixel, desc.pixelFormat.BytesPerPixel());
    EXPECT_EQ(surface.Unlock(), DD_OK);
    return value;
}

// Leaves DDSD_PIXELFORMAT unset, so the surface takes the display's format; tests that want
// another one set the flag and the format themselves. The default caps ask for system memory,
// which does not count against the driver's video memory.
SurfaceDesc OffscreenDesc(uint32_t width, uint32_t height, uint32_t caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY)
{
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.caps = caps;
    desc.width = width;
    desc.height = height;
    return desc;
}

// Gives no width or height: a primary surface takes its size from the current display mode.
SurfaceDesc PrimaryDesc()
{
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS;
    desc.caps = DDSCAPS_PRIMARYSURFACE;
    return desc;
}

// A primary with one back buffer attached. Creating it needs the exclusive cooperative level; at
// DDSCL_NORMAL it is refused with DDERR_NOEXCLUSIVEMODE.
SurfaceDesc FlippingPrimaryDesc()
{
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.backBufferCount = 1;
    return desc;
}

// Builds a fresh window system, memory driver, 320x240 window and display for each test. No
// cooperative level is set and no surface exists until the test asks for them, either step by step
// or through SetUpWindowed.
class DisplayTest : public ::testing::Test {
public:
    // Besides running before each test, this is called by hand in FailureInjectionReachesEveryCall
    // to start again with a new driver, so it must stay able to replace objects from an earlier
    // run.
    void SetUp() override
    {
        windows = TestWindowSystem::Create();
        driver = MemoryDisplayDriver::Create();
        WindowDesc desc;
        desc.clientWidth = 320;
        desc.clientHeight = 240;
        // The position is that of the window's outer corner. The client area starts 1 pixel
        // further right and 31 further down, which gives the round (100, 100) that the destination
        // rectangles in the tests build on.
        desc.position = Point { 99, 69 };   // client at (100, 100)
        window = windows->CreateWindow(desc);
        ASSERT_EQ(driver->CreateDisplay(display), DD_OK);
    }

    // The windowed set-up of the display code: primary, draw surface and a
    // clipper with the window.
    void SetUpWindowed(uint32_t drawWidth = 320, uint32_t drawHeight = 240)
    {
        // The level has to come first: without one, creating the primary returns
        // DDERR_NOCOOPERATIVELEVELSET.
        ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(display->CreateSurface(PrimaryDesc(), primary), DD_OK);
        ASSERT_EQ(display->CreateSurface(OffscreenDesc(drawWidth, drawHeight), draw), DD_OK);
        // This local pointer ends with the function, yet the clipper goes on limiting blits to the
        // primary afterwards, so callers need not hold on to it.
        std::shared_ptr<Clipper> clipper;
        ASSERT_EQ(display->CreateClipper(0, clipper), DD_OK);
        ASSERT_EQ(clipper->SetHWnd(0, window.get()), DD_OK);
        ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    }

    // The order of these members matters, because they are destroyed from last to first: surfaces,
    // then the display, the window, the driver and the window system, with the clock outliving
    // them. A new member belongs after whatever it depends on.
    ScopedFakeClock clock;
    std::unique_ptr<TestWindowSystem> windows;
    std::unique_ptr<MemoryDisplayDriver> driver;
    std::unique_ptr<Window> window;
    std::unique_ptr<Display> display;
    std::shared_ptr<Surface> primary;
    std::shared_ptr<Surface> draw;
};

} // namespace

TEST(PixelFormatTest, ReadAndWriteThroughMasks)
{
    // Here raw is the value expected in memory and readBack the ARGB value after reading it again.
    // In 565, 0xFF0F0F0F keeps the top 5, 6 and 5 bits of its channels, 1, 3 and 1, so raw is 1 <<
    // 11 | 3 << 5 | 1 = 0x0861. Reading widens these to 0x08, 0x0C and 0x08. A full channel must
    // widen to 0xFF, not 0xF8, which the white, red and green rows check.
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t argb;
        uint32_t raw;
        uint32_t readBack;
    } cases[] = {
        { "xrgb", PixelFormatXrgb8888, 0xFF123456, 0x00123456, 0xFF123456 },
        { "xbgr", PixelFormatXbgr8888, 0xFF123456, 0x00563412, 0xFF123456 },
        { "565 white", PixelFormatRgb565, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF },
        { "565 red", PixelFormatRgb565, 0xFFFF0000, 0xF800, 0xFFFF0000 },
        { "565 low bits dropped", PixelFormatRgb565, 0xFF0F0F0F, 0x0861, 0xFF080C08 },
        { "555 green", PixelFormatRgb555, 0xFF00FF00, 0x03E0, 0xFF00FF00 },
        { "888", PixelFormatRgb888, 0xFFABCDEF, 0xABCDEF, 0xFFABCDEF },
        { "argb keeps alpha", PixelFormatArgb8888, 0x80102030, 0x80102030, 0x80102030 },
        { "4444", PixelFormatArgb4444, 0xF0F0A050, 0xFFA5, 0xFFFFAA55 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes hold a pixel of the widest format here. For narrower ones only BytesPerPixel
        // bytes are compared below.
        uint8_t pixel[4] = {};
        WriteArgbPixel(c.format, pixel, c.argb);
        uint32_t raw = 0;
        std::memcpy(&raw, pixel, c.format.BytesPerPixel());
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(ReadPixelAsArgb(c.format, pixel), c.readBack);
    }
}

TEST_F(DisplayTest, WindowedPresentShowsTheClientArea)
{
    SetUpWindowed();
    SurfaceDesc mode;
    ASSERT_EQ(display->GetDisplayMode(mode), DD_OK);
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.pixelFormat, PixelFormatXrgb8888);
    SurfaceDesc primaryDesc;
    ASSERT_EQ(primary->GetSurfaceDesc(primaryDesc), DD_OK);
    EXPECT_EQ(primaryDesc.width, 1024u);   // the whole desktop
    EXPECT_EQ(primaryDesc.height, 768u);

    FillPattern(*draw);
    // A primary covers the desktop, so rectangles on it are in screen coordinates, and the client
    // origin has to be translated before it can serve as a blit destination.
    const Point origin = window->ClientToScreen(Point { 0, 0 });
    ASSERT_EQ(origin, (Point { 100, 100 }));
    const Rect destination = Rect::FromSize(origin.x, origin.y, 320, 240);
    EXPECT_EQ(driver->PresentCount(), 0u);
    // In windowed mode a blit to the primary from this thread presents at once, without a separate
    // call; the count going from 0 to 1 shows it.
    ASSERT_EQ(primary->Blt(&destination, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(driver->PresentCount(), 1u);
    // What is presented is the window's client area, not the 1024x768 desktop, so pixel (x, y) of
    // it is found at y * 320 + x.
    ASSERT_EQ(driver->PresentedSize(), (Size { 320, 240 }));
    const std::vector<uint32_t> shown = driver->PresentedPixels();
    // Steps of 17 and 13 sample 15 rows of 25 pixels, 375 in place of 76,800, while still touching
    // places across the whole area.
    for (int y = 0; y < 240; y += 17) {
        for (int x = 0; x < 320; x += 13)
            ASSERT_EQ(shown[static_cast<size_t>(y * 320 + x)], Pattern(x, y)) << x << "," << y;
    }
}

TEST_F(DisplayTest, ClipperLimitsBlitsToTheWindow)
{
    SetUpWindowed();
    FillPattern(*draw);
    // Half of it lies left of the client area.
    const Rect destination = Rect::FromSize(100 - 160, 100, 320, 240);
    ASSERT_EQ(primary->Blt(&destination, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The destination starts at x = -60 and is cut off at the client edge, x = 100. Clipping must
    // move the source along by the same 160 pixels, so the first visible pixel comes from source
    // column 160 and not from column 0.
    EXPECT_EQ(PixelAt(*primary, 100, 100), Pattern(160, 0));
    // Column 99 is inside the primary but left of the client area, so it keeps the zero it was
    // created with, read back as opaque black.
    EXPECT_EQ(PixelAt(*primary, 99, 100), 0xFF000000u);   // outside: untouched
    // Without a clipper a rectangle outside the surface is refused.
    std::shared_ptr<Surface> other;
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(64, 64), other), DD_OK);
    const Rect outside = Rect::FromSize(-1, 0, 10, 10);
    EXPECT_EQ(other->Blt(&outside, draw.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    // Destroys the window while the clipper is still attached to the primary.
    window.reset();
    // The clipper no longer knows the window; blits still work.
    EXPECT_EQ(primary->Blt(nullptr, other.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(DisplayTest, EveryDesktopFormatMakesItsPrimary)
{
    struct Case {
        const char* name;
        PixelFormat format;
    } cases[] = {
        { "xrgb", PixelFormatXrgb8888 }, { "xbgr", PixelFormatXbgr8888 }, { "565", PixelFormatRgb565 },
        { "555", PixelFormatRgb555 },    { "24-bit", PixelFormatRgb888 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to precede CreateDisplay, as it is the new display that is checked for the format.
        // The fixture's own display was made earlier and plays no part here.
        driver->SetDesktopFormat(c.format);
        // The display and its surfaces are local to the pass, so each format starts with no
        // primary left over from the one before.
        std::unique_ptr<Display> object;
        ASSERT_EQ(driver->CreateDisplay(object), DD_OK);
        ASSERT_EQ(object->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
        std::shared_ptr<Surface> front;
        ASSERT_EQ(object->CreateSurface(PrimaryDesc(), front), DD_OK);
        PixelFormat format;
        ASSERT_EQ(front->GetPixelFormat(format), DD_OK);
        EXPECT_EQ(format, c.format);
        // Off-screen surfaces take the display's format unless told otherwise.
        std::shared_ptr<Surface> offscreen;
        ASSERT_EQ(object->CreateSurface(OffscreenDesc(33, 7), offscreen), DD_OK);
        SurfaceDesc desc;
        ASSERT_EQ(offscreen->GetSurfaceDesc(desc), DD_OK);
        EXPECT_EQ(desc.pixelFormat, c.format);
        // A width of 33 makes the padding visible: the pixels of a row take 132, 99 or 66 bytes at
        // 32, 24 and 16 bits, and none of these is a multiple of 16.
        EXPECT_EQ(desc.pitch % 16, 0);
        EXPECT_GE(static_cast<uint32_t>(desc.pitch), 33 * c.format.BytesPerPixel());
        // Presenting converts to 32-bit.
        FillPattern(*offscreen);
        const Rect destination = Rect::FromSize(100, 100, 33, 7);
        ASSERT_EQ(front->Blt(&destination, offscreen.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        std::vector<uint32_t> shown = driver->PresentedPixels();
        // The expected value goes through the format and back, because 16-bit formats drop low
        // bits. Pattern(5, 3) has red 35 and green 15; in 565 only 35 >> 3 = 4 and 15 >> 2 = 3
        // survive, so comparing with the pattern itself would fail.
        const uint32_t expected = ReadPixelAsArgb(c.format, [&] {
            // Static so that the pointer the lambda returns stays valid after it has ended.
            static uint8_t pixel[4];
            WriteArgbPixel(c.format, pixel, Pattern(5, 3));
            return pixel;
        }());
        // Index 965 is client pixel (5, 3): the shown image is as wide as the client area, 320,
        // although the blit covered only 33 columns.
        EXPECT_EQ(shown[static_cast<size_t>(3 * 320 + 5)], expected);
    }
}

TEST_F(DisplayTest, LockGivesPitchAndRectangleStart)
{
    SetUpWindowed();
    // An odd width in a 16-bit format is chosen so that the row does not fill its pitch: 1023 * 2
    // = 2046 bytes, rounded up to 2048.
    SurfaceDesc request = OffscreenDesc(1023, 10);
    request.flags |= DDSD_PIXELFORMAT;
    request.pixelFormat = PixelFormatRgb565;
    std::shared_ptr<Surface> surface;
    ASSERT_EQ(display->CreateSurface(request, surface), DD_OK);
    SurfaceDesc whole;
    ASSERT_EQ(surface->Lock(nullptr, whole, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(whole.pitch, 2048);
    EXPECT_EQ(whole.width, 1023u);
    // The flag marks the surface address in the descriptor as filled in.
    EXPECT_TRUE(whole.flags & DDSD_LPSURFACE);
    ASSERT_EQ(surface->Unlock(), DD_OK);
    const Rect part = Rect::FromSize(4, 2, 10, 3);
    SurfaceDesc partDesc;
    ASSERT_EQ(surface->Lock(&part, partDesc, DDLOCK_WAIT), DD_OK);
    // Locking a rectangle gives the address of its top left pixel, here 2 rows and 4 pixels in: 2
    // * 2048 + 4 * 2 = 4104 bytes. Rows are still the whole surface's pitch apart. The comparison
    // also relies on the memory staying in place between locks.
    EXPECT_EQ(static_cast<uint8_t*>(partDesc.surface), static_cast<uint8_t*>(whole.surface) + 2 * 2048 + 4 * 2);
    // One lock at a time; blits wait for the unlock.
    SurfaceDesc again;
    // Returns at once in spite of DDLOCK_WAIT. Waiting for a lock held by the same thread would
    // never end.
    EXPECT_EQ(surface->Lock(nullptr, again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    EXPECT_EQ(primary->Blt(nullptr, surface.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(surface->Unlock(), DD_OK);
    // The refused lock and blit above left nothing to undo, so a single unlock was enough and
    // another one has nothing to release.
    EXPECT_EQ(surface->Unlock(), DDERR_NOTLOCKED);
    // Columns 1020 to 1023 are asked for, but the last one is 1022. A rectangle one pixel too wide
    // is refused rather than cut down.
    const Rect outside = Rect::FromSize(1020, 0, 4, 1);
    EXPECT_EQ(surface->Lock(&outside, again, DDLOCK_WAIT), DDERR_INVALIDRECT);
}

TEST_F(DisplayTest, ColourKeySkipsKeyedPixels)
{
    SetUpWindowed();
    std::shared_ptr<Surface> source;
    std::shared_ptr<Surface> target;
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(4, 1), source), DD_OK);
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(4, 1), target), DD_OK);
    {
        SurfaceDesc desc;
        ASSERT_EQ(source->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
        // Raw XRGB values in the default desktop format, with zero top bytes. Pixels 1 and 3 carry
        // the colour that becomes the key.
        const uint32_t values[4] = { 0x112233, 0xFF00FF, 0x445566, 0xFF00FF };
        std::memcpy(desc.surface, values, sizeof values);
        ASSERT_EQ(source->Unlock(), DD_OK);
        ASSERT_EQ(target->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
        // Fills the 4 pixels of 4 bytes, top bytes included, so a skipped pixel reads as
        // 0x77777777, a value that no copied source pixel has.
        std::memset(desc.surface, 0x77, 16);
        ASSERT_EQ(target->Unlock(), DD_OK);
    }
    ColorKey key;
    EXPECT_EQ(source->GetColorKey(DDCKEY_SRCBLT, key), DDERR_NOCOLORKEY);
    // As in DirectDraw, a key is a range from a low to a high value; equal ends pick out a single
    // colour. The values are in the surface's own format, without alpha.
    key = ColorKey { 0xFF00FF, 0xFF00FF };
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    ASSERT_EQ(target->BltFast(0, 0, source.get(), nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(RawAt(*target, 0, 0), 0x112233u);
    EXPECT_EQ(RawAt(*target, 1, 0), 0x77777777u);
    EXPECT_EQ(RawAt(*target, 2, 0), 0x445566u);
    EXPECT_EQ(RawAt(*target, 3, 0), 0x77777777u);
    // Blt with the key, then without it.
    const Rect left = Rect::FromSize(0, 0, 2, 1);
    // A null destination and a null source rectangle stand for the whole surfaces, both 4x1, so
    // nothing is stretched.
    ASSERT_EQ(target->Blt(nullptr, source.get(), nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(RawAt(*target, 3, 0), 0x77777777u);
    // The key is still set on the source, but without DDBLT_KEYSRC it has no effect, so the keyed
    // colour is now copied like the others.
    ASSERT_EQ(target->Blt(&left, source.get(), &left, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(RawAt(*target, 1, 0), 0xFF00FFu);
    // BltFast never clips.
    EXPECT_EQ(target->BltFast(1, 0, source.get(), nullptr, 0), DDERR_INVALIDRECT);
}

TEST_F(DisplayTest, StretchingColourFillAndConversion)
{
    SetUpWindowed();
    std::shared_ptr<Surface> small;
    std::shared_ptr<Surface> large;
    // The source takes the display's 32-bit format and the target is 565, so the one blit below
    // has to stretch and convert together.
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(2, 2), small), DD_OK);
    SurfaceDesc request = OffscreenDesc(4, 4);
    request.flags |= DDSD_PIXELFORMAT;
    request.pixelFormat = PixelFormatRgb565;
    ASSERT_EQ(display->CreateSurface(request, large), DD_OK);
    {
        SurfaceDesc desc;
        ASSERT_EQ(small->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
        uint32_t* row0 = static_cast<uint32_t*>(desc.surface);
        // The second row is reached through the pitch in bytes. Two pixels take 8 bytes, but the
        // next row need not follow directly after them.
        uint32_t* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.surface) + desc.pitch);
        row0[0] = 0xFF0000;
        row0[1] = 0x00FF00;
        row1[0] = 0x0000FF;
        row1[1] = 0xFFFFFF;
        ASSERT_EQ(small->Unlock(), DD_OK);
    }
    // Doubling 2x2 to 4x4 takes the nearest source pixel without blending: target (1, 1) comes
    // from source (0, 0), red, and (0, 3) from (0, 1), blue. Each source pixel becomes a 2x2 block
    // of its exact 565 value.
    ASSERT_EQ(large->Blt(nullptr, small.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(RawAt(*large, 0, 0), 0xF800u);
    EXPECT_EQ(RawAt(*large, 1, 1), 0xF800u);
    EXPECT_EQ(RawAt(*large, 2, 0), 0x07E0u);
    EXPECT_EQ(RawAt(*large, 0, 3), 0x001Fu);
    EXPECT_EQ(RawAt(*large, 3, 3), 0xFFFFu);

    BltFx fx;
    // A fill colour is in the raw format of the target and is not converted from ARGB, so the same
    // 16 bits must come back from memory.
    fx.fillColor = 0x1234;
    const Rect corner = Rect::FromSize(3, 3, 1, 1);
    ASSERT_EQ(large->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(RawAt(*large, 3, 3), 0x1234u);
    // The neighbours show that the fill stayed inside its one-pixel rectangle.
    EXPECT_EQ(RawAt(*large, 2, 3), 0xFFFFu);
    EXPECT_EQ(RawAt(*large, 1, 3), 0x001Fu);
    EXPECT_EQ(large->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);

    // A blit within one surface that overlaps itself.
    const Rect from = Rect::FromSize(0, 0, 3, 1);
    // Row 0 holds F800 F800 07E0 07E0, and its first three pixels move one to the right. The
    // result must be as if the source had been read in full first: pixel 3 gets 07E0. A plain copy
    // from left to right would have overwritten pixel 2 by then and put F800 there.
    ASSERT_EQ(large->BltFast(1, 0, large.get(), &from, 0), DD_OK);
    EXPECT_EQ(RawAt(*large, 1, 0), 0xF800u);
    EXPECT_EQ(RawAt(*large, 3, 0), 0x07E0u);
}

// Bad blits: a blit of parts answers as the whole blit does, except where
// it differs on purpose (it takes no fill, refused before its rectangles
// are looked at, and its destination may reach past the surface). Rows
// with two faults show which is found first.
TEST_F(DisplayTest, BlitsAndBlitsOfPartsRefuseTheSameBadInputs)
{
    // Bits that can be combined, so that one row can set up two faults and show which answer wins.
    enum Fault : uint32_t {
        kDestinationLost = 1,
        kDestinationLocked = 2,
        kSourceLost = 4,
        kSourceLocked = 8,
        kNoSource = 16,
        kCallFails = 32,
    };
    // One row is run as both Blt and BltParts, with the result expected of each. Together the rows
    // fix the order of the checks: the injected failure, destination lost, destination locked, for
    // parts the fill flag, destination rectangle, missing source, source lost, source locked,
    // source rectangle. A change to that order shows up in the rows with two faults.
    struct Case {
        const char* name;
        uint32_t faults;
        Rect destination;
        Rect source;
        uint32_t flags;
        HRESULT blt;
        HRESULT bltParts;
    };
    // The good rectangles differ in size, 64x64 from 32x32, so the calls that get through are
    // stretching ones.
    const Rect whole = Rect::FromSize(0, 0, 64, 64);
    const Rect all = Rect::FromSize(0, 0, 32, 32);
    const Rect empty = Rect::FromSize(8, 8, 0, 4);
    const Case cases[] = {
        { "call fails", kCallFails, whole, all, 0, DDERR_GENERIC, DDERR_GENERIC },
        { "call fails, destination lost", kCallFails | kDestinationLost, whole, all, 0, DDERR_GENERIC, DDERR_GENERIC },
        { "destination lost", kDestinationLost, whole, all, 0, DDERR_SURFACELOST, DDERR_SURFACELOST },
        { "destination locked", kDestinationLocked, whole, all, 0, DDERR_SURFACEBUSY, DDERR_SURFACEBUSY },
        { "destination locked and lost", kDestinationLocked | kDestinationLost, whole, all, 0, DDERR_SURFACELOST,
          DDERR_SURFACELOST },
        { "destination locked, its rectangle empty", kDestinationLocked, empty, all, 0, DDERR_SURFACEBUSY,
          DDERR_SURFACEBUSY },
        { "destination empty", 0, empty, all, 0, DDERR_INVALIDRECT, DDERR_INVALIDRECT },
        { "destination empty, no source", kNoSource, empty, all, 0, DDERR_INVALIDRECT, DDERR_INVALIDRECT },
        { "no source", kNoSource, whole, all, 0, DDERR_INVALIDPARAMS, DDERR_INVALIDPARAMS },
        { "source lost", kSourceLost, whole, all, 0, DDERR_SURFACELOST, DDERR_SURFACELOST },
        { "source locked", kSourceLocked, whole, all, 0, DDERR_SURFACEBUSY, DDERR_SURFACEBUSY },
        { "source locked and lost", kSourceLocked | kSourceLost, whole, all, 0, DDERR_SURFACELOST, DDERR_SURFACELOST },
        { "source locked, its rectangle past it", kSourceLocked, whole, Rect::FromSize(1, 0, 32, 32), 0,
          DDERR_SURFACEBUSY, DDERR_SURFACEBUSY },
        { "source rectangle past the source", 0, whole, Rect::FromSize(1, 0, 32, 32), 0, DDERR_INVALIDRECT,
          DDERR_INVALIDRECT },
        { "source rectangle empty", 0, whole, empty, 0, DDERR_INVALIDRECT, DDERR_INVALIDRECT },
        // Where the two differ.
        { "destination past the surface", 0, Rect::FromSize(-1, 0, 64, 64), all, 0, DDERR_INVALIDRECT, DD_OK },
        { "fill", kNoSource, whole, all, DDBLT_COLORFILL, DD_OK, DDERR_INVALIDPARAMS },
        { "fill, destination empty", kNoSource, empty, all, DDBLT_COLORFILL, DDERR_INVALIDRECT, DDERR_INVALIDPARAMS },
        { "fill, destination locked", kNoSource | kDestinationLocked, whole, all, DDBLT_COLORFILL, DDERR_SURFACEBUSY,
          DDERR_SURFACEBUSY },
    };
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    BltFx fx;
    fx.fillColor = 0x00123456;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool parts : { false, true }) {
            SCOPED_TRACE(parts ? "parts" : "whole");
            // New surfaces for each run, so that a lock or a loss from the run before cannot leak
            // into this one. Locks taken below are not given back; they go away with their
            // surface.
            std::shared_ptr<Surface> to;
            std::shared_ptr<Surface> from;
            ASSERT_EQ(display->CreateSurface(OffscreenDesc(64, 64), to), DD_OK);
            ASSERT_EQ(display->CreateSurface(OffscreenDesc(32, 32), from), DD_OK);
            SurfaceDesc desc;
            // Locks come before the loss below, because a lost surface refuses to be locked. In
            // this order a surface can be locked and lost at once.
            if (c.faults & kDestinationLocked) {
                ASSERT_EQ(to->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
            }
            if (c.faults & kSourceLocked) {
                ASSERT_EQ(from->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
            }
            if (c.faults & (kDestinationLost | kSourceLost)) {
                // The driver can only lose its surfaces together, so the one the row wants intact
                // is restored afterwards.
                driver->LoseSurfaces();
                if (!(c.faults & kDestinationLost)) {
                    ASSERT_EQ(to->Restore(), DD_OK);
                }
                if (!(c.faults & kSourceLost)) {
                    ASSERT_EQ(from->Restore(), DD_OK);
                }
            }
            if (c.faults & kCallFails)
                driver->SetFailure(DisplayCall::Blt, DDERR_GENERIC);
            Surface* source = (c.faults & kNoSource) ? nullptr : from.get();
            // The single part equals the destination rectangle, so both calls cover the same area
            // and their answers can be compared.
            const Rect partsList[] = { c.destination };
            // BltParts gets no BltFx, since it takes no fill; Blt gets one in every row, though it
            // matters only with DDBLT_COLORFILL. The injected failure is set for DisplayCall::Blt
            // and is expected from both calls.
            const HRESULT result = parts
                ? to->BltParts(&c.destination, source, &c.source, c.flags | DDBLT_WAIT, partsList)
                : to->Blt(&c.destination, source, &c.source, c.flags | DDBLT_WAIT, &fx);
            EXPECT_EQ(result, parts ? c.bltParts : c.blt);
            // The rule set above has no limit on its uses and would otherwise fail the blits of
            // the following rows.
            driver->ClearFailures();
        }
    }
}

TEST_F(DisplayTest, FullScreenFlippingChain)
{
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // The 16-bit mode gives 565 surfaces. The mode is set before the primary is created, because a
    // change of mode loses existing surfaces.
    ASSERT_EQ(display->SetDisplayMode(1024, 768, 16, 0, 0), DD_OK);
    ASSERT_EQ(display->CreateSurface(FlippingPrimaryDesc(), primary), DD_OK);
    PixelFormat format;
    ASSERT_EQ(primary->GetPixelFormat(format), DD_OK);
    EXPECT_EQ(format, PixelFormatRgb565);
    std::shared_ptr<Surface> back;
    // The back buffer is not created on its own: it comes with the primary and is fetched from it.
    ASSERT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
    uint32_t caps = 0;
    back->GetCaps(caps);
    EXPECT_TRUE(caps & DDSCAPS_BACKBUFFER);
    BltFx fx;
    // Pure red in raw 565 bits, shown below as 0xFFFF0000 once presenting has widened it to 32
    // bits.
    fx.fillColor = 0xF800;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(driver->PresentCount(), 0u);   // the back buffer is not on screen
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(driver->PresentCount(), 1u);
    // In full screen the whole mode is presented, not the window's 320x240 client area.
    EXPECT_EQ(driver->PresentedSize(), (Size { 1024, 768 }));
    EXPECT_EQ(driver->PresentedPixels()[500], 0xFFFF0000u);
    // A flip exchanges the contents behind the surface objects. The same back pointer now reads
    // the former front, which was never drawn to and is still zero.
    EXPECT_EQ(RawAt(*back, 0, 0), 0u);   // the old front is now behind
    // Only the front of a chain can be flipped.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    std::shared_ptr<Surface> offscreen;
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(8, 8), offscreen), DD_OK);
    // A surface given to Flip as the next front has to belong to the chain; this one is separate.
    EXPECT_EQ(primary->Flip(offscreen.get(), 0), DDERR_INVALIDPARAMS);
}

TEST_F(DisplayTest, DisplayModesAndCooperation)
{
    std::shared_ptr<Surface> surface;
    EXPECT_EQ(display->CreateSurface(PrimaryDesc(), surface), DDERR_NOCOOPERATIVELEVELSET);
    // Full screen has to be asked for together with the exclusive level, and the combination needs
    // a window.
    EXPECT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    EXPECT_EQ(display->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(display->SetDisplayMode(1024, 768, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(display->CreateSurface(FlippingPrimaryDesc(), surface), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // These three each miss the available modes in one respect: depth, size and refresh rate. A
    // rate of 0, used elsewhere in these tests, leaves the rate open, while 60 matches the default
    // one.
    EXPECT_EQ(display->SetDisplayMode(1024, 768, 24, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(display->SetDisplayMode(800, 600, 32, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(display->SetDisplayMode(1024, 768, 32, 75, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(display->SetDisplayMode(1024, 768, 32, 60, 0), DD_OK);

    // Another display object cannot take the exclusive level meanwhile.
    std::unique_ptr<Display> second;
    ASSERT_EQ(driver->CreateDisplay(second), DD_OK);
    EXPECT_EQ(second->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
              DDERR_EXCLUSIVEMODEALREADYSET);
    // Destroying the display object gives up its exclusive level, which lets the second one take
    // it right away.
    display.reset();
    EXPECT_EQ(second->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);

    // Replaces the list of modes that can be set. The desktop itself is not altered by this and
    // stays 1024x768 at 32 bits.
    driver->SetDisplayModes({ DisplayMode { 800, 600, 32, 0 }, DisplayMode { 800, 600, 16, 0 } });
    ASSERT_EQ(second->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    SurfaceDesc mode;
    ASSERT_EQ(second->GetDisplayMode(mode), DD_OK);
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.pixelFormat, PixelFormatRgb565);
    std::vector<DisplayMode> modes;
    ASSERT_EQ(second->EnumDisplayModes(modes), DD_OK);
    EXPECT_EQ(modes.size(), 2u);
    // Goes back to the desktop's mode, even though 1024x768 is no longer among the modes of the
    // list.
    ASSERT_EQ(second->RestoreDisplayMode(), DD_OK);
    ASSERT_EQ(second->GetDisplayMode(mode), DD_OK);
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.pixelFormat, PixelFormatXrgb8888);
}

TEST_F(DisplayTest, OnePrimaryAtATime)
{
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(display->CreateSurface(PrimaryDesc(), primary), DD_OK);
    std::shared_ptr<Surface> second;
    EXPECT_EQ(display->CreateSurface(PrimaryDesc(), second), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // Letting go of the last pointer destroys the primary and frees its place, so a new one can be
    // created at once.
    primary.reset();
    EXPECT_EQ(display->CreateSurface(PrimaryDesc(), second), DD_OK);
    SurfaceDesc sized = PrimaryDesc();
    sized.flags |= DDSD_WIDTH;
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(0, 5), second), DDERR_INVALIDPARAMS);
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(20000, 5), second), DDERR_TOOBIGSIZE);
    SurfaceDesc bad = OffscreenDesc(4, 4);
    bad.flags |= DDSD_PIXELFORMAT;
    // An 8-bit format with masks of 3, 3 and 2 bits. The masks do not overlap and are well formed;
    // it is the depth that is not supported.
    bad.pixelFormat = PixelFormat { DDPF_RGB, 8, 0xE0, 0x1C, 0x03, 0 };
    EXPECT_EQ(display->CreateSurface(bad, second), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DisplayTest, RefreshRateAndVerticalBlank)
{
    uint32_t hertz = 0;
    EXPECT_EQ(display->GetMonitorFrequency(hertz), DD_OK);
    EXPECT_EQ(hertz, 60u);
    // A rate of 0 stands for an unknown one: the query then fails and does not report 0 hertz.
    driver->SetRefreshRate(0);
    EXPECT_EQ(display->GetMonitorFrequency(hertz), DDERR_UNSUPPORTED);
    driver->SetRefreshRate(120);
    EXPECT_EQ(display->GetMonitorFrequency(hertz), DD_OK);
    EXPECT_EQ(hertz, 120u);
    const uint64_t before = NowNanoseconds();
    ASSERT_EQ(display->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN), DD_OK);
    const uint64_t after = NowNanoseconds();
    // Strictly later, so a wait that begins exactly on a blank has to go on to the next one.
    EXPECT_GT(after, before);
    // Blanks fall on multiples of the whole-number period, 1000000000 / 120 = 8333333 ns, counted
    // from the clock's zero. The division drops the remainder, and the driver has to do the same
    // for this to hold.
    EXPECT_EQ(after % (1000000000u / 120), 0u);
}

TEST_F(DisplayTest, LostSurfacesAndRestore)
{
    SetUpWindowed();
    EXPECT_EQ(draw->IsLost(), DD_OK);
    // Hits system-memory surfaces as well: draw was created with DDSCAPS_SYSTEMMEMORY and is lost
    // along with the primary.
    driver->LoseSurfaces();
    EXPECT_EQ(draw->IsLost(), DDERR_SURFACELOST);
    SurfaceDesc desc;
    EXPECT_EQ(draw->Lock(nullptr, desc, DDLOCK_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Blt(nullptr, draw.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    // Each surface is restored by itself. Only its use comes back for certain; nothing here counts
    // on the old pixels.
    EXPECT_EQ(draw->Restore(), DD_OK);
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(draw->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(draw->Unlock(), DD_OK);
}

TEST_F(DisplayTest, ModeChangeLosesSurfacesAndTheOldPrimaryCannotComeBack)
{
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(display->CreateSurface(PrimaryDesc(), primary), DD_OK);
    // The primary was made for 32 bits per pixel, so a change of depth alone, at the same size, is
    // enough to lose it.
    ASSERT_EQ(display->SetDisplayMode(1024, 768, 16, 0, 0), DD_OK);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    // Restoring cannot give a surface another format. After a mode change the primary has to be
    // released and created anew.
    EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
}

TEST_F(DisplayTest, VideoMemoryRunsOut)
{
    // One mebibyte in total, all of it free, which makes the sums below come out exactly.
    driver->SetVideoMemory(1u << 20, 1u << 20);
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    uint32_t total = 0;
    uint32_t free = 0;
    ASSERT_EQ(display->GetAvailableVidMem(DDSCAPS_VIDEOMEMORY, total, free), DD_OK);
    EXPECT_EQ(total, 1u << 20);
    EXPECT_EQ(free, 1u << 20);
    std::shared_ptr<Surface> first;
    std::shared_ptr<Surface> second;
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(256, 512, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), first), DD_OK);
    ASSERT_EQ(display->GetAvailableVidMem(DDSCAPS_VIDEOMEMORY, total, free), DD_OK);
    // The first surface takes 256 * 512 * 4 = 524288 bytes, half of the memory, with no padding as
    // its rows are already a multiple of 16 bytes.
    EXPECT_EQ(free, 1u << 19);
    // Needs 512 * 512 * 4 bytes, the full mebibyte, with only half of it left.
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(512, 512, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), second),
              DDERR_OUTOFVIDEOMEMORY);
    // System memory is not counted.
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(512, 512), second), DD_OK);
    // The memory is returned as soon as the last pointer is gone.
    first.reset();
    ASSERT_EQ(display->GetAvailableVidMem(DDSCAPS_VIDEOMEMORY, total, free), DD_OK);
    EXPECT_EQ(free, 1u << 20);
}

// Every call the display code makes can be made to fail with any code.
TEST_F(DisplayTest, FailureInjectionReachesEveryCall)
{
    // Each row holds the call to break, the code to inject and a function that prepares and then
    // makes that call. The function is given the fixture as a parameter because the loop rebuilds
    // its objects before each run, and it has to see the new ones.
    struct Case {
        DisplayCall call;
        HRESULT result;
        std::function<HRESULT(DisplayTest&)> make;
    } cases[] = {
        { DisplayCall::SetCooperativeLevel, DDERR_EXCLUSIVEMODEALREADYSET,
          [](DisplayTest& t) { return t.display->SetCooperativeLevel(t.window.get(), DDSCL_NORMAL); } },
        { DisplayCall::SetDisplayMode, DDERR_UNSUPPORTEDMODE,
          [](DisplayTest& t) {
              // Preparing steps run with the failure already set, so they must succeed. This also
              // shows that a rule for one call leaves the others alone.
              EXPECT_EQ(t.display->SetCooperativeLevel(t.window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
              return t.display->SetDisplayMode(1024, 768, 32, 0, 0);
          } },
        { DisplayCall::CreateSurface, DDERR_INVALIDPIXELFORMAT,
          [](DisplayTest& t) {
              EXPECT_EQ(t.display->SetCooperativeLevel(t.window.get(), DDSCL_NORMAL), DD_OK);
              return t.display->CreateSurface(PrimaryDesc(), t.primary);
          } },
        { DisplayCall::CreateClipper, DDERR_OUTOFMEMORY,
          [](DisplayTest& t) {
              std::shared_ptr<Clipper> clipper;
              return t.display->CreateClipper(0, clipper);
          } },
        { DisplayCall::GetMonitorFrequency, DDERR_UNSUPPORTED,
          [](DisplayTest& t) {
              uint32_t hertz;
              return t.display->GetMonitorFrequency(hertz);
          } },
        { DisplayCall::GetDisplayMode, DDERR_GENERIC,
          [](DisplayTest& t) {
              SurfaceDesc desc;
              return t.display->GetDisplayMode(desc);
          } },
        { DisplayCall::Lock, DDERR_SURFACEBUSY,
          [](DisplayTest& t) {
              t.SetUpWindowed();
              SurfaceDesc desc;
              return t.draw->Lock(nullptr, desc, DDLOCK_WAIT);
          } },
        { DisplayCall::Blt, DDERR_SURFACELOST,
          [](DisplayTest& t) {
              t.SetUpWindowed();
              return t.primary->Blt(nullptr, t.draw.get(), nullptr, DDBLT_WAIT, nullptr);
          } },
        { DisplayCall::Flip, DDERR_WASSTILLDRAWING,
          [](DisplayTest& t) {
              EXPECT_EQ(t.display->SetCooperativeLevel(t.window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
              EXPECT_EQ(t.display->CreateSurface(FlippingPrimaryDesc(), t.primary), DD_OK);
              return t.primary->Flip(nullptr, DDFLIP_WAIT);
          } },
        { DisplayCall::GetAttachedSurface, DDERR_NOTFOUND,
          [](DisplayTest& t) {
              EXPECT_EQ(t.display->SetCooperativeLevel(t.window.get(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
              EXPECT_EQ(t.display->CreateSurface(FlippingPrimaryDesc(), t.primary), DD_OK);
              std::shared_ptr<Surface> back;
              return t.primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, back);
          } },
        { DisplayCall::SetColorKey, DDERR_NOCOLORKEYHW,
          [](DisplayTest& t) {
              t.SetUpWindowed();
              ColorKey key;
              return t.draw->SetColorKey(DDCKEY_SRCBLT, &key);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        // The order is that of the fixture's destruction: surfaces, display, window. SetUp then
        // replaces the window system and the driver, and by that time nothing made by the old ones
        // may be left.
        primary.reset();
        draw.reset();
        display.reset();
        window.reset();
        SetUp();
        driver->SetFailure(c.call, c.result);
        EXPECT_EQ(c.make(*this), c.result);
        // Calls that are made to fail are counted too: in the first row the refused call is the
        // only one of its kind.
        EXPECT_GE(driver->CallCount(c.call), 1u);
        driver->ClearFailures();
    }
}

TEST_F(DisplayTest, CreatingTheDisplayCanFail)
{
    // The last argument limits how many times the rule applies, here once.
    driver->SetFailure(DisplayCall::CreateDisplay, DDERR_NODIRECTDRAWHW, 1);
    std::unique_ptr<Display> object;
    EXPECT_EQ(driver->CreateDisplay(object), DDERR_NODIRECTDRAWHW);
    EXPECT_FALSE(object);
    EXPECT_EQ(driver->CreateDisplay(object), DD_OK);   // once only
    EXPECT_TRUE(object);
}

TEST_F(DisplayTest, FailuresCanSkipCountAndMatchCaps)
{
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    // The primary succeeds, the next surface fails, then all is well again.
    driver->SetFailure(DisplayCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY, 1, 1);
    std::shared_ptr<Surface> a, b, c;
    // The rule above has a count of 1 and a skip of 1, so this call passes under the skip, the
    // next one uses up the count and the third is free again.
    EXPECT_EQ(display->CreateSurface(PrimaryDesc(), a), DD_OK);
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(8, 8), b), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(b);
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(8, 8), b), DD_OK);
    // Only system-memory surfaces (the cursor areas, the draw surface) fail.
    driver->SetFailure(DisplayCall::CreateSurface, DDERR_OUTOFMEMORY, -1, 0, DDSCAPS_SYSTEMMEMORY);
    // The rule asks for DDSCAPS_SYSTEMMEMORY, which this surface does not have, so it gets
    // through. With a count of -1 the rule does not wear out, and the two calls after this one
    // both fail.
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY), c), DD_OK);
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(8, 8), c), DDERR_OUTOFMEMORY);
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(8, 8), c), DDERR_OUTOFMEMORY);
    driver->ClearFailure(DisplayCall::CreateSurface);
    EXPECT_EQ(display->CreateSurface(OffscreenDesc(8, 8), c), DD_OK);
}

// Setting, replacing and clearing rules of some calls leaves the others'
// rules in force, and calls are counted whether a rule is set or not.
TEST_F(DisplayTest, FailureRulesStayApartWhenOthersAreCleared)
{
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    std::shared_ptr<Surface> surface;
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(8, 8), surface), DD_OK);
    SurfaceDesc desc;
    // Unlocks only after a successful lock. Without that, the next lock would answer
    // DDERR_SURFACEBUSY by itself, the same code that one of the rules below injects.
    auto lockOnce = [&] {
        const HRESULT result = surface->Lock(nullptr, desc, DDLOCK_WAIT);
        if (Succeeded(result))
            surface->Unlock();
        return result;
    };
    // Counts are compared with this starting value, so earlier locks do not matter.
    const uint32_t locksBefore = driver->CallCount(DisplayCall::Lock);
    EXPECT_EQ(lockOnce(), DD_OK);
    driver->SetFailure(DisplayCall::Lock, DDERR_SURFACELOST);
    driver->SetFailure(DisplayCall::Lock, DDERR_SURFACEBUSY);  // replaces the first
    driver->SetFailure(DisplayCall::CreateSurface, DDERR_OUTOFMEMORY);
    driver->ClearFailure(DisplayCall::CreateSurface);
    driver->ClearFailure(DisplayCall::Blt);  // never set
    EXPECT_EQ(lockOnce(), DDERR_SURFACEBUSY);
    driver->ClearFailure(DisplayCall::Lock);
    EXPECT_EQ(lockOnce(), DD_OK);
    // After the general clearing, the single one finds nothing to remove and must do no harm.
    driver->SetFailure(DisplayCall::CreateSurface, DDERR_OUTOFMEMORY);
    driver->ClearFailures();
    driver->ClearFailure(DisplayCall::CreateSurface);
    EXPECT_EQ(lockOnce(), DD_OK);
    driver->SetFailure(DisplayCall::Lock, DDERR_SURFACELOST, 1);
    EXPECT_EQ(lockOnce(), DDERR_SURFACELOST);
    EXPECT_EQ(lockOnce(), DD_OK);
    // Six is the number of lockOnce calls above. The two that were refused count as well.
    EXPECT_EQ(driver->CallCount(DisplayCall::Lock) - locksBefore, 6u);
}

TEST_F(DisplayTest, PresentsFromAnotherThreadWaitForTheMainThread)
{
    SetUpWindowed();
    const Rect destination = Rect::FromSize(100, 100, 320, 240);
    std::thread other([&] { EXPECT_EQ(primary->Blt(&destination, draw.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK); });
    // Joining first makes sure the blit is finished, so a count of 0 means it was held back and
    // not merely late.
    other.join();
    EXPECT_EQ(driver->PresentCount(), 0u);
    const Rect pixel = Rect::FromSize(100, 100, 1, 1);
    ASSERT_EQ(primary->Blt(&pixel, draw.get(), &pixel, DDBLT_WAIT, nullptr), DD_OK);
    // The blit on this thread brings the count to 1 and not 2, so the other thread's blit did not
    // add a present of its own.
    EXPECT_EQ(driver->PresentCount(), 1u);
}

// Calls are counted exactly when several threads make them at once, each on
// a surface of its own; an unlock on one thread publishes what it wrote to a
// blit on another, and a second unlock is refused.
TEST_F(DisplayTest, CallsFromSeveralThreadsAreCountedExactly)
{
    ASSERT_EQ(display->SetCooperativeLevel(window.get(), DDSCL_NORMAL), DD_OK);
    constexpr int kThreads = 4;
    constexpr uint32_t kRounds = 500;
    // Sized up front: the threads only read the vector and each uses its own element, so it needs
    // no lock.
    std::vector<std::shared_ptr<Surface>> surfaces(kThreads);
    for (auto& surface : surfaces)
        ASSERT_EQ(display->CreateSurface(OffscreenDesc(8, 8), surface), DD_OK);
    const uint32_t locks = driver->CallCount(DisplayCall::Lock);
    const uint32_t unlocks = driver->CallCount(DisplayCall::Unlock);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while the threads run; by
        // reference, two threads could end up on one surface.
        threads.emplace_back([&, t] {
            for (uint32_t round = 0; round < kRounds; ++round) {
                SurfaceDesc desc;
                ASSERT_EQ(surfaces[static_cast<size_t>(t)]->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
                std::memcpy(desc.surface, &round, sizeof round);
                ASSERT_EQ(surfaces[static_cast<size_t>(t)]->Unlock(), DD_OK);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 * 500 = 2000 of each. The counts are checked before RawAt is used below, as that locks and
    // unlocks too.
    EXPECT_EQ(driver->CallCount(DisplayCall::Lock) - locks, kThreads * kRounds);
    EXPECT_EQ(driver->CallCount(DisplayCall::Unlock) - unlocks, kThreads * kRounds);
    // Rounds run from 0 to 499, and the last one written stays in the first pixel.
    EXPECT_EQ(RawAt(*surfaces[0], 0, 0), kRounds - 1);
    EXPECT_EQ(surfaces[0]->Unlock(), DDERR_NOTLOCKED);

    std::shared_ptr<Surface> copy;
    ASSERT_EQ(display->CreateSurface(OffscreenDesc(8, 8), copy), DD_OK);
    // Declared outside the writer because the thread stores through the address this thread's lock
    // put into it, and the lock is given back by a thread other than the one that took it.
    SurfaceDesc desc;
    ASSERT_EQ(surfaces[1]->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(copy->Blt(nullptr, surfaces[1].get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    std::thread writer([&] {
        const uint32_t value = 0x00ABCDEFu;
        std::memcpy(desc.surface, &value, sizeof value);
        EXPECT_EQ(surfaces[1]->Unlock(), DD_OK);
    });
    // The blit waits for the unlock, not for the writer's end, so that only
    // the unlock orders the write before the copy (ThreadSanitizer reports
    // the race when it does not).
    HRESULT copied = DDERR_SURFACEBUSY;
    // Busy is returned at once even with DDBLT_WAIT, so the loop does the waiting. Any other
    // result ends it, which keeps an unexpected error from looping forever.
    while ((copied = copy->Blt(nullptr, surfaces[1].get(), nullptr, DDBLT_WAIT, nullptr)) == DDERR_SURFACEBUSY)
        std::this_thread::yield();
    // Must come before the ASSERT below: that returns from the test on failure, and destroying a
    // thread that has not been joined ends the whole program.
    writer.join();
    ASSERT_EQ(copied, DD_OK);
    EXPECT_EQ(RawAt(*copy, 0, 0), 0x00ABCDEFu);
}
