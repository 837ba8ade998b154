/*
 * Turns manifest text into lists of things to make and keeps a record of which manifest writes
 * which file. Text goes line by line through a word splitter into a command chain; layout and
 * animation lines open a block that later widget and track lines add to, and other commands close
 * it. Widgets also bring in images, a default font and localisation entries of their own, so one
 * line can fill several lists. Names are compared in lower case through the writers map, which
 * outlives a single parse and so catches clashes between manifests. The path helpers derive every
 * secondary file name, and both the parser and the final file list use them, so the two agree.
 */
#include "demo-data/DemoManifest.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/AsciiText.h"
#include "platform/files/FileSystem.h"

namespace DemoData {

namespace {

// Folds ASCII letters only and ignores the locale. Bytes of multi-byte UTF-8 characters lie
// outside 'A' to 'Z' and pass through unchanged, so the result has the same length as the input
// and offsets found in one hold in the other.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Only the text is folded, so the tail must be given in lower case. The size test comes first
// because the subtraction would wrap round for a text shorter than the tail.
bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == tail;
}

// Blank-separated words; double quotes keep blanks and are dropped.
bool SplitWords(std::string_view line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inQuotes = false;
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            // A quote marks a word as begun even if nothing follows, so "" yields an empty word
            // instead of vanishing. Quotes may also open in mid-word: Text="Enter your name" stays
            // one word.
            inQuotes = !inQuotes;
            inWord = true;
            continue;
        }
        // A carriage return counts as a blank, so files with CR LF line ends split the same way as
        // those with LF alone.
        if (!inQuotes && (c == ' ' || c == '\t' || c == '\r')) {
            if (inWord)
                words.push_back(std::move(word));
            // The word may just have been moved from, which leaves its content unspecified;
            // clearing it gives the next word an empty start.
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord)
        words.push_back(std::move(word));
    return !inQuotes;
}

// Succeeds only when the number uses up the whole word: "12px" stops at 'p' and fails, as do an
// empty word and a value too large for an int. This lets the parser tell a geometry number from a
// property.
bool ToInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ToDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The codes are those stored in TrackSpec::propertyType; -1 marks an unknown word and is turned
// into an error by the track command before it can be stored.
int PropertyType(const std::string& word)
{
    if (word == "int")
        return 1;
    if (word == "color")
        return 2;
    if (word == "float")
        return 3;
    if (word == "string")
        return 0;
    return -1;
}

// The comparison is exact, letter case included, unlike that of file names.
bool HasProperty(const WidgetSpec& widget, std::string_view name)
{
    return std::any_of(widget.properties.begin(), widget.properties.end(),
                       [&](const auto& property) { return property.first == name; });
}

// Names the pictures a widget shows and adds their images, unless the line
// named them itself.
void AddWidgetPictures(const LayoutSpec& layout, WidgetSpec& widget, Manifest& manifest)
{
    // Without geometry on its line a widget has size 0, and its pictures fall back to 64 by 64.
    const int width = widget.width > 0 ? widget.width : 64;
    const int height = widget.height > 0 ? widget.height : 64;
    // Adds the property and the image together, so the path in the layout and the file to be made
    // match. A property that is already there, from the widget's line or its layout's shared ones,
    // suppresses both. An image added with named false has an empty label.
    auto picture = [&](const char* property, const std::string& suffix, int w, int h, bool named = true) {
        if (HasProperty(widget, property))
            return;
        const std::string path = DataFolder(layout.path) + widget.name + suffix + ".png";
        widget.properties.emplace_back(property, path);
        manifest.images.push_back({path, named ? widget.name + suffix : std::string(), w, h});
    };
    if (widget.className == "Bitmap") {
        picture("Image", "", width, height);
    } else if (widget.className == "CheckBox") {
        picture("CheckedImage", "_on", width, height);
        picture("UnCheckedImage", "_off", width, height);
    } else if (widget.className == "Slider") {
        // A slider reads by its thumb's place: a name under the thumb is noise.
        picture("TrackImage", "_track", width, height, false);
        // The thumb is a square as high as the slider: one of 200 by 20 gets a 200 by 20 track and
        // a 20 by 20 thumb.
        picture("ThumbImage", "_thumb", height, height, false);
    } else if (widget.className == "TextLabel" || widget.className == "Edit") {
        if (!HasProperty(widget, "FontName"))
            widget.properties.emplace_back("FontName", std::string(kDefaultFont));
        if (widget.className == "TextLabel") {
            // The text is needed below as the localisation key, so a label without one gets its
            // own name first. PlainPicturesUnder relies on this default to tell a real caption
            // from a bare name.
            auto text = std::find_if(widget.properties.begin(), widget.properties.end(),
                                     [](const auto& property) { return property.first == "Text"; });
            if (text == widget.properties.end()) {
                widget.properties.emplace_back("Text", widget.name);
                // Appending may move the vector's storage and invalidates the old end iterator, so
                // the iterator is taken afresh.
                text = widget.properties.end() - 1;
            }
            // The section is empty for layouts outside the screen folders, and such labels add no
            // entry; neither does a label whose text was set to "". The entry leaves the shown
            // text empty, which means the key itself is shown.
            const std::string section = LayoutLocSection(layout.path);
            if (!section.empty() && !text->second.empty())
                manifest.texts.push_back({section, text->second});
        }
    }
}

// The widget's box from its line's geometry; false when it has none or hangs
// on a parent (its place is then the parent's business).
bool BoxOf(const WidgetSpec& widget, int box[4])
{
    // A child's position can't be compared with boxes of the layout, so a widget with a parent has
    // no box here.
    if (!widget.parent.empty())
        return false;
    static constexpr std::string_view kSides[4] = {"Left", "Top", "Width", "Height"};
    for (int i = 0; i < 4; ++i) {
        const std::string_view side = kSides[i];
        // Reads the properties and not the width and height fields, so that sides shared by the
        // layout line count too. On failure the box may be partly filled and must not be used.
        auto found = std::find_if(widget.properties.begin(), widget.properties.end(),
                                  [side](const auto& property) { return property.first == side; });
        if (found == widget.properties.end() || !ToInt(found->second, box[i]))
            return false;
    }
    return true;
}

// A caption lying on a bitmap of its layout whose picture is made here (a
// button and its text, a description the game fills): that picture is left
// plain, so that the caption is not read over the bitmap's own name. A
// label showing its own name is no caption.
void PlainPicturesUnder(const LayoutSpec& layout, const WidgetSpec& label, Manifest& manifest)
{
    auto caption = std::find_if(label.properties.begin(), label.properties.end(),
                                [](const auto& property) { return property.first == "Text"; });
    int text[4];
    if (caption == label.properties.end() || caption->second == label.name || !BoxOf(label, text))
        return;
    for (const WidgetSpec& widget : layout.widgets) {
        int box[4];
        // The label must lie wholly inside, with touching edges allowed. A bitmap at 10 20 of size
        // 100 by 40 ends at 110 and 60; a label at 15 25 of size 80 by 30 ends at 95 and 55 and so
        // lies on it.
        if (widget.className != "Bitmap" || !BoxOf(widget, box) || text[0] < box[0] || text[1] < box[1] ||
            text[0] + text[2] > box[0] + box[2] || text[1] + text[3] > box[1] + box[3])
            continue;
        const std::string made = DataFolder(layout.path) + widget.name + ".png";
        for (ImageSpec& image : manifest.images) {
            // The label test spares an image whose own line gave it some other text. The loop
            // doesn't stop at the first match, as widgets of the same name in one folder add the
            // same path more than once.
            if (image.path == made && image.label == widget.name)
                image.label.clear();
        }
    }
}

// Records `source` as the writer of `key`; false, with `why`, when another
// manifest writes it already. Repeats within one manifest are its own
// business (lines append, pictures are drawn once).
bool Claim(Manifest& manifest, const std::string& key, const std::string& source, std::string& why)
{
    // The emplace leaves an existing entry untouched and returns it, so the first manifest to name
    // a file remains its writer. The lower-case key makes "Fonts\X.txt" and "fonts\x.txt" one
    // file.
    const auto [at, fresh] = manifest.writers.emplace(Lower(key), source);
    if (fresh || at->second == source)
        return true;
    why = key + " is written by " + at->second + " too";
    return false;
}

} // namespace

std::string DataFolder(std::string_view path)
{
    // The separator is kept so that a file name can be appended directly: in
    // "screen\MainMenu\layout.xml" the last one is at index 15, and 16 characters are returned. A
    // name without a folder gives an empty string.
    const size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string LayoutLocSection(std::string_view layoutPath)
{
    const std::string lower = Lower(layoutPath);
    const size_t at = lower.find("screen\\");
    if (at == std::string::npos)
        return {};
    // Skips the seven characters of "screen\". For "screen\MainMenu\layout.xml" the section name
    // runs from index 7 up to the next separator at 15, which gives "mainmenu".
    const size_t start = at + 7;
    const size_t end = lower.find('\\', start);
    return lower.substr(start, end == std::string::npos ? std::string::npos : end - start) + "_layout";
}

std::string FontFilePath(std::string_view fontName)
{
    // The prefix is optional and may be in any letter case; "x.txt" and "Fonts\x.txt" lead to the
    // same file. Names shorter than the prefix simply fail the comparison.
    std::string_view rest = fontName;
    if (Lower(rest.substr(0, 6)) == "fonts\\")
        rest.remove_prefix(6);
    return "fonts\\LANG0\\" + std::string(rest);
}

std::string FontSheetPath(std::string_view fontName)
{
    std::string path = FontFilePath(fontName);
    // The path starts with "fonts\LANG0\", so a separator is always found. A dot counts as the
    // start of an extension only after the last separator; a dot in a folder name is left alone.
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > path.rfind('\\'))
        path.resize(dot);
    return path + ".png";
}

std::string VideoTwinPath(std::string_view videoPath)
{
    std::string path(videoPath);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > path.rfind('\\') + 0)
        path.resize(dot);
    return path + "_lo.ivf";
}

bool ParseManifestText(std::string_view text, const std::string& source, Manifest& manifest, std::string& error)
{
    // The block that widget and track lines belong to. It starts closed for each text, so a
    // manifest can't add widgets to a layout left open by the one parsed before it.
    enum class Open { None, Layout, Animation } open = Open::None;
    std::vector<std::string> words;
    std::string claim;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = source + ":" + std::to_string(lineNumber) + ": " + why;
        return false;
    };

    size_t position = 0;
    while (position <= text.size()) {
        // The last line may lack a line end: the search then gives npos, which is cut to the
        // text's size, and the next position lies past the end and stops the loop. Empty text
        // passes once as a single blank line.
        const size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!SplitWords(line, words))
            return fail("unclosed quote");
        // Blank and comment lines leave an open block open. Indexing an empty first word is
        // allowed and gives a null character, so "" as a command reaches the unknown-command
        // error.
        if (words.empty() || words[0][0] == '#')
            continue;
        const std::string& command = words[0];
        const size_t count = words.size();

        if (command == "layout") {
            if (count < 2)
                return fail("layout <path> [<Property>=<value> ...]");
            if (!Claim(manifest, words[1], source, claim))
                return fail(claim);
            LayoutSpec layout{words[1], {}, {}};
            for (size_t next = 2; next < count; ++next) {
                // The first '=' splits the word, so a value may contain more of them. A parent
                // belongs to a single widget and is refused as a shared property.
                const size_t equals = words[next].find('=');
                if (equals == std::string::npos || equals == 0 || words[next].substr(0, equals) == "parent")
                    return fail("layout property without '=' or naming the parent: " + words[next]);
                layout.shared.emplace_back(words[next].substr(0, equals), words[next].substr(equals + 1));
            }
            manifest.layouts.push_back(std::move(layout));
            open = Open::Layout;
        } else if (command == "widget") {
            if (open != Open::Layout)
                return fail("widget outside a layout");
            if (count < 3)
                return fail("widget <class> <name> ...");
            WidgetSpec widget;
            widget.className = words[1];
            widget.name = words[2];
            size_t next = 3;
            int geometry[4] = {};
            // Geometry is recognised by its first number, and once that is found the other three
            // must be numbers too. With any other word there, parsing of properties starts at
            // once; a lone number then fails for want of an '='.
            if (count >= 7 && ToInt(words[3], geometry[0])) {
                for (int i = 1; i < 4; ++i) {
                    if (!ToInt(words[3 + i], geometry[i]))
                        return fail("widget geometry: four integers");
                }
                widget.properties.emplace_back("Left", std::to_string(geometry[0]));
                widget.properties.emplace_back("Top", std::to_string(geometry[1]));
                widget.properties.emplace_back("Width", std::to_string(geometry[2]));
                widget.properties.emplace_back("Height", std::to_string(geometry[3]));
                widget.width = geometry[2];
                widget.height = geometry[3];
                next = 7;
            }
            for (; next < count; ++next) {
                const size_t equals = words[next].find('=');
                if (equals == std::string::npos || equals == 0)
                    return fail("property without '=': " + words[next]);
                std::string name = words[next].substr(0, equals);
                std::string value = words[next].substr(equals + 1);
                if (name == "parent")
                    widget.parent = std::move(value);
                else
                    widget.properties.emplace_back(std::move(name), std::move(value));
            }
            LayoutSpec& layout = manifest.layouts.back();
            // Merged before the pictures are chosen, so that a shared "Image" or "FontName" also
            // stops the default. The widget's own values win, and of a name repeated on the layout
            // line the first one counts.
            for (const auto& [name, value] : layout.shared) {
                if (!HasProperty(widget, name))
                    widget.properties.emplace_back(name, value);
            }
            const size_t pictures = manifest.images.size();
            AddWidgetPictures(layout, widget, manifest);
            if (widget.className == "TextLabel")
                PlainPicturesUnder(layout, widget, manifest);
            // Claims just the images this widget added, which start at the count noted before the
            // call.
            for (size_t i = pictures; i < manifest.images.size(); ++i) {
                if (!Claim(manifest, manifest.images[i].path, source, claim))
                    return fail(claim);
            }
            // The widget joins the layout last, so a label is compared with the widgets listed
            // before it and not with itself.
            layout.widgets.push_back(std::move(widget));
        } else if (command == "animation") {
            int frames = 0;
            if (count != 3 || !ToInt(words[2], frames) || frames < 2)
                return fail("animation <path> <frames of at least 2>");
            if (!Claim(manifest, words[1], source, claim))
                return fail(claim);
            manifest.animations.push_back({words[1], frames, {}});
            open = Open::Animation;
        } else if (command == "track") {
            if (open != Open::Animation)
                return fail("track outside an animation");
            // A wrong word count and an unknown type both become -1 and share one error. The count
            // is tested first, which keeps the index within the words.
            const int type = count == 6 ? PropertyType(words[3]) : -1;
            if (type < 0)
                return fail("track <widget> <property> <int|float|color|string> <first> <last>");
            manifest.animations.back().tracks.push_back({words[1], words[2], type, words[4], words[5]});
        } else {
            // Every other command closes the block, so widget lines after an image line need a new
            // layout line.
            open = Open::None;
            if (command == "image") {
                ImageSpec image;
                // The order of the tests matters: the count guards the indexing, and the
                // conversions must fill the sizes before their range is tested.
                if (count < 4 || count > 6 || (count == 6 && words[5] != "pointer") || !ToInt(words[2], image.width) ||
                    !ToInt(words[3], image.height) || image.width <= 0 || image.height <= 0 || image.width > 4096 ||
                    image.height > 4096)
                    return fail("image <path> <width> <height> [<text> [pointer]], 1 to 4096");
                image.pointer = count == 6;
                image.path = words[1];
                if (!Claim(manifest, image.path, source, claim))
                    return fail(claim);
                if (count >= 5) {
                    image.label = words[4];
                } else {
                    const size_t slash = image.path.rfind('\\');
                    image.label = slash == std::string::npos ? image.path : image.path.substr(slash + 1);
                }
                manifest.images.push_back(std::move(image));
            } else if (command == "font") {
                FontSpec font;
                if (count < 3 || count > 4 || !ToInt(words[2], font.pixels) || font.pixels < 6 || font.pixels > 96 ||
                    (count == 4 && words[3] != "bold"))
                    return fail("font <path> <pixels, 6 to 96> [bold]");
                font.path = words[1];
                font.bold = count == 4;
                // One font line makes two files, the description and its glyph sheet, and both are
                // claimed so that another manifest can't write either of them.
                if (!Claim(manifest, FontFilePath(font.path), source, claim) ||
                    !Claim(manifest, FontSheetPath(font.path), source, claim))
                    return fail(claim);
                manifest.fonts.push_back(std::move(font));
            } else if (command == "sound") {
                SoundSpec sound;
                if (count < 3 || count > 4 || !ToDouble(words[2], sound.seconds) || sound.seconds < 0.05 ||
                    sound.seconds > 30 || (count == 4 && words[3] != "stereo"))
                    return fail("sound <path> <seconds, 0.05 to 30> [stereo]");
                if (!EndsWith(words[1], ".wav") && !EndsWith(words[1], ".ogg"))
                    return fail("sound files end in .wav or .ogg");
                sound.path = words[1];
                if (!Claim(manifest, sound.path, source, claim))
                    return fail(claim);
                sound.channels = count == 4 ? 2 : 1;
                manifest.sounds.push_back(std::move(sound));
            } else if (command == "video") {
                VideoSpec video;
                // Sizes are multiples of 4 because the twin is made at half size and its chroma
                // planes are half of that again: 320 by 240 gives 160 by 120 and then 80 by 60,
                // with no remainder.
                if (count != 5 || !ToInt(words[2], video.frames) || !ToInt(words[3], video.width) ||
                    !ToInt(words[4], video.height) || video.frames < 1 || video.frames > 1000 ||
                    video.width < 32 || video.height < 32 || video.width > 1024 || video.height > 768 ||
                    video.width % 4 != 0 || video.height % 4 != 0)
                    return fail("video <path.ogg> <frames> <width> <height>, sizes multiples of 4");
                if (!EndsWith(words[1], ".ogg"))
                    return fail("videos end in .ogg");
                video.path = words[1];
                if (!Claim(manifest, video.path, source, claim) ||
                    !Claim(manifest, VideoTwinPath(video.path), source, claim))
                    return fail(claim);
                manifest.videos.push_back(std::move(video));
            } else if (command == "file") {
                FileSpec file;
                if (count != 3 || !ToInt(words[2], file.bytes) || file.bytes < 1 || file.bytes > (16 << 20))
                    return fail("file <path> <bytes, 1 to 16777216>");
                file.path = words[1];
                if (!Claim(manifest, file.path, source, claim))
                    return fail(claim);
                manifest.files.push_back(std::move(file));
            } else if (command == "ini") {
                if (count != 5)
                    return fail("ini <file> <section> <key> <value>");
                // The claim covers one key and not the file, so several manifests can add to the
                // same settings file as long as their keys differ.
                if (!Claim(manifest, words[1] + "|" + words[2] + "|" + words[3], source, claim))
                    return fail(claim);
                manifest.iniLines.push_back({words[1], words[2], words[3], words[4]});
            } else if (command == "text") {
                if (count != 3 && count != 4)
                    return fail("text <section> <text> [<shown>]");
                // No claim is made here: manifests may share text entries.
                manifest.texts.push_back({words[1], words[2], count == 4 ? words[3] : std::string()});
            } else if (command == "line") {
                if (count != 3)
                    return fail("line <path> <text>");
                if (!Claim(manifest, words[1], source, claim))
                    return fail(claim);
                manifest.textLines.push_back({words[1], words[2]});
            } else {
                return fail("unknown command " + command);
            }
        }
    }
    return true;
}

bool ReadManifestFolder(const std::string& folder, Manifest& manifest, std::string& error)
{
    const auto entries = Platform::ListFolder(folder);
    if (!entries) {
        error = folder + ": cannot list the manifest folder";
        return false;
    }
    for (const Platform::FolderEntry& entry : *entries) {
        if (entry.isFolder || !EndsWith(entry.name, ".txt"))
            continue;
        // The parser gets the bare file name as its source, so errors and the writers map name the
        // manifest without its folder. Reading stops at the first file that fails.
        const std::string path = folder + "/" + entry.name;
        const auto bytes = Platform::ReadWholeFile(path);
        if (!bytes) {
            error = path + ": cannot read";
            return false;
        }
        const std::string text(bytes->begin(), bytes->end());
        if (!ParseManifestText(text, entry.name, manifest, error))
            return false;
    }
    return true;
}

std::vector<std::string> ManifestFiles(const Manifest& manifest)
{
    std::set<std::string> seen;   // lower case
    std::vector<std::string> files;
    auto add = [&](const std::string& path) {
        // Keeps the spelling met first and drops later ones that differ only in letter case.
        if (seen.insert(Lower(path)).second)
            files.push_back(path);
    };
    for (const auto& layout : manifest.layouts)
        add(layout.path);
    for (const auto& animation : manifest.animations)
        add(animation.path);
    for (const auto& image : manifest.images)
        add(image.path);
    for (const auto& font : manifest.fonts) {
        add(FontFilePath(font.path));
        add(FontSheetPath(font.path));
    }
    for (const auto& sound : manifest.sounds)
        add(sound.path);
    for (const auto& video : manifest.videos) {
        add(video.path);
        add(VideoTwinPath(video.path));
    }
    for (const auto& file : manifest.files)
        add(file.path);
    for (const auto& line : manifest.iniLines)
        add(line.file);
    for (const auto& line : manifest.textLines)
        add(line.file);
    if (!manifest.texts.empty()) {
        // All text entries together end up in these two files, however many there are.
        add("loc.xml");
        add("loc_eng.ini");
    }
    // No two names left are equal in lower case, so this order is complete and does not depend on
    // the order in which they were added.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    return files;
}

} // namespace DemoData
