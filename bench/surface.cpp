// One 1024 x 768 frame drawn into a 32-bit surface image, the display's
// screen image on the memory display: an opaque background, 50 alpha
// sprites, 100 additive 16 x 16 particles and 2 images of 200 x 150 turned
// about their centres. Beside it, in the same run, pixman composites the same
// pictures into a 32-bit buffer (SRC, OVER, ADD, OVER with a bilinear
// transform). The figure to quote is the ratio printed after the table.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/ImageHost.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/Trace.h"
#include "platform/Window.h"

namespace {

using Glim::Color;
using Glim::Rect;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kSprites = 50;
constexpr int kParticles = 100;
constexpr int kTurned = 2;
constexpr int32_t kSpriteSize = 64;
constexpr int32_t kParticleSize = 16;
constexpr int32_t kTurnedWidth = 200;
constexpr int32_t kTurnedHeight = 150;

// A fixed sequence of positions, the same for both renderers.
class Positions {
public:
    int32_t Next(int32_t limit) {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int32_t>((mState >> 8) % static_cast<uint32_t>(limit));
    }

private:
    uint32_t mState = 7;
};

std::vector<uint32_t> MakeBackground() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            pixels[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | static_cast<uint32_t>((x / 4) & 0xFF) << 16 |
                                                          static_cast<uint32_t>((y / 3) & 0xFF) << 8 |
                                                          static_cast<uint32_t>((x + y) & 0xFF);
        }
    }
    return pixels;
}

// A disc: opaque inside, a translucent rim, transparent around it.
std::vector<uint32_t> MakeDisc(int32_t size, double rim, uint32_t colour) {
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    const double centre = (size - 1) / 2.0;
    const double radius = size * 0.45;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            const uint32_t alpha = static_cast<uint32_t>(std::clamp((radius - d) / rim, 0.0, 1.0) * 255);
            pixels[static_cast<size_t>(y) * size + x] = (alpha << 24) | (colour & 0xFFFFFF);
        }
    }
    return pixels;
}

std::vector<uint32_t> MakePanel() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kTurnedWidth) * kTurnedHeight);
    for (int32_t y = 0; y < kTurnedHeight; ++y) {
        for (int32_t x = 0; x < kTurnedWidth; ++x) {
            pixels[static_cast<size_t>(y) * kTurnedWidth + x] =
                0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 | 0x40u;
        }
    }
    return pixels;
}

std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) {
        const uint32_t a = p >> 24;
        p = (a << 24) | (((p >> 16) & 0xFF) * a / 255) << 16 | (((p >> 8) & 0xFF) * a / 255) << 8 |
            ((p & 0xFF) * a / 255);
    }
    return pixels;
}

// Where everything goes in one frame.
struct Layout {
    std::vector<Glim::Point> mSprites;
    std::vector<Glim::Point> mParticles;
    std::vector<Glim::Point> mTurned;
    std::vector<double> mAngles;

    Layout() {
        Positions next;
        for (int i = 0; i < kSprites; ++i) {
            mSprites.push_back({next.Next(kWidth - kSpriteSize), next.Next(kHeight - kSpriteSize)});
        }
        for (int i = 0; i < kParticles; ++i) {
            mParticles.push_back({next.Next(kWidth - kParticleSize), next.Next(kHeight - kParticleSize)});
        }
        for (int i = 0; i < kTurned; ++i) {
            mTurned.push_back({150 + next.Next(kWidth - 500), 150 + next.Next(kHeight - 450)});
            mAngles.push_back(0.35 + i * 0.8);
        }
    }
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
    Glim::ImageHost* GetImageHost() override { return nullptr; }
};

// A windowed 32-bit display on the memory backend and the frame's pictures
// as its surface images.
class SurfaceScene {
public:
    SurfaceScene() {
        mDriver->SetDesktopSize(Platform::Size{1280, 1024});
        mWindows->SetDesktopSize(Platform::Size{1280, 1024});
        Platform::WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        mWindow = mWindows->CreateWindow(desc);
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDriver.get());
        mReady = mDisplay->Init(mWindow.get(), true) == Glim::RESULT_OK;
        mBackground = Make(kWidth, kHeight, MakeBackground());
        mSprite = Make(kSpriteSize, kSpriteSize, MakeDisc(kSpriteSize, 6.0, 0xE08030));
        mParticle = Make(kParticleSize, kParticleSize, MakeDisc(kParticleSize, 7.0, 0x60A0FF));
        mPanel = Make(kTurnedWidth, kTurnedHeight, MakePanel());
    }

    bool IsReady() const { return mReady && mDisplay->m_pScreenImage != nullptr; }

    void DrawFrame() {
        Glim::DDImage& screen = *mDisplay->m_pScreenImage;
        const Rect frame(0, 0, kWidth, kHeight);
        const Color white = Color::White();
        screen.DrawImage(mBackground.get(), 0, 0, frame, white, 0);
        for (const Glim::Point& at : mLayout.mSprites) {
            screen.DrawImage(mSprite.get(), at.mX, at.mY, Rect(0, 0, kSpriteSize, kSpriteSize), white, 0);
        }
        for (const Glim::Point& at : mLayout.mParticles) {
            screen.DrawImage(mParticle.get(), at.mX, at.mY, Rect(0, 0, kParticleSize, kParticleSize), white, 1);
        }
        for (int i = 0; i < kTurned; ++i) {
            screen.DrawImageRotated(mPanel.get(), static_cast<float>(mLayout.mTurned[i].mX),
                                    static_cast<float>(mLayout.mTurned[i].mY), Rect(0, 0, kTurnedWidth, kTurnedHeight),
                                    frame, white, 0, mLayout.mAngles[i], kTurnedWidth / 2.0f, kTurnedHeight / 2.0f);
        }
    }

private:
    std::unique_ptr<Glim::DDImage> Make(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Glim::DDImage>(mDisplay.get());
        image->CopyPixelsFrom(pixels.data(), width, height, true);
        image->EnsureSurface();  // opaque pictures live on surfaces, as loaded images do
        return image;
    }

    Platform::ScopedFakeClock mClock;
    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the figures
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    BenchDisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
    bool mReady = false;
    Layout mLayout;
    std::unique_ptr<Glim::DDImage> mBackground;
    std::unique_ptr<Glim::DDImage> mSprite;
    std::unique_ptr<Glim::DDImage> mParticle;
    std::unique_ptr<Glim::DDImage> mPanel;
};

// The same pictures for pixman, premultiplied as it wants them.
class PixmanScene {
public:
    PixmanScene()
        : mFrame(static_cast<size_t>(kWidth) * kHeight),
          mBackgroundPixels(MakeBackground()),
          mSpritePixels(Premultiplied(MakeDisc(kSpriteSize, 6.0, 0xE08030))),
          mParticlePixels(Premultiplied(MakeDisc(kParticleSize, 7.0, 0x60A0FF))),
          mPanelPixels(MakePanel()) {
        mTarget = Wrap(mFrame, kWidth, kHeight, PIXMAN_x8r8g8b8);
        mBackground = Wrap(mBackgroundPixels, kWidth, kHeight, PIXMAN_x8r8g8b8);
        mSprite = Wrap(mSpritePixels, kSpriteSize, kSpriteSize, PIXMAN_a8r8g8b8);
        mParticle = Wrap(mParticlePixels, kParticleSize, kParticleSize, PIXMAN_a8r8g8b8);
        for (int i = 0; i < kTurned; ++i) {
            mPanels[i] = Wrap(mPanelPixels, kTurnedWidth, kTurnedHeight, PIXMAN_a8r8g8b8);
            // Destination to source: about the panel's centre, placed at the layout's position.
            const Glim::Point at = mLayout.mTurned[i];
            pixman_f_transform_t f;
            pixman_f_transform_init_identity(&f);
            pixman_f_transform_translate(&f, nullptr, -(at.mX + kTurnedWidth / 2.0), -(at.mY + kTurnedHeight / 2.0));
            pixman_f_transform_rotate(&f, nullptr, std::cos(mLayout.mAngles[i]), std::sin(mLayout.mAngles[i]));
            pixman_f_transform_translate(&f, nullptr, kTurnedWidth / 2.0, kTurnedHeight / 2.0);
            pixman_transform_t t;
            pixman_transform_from_pixman_f_transform(&t, &f);
            pixman_image_set_transform(mPanels[i], &t);
            pixman_image_set_filter(mPanels[i], PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
    }
    PixmanScene(const PixmanScene&) = delete;
    PixmanScene& operator=(const PixmanScene&) = delete;
    ~PixmanScene() {
        for (pixman_image_t* image : {mTarget, mBackground, mSprite, mParticle, mPanels[0], mPanels[1]}) {
            pixman_image_unref(image);
        }
    }

    void DrawFrame() {
        pixman_image_composite32(PIXMAN_OP_SRC, mBackground, nullptr, mTarget, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        for (const Glim::Point& at : mLayout.mSprites) {
            pixman_image_composite32(PIXMAN_OP_OVER, mSprite, nullptr, mTarget, 0, 0, 0, 0, at.mX, at.mY, kSpriteSize,
                                     kSpriteSize);
        }
        for (const Glim::Point& at : mLayout.mParticles) {
            pixman_image_composite32(PIXMAN_OP_ADD, mParticle, nullptr, mTarget, 0, 0, 0, 0, at.mX, at.mY,
                                     kParticleSize, kParticleSize);
        }
        for (int i = 0; i < kTurned; ++i) {
            // The turned panel's bounding box, in destination coordinates.
            const double c = std::fabs(std::cos(mLayout.mAngles[i]));
            const double s = std::fabs(std::sin(mLayout.mAngles[i]));
            const int32_t boxWidth = static_cast<int32_t>(kTurnedWidth * c + kTurnedHeight * s) + 2;
            const int32_t boxHeight = static_cast<int32_t>(kTurnedWidth * s + kTurnedHeight * c) + 2;
            const int32_t left = mLayout.mTurned[i].mX + kTurnedWidth / 2 - boxWidth / 2;
            const int32_t top = mLayout.mTurned[i].mY + kTurnedHeight / 2 - boxHeight / 2;
            pixman_image_composite32(PIXMAN_OP_OVER, mPanels[i], nullptr, mTarget, left, top, 0, 0, left, top, boxWidth,
                                     boxHeight);
        }
    }

private:
    static pixman_image_t* Wrap(std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                pixman_format_code_t format) {
        return pixman_image_create_bits(format, width, height, pixels.data(), width * 4);
    }

    Layout mLayout;
    std::vector<uint32_t> mFrame;
    std::vector<uint32_t> mBackgroundPixels;
    std::vector<uint32_t> mSpritePixels;
    std::vector<uint32_t> mParticlePixels;
    std::vector<uint32_t> mPanelPixels;
    pixman_image_t* mTarget = nullptr;
    pixman_image_t* mBackground = nullptr;
    pixman_image_t* mSprite = nullptr;
    pixman_image_t* mParticle = nullptr;
    pixman_image_t* mPanels[kTurned] = {};
};

void BM_SurfaceFrame(benchmark::State& state) {
    SurfaceScene scene;
    if (!scene.IsReady()) {
        state.SkipWithError("the display did not start");
        return;
    }
    for (auto _ : state) {
        scene.DrawFrame();
        benchmark::ClobberMemory();
    }
}

void BM_PixmanFrame(benchmark::State& state) {
    PixmanScene scene;
    for (auto _ : state) {
        scene.DrawFrame();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SurfaceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMillisecond);

// Prints the figures as usual, then the surface frame's time relative to
// pixman's, measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")) {
                mMilliseconds[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto surface = mMilliseconds.find("BM_SurfaceFrame");
        const auto pixman = mMilliseconds.find("BM_PixmanFrame");
        if (surface == mMilliseconds.end() || pixman == mMilliseconds.end() || pixman->second <= 0) {
            return;
        }
        GetOutputStream() << "1024 x 768 frame (background, " << kSprites << " alpha sprites, " << kParticles
                          << " additive particles, " << kTurned << " turned images): surface image " << surface->second
                          << " ms, pixman " << pixman->second << " ms, ratio " << surface->second / pixman->second
                          << " (below 1: faster than pixman)\n";
    }

private:
    std::map<std::string, double> mMilliseconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
