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
#include "Frame2D.h"
#include "graphics/memory/MemoryImage.h"

namespace {

using Glim::Color;
using Glim::MemoryImage;
using Glim::Rect;
using namespace Bench;

// Owns the pixels of a pixman image.
struct PixmanPicture {
    // The pixman image reads and writes this buffer directly, so the vector must not be resized or
    // reassigned in a way that moves its storage while mImage exists.
    std::vector<uint32_t> mPixels;
    pixman_image_t* mImage = nullptr;
    PixmanPicture(std::vector<uint32_t> pixels, int32_t width, int32_t height, pixman_format_code_t format)
        : mPixels(std::move(pixels)) {
        // Takes mPixels.data(), not the parameter, which has already been moved from. Pixman wants
        // the stride in bytes: a row of 512 pixels is 2048.
        mImage = pixman_image_create_bits(format, width, height, mPixels.data(), width * 4);
    }
    // A copy would hold the same mImage over another object's pixels and release it twice.
    // Declaring these also leaves the struct without a move, so containers have to hold it by
    // pointer.
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
    // The body runs before the members are destroyed, so the image goes before the pixels it
    // points to.
    ~PixmanPicture() { pixman_image_unref(mImage); }
};

// Destination to source: the picture turned by angle about its centre, its
// unturned top-left corner at (x, y); bilinear.
void SetTurned(pixman_image_t* image, int32_t width, int32_t height, double x, double y, double angle) {
    // Pixman asks, for each destination pixel, where to read in the source. Each call below adds a
    // step after the earlier ones: move the picture's centre to the origin, rotate, then move the
    // origin to the centre of the source. For a 512x384 picture at (256, 192), destination point
    // (512, 384) becomes (0, 0), stays there under the rotation, and ends at (256, 192), the
    // middle of the source.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -(x + width / 2.0), -(y + height / 2.0));
    pixman_f_transform_rotate(&f, nullptr, std::cos(angle), std::sin(angle));
    pixman_f_transform_translate(&f, nullptr, width / 2.0, height / 2.0);
    pixman_transform_t t;
    // The steps are composed in doubles and turned into pixman's fixed point once, so rounding
    // does not build up from step to step. The image keeps its own copy of t.
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(image, &t);
    // With no repeat mode set, samples outside the source read as transparent, so the corners of
    // the covering box leave the destination as it was under OVER.
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

// The destination box a turned picture covers.
Rect TurnedBox(int32_t width, int32_t height, int32_t x, int32_t y, double angle) {
    // Absolute values make the extents add up whichever quadrant the angle lies in.
    const double c = std::fabs(std::cos(angle));
    const double s = std::fabs(std::sin(angle));
    // The cast drops the fraction and the 2 makes up for it, leaving a small margin for edge
    // pixels. For 512x384 at 0.3 the width is 602.6, giving 604, and the height 518.2, giving 520.
    const int32_t boxWidth = static_cast<int32_t>(width * c + height * s) + 2;
    const int32_t boxHeight = static_cast<int32_t>(width * s + height * c) + 2;
    // The box is centred on the unturned picture's centre. With the picture at (256, 192), the
    // 604x520 box starts at (210, 124).
    return Rect(x + width / 2 - boxWidth / 2, y + height / 2 - boxHeight / 2, boxWidth, boxHeight);
}

}  // namespace

int main(int argc, char** argv) {
    // The cases added below capture main's locals by reference and are run at the end, so whatever
    // they draw with must be declared in main's own scope, not in an inner block.
    Pairs pairs;
    const Rect all(0, 0, kWidth, kHeight);
    const Color white = Color::White();

    // Each draw below keeps its own destination, so that both sides work on
    // pictures of the same kind round after round.
    auto opaqueDest = ImageOf(MakeOpaque(kWidth, kHeight), kWidth, kHeight);
    auto layerDest = ImageOf(MakeLayer(kWidth, kHeight), kWidth, kHeight);
    // The x8 format has no alpha channel, so pixman treats this destination as opaque, while the
    // layer below needs a8 to keep its alpha.
    PixmanPicture opaqueRef(MakeOpaque(kWidth, kHeight), kWidth, kHeight, PIXMAN_x8r8g8b8);
    PixmanPicture layerRef(Premultiplied(MakeLayer(kWidth, kHeight)), kWidth, kHeight, PIXMAN_a8r8g8b8);
    // Draws onto the layer start from its first pixels every time: repeated
    // blends would make it opaque.
    const std::vector<uint32_t> layerPixels = MakeLayer(kWidth, kHeight);
    // The two sides store the layer differently, straight alpha here and premultiplied there, so
    // each needs its own saved copy to restore from.
    const std::vector<uint32_t> layerRefPixels = Premultiplied(layerPixels);
    auto restoreLayer = [&] { std::memcpy(layerDest->GetPixels(), layerPixels.data(), layerPixels.size() * 4); };
    auto restoreLayerRef = [&] {
        // Copies in place, because layerRef.mImage points at this very buffer.
        std::memcpy(layerRef.mPixels.data(), layerRefPixels.data(), layerRefPixels.size() * 4);
    };

    // --- Fills ---
    pairs.Add("solid fill 1024x768", "pixman_fill", 1.1,
              [&] { opaqueDest->FillRect(all, Color(40, 90, 160), 0); },
              [&] { pixman_fill(opaqueRef.mPixels.data(), kWidth, 32, 0, 0, kWidth, kHeight, 0xFF285AA0); });
    // Pixman colours are premultiplied with 16 bits a channel. The high bytes are 20, 45, 80 and
    // 128: the colour (40, 90, 160) scaled by 128/255, then the alpha itself.
    pixman_color_t halfBlue{0x1450, 0x2D50, 0x5050, 0x8080};
    pixman_image_t* solid = pixman_image_create_solid_fill(&halfBlue);
    pairs.Add("alpha fill onto opaque", "OVER solid", 1.0,
              [&] { opaqueDest->FillRect(all, Color(40, 90, 160, 128), 0); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 0, 0, kWidth,
                                           kHeight);
              });
    pairs.AddPrepared(
        "alpha fill onto layer", "OVER solid", 1.0, restoreLayer,
        [&] { layerDest->FillRect(all, Color(40, 90, 160, 128), 0); }, restoreLayerRef,
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, layerRef.mImage, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        });

    // --- Copies ---
    auto background = ImageOf(MakeOpaque(kWidth, kHeight, 9), kWidth, kHeight);
    // Made with the same arguments as the background, so both sides copy equal pixels.
    std::vector<uint32_t> backgroundCopy = MakeOpaque(kWidth, kHeight, 9);
    pairs.Add("opaque copy 1024x768", "memcpy", 1.15,
              [&] { opaqueDest->DrawImage(background.get(), 0, 0, all, white, 0); },
              [&] { std::memcpy(opaqueRef.mPixels.data(), backgroundCopy.data(), backgroundCopy.size() * 4); });
    // Onto a layer the copy reads the destination too: "over" with alpha
    // 255 keeps a trace of the destination's green.
    pairs.AddPrepared(
        "opaque copy onto layer", "memcpy", 1.6, restoreLayer,
        [&] { layerDest->DrawImage(background.get(), 0, 0, all, white, 0); }, restoreLayerRef,
        [&] { std::memcpy(layerRef.mPixels.data(), backgroundCopy.data(), backgroundCopy.size() * 4); });

    constexpr int32_t kSpriteWidth = 512;
    constexpr int32_t kSpriteHeight = 384;
    const Rect spriteRect(0, 0, kSpriteWidth, kSpriteHeight);
    auto sprite = ImageOf(MakeSprite(kSpriteWidth, kSpriteHeight), kSpriteWidth, kSpriteHeight);
    PixmanPicture spriteRef(Premultiplied(MakeSprite(kSpriteWidth, kSpriteHeight)), kSpriteWidth,
                            kSpriteHeight, PIXMAN_a8r8g8b8);
    pairs.Add("sprite 512x384 over opaque", "OVER", 1.0,
              [&] { opaqueDest->DrawImage(sprite.get(), 100, 100, spriteRect, white, 0); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_OVER, spriteRef.mImage, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 100,
                                           100, kSpriteWidth, kSpriteHeight);
              });
    pairs.AddPrepared(
        "sprite 512x384 over layer", "OVER", 1.0, restoreLayer,
        [&] { layerDest->DrawImage(sprite.get(), 100, 100, spriteRect, white, 0); }, restoreLayerRef,
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, spriteRef.mImage, nullptr, layerRef.mImage, 0, 0, 0, 0, 100, 100,
                                     kSpriteWidth, kSpriteHeight);
        });

    const GlyphAtlas atlas;
    const TextRun text(atlas);
    auto font = ImageOf(atlas.mPixels, atlas.mWidth, atlas.mHeight);
    PixmanPicture fontRef(Premultiplied(atlas.mPixels), atlas.mWidth, atlas.mHeight, PIXMAN_a8r8g8b8);
    auto drawText = [&](MemoryImage& dest) { DrawText(dest, font.get(), atlas, text); };
    auto drawTextRef = [&](pixman_image_t* dest) {
        for (const TextRun::Placed& p : text.mPlaced) {
            // The glyph's rectangle in the atlas gives both the source origin and the size; the
            // placement gives only the destination corner.
            const Rect& g = atlas.mGlyphs[static_cast<size_t>(p.mGlyph)];
            pixman_image_composite32(PIXMAN_OP_OVER, fontRef.mImage, nullptr, dest, g.mX, g.mY, 0, 0, p.mX, p.mY,
                                     g.mWidth, g.mHeight);
        }
    };
    pairs.Add("200 glyphs over opaque", "OVER", 1.0, [&] { drawText(*opaqueDest); },
              [&] { drawTextRef(opaqueRef.mImage); });
    pairs.AddPrepared("200 glyphs over layer", "OVER", 1.0, restoreLayer, [&] { drawText(*layerDest); },
                      restoreLayerRef, [&] { drawTextRef(layerRef.mImage); });

    // The final 1, where the other draws pass 0, selects the additive mode that is paired with
    // PIXMAN_OP_ADD.
    pairs.Add("additive sprite 512x384", "ADD", 1.0,
              [&] { opaqueDest->DrawImage(sprite.get(), 100, 100, spriteRect, white, 1); },
              [&] {
                  pixman_image_composite32(PIXMAN_OP_ADD, spriteRef.mImage, nullptr, opaqueRef.mImage, 0, 0, 0, 0, 100,
                                           100, kSpriteWidth, kSpriteHeight);
              });

    // --- Smooth stretch and rotation ---
    PixmanPicture stretchRef(Premultiplied(MakeSprite(kSpriteWidth, kSpriteHeight)), kSpriteWidth,
                             kSpriteHeight, PIXMAN_a8r8g8b8);
    {
        pixman_f_transform_t f;
        // The scale also runs from destination to source, so doubling the size takes 0.5:
        // destination pixel (1000, 700) reads the source near (500, 350).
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
    PixmanPicture turnRef(Premultiplied(MakeSprite(kSpriteWidth, kSpriteHeight)), kSpriteWidth,
                          kSpriteHeight, PIXMAN_a8r8g8b8);
    // Position and angle must be the same here, in TurnedBox and in the DrawImageRotated call, or
    // the two sides draw different pictures.
    SetTurned(turnRef.mImage, kSpriteWidth, kSpriteHeight, 256, 192, 0.3);
    const Rect turnBox = TurnedBox(kSpriteWidth, kSpriteHeight, 256, 192, 0.3);
    pairs.Add("rotation 512x384 by 0.3", "OVER bilinear", 1.0,
              [&] {
                  opaqueDest->DrawImageRotated(sprite.get(), 256, 192, spriteRect, all, white, 0, 0.3,
                                               kSpriteWidth / 2.0f, kSpriteHeight / 2.0f);
              },
              [&] {
                  // The source origin repeats the box's corner because the transform expects
                  // destination coordinates. Passing 0, 0 would sample as if the box began at the
                  // screen's corner.
                  pixman_image_composite32(PIXMAN_OP_OVER, turnRef.mImage, nullptr, opaqueRef.mImage, turnBox.mX,
                                           turnBox.mY, 0, 0, turnBox.mX, turnBox.mY, turnBox.mWidth, turnBox.mHeight);
              });

    // --- A game-like frame ---
    const Frame frame;
    auto smallSprite = ImageOf(MakeSprite(Frame::kSpriteSize, Frame::kSpriteSize, 21), Frame::kSpriteSize,
                               Frame::kSpriteSize);
    auto particle = ImageOf(MakeSprite(Frame::kParticleSize, Frame::kParticleSize, 22), Frame::kParticleSize,
                            Frame::kParticleSize);
    auto panel = ImageOf(MakeSprite(Frame::kTurnedWidth, Frame::kTurnedHeight, 23), Frame::kTurnedWidth,
                         Frame::kTurnedHeight);
    PixmanPicture backgroundRef(MakeOpaque(kWidth, kHeight, 9), kWidth, kHeight, PIXMAN_x8r8g8b8);
    PixmanPicture smallSpriteRef(Premultiplied(MakeSprite(Frame::kSpriteSize, Frame::kSpriteSize, 21)),
                                 Frame::kSpriteSize, Frame::kSpriteSize, PIXMAN_a8r8g8b8);
    PixmanPicture particleRef(Premultiplied(MakeSprite(Frame::kParticleSize, Frame::kParticleSize, 22)),
                              Frame::kParticleSize, Frame::kParticleSize, PIXMAN_a8r8g8b8);
    // Held by pointer because PixmanPicture can be neither copied nor moved.
    std::vector<std::unique_ptr<PixmanPicture>> panelRefs;
    for (int i = 0; i < 2; ++i) {
        // Both entries have the same pixels, but position and angle live in the image's transform,
        // so each turned panel needs its own image.
        panelRefs.push_back(std::make_unique<PixmanPicture>(
            Premultiplied(MakeSprite(Frame::kTurnedWidth, Frame::kTurnedHeight, 23)),
            Frame::kTurnedWidth, Frame::kTurnedHeight, PIXMAN_a8r8g8b8));
        SetTurned(panelRefs.back()->mImage, Frame::kTurnedWidth, Frame::kTurnedHeight, frame.mTurned[i].mX,
                  frame.mTurned[i].mY, frame.mAngles[i]);
    }
    auto drawFrame = [&](MemoryImage& dest, bool withBackground) {
        DrawFrame(dest, {background.get(), smallSprite.get(), font.get(), panel.get(), particle.get()}, frame, atlas,
                  text, withBackground);
    };
    // Blends depend on what already lies beneath, so the order of the layers is part of the result
    // and has to agree with DrawFrame's.
    auto drawFrameRef = [&](pixman_image_t* dest, bool withBackground) {
        if (withBackground) {
            // SRC replaces the destination outright, which gives every full frame the same
            // starting pixels. That is why the opaque frame case needs no restore step.
            pixman_image_composite32(PIXMAN_OP_SRC, backgroundRef.mImage, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth,
                                     kHeight);
        }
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
    };
    pairs.Add("frame (memory image)", "pixman frame", 0.9, [&] { drawFrame(*opaqueDest, true); },
              [&] { drawFrameRef(opaqueRef.mImage, true); });
    // Onto a layer the frame's pictures go without the background, which
    // would leave the layer opaque.
    pairs.AddPrepared("frame onto layer", "pixman frame", 1.0, restoreLayer, [&] { drawFrame(*layerDest, false); },
                      restoreLayerRef, [&] { drawFrameRef(layerRef.mImage, false); });

    const int result = pairs.Run(argc, argv);
    // The fill cases use solid while they run, so it is released only after Run returns.
    pixman_image_unref(solid);
    return result;
}
