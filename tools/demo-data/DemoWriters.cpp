/*
 * Writes the pictures, fonts, layouts, animations, texts and settings of a demo data set from
 * plain spec structures. Whatever is drawn takes one path: a font raster renders into an 8-bit
 * coverage buffer, which becomes ARGB pixels and then a PNG. Functions that take a root and a data
 * name get the disk path, and the folders on the way, from PrepareFile; those that take a disk
 * path use it as it is. The writers return false on failure with `error` filled in, while
 * PrepareFile leaves the message to its caller. Files written before a failure stay.
 */
#include "demo-data/DemoWriters.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/localisation/hxLocalization.h"
#include "graphics/codecs/ImageLib.h"
#include "platform/files/FileSystem.h"
#include "platform/fonts/FontRaster.h"
#include "storage/TextConversion.h"
#include "storage/XmlDocument.h"

namespace DemoData {

namespace {

// The face every stand-in text is drawn with; fonts-dejavu-core installs it.
constexpr std::string_view kFaceFamily = "DejaVu Sans";

// Label texts are UTF-8 (a mark such as a tick is one character) and stay in
// the basic plane.
std::u32string Widen(std::string_view text)
{
    // Copies unit by unit without joining surrogates, so a character outside the basic plane would
    // come out as two separate codes.
    std::u32string wide;
    for (char16_t unit : hxUtf8ToWide(text))
        wide += static_cast<char32_t>(unit);
    return wide;
}

// The bytes are passed on as they are, so the caller puts in the line ends itself; `error` is
// touched only on failure.
bool WriteBytes(const std::string& diskPath, std::string_view text, std::string& error)
{
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    if (!Platform::WriteFileAtomically(diskPath, std::span<const uint8_t>(data, text.size()))) {
        error = diskPath + ": cannot write";
        return false;
    }
    return true;
}

// Coverage over a flat colour as opaque ARGB pixels, or as white with the
// coverage as alpha when `background` is 0.
void CoverageToPixels(const std::vector<uint8_t>& coverage, uint32_t* pixels, size_t count, uint32_t background)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = coverage[i];
        // Zero can serve as the switch because an opaque ground has 0xFF in its alpha byte and so
        // is never 0.
        if (background == 0) {
            pixels[i] = (a << 24) | 0x00FFFFFFu;
            continue;
        }
        uint32_t pixel = 0xFF000000u;
        // Blends each channel towards white: coverage 0 keeps the ground and 255 gives pure white.
        // A channel of 48 under a coverage of 128 becomes (48 * 127 + 255 * 128) / 255 = 151.
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t under = (background >> shift) & 0xFF;
            pixel |= ((under * (255 - a) + 255 * a) / 255) << shift;
        }
        pixels[i] = pixel;
    }
}

// A shape's coverage as white over a clear ground, ringed by a dark rim of
// one pixel, so that it reads on light and dark pictures alike.
void PointerToPixels(const std::vector<uint8_t>& coverage, uint32_t* pixels, int width, int height)
{
    // Neighbours off the picture count as uncovered, which also keeps the index inside the buffer
    // at the edges.
    auto covered = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height &&
               coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] >= 128;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t a = coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            uint32_t pixel = 0;
            // Coverage is cut at 128 and not blended, so a pixel is white, rim or fully clear.
            // Only the four direct neighbours are looked at: a pixel that touches the shape just
            // at a corner stays clear.
            if (a >= 128)
                pixel = 0xFFFFFFFFu;
            else if (covered(x - 1, y) || covered(x + 1, y) || covered(x, y - 1) || covered(x, y + 1))
                pixel = 0xFF202020u;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = pixel;
        }
    }
}

} // namespace

// Folds ASCII letters by value and not by locale, so the bytes of other UTF-8 characters pass
// unchanged.
std::string DiskName(std::string_view name)
{
    std::string result(name);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Refuses an empty name, one that starts with a slash, and one with ".." anywhere in it, even
// inside a longer name such as "a..b". `diskPath` is set only on success.
bool PrepareFile(const std::string& root, std::string_view name, std::string& diskPath)
{
    const std::string relative = DiskName(name);
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos)
        return false;
    size_t slash = relative.find('/');
    // Goes from the outermost folder inwards, since a folder needs its parent first: "a/b/c.txt"
    // asks for "a" and then "a/b". What follows the last slash is the file itself and is not made.
    while (slash != std::string::npos) {
        if (!Platform::MakeFolder(root + "/" + relative.substr(0, slash)))
            return false;
        slash = relative.find('/', slash + 1);
    }
    diskPath = root + "/" + relative;
    return true;
}

uint32_t NameHash(std::string_view text)
{
    uint32_t hash = 2166136261u;
    // Reading the bytes as unsigned gives the same hash whether or not `char` is signed; the
    // product wraps at 32 bits.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// ---- Labels

std::unique_ptr<LabelPainter> LabelPainter::Create()
{
    auto raster = Platform::FontRaster::Open(kFaceFamily, true, false, false);
    if (!raster)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<LabelPainter>(new LabelPainter(std::move(raster)));
}

LabelPainter::LabelPainter(std::unique_ptr<Platform::FontRaster> raster) : m_raster(std::move(raster)) {}
// Defined here, where FontRaster is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
LabelPainter::~LabelPainter() = default;

// Starts at three fifths of the height, held between 6 and 28 pixels, then shrinks a pixel at a
// time until the text leaves 4 pixels of the width free or the size is down to 6. A height of 30
// starts at 18, one of 100 at 28. Although const, it changes the size set in the raster, so each
// call sets its own size first.
void LabelPainter::Paint(std::string_view text, uint8_t* coverage, int width, int height) const
{
    const std::u32string wide = Widen(text);
    int pixels = std::clamp(height * 3 / 5, 6, 28);
    m_raster->SetCharacterHeight(pixels);
    while (pixels > 6 && m_raster->TextWidth(wide) > width - 4) {
        --pixels;
        m_raster->SetCharacterHeight(pixels);
    }
    // A text still too wide at 6 pixels starts at the left edge instead of at a negative x.
    const int x = std::max(0, (width - m_raster->TextWidth(wide)) / 2);
    const int top = (height - m_raster->Height()) / 2;
    m_raster->Render(wide, x, top, Platform::CoverageTarget{coverage, width, height, width});
}

bool WriteLabelImage(const std::string& diskPath, const ImageSpec& image, const LabelPainter& painter,
                     std::string& error)
{
    auto picture = ImageLib::Image::Create(image.width, image.height);
    uint32_t* pixels = picture ? picture->GetBits() : nullptr;
    // A failed Create and an image without pixels both arrive here as null, before any buffer is
    // sized from the dimensions.
    if (pixels == nullptr) {
        error = image.path + ": cannot make a " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " image";
        return false;
    }
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint8_t> coverage(count, 0);
    painter.Paint(image.label, coverage.data(), image.width, image.height);
    // Pointer pictures end here: they keep their clear ground and get neither the coloured
    // background nor the frame.
    if (image.pointer) {
        PointerToPixels(coverage, pixels, image.width, image.height);
        if (!ImageLib::WritePng(diskPath, *picture)) {
            error = diskPath + ": cannot write the PNG";
            return false;
        }
        return true;
    }
    // A muted colour of the name's own, so that neighbours tell apart; a
    // plain picture takes its colour from its path.
    const uint32_t hash = NameHash(image.label.empty() ? image.path : image.label);
    // Each channel is 0x30 plus a hash byte masked with 0x5F, so it lies between 0x30 and 0x8F. It
    // cannot carry into the next channel and stays darker than the white text. A hash byte of 0xC5
    // gives 0x45 and thus a channel of 0x75.
    const uint32_t background = 0xFF000000u | (0x30 + (hash & 0x5F)) << 16 | (0x30 + ((hash >> 8) & 0x5F)) << 8 |
                                (0x30 + ((hash >> 16) & 0x5F));
    // This sets all the pixels, so the frame has to be drawn after it.
    CoverageToPixels(coverage, pixels, count, background);
    // A one-pixel frame shows the widget's extent.
    for (int x = 0; x < image.width; ++x) {
        pixels[x] = 0xFFFFFFFFu;
        // `count - width` is the index at which the last row starts.
        pixels[count - image.width + x] = 0xFFFFFFFFu;
    }
    for (int y = 0; y < image.height; ++y) {
        pixels[static_cast<size_t>(y) * image.width] = 0xFFFFFFFFu;
        pixels[static_cast<size_t>(y) * image.width + image.width - 1] = 0xFFFFFFFFu;
    }
    if (!ImageLib::WritePng(diskPath, *picture)) {
        error = diskPath + ": cannot write the PNG";
        return false;
    }
    return true;
}

// ---- Fonts

bool WriteFont(const std::string& root, const FontSpec& font, std::string& error)
{
    auto raster = Platform::FontRaster::Open(kFaceFamily, font.bold, false, false);
    if (!raster) {
        error = font.path + ": no face to draw the glyphs with";
        return false;
    }
    raster->SetCharacterHeight(font.pixels);
    // One line height serves all glyphs, so the rows of the sheet are evenly spaced and only the
    // widths vary.
    const int height = raster->Height();
    constexpr int kSheetWidth = 256;

    // The texts of English are in code page 1252: a glyph for every
    // character of it, under the byte that names the character there.
    struct Glyph {
        uint8_t byte;
        char32_t code;
        int x, y, width;
    };
    std::vector<Glyph> glyphs;
    int x = 0;
    int y = 0;
    for (int byte = 32; byte < 256; ++byte) {
        const char narrow = static_cast<char>(byte);
        // The test below looks at this converted code and not at the byte: byte 0x80 becomes the
        // euro sign, U+20AC, and is kept.
        const char32_t code = hxCodePageToWide(std::string_view(&narrow, 1), 0).front();
        // Controls, and the bytes the code page leaves undefined.
        if (code == 0x7F || (code >= 0x80 && code < 0xA0))
            continue;
        // At least one pixel, so that a character without an advance still gets a cell that is not
        // empty.
        const int width = std::max(1, raster->TextWidth(std::u32string(1, code)));
        // Begins a new row when the glyph would not fit whole: at x = 250 a width of 6 still fits,
        // while a width of 7 goes to x = 0 one line lower.
        if (x + width > kSheetWidth) {
            x = 0;
            y += height;
        }
        glyphs.push_back({static_cast<uint8_t>(byte), code, x, y, width});
        x += width;
    }
    // `y` is the top of the last row begun, so one more line height closes the sheet.
    const int sheetHeight = y + height;

    auto sheet = ImageLib::Image::Create(kSheetWidth, sheetHeight);
    uint32_t* pixels = sheet ? sheet->GetBits() : nullptr;
    if (pixels == nullptr) {
        error = font.path + ": cannot make the glyph sheet";
        return false;
    }
    const size_t count = static_cast<size_t>(kSheetWidth) * sheetHeight;
    std::vector<uint8_t> coverage(count, 0);
    for (const Glyph& glyph : glyphs) {
        // Each glyph into its own cell, so that no overhang reaches a neighbour.
        std::vector<uint8_t> cell(static_cast<size_t>(glyph.width) * height, 0);
        raster->Render(std::u32string(1, glyph.code), 0, 0,
                       Platform::CoverageTarget{cell.data(), glyph.width, height, glyph.width});
        for (int row = 0; row < height; ++row) {
            // Copied row by row, because the rows of the cell are `glyph.width` apart and those of
            // the sheet 256.
            std::copy_n(cell.data() + static_cast<size_t>(row) * glyph.width, glyph.width,
                        coverage.data() + static_cast<size_t>(glyph.y + row) * kSheetWidth + glyph.x);
        }
    }
    CoverageToPixels(coverage, pixels, count, 0);

    std::string sheetDisk;
    std::string descriptionDisk;
    // Both paths are settled before either file is written, so a bad name leaves no file behind,
    // though folders may have been made.
    if (!PrepareFile(root, FontSheetPath(font.path), sheetDisk) ||
        !PrepareFile(root, FontFilePath(font.path), descriptionDisk)) {
        error = font.path + ": bad font name";
        return false;
    }
    // The sheet goes first: if it fails, no description that refers to it is written.
    if (!ImageLib::WritePng(sheetDisk, *sheet)) {
        error = sheetDisk + ": cannot write the glyph sheet";
        return false;
    }

    // Every character by its code: quotes, brackets and separators of the
    // description language then need no escaping.
    std::string characters;
    // The three lists run in step: the n-th code, rectangle and width belong to the same glyph.
    std::string rectangles;
    std::string widths;
    char buffer[64];
    for (const Glyph& glyph : glyphs) {
        // A space goes before each entry but the first. The longest entry, a rectangle of four
        // integers of up to 11 characters each, needs 51 bytes with its terminator and fits the
        // buffer. Byte 32 comes out as '0x20'.
        std::snprintf(buffer, sizeof buffer, "%s'0x%02x'", characters.empty() ? "" : " ",
                      static_cast<unsigned>(glyph.byte));
        characters += buffer;
        std::snprintf(buffer, sizeof buffer, "%s(%d %d %d %d)", rectangles.empty() ? "" : " ", glyph.x, glyph.y,
                      glyph.width, height);
        rectangles += buffer;
        std::snprintf(buffer, sizeof buffer, "%s%d", widths.empty() ? "" : " ", glyph.width);
        widths += buffer;
    }
    // The description names the sheet without its folder. For a path without a slash rfind gives
    // npos, and npos + 1 wraps to 0, which takes the whole name.
    const std::string sheetName = DiskName(FontSheetPath(font.path)).substr(DiskName(FontSheetPath(font.path)).rfind('/') + 1);
    std::string text = "# Stand-in font: " + std::string(kFaceFamily) + (font.bold ? " Bold" : "") + " at " +
                       std::to_string(font.pixels) + " pixels.\n";
    text += "SetDefaultPointSize " + std::to_string(font.pixels) + ";\n";
    text += "CreateLayer Main;\n";
    text += "LayerSetImage Main \"" + sheetName + "\";\n";
    text += "LayerSetPointSize Main " + std::to_string(font.pixels) + ";\n";
    text += "LayerSetAscent Main " + std::to_string(raster->Ascent()) + ";\n";
    text += "LayerSetHeight Main " + std::to_string(height) + ";\n";
    text += "LayerSetImageMap Main (" + characters + ") (" + rectangles + ");\n";
    text += "LayerSetCharWidths Main (" + characters + ") (" + widths + ");\n";
    return WriteBytes(descriptionDisk, text, error);
}

// ---- Layouts and animations

bool WriteLayout(const std::string& diskPath, const LayoutSpec& layout, std::string& error)
{
    // LinkEndChild hands each node to its parent, so this document on the stack frees the whole
    // tree on every return.
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("WidgetLayout");
    root->SetAttribute("version", 1);
    document.LinkEndChild(root);
    // Widgets form a flat list under the root; nesting is stated only by the `parent` attribute,
    // which is left out for a widget without a parent.
    for (const WidgetSpec& widget : layout.widgets) {
        auto* element = new TiXmlElement("Widget");
        element->SetAttribute("class", widget.className);
        element->SetAttribute("name", widget.name);
        element->SetAttribute("editorHidden", 0);
        element->SetAttribute("editorFrozen", 0);
        if (!widget.parent.empty())
            element->SetAttribute("parent", widget.parent);
        for (const auto& [property, value] : widget.properties) {
            auto* child = new TiXmlElement(property);
            child->SetAttribute("value", value);
            element->LinkEndChild(child);
        }
        root->LinkEndChild(element);
    }
    if (!Glim::SaveXmlDocument(document, diskPath)) {
        error = diskPath + ": cannot write the layout";
        return false;
    }
    return true;
}

bool WriteAnimation(const std::string& diskPath, const AnimationSpec& animation, std::string& error)
{
    hxAnimationContainer container;
    // Frames count from 0, so 30 frames end at 29. With a single frame both keys of a track fall
    // on frame 0.
    const int last = animation.frames - 1;
    for (const TrackSpec& track : animation.tracks) {
        // These pointers lead into the caller's spec, which outlives the local container.
        container.AddKey(track.property.c_str(), track.widget.c_str(), track.propertyType, 1, 0, track.first.c_str());
        container.AddKey(track.property.c_str(), track.widget.c_str(), track.propertyType, 1, last, track.last.c_str());
    }
    container.workingStart = 0;
    container.workingEnd = last;
    container.totalStart = 0;
    container.totalEnd = last;
    if (!container.SaveToFile(diskPath.c_str())) {
        error = diskPath + ": cannot write the animation";
        return false;
    }
    return true;
}

// ---- Localisation and settings

bool WriteLocalisation(const std::string& root, const std::vector<TextEntry>& texts, std::string& error)
{
    hxLocalization table;
    table.m_iWorkbookFormat = 3;
    std::set<std::pair<std::string, std::string>> seen;
    for (const TextEntry& text : texts) {
        // The key is section and text together, so the same text may stand once in each section. A
        // later repeat is dropped whole, even when its `shown` differs.
        if (!seen.insert({text.section, text.text}).second)
            continue;
        hxLocEntry entry;
        entry[kLocKeySlot] = text.text;
        // An entry without a shown form stands for itself in the language slot.
        entry[hxLocLanguageSlot(0)] = text.shown.empty() ? text.text : text.shown;
        entry[kLocSectionSlot] = text.section;
        table.AppendEntry(entry);
    }
    // The workbook has to be saved before the INI file is made, since the table is loaded back
    // from it below. Both names are lower case and without folders, so they are joined to the root
    // directly.
    if (!table.SaveWorkbook(root + "/loc.xml")) {
        error = "loc.xml: cannot write";
        return false;
    }
    // The INI file keys texts by table position, so it is written from the
    // table as the game reads it back from "loc.xml" (rows grouped by section).
    hxLocalization asRead;
    asRead.m_iWorkbookFormat = 3;
    asRead.LoadWorkbook(root + "/loc.xml");
    // A differing row count stops the work before the INI file is written, because its keys depend
    // on the positions.
    if (asRead.GetEntries().size() != table.GetEntries().size()) {
        error = "loc.xml: does not read back";
        return false;
    }
    if (!asRead.SaveIni(root + "/loc_eng.ini", 0)) {
        error = "loc_eng.ini: cannot write";
        return false;
    }
    return true;
}

bool WriteIniFiles(const std::string& root, const std::vector<IniLine>& lines, std::string& error)
{
    // File -> sections in first use -> lines in manifest order.
    std::vector<std::string> files;
    // The map is sorted by name and serves only for lookup; the order of first use is kept by
    // `files` and, within a file, by the vector of sections.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> text;
    for (const IniLine& line : lines) {
        if (std::find(files.begin(), files.end(), line.file) == files.end())
            files.push_back(line.file);
        auto& sections = text[line.file];
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& entry) { return entry.first == line.section; });
        if (section == sections.end()) {
            sections.emplace_back(line.section, "");
            // emplace_back may move the elements, which invalidates the old iterator, so it is
            // taken anew.
            section = sections.end() - 1;
        }
        // Lines of one section gather under a single heading even when the manifest mixes them:
        // sections A, B, A give [A] with two lines and then [B]. Repeated keys are all written.
        section->second += line.key + "=" + line.value + "\r\n";
    }
    for (const std::string& file : files) {
        std::string contents;
        for (const auto& [section, body] : text[file])
            contents += "[" + section + "]\r\n" + body;
        std::string diskPath;
        if (!PrepareFile(root, file, diskPath)) {
            error = file + ": bad file name";
            return false;
        }
        if (!WriteBytes(diskPath, contents, error))
            return false;
    }
    return true;
}

bool WriteTextFiles(const std::string& root, const std::vector<TextFileLine>& lines, std::string& error)
{
    std::vector<std::string> files;
    std::map<std::string, std::string> text;
    for (const TextFileLine& line : lines) {
        if (std::find(files.begin(), files.end(), line.file) == files.end())
            files.push_back(line.file);
        // Lines of several files may be mixed in the manifest; each is added to its own file's
        // text, and an empty one gives a blank line.
        text[line.file] += line.text + "\r\n";
    }
    // Goes by `files` and not by the map, so that files are written in the order of their first
    // use.
    for (const std::string& file : files) {
        std::string diskPath;
        if (!PrepareFile(root, file, diskPath)) {
            error = file + ": bad file name";
            return false;
        }
        if (!WriteBytes(diskPath, text[file], error))
            return false;
    }
    return true;
}

} // namespace DemoData
