#pragma once

// The demo data manifest: what the stand-in data folder holds, one text file
// per screen or area in tools/demo-data/manifest/, read in file-name order.
//
// One command a line; '#' starts a comment line; words are separated by
// blanks, and double quotes keep blanks inside a word (the quotes are
// dropped: Text="Enter your name" is the one word Text=Enter your name).
// Paths are data names: '\' between folders, any letter case.
//
//   layout <path> [<Property>=<value> ...]
//                                      starts a layout file; widget lines follow,
//                                      each given these properties unless it
//                                      sets them itself
//   widget <class> <name> [<left> <top> <width> <height>] [<Property>=<value> ...]
//                                      "parent=<name>" names the parent widget
//   animation <path> <frames>          starts an animation file; track lines follow
//   track <widget> <property> <int|float|color|string> <first value> <last value>
//   image <path> <width> <height> [<text>]
//                                      a PNG showing its own name, or the text
//                                      (UTF-8; "" shows none)
//   font <path> <pixels> [bold]        "fonts\x.txt" becomes "fonts\LANG0\x.txt"
//                                      and its glyph sheet "fonts\LANG0\x.png"
//   sound <path> <seconds> [stereo]    ".wav" PCM or ".ogg" header plus Vorbis
//   video <path> <frames> <width> <height>   Theora ".ogg" plus VP8 "_lo.ivf"
//   file <path> <bytes>                placeholder bytes for data the game only
//                                      copies (never decodes), up to 16 MB
//   ini <file> <section> <key> <value> one line of a settings file
//   text <section> <text> [<shown>]    one entry of the localisation table:
//                                      the key the code looks up and the
//                                      English text shown (the key itself
//                                      when not given)
//   line <path> <text>                 appends one line (CR LF) to a plain text
//                                      file; "" gives an empty line
//
// Bitmaps without an "Image" get one made for them ("<layout folder>\<name>.png"
// at the widget's size, showing the name unless a text label of the layout
// lies on it); check boxes and sliders likewise get their pictures (a
// slider's plain).
// Text labels and edit fields without "FontName" use the default font, and the
// label texts of layouts under "screen\" enter the localisation table in
// the section "<screen folder>_layout".

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace DemoData {

struct WidgetSpec {
    std::string className;
    std::string name;
    std::string parent;
    // Property name and text, in the order they are written.
    std::vector<std::pair<std::string, std::string>> properties;
    int width = 0;    // 0 when the line gave no geometry
    int height = 0;
};

struct LayoutSpec {
    std::string path;
    std::vector<WidgetSpec> widgets;
    // Properties of the layout line, for each widget that does not set them.
    std::vector<std::pair<std::string, std::string>> shared;
};

struct TrackSpec {
    std::string widget;
    std::string property;
    int propertyType = 0;   // 0 string, 1 integer, 2 colour, 3 float
    std::string first;
    std::string last;
};

struct AnimationSpec {
    std::string path;
    int frames = 2;
    std::vector<TrackSpec> tracks;
};

struct ImageSpec {
    std::string path;
    std::string label;   // the text drawn on it, UTF-8
    int width = 0;
    int height = 0;
    // A pointer's shape: the label alone, white with a dark rim, on a
    // clear ground, as a system cursor picture shows it.
    bool pointer = false;
};

struct FontSpec {
    std::string path;   // as the game names it ("fonts\x.txt")
    int pixels = 16;
    bool bold = false;
};

struct SoundSpec {
    std::string path;
    double seconds = 0.5;
    int channels = 1;
};

struct VideoSpec {
    std::string path;   // the Theora ".ogg"
    int frames = 10;
    int width = 0;
    int height = 0;
};

struct FileSpec {
    std::string path;
    int bytes = 0;
};

struct IniLine {
    std::string file;
    std::string section;
    std::string key;
    std::string value;
};

struct TextEntry {
    std::string section;
    std::string text;
    std::string shown = {};  // the English text; "" when it is the key
};

struct TextFileLine {
    std::string file;
    std::string text;
};

struct Manifest {
    std::vector<LayoutSpec> layouts;
    std::vector<AnimationSpec> animations;
    std::vector<ImageSpec> images;   // explicit ones and those made for widgets
    std::vector<FontSpec> fonts;
    std::vector<SoundSpec> sounds;
    std::vector<VideoSpec> videos;
    std::vector<FileSpec> files;
    std::vector<IniLine> iniLines;
    std::vector<TextEntry> texts;
    std::vector<TextFileLine> textLines;
    // Which manifest writes each file (lower-case data name; a settings
    // key as "<file>|<section>|<key>"): one file, one manifest.
    std::map<std::string, std::string> writers;
};

inline constexpr std::string_view kDefaultFont = "fonts\\vinerhanditc16bold.txt";

// Adds one manifest file's text to `manifest`. `source` names it in errors.
// False, with `error` set ("file:line: why"), on a line it cannot read or on
// a file another manifest already writes (a settings file may take keys
// from several, each key from one; text entries are shared by all); the
// manifest then holds what came before that line.
bool ParseManifestText(std::string_view text, const std::string& source, Manifest& manifest, std::string& error);

// Reads every "*.txt" of `folder` in name order.
bool ReadManifestFolder(const std::string& folder, Manifest& manifest, std::string& error);

// Every file the manifest makes, as data names, sorted and without repeats
// (images made for several widgets count once).
std::vector<std::string> ManifestFiles(const Manifest& manifest);

// Folder part of a data name, with its trailing '\' ("" at the top).
std::string DataFolder(std::string_view path);

// "screen\MainMenu\layout.xml" -> "mainmenu_layout"; "" outside "screen\".
std::string LayoutLocSection(std::string_view layoutPath);

// "fonts\x.txt" -> "fonts\LANG0\x.txt": where the game reads a font in English.
std::string FontFilePath(std::string_view fontName);
std::string FontSheetPath(std::string_view fontName);

// "video\a.ogg" -> "video\a_lo.ivf".
std::string VideoTwinPath(std::string_view videoPath);

} // namespace DemoData
