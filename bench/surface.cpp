// The surface image's drawing beside the memory image's on the same
// pictures, interleaved in one run: the surface image is the display's
// screen image on the memory display (32-bit; one case on a 5-6-5 screen),
// its pictures surface images as loaded images are. Goal: within 1.2 of the
// memory image. Glyphs are drawn each on its own and, as the image font
// draws a text, under one lock of the surface.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Frame2D.h"
#include "graphics/surface/DDImage.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/memory/ImageHost.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"

namespace {

using Glim::Color;
using Glim::Rect;
using namespace Bench;

// Answers what the display asks while it starts. The screen and window sizes are both kWidth by
// kHeight, so the screen image has the same size as the memory image in main and each pair covers
// the same number of pixels.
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

// A windowed display on the memory backend, 32-bit unless asked otherwise.
class SurfaceDisplay {
public:
    // The desktop's format and size are set before the window is made and before Init, so that the
    // display starts on the final desktop. A null format leaves the driver's own choice in place.
    // The driver and the window system each keep a desktop size, and both are given the same one.
    // A failed Init does not throw: it only leaves mReady false.
    explicit SurfaceDisplay(const Platform::PixelFormat* format = nullptr) {
        if (format != nullptr) {
            mDriver->SetDesktopFormat(*format);
        }
        mDriver->SetDesktopSize(Platform::Size{1280, 1024});
        mWindows->SetDesktopSize(Platform::Size{1280, 1024});
        Platform::WindowDesc desc;
        desc.clientWidth = kWidth;
        desc.clientHeight = kHeight;
        mWindow = mWindows->CreateWindow(desc);
        mDisplay = std::make_unique<Glim::DDInterface>(&mHost, mDriver.get());
        mReady = mDisplay->Init(mWindow.get(), true) == Glim::RESULT_OK;
    }

    // Has to be asked before Screen(), which dereferences the screen image without looking. Both
    // conditions count: Init must have succeeded, and it must have left a screen image behind.
    bool IsReady() const { return mReady && mDisplay->m_pScreenImage != nullptr; }
    Glim::DDImage& Screen() { return *mDisplay->m_pScreenImage; }

    // Expects width times height pixels, row after row. The surface is asked for here, during the
    // set-up, so that a timed draw is not the first to ask for it. The image is built on this
    // display through a plain pointer, so it has to be destroyed before the SurfaceDisplay; main
    // gets this by declaring its pictures after their display.
    std::unique_ptr<Glim::DDImage> Make(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Glim::DDImage>(mDisplay.get());
        image->CopyPixelsFrom(pixels.data(), width, height, true);
        image->EnsureSurface();
        return image;
    }

private:
    // The order of the members matters, as they are destroyed from the last to the first. The
    // display goes before the window, the host and the driver whose pointers it was given, and the
    // clock and the trace capture stay in place until all of them are gone.
    Platform::ScopedFakeClock mClock;
    Platform::ScopedTraceCapture mTrace;  // keeps the set-up traces out of the figures
    std::unique_ptr<Platform::TestWindowSystem> mWindows = Platform::TestWindowSystem::Create();
    std::unique_ptr<Platform::MemoryDisplayDriver> mDriver = Platform::MemoryDisplayDriver::Create();
    BenchDisplayHost mHost;
    std::unique_ptr<Platform::Window> mWindow;
    std::unique_ptr<Glim::DDInterface> mDisplay;
    bool mReady = false;
};

// A band of fog as wide as the screen: clear above and below and in gaps
// along the band, opaque in its densest parts, translucent between.
std::vector<uint32_t> MakeBand(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        // Half a sine wave down the picture: 0 on the first row, 1 in the middle and about 0 again
        // on the last. The division needs a height of at least 2.
        const double across = std::sin(3.14159265 * y / (height - 1));
        for (int32_t x = 0; x < width; ++x) {
            // Lies between 0 and 1. One wave along x is about 232 pixels long (2 pi times 37), and
            // the inner sine shifts it by up to 3 radians from row to row, so that the gaps wander
            // instead of standing in straight columns.
            const double density = 0.5 + 0.5 * std::sin(x / 37.0 + 3 * std::sin(y / 23.0));
            // Subtracting 60 and clamping gives all three kinds of texel. On the middle row a
            // density of 0.1 gives 40 - 60, clamped to 0; 0.5 gives 200 - 60 = 140; 0.9 gives 360
            // - 60 = 300, clamped to 255.
            const int alpha = std::clamp(static_cast<int>(400 * across * density) - 60, 0, 255);
            // Red runs from 176 to 215, so it never carries into the alpha byte above it. Clear
            // texels keep their colour too.
            pixels[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(0xB0 + x % 40) << 16 | 0xC8D0u;
        }
    }
    return pixels;
}

// A tree: an opaque trunk and crown with soft edges on clear texels.
std::vector<uint32_t> MakeTree(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The distance from the crown's centre in units of its radii, so that the ellipse's
            // edge lies at length 1. For 160 x 300 the centre is (80, 114) and the radii are 72
            // and 108.
            const double dx = (x - width / 2.0) / (width * 0.45);
            const double dy = (y - height * 0.38) / (height * 0.36);
            // The factor 30 sets how soft the edge is: the value climbs from 0 to 1 over a
            // thirtieth of the radius, which is 2.4 pixels sideways and 3.6 pixels up and down for
            // 160 x 300.
            const double crown = (1 - std::sqrt(dx * dx + dy * dy)) * 30;
            // The distance to the nearest of the trunk's sides and the bottom row, negative
            // outside. At 160 wide the half width is 12.8, so a texel 12 from the middle gets 0.8,
            // an alpha of about 204; the bottom row itself gets at most 0 and stays clear.
            const double trunk = std::min(width * 0.08 - std::fabs(x - width / 2.0), height - 1.0 - y);
            // The trunk counts only below 60% of the height. For 300 rows that is below row 180,
            // while the crown reaches down to row 222, so the two overlap and no gap opens between
            // them.
            const double inside = y > height * 0.6 ? std::max(crown, trunk) : crown;
            const uint32_t alpha = static_cast<uint32_t>(std::clamp(inside, 0.0, 1.0) * 255);
            // The pattern adds at most 47 to a green of 0x60, so it cannot carry into red. Texels
            // outside the crown take the trunk's colour even where their alpha is 0.
            const uint32_t rgb = crown > 0 ? 0x306020u + static_cast<uint32_t>((x * 7 + y * 3) % 48) * 0x100
                                           : 0x604020u;
            pixels[static_cast<size_t>(y) * width + x] = alpha << 24 | rgb;
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    SurfaceDisplay display;
    if (!display.IsReady()) {
        std::fprintf(stderr, "the display did not start\n");
        return 1;
    }
    Glim::DDImage& screen = display.Screen();
    // The destination of every reference. Neither it nor the screen is cleared between cases, so
    // each case draws over what the earlier ones left.
    auto memory = ImageOf(MakeOpaque(kWidth, kHeight), kWidth, kHeight);
    const Rect all(0, 0, kWidth, kHeight);
    const Color white = Color::White();
    Pairs pairs;

    pairs.Add("surface solid fill 1024x768", "memory image", 1.2,
              [&] { screen.FillRect(all, Color(40, 90, 160), 0); },
              [&] { memory->FillRect(all, Color(40, 90, 160), 0); });
    pairs.Add("surface alpha fill 1024x768", "memory image", 1.2,
              [&] { screen.FillRect(all, Color(40, 90, 160, 128), 0); },
              [&] { memory->FillRect(all, Color(40, 90, 160, 128), 0); });

    // One pixel vector feeds both the surface picture and the memory picture, here and in the
    // cases below, so that the two sides draw the same content.
    const std::vector<uint32_t> backgroundPixels = MakeOpaque(kWidth, kHeight, 9);
    auto background = display.Make(kWidth, kHeight, backgroundPixels);
    auto backgroundMemory = ImageOf(backgroundPixels, kWidth, kHeight);
    pairs.Add("surface opaque copy 1024x768", "memory image", 1.2,
              [&] { screen.DrawImage(background.get(), 0, 0, all, white, 0); },
              [&] { memory->DrawImage(backgroundMemory.get(), 0, 0, all, white, 0); });

    const std::vector<uint32_t> spritePixels = MakeSprite(512, 384);
    auto sprite = display.Make(512, 384, spritePixels);
    auto spriteMemory = ImageOf(spritePixels, 512, 384);
    pairs.Add("surface sprite 512x384", "memory image", 1.2,
              [&] { screen.DrawImage(sprite.get(), 100, 100, Rect(0, 0, 512, 384), white, 0); },
              [&] { memory->DrawImage(spriteMemory.get(), 100, 100, Rect(0, 0, 512, 384), white, 0); });
    // The same picture, place and colour as in the pair above; only the last argument changes from
    // 0 to 1, which selects additive drawing.
    pairs.Add("surface additive sprite 512x384", "memory image", 1.2,
              [&] { screen.DrawImage(sprite.get(), 100, 100, Rect(0, 0, 512, 384), white, 1); },
              [&] { memory->DrawImage(spriteMemory.get(), 100, 100, Rect(0, 0, 512, 384), white, 1); });

    const GlyphAtlas atlas;
    const TextRun text(atlas);
    auto font = display.Make(atlas.mWidth, atlas.mHeight, atlas.mPixels);
    auto fontMemory = ImageOf(atlas.mPixels, atlas.mWidth, atlas.mHeight);
    pairs.Add("surface 200 glyphs", "memory image", 1.2, [&] { DrawText(screen, font.get(), atlas, text); },
              [&] { DrawText(*memory, fontMemory.get(), atlas, text); });
    // Coloured text: a tint with full alpha.
    auto drawTinted = [&](Glim::MemoryImage& dest, Glim::MemoryImage* glyphs) {
        // One DrawImage call for each placed glyph. The lambda takes the memory image type, and
        // surface images are accepted as such, so both sides run the same loop.
        for (const TextRun::Placed& p : text.mPlaced) {
            dest.DrawImage(glyphs, p.mX, p.mY, atlas.mGlyphs[static_cast<size_t>(p.mGlyph)], Color(250, 210, 90), 0);
        }
    };
    pairs.Add("surface 200 tinted glyphs", "memory image", 1.2, [&] { drawTinted(screen, font.get()); },
              [&] { drawTinted(*memory, fontMemory.get()); });
    // The same glyphs as the image font draws a text: under one lock of the
    // surface for all of them.
    pairs.Add("surface text of 200 glyphs", "memory image", 1.2,
              [&] {
                  // The scope needs its name: an unnamed temporary would end at its own semicolon,
                  // before the first glyph. The memory side is the same work as in the pair
                  // without the lock, so comparing the two pairs shows what taking the lock for
                  // each glyph costs.
                  const Glim::SurfaceDrawScope locked(&screen);
                  DrawText(screen, font.get(), atlas, text);
              },
              [&] { DrawText(*memory, fontMemory.get(), atlas, text); });
    pairs.Add("surface text of 200 tinted glyphs", "memory image", 1.2,
              [&] {
                  const Glim::SurfaceDrawScope locked(&screen);
                  drawTinted(screen, font.get());
              },
              [&] { drawTinted(*memory, fontMemory.get()); });

    // Pictures between pixels, as a menu at rest draws them: a band of fog
    // moved by a fractional place (white, and faded by a colour alpha), and
    // a tree turned by a degree and a half.
    constexpr int32_t kBandHeight = 256;
    const std::vector<uint32_t> bandPixels = MakeBand(kWidth, kBandHeight);
    auto band = display.Make(kWidth, kBandHeight, bandPixels);
    auto bandMemory = ImageOf(bandPixels, kWidth, kBandHeight);
    const Rect bandRect(0, 0, kWidth, kBandHeight);
    // Both coordinates have a fraction, so destination pixels fall between texels across and down.
    // The band also starts 0.37 of a pixel left of the screen, which brings its partly covered
    // edge columns into the case.
    pairs.Add("surface band 1024x256 at a fractional place", "memory image", 1.2,
              [&] { screen.DrawImageAtFloat(band.get(), -0.37f, 300.25f, bandRect, all, white, 0); },
              [&] { memory->DrawImageAtFloat(bandMemory.get(), -0.37f, 300.25f, bandRect, all, white, 0); });
    // An alpha of 140 scales the picture's own, so even the band's opaque texels must be blended:
    // 255 becomes 140.
    const Color faded(255, 255, 255, 140);
    pairs.Add("surface faded band at a fractional place", "memory image", 1.2,
              [&] { screen.DrawImageAtFloat(band.get(), -0.37f, 300.25f, bandRect, all, faded, 0); },
              [&] { memory->DrawImageAtFloat(bandMemory.get(), -0.37f, 300.25f, bandRect, all, faded, 0); });
    // The same band on a 5-6-5 screen.
    SurfaceDisplay display565(&Platform::PixelFormatRgb565);
    if (!display565.IsReady()) {
        std::fprintf(stderr, "the 16-bit display did not start\n");
        return 1;
    }
    // Made again from the same pixels, because a picture belongs to the display it was made on and
    // the first band belongs to the 32-bit one.
    auto band565 = display565.Make(kWidth, kBandHeight, bandPixels);
    // The reference is still the 32-bit memory image, so this ratio includes the cost of working
    // in 16-bit pixels.
    pairs.Add("surface 5-6-5 band at a fractional place", "memory image", 1.2,
              [&] { display565.Screen().DrawImageAtFloat(band565.get(), -0.37f, 300.25f, bandRect, all, white, 0); },
              [&] { memory->DrawImageAtFloat(bandMemory.get(), -0.37f, 300.25f, bandRect, all, white, 0); });
    constexpr int32_t kTreeWidth = 160;
    constexpr int32_t kTreeHeight = 300;
    const std::vector<uint32_t> treePixels = MakeTree(kTreeWidth, kTreeHeight);
    auto tree = display.Make(kTreeWidth, kTreeHeight, treePixels);
    auto treeMemory = ImageOf(treePixels, kTreeWidth, kTreeHeight);
    const Rect treeRect(0, 0, kTreeWidth, kTreeHeight);
    const double treeAngle = 1.5 * 3.14159265 / 180;
    pairs.Add("surface tree 160x300 turned by 1.5 degrees", "memory image", 1.2,
              [&] {
                  // The last two arguments set the turning point at (80, 299), the middle of the
                  // trunk's foot. The foot stays in place while the top of the picture moves by
                  // nearly 8 pixels (299 times the sine of 1.5 degrees).
                  screen.DrawImageRotated(tree.get(), 700.4f, 250.7f, treeRect, all, white, 0, treeAngle,
                                          kTreeWidth / 2.0f, kTreeHeight - 1.0f);
              },
              [&] {
                  memory->DrawImageRotated(treeMemory.get(), 700.4f, 250.7f, treeRect, all, white, 0, treeAngle,
                                           kTreeWidth / 2.0f, kTreeHeight - 1.0f);
              });

    const Frame frame;
    const std::vector<uint32_t> small = MakeSprite(Frame::kSpriteSize, Frame::kSpriteSize, 21);
    const std::vector<uint32_t> particle = MakeSprite(Frame::kParticleSize, Frame::kParticleSize, 22);
    const std::vector<uint32_t> panel = MakeSprite(Frame::kTurnedWidth, Frame::kTurnedHeight, 23);
    auto smallSurface = display.Make(Frame::kSpriteSize, Frame::kSpriteSize, small);
    auto particleSurface = display.Make(Frame::kParticleSize, Frame::kParticleSize, particle);
    auto panelSurface = display.Make(Frame::kTurnedWidth, Frame::kTurnedHeight, panel);
    auto smallMemory = ImageOf(small, Frame::kSpriteSize, Frame::kSpriteSize);
    auto particleMemory = ImageOf(particle, Frame::kParticleSize, Frame::kParticleSize);
    auto panelMemory = ImageOf(panel, Frame::kTurnedWidth, Frame::kTurnedHeight);
    pairs.Add("frame (surface image)", "memory image", 1.2,
              [&] {
                  // The background and the font are those of the earlier cases. The list goes by
                  // position and all five entries are image pointers, so two swapped ones would
                  // still compile; the memory side below must keep the same order.
                  DrawFrame(screen, {background.get(), smallSurface.get(), font.get(), panelSurface.get(),
                                     particleSurface.get()},
                            frame, atlas, text);
              },
              [&] {
                  DrawFrame(*memory, {backgroundMemory.get(), smallMemory.get(), fontMemory.get(), panelMemory.get(),
                                      particleMemory.get()},
                            frame, atlas, text);
              });
    // The cases hold references to main's locals, so the displays and pictures have to live until
    // Run returns.
    return pairs.Run(argc, argv);
}
