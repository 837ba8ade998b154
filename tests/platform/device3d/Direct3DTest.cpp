// The software Direct3D device: golden pixels per texture format and blend,
// coverage rules, sampling, lines, capabilities, locking and recording.

#include "platform/device3d/Direct3D.h"
#include "platform/display/Display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

using namespace Platform;

namespace {

// Draws small primitives with the software Direct3D device into memory surfaces and compares the
// pixels, return codes and recorded primitives with values worked out by hand. The fixture creates
// a display for each test; MakeDevice then puts a target surface, a Direct3D object and a device
// on it, and must run before the helpers that use them. A typical test clears with Fill, sets
// states, submits vertices through Draw and reads back through Pixels or PixelAt, which lock the
// target themselves. States stay on the device between draws, so table-driven loops set again what
// an earlier row may have changed. Vertices are given directly in screen coordinates, with pixel
// centres at whole numbers.
TLVertex V(float x, float y, float u, float v, uint32_t diffuse = 0xffffffffu)
{
    return TLVertex { x, y, 0.0f, 1.0f, diffuse, 0u, u, v };
}

// A memory display with one off-screen target, and a device on it.
class Direct3DTest : public ::testing::Test {
protected:
    // gtest runs this before each test body, and the per-format loop below calls it again by hand
    // to get a new display for each target format.
    void SetUp() override { ASSERT_EQ(displayDriver->CreateDisplay(display), DD_OK); }

    // Builds the chain in dependency order: the cooperative level before the surface, the surface
    // before the device that renders into it. A failed ASSERT leaves only this helper, not the
    // calling test, so later members may still be null after a failure.
    void MakeDevice(const PixelFormat& format = PixelFormatXrgb8888, uint32_t width = 16, uint32_t height = 16)
    {
        ASSERT_EQ(display->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        // DDSCAPS_3DDEVICE marks the surface as a render target; the device is attached to this
        // very surface further down.
        desc.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        desc.width = width;
        desc.height = height;
        desc.pixelFormat = format;
        ASSERT_EQ(display->CreateSurface(desc, target), DD_OK);
        ASSERT_EQ(driver->CreateDirect3D(*display, d3d), D3D_OK);
        ASSERT_EQ(d3d->CreateDevice(target.get(), device), D3D_OK);
    }

    // A texture whose texel (x, y) is texel(x, y) as ARGB (palettized: the index).
    std::shared_ptr<Texture> MakeTexture(const PixelFormat& format, uint32_t width, uint32_t height,
                                         const std::function<uint32_t(uint32_t, uint32_t)>& texel)
    {
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.caps = DDSCAPS_TEXTURE;
        desc.width = width;
        desc.height = height;
        desc.pixelFormat = format;
        std::shared_ptr<Texture> texture;
        EXPECT_EQ(d3d->CreateTexture(desc, texture), D3D_OK);
        // EXPECT records the failure but carries on, so this check keeps the Lock below from going
        // through a null pointer. ASSERT cannot be used here because it returns without a value.
        if (!texture)
            return nullptr;
        SurfaceDesc locked;
        EXPECT_EQ(texture->Lock(locked, DDLOCK_WAIT | DDLOCK_WRITEONLY), D3D_OK);
        for (uint32_t y = 0; y < height; ++y) {
            // Rows are found through the pitch, which counts bytes and may be larger than width
            // times bytes per pixel.
            uint8_t* row = static_cast<uint8_t*>(locked.surface) + static_cast<size_t>(y) * locked.pitch;
            for (uint32_t x = 0; x < width; ++x) {
                // A palettized texel is stored as the raw index. Other formats are converted from
                // ARGB, so a narrow format drops low bits at this point: 0x12 in a four-bit
                // channel becomes 1.
                if (format == PixelFormatPal8)
                    row[x] = static_cast<uint8_t>(texel(x, y));
                else
                    WriteArgbPixel(format, row + x * format.BytesPerPixel(), texel(x, y));
            }
        }
        EXPECT_EQ(texture->Unlock(), D3D_OK);
        return texture;
    }

    // With no rectangles given, Clear covers the current viewport, which is not necessarily the
    // whole target; the viewport test relies on this.
    void Fill(uint32_t argb) { ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 1.0f, 0), D3D_OK); }

    // Wraps one primitive in its own scene and hands back the result of DrawPrimitive, so tests
    // can also expect a refusal. EndScene runs even when the draw fails; otherwise the next Draw
    // would find a scene still open. It must not be called inside a scene the test opened itself.
    HRESULT Draw(PrimitiveType type, const std::vector<TLVertex>& vertices)
    {
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        const HRESULT result = device->DrawPrimitive(type, D3DFVF_TLVERTEX, vertices.data(),
                                                     static_cast<uint32_t>(vertices.size()), D3DDP_WAIT);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return result;
    }

    // A w x h quad with its top-left pixel at (x, y), texture 0..1.
    static std::vector<TLVertex> Quad(float x, float y, float w, float h, uint32_t diffuse = 0xffffffffu)
    {
        // Corners lie half a pixel outside the outermost pixel centres, so the covered pixels are
        // unambiguous and an unscaled texel centre falls on a pixel centre. Quad(1, 1, 2, 2) spans
        // 0.5 to 2.5 and covers pixels 1 and 2 on each axis. The order is top-left, bottom-left,
        // top-right, bottom-right, as a triangle strip needs; on screen its first triangle runs
        // counter-clockwise, so the default culling drops it.
        return { V(x - 0.5f, y - 0.5f, 0, 0, diffuse), V(x - 0.5f, y - 0.5f + h, 0, 1, diffuse),
                 V(x - 0.5f + w, y - 0.5f, 1, 0, diffuse), V(x - 0.5f + w, y - 0.5f + h, 1, 1, diffuse) };
    }

    // Copies the target row by row into a tightly packed ARGB array, whatever its format, so
    // callers index it as y * width + x. The target must be unlocked on entry, and it is unlocked
    // again before returning because a draw on a locked target is refused.
    std::vector<uint32_t> Pixels()
    {
        SurfaceDesc desc;
        EXPECT_EQ(target->Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < desc.height; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (uint32_t x = 0; x < desc.width; ++x)
                pixels.push_back(ReadPixelAsArgb(desc.pixelFormat, row + x * desc.pixelFormat.BytesPerPixel()));
        }
        target->Unlock();
        return pixels;
    }

    // Locks and converts the whole target for each call, so tests that check many pixels take one
    // Pixels() copy instead. The coordinates are not range-checked and must lie inside the target.
    uint32_t PixelAt(int x, int y)
    {
        SurfaceDesc desc;
        target->GetSurfaceDesc(desc);
        return Pixels()[static_cast<size_t>(y) * desc.width + static_cast<size_t>(x)];
    }

    // Members are destroyed in reverse order of declaration: the device first, then the Direct3D
    // object, the target, the display and finally both drivers. Keep this order when adding
    // members.
    std::unique_ptr<MemoryDisplayDriver> displayDriver = MemoryDisplayDriver::Create();
    std::unique_ptr<SoftwareDirect3DDriver> driver = SoftwareDirect3DDriver::Create();
    std::unique_ptr<Display> display;
    std::shared_ptr<Surface> target;
    std::unique_ptr<Direct3D> d3d;
    std::unique_ptr<Device> device;
};

// One textured pixel over a background, per texture format, combine and
// blend, on every kind of target.
TEST_F(Direct3DTest, GoldenPixelsPerFormatAndBlend)
{
    // Each row sets one texture, one diffuse colour and one blend, and gives the single colour
    // every covered pixel must get.
    struct Case {
        const char* name;
        PixelFormat texture;
        // Given at full eight-bit precision; MakeTexture reduces it to the texture's format.
        // R5G6B5 has no alpha channel, so its row uses alpha 0 here and still expects an opaque
        // result.
        uint32_t texel;     // ARGB, or the palette colour of index 7
        uint32_t diffuse;
        bool blend;
        uint32_t src, dest;
        // Chooses whether the source alpha is texture times diffuse (MODULATE) or the texture's
        // alone (SELECTARG1). The two rows with diffuse 0x80ffffff differ only in this and give a
        // half blend and plain red.
        uint32_t alphaOp;
        uint32_t background;
        // Written at eight bits per channel and narrowed to the target's format before the
        // comparison.
        uint32_t expected;
    };
    const uint32_t blue = 0xff0000ffu;
    // In the first row alpha 0x80 is 128 of 255, so red gives 255 * 128 / 255 = 0x80 and the blue
    // background keeps 255 * 127 / 255 = 0x7f. In A4R4G4B4 the same alpha is stored as 8 and read
    // back as 0x88, which gives 0x88 and 0x77. For "alpha add", 0x80 * 128 / 255 is about 0x40,
    // and adding the background's 0x40 gives 0x80. For "dest colour times source", red is 0x80 *
    // 0x40 / 255, about 0x20.
    const Case cases[] = {
        { "A8R8G8B8 over", PixelFormatArgb8888, 0x80ff0000, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff80007f },
        { "A8R8G8B8 opaque", PixelFormatArgb8888, 0xff123456, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff123456 },
        { "A8R8G8B8 transparent", PixelFormatArgb8888, 0x00ff0000, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, blue },
        { "A4R4G4B4 keeps four bits", PixelFormatArgb4444, 0xff123456, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff113355 },
        { "A4R4G4B4 alpha", PixelFormatArgb4444, 0x80ff0000, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff880077 },
        { "R5G6B5", PixelFormatRgb565, 0x00123456, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff103452 },
        { "palette alpha", PixelFormatPal8, 0x80ff0000, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff80007f },
        { "texture x diffuse", PixelFormatArgb8888, 0xffffffff, 0xff804020, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff804020 },
        { "diffuse alpha modulates", PixelFormatArgb8888, 0xffff0000, 0x80ffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xff80007f },
        { "alpha from the texture only", PixelFormatArgb8888, 0xffff0000, 0x80ffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG1, blue, 0xffff0000 },
        { "alpha add", PixelFormatArgb8888, 0x80808080, 0xffffffff, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DTOP_MODULATE, 0xff404040, 0xff808080 },
        { "one one saturates", PixelFormatArgb8888, 0xffc0c0c0, 0xffffffff, true, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_MODULATE, 0xff808080, 0xffffffff },
        { "blending off", PixelFormatArgb8888, 0x80ff0000, 0xffffffff, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, blue, 0xffff0000 },
        { "dest colour times source", PixelFormatArgb8888, 0xff808080, 0xffffffff, true, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DTOP_MODULATE, 0xff4080ff, 0xff204080 },
    };
    // Two 32-bit layouts with opposite channel order and two 16-bit ones, so that both swapped
    // channels and reduced precision are exercised.
    const PixelFormat targets[] = { PixelFormatXrgb8888, PixelFormatXbgr8888, PixelFormatRgb565, PixelFormatRgb555 };
    for (const PixelFormat& targetFormat : targets) {
        // gtest has already called SetUp once, so the first pass merely replaces an unused
        // display. Later passes replace one whose surface and device were released at the end of
        // the loop body.
        SetUp();
        MakeDevice(targetFormat, 4, 4);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " on " << targetFormat.bitCount << "-bit red mask "
                                              << std::hex << targetFormat.redMask);
            // 16-bit targets only where the background survives their precision.
            uint8_t probe[4];
            // Writes the background and reads it back in the target's format. Blue 0xff survives
            // five bits, but 0x40 comes back as 0x42, so the grey and mixed backgrounds are
            // skipped on 16-bit targets: their expected sums assume an exact background. The probe
            // also serves later as the colour of untouched pixels.
            WriteArgbPixel(targetFormat, probe, c.background);
            if ((ReadPixelAsArgb(targetFormat, probe) & 0xffffff) != (c.background & 0xffffff))
                continue;
            // All four texels are equal, so the result does not depend on which texel a pixel
            // samples.
            std::shared_ptr<Texture> texture =
                MakeTexture(c.texture, 2, 2, [&](uint32_t, uint32_t) { return c.texture == PixelFormatPal8 ? 7u : c.texel; });
            if (c.texture == PixelFormatPal8) {
                PaletteEntry entries[256] = {};
                // Splits the ARGB texel into red, green, blue and, in the last field, alpha:
                // 0x80ff0000 becomes { 0xff, 0, 0, 0x80 }. DDPCAPS_ALPHA below makes that last
                // field count as alpha. The other 255 entries stay zero, so a wrong index shows up
                // as a wrong colour.
                entries[7] = PaletteEntry { static_cast<uint8_t>(c.texel >> 16), static_cast<uint8_t>(c.texel >> 8),
                                            static_cast<uint8_t>(c.texel), static_cast<uint8_t>(c.texel >> 24) };
                std::shared_ptr<Palette> palette;
                ASSERT_EQ(d3d->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, palette), D3D_OK);
                ASSERT_EQ(texture->SetPalette(palette), D3D_OK);
            }
            // The clear and all states are repeated for each row because the device is shared by
            // all rows of one target format.
            Fill(c.background);
            device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, c.blend ? 1 : 0);
            device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.src);
            device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dest);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
            device->SetTexture(0, texture);
            ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(1, 1, 2, 2, c.diffuse)), D3D_OK);
            uint8_t expected[4];
            // The expected colour goes through the same write and read as the target, so both
            // sides carry the same loss of precision: red 0x80 becomes 0x84 on a five-bit channel.
            WriteArgbPixel(targetFormat, expected, c.expected);
            EXPECT_EQ(PixelAt(1, 1), ReadPixelAsArgb(targetFormat, expected));
            EXPECT_EQ(PixelAt(2, 2), ReadPixelAsArgb(targetFormat, expected));
            // The quad covers pixels 1 and 2 on both axes, so the corners (0, 0) and (3, 3) must
            // still hold the background.
            EXPECT_EQ(PixelAt(0, 0), ReadPixelAsArgb(targetFormat, probe));
            EXPECT_EQ(PixelAt(3, 3), ReadPixelAsArgb(targetFormat, probe));
        }
        // Released from the most dependent object down, before SetUp replaces the display they
        // were made on.
        device.reset();
        d3d.reset();
        target.reset();
    }
}

// Triangles sharing edges, at odd sub-pixel positions, draw every pixel
// inside once: never twice, never missed.
TEST_F(Direct3DTest, SharedEdgesCoverEachPixelOnce)
{
    MakeDevice(PixelFormatXrgb8888, 32, 32);
    Fill(0xff000000);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // With ONE/ONE blending each pass over a pixel adds 0x10 to every colour channel: 0 means
    // missed, 0x10 drawn once and 0x20 drawn twice.
    const uint32_t step = 0xff101010;

    // A fan around an off-centre point and a jittered grid of quads.
    std::vector<TLVertex> fan { V(15.3f, 14.7f, 0, 0, step) };
    // Fourteen rim points for thirteen triangles: i = 13 comes back to the angle of i = 0 and
    // closes the fan.
    for (int i = 0; i <= 13; ++i) {
        const double angle = 2 * std::numbers::pi * i / 13;
        fan.push_back(V(static_cast<float>(15.3 + 9.37 * std::cos(angle)), static_cast<float>(14.7 + 9.37 * std::sin(angle)), 0, 0, step));
    }
    ASSERT_EQ(Draw(D3DPT_TRIANGLEFAN, fan), D3D_OK);
    const std::vector<uint32_t> fanPixels = Pixels();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t pixel = fanPixels[static_cast<size_t>(y) * 32 + x];
            // Holds for the whole target, including rim pixels that may fall on either side of the
            // outline: no pixel may be drawn twice.
            EXPECT_TRUE(pixel == 0xff000000 || pixel == 0xff101010) << x << "," << y;
            // The straight edges of the 13-sided outline come as near as 9.37 * cos(pi / 13),
            // about 9.1, to the centre. Pixels within 8.5 are therefore inside and must be drawn;
            // those further out are left to the check above.
            if (std::hypot(x - 15.3, y - 14.7) < 8.5) {
                EXPECT_EQ(pixel, 0xff101010u) << x << "," << y;
            }
        }
    }

    Fill(0xff000000);
    // Grid corner (i, j), 6.5 pixels apart and shifted by up to about 0.7. The shift is zero where
    // i or j is 0 or 4, so the outline stays an exact square from 2 to 28 while the inner edges
    // are skewed. Example: point(2, 1) has x jitter (14 + 3) % 5 = 2, giving x = 15 + 0.346, and y
    // jitter 21 % 7 = 0, giving y = 8.5.
    auto point = [](int i, int j) {
        const float jitterX = static_cast<float>((i * 7 + j * 3) % 5) * 0.173f;
        const float jitterY = static_cast<float>((i * 5 + j * 11) % 7) * 0.119f;
        return std::pair { 2.0f + 6.5f * i + ((i % 4) ? jitterX : 0.0f), 2.0f + 6.5f * j + ((j % 4) ? jitterY : 0.0f) };
    };
    std::vector<TLVertex> grid;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const auto [x0, y0] = point(i, j);
            const auto [x1, y1] = point(i + 1, j);
            const auto [x2, y2] = point(i, j + 1);
            const auto [x3, y3] = point(i + 1, j + 1);
            // Both triangles of a cell contain the diagonal from corner 1 to corner 2, so shared
            // edges occur within cells as well as between them.
            grid.insert(grid.end(), { V(x0, y0, 0, 0, step), V(x1, y1, 0, 0, step), V(x2, y2, 0, 0, step),
                                      V(x1, y1, 0, 0, step), V(x3, y3, 0, 0, step), V(x2, y2, 0, 0, step) });
        }
    }
    ASSERT_EQ(Draw(D3DPT_TRIANGLELIST, grid), D3D_OK);
    const std::vector<uint32_t> gridPixels = Pixels();
    // The outline lies exactly on pixel centres. Pixels on its left and top edge (2) belong to it
    // and those on its right and bottom edge (28) do not, hence 2 to 27.
    for (int y = 2; y < 28; ++y) {
        for (int x = 2; x < 28; ++x)
            EXPECT_EQ(gridPixels[static_cast<size_t>(y) * 32 + x], 0xff101010u) << x << "," << y;
    }
    EXPECT_EQ(gridPixels[1 * 32 + 1], 0xff000000u);
}

// A quad drawn as one strip takes the rectangle path; drawn as a triangle
// list it is walked as two triangles. Both cover the same pixels with the
// same colours.
TEST_F(Direct3DTest, RectanglePathMatchesTriangles)
{
    MakeDevice(PixelFormatXrgb8888, 24, 24);
    // The largest green value is 7 * 29 = 203, and filtering cannot exceed it, so the pure green
    // background never occurs as a texture colour and marks undrawn pixels reliably.
    std::shared_ptr<Texture> texture = MakeTexture(PixelFormatArgb8888, 8, 8, [](uint32_t x, uint32_t y) {
        return 0xff000000u | (x * 31) << 16 | (y * 29) << 8 | ((x ^ y) * 17);
    });
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, texture);
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        uint32_t filter;
    };
    const Case cases[] = {
        { "unscaled", 2.5f, 3.5f, 10.5f, 11.5f, D3DTFG_POINT },
        { "stretched, point", 1.3f, 2.7f, 19.9f, 14.2f, D3DTFG_POINT },
        { "stretched, bilinear", 1.3f, 2.7f, 19.9f, 14.2f, D3DTFG_LINEAR },
        { "shrunk, bilinear", 3.1f, 1.6f, 7.4f, 6.9f, D3DTFG_LINEAR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both filters are set because the rows include stretching and shrinking, which select
        // different ones.
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, c.filter);
        const TLVertex tl = V(c.x0, c.y0, 0, 0), bl = V(c.x0, c.y1, 0, 1), tr = V(c.x1, c.y0, 1, 0), br = V(c.x1, c.y1, 1, 1);
        Fill(0xff00ff00);
        ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, { tl, bl, tr, br }), D3D_OK);
        const std::vector<uint32_t> rectangle = Pixels();
        Fill(0xff00ff00);
        // The same two triangles as the strip, split along the same bottom-left to top-right
        // diagonal, but submitted as a list.
        ASSERT_EQ(Draw(D3DPT_TRIANGLELIST, { tl, bl, tr, tr, bl, br }), D3D_OK);
        const std::vector<uint32_t> triangles = Pixels();
        for (size_t i = 0; i < rectangle.size(); ++i) {
            const bool drawn = rectangle[i] != 0xff00ff00u;
            // Coverage must match exactly, while colours may differ by one step per channel
            // because the two paths may round differently.
            ASSERT_EQ(drawn, triangles[i] != 0xff00ff00u) << "pixel " << i;
            for (int shift = 0; shift < 24; shift += 8)
                EXPECT_NEAR(rectangle[i] >> shift & 0xff, triangles[i] >> shift & 0xff, 1) << "pixel " << i;
        }
    }
}

// An unscaled rectangle lying wholly on texels is drawn row by row straight
// from the texture; one whose last row falls outside the texture is drawn
// span by span. Their rows inside the texture must agree bit for bit, for
// every colour mode, blend, filter and width (past one span chunk too).
TEST_F(Direct3DTest, UnscaledRectanglesMatchTheSpanWalk)
{
    constexpr uint32_t kTextureWidth = 300;
    constexpr uint32_t kTextureHeight = 6;
    MakeDevice(PixelFormatXrgb8888, 320, 16);
    std::shared_ptr<Texture> texture =
        MakeTexture(PixelFormatArgb8888, kTextureWidth, kTextureHeight, [](uint32_t x, uint32_t y) {
            // About every fifth texel in a row is opaque and the others vary, so one row mixes
            // both kinds. In row 1, x = 2 gives (14 + 61) % 5 = 0 and alpha 255.
            const uint32_t alpha = (x * 7 + y * 61) % 5 == 0 ? 255u : (x * 37 + y * 101) % 256;
            return alpha << 24 | (x * 31 % 256) << 16 | (y * 29 % 256) << 8 | ((x ^ y) * 17 % 256);
        });
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    struct Blend {
        const char* name;
        uint32_t enable, source, dest;
    };
    const Blend blends[] = { { "over", 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA },
                             { "additive", 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE },
                             { "replace", 0, D3DBLEND_ONE, D3DBLEND_ZERO } };
    const uint32_t colours[] = { 0xffffffffu, 0xfffae678u, 0x80ffffffu, 0x9040a0ffu };
    const uint32_t filters[] = { D3DTFG_POINT, D3DTFG_LINEAR };
    // The widest rectangle starts at x = 3 and ends at 303, still inside the 320-pixel target.
    const float widths[] = { 1, 7, 12, 16, 33, 256, 257, 300 };
    for (const Blend& blend : blends) {
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, blend.enable);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, blend.source);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, blend.dest);
        for (const uint32_t colour : colours) {
            for (const uint32_t filter : filters) {
                device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
                device->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
                for (const float width : widths) {
                    SCOPED_TRACE(testing::Message() << blend.name << " colour " << std::hex << colour << std::dec
                                                    << " filter " << filter << " width " << width);
                    const float u0 = 0.0f, u1 = width / kTextureWidth;
                    // The rectangle starts at texture row 1, so five rows end exactly at the
                    // texture's bottom (v = 1) and six rows run one row past it (v = 7/6).
                    const float v0 = 1.0f / kTextureHeight;
                    // Draws the same rectangle with a given number of rows on a freshly cleared
                    // target, so blended results do not build up from one draw to the next.
                    auto draw = [&](float rows) {
                        const float v1 = v0 + rows / kTextureHeight;
                        const float x0 = 3, y0 = 2, x1 = x0 + width, y1 = y0 + rows;
                        Fill(0xff204060);
                        EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, { V(x0, y0, u0, v0, colour), V(x0, y1, u0, v1, colour),
                                                              V(x1, y0, u1, v0, colour), V(x1, y1, u1, v1, colour) }),
                                  D3D_OK);
                        return Pixels();
                    };
                    const std::vector<uint32_t> inside = draw(kTextureHeight - 1);
                    const std::vector<uint32_t> beyond = draw(kTextureHeight);
                    // Compares target rows 0 to 6: two rows above the rectangle and the five that
                    // both draws share. Row 7, drawn only by the taller rectangle, samples outside
                    // the texture and is left out.
                    for (size_t i = 0; i < static_cast<size_t>(2 + kTextureHeight - 1) * 320; ++i)
                        ASSERT_EQ(inside[i], beyond[i]) << "pixel " << i % 320 << "," << i / 320;
                }
            }
        }
    }
}

// A black and a white texel stretched over eight pixels.
TEST_F(Direct3DTest, SamplingAndAddressing)
{
    MakeDevice(PixelFormatXrgb8888, 8, 1);
    std::shared_ptr<Texture> texture =
        MakeTexture(PixelFormatArgb8888, 2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0xff000000u : 0xffffffffu; });
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, texture);
    struct Case {
        const char* name;
        uint32_t filter;
        uint32_t address;
        uint8_t expected[8];
    };
    // Pixel x samples at (x + 0.5) / 4 - 0.5 texels. Pixel 2 gives 0.125, and 255 * 0.125 = 31.9
    // is cut to 31. Pixel 0 gives -0.375: clamping repeats the black texel and yields 0, while
    // wrapping mixes in 0.375 of the white texel from the other end and yields 95.
    const Case cases[] = {
        { "point", D3DTFG_POINT, D3DTADDRESS_CLAMP, { 0, 0, 0, 0, 255, 255, 255, 255 } },
        { "bilinear, clamped", D3DTFG_LINEAR, D3DTADDRESS_CLAMP, { 0, 0, 31, 95, 159, 223, 255, 255 } },
        { "bilinear, wrapped", D3DTFG_LINEAR, D3DTADDRESS_WRAP, { 95, 31, 31, 95, 159, 223, 223, 159 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two texels over eight pixels is a magnification, so only the magnifying filter matters
        // here.
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, c.address);
        Fill(0xff00ff00);
        ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 8, 1)), D3D_OK);
        const std::vector<uint32_t> row = Pixels();
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(row[static_cast<size_t>(x)], 0xff000000u | c.expected[x] * 0x010101u) << "x " << x;
    }
}

// Lines draw the pixels they leave along their major axis: the first, not
// the last; the layer's short last segment adds the end point.
TEST_F(Direct3DTest, LinePixels)
{
    MakeDevice(PixelFormatXrgb8888, 12, 12);
    struct Case {
        const char* name;
        std::vector<TLVertex> strip;
        std::vector<std::pair<int, int>> pixels;
    };
    const uint32_t white = 0xffffffffu;
    // In the first row the long segment draws x = 0 to 9 and stops before its end; the segment
    // from (10, 0) to (10.5, 0.5) then draws pixel 10. The second row has no such segment and ends
    // at 2, one short of its end point.
    const Case cases[] = {
        { "horizontal with its end point", { V(0, 0, 0, 0, white), V(10, 0, 0, 0, white), V(10.5f, 0.5f, 0, 0, white) },
          { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 }, { 6, 0 }, { 7, 0 }, { 8, 0 }, { 9, 0 }, { 10, 0 } } },
        { "horizontal without", { V(0, 0, 0, 0, white), V(3, 0, 0, 0, white) }, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
        { "vertical upwards", { V(3, 4, 0, 0, white), V(3, 1, 0, 0, white), V(3.5f, 1.5f, 0, 0, white) },
          { { 3, 4 }, { 3, 3 }, { 3, 2 }, { 3, 1 } } },
        { "diagonal", { V(1, 1, 0, 0, white), V(4, 4, 0, 0, white), V(4.5f, 4.5f, 0, 0, white) },
          { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(0xff000000);
        ASSERT_EQ(Draw(D3DPT_LINESTRIP, c.strip), D3D_OK);
        // The whole 12 x 12 target is compared, so a stray pixel fails the test as much as a
        // missing one.
        std::vector<uint32_t> expected(144, 0xff000000u);
        for (const auto& [x, y] : c.pixels)
            expected[static_cast<size_t>(y) * 12 + x] = white;
        EXPECT_EQ(Pixels(), expected);
    }
}

// The target is locked only inside a call: the CPU may lock it between
// draws, and a draw while it is locked fails and changes nothing.
TEST_F(Direct3DTest, TargetIsLockedOnlyDuringACall)
{
    MakeDevice(PixelFormatXrgb8888, 4, 4);
    Fill(0xff000000);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 2, 2, 0xffff0000)), D3D_OK);
    SurfaceDesc desc;
    ASSERT_EQ(target->Lock(nullptr, desc, DDLOCK_WAIT), DD_OK);
    // Draw still expects BeginScene and EndScene to succeed: the lock is refused at the draw
    // itself, not when the scene opens or closes.
    EXPECT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 4, 4, 0xff00ff00)), DDERR_SURFACEBUSY);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffffff, 1.0f, 0), DDERR_SURFACEBUSY);
    ASSERT_EQ(target->Unlock(), DD_OK);
    // The refused draw would have made both pixels green and the refused clear white; they keep
    // the red of the first quad and the black of the first clear.
    EXPECT_EQ(PixelAt(0, 0), 0xffff0000u);
    EXPECT_EQ(PixelAt(3, 3), 0xff000000u);
}

// Clears the whole target to black, then narrows the viewport to x 2 to 5, y 3 to 4. The second
// clear and the quad must both be cut to that area.
TEST_F(Direct3DTest, ViewportLimitsDrawingAndClearing)
{
    MakeDevice(PixelFormatXrgb8888, 8, 8);
    Fill(0xff000000);
    ASSERT_EQ(device->SetViewport(Viewport { 2, 3, 4, 2, 0, 1 }), D3D_OK);
    Fill(0xff0000ff);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, Quad(0, 0, 8, 4, 0xffff0000)), D3D_OK);
    const std::vector<uint32_t> pixels = Pixels();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
            // The quad covers rows 0 to 3 in target coordinates, not shifted by the viewport's
            // origin. Inside the viewport row 3 is therefore red and row 4 keeps the blue of the
            // second clear.
            const uint32_t expected = inside ? (y < 4 ? 0xffff0000u : 0xff0000ffu) : 0xff000000u;
            EXPECT_EQ(pixels[static_cast<size_t>(y) * 8 + x], expected) << x << "," << y;
        }
    }
}

// Texture sizes and formats against the device's capabilities.
TEST_F(Direct3DTest, TextureCreationFollowsTheCapabilities)
{
    struct Case {
        const char* name;
        uint32_t textureCaps;
        // An aspect of 0 sets no limit. Otherwise it is the largest allowed ratio of the sides,
        // inclusive: with 2, 8x16 passes and 4x16 (ratio 4) fails.
        uint32_t minSide, maxSide, aspect;
        bool offerPalette;
        PixelFormat format;
        uint32_t caps;
        uint32_t width, height;
        HRESULT expected;
    };
    const uint32_t any = D3DPTEXTURECAPS_ALPHA;
    const uint32_t pow2 = D3DPTEXTURECAPS_POW2;
    const Case cases[] = {
        { "any size", any, 1, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 3, 5, D3D_OK },
        { "powers of two refuse 3", pow2, 1, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 3, 4, D3DERR_TEXTURE_BADSIZE },
        { "powers of two take 4", pow2, 1, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 4, 4, D3D_OK },
        { "conditional powers of two", pow2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, 1, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 3, 4, D3D_OK },
        { "square only", D3DPTEXTURECAPS_SQUAREONLY, 1, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 4, 8, D3DERR_TEXTURE_BADSIZE },
        { "aspect 2 refuses 4x16", any, 1, 2048, 2, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 4, 16, D3DERR_TEXTURE_BADSIZE },
        { "aspect 2 takes 8x16", any, 1, 2048, 2, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 8, 16, D3D_OK },
        { "above the maximum", any, 1, 256, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 512, 4, D3DERR_TEXTURE_BADSIZE },
        { "below the minimum", any, 8, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_TEXTURE, 4, 8, D3DERR_TEXTURE_BADSIZE },
        { "palette not offered", any, 1, 2048, 0, false, PixelFormatPal8, DDSCAPS_TEXTURE, 4, 4, DDERR_INVALIDPIXELFORMAT },
        { "a display format", any, 1, 2048, 0, true, PixelFormatRgb555, DDSCAPS_TEXTURE, 4, 4, DDERR_INVALIDPIXELFORMAT },
        { "not a texture", any, 1, 2048, 0, true, PixelFormatArgb8888, DDSCAPS_OFFSCREENPLAIN, 4, 4, DDERR_INVALIDPARAMS },
    };
    MakeDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the default capabilities for each row, so a format removed for one row is
        // back for the next.
        Direct3DCaps caps;
        caps.desc = DeviceDesc { c.textureCaps, c.minSide, c.minSide, c.maxSide, c.maxSide, c.aspect };
        if (!c.offerPalette)
            caps.textureFormats.pop_back();
        // Set after the Direct3D object was created: CreateTexture has to follow the driver's
        // current capabilities, not those from creation time.
        driver->SetCaps(caps);
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.caps = c.caps;
        desc.width = c.width;
        desc.height = c.height;
        desc.pixelFormat = c.format;
        std::shared_ptr<Texture> texture;
        EXPECT_EQ(d3d->CreateTexture(desc, texture), c.expected);
        // The output pointer must be filled on success and stay null on every refusal.
        EXPECT_EQ(texture != nullptr, c.expected == D3D_OK);
    }
}

// States and calls the device refuses.
TEST_F(Direct3DTest, CallsOutOfOrderAreRefused)
{
    MakeDevice(PixelFormatXrgb8888, 4, 4);
    Fill(0xff000000);
    const std::vector<TLVertex> quad = Quad(0, 0, 4, 4, 0xffff0000);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad.data(), 4, 0), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // The refused second BeginScene does not nest: a single EndScene further down closes the
    // scene.
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, quad.data(), 4, 0),
              D3DERR_INVALIDVERTEXFORMAT);
    // The default culling drops the strip's counter-clockwise triangles.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad.data(), 4, 0), D3D_OK);
    // Culled triangles still count as a successful draw, so only the unchanged black pixel shows
    // that nothing was drawn.
    EXPECT_EQ(PixelAt(1, 1), 0xff000000u);
    std::shared_ptr<Texture> texture = MakeTexture(PixelFormatArgb8888, 2, 2, [](uint32_t, uint32_t) { return 0xffffffffu; });
    SurfaceDesc locked;
    ASSERT_EQ(texture->Lock(locked, DDLOCK_WAIT), D3D_OK);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Selecting a locked texture is not what fails; the draw that would sample it does. The scene
    // stays open after the refusal, so the same call succeeds once the texture is unlocked.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad.data(), 4, 0), D3DERR_TEXTURE_LOCKED);
    ASSERT_EQ(texture->Unlock(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad.data(), 4, 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(PixelAt(1, 1), 0xffff0000u);
}

// The recording keeps each primitive with its texture and blend states; a
// recording device that does not draw leaves the target alone.
TEST_F(Direct3DTest, RecordingKeepsThePrimitiveStream)
{
    MakeDevice(PixelFormatXrgb8888, 4, 4);
    Fill(0xff000000);
    // The first argument turns recording on, the second turns drawing off.
    driver->SetRecording(true, false);
    std::shared_ptr<Texture> texture = MakeTexture(PixelFormatArgb4444, 8, 4, [](uint32_t, uint32_t) { return 0xffffffffu; });
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    const std::vector<TLVertex> quad = Quad(0, 0, 4, 4, 0xff00ff00);
    ASSERT_EQ(Draw(D3DPT_TRIANGLESTRIP, quad), D3D_OK);
    ASSERT_EQ(driver->Recorded().size(), 1u);
    // A reference into the driver's list, so nothing more may be drawn while it is in use.
    const RecordedPrimitive& p = driver->Recorded()[0];
    EXPECT_EQ(p.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(p.vertices, quad);
    // Compares identity, not contents: the record refers to the very texture that was set on the
    // device, and its size is recorded alongside.
    EXPECT_EQ(p.texture, texture.get());
    EXPECT_EQ(p.textureWidth, 8u);
    EXPECT_EQ(p.textureHeight, 4u);
    EXPECT_TRUE(p.alphaBlend);
    EXPECT_EQ(p.srcBlend, D3DBLEND_SRCALPHA);
    EXPECT_EQ(p.destBlend, D3DBLEND_ONE);
    EXPECT_EQ(p.minFilter, D3DTFN_LINEAR);
    EXPECT_EQ(PixelAt(1, 1), 0xff000000u);
}

} // namespace
