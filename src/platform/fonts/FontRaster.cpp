#include "platform/fonts/FontRaster.h"

#include "platform/AsciiText.h"
#include "platform/system/Sanitized.h"

#include <algorithm>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace Platform {

namespace {

constexpr std::string_view kFallbackFamily = "DejaVu Sans";

// Fontconfig's default configuration is built lazily on first use; keep its
// look-ups to one thread at a time.
std::mutex g_fontconfigLock;

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    bool synthesiseBold = false;
    bool synthesiseItalic = false;
};

// Asks fontconfig for the face of `family`; false when the best match is a
// face of another family (fontconfig always answers with something).
bool FindFace(std::string_view family, bool bold, bool italic, Match& out)
{
    if (family.empty())
        return false;
    const std::string name(family);
    std::lock_guard<std::mutex> lock(g_fontconfigLock);
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    // The name goes in as a family value; it is never parsed as a pattern
    // string or opened as a file.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;

    bool found = false;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        const std::string_view candidate(reinterpret_cast<const char*>(value));
        if (EqualNoCaseAscii(candidate, family)) {
            out.family = candidate;
            found = true;
            break;
        }
    }
    FcChar8* file = nullptr;
    if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        out.file = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            out.index = index;
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out.synthesiseBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        out.synthesiseItalic = italic && slant == FC_SLANT_ROMAN;
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

// value × numerator / denominator rounded up, for font units to pixels.
int32_t ScaleUp(int64_t value, int64_t numerator, int64_t denominator)
{
    if (denominator <= 0 || value <= 0)
        return 0;
    return static_cast<int32_t>((value * numerator + denominator - 1) / denominator);
}

int32_t ScaleRound(int64_t value, int64_t numerator, int64_t denominator)
{
    if (denominator <= 0)
        return 0;
    const int64_t product = value * numerator;
    const int64_t half = denominator / 2;
    return static_cast<int32_t>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

template <typename Visit>
void ForEachLine(std::u32string_view text, Visit visit)
{
    int32_t index = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != U'\n' && text[i] != U'\r')
            continue;
        visit(text.substr(start, i - start), index++);
        if (i + 1 < text.size() && text[i] == U'\r' && text[i + 1] == U'\n')
            ++i;
        start = i + 1;
    }
}

} // namespace

#if VELMORA_ADDRESS_SANITIZED
// Fontconfig loses a few bytes while it parses its configuration files on
// first use. Not ours to mend; keep the leak checker of sanitized builds from
// failing every program that opens a font. The library has no frame pointers,
// so only its name can be matched. Every fontconfig object this file makes is
// destroyed before the function that made it returns.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

struct FontRaster::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool synthesiseBold = false;
    bool synthesiseItalic = false;
    // The line box in font units: the Windows metrics of the OS/2 table when
    // the face has them, else the horizontal header's.
    int64_t unitsAscent = 0;
    int64_t unitsDescent = 0;

    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    // Loads the glyph of a code point into the slot, styled; false when the
    // face cannot give one.
    bool Load(char32_t codePoint) const
    {
        const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        if (synthesiseItalic)
            FT_GlyphSlot_Oblique(face->glyph);
        if (synthesiseBold)
            FT_GlyphSlot_Embolden(face->glyph);
        return true;
    }

    int32_t Advance() const
    {
        return static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    }
};

std::unique_ptr<FontRaster> FontRaster::Open(std::string_view family, bool bold, bool italic, bool underline)
{
    // A C string ends at its first NUL; so does a family name.
    family = family.substr(0, family.find('\0'));
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0)
        return nullptr;
    Match match;
    bool opened = false;
    for (const std::string_view candidate : {family, kFallbackFamily}) {
        match = Match();
        if (FindFace(candidate, bold, italic, match)
            && FT_New_Face(face->library, match.file.c_str(), match.index, &face->face) == 0) {
            opened = true;
            break;
        }
        face->face = nullptr;
    }
    if (!opened)
        return nullptr;
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0 && face->face->num_charmaps > 0)
        FT_Set_Charmap(face->face, face->face->charmaps[0]);
    face->synthesiseBold = match.synthesiseBold;
    face->synthesiseItalic = match.synthesiseItalic;

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        face->unitsAscent = os2->usWinAscent;
        face->unitsDescent = os2->usWinDescent;
    } else {
        face->unitsAscent = face->face->ascender;
        face->unitsDescent = -static_cast<int64_t>(face->face->descender);
    }

    std::unique_ptr<FontRaster> raster(new FontRaster(std::move(face), std::move(match.family), underline));
    // 10 points at 96 pixels per inch until the owner sets a size.
    raster->ApplySize(13);
    return raster;
}

FontRaster::FontRaster(std::unique_ptr<Face> face, std::string familyName, bool underline)
    : m_face(std::move(face)), m_familyName(std::move(familyName)), m_underline(underline)
{
}

FontRaster::~FontRaster() = default;

void FontRaster::SetCharacterHeight(int32_t pixels)
{
    ApplySize(pixels);
}

void FontRaster::SetCellHeight(int32_t pixels)
{
    const int64_t box = m_face->unitsAscent + m_face->unitsDescent;
    ApplySize(box > 0 ? ScaleRound(pixels, m_face->face->units_per_EM, box) : pixels);
}

void FontRaster::ApplySize(int32_t emPixels)
{
    // Sizes beyond any screen are cut so that buffers stay small.
    emPixels = std::clamp(emPixels, 1, 2048);
    m_advances.clear();
    FT_Set_Pixel_Sizes(m_face->face, 0, static_cast<FT_UInt>(emPixels));
    const int64_t units = m_face->face->units_per_EM;
    if (units > 0) {
        m_ascent = ScaleUp(m_face->unitsAscent, emPixels, units);
        m_descent = ScaleUp(m_face->unitsDescent, emPixels, units);
    } else {
        m_ascent = static_cast<int32_t>(m_face->face->size->metrics.ascender >> 6);
        m_descent = static_cast<int32_t>(-(m_face->face->size->metrics.descender >> 6));
    }
}

int32_t FontRaster::LineWidth(std::u32string_view line) const
{
    int32_t width = 0;
    for (const char32_t codePoint : line) {
        auto known = m_advances.find(codePoint);
        if (known == m_advances.end()) {
            const int32_t advance = m_face->Load(codePoint) ? m_face->Advance() : 0;
            known = m_advances.emplace(codePoint, advance).first;
        }
        width += known->second;
    }
    return width;
}

int32_t FontRaster::TextWidth(std::u32string_view text) const
{
    int32_t widest = 0;
    ForEachLine(text, [&](std::u32string_view line, int32_t) { widest = std::max(widest, LineWidth(line)); });
    return widest;
}

void FontRaster::Render(std::u32string_view text, int32_t x, int32_t top, const CoverageTarget& target) const
{
    if (target.bytes == nullptr || target.width <= 0 || target.height <= 0)
        return;
    ForEachLine(text, [&](std::u32string_view line, int32_t index) {
        RenderLine(line, x, top + index * Height(), target);
    });
}

void FontRaster::RenderLine(std::u32string_view line, int32_t x, int32_t top, const CoverageTarget& target) const
{
    const int32_t baseline = top + m_ascent;
    int32_t pen = x;
    for (const char32_t codePoint : line) {
        if (!m_face->Load(codePoint))
            continue;
        const FT_GlyphSlot slot = m_face->face->glyph;
        const int32_t advance = m_face->Advance();
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
            && slot->bitmap.pitch > 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            const int32_t left = pen + slot->bitmap_left;
            const int32_t glyphTop = baseline - slot->bitmap_top;
            const int32_t rows = static_cast<int32_t>(bitmap.rows);
            const int32_t columns = static_cast<int32_t>(bitmap.width);
            const int32_t firstRow = std::max(0, -glyphTop);
            const int32_t lastRow = std::min(rows, target.height - glyphTop);
            const int32_t firstColumn = std::max(0, -left);
            const int32_t lastColumn = std::min(columns, target.width - left);
            for (int32_t row = firstRow; row < lastRow; ++row) {
                const uint8_t* from = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                uint8_t* to = target.bytes + static_cast<ptrdiff_t>(glyphTop + row) * target.pitch + left;
                for (int32_t column = firstColumn; column < lastColumn; ++column)
                    to[column] = std::max(to[column], from[column]);
            }
        }
        pen += advance;
    }

    if (m_underline && pen > x) {
        const FT_Face face = m_face->face;
        const int64_t em = face->size->metrics.y_ppem;
        const int32_t thickness = std::max(1, ScaleRound(face->underline_thickness, em, face->units_per_EM));
        const int32_t first = baseline - ScaleRound(face->underline_position, em, face->units_per_EM) - thickness / 2;
        for (int32_t row = std::max(first, 0); row < std::min(first + thickness, target.height); ++row) {
            uint8_t* to = target.bytes + static_cast<ptrdiff_t>(row) * target.pitch;
            std::fill(to + std::clamp(x, 0, target.width), to + std::clamp(pen, 0, target.width), uint8_t{255});
        }
    }
}

} // namespace Platform
