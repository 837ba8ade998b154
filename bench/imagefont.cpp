// Image font drawing: 10,000 glyphs (100 lines of 100 characters) into an
// opaque 1024 x 768 memory image, interleaved in one run with pixman
// compositing the same 10,000 rectangles of the same glyph pictures (OVER;
// tinted through a solid mask). Glyph rows are runs of 1-6 pixels.

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "graphics/fonts/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/GroupFileStore.h"

namespace {

// Builds one font from a generated atlas and a generated description, then draws the same text
// with Graphics and with pixman at matching positions. The atlas goes to the font through
// BenchHost and, premultiplied, to pixman, so both sides read the same glyph shapes. The glyph
// size, advance and ascent used in the description are repeated in the pixman loop and must change
// together. The host has to outlive the font, and the pixel vectors have to outlive the pixman
// images that point into them.
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
constexpr int32_t kGlyphWidth = 12;
constexpr int32_t kGlyphHeight = 16;
constexpr int32_t kAdvance = 10;
constexpr int32_t kFirstChar = 32;
constexpr int32_t kCharCount = 95;  // printable ASCII
constexpr int kLines = 100;
constexpr int kLineLength = 100;
constexpr int32_t kLinePitch = 16;
// 768 / 16 - 1 = 47 lines, which leaves room for the offset that LineY adds.
constexpr int32_t kLinesOnScreen = kScreenHeight / kLinePitch - 1;

// Every printable character's glyph side by side.
std::vector<uint32_t> MakeAtlas() {
    const int32_t width = kGlyphWidth * kCharCount;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * kGlyphHeight, 0);
    for (int32_t c = 0; c < kCharCount; ++c) {
        // The seed c + 1 gives each character its own repeatable glyph.
        const std::vector<uint32_t> glyph = Bench::MakeGlyph(kGlyphWidth, kGlyphHeight, static_cast<uint32_t>(c + 1));
        for (int32_t y = 0; y < kGlyphHeight; ++y) {
            // Rows of one glyph lie a whole atlas row apart, 12 * 95 = 1140 pixels, so each glyph
            // is copied row by row into its column.
            std::memcpy(&pixels[static_cast<size_t>(y) * width + c * kGlyphWidth],
                        &glyph[static_cast<size_t>(y) * kGlyphWidth], kGlyphWidth * 4);
        }
    }
    return pixels;
}

std::string MakeText(int line) {
    std::string text;
    for (int i = 0; i < kLineLength; ++i) {
        text += static_cast<char>(kFirstChar + 1 + (line * 7 + i * 13) % (kCharCount - 1));
    }
    return text;
}

// Serves the glyph atlas for any layer image.
class BenchHost : public Glim::FontHost {
public:
    BenchHost() : mAtlas(std::make_unique<Glim::MemoryImage>(nullptr)) {
        const std::vector<uint32_t> pixels = MakeAtlas();
        mAtlas->CopyPixelsFrom(pixels.data(), kGlyphWidth * kCharCount, kGlyphHeight, true);
    }
    void FatalErrorBox(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void FindOrCreateSharedImage(Glim::SharedImageHandle& handle, const std::string&, const std::string&,
                                 bool* isNew) override {
        // The handle gets a plain pointer while mAtlas keeps ownership, so the host must live as
        // long as the font uses the image.
        handle.AssignImage(mAtlas.get());
        if (isNew != nullptr) {
            *isNew = false;
        }
    }
    std::unique_ptr<Glim::MemoryImage> mAtlas;
};

// A description of one layer with every printable character.
std::string MakeDescription() {
    std::string chars;
    std::string rects;
    std::string widths;
    for (int32_t c = 0; c < kCharCount; ++c) {
        const char ch = static_cast<char>(kFirstChar + c);
        // In the description language a backslash escapes even inside quotes.
        if (ch == '\\') {
            // Writes a doubled backslash in double quotes. The apostrophe below also takes double
            // quotes, because single quotes would end at it; the remaining characters, the double
            // quote included, go in single quotes.
            chars += "\"\\\\\" ";
        } else if (ch == '\'') {
            chars += "\"'\" ";
        } else {
            chars += std::string("'") + ch + "' ";
        }
        // Rectangles are x, y, width, height in atlas order: 'A' is index 33 and becomes (396 0 12
        // 16). Characters, rectangles and widths are matched by position, so the three lists must
        // grow together.
        rects += "(" + std::to_string(c * kGlyphWidth) + " 0 " + std::to_string(kGlyphWidth) + " " +
                 std::to_string(kGlyphHeight) + ") ";
        widths += std::to_string(kAdvance) + " ";
    }
    return "SetDefaultPointSize 16;\nCreateLayer Main;\nLayerSetImage Main atlas.png;\nLayerSetAscent Main 13;\n"
           "LayerSetImageMap Main (" + chars + ") (" + rects + ");\nLayerSetCharWidths Main (" + chars + ") (" +
           widths + ");\n";
}

// The font read from a description in a scratch program folder.
std::unique_ptr<Glim::ImageFont> LoadFont(BenchHost& host) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora_bench_imagefont";
    std::filesystem::create_directories(folder / "fonts" / "LANG0");
    // The temporary stream closes at the end of this statement, so the description is complete on
    // disk before the store opens.
    std::ofstream(folder / "fonts" / "LANG0" / "bench.txt") << MakeDescription();
    Glim::GroupFileStore::Init(folder.string() + "\\");
    auto font = std::make_unique<Glim::ImageFont>("fonts\\bench.txt", &host);
    // The font has been constructed by now, so the store can close and the folder can go.
    Glim::GroupFileStore::Shutdown();
    std::filesystem::remove_all(folder);
    return font;
}

int32_t LineY(int line) {
    return kLinePitch + (line % kLinesOnScreen) * kLinePitch;
}

}  // namespace

int main(int argc, char** argv) {
    BenchHost host;
    std::unique_ptr<Glim::ImageFont> font = LoadFont(host);
    std::string everyChar;
    for (int32_t c = 0; c < kCharCount; ++c) {
        everyChar += static_cast<char>(kFirstChar + c);
    }
    // The 95 advances of 10 must add up to 950. A missing character or a description that was not
    // read would show up as another width.
    if (font->StringWidth(everyChar) != kCharCount * kAdvance) {
        std::fprintf(stderr, "the font did not load\n");
        return 1;
    }
    auto screen = std::make_unique<Glim::MemoryImage>(nullptr);
    const std::vector<uint32_t> background = Bench::MakeOpaque(kScreenWidth, kScreenHeight);
    screen->CopyPixelsFrom(background.data(), kScreenWidth, kScreenHeight, true);
    std::vector<std::string> lines;
    for (int line = 0; line < kLines; ++line) {
        lines.push_back(MakeText(line));
    }
    Glim::Graphics graphics(screen.get());

    // Pixman's OVER expects premultiplied colour, so its copy of the atlas is converted, while the
    // font's atlas is passed as generated.
    std::vector<uint32_t> atlas = Bench::Premultiplied(MakeAtlas());
    // A copy of the background lets both sides start from equal pixels without drawing into each
    // other's image.
    std::vector<uint32_t> reference = background;
    // Pixman uses this memory in place and does not copy it, so the vector must not be resized or
    // freed before the unref. The last argument is the row length in bytes, 1140 * 4 = 4560.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kGlyphWidth * kCharCount, kGlyphHeight,
                                                   atlas.data(), kGlyphWidth * kCharCount * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenWidth, kScreenHeight, reference.data(), kScreenWidth * 4);

    Bench::Pairs pairs;
    const Glim::Color tint(255, 200, 120, 255);
    // Pixman colours have 16 bits per channel. Multiplying by 257 repeats the byte: 200 becomes
    // 51400, or 0xC8C8, and 255 becomes 0xFFFF.
    const pixman_color_t tintColour{255 * 257, 200 * 257, 120 * 257, 0xFFFF};
    pixman_image_t* tintMask = pixman_image_create_solid_fill(&tintColour);
    for (const bool tinted : {false, true}) {
        const Glim::Color color = tinted ? tint : Glim::Color::White();
        pixman_image_t* mask = tinted ? tintMask : nullptr;
        pairs.Add(tinted ? "10,000 tinted glyphs" : "10,000 white glyphs", tinted ? "OVER solid mask" : "OVER", 1.0,
                  [&, color] {
                      // The lambdas run after this loop has ended, so color and mask are captured
                      // by value; a reference to either would dangle.
                      for (int line = 0; line < kLines; ++line) {
                          font->DrawString(graphics, 2, LineY(line), 0, lines[static_cast<size_t>(line)], color,
                                           graphics.mClipRect);
                      }
                  },
                  [&, mask] {
                      for (int line = 0; line < kLines; ++line) {
                          int32_t x = 2;
                          // DrawString is given the baseline, pixman the top edge, so the ascent
                          // of 13 from the description is subtracted.
                          const int32_t top = LineY(line) - 13;
                          for (char c : lines[static_cast<size_t>(line)]) {
                              pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, (c - kFirstChar) * kGlyphWidth,
                                                       0, 0, 0, x, top, kGlyphWidth, kGlyphHeight);
                              // The advance of 10 is less than the glyph width of 12, so
                              // neighbours overlap by 2 pixels. The last glyph starts at 2 + 99 *
                              // 10 = 992 and ends at 1004, within the 1024 columns.
                              x += kAdvance;
                          }
                      }
                  });
    }
    const int result = pairs.Run(argc, argv);
    pixman_image_unref(tintMask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    return result;
}
