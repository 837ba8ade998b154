#pragma once

// Shared by the text label and control tests: a data folder with a
// fixed-width image font and small pictures, the engine started on it, and a
// destination image that records every glyph, picture and fill drawn into
// it instead of drawing.
//
// The font "fonts\mono.txt" (in the folders of languages 0 and 5): every
// byte from 32 to 126 advances 6 pixels and is a 5 x 8 glyph of its own cell;
// ascent 8, line height 10. Four Korean syllables advance 12. The recorded
// glyphs are told apart by their cell, so a test reads back the text drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/images/hxImageCache.h"
#include "engine/localisation/hxLocalization.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/codecs/ImageLib.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"
#include "support/TempFolder.h"

#include "engine/core/EngineTestSupport.h"

namespace LabelTest {

inline constexpr int kAdvance = 6;
inline constexpr int kWideAdvance = 12;
inline constexpr int kGlyphHeight = 8;
inline constexpr int kAscent = 8;
inline constexpr int kLineHeight = 10;
inline constexpr int kFirstChar = 32;
inline constexpr int kLastChar = 126;
// Korean syllables of the font, in their cell order on the second row.
inline const std::vector<std::u16string> kWideChars = {u"\uAC00", u"\uB098", u"\uB2E4", u"\uB77C"};

inline std::string FontDescription()
{
    std::string chars;
    std::string rects;
    std::string widths;
    for (int c = kFirstChar; c <= kLastChar; ++c) {
        // Every character by its code: quotes and backslashes need no escaping.
        char code[16];
        std::snprintf(code, sizeof(code), "'0x%04X' ", static_cast<unsigned>(c));
        chars += code;
        rects += "(" + std::to_string((c - kFirstChar) * kAdvance) + " 0 5 8) ";
        widths += std::to_string(kAdvance) + " ";
    }
    for (size_t i = 0; i < kWideChars.size(); ++i) {
        char code[16];
        std::snprintf(code, sizeof(code), "'0x%04X' ", static_cast<unsigned>(kWideChars[i][0]));
        chars += code;
        rects += "(" + std::to_string(static_cast<int>(i) * kWideAdvance) + " 8 11 8) ";
        widths += std::to_string(kWideAdvance) + " ";
    }
    return "SetDefaultPointSize 10;\n"
           "CreateLayer Main;\n"
           "LayerSetImage Main mono.png;\n"
           "LayerSetAscent Main 8;\n"
           "LayerSetHeight Main 10;\n"
           "LayerSetImageMap Main (" + chars + ") (" + rects + ");\n"
           "LayerSetCharWidths Main (" + chars + ") (" + widths + ");\n";
}

// One call that reached the destination image.
struct Drawn {
    enum Kind { Glyph, Picture, Fill } kind;
    std::string text;     // the glyph's character (UTF-8); empty for pictures and fills
    Glim::Image* image;   // the source of a picture or glyph
    Glim::Rect rect;      // destination rectangle
    Glim::Color color;
};

class RecordingImage : public Glim::Image {
public:
    RecordingImage(int width = 1024, int height = 768)
    {
        mWidth = width;
        mHeight = height;
    }

    void FillRect(const Glim::Rect& rect, const Glim::Color& color, int32_t /*drawMode*/) override
    {
        calls.push_back({Drawn::Fill, "", nullptr, rect, color});
    }
    void DrawImage(Glim::Image* image, int32_t x, int32_t y, const Glim::Rect& srcRect, const Glim::Color& color,
                   int32_t /*drawMode*/) override
    {
        calls.push_back({Drawn::Glyph, GlyphAt(image, srcRect), image,
                         Glim::Rect(x, y, srcRect.mWidth, srcRect.mHeight), color});
    }
    void DrawImageStretched(Glim::Image* image, const Glim::Rect& destRect, const Glim::Rect& /*srcRect*/,
                            const Glim::Rect& /*clip*/, const Glim::Color& color, int32_t /*drawMode*/,
                            bool /*fastStretch*/) override
    {
        calls.push_back({Drawn::Picture, "", image, destRect, color});
    }

    // The glyph of a cell of the font's picture; "?" for anything else
    // (a picture drawn through DrawImage).
    std::string GlyphAt(Glim::Image* image, const Glim::Rect& src) const
    {
        if (image == nullptr || image->mWidth != kGlyphSheetWidth)
            return "?";
        if (src.mY == 0 && src.mX % kAdvance == 0)
            return std::string(1, static_cast<char>(kFirstChar + src.mX / kAdvance));
        if (src.mY == kGlyphHeight && src.mX % kWideAdvance == 0 &&
            static_cast<size_t>(src.mX / kWideAdvance) < kWideChars.size())
            return hxWideToUtf8(kWideChars[static_cast<size_t>(src.mX / kWideAdvance)]);
        return "?";
    }

    std::vector<Drawn> Of(Drawn::Kind kind) const
    {
        std::vector<Drawn> found;
        for (const Drawn& call : calls) {
            if (call.kind == kind)
                found.push_back(call);
        }
        return found;
    }
    // The glyphs' text, one string per distinct top edge, top to bottom.
    std::vector<std::string> Lines() const
    {
        std::map<int, std::vector<const Drawn*>> rows;
        for (const Drawn& call : calls) {
            if (call.kind == Drawn::Glyph)
                rows[call.rect.mY].push_back(&call);
        }
        std::vector<std::string> lines;
        for (auto& [top, glyphs] : rows) {
            std::stable_sort(glyphs.begin(), glyphs.end(),
                             [](const Drawn* a, const Drawn* b) { return a->rect.mX < b->rect.mX; });
            std::string line;
            for (const Drawn* glyph : glyphs)
                line += glyph->text;
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<int> LineTops() const
    {
        std::vector<int> tops;
        for (const Drawn& call : calls) {
            if (call.kind == Drawn::Glyph && std::find(tops.begin(), tops.end(), call.rect.mY) == tops.end())
                tops.push_back(call.rect.mY);
        }
        std::sort(tops.begin(), tops.end());
        return tops;
    }

    static constexpr int kGlyphSheetWidth = (kLastChar - kFirstChar + 1) * kAdvance;
    std::vector<Drawn> calls;
};

// A picture of one colour.
inline std::unique_ptr<ImageLib::Image> Picture(int width, int height, uint32_t argb)
{
    auto picture = ImageLib::Image::Create(width, height);
    for (size_t i = 0; i < picture->GetPixelCount(); ++i)
        picture->GetBits()[i] = argb;
    return picture;
}

// The engine on a data folder holding the font and the pictures "on.png"
// (8 x 8), "off.png" (8 x 8), "row.png" (40 x 12), "sel.png" (40 x 12),
// "track.png" (60 x 10), "thumb.png" (10 x 10) and "over.png" (10 x 10).
class DataFixture : public EngineTest::EngineFixture {
protected:
    void SetUp() override
    {
        m_savedLocalization = g_Localization;
        const std::string description = FontDescription();
        auto sheet = Picture(RecordingImage::kGlyphSheetWidth, 2 * kGlyphHeight, 0xFFFFFFFFu);
        for (const char* language : {"LANG0", "LANG5"}) {
            m_folder.Write(std::string("fonts/") + language + "/mono.txt", description);
            ASSERT_TRUE(ImageLib::WritePng((m_folder.Path() / "fonts" / language / "mono.png").string(), *sheet));
        }
        const struct {
            const char* name;
            int width;
            int height;
        } pictures[] = {{"on.png", 8, 8},     {"off.png", 8, 8},   {"row.png", 40, 12}, {"sel.png", 40, 12},
                        {"track.png", 60, 10}, {"thumb.png", 10, 10}, {"over.png", 10, 10}};
        for (const auto& picture : pictures)
            ASSERT_TRUE(ImageLib::WritePng((m_folder.Path() / picture.name).string(),
                                           *Picture(picture.width, picture.height, 0xFF808080u)));
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        EngineFixture::SetUp();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        Glim::GroupFileStore::Shutdown();
        hxSetLanguage(0);
        g_Localization = m_savedLocalization;
    }

    hxWidget* Make(const char* className, const char* name, const char* layoutPath = "")
    {
        return Layouts().CreateWidget(className, name, nullptr, layoutPath);
    }
    // Draws the widget as its parent would, into a fresh recording.
    RecordingImage& DrawOf(hxWidget* widget)
    {
        m_drawn = std::make_unique<RecordingImage>();
        Glim::Graphics graphics(m_drawn.get());
        widget->GetGlimWidget()->Draw(graphics);
        return *m_drawn;
    }

    TestSupport::TempFolder m_folder;
    hxLocalization m_savedLocalization;
    std::unique_ptr<RecordingImage> m_drawn;
};

} // namespace LabelTest
