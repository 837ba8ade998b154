#pragma once

// The pictures and layout of a game-like 1024 x 768 frame shared by the 2-D
// drawing benchmarks: an image font's glyphs, 200 of them placed as text,
// and where the frame's sprites, particles and turned panels go.

#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "graphics/memory/MemoryImage.h"

namespace Bench {

using Glim::Rect;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// A memory image holding a copy of the pixels.
inline std::unique_ptr<Glim::MemoryImage> ImageOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    auto image = std::make_unique<Glim::MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), width, height, true);
    return image;
}

// An image font's glyphs side by side in one picture.
struct GlyphAtlas {
    std::vector<uint32_t> mPixels;
    std::vector<Rect> mGlyphs;
    int32_t mWidth = 0;
    int32_t mHeight = 16;
    GlyphAtlas() {
        Bench::Random random(11);
        for (int i = 0; i < 40; ++i) {
            const int32_t w = 8 + random.Below(9);
            const int32_t h = 8 + random.Below(9);
            mGlyphs.emplace_back(mWidth, 0, w, h);
            mWidth += w;
        }
        mPixels.assign(static_cast<size_t>(mWidth) * mHeight, 0);
        for (size_t g = 0; g < mGlyphs.size(); ++g) {
            const Rect& r = mGlyphs[g];
            const std::vector<uint32_t> glyph = Bench::MakeGlyph(r.mWidth, r.mHeight, static_cast<uint32_t>(g + 1));
            for (int32_t y = 0; y < r.mHeight; ++y) {
                std::memcpy(&mPixels[static_cast<size_t>(y) * mWidth + r.mX], &glyph[static_cast<size_t>(y) * r.mWidth],
                            static_cast<size_t>(r.mWidth) * 4);
            }
        }
    }
};

// A line of text: 200 glyphs, wrapped over the frame.
struct TextRun {
    struct Placed {
        int32_t mGlyph;
        int32_t mX;
        int32_t mY;
    };
    std::vector<Placed> mPlaced;
    explicit TextRun(const GlyphAtlas& atlas) {
        Bench::Random random(5);
        int32_t x = 40;
        int32_t y = 100;
        for (int i = 0; i < 200; ++i) {
            const int32_t g = random.Below(static_cast<int32_t>(atlas.mGlyphs.size()));
            if (x + 20 > kWidth - 40) {
                x = 40;
                y += 20;
            }
            mPlaced.push_back({g, x, y});
            x += atlas.mGlyphs[static_cast<size_t>(g)].mWidth + 1;
        }
    }
};

struct Frame {
    static constexpr int kSprites = 50;
    static constexpr int kParticles = 100;
    static constexpr int32_t kSpriteSize = 64;
    static constexpr int32_t kParticleSize = 16;
    static constexpr int32_t kTurnedWidth = 200;
    static constexpr int32_t kTurnedHeight = 150;
    std::vector<Glim::Point> mSprites;
    std::vector<Glim::Point> mParticles;
    Glim::Point mTurned[2] = {{300, 200}, {600, 420}};
    double mAngles[2] = {0.35, 1.15};
    Frame() {
        Bench::Random random(7);
        for (int i = 0; i < kSprites; ++i) {
            mSprites.push_back({random.Below(kWidth - kSpriteSize), random.Below(kHeight - kSpriteSize)});
        }
        for (int i = 0; i < kParticles; ++i) {
            mParticles.push_back({random.Below(kWidth - kParticleSize), random.Below(kHeight - kParticleSize)});
        }
    }
};

// Our side of the frame, into any memory image (a surface image too).
struct FrameImages {
    Glim::MemoryImage* mBackground;
    Glim::MemoryImage* mSprite;
    Glim::MemoryImage* mFont;
    Glim::MemoryImage* mPanel;
    Glim::MemoryImage* mParticle;
};

inline void DrawText(Glim::MemoryImage& dest, Glim::MemoryImage* font, const GlyphAtlas& atlas, const TextRun& text) {
    for (const TextRun::Placed& p : text.mPlaced) {
        dest.DrawImage(font, p.mX, p.mY, atlas.mGlyphs[static_cast<size_t>(p.mGlyph)], Glim::Color::White(), 0);
    }
}

// Without the background, the frame's pictures meet the destination's own
// alpha (onto a layer) everywhere.
inline void DrawFrame(Glim::MemoryImage& dest, const FrameImages& images, const Frame& frame, const GlyphAtlas& atlas,
                      const TextRun& text, bool background = true) {
    const Rect all(0, 0, kWidth, kHeight);
    const Glim::Color white = Glim::Color::White();
    if (background) {
        dest.DrawImage(images.mBackground, 0, 0, all, white, 0);
    }
    for (const Glim::Point& at : frame.mSprites) {
        dest.DrawImage(images.mSprite, at.mX, at.mY, Rect(0, 0, Frame::kSpriteSize, Frame::kSpriteSize), white, 0);
    }
    DrawText(dest, images.mFont, atlas, text);
    for (int i = 0; i < 2; ++i) {
        dest.DrawImageRotated(images.mPanel, static_cast<float>(frame.mTurned[i].mX),
                              static_cast<float>(frame.mTurned[i].mY),
                              Rect(0, 0, Frame::kTurnedWidth, Frame::kTurnedHeight), all, white, 0, frame.mAngles[i],
                              Frame::kTurnedWidth / 2.0f, Frame::kTurnedHeight / 2.0f);
    }
    for (const Glim::Point& at : frame.mParticles) {
        dest.DrawImage(images.mParticle, at.mX, at.mY, Rect(0, 0, Frame::kParticleSize, Frame::kParticleSize), white,
                       1);
    }
}

}  // namespace Bench
