#pragma once

// The platform's font engine: one opened face at one pixel size, which
// measures lines of text and renders them as 8-bit coverage. FreeType does
// the work and fontconfig finds the face; nothing outside this file pair
// knows about either.
//
// Text arrives as Unicode code points; the caller converts from its code
// page. A line break ('\n', '\r' or "\r\n") starts a new line. Advances are
// whole hinted pixels without kerning, so the width of a line is the sum of
// the widths of its characters.
//
// An object belongs to one thread at a time; distinct objects may be used on
// distinct threads.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Platform {

// A rectangle of coverage bytes (0 none, 255 full), rows `pitch` bytes apart.
struct CoverageTarget {
    uint8_t* bytes = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

class FontRaster {
public:
    // Opens the installed face whose family is `family` (UTF-8), else DejaVu
    // Sans. The name is only ever a family name handed to fontconfig, never
    // a file path. Bold and italic pick the matching style, synthesised when
    // the family has none. Null when not even the fallback can be opened.
    [[nodiscard]] static std::unique_ptr<FontRaster> Open(std::string_view family, bool bold, bool italic,
                                                          bool underline);

    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    // The logical pixels per inch of the screen text is drawn for. The
    // window is never scaled, so this is the fixed 96.
    static int32_t ScreenLogicalDpi() { return 96; }

    // The family actually opened (UTF-8).
    const std::string& FamilyName() const { return m_familyName; }

    // Size by the height of the characters (the em square), in pixels.
    void SetCharacterHeight(int32_t pixels);
    // Size by the height of a whole line (ascent plus descent), in pixels.
    void SetCellHeight(int32_t pixels);

    // Pixels from the top of a line to the baseline, from the baseline to the
    // bottom, and of one line.
    int32_t Ascent() const { return m_ascent; }
    int32_t Descent() const { return m_descent; }
    int32_t Height() const { return m_ascent + m_descent; }

    // Width of the widest line of the text.
    int32_t TextWidth(std::u32string_view text) const;

    // Renders the text with the top of its first line at (x, top) of the
    // target, each further line one Height() lower. Coverage already in the
    // target is kept where it is higher; nothing is written outside it.
    void Render(std::u32string_view text, int32_t x, int32_t top, const CoverageTarget& target) const;

private:
    struct Face;
    explicit FontRaster(std::unique_ptr<Face> face, std::string familyName, bool underline);
    void ApplySize(int32_t emPixels);
    int32_t LineWidth(std::u32string_view line) const;
    void RenderLine(std::u32string_view line, int32_t x, int32_t top, const CoverageTarget& target) const;

    std::unique_ptr<Face> m_face;
    std::string m_familyName;
    bool m_underline = false;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    // Advance of each code point measured at the current size: wrapping
    // text measures it one character at a time.
    mutable std::unordered_map<char32_t, int32_t> m_advances;
};

} // namespace Platform
