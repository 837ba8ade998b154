// Drawing of the memory image beside the reference that makes the same
// pixels, interleaved in one run: pixman_fill for fills, memcpy for opaque
// copies, pixman (sources premultiplied once, outside the timing) for the
// blends, scaling and rotation. Sprites have alpha varying in every pixel and
// glyphs rows of short runs, as in a player's frame.

#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "graphics/MemoryImage.h"

namespace {

using Glim::Color;
using Glim::MemoryImage;
using Glim::Rect;

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

std::unique_ptr<MemoryImage> ImageOf(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), width, height, true);
    return image;
}

// Owns the pixels of a pixman image.
struct PixmanPicture {
    std::vector<uint32_t> mPixels;
    pixman_image_t* mImage = nullptr;
    PixmanPicture(std::vector<uint32_t> pixels, int32_t width, int32_t height, pixman_format_code_t format)
        : mPixels(std::move(pixels)) {
        mImage = pixman_image_create_bits(format, width, height, mPixels.data(), width * 4);
    }
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
    ~PixmanPicture() { pixman_image_unref(mImage); }
};

// Destination to source: the picture turned by angle about its centre, its
// unturned top-left corner at (x, y); bilinear.
void SetTurned(pixman_image_t* image, int32_t width, int32_t height, double x, double y, double angle) {
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -(x + width / 2.0), -(y + height / 2.0));
    pixman_f_transform_rotate(&f, nullptr, std::cos(angle), std::sin(angle));
    pixman_f_transform_translate(&f, nullptr, width / 2.0, height / 2.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(image, &t);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

// The destination box a turned picture covers.
Rect TurnedBox(int32_t width, int32_t height, int32_t x, int32_t y, double angle) {
    const double c = std::fabs(std::cos(angle));
    const double s = std::fabs(std::sin(angle));
    const int32_t boxWidth = static_cast<int32_t>(width * c + height * s) + 2;
    const int32_t boxHeight = static_cast<int32_t>(width * s + height * c) + 2;
    return Rect(x + width / 2 - boxWidth / 2, y + height / 2 - boxHeight / 2, boxWidth, boxHeight);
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

}  // namespace

int main(int argc, char** argv) {
    Bench::Pairs pairs;
    const Rect all(0, 0, kWidth, kHeight);
    const Color white = Color::White();

    // Each draw below keeps its own destination, so that both sides work on
    // pictures of the same kind round after round.
    auto opaqueDest = ImageOf(Bench::MakeOpaque(kWidth, kHeight), kWidth, kHeight);
    auto layerDest = ImageOf(Bench::MakeLayer(kWidth, kHeight), kWidth, kHeight);
    PixmanPicture opaqueRef(Bench::MakeOpaque(kWidth, kHeight), kWidth, kHeight, PIXMAN_x8r8g8b8);
    PixmanPicture layerRef(Bench::Premultiplied(Bench::MakeLayer(kWidth, kHeight)), kWidth, kHeight, PIXMAN_a8r8g8b8);

    // --- Fills ---
    pairs.Add("solid fill 1024x768", "pixman_fill", 1.1,
              [&] { opaqueDest->FillRect(all, Color(40, 90, 160), 0); },
              [&] { pixman_fill(opaqueRef.mPixels.data(), kWidth, 32, 0, 0, kWidth, kHeight, 0xFF285AA0); });
    pixman_color_t halfBlue{0x1450, 0x2D50, 0x5050, 0x8080};
    pixman_image_t* solid = pixman_image_create_solid_fill(&halfBlue);
    pairs.Add("alpha fill onto opaque", "OVER solid", 1.0,
              [&] { opaqueDest->FillRect(all, Color(40, 90, 160, 128), 0); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 0, 0, kWidth,
                                           kHeight);
              });
    pairs.Add("alpha fill onto layer", "OVER solid", 1.0,
              [&] { layerDest->FillRect(all, Color(40, 90, 160, 128), 0); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, layerRef.mImage, 0, 0, 0, 0, 0, 0, kWidth,
                                           kHeight);
              });

    // --- Copies ---
    auto background = ImageOf(Bench::MakeOpaque(kWidth, kHeight, 9), kWidth, kHeight);
    std::vector<uint32_t> backgroundCopy = Bench::MakeOpaque(kWidth, kHeight, 9);
    pairs.Add("opaque copy 1024x768", "memcpy", 1.15,
              [&] { opaqueDest->DrawImage(background.get(), 0, 0, all, white, 0); },
              [&] { std::memcpy(opaqueRef.mPixels.data(), backgroundCopy.data(), backgroundCopy.size() * 4); });

    constexpr int32_t kSpriteWidth = 512;
    constexpr int32_t kSpriteHeight = 384;
    const Rect spriteRect(0, 0, kSpriteWidth, kSpriteHeight);
    auto sprite = ImageOf(Bench::MakeSprite(kSpriteWidth, kSpriteHeight), kSpriteWidth, kSpriteHeight);
    PixmanPicture spriteRef(Bench::Premultiplied(Bench::MakeSprite(kSpriteWidth, kSpriteHeight)), kSpriteWidth,
                            kSpriteHeight, PIXMAN_a8r8g8b8);
    pairs.Add("sprite 512x384 over opaque", "OVER", 1.0,
              [&] { opaqueDest->DrawImage(sprite.get(), 100, 100, spriteRect, white, 0); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, spriteRef.mImage, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 100,
                                           100, kSpriteWidth, kSpriteHeight);
              });
    pairs.Add("sprite 512x384 over layer", "OVER", 1.0,
              [&] { layerDest->DrawImage(sprite.get(), 100, 100, spriteRect, white, 0); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, spriteRef.mImage, nullptr, layerRef.mImage, 0, 0, 0, 0, 100,
                                           100, kSpriteWidth, kSpriteHeight);
              });

    const GlyphAtlas atlas;
    const TextRun text(atlas);
    auto font = ImageOf(atlas.mPixels, atlas.mWidth, atlas.mHeight);
    PixmanPicture fontRef(Bench::Premultiplied(atlas.mPixels), atlas.mWidth, atlas.mHeight, PIXMAN_a8r8g8b8);
    auto drawText = [&](MemoryImage& dest) {
        for (const TextRun::Placed& p : text.mPlaced) {
            dest.DrawImage(font.get(), p.mX, p.mY, atlas.mGlyphs[static_cast<size_t>(p.mGlyph)], white, 0);
        }
    };
    auto drawTextRef = [&](pixman_image_t* dest) {
        for (const TextRun::Placed& p : text.mPlaced) {
            const Rect& g = atlas.mGlyphs[static_cast<size_t>(p.mGlyph)];
            pixman_image_composite32(PIXMAN_OP_OVER, fontRef.mImage, nullptr, dest, g.mX, g.mY, 0, 0, p.mX, p.mY,
                                     g.mWidth, g.mHeight);
        }
    };
    pairs.Add("200 glyphs over opaque", "OVER", 1.0, [&] { drawText(*opaqueDest); },
              [&] { drawTextRef(opaqueRef.mImage); });
    pairs.Add("200 glyphs over layer", "OVER", 1.0, [&] { drawText(*layerDest); },
              [&] { drawTextRef(layerRef.mImage); });

    pairs.Add("additive sprite 512x384", "ADD", 1.0,
              [&] { opaqueDest->DrawImage(sprite.get(), 100, 100, spriteRect, white, 1); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_ADD, spriteRef.mImage, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 100,
                                           100, kSpriteWidth, kSpriteHeight);
              });

    // --- Smooth stretch and rotation ---
    PixmanPicture stretchRef(Bench::Premultiplied(Bench::MakeSprite(kSpriteWidth, kSpriteHeight)), kSpriteWidth,
                             kSpriteHeight, PIXMAN_a8r8g8b8);
    {
        pixman_f_transform_t f;
        pixman_f_transform_init_scale(&f, 0.5, 0.5);
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(stretchRef.mImage, &t);
        pixman_image_set_filter(stretchRef.mImage, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pairs.Add("smooth stretch x2 to 1024x768", "OVER bilinear", 1.0,
              [&] { opaqueDest->DrawImageStretched(sprite.get(), all, spriteRect, all, white, 0, false); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, stretchRef.mImage, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 0,
                                           0, kWidth, kHeight);
              });
    PixmanPicture turnRef(Bench::Premultiplied(Bench::MakeSprite(kSpriteWidth, kSpriteHeight)), kSpriteWidth,
                          kSpriteHeight, PIXMAN_a8r8g8b8);
    SetTurned(turnRef.mImage, kSpriteWidth, kSpriteHeight, 256, 192, 0.3);
    const Rect turnBox = TurnedBox(kSpriteWidth, kSpriteHeight, 256, 192, 0.3);
    pairs.Add("rotation 512x384 by 0.3", "OVER bilinear", 1.0,
              [&] {
                  opaqueDest->DrawImageRotated(sprite.get(), 256, 192, spriteRect, all, white, 0, 0.3,
                                               kSpriteWidth / 2.0f, kSpriteHeight / 2.0f);
              },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, turnRef.mImage, nullptr, opaqueRef.mImage, turnBox.mX,
                                           turnBox.mY, 0, 0, turnBox.mX, turnBox.mY, turnBox.mWidth, turnBox.mHeight);
              });

    // --- A game-like frame ---
    const Frame frame;
    auto smallSprite = ImageOf(Bench::MakeSprite(Frame::kSpriteSize, Frame::kSpriteSize, 21), Frame::kSpriteSize,
                               Frame::kSpriteSize);
    auto particle = ImageOf(Bench::MakeSprite(Frame::kParticleSize, Frame::kParticleSize, 22), Frame::kParticleSize,
                            Frame::kParticleSize);
    auto panel = ImageOf(Bench::MakeSprite(Frame::kTurnedWidth, Frame::kTurnedHeight, 23), Frame::kTurnedWidth,
                         Frame::kTurnedHeight);
    PixmanPicture backgroundRef(Bench::MakeOpaque(kWidth, kHeight, 9), kWidth, kHeight, PIXMAN_x8r8g8b8);
    PixmanPicture smallSpriteRef(Bench::Premultiplied(Bench::MakeSprite(Frame::kSpriteSize, Frame::kSpriteSize, 21)),
                                 Frame::kSpriteSize, Frame::kSpriteSize, PIXMAN_a8r8g8b8);
    PixmanPicture particleRef(Bench::Premultiplied(Bench::MakeSprite(Frame::kParticleSize, Frame::kParticleSize, 22)),
                              Frame::kParticleSize, Frame::kParticleSize, PIXMAN_a8r8g8b8);
    std::vector<std::unique_ptr<PixmanPicture>> panelRefs;
    for (int i = 0; i < 2; ++i) {
        panelRefs.push_back(std::make_unique<PixmanPicture>(
            Bench::Premultiplied(Bench::MakeSprite(Frame::kTurnedWidth, Frame::kTurnedHeight, 23)),
            Frame::kTurnedWidth, Frame::kTurnedHeight, PIXMAN_a8r8g8b8));
        SetTurned(panelRefs.back()->mImage, Frame::kTurnedWidth, Frame::kTurnedHeight, frame.mTurned[i].mX,
                  frame.mTurned[i].mY, frame.mAngles[i]);
    }
    pairs.Add("frame (memory image)", "pixman frame", 0.9,
              [&] {
                  MemoryImage& dest = *opaqueDest;
                  dest.DrawImage(background.get(), 0, 0, all, white, 0);
                  for (const Glim::Point& at : frame.mSprites) {
                      dest.DrawImage(smallSprite.get(), at.mX, at.mY,
                                     Rect(0, 0, Frame::kSpriteSize, Frame::kSpriteSize), white, 0);
                  }
                  drawText(dest);
                  for (int i = 0; i < 2; ++i) {
                      dest.DrawImageRotated(panel.get(), static_cast<float>(frame.mTurned[i].mX),
                                            static_cast<float>(frame.mTurned[i].mY),
                                            Rect(0, 0, Frame::kTurnedWidth, Frame::kTurnedHeight), all, white, 0,
                                            frame.mAngles[i], Frame::kTurnedWidth / 2.0f, Frame::kTurnedHeight / 2.0f);
                  }
                  for (const Glim::Point& at : frame.mParticles) {
                      dest.DrawImage(particle.get(), at.mX, at.mY,
                                     Rect(0, 0, Frame::kParticleSize, Frame::kParticleSize), white, 1);
                  }
              },
              [&] {
                  pixman_image_t* dest = opaqueRef.mImage;
                  pixman_image_composite32(PIXMAN_OP_SRC, backgroundRef.mImage, nullptr, dest, 0, 0, 0, 0, 0, 0,
                                           kWidth, kHeight);
                  for (const Glim::Point& at : frame.mSprites) {
                      pixman_image_composite32(PIXMAN_OP_OVER, smallSpriteRef.mImage, nullptr, dest, 0, 0, 0, 0, at.mX,
                                               at.mY, Frame::kSpriteSize, Frame::kSpriteSize);
                  }
                  drawTextRef(dest);
                  for (int i = 0; i < 2; ++i) {
                      const Rect box = TurnedBox(Frame::kTurnedWidth, Frame::kTurnedHeight, frame.mTurned[i].mX,
                                                 frame.mTurned[i].mY, frame.mAngles[i]);
                      pixman_image_composite32(PIXMAN_OP_OVER, panelRefs[static_cast<size_t>(i)]->mImage, nullptr, dest,
                                               box.mX, box.mY, 0, 0, box.mX, box.mY, box.mWidth, box.mHeight);
                  }
                  for (const Glim::Point& at : frame.mParticles) {
                      pixman_image_composite32(PIXMAN_OP_ADD, particleRef.mImage, nullptr, dest, 0, 0, 0, 0, at.mX,
                                               at.mY, Frame::kParticleSize, Frame::kParticleSize);
                  }
              });

    const int result = pairs.Run(argc, argv);
    pixman_image_unref(solid);
    return result;
}
