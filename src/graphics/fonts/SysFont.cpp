/*
 * Draws and measures text through a platform font raster that is opened once per font object. A
 * draw decodes the bytes to characters, has the raster render them into a coverage buffer, lays
 * the colour over a white and a black picture with that coverage, and compares the two to recover
 * each pixel's colour and alpha. The result goes into a temporary memory image that the graphics
 * context draws. Raster, height and ascent are set together by Create; without a raster, text
 * measures 0 and nothing is drawn.
 */
#include "graphics/fonts/SysFont.h"

#include <algorithm>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/fonts/FontRaster.h"
#include "storage/TextConversion.h"

namespace Glim {

namespace {

// Decode ties these two sets to a fixed language, whatever the interface language is.
constexpr int32_t kCharSetWestern = 0;
constexpr int32_t kCharSetCyrillic = 204;
// The platform keeps face names to 31 characters.
constexpr size_t kMaxFaceName = 31;

// The opened face at the size a character height asks for: positive sizes
// the characters, negative the whole line, 0 keeps the engine's default.
std::unique_ptr<Platform::FontRaster> OpenRaster(std::string_view face, int32_t characterHeight, bool bold,
                                                 bool italic, bool underline) {
    std::unique_ptr<Platform::FontRaster> raster =
        Platform::FontRaster::Open(hxAnsiToUtf8(face), bold, italic, underline);
    // A null raster is passed on as it is; the measuring and drawing methods test for it.
    if (raster != nullptr) {
        if (characterHeight > 0) {
            raster->SetCharacterHeight(characterHeight);
        } else if (characterHeight < 0) {
            raster->SetCellHeight(-characterHeight);
        }
    }
    return raster;
}

// The platform's anti-aliased text: the colour laid over the picture with
// the coverage of the text moved by (dx, dy).
void Paint(std::vector<uint32_t>& picture, const uint8_t* coverage, int32_t width, int32_t height, int32_t dx,
           int32_t dy, uint32_t rgb) {
    // Neither dx nor dy may be negative, or the reads would run past the coverage. A shifted copy
    // is cut at the right and bottom edges, since the picture does not grow.
    for (int32_t y = std::max(0, dy); y < height; ++y) {
        const uint8_t* row = coverage + static_cast<size_t>(y - dy) * static_cast<size_t>(width);
        uint32_t* out = picture.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = std::max(0, dx); x < width; ++x) {
            const uint32_t k = row[x - dx];
            if (k == 0) {
                continue;
            }
            uint32_t mixed = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t fore = (rgb >> shift) & 0xFF;
                const uint32_t back = (out[x] >> shift) & 0xFF;
                // Adding 127 rounds the division to nearest. With k 128, a channel of 0 over 255
                // gives (255 x 127 + 127) / 255 = 127, and 255 over 0 gives 128.
                mixed |= ((fore * k + back * (255 - k) + 127) / 255) << shift;
            }
            out[x] = mixed;
        }
    }
}

}  // namespace

SysFont::SysFont(GlimAppBase* app, std::string_view face, int32_t pointSize, int32_t charSet, bool bold,
                 bool italic, bool underline) {
    Create(app, face, pointSize, charSet, bold, italic, underline, true);
}

SysFont::SysFont(const SysFont& other)
    : Font(),
      mApp(other.mApp),
      mFaceName(other.mFaceName),
      mCharacterHeight(other.mCharacterHeight),
      mCharSet(other.mCharSet),
      mBold(other.mBold),
      mItalic(other.mItalic),
      mUnderline(other.mUnderline) {
    // The raster has a single owner, so the copy opens its own and neither font depends on the
    // other's lifetime.
    mRaster = OpenRaster(mFaceName, mCharacterHeight, mBold, mItalic, mUnderline);
    mHeight = other.mHeight;
    mAscent = other.mAscent;
}

// Defined here because the header only forward-declares FontRaster, and destroying the unique_ptr
// needs the complete type.
SysFont::~SysFont() = default;

void SysFont::Create(GlimAppBase* app, std::string_view face, int32_t pointSize, int32_t charSet, bool bold,
                     bool italic, bool underline, bool useScreenDpi) {
    mApp = app;
    // Without a NUL, find returns npos and the limit of 31 applies. The cut counts bytes of the
    // name as given, before its conversion to UTF-8.
    face = face.substr(0, std::min(face.find('\0'), kMaxFaceName));
    mFaceName = std::string(face);
    const int32_t dpi = useScreenDpi ? Platform::FontRaster::ScreenLogicalDpi() : 96;
    mCharacterHeight = CharacterHeight(pointSize, dpi);
    mCharSet = charSet;
    mBold = bold;
    mItalic = italic;
    mUnderline = underline;
    mRaster = OpenRaster(mFaceName, mCharacterHeight, bold, italic, underline);
    mHeight = mRaster != nullptr ? mRaster->Height() : 0;
    mAscent = mRaster != nullptr ? mRaster->Ascent() : 0;
    mAscentPadding = 0;
    mLineSpacingOffset = 0;
    mShadow = false;
    mSimulateBold = false;
}

int32_t SysFont::CharacterHeight(int32_t pointSize, int32_t dpi) {
    // Rounded to nearest with halves away from zero, in 64 bits.
    const int64_t product = int64_t{pointSize} * dpi;
    // Division truncates toward zero, so half the divisor is added away from zero on either side:
    // 11 points at 96 dpi is 1056, and 1092 / 72 gives 15; -11 points gives -15.
    const int64_t rounded = product >= 0 ? (product + 36) / 72 : (product - 36) / 72;
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

std::u32string SysFont::Decode(std::string_view text) const {
    int language = hxGetLanguage();
    if (mCharSet == kCharSetWestern) {
        language = 0;
    } else if (mCharSet == kCharSetCyrillic) {
        language = 1;
    }
    // For other character sets the language is read at each call, so the same bytes can decode
    // differently after a language change.
    const std::u16string wide = hxCodePageToWide(text, language);
    return std::u32string(wide.begin(), wide.end());
}

int32_t SysFont::StringWidth(std::string_view text) const {
    // RenderText sizes its picture with the same decoding and the same width call, so measured and
    // drawn widths agree.
    return mRaster != nullptr ? mRaster->TextWidth(Decode(text)) : 0;
}

void SysFont::DrawString(Graphics& graphics, int32_t x, int32_t y, float, std::string_view text,
                         const Color& color, const Rect& clipRect) {
    RenderText(graphics, x, y, text, color, clipRect);
}

std::unique_ptr<Font> SysFont::Duplicate() const {
    return std::make_unique<SysFont>(*this);
}

void SysFont::RenderText(Graphics& graphics, int32_t x, int32_t y, std::string_view text, const Color& color,
                         const Rect&) {
    // Only memory images take text so far; the static empty image and any
    // other destination get nothing. The surface image, a memory image too,
    // will need its own path ahead of this one.
    if (mRaster == nullptr || AsMemory(graphics.mDestImage) == nullptr) {
        return;
    }
    const std::u32string characters = Decode(text);
    const int32_t width = mRaster->TextWidth(characters);
    const int32_t height = mHeight;
    if (width <= 0 || height <= 0 || !MemoryImage::IsValidSize(width, height)) {
        return;
    }
    // Starts at zero so that pixels the raster leaves untouched count as background. Rows are
    // packed without padding, because Paint steps from row to row by the width.
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    mRaster->Render(characters, 0, 0, Platform::CoverageTarget{coverage.data(), width, height, width});
    const std::vector<uint32_t> pixels = ComposeText(coverage.data(), width, height, color, mShadow, mSimulateBold);

    MemoryImage picture(nullptr);
    picture.CopyPixelsFrom(pixels.data(), width, height, true);
    // The picture's top is one row above where the surface path puts it.
    graphics.DrawImage(&picture, x, static_cast<int32_t>(int64_t{y} - mAscent));
}

std::vector<uint32_t> SysFont::ComposeText(const uint8_t* coverage, int32_t width, int32_t height,
                                           const Color& color, bool shadow, bool simulatedBold) {
    if (coverage == nullptr || width <= 0 || height <= 0) {
        return {};
    }
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> onWhite(count, 0x00FFFFFF);
    std::vector<uint32_t> onBlack(count, 0);
    const uint32_t rgb = color.ToArgb() & 0x00FFFFFF;
    // Both pictures get the same layers in the same order, so they differ only where the
    // background shows through, which is what CombinePixel measures. The shadow comes first so
    // that the text covers it.
    for (std::vector<uint32_t>* picture : {&onWhite, &onBlack}) {
        if (shadow) {
            Paint(*picture, coverage, width, height, 1, 1, 0);
            if (simulatedBold) {
                Paint(*picture, coverage, width, height, 2, 1, 0);
            }
        }
        Paint(*picture, coverage, width, height, 0, 0, rgb);
        if (simulatedBold) {
            Paint(*picture, coverage, width, height, 1, 0, rgb);
        }
    }
    std::vector<uint32_t> result(count);
    for (size_t i = 0; i < count; ++i) {
        result[i] = CombinePixel(onWhite[i], onBlack[i]);
    }
    return result;
}

uint32_t SysFont::CombinePixel(uint32_t onWhite, uint32_t onBlack) {
    const uint32_t u = onWhite & 0x00FFFFFF;
    const uint32_t v = onBlack & 0x00FFFFFF;
    // This exit and the next give what the loop would. A fully covered shadow pixel is 0 in both
    // copies and becomes opaque black, 0xFF000000.
    if (u == v) {
        return u | 0xFF000000;
    }
    if (u == 0x00FFFFFF && (u & v) == 0) {
        return 0;
    }
    int32_t alpha = 255;
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t uc = static_cast<int32_t>((u >> shift) & 0xFF);
        const int32_t vc = static_cast<int32_t>((v >> shift) & 0xFF);
        // With coverage a, the black copy holds colour x a and the white copy adds 255 x (1 - a),
        // so v - u + 255 is the coverage and dividing v by it restores the colour. Red at coverage
        // 128 leaves 0xFF7F7F on white and 0x800000 on black: each channel's coverage is 128, red
        // is 128 x 255 / 128 = 255, and the result is 0x80FF0000.
        const int32_t coverage = vc - uc + 255;
        // Rounding in the two copies can leave a channel with no coverage
        // while the others have some; it contributes no colour.
        const int32_t channel = coverage > 0 ? std::min(255, vc * 255 / coverage) : 0;
        alpha = std::min(alpha, coverage);
        result |= static_cast<uint32_t>(channel) << shift;
    }
    return result | (static_cast<uint32_t>(alpha) << 24);
}

}  // namespace Glim
