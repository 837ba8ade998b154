// Ten particle sources of 200 live particles each, updated and drawn once a
// frame into a 1024 x 768 display, on the 2-D path (the display's surfaces
// drawn in software) and on the 3-D path (its Direct3D layer on the software
// device), each beside pixman compositing the same 2,000 16 x 16 sprites at
// the same places, interleaved in one run. A frame advances the game time by
// 1/60 s, so every frame runs the emission, the removal and the closed-form
// motion as the game does. A third case discards the draws, leaving the
// particle code's own share.

#include <pixman.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/images/hxImageCache.h"
#include "engine/widgets/hxParticleSource.h"
#include "graphics/device3d/D3DInterface.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/Transform.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kSources = 10;
constexpr int32_t kSpriteSize = 16;
constexpr uint64_t kFrameNs = 16'666'667;

class BenchImageHost : public Glim::ImageHost {
public:
    void AddImage(Glim::MemoryImage*) override {}
    void RemoveImage(Glim::MemoryImage* image) override {
        if (mLayer != nullptr) {
            mLayer->RemoveImage(image);
        }
    }
    Glim::NativeDisplay* GetDisplay() override { return mDisplay; }
    bool Is3DEnabled() override { return mLayer != nullptr; }
    void RemoveTexture(Glim::MemoryImage* image) override { RemoveImage(image); }
    bool ReadTexturePixels(Glim::MemoryImage* image, uint32_t* pixels) override {
        return mLayer != nullptr && mLayer->ReadTexturesBack(image, pixels);
    }
    void RequestSharedImagePurge() override {}
    Glim::D3DLayer* mLayer = nullptr;
    Glim::NativeDisplay* mDisplay = nullptr;
};

class BenchDisplayHost : public Glim::DDInterfaceHost {
public:
    Glim::DDAppSettings GetDisplaySettings() override {
        Glim::DDAppSettings settings;
        settings.m_iWidth = settings.m_iWindowWidth = kWidth;
        settings.m_iHeight = settings.m_iWindowHeight = kHeight;
        return settings;
    }
    void SetVSyncPacingBroken() override {}
    Glim::ImageHost* GetImageHost() override { return &mImages; }
    BenchImageHost mImages;
};

// The one picture every source shows, as an image of the display.
class SpriteLoader : public hxImageLoader {
public:
    SpriteLoader(Glim::DDInterface* display, std::vector<uint32_t> pixels)
        : mDisplay(display), mPixels(std::move(pixels)) {}
    void LoadImageWithHitMask(const std::string&, std::unique_ptr<Glim::DDImage>& image,
                              std::unique_ptr<Glim::HitMask>& hitMask) override {
        image = std::make_unique<Glim::DDImage>(mDisplay);
        image->CopyPixelsFrom(mPixels.data(), kSpriteSize, kSpriteSize, true);
        image->EnsureSurface();
        hitMask = Glim::HitMask::HitMaskFull(kSpriteSize, kSpriteSize);
    }
    std::unique_ptr<ImageLib::Image> ReadPixels(const std::string&) override { return nullptr; }
    std::unique_ptr<Glim::DDImage> CreateImage() override { return std::make_unique<Glim::DDImage>(mDisplay); }

private:
    Glim::DDInterface* mDisplay;
    std::vector<uint32_t> mPixels;
};

// Records where the sprites land, for the reference.
class PlaceRecorder : public Glim::Image {
public:
    PlaceRecorder() {
        mWidth = kWidth;
        mHeight = kHeight;
    }
    void DrawImageStretched(Glim::Image*, const Glim::Rect& dest, const Glim::Rect&, const Glim::Rect&,
                            const Glim::Color&, int32_t, bool) override {
        mPlaces.push_back(dest);
    }
    std::vector<Glim::Rect> mPlaces;
};

// A destination that takes every draw and does nothing: what is left is the
// particle code itself (emission, removal, motion, colour, size).
class NullImage : public Glim::Image {
public:
    NullImage() {
        mWidth = kWidth;
        mHeight = kHeight;
    }
    void DrawImageStretched(Glim::Image*, const Glim::Rect&, const Glim::Rect&, const Glim::Rect&, const Glim::Color&,
                            int32_t, bool) override {}
};

// A windowed display with its sources; `threeD` draws through the 3-D layer.
class ParticleRig {
public:
    // `clock` is the fake time source the game clock was started on; each
    // rig keeps its own time on it, so one rig's frames never leave the
    // other's sources a gap that would restart them.
    ParticleRig(bool threeD, const std::vector<uint32_t>& sprite, Platform::FakeTimeSource& clock)
        : mClock(clock), mNow(clock.NowNanoseconds() + 10'000'000'000ull) {
        mDriver->SetDesktopSize(Platform::Size{kWidth * 2, kHeight * 2});
        mWindows->SetDesktopSize(Platform::Size{kWidth * 2, kHeight * 2});
        mWindows->SetWorkArea(Platform::Rect{0, 0, kWidth * 2, kHeight * 2});
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDriver.get());
        if (threeD) {
            mHost.mImages.mLayer = mDisplay->m_pD3DInterface.get();
        }
        mHost.mImages.mDisplay = mDisplay.get();
        Platform::WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        mWindow = mWindows->CreateWindow(desc);
        mDisplay->m_bIs3D = threeD;
        if (mDisplay->Init(mWindow.get(), true) != Glim::RESULT_OK || mDisplay->m_pScreenImage == nullptr) {
            std::fprintf(stderr, "display set-up failed: %s\n", mDisplay->m_sLastError.c_str());
            std::abort();
        }
        mThreeD = threeD;
        mCache = std::make_unique<hxImageCache>(nullptr, std::make_unique<SpriteLoader>(mDisplay.get(), sprite), nullptr);

        // 100 births a second living 2 s: 200 live particles a source.
        Platform::SeedRandom(3);
        for (int i = 0; i < kSources; ++i) {
            const std::string name = "source" + std::to_string(i);
            const hxWidgetCreateInfo info{name.c_str(), nullptr, "Particle Source", ""};
            auto source = std::make_unique<hxParticleSource>(info);
            const std::string x = std::to_string(100 + (i % 5) * 200);
            const std::string y = std::to_string(200 + (i / 5) * 350);
            const std::pair<const char*, const char*> properties[] = {
                {"Image", "sprite"},        {"SourceX", x.c_str()},       {"SourceY", y.c_str()},
                {"SourceR", "20"},          {"velocity_min", "20"},       {"velocity_max", "90"},
                {"t_min", "2"},             {"t_max", "2"},               {"ParticleBirthSpeed", "100"},
                {"size_min", "16"},         {"size_max", "16"},           {"gravity", "15"},
            };
            for (const auto& [property, value] : properties) {
                source->SetProperty(property, value, 0);
            }
            mSources.push_back(std::move(source));
        }
    }
    ~ParticleRig() {
        if (g_pImageCache == mCache.get()) {
            g_pImageCache = nullptr;
        }
    }

    // One frame: the game time moves on, every source updates and draws.
    void Frame() {
        g_pImageCache = mCache.get();
        mNow += kFrameNs;
        mClock.Set(mNow);
        Glim::Graphics graphics(mDisplay->m_pScreenImage.get());
        DrawSources(graphics);
        if (mThreeD) {
            mDisplay->m_pD3DInterface->CloseScene();
        }
    }

    // A frame whose draws go nowhere.
    void FrameWithoutPixels() {
        g_pImageCache = mCache.get();
        mNow += kFrameNs;
        mClock.Set(mNow);
        Glim::Graphics graphics(&mNull);
        DrawSources(graphics);
    }

    // Runs three seconds of frames, then returns where the next frame's
    // sprites land.
    std::vector<Glim::Rect> Settle() {
        for (int i = 0; i < 180; ++i) {
            Frame();
        }
        PlaceRecorder recorder;
        Glim::Graphics graphics(&recorder);
        DrawSources(graphics);
        return recorder.mPlaces;
    }

    size_t LiveParticles() const {
        size_t count = 0;
        for (const auto& source : mSources) {
            count += source->GetParticles().size();
        }
        return count;
    }

private:
    void DrawSources(Glim::Graphics& graphics) {
        for (const auto& source : mSources) {
            Glim::Graphics own(graphics);
            float x = 0;
            float y = 0;
            float scale = 1;
            source->GetDrawPosition(&x, &y, &scale);
            own.mTransX += x;
            own.mTransY += y;
            source->DrawContent(own);
        }
    }

    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the report
    Platform::FakeTimeSource& mClock;
    uint64_t mNow;
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    BenchDisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
    std::unique_ptr<hxImageCache> mCache;
    std::vector<std::unique_ptr<hxParticleSource>> mSources;
    bool mThreeD = false;
    NullImage mNull;
};

// pixman OVER of the same sprite at the recorded places.
class PixmanSprites {
public:
    PixmanSprites(const std::vector<uint32_t>& sprite, std::vector<Glim::Rect> places)
        : mDestPixels(static_cast<size_t>(kWidth) * kHeight, 0xff203040u), mSpritePixels(Bench::Premultiplied(sprite)),
          mPlaces(std::move(places)) {
        mDest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, mDestPixels.data(), kWidth * 4);
        mSprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpriteSize, kSpriteSize, mSpritePixels.data(),
                                           kSpriteSize * 4);
    }
    ~PixmanSprites() {
        pixman_image_unref(mDest);
        pixman_image_unref(mSprite);
    }
    void Frame() {
        for (const Glim::Rect& r : mPlaces) {
            pixman_image_composite32(PIXMAN_OP_OVER, mSprite, nullptr, mDest, 0, 0, 0, 0, r.mX, r.mY, r.mWidth,
                                     r.mHeight);
        }
    }
    size_t Count() const { return mPlaces.size(); }

private:
    std::vector<uint32_t> mDestPixels;
    std::vector<uint32_t> mSpritePixels;
    std::vector<Glim::Rect> mPlaces;
    pixman_image_t* mDest = nullptr;
    pixman_image_t* mSprite = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<uint32_t> sprite = Bench::MakeSprite(kSpriteSize, kSpriteSize, 31);
    Platform::ScopedFakeClock clock(1'000'000'000ull);
    hxGameClock::Start();
    ParticleRig flat(false, sprite, *clock);
    ParticleRig threeD(true, sprite, *clock);
    PixmanSprites flatReference(sprite, flat.Settle());
    PixmanSprites threeDReference(sprite, threeD.Settle());
    std::printf("live particles: 2-D %zu, 3-D %zu; sprites drawn by the references: %zu, %zu\n", flat.LiveParticles(),
                threeD.LiveParticles(), flatReference.Count(), threeDReference.Count());

    Bench::Pairs pairs;
    pairs.Add("2-D path: 10 sources x 200 particles, update + draw", "pixman 2,000 sprites", 2.0,
              [&] { flat.Frame(); }, [&] { flatReference.Frame(); });
    pairs.Add("3-D path: 10 sources x 200 particles, update + draw", "pixman 2,000 sprites", 2.0,
              [&] { threeD.Frame(); }, [&] { threeDReference.Frame(); });
    pairs.Add("particle code alone: 10 x 200, draws discarded", "pixman 2,000 sprites", 0.5,
              [&] { flat.FrameWithoutPixels(); }, [&] { flatReference.Frame(); });
    return pairs.Run(argc, argv);
}
