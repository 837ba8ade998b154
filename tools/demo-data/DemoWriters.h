#pragma once

// The writers of the demo data generator. Each writes one kind of stand-in
// file through the project's own writers where one exists; all output is a
// function of the manifest alone (fixed seeds and serial numbers, no clock),
// so the same manifest gives the same bytes.
//
// Files are written below a root folder; a data name ("Screen\Cursor\a.xml")
// becomes the lower-case path "screen/cursor/a.xml", so that names differing
// only in letter case share one folder on a case-sensitive file system. The
// store finds them whatever case the game asks in.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "demo-data/DemoManifest.h"

namespace Platform {
class FontRaster;
}

namespace DemoData {

// Root-relative disk path of a data name: '\' becomes '/', letters lower case.
std::string DiskName(std::string_view name);
// `root` + "/" + DiskName(name), with the folders on the way made.
[[nodiscard]] bool PrepareFile(const std::string& root, std::string_view name, std::string& diskPath);

// FNV-1a of the text: the seed of everything made for one file.
uint32_t NameHash(std::string_view text);

// Draws a text (UTF-8) centred into an 8-bit coverage rectangle, as large as
// fits.
class LabelPainter {
public:
    // Null when no face can be opened (not even the fallback).
    static std::unique_ptr<LabelPainter> Create();
    ~LabelPainter();

    // `coverage` holds width x height bytes, rows `width` apart.
    void Paint(std::string_view text, uint8_t* coverage, int width, int height) const;
    Platform::FontRaster& Raster() { return *m_raster; }

private:
    explicit LabelPainter(std::unique_ptr<Platform::FontRaster> raster);
    std::unique_ptr<Platform::FontRaster> m_raster;
};

[[nodiscard]] bool WriteLabelImage(const std::string& diskPath, const ImageSpec& image, const LabelPainter& painter,
                                   std::string& error);
// The description "fonts\LANG0\x.txt" and its glyph sheet "fonts\LANG0\x.png".
[[nodiscard]] bool WriteFont(const std::string& root, const FontSpec& font, std::string& error);
[[nodiscard]] bool WriteLayout(const std::string& diskPath, const LayoutSpec& layout, std::string& error);
[[nodiscard]] bool WriteAnimation(const std::string& diskPath, const AnimationSpec& animation, std::string& error);
// "loc.xml" (workbook format 3) and "loc_eng.ini" of the texts, in manifest
// order, a text entered once per section.
[[nodiscard]] bool WriteLocalisation(const std::string& root, const std::vector<TextEntry>& texts, std::string& error);
// Every settings file of the lines, sections and keys in manifest order.
[[nodiscard]] bool WriteIniFiles(const std::string& root, const std::vector<IniLine>& lines, std::string& error);
// Every plain text file of the lines, each line ended by CR LF, in manifest
// order.
[[nodiscard]] bool WriteTextFiles(const std::string& root, const std::vector<TextFileLine>& lines,
                                  std::string& error);

// Sounds: a 44-byte canonical WAV header, then PCM (".wav") or an Ogg Vorbis
// stream whose decoded PCM the header describes (".ogg"); 44,100 Hz, 16-bit.
// `bytes` bytes of text naming the file, repeated: the same on every run.
[[nodiscard]] bool WritePlaceholder(const std::string& diskPath, const FileSpec& file, std::string& error);
[[nodiscard]] bool WriteSound(const std::string& diskPath, const SoundSpec& sound, std::string& error);
// Ogg Theora at `video.path` and a VP8 IVF twin at half size, 15 frames a
// second, each frame showing its number.
[[nodiscard]] bool WriteVideo(const std::string& root, const VideoSpec& video, const LabelPainter& painter,
                              std::string& error);

inline constexpr int kSampleRate = 44100;
inline constexpr int kVideoFramesPerSecond = 15;

} // namespace DemoData
