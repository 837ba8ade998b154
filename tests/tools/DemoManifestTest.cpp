/*
 * Checks how manifest text becomes a Manifest of layouts, pictures, texts, animations and data
 * files, and how wrong lines are refused. The tests hand short manifests to ParseManifestText and
 * compare the filled structure or the error text; two tests read the real manifest folder through
 * ReadManifestFolder instead. Parsing adds to the Manifest it is given, so a fresh one per test or
 * per case keeps results apart, while passing the same one twice is how clashes between manifests
 * are provoked.
 */
#include "demo-data/DemoManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>

namespace DemoManifestCases {

using DemoData::Manifest;
using DemoData::ParseManifestText;

// Follows three kinds of widget through one layout: a bitmap with no Image property, a label with
// a parent, and a check box. Picture paths are built from the layout's folder and the widget's
// name, so BUTTON_Play in screen\MainMenu becomes screen\MainMenu\BUTTON_Play.png.
TEST(DemoManifest, WidgetLinesFillTheLayoutAndNameTheirPictures)
{
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifestText("layout screen\\MainMenu\\layout.xml\n"
                                  "widget Bitmap BUTTON_Play 10 20 200 60 OnClickCallback=MenuPlay\n"
                                  "widget TextLabel MENU_playername 1 2 300 30 Text=\"Jane Doe\" parent=BUTTON_Play\n"
                                  "widget CheckBox box 0 0 20 20\n",
                                  "menu.txt", manifest, error))
        << error;
    // Sizes are asserted before anything is indexed, here and below: a failed ASSERT ends the
    // test, where an EXPECT would run on into an element that is not there.
    ASSERT_EQ(manifest.layouts.size(), 1u);
    const auto& widgets = manifest.layouts[0].widgets;
    ASSERT_EQ(widgets.size(), 3u);

    const auto& button = widgets[0];
    using Properties = std::vector<std::pair<std::string, std::string>>;
    // The order counts as well as the content: the four numbers come first as Left, Top, Width and
    // Height, then the properties from the line, then the derived Image. The parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(button.properties, (Properties{{"Left", "10"},
                                             {"Top", "20"},
                                             {"Width", "200"},
                                             {"Height", "60"},
                                             {"OnClickCallback", "MenuPlay"},
                                             {"Image", "screen\\MainMenu\\BUTTON_Play.png"}}));
    const auto& label = widgets[1];
    // parent= fills the widget's own parent field, which is where the link to BUTTON_Play is read
    // from.
    EXPECT_EQ(label.parent, "BUTTON_Play");
    // A label that names no font gets the default one, added after the properties that its line
    // supplied.
    EXPECT_EQ(label.properties.back(), (std::pair<std::string, std::string>{"FontName", std::string(DemoData::kDefaultFont)}));

    // The label's text is localised in its screen's section; pictures are
    // made at the widgets' sizes.
    ASSERT_EQ(manifest.texts.size(), 1u);
    EXPECT_EQ(manifest.texts[0].section, "mainmenu_layout");
    EXPECT_EQ(manifest.texts[0].text, "Jane Doe");
    // Three widgets give three pictures, but not one each: the button has one, the label none, and
    // the check box two, for its on and off states.
    ASSERT_EQ(manifest.images.size(), 3u);
    EXPECT_EQ(manifest.images[0].width, 200);
    EXPECT_EQ(manifest.images[0].height, 60);
    EXPECT_EQ(manifest.images[1].path, "screen\\MainMenu\\box_on.png");
    EXPECT_EQ(manifest.images[2].path, "screen\\MainMenu\\box_off.png");
}

// A caption lying wholly on a bitmap whose picture is made for it (or an
// empty one the game fills) leaves that picture plain, so that the caption
// is not read over the bitmap's name; pictures it only touches, lies beside,
// lies under or names itself keep theirs, as under a label showing its name.
TEST(DemoManifest, ACaptionOnAMadePictureLeavesItPlain)
{
    Manifest manifest;
    std::string error;
    // Worked through: ok_text covers x 210 to 290 and y 305 to 335, inside both ok (200 to 300,
    // 300 to 340) and back, so both go plain. It also fits inside after, but that bitmap is listed
    // later and so lies over the caption, and keeps its name. beside_text runs from 40 to 90 and
    // leaves the 50-wide beside, so it only touches it.
    ASSERT_TRUE(ParseManifestText("layout screen\\Options\\layout.xml\n"
                                  "widget Bitmap back 100 100 400 300\n"
                                  "widget Bitmap ok 200 300 100 40\n"
                                  "widget Bitmap drawn 200 200 100 40 Image=screen\\Options\\drawn.png\n"
                                  "widget Bitmap beside 0 0 50 50\n"
                                  "widget Bitmap later 200 150 100 40\n"
                                  "widget TextLabel ok_text 210 305 80 30 Text=OK\n"
                                  "widget TextLabel drawn_text 200 200 100 40 Text=Drawn\n"
                                  "widget TextLabel beside_text 40 40 50 50 Text=Half\n"
                                  "widget TextLabel filled_later 200 150 100 40 Text=\n"
                                  "widget TextLabel own_name 0 0 50 50\n"
                                  "widget Bitmap after 205 300 90 40\n",
                                  "options.txt", manifest, error))
        << error;
    std::map<std::string, std::string> labels;
    // Keys are the part after the last backslash. A path without one would be kept whole, since
    // npos + 1 wraps to 0.
    for (const auto& image : manifest.images)
        labels[image.path.substr(image.path.rfind('\\') + 1)] = image.label;
    EXPECT_EQ(labels["back.png"], "");
    EXPECT_EQ(labels["ok.png"], "");
    EXPECT_EQ(labels["beside.png"], "beside");
    // The caption over this bitmap has an empty Text=, which still counts as a caption. Compare
    // own_name, which has no Text at all and leaves the name on beside.
    EXPECT_EQ(labels["later.png"], "");
    EXPECT_EQ(labels["after.png"], "after");
    // drawn names its own Image, so no picture is made for it. count asks for the key without
    // adding it, which operator[] would do.
    EXPECT_EQ(labels.count("drawn.png"), 0u);
}

// The layout line's properties reach every widget of that layout which does
// not set them itself, and no widget of another layout.
TEST(DemoManifest, LayoutPropertiesGoToEachWidgetThatDoesNotSetThem)
{
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifestText("layout screen\\hud\\layout.xml zOrder=100 Layer=12\n"
                                  "widget Bitmap bar 0 640 1024 128\n"
                                  "widget Bitmap button 10 650 80 30 zOrder=110\n"
                                  "layout screen\\scene\\layout.xml\n"
                                  "widget Bitmap back 0 0 1024 768\n",
                                  "hud.txt", manifest, error))
        << error;
    ASSERT_EQ(manifest.layouts.size(), 2u);
    // Gives the first value under a name, or "(none)", which keeps a missing property distinct
    // from an empty one. The fallback is built as a std::string because both returns must deduce
    // the same type.
    auto value = [](const DemoData::WidgetSpec& widget, const std::string& name) {
        for (const auto& [property, text] : widget.properties)
            if (property == name)
                return text;
        return std::string("(none)");
    };
    const auto& hud = manifest.layouts[0].widgets;
    EXPECT_EQ(value(hud[0], "zOrder"), "100");
    EXPECT_EQ(value(hud[0], "Layer"), "12");
    // The button's own zOrder=110 wins over the layout's 100, while Layer, which it leaves unset,
    // still comes down as 12.
    EXPECT_EQ(value(hud[1], "zOrder"), "110");
    EXPECT_EQ(value(hud[1], "Layer"), "12");
    EXPECT_EQ(value(manifest.layouts[1].widgets[0], "zOrder"), "(none)");
}

// One line of most commands in a single manifest, to show which files each adds. A track belongs
// to the animation line above it and adds no file of its own.
TEST(DemoManifest, AnimationsFontsSoundsAndVideosListTheirFiles)
{
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifestText("animation Screen\\Cursor\\arrow.xml 4\n"
                                  "track cursor_arrow Rotate float 0 90\n"
                                  "font fonts\\a.txt 12 bold\n"
                                  "sound sounds\\click\\x.wav 0.2\n"
                                  "video video\\intro1.ogg 10 64 48\n"
                                  "file Extras_music\\a.mp3 100\n"
                                  "text menu_msg \"Enter your name\"\n"
                                  "line screen\\T1\\text \"Two words\"\n"
                                  "line screen\\T1\\text \"\"\n",
                                  "mixed.txt", manifest, error))
        << error;
    ASSERT_EQ(manifest.animations.size(), 1u);
    EXPECT_EQ(manifest.animations[0].frames, 4);
    ASSERT_EQ(manifest.animations[0].tracks.size(), 1u);
    EXPECT_EQ(manifest.animations[0].tracks[0].propertyType, 3);
    ASSERT_EQ(manifest.textLines.size(), 2u);
    EXPECT_EQ(manifest.textLines[0].text, "Two words");
    // An empty quoted text is kept as an empty line and not dropped.
    EXPECT_EQ(manifest.textLines[1].text, "");
    // The list holds more than the paths written above: the font turns into a .txt and a .png
    // under LANG0, and the video gains its _lo.ivf twin. The two line commands share one path and
    // give one entry. The order ignores letter case, or Screen\Cursor would come before fonts.
    EXPECT_EQ(DemoData::ManifestFiles(manifest),
              (std::vector<std::string>{"Extras_music\\a.mp3", "fonts\\LANG0\\a.png", "fonts\\LANG0\\a.txt",
                                        "loc.xml", "loc_eng.ini", "Screen\\Cursor\\arrow.xml", "screen\\T1\\text",
                                        "sounds\\click\\x.wav", "video\\intro1.ogg",
                                        "video\\intro1_lo.ivf"}));
}

// A picture shows its file name, or the text the line gives (none for "").
TEST(DemoManifest, AnImageShowsItsNameOrTheTextGiven)
{
    Manifest manifest;
    std::string error;
    // A single word may stand without quotes, as the tick does; a text with a space needs them, as
    // "Skip it" shows. The same words unquoted are among the refused lines below.
    ASSERT_TRUE(ParseManifestText("image screen\\x\\plain.png 10 10\n"
                                  "image screen\\x\\tick.png 32 32 \u2714\n"
                                  "image screen\\x\\blank.png 32 32 \"\"\n"
                                  "image screen\\x\\skip.png 80 24 \"Skip it\"\n",
                                  "images.txt", manifest, error))
        << error;
    std::vector<std::string> labels;
    for (const DemoData::ImageSpec& image : manifest.images)
        labels.push_back(image.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"plain.png", "\u2714", "", "Skip it"}));
}

// One refused line and a fragment its error must contain. Matching a fragment leaves the rest of
// the message free to be reworded.
struct BadLine {
    const char* text;
    const char* why;
};

// Holds no state; it exists so that TEST_P can reach each BadLine through GetParam.
class DemoManifestBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(DemoManifestBadLine, IsRefusedWithItsPlace)
{
    Manifest manifest;
    std::string error;
    // The comment line in front puts the bad line second, so the 2 expected in the error proves
    // that comment lines are counted. The text ends without a newline, so an unfinished last line
    // must be read too.
    EXPECT_FALSE(ParseManifestText(std::string("# first\n") + GetParam().text, "bad.txt", manifest, error));
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // test.
    EXPECT_EQ(error.rfind("bad.txt:2: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
}

// A new entry needs a line with the one mistake its fragment names, or another check may answer
// first. The numbers sit just past the limits: a width of 0 where 1 is the least, or a video 30
// wide, which is not a multiple of 4.
INSTANTIATE_TEST_SUITE_P(Lines, DemoManifestBadLine,
                         ::testing::Values(BadLine{"widget Bitmap a", "outside a layout"},
                                           BadLine{"layout a.xml zOrder", "without '='"},
                                           BadLine{"layout a.xml parent=b", "naming the parent"},
                                           BadLine{"track a b float 0 1", "outside an animation"},
                                           BadLine{"animation a.xml 1", "frames"},
                                           BadLine{"image a.png 0 10", "1 to 4096"},
                                           BadLine{"image a.png 10 10 Skip it", "[<text> [pointer]]"},
                                           BadLine{"sound a.mp3 1", ".wav or .ogg"},
                                           BadLine{"video a.ogg 10 30 30", "multiples of 4"},
                                           BadLine{"file a.mp3 0", "1 to 16777216"},
                                           BadLine{"text a \"open", "unclosed quote"},
                                           BadLine{"line a.txt", "line <path> <text>"},
                                           BadLine{"frobnicate", "unknown command"}),
                         // The line's first word and its place: a name that stays the same from build to build.
                         [](const auto& info) {
                             // The index keeps names unique where commands repeat, as in 1_layout
                             // and 2_layout. For a line of one word find gives npos and substr
                             // keeps it all, hence 12_frobnicate.
                             std::string word(info.param.text);
                             word = word.substr(0, word.find(' '));
                             return std::to_string(info.index) + "_" + word;
                         });

// A data file belongs to one manifest: a second one writing it (in any
// letter case) is refused, naming both, where the later file silently won.
TEST(DemoManifest, AFileTwoManifestsWriteIsRefused)
{
    // Some clashes are between derived files: a.ogg as a video also writes a_lo.ivf, and two
    // different layouts in one folder both make pic.png. For ini lines the clash is over the key,
    // so Language given twice is refused while a second key in the same section is accepted.
    const struct {
        const char* first;
        const char* second;
        bool refused;
    } cases[] = {
        {"sound sounds\\menu\\a.ogg 0.5\n", "sound SOUNDS\\Menu\\A.ogg 0.4\n", true},
        {"layout screen\\x\\layout.xml\n", "layout screen\\x\\layout.xml\n", true},
        {"animation screen\\x\\a.xml 10\n", "animation screen\\x\\a.xml 10\n", true},
        {"layout screen\\x\\layout.xml\nwidget Bitmap pic 0 0 10 10\n",
         "layout screen\\x\\other.xml\nwidget Bitmap pic 0 0 10 10\n", true},
        {"line screen\\Trailer1\\text a\n", "line screen\\Trailer1\\text b\n", true},
        {"ini game.ini Game Language 0\n", "ini game.ini Game Language 1\n", true},
        {"video video\\a.ogg 2 32 32\n", "file video\\a_lo.ivf 10\n", true},
        // A settings file takes keys from several manifests; texts are shared.
        {"ini game.ini Game Language 0\n", "ini game.ini Game TesterProfile1 x\n", false},
        {"text inventory Key\n", "text inventory Key\n", false},
        {"sound sounds\\a.ogg 0.5\n", "sound sounds\\b.ogg 0.5\n", false},
    };
    for (const auto& c : cases) {
        // Adds both manifest texts to any failure below, since every case fails on the same lines.
        SCOPED_TRACE(std::string(c.first) + c.second);
        Manifest manifest;
        std::string error;
        ASSERT_TRUE(ParseManifestText(c.first, "one.txt", manifest, error)) << error;
        // Parsed into the same Manifest under another source name; that name is what marks the two
        // texts as separate manifests.
        EXPECT_EQ(ParseManifestText(c.second, "two.txt", manifest, error), !c.refused);
        if (c.refused) {
            // The error is placed in the later manifest and also names the earlier one, so both
            // ends of the clash can be found.
            EXPECT_EQ(error.rfind("two.txt:", 0), 0u) << error;
            EXPECT_NE(error.find("one.txt"), std::string::npos) << error;
        }
    }
    // Repeats inside one manifest are its own: lines append, pictures are
    // drawn once.
    Manifest manifest;
    std::string error;
    // Both layouts lie in screen\x and have a bitmap p of the same size, so they lead to one
    // p.png; with a single source name this is accepted.
    EXPECT_TRUE(ParseManifestText("line a.txt x\nline a.txt y\nlayout screen\\x\\l.xml\n"
                                  "widget Bitmap p 0 0 4 4\nlayout screen\\x\\m.xml\nwidget Bitmap p 0 0 4 4\n",
                                  "one.txt", manifest, error))
        << error;
}

// The manifest folder as it stands: no file is written by two manifests.
TEST(DemoManifest, TheManifestFolderWritesEachFileOnce)
{
    Manifest manifest;
    std::string error;
    // The folder comes from a macro that the build must define. A clash between any two manifests
    // makes the read fail, and the message is printed with the failure.
    EXPECT_TRUE(DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, manifest, error)) << error;
}

// The manifest folder as it stands: every layout of a kind lies at the
// drawing order of its kind, so a new scene's close-up never draws under its
// picture and a cut-scene never under the heads-up menu.
TEST(DemoManifest, EachKindOfLayoutLiesAtItsDrawingOrder)
{
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, manifest, error)) << error;
    // A pattern for layout paths and the zOrder expected of them, held as text because property
    // values are strings.
    struct Kind {
        std::regex path;
        const char* zOrder;
    };
    const Kind kinds[] = {
        {std::regex(R"(screen\\screen_[^\\]+\\(zoom_[0-9]+|chrono)\\layout\.xml)"), "30"},
        {std::regex(R"(screen\\Inventory_Complex\\[^\\]+\\layout\.xml)"), "50"},
        {std::regex(R"(screen\\GameMenu\\layout\.xml)"), "100"},
        {std::regex(R"(screen\\Trailer[^\\]*\\layout\.xml)"), "180"},
    };
    int checked = 0;
    for (const DemoData::LayoutSpec& layout : manifest.layouts) {
        for (const Kind& kind : kinds) {
            // regex_match needs the whole path to fit, so deeper folders or other file names are
            // left out of the check.
            if (!std::regex_match(layout.path, kind.path))
                continue;
            ++checked;
            // Looks at the layout line's own properties, not at the widgets, so a widget that sets
            // its own zOrder does not affect the result. A layout of a known kind with no zOrder
            // fails and is reported as 0.
            const auto given = std::find_if(layout.shared.begin(), layout.shared.end(),
                                            [](const auto& property) { return property.first == "zOrder"; });
            EXPECT_TRUE(given != layout.shared.end() && given->second == kind.zOrder)
                << layout.path << " lies at zOrder " << (given == layout.shared.end() ? "0" : given->second)
                << ", not " << kind.zOrder;
        }
    }
    // Guards against an empty pass: if folders were renamed and the patterns matched next to
    // nothing, the loop above would have nothing to fail on.
    EXPECT_GT(checked, 10);
}

// Pins the path helpers directly, so a changed naming rule shows here apart from any parsing. The
// section is the layout's folder in lower case plus _layout, and the Logo layout, which is not
// under screen, has none.
TEST(DemoManifest, NamesTheGameLooksFor)
{
    EXPECT_EQ(DemoData::LayoutLocSection("screen\\GameMenu\\layout.xml"), "gamemenu_layout");
    EXPECT_EQ(DemoData::LayoutLocSection("Logo\\oakmere\\layout.xml"), "");
    EXPECT_EQ(DemoData::FontFilePath("fonts\\console.txt"), "fonts\\LANG0\\console.txt");
    EXPECT_EQ(DemoData::FontSheetPath("fonts\\console.txt"), "fonts\\LANG0\\console.png");
    EXPECT_EQ(DemoData::VideoTwinPath("video\\intro1.ogg"), "video\\intro1_lo.ivf");
}

} // namespace
