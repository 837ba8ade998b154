#pragma once

// A font drawn by the platform's font engine: the framework's stock widgets,
// diagnostic overlays and font resources that name a system face. Meant for
// occasional text; drawing into a memory image renders the text twice and
// allocates a picture per call.
//
// Text bytes are read in the code page of the character set (204 Cyrillic
// 1251, 0 Western 1252, any other the interface language's code page). The
// face name is a family name only; a family that is not installed falls back
// to the platform's default face.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/fonts/Font.h"

namespace Platform {
class FontRaster;
}

namespace Glim {

class GlimAppBase;

class SysFont : public Font {
public:
    // Normal weight, upright and not underlined unless asked; the size in
    // points follows the screen's logical resolution.
    SysFont(GlimAppBase* app, std::string_view face, int32_t pointSize, int32_t charSet, bool bold = false,
            bool italic = false, bool underline = false);
    // The same face and size made anew; height and ascent copied; shadow and
    // simulated bold come out false.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // The full set-up the constructors run. With useScreenDpi false the
    // resolution is 96 pixels per inch whatever the screen.
    void Create(GlimAppBase* app, std::string_view face, int32_t pointSize, int32_t charSet, bool bold, bool italic,
                bool underline, bool useScreenDpi);

    // Width of the widest line; the shadow and bold offsets are not counted.
    int32_t StringWidth(std::string_view text) const override;
    // RenderText; the angle is not used.
    void DrawString(Graphics& graphics, int32_t x, int32_t y, float angle, std::string_view text,
                    const Color& color, const Rect& clipRect) override;
    // A copy without shadow and simulated bold.
    [[nodiscard]] std::unique_ptr<Font> Duplicate() const override;

    // Draws the text with its top at y - ascent through the context (which
    // translates, clips and applies its draw mode). The colour's alpha is not
    // used. Into the static empty image nothing is drawn.
    virtual void RenderText(Graphics& graphics, int32_t x, int32_t y, std::string_view text, const Color& color,
                            const Rect& clipRect);

    // The character height asked of the font engine: pointSize x dpi / 72,
    // rounded to nearest. A negative result asks for a line height instead.
    static int32_t CharacterHeight(int32_t pointSize, int32_t dpi);
    int32_t GetCharacterHeight() const { return mCharacterHeight; }

    // The picture of a text in the colour from its coverage (width x height
    // bytes, the text's top-left at 0, 0), as the platform draws it twice,
    // on white and on black, with the shadow (black, one pixel right and
    // down) under the text and simulated bold one pixel further right.
    // Returns width x height words 0xAARRGGBB.
    static std::vector<uint32_t> ComposeText(const uint8_t* coverage, int32_t width, int32_t height,
                                             const Color& color, bool shadow, bool simulatedBold);
    // One pixel of the text from its copy on white and on black (0x00RRGGBB):
    // equal copies are fully covered, white over black is background (0),
    // anything else gets per-channel coverage v - u + 255, the colour
    // v x 255 / coverage and the smallest coverage as alpha. A channel whose
    // coverage is 0 counts as not covered.
    static uint32_t CombinePixel(uint32_t onWhite, uint32_t onBlack);

    GlimAppBase* mApp = nullptr;  // not owned
    bool mShadow = false;         // a black copy one pixel right and down, under the text
    bool mSimulateBold = false;   // every copy drawn again one pixel further right

private:
    std::u32string Decode(std::string_view text) const;

    std::string mFaceName;  // bytes in the code page, as given
    int32_t mCharacterHeight = 0;
    int32_t mCharSet = 0;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    std::unique_ptr<Platform::FontRaster> mRaster;  // null when no face could be opened
};

}  // namespace Glim
