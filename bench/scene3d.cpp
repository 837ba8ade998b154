// A whole 1024 x 768 frame on the 3-D path (the display's Direct3D layer on
// the software device) beside pixman compositing the same images into the
// same size, interleaved in one run, and small textured quads. The frame: an
// opaque background (pixman SRC), 50 sprites of 64 to 256 pixels whose alpha
// varies in every pixel, 200 glyph-sized 12 x 16 images in a text colour, 2
// bilinear-rotated 200 x 150 images and 100 additive 16 x 16 particles. Each
// part is also timed alone.

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Display3D.h"
#include "graphics/device3d/D3DInterface.h"
#include "graphics/memory/MemoryImage.h"

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// Radians, as the pixman side passes it to std::cos and std::sin. Image i turns by kRotation * (i
// + 1), so the two rotated images stand at 0.35 and 0.70.
constexpr double kRotation = 0.35;

// One bit for each part, so that a mask can pick any mix. kAll is the sum 1 + 2 + 4 + 8 + 16 = 31;
// a new part takes the next bit, 32, and must be added to kAll too.
enum Part : int {
    kBackground = 1,
    kSprites = 2,
    kGlyphs = 4,
    kRotated = 8,
    kParticles = 16,
    kAll = 31,
};

// A 15-bit generator, so that both sides place the same things.
class Lcg {
public:
    // Gives 0 to limit - 1; limit must be above zero, as it divides. The unsigned state wraps on
    // overflow, and bits 16 to 30 are used. From the seed 7 the first draw is 19564, so Next(193)
    // gives 71 and the first sprite is 64 + 71 = 135 pixels wide.
    int32_t Next(int32_t limit) {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int32_t>((mState >> 16) & 0x7fff) % limit;
    }

private:
    uint32_t mState = 7;
};

std::vector<uint32_t> MakeBackground() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Red rises from left to right and green from top to bottom, each ending at 254
            // because the division rounds down (1023 * 255 / 1024). Blue is the low byte of x ^ y.
            // At (512, 384) the pixel is 0xff7f7f80.
            pixels[static_cast<size_t>(y) * kWidth + x] = 0xff000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 |
                                                          static_cast<uint32_t>(y * 255 / kHeight) << 8 |
                                                          static_cast<uint32_t>((x ^ y) & 0xff);
        }
    }
    return pixels;
}

using Bench::Premultiplied;

// What is drawn where, the same for both sides.
struct Placed {
    // Index into the image list of its kind (sprites or glyphs); mX and mY are the top left corner
    // on the screen.
    int32_t mImage;
    int32_t mX;
    int32_t mY;
};

// The pixels are kept with straight alpha: the 3-D side takes them as they are, the pixman side
// premultiplies its own copies. mSprites and mSpriteSizes run in parallel, so an index into one
// must be valid in the other.
struct Scene {
    std::vector<std::vector<uint32_t>> mSprites;  // ARGB
    std::vector<std::pair<int32_t, int32_t>> mSpriteSizes;
    std::vector<Placed> mSpritePlaces;
    std::vector<std::vector<uint32_t>> mGlyphs;
    std::vector<Placed> mGlyphPlaces;
    std::vector<uint32_t> mRotated;  // 200 x 150
    std::vector<uint32_t> mParticle;  // 16 x 16
    std::vector<Placed> mParticlePlaces;
    std::vector<uint32_t> mBackground;

    Scene() {
        Lcg random;
        mBackground = MakeBackground();
        for (int i = 0; i < 50; ++i) {
            // Sides run from 64 to 256. The order of the draws from the generator fixes the scene:
            // width, height, x, then y, the last two in that order because a braced list is
            // evaluated from left to right. Another draw put in between would move everything
            // after it.
            const int32_t w = 64 + random.Next(193);
            const int32_t h = 64 + random.Next(193);
            mSprites.push_back(Bench::MakeSprite(w, h, static_cast<uint32_t>(i + 100)));
            mSpriteSizes.emplace_back(w, h);
            // The limit is what the sprite leaves free, so it lies wholly on the screen: a 256
            // pixel wide one gets an x of 0 to 767 and ends at 1023 at most.
            mSpritePlaces.push_back({i, random.Next(kWidth - w), random.Next(kHeight - h)});
        }
        for (int i = 0; i < 16; ++i) {
            mGlyphs.push_back(Bench::MakeGlyph(12, 16, static_cast<uint32_t>(i + 1)));
        }
        for (int i = 0; i < 200; ++i) {
            // Four rows of 50, 13 pixels apart across and 18 down, so the 12 x 16 cells never
            // overlap. The last one, i = 199, is image 7 at (677, 654).
            mGlyphPlaces.push_back({i % 16, 40 + (i % 50) * 13, 600 + (i / 50) * 18});
        }
        mRotated = Bench::MakeSprite(200, 150, 23);
        mParticle = Bench::MakeSprite(16, 16, 22);
        for (int i = 0; i < 100; ++i) {
            mParticlePlaces.push_back({0, random.Next(kWidth - 16), random.Next(kHeight - 16)});
        }
    }
};

// Built at the first call and kept until the program ends, so both rigs and both DrawFrame methods
// read the same images and places.
const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

// --- The 3-D path. ---

// A windowed 1024 x 768 display drawing with 3-D, and the scene's images.
class ThreeDRig {
public:
    ThreeDRig() {
        const Scene& scene = TheScene();
        mBackground = Make(kWidth, kHeight, scene.mBackground);
        for (size_t i = 0; i < scene.mSprites.size(); ++i) {
            mSprites.push_back(Make(scene.mSpriteSizes[i].first, scene.mSpriteSizes[i].second, scene.mSprites[i]));
        }
        for (const auto& glyph : scene.mGlyphs) {
            mGlyphs.push_back(Make(12, 16, glyph));
        }
        mRotated = Make(200, 150, scene.mRotated);
        mParticle = Make(16, 16, scene.mParticle);
    }
    ~ThreeDRig() {
        // Images go before the display that holds their textures.
        mBackground.reset();
        mSprites.clear();
        mGlyphs.clear();
        mRotated.reset();
        mParticle.reset();
    }

    Glim::D3DLayer& Layer() { return mDisplay.Layer(); }

    // Draws the chosen parts from back to front: the later ones blend over the earlier, so the
    // order must match PixmanRig::DrawFrame or the two sides would do different work.
    void DrawFrame(int parts) {
        const Scene& scene = TheScene();
        Glim::D3DLayer& layer = Layer();
        const Glim::Color white = Glim::Color::White();
        if (parts & kBackground) {
            layer.DrawImage(mBackground.get(), 0, 0, Glim::Rect(0, 0, kWidth, kHeight), white, 0, false);
        }
        if (parts & kSprites) {
            for (const Placed& p : scene.mSpritePlaces) {
                Glim::MemoryImage* image = mSprites[static_cast<size_t>(p.mImage)].get();
                layer.DrawImage(image, static_cast<float>(p.mX), static_cast<float>(p.mY),
                                Glim::Rect(0, 0, image->mWidth, image->mHeight), white, 0, false);
            }
        }
        if (parts & kGlyphs) {
            // The same colour as the pixman side's mInk; change both together.
            const Glim::Color ink(250, 230, 120);
            for (const Placed& p : scene.mGlyphPlaces) {
                layer.DrawImage(mGlyphs[static_cast<size_t>(p.mImage)].get(), static_cast<float>(p.mX),
                                static_cast<float>(p.mY), Glim::Rect(0, 0, 12, 16), ink, 0, false);
            }
        }
        if (parts & kRotated) {
            const Glim::Rect clip(0, 0, kWidth, kHeight);
            for (int i = 0; i < 2; ++i) {
                // The position is that of the unrotated top left corner and (100, 75) is the
                // centre of rotation inside the image. The centre thus falls at (400, 325) for i =
                // 0 and (750, 325) for i = 1, the points that the pixman transforms use.
                layer.DrawImageRotated(mRotated.get(), 300.0f + 350.0f * i, 250.0f, clip, white, 0,
                                       kRotation * (i + 1), 100.0f, 75.0f, Glim::Rect(0, 0, 200, 150));
            }
        }
        if (parts & kParticles) {
            for (const Placed& p : scene.mParticlePlaces) {
                // Draw mode 1 makes the particles additive, the partner of PIXMAN_OP_ADD; the
                // other parts pass 0.
                layer.DrawImage(mParticle.get(), static_cast<float>(p.mX), static_cast<float>(p.mY),
                                Glim::Rect(0, 0, 16, 16), white, 1, false);
            }
        }
        // The scene is closed within the call, so this cost is timed along with the draws.
        layer.CloseScene();
    }

    // The pixels must hold w * h words. The caller owns the image and must release it before the
    // rig, whose display it was made with.
    std::unique_ptr<Glim::MemoryImage> Make(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<Glim::MemoryImage>(mDisplay.Images());
        image->CopyPixelsFrom(pixels.data(), w, h, true);
        return image;
    }

    // Declared first, so it exists before the constructor body calls Make, which needs its
    // Images().
    Bench::Display3D mDisplay{kWidth, kHeight};
    std::unique_ptr<Glim::MemoryImage> mBackground;
    std::vector<std::unique_ptr<Glim::MemoryImage>> mSprites;
    std::vector<std::unique_ptr<Glim::MemoryImage>> mGlyphs;
    std::unique_ptr<Glim::MemoryImage> mRotated;
    std::unique_ptr<Glim::MemoryImage> mParticle;
};

// --- pixman. ---

pixman_image_t* PixmanImage(std::vector<uint32_t>& pixels, int32_t w, int32_t h, pixman_format_code_t format) {
    // pixman draws from and into the vector's own memory without copying or freeing it. The vector
    // must therefore outlive the image and never be resized while the image exists. The stride is
    // in bytes: 48 for a 12 pixel wide glyph.
    return pixman_image_create_bits(format, w, h, pixels.data(), w * 4);
}

class PixmanRig {
public:
    PixmanRig() : mDestPixels(static_cast<size_t>(kWidth) * kHeight, 0xff000000u) {
        const Scene& scene = TheScene();
        mDest = PixmanImage(mDestPixels, kWidth, kHeight, PIXMAN_x8r8g8b8);
        // A copy, since the scene is const and PixmanImage needs pixels it may write to.
        mBackgroundPixels = scene.mBackground;
        mBackground = PixmanImage(mBackgroundPixels, kWidth, kHeight, PIXMAN_x8r8g8b8);
        mSpritePixels.reserve(scene.mSprites.size());
        for (size_t i = 0; i < scene.mSprites.size(); ++i) {
            // pixman's OVER and ADD expect colours already multiplied by alpha; with straight
            // alpha, translucent pixels would come out too bright.
            mSpritePixels.push_back(Premultiplied(scene.mSprites[i]));
            mSprites.push_back(
                PixmanImage(mSpritePixels.back(), scene.mSpriteSizes[i].first, scene.mSpriteSizes[i].second, PIXMAN_a8r8g8b8));
        }
        mGlyphPixels.reserve(scene.mGlyphs.size());
        for (const auto& glyph : scene.mGlyphs) {
            mGlyphPixels.push_back(Premultiplied(glyph));
            mGlyphs.push_back(PixmanImage(mGlyphPixels.back(), 12, 16, PIXMAN_a8r8g8b8));
        }
        // pixman colours have 16 bits a channel. Multiplying by 257 spreads 0 to 255 evenly over 0
        // to 65535: 250 becomes 64250, and 255 would become 65535.
        const pixman_color_t ink{250 * 257, 230 * 257, 120 * 257, 0xffff};
        mInk = pixman_image_create_solid_fill(&ink);
        mRotatedPixels = Premultiplied(scene.mRotated);
        for (int i = 0; i < 2; ++i) {
            // Two images over the same pixels, because transform and filter belong to the image
            // and the angles differ.
            mRotated[i] = PixmanImage(mRotatedPixels, 200, 150, PIXMAN_a8r8g8b8);
            // Destination to source: about the image's centre placed at
            // (300 + 350 i + 100, 250 + 75).
            pixman_f_transform_t f;
            pixman_f_transform_init_identity(&f);
            // Each call adds its step after those before it: move the centre to the origin, turn,
            // then move to the image's own centre. For i = 0 the screen point (400, 325) goes to
            // (0, 0), stays there in the turn and ends at (100, 75). In another order the image
            // would swing about a different point.
            pixman_f_transform_translate(&f, nullptr, -(400.0 + 350.0 * i), -325.0);
            // Negated because the matrix leads from the screen back to the image, the inverse of
            // the turn seen on the screen.
            const double angle = -kRotation * (i + 1);
            pixman_f_transform_rotate(&f, nullptr, std::cos(angle), std::sin(angle));
            pixman_f_transform_translate(&f, nullptr, 100.0, 75.0);
            pixman_transform_t t;
            pixman_transform_from_pixman_f_transform(&t, &f);
            // The image keeps its own copy of the transform, so the local t may go out of scope.
            pixman_image_set_transform(mRotated[i], &t);
            pixman_image_set_filter(mRotated[i], PIXMAN_FILTER_BILINEAR, nullptr, 0);
        }
        mParticlePixels = Premultiplied(scene.mParticle);
        mParticle = PixmanImage(mParticlePixels, 16, 16, PIXMAN_a8r8g8b8);
    }
    // Drops the one reference held on each image. The pixel vectors are members and are destroyed
    // after this body, so no image is left pointing at freed pixels.
    ~PixmanRig() {
        pixman_image_unref(mDest);
        pixman_image_unref(mBackground);
        for (pixman_image_t* image : mSprites) {
            pixman_image_unref(image);
        }
        for (pixman_image_t* image : mGlyphs) {
            pixman_image_unref(image);
        }
        pixman_image_unref(mInk);
        pixman_image_unref(mRotated[0]);
        pixman_image_unref(mRotated[1]);
        pixman_image_unref(mParticle);
    }

    void DrawFrame(int parts) {
        const Scene& scene = TheScene();
        if (parts & kBackground) {
            // SRC overwrites the whole destination. A mask without kBackground blends onto what
            // the previous call left there.
            pixman_image_composite32(PIXMAN_OP_SRC, mBackground, nullptr, mDest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        }
        if (parts & kSprites) {
            for (const Placed& p : scene.mSpritePlaces) {
                const auto& size = scene.mSpriteSizes[static_cast<size_t>(p.mImage)];
                pixman_image_composite32(PIXMAN_OP_OVER, mSprites[static_cast<size_t>(p.mImage)], nullptr, mDest, 0, 0,
                                         0, 0, p.mX, p.mY, size.first, size.second);
            }
        }
        if (parts & kGlyphs) {
            // Solid ink through the glyph's alpha: the glyph modulated by the colour.
            for (const Placed& p : scene.mGlyphPlaces) {
                pixman_image_composite32(PIXMAN_OP_OVER, mInk, mGlyphs[static_cast<size_t>(p.mImage)], mDest, 0, 0, 0,
                                         0, p.mX, p.mY, 12, 16);
            }
        }
        if (parts & kRotated) {
            // The rotated image's bounding box on the screen.
            for (int i = 0; i < 2; ++i) {
                // The corners of a 200 x 150 image lie exactly 125 pixels from its centre (100,
                // 75, 125), so a 250 pixel square holds it at any angle.
                const int32_t cx = 400 + 350 * i;
                const int32_t cy = 325;
                // The source offset equals the destination offset, so the transform receives real
                // screen coordinates. With 0, 0 it would sample the wrong place. Pixels of the
                // square outside the turned image read as transparent and leave the destination
                // alone.
                pixman_image_composite32(PIXMAN_OP_OVER, mRotated[i], nullptr, mDest, cx - 125, cy - 125, 0, 0,
                                         cx - 125, cy - 125, 250, 250);
            }
        }
        if (parts & kParticles) {
            for (const Placed& p : scene.mParticlePlaces) {
                pixman_image_composite32(PIXMAN_OP_ADD, mParticle, nullptr, mDest, 0, 0, 0, 0, p.mX, p.mY, 16, 16);
            }
        }
    }

    // Each vector backs the image declared after it and must stay in place as long as that image
    // does; mRotatedPixels backs both rotated images.
    std::vector<uint32_t> mDestPixels;
    pixman_image_t* mDest;
    std::vector<uint32_t> mBackgroundPixels;
    pixman_image_t* mBackground;
    std::vector<std::vector<uint32_t>> mSpritePixels;
    std::vector<pixman_image_t*> mSprites;
    std::vector<std::vector<uint32_t>> mGlyphPixels;
    std::vector<pixman_image_t*> mGlyphs;
    pixman_image_t* mInk;
    std::vector<uint32_t> mRotatedPixels;
    pixman_image_t* mRotated[2];
    std::vector<uint32_t> mParticlePixels;
    pixman_image_t* mParticle;
};

// --- Small textured quads: 1000 16 x 16 alpha quads, two triangles each. ---

constexpr int kQuads = 1000;

}  // namespace

// The cases hold references to the rigs, the quad and the pixman images, so these must stay alive
// until Run returns.
int main(int argc, char** argv) {
    ThreeDRig rig;
    PixmanRig pixman;
    Bench::Pairs pairs;
    const std::pair<const char*, int> parts[] = {{"frame", kAll},          {"background", kBackground},
                                                 {"sprites", kSprites},    {"glyphs", kGlyphs},
                                                 {"rotated", kRotated},    {"particles", kParticles}};
    for (const auto& [name, mask] : parts) {
        // The mask is copied by an init capture, as C++17 lambdas cannot capture a structured
        // binding directly.
        pairs.Add(std::string("3-D ") + name, "pixman", 1.0, [&rig, mask = mask] { rig.DrawFrame(mask); },
                  [&pixman, mask = mask] { pixman.DrawFrame(mask); });
    }

    Glim::D3DLayer& layer = rig.Layer();
    auto quad = rig.Make(16, 16, TheScene().mParticle);
    std::vector<uint32_t> quadDest(static_cast<size_t>(kWidth) * kHeight, 0xff000000u);
    std::vector<uint32_t> quadSource = Premultiplied(TheScene().mParticle);
    pixman_image_t* dst = PixmanImage(quadDest, kWidth, kHeight, PIXMAN_x8r8g8b8);
    pixman_image_t* src = PixmanImage(quadSource, 16, 16, PIXMAN_a8r8g8b8);
    pairs.Add("3-D 1000 quads 16x16", "OVER", 1.2,
              [&] {
                  for (int i = 0; i < kQuads; ++i) {
                      // The remainders keep each quad on the screen while scattering them: i = 28
                      // lands at (28, 644), i = 999 at (675, 417). The pixman case below uses the
                      // same formula and must be changed with it.
                      layer.DrawImage(quad.get(), static_cast<float>((i * 37) % (kWidth - 16)),
                                      static_cast<float>((i * 23) % (kHeight - 16)), Glim::Rect(0, 0, 16, 16),
                                      Glim::Color::White(), 0, false);
                  }
                  layer.CloseScene();
              },
              [&] {
                  for (int i = 0; i < kQuads; ++i) {
                      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, (i * 37) % (kWidth - 16),
                                               (i * 23) % (kHeight - 16), 16, 16);
                  }
              });
    rig.DrawFrame(kAll);  // textures are made once, outside the timing
    const int result = pairs.Run(argc, argv);
    // The quad goes while the rig's display still exists, and the pixman images while their pixel
    // vectors do.
    quad.reset();
    pixman_image_unref(src);
    pixman_image_unref(dst);
    return result;
}
