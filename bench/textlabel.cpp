// Text label drawing: a wrapped paragraph of 500 characters drawn by the
// label (tabs, line splitting, measuring, wrapping, drawing) into a 1024 x 768
// memory image, on the byte path (language 0) and on the UTF-8 path
// (language 5, Korean syllables), beside the reference measured in the same
// run: Graphics::DrawColoredText of the same lines, already split.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxTextLabel.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/files/FolderWatcher.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"

namespace {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
// Cells in the atlas's first row are 8 wide, but Description() gives each glyph a rectangle of 7,
// so a glyph never takes in the rim column of its right neighbour.
constexpr int32_t kAdvance = 8;
constexpr int32_t kWideAdvance = 14;
constexpr int32_t kGlyphHeight = 14;
// With kCharCount this covers codes 32 to 126, the printable ASCII characters, including the space
// that the paragraph needs.
constexpr int32_t kFirstChar = 32;
constexpr int32_t kCharCount = 95;
constexpr int32_t kWideCount = 16;
// The 16 syllables from here on take three bytes each in UTF-8, and SplitLines() relies on that
// length.
constexpr char16_t kFirstSyllable = 0xAC00;
constexpr int kParagraphLength = 500;
constexpr int kLabelWidth = 400;

// Builds the font's description from three lists that run in step: the nth code, rectangle and
// width belong to the same glyph, so all three must be extended together. 'A', the 34th character,
// becomes '0x0041' with the rectangle (264 0 7 14) and the width 8. The syllables follow from the
// atlas's second row: 0xAC01 gets (14 14 13 14) and the width 14.
std::string Description()
{
    std::string chars;
    std::string rects;
    std::string widths;
    for (int32_t c = 0; c < kCharCount; ++c) {
        char code[16];
        std::snprintf(code, sizeof(code), "'0x%04X' ", static_cast<unsigned>(kFirstChar + c));
        chars += code;
        rects += "(" + std::to_string(c * kAdvance) + " 0 7 " + std::to_string(kGlyphHeight) + ") ";
        widths += std::to_string(kAdvance) + " ";
    }
    for (int32_t c = 0; c < kWideCount; ++c) {
        char code[16];
        std::snprintf(code, sizeof(code), "'0x%04X' ", static_cast<unsigned>(kFirstSyllable + c));
        chars += code;
        rects += "(" + std::to_string(c * kWideAdvance) + " " + std::to_string(kGlyphHeight) + " 13 " +
                 std::to_string(kGlyphHeight) + ") ";
        widths += std::to_string(kWideAdvance) + " ";
    }
    return "SetDefaultPointSize 14;\nCreateLayer Main;\nLayerSetImage Main atlas.png;\nLayerSetAscent Main 11;\n"
           "LayerSetHeight Main 16;\nLayerSetImageMap Main (" + chars + ") (" + rects +
           ");\nLayerSetCharWidths Main (" + chars + ") (" + widths + ");\n";
}

// Glyphs with a translucent rim, so that drawing blends.
std::unique_ptr<ImageLib::Image> Atlas()
{
    // 95 cells of 8 make 760 pixels, which also holds the 16 syllables of 14 (224 pixels) in the
    // second row.
    const int32_t width = kCharCount * kAdvance;
    auto atlas = ImageLib::Image::Create(width, 2 * kGlyphHeight);
    for (int32_t y = 0; y < 2 * kGlyphHeight; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The rim is the first row and first column of each 8 x 14 cell, at half alpha. The
            // grid stays 8 wide under the syllables too, so each of those is crossed by one or two
            // rim columns.
            const bool rim = x % kAdvance == 0 || y % kGlyphHeight == 0;
            atlas->GetBits()[static_cast<size_t>(y) * width + x] = rim ? 0x80FFFFFFu : 0xFFE0C080u;
        }
    }
    return atlas;
}

// Words of 2 to 9 characters between single spaces.
std::string Paragraph(bool wide)
{
    std::u16string text;
    // A fixed seed, so that each run lays out and draws the same paragraph. The multiplication
    // wraps in 32 bits, which is well defined for an unsigned type.
    uint32_t seed = 12345;
    while (static_cast<int>(text.size()) < kParagraphLength) {
        seed = seed * 1103515245u + 12345u;
        // Picks come from the upper half of the seed, because the low bits of such a generator
        // repeat after a short period. The remainder 0 to 7 gives lengths 2 to 9.
        const int length = 2 + static_cast<int>((seed >> 16) % 8);
        // The second condition cuts the last word short where needed, so that the text ends at
        // exactly 500 characters. These are characters, not bytes: the UTF-8 form of the wide text
        // is much longer.
        for (int i = 0; i < length && static_cast<int>(text.size()) < kParagraphLength; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int pick = static_cast<int>((seed >> 16) % (wide ? kWideCount : 26));
            text.push_back(wide ? static_cast<char16_t>(kFirstSyllable + pick) : static_cast<char16_t>(u'a' + pick));
        }
        if (static_cast<int>(text.size()) < kParagraphLength)
            text.push_back(u' ');
    }
    return hxWideToUtf8(text);
}

// The lines the label makes of the paragraph (break after the last space
// once the width is reached; the space goes on the byte path), split once.
std::vector<std::string> SplitLines(const std::string& text, Glim::Font& font, bool wide)
{
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        // Steps by whole characters, so that a syllable is never measured or broken in the middle.
        // On the byte path each byte is a character.
        const size_t length = wide && static_cast<uint8_t>(text[i]) >= 0x80 ? 3 : 1;
        line.append(text, i, length);
        i += length;
        // A line keeps at least one character, however narrow the label. On the byte path 49
        // characters measure 392 and go on; the 50th reaches 400 and forces a break.
        if (line.size() == length || font.StringWidth(line) < kLabelWidth)
            continue;
        const size_t space = line.rfind(' ');
        if (space == std::string::npos) {
            // A word that fills the line has no space to break at: everything but the newest
            // character goes out, and that character opens the next line.
            lines.push_back(line.substr(0, line.size() - length));
            line.erase(0, line.size() - length);
        } else {
            // The next line starts after the space on both paths; they differ only in whether the
            // finished line keeps it.
            lines.push_back(line.substr(0, wide ? space + 1 : space));
            line.erase(0, space + 1);
        }
    }
    // The remainder is added even when it is empty, so an empty text still gives one line.
    lines.push_back(line);
    return lines;
}

class Scene {
public:
    explicit Scene(bool wide) : m_folder(std::filesystem::temp_directory_path() / "velmora_bench_textlabel")
    {
        // The language is global and is set before the store, the cache and the label exist, so
        // that all of them are built under it.
        hxSetLanguage(wide ? 5 : 0);
        std::filesystem::remove_all(m_folder);
        // The label names its font without a language folder, so the same font is written for both
        // languages.
        for (const char* language : {"LANG0", "LANG5"}) {
            std::filesystem::create_directories(m_folder / "fonts" / language);
            std::ofstream(m_folder / "fonts" / language / "bench.txt") << Description();
            if (!ImageLib::WritePng((m_folder / "fonts" / language / "atlas.png").string(), *Atlas()))
                std::fprintf(stderr, "atlas not written\n");
        }
        // Has to follow the writing of the files, since the store lists the folder when it starts.
        // The image cache comes next, and the global pointer to it is set before the label is
        // made.
        Glim::GroupFileStore::Init(m_folder.string() + "\\");
        m_cache = std::make_unique<hxImageCache>(nullptr, hxCreateAppImageLoader(nullptr), nullptr);
        g_pImageCache = m_cache.get();

        const hxWidgetCreateInfo info{"Paragraph", nullptr, "TextLabel", ""};
        m_label = std::make_unique<hxTextLabel>(info);
        m_text = Paragraph(wide);
        m_label->SetProperty("FontName", "fonts\\bench.txt", 0);
        m_label->SetProperty("Width", std::to_string(kLabelWidth).c_str(), 0);
        m_label->SetProperty("Height", "700", 0);
        m_label->SetProperty("Wrapping", "1", 0);
        m_label->SetProperty("Text", m_text.c_str(), 1);
        m_font = m_cache->GetFont("FONTS\\bench.txt");
        m_font->SetScale(1.0);
        // The font is scaled and prepared before SplitLines() measures with it, and before the
        // timing starts.
        m_font->EnsurePrepared();
        m_lines = SplitLines(m_text, *m_font, wide);
        m_screen = Glim::MemoryImage::Create(kScreenWidth, kScreenHeight, nullptr);
    }
    // Takes things down in the reverse order of their use: the label before the cache that owns
    // its font, the global pointer before the object it points to, and the store before its folder
    // is deleted. The language goes back to 0 last.
    ~Scene()
    {
        m_label.reset();
        g_pImageCache = nullptr;
        m_cache.reset();
        Glim::GroupFileStore::Shutdown();
        std::filesystem::remove_all(m_folder);
        hxSetLanguage(0);
    }

    // A width of exactly 8 shows that the description was read and its widths applied.
    bool Ready() const { return m_font->StringWidth("a") == kAdvance; }

    std::filesystem::path m_folder;
    std::unique_ptr<hxImageCache> m_cache;
    std::unique_ptr<hxTextLabel> m_label;
    std::string m_text;
    // Owned by the cache, so it is valid only as long as m_cache.
    Glim::ImageFont* m_font = nullptr;
    std::vector<std::string> m_lines;
    std::unique_ptr<Glim::MemoryImage> m_screen;
};

} // namespace

int main(int argc, char** argv)
{
    // One scene at a time (the language and the image cache are global).
    Bench::Stage<Scene> stage;
    Bench::Pairs pairs;
    for (const bool wide : {false, true}) {
        // Fetches the scene for this path when a case runs. The flag is captured by value because
        // the loop variable is gone by the time pairs.Run() calls the cases; the stage is declared
        // outside the loop and can be captured by reference.
        auto scene = [&stage, wide]() -> Scene& {
            return stage.Use(wide, [wide] {
                auto made = std::make_unique<Scene>(wide);
                // Without its font the label would have no proper text to draw and the figures
                // would mean nothing, so the run ends here.
                if (!made->Ready()) {
                    std::fprintf(stderr, "font did not load\n");
                    std::exit(1);
                }
                return made;
            });
        };
        pairs.Add(wide ? "500-character paragraph, UTF-8 path" : "500-character paragraph, byte path",
                  "DrawColoredText of split lines", Bench::kNoGoal,
                  [scene] {
                      Scene& s = scene();
                      Glim::Graphics graphics(s.m_screen.get());
                      s.m_label->DrawContent(graphics);
                  },
                  [scene] {
                      Scene& s = scene();
                      Glim::Graphics graphics(s.m_screen.get());
                      graphics.mFont = s.m_font;
                      graphics.mColor = Glim::Color::White();
                      const int32_t lineHeight = s.m_font->GetHeight();
                      // The y given to the text call is the baseline, so the first line starts one
                      // ascent below the top and the others follow at the font's height.
                      int32_t y = s.m_font->GetAscent();
                      for (const std::string& line : s.m_lines) {
                          graphics.DrawColoredText(line, 0, y, 0, kLabelWidth, -1, true, 0, -1);
                          y += lineHeight;
                      }
                  });
    }
    const int code = pairs.Run(argc, argv);
    // Destroys the last scene, which removes its folder and resets the globals. The exit code is
    // already saved by then.
    stage.Reset();
    return code;
}
