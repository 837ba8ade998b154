// The full-screen presenter's quad: the frame filtered over the render
// surface by the presenter must be what the software device draws for the
// same quad with the same states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/device3d/D3DPresenter.h"
#include "graphics/memory/MemoryImageLocal.h"
#include "platform/system/Clock.h"
#include "platform/device3d/Direct3D.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"

namespace D3DPresenterCases {

using namespace Platform;

class D3DPresenterTest : public ::testing::Test {
public:
    void SetUp() override {
        WindowDesc desc;
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        mWindow = mWindows->CreateWindow(desc);
        ASSERT_EQ(mDriver->CreateDisplay(mDisplay), DD_OK);
        ASSERT_EQ(mDisplay->SetCooperativeLevel(mWindow.get(), DDSCL_NORMAL), DD_OK);
    }

    std::shared_ptr<Surface> Make(const PixelFormat& format, int32_t width, int32_t height, uint32_t caps) {
        SurfaceDesc desc;
        desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.caps = caps;
        desc.width = static_cast<uint32_t>(width);
        desc.height = static_cast<uint32_t>(height);
        desc.pixelFormat = format;
        std::shared_ptr<Surface> surface;
        EXPECT_EQ(mDisplay->CreateSurface(desc, surface), DD_OK);
        return surface;
    }

    // The presenter onto `shown`, its viewport `width` x `height`; null,
    // with the failure reported, when it cannot be made.
    std::unique_ptr<Glim::D3DPresenterDevice> Presenter(Surface& shown, int32_t width, int32_t height) {
        std::string failure;
        std::unique_ptr<Glim::D3DPresenterDevice> presenter =
            Glim::MakeD3DPresenter(Direct3DDriver::Software(), *mDisplay, shown, failure);
        EXPECT_NE(presenter, nullptr) << failure;
        if (presenter) {
            presenter->SetViewport(width, height);
        }
        return presenter;
    }

    // The quad as the software device draws it with the presenter's states.
    void DrawWithTheDevice(Surface& texture, Surface& target, float width, float height, float u0, float v0,
                           float u1, float v1) {
        std::unique_ptr<Direct3D> d3d;
        ASSERT_EQ(Direct3DDriver::Software().CreateDirect3D(*mDisplay, d3d), D3D_OK);
        std::unique_ptr<Device> device;
        ASSERT_EQ(d3d->CreateDevice(&target, device), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        const TLVertex quad[4] = {
            {0, 0, 0, 1, 0xffffffffu, 0, u0, v0},
            {0, height, 0, 1, 0xffffffffu, 0, u0, v1},
            {width, 0, 0, 1, 0xffffffffu, 0, u1, v0},
            {width, height, 0, 1, 0xffffffffu, 0, u1, v1},
        };
        ASSERT_EQ(device->SetTextureSurface(0, &texture), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_WAIT), D3D_OK);
        device->EndScene();
    }

    static std::vector<uint8_t> Bytes(Surface& surface) {
        SurfaceDesc desc;
        EXPECT_EQ(surface.Lock(nullptr, desc, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
        std::vector<uint8_t> bytes;
        const size_t rowBytes = static_cast<size_t>(desc.width) * desc.pixelFormat.BytesPerPixel();
        for (uint32_t y = 0; y < desc.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        EXPECT_EQ(surface.Unlock(), DD_OK);
        return bytes;
    }

    // Random texels, alpha included, in rows [top, bottom) of `texture`.
    static void Scribble(Surface& texture, std::mt19937& random, uint32_t top, uint32_t bottom) {
        SurfaceDesc locked;
        ASSERT_EQ(texture.Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
        for (uint32_t y = top; y < std::min(bottom, locked.height); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.surface) + y * locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x) {
                row[x] = random();
            }
        }
        ASSERT_EQ(texture.Unlock(), DD_OK);
    }

    // The presenter's texture coordinates for a frame in a texture: texel
    // centres on pixel centres.
    struct Quad {
        float u0, v0, u1, v1;
    };
    static Quad FrameQuad(int32_t frameWidth, int32_t frameHeight, int32_t textureWidth, int32_t textureHeight) {
        return {0.5f / textureWidth, 0.5f / textureHeight, (frameWidth + 0.5f) / textureWidth,
                (frameHeight + 0.5f) / textureHeight};
    }

    ScopedFakeClock mClock;
    std::unique_ptr<TestWindowSystem> mWindows = TestWindowSystem::Create();
    std::unique_ptr<MemoryDisplayDriver> mDriver = MemoryDisplayDriver::Create();
    std::unique_ptr<Window> mWindow;
    std::unique_ptr<Display> mDisplay;
};

// Frames stretched up, shrunk, along one axis only and from a texture larger
// than the frame (whose texels past the frame the filter reaches), onto each
// render-surface layout; one quad mirrored and reaching past the texture's
// edges, and the frame of a 1366 x 768 screen shown on a 1920 x 1080 one.
// Every texel is random, alpha included.
TEST_F(D3DPresenterTest, StretchGivesTheDevicesPixels) {
    struct Case {
        const char* name;
        int32_t frameWidth, frameHeight;
        int32_t textureWidth, textureHeight;
        int32_t screenWidth, screenHeight;
        PixelFormat target;
        bool mirrored;
    };
    const Case cases[] = {
        {"up", 48, 36, 48, 36, 64, 48, PixelFormatXrgb8888, false},
        {"odd sizes, larger texture", 37, 23, 64, 32, 61, 47, PixelFormatXbgr8888, false},
        {"down", 64, 48, 64, 48, 40, 30, PixelFormatRgb565, false},
        {"taller only", 50, 20, 64, 32, 50, 33, PixelFormatRgb555, false},
        {"wider only", 33, 40, 33, 40, 71, 40, PixelFormatXrgb8888, false},
        {"one texel", 1, 1, 1, 1, 5, 3, PixelFormatXrgb8888, false},
        {"mirrored, past the edges", 20, 10, 20, 10, 31, 17, PixelFormatRgb565, true},
        {"wide screen", 1366, 768, 2048, 1024, 1920, 1080, PixelFormatXrgb8888, false},
    };
    std::mt19937 random(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Surface> texture =
            Make(PixelFormatArgb8888, c.textureWidth, c.textureHeight, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
        std::shared_ptr<Surface> shown = Make(c.target, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        std::shared_ptr<Surface> expected = Make(c.target, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        ASSERT_TRUE(texture && shown && expected);
        SurfaceDesc locked;
        ASSERT_EQ(texture->Lock(nullptr, locked, DDLOCK_WAIT), DD_OK);
        for (uint32_t y = 0; y < locked.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.surface) + y * locked.pitch);
            for (uint32_t x = 0; x < locked.width; ++x) {
                row[x] = random();
            }
        }
        ASSERT_EQ(texture->Unlock(), DD_OK);

        // The presenter's texture coordinates: texel centres on pixel centres.
        const float width = static_cast<float>(c.screenWidth);
        const float height = static_cast<float>(c.screenHeight);
        float u0 = 0.5f / c.textureWidth;
        float v0 = 0.5f / c.textureHeight;
        float u1 = (c.frameWidth + 0.5f) / c.textureWidth;
        float v1 = (c.frameHeight + 0.5f) / c.textureHeight;
        if (c.mirrored) {
            u0 = 1.15f;
            u1 = -0.2f;
            v0 = -0.3f;
            v1 = 1.25f;
        }
        std::unique_ptr<Glim::D3DPresenterDevice> presenter = Presenter(*shown, c.screenWidth, c.screenHeight);
        ASSERT_NE(presenter, nullptr);
        (void)presenter->DrawTexturedQuad(texture.get(), width, height, u0, v0, u1, v1, {});
        DrawWithTheDevice(*texture, *expected, width, height, u0, v0, u1, v1);
        ASSERT_EQ(Bytes(*shown), Bytes(*expected));
    }
}

// A frame of 32-bit XRGB pixels, whatever their unused top byte holds, is
// stretched as the texture it is copied into would be: the presenter's
// quad drawn from the frame itself gives the pixels the device draws from
// that texture.
TEST_F(D3DPresenterTest, FrameSampledAsItIsGivesItsTexturesPixels) {
    struct Case {
        const char* name;
        int32_t frameWidth, frameHeight;
        int32_t screenWidth, screenHeight;
        PixelFormat target;
    };
    const Case cases[] = {
        {"wide screen", 1280, 768, 1920, 1080, PixelFormatXrgb8888},
        {"a little wider", 75, 41, 80, 43, PixelFormatXbgr8888},
        {"16-bit screen", 37, 23, 61, 47, PixelFormatRgb565},
    };
    std::mt19937 random(53);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Surface> frame = Make(PixelFormatXrgb8888, c.frameWidth, c.frameHeight,
                                              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
        std::shared_ptr<Surface> texture =
            Make(PixelFormatArgb8888, c.frameWidth, c.frameHeight, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
        std::shared_ptr<Surface> shown = Make(c.target, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        std::shared_ptr<Surface> expected = Make(c.target, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        ASSERT_TRUE(frame && texture && shown && expected);
        Scribble(*frame, random, 0, static_cast<uint32_t>(c.frameHeight));
        ASSERT_EQ(texture->Blt(nullptr, frame.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);

        const float width = static_cast<float>(c.screenWidth);
        const float height = static_cast<float>(c.screenHeight);
        const Quad quad = FrameQuad(c.frameWidth, c.frameHeight, c.frameWidth, c.frameHeight);
        std::unique_ptr<Glim::D3DPresenterDevice> presenter = Presenter(*shown, c.screenWidth, c.screenHeight);
        ASSERT_NE(presenter, nullptr);
        presenter->DrawTexturedQuad(frame.get(), width, height, quad.u0, quad.v0, quad.u1, quad.v1, {});
        DrawWithTheDevice(*texture, *expected, width, height, quad.u0, quad.v0, quad.u1, quad.v1);
        EXPECT_EQ(Bytes(*shown), Bytes(*expected));
    }
}

// Puts the full instruction set back however a test ends.
struct SimdLimitScope {
    ~SimdLimitScope() { Glim::ImageDraw::SetSimdLimit(Glim::ImageDraw::SimdLevel::Avx2); }
};

// The plain rows and the vector rows of every instruction set this processor
// has draw the device's pixels: rows grown and shrunk by odd factors, grown a
// little (eight pixels within nine texels, as a 1280-wide frame on a 1360-wide
// screen), textures only a few texels wider than eight, and a mirrored quad.
TEST_F(D3DPresenterTest, EveryInstructionSetGivesTheDevicesPixels) {
    struct Case {
        const char* name;
        int32_t frameWidth, frameHeight;
        int32_t screenWidth, screenHeight;
        PixelFormat target;
        bool mirrored;
    };
    const Case cases[] = {
        {"up", 37, 23, 101, 47, PixelFormatXrgb8888, false},
        {"down", 101, 47, 37, 29, PixelFormatRgb565, false},
        {"down a little", 83, 9, 77, 9, PixelFormatXbgr8888, false},
        {"up a little", 75, 5, 80, 5, PixelFormatXrgb8888, false},
        {"nine texels", 9, 3, 29, 4, PixelFormatRgb555, false},
        {"ten texels", 10, 3, 27, 3, PixelFormatXrgb8888, false},
        {"mirrored", 19, 7, 45, 13, PixelFormatXbgr8888, true},
    };
    SimdLimitScope scope;
    std::mt19937 random(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Surface> texture =
            Make(PixelFormatArgb8888, c.frameWidth, c.frameHeight, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
        std::shared_ptr<Surface> expected = Make(c.target, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        ASSERT_TRUE(texture && expected);
        Scribble(*texture, random, 0, static_cast<uint32_t>(c.frameHeight));
        Quad quad = FrameQuad(c.frameWidth, c.frameHeight, c.frameWidth, c.frameHeight);
        if (c.mirrored) {
            quad = {1.1f, -0.2f, -0.15f, 1.3f};
        }
        const float width = static_cast<float>(c.screenWidth);
        const float height = static_cast<float>(c.screenHeight);
        DrawWithTheDevice(*texture, *expected, width, height, quad.u0, quad.v0, quad.u1, quad.v1);
        for (auto level : {Glim::ImageDraw::SimdLevel::Scalar, Glim::ImageDraw::SimdLevel::Sse2,
                           Glim::ImageDraw::SimdLevel::Avx2}) {
            Glim::ImageDraw::SetSimdLimit(level);
            if (Glim::ImageDraw::ActiveSimd() != level) {
                continue;
            }
            SCOPED_TRACE(static_cast<int>(level));
            std::shared_ptr<Surface> shown = Make(c.target, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
            ASSERT_TRUE(shown);
            std::unique_ptr<Glim::D3DPresenterDevice> presenter = Presenter(*shown, c.screenWidth, c.screenHeight);
            ASSERT_NE(presenter, nullptr);
            presenter->DrawTexturedQuad(texture.get(), width, height, quad.u0, quad.v0, quad.u1, quad.v1, {});
            EXPECT_EQ(Bytes(*shown), Bytes(*expected));
        }
    }
}

// A quad drawn again after some texel rows changed, with those rows flagged,
// gives what a first draw of the changed texture gives: the rows next to a
// changed one that mix it in are drawn again too. A quad moved, or drawn after
// a clear, is drawn whole whatever the flags say.
TEST_F(D3DPresenterTest, QuadDrawnAgainWithChangedRowsFlagged) {
    struct Case {
        const char* name;
        int32_t frameWidth, frameHeight;
        int32_t screenWidth, screenHeight;
        std::vector<uint32_t> changed;  // texel rows
        enum { Same, Moved, Cleared } between;
    };
    const Case cases[] = {
        {"taller", 33, 21, 50, 47, {0, 9, 10, 20}, Case::Same},
        {"shorter", 40, 31, 45, 17, {3, 30}, Case::Same},
        {"rows as they are", 41, 12, 60, 12, {5, 11}, Case::Same},
        {"none", 20, 10, 31, 23, {}, Case::Same},
        {"moved", 20, 10, 31, 23, {}, Case::Moved},
        {"cleared", 20, 10, 31, 23, {}, Case::Cleared},
    };
    std::mt19937 random(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Surface> texture =
            Make(PixelFormatArgb8888, c.frameWidth, c.frameHeight, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
        std::shared_ptr<Surface> shown = Make(PixelFormatXrgb8888, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        std::shared_ptr<Surface> expected =
            Make(PixelFormatXrgb8888, c.screenWidth, c.screenHeight, DDSCAPS_3DDEVICE);
        ASSERT_TRUE(texture && shown && expected);
        Scribble(*texture, random, 0, static_cast<uint32_t>(c.frameHeight));
        const float width = static_cast<float>(c.screenWidth);
        const float height = static_cast<float>(c.screenHeight);
        const Quad quad = FrameQuad(c.frameWidth, c.frameHeight, c.frameWidth, c.frameHeight);
        std::unique_ptr<Glim::D3DPresenterDevice> presenter = Presenter(*shown, c.screenWidth, c.screenHeight);
        ASSERT_NE(presenter, nullptr);
        const Quad first = c.between == Case::Moved ? Quad{quad.u0 + 0.1f, quad.v0, quad.u1, quad.v1} : quad;
        presenter->DrawTexturedQuad(texture.get(), width, height, first.u0, first.v0, first.u1, first.v1, {});
        if (c.between == Case::Cleared) {
            presenter->Clear(0xff000070u);
        }

        std::vector<Rect> changed;
        for (uint32_t row : c.changed) {
            Scribble(*texture, random, row, row + 1);
            changed.push_back(Rect::FromSize(0, static_cast<int32_t>(row), c.frameWidth, 1));
        }
        presenter->DrawTexturedQuad(texture.get(), width, height, quad.u0, quad.v0, quad.u1, quad.v1, &changed);
        DrawWithTheDevice(*texture, *expected, width, height, quad.u0, quad.v0, quad.u1, quad.v1);
        EXPECT_EQ(Bytes(*shown), Bytes(*expected));
    }
}

}  // namespace
