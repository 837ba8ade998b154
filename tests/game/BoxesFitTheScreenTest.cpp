// The boxes whose text comes from outside (a damaged font description, the
// folder the program lies in) fit a screen of 1024 x 768: every line, the
// title and OK inside it. The system's box (SDL's on X11) does not wrap and
// grows with its text; what is under our control is the text it is given,
// which its presenter fits (Platform::FitBoxText). Its layout, as SDL
// computes it (measured under Xvfb: a line is the font's height + 2, the
// box as wide as its widest line plus a line on each side, its buttons two
// button heights under the last line), is modelled here with a large font:
// 16 pixels high, 14 wide at the widest glyph, twice that for a glyph of
// CJK or an emoji (from U+1100 on; under Xvfb 7 and 17 pixels).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "game/SaveFolder.h"
#include "game/StartData.h"
#include "graphics/fonts/FontData.h"
#include "platform/window/MessageBox.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace BoxesFitTheScreenCases {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kGlyphWidth = 14;
constexpr int kFontHeight = 16;
constexpr int kTitleBar = 32;  // the window manager's frame above the box

struct Box {
    int left, top, width, height;
    int titleWidth;
    int okTop;  // where the OK button's row begins
};

// The line's width in pixels.
int Width(const std::string& line)
{
    int width = 0;
    for (size_t at = 0; at < line.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(line[at]);
        if ((c & 0xC0) == 0x80)
            continue;
        // From U+1100 on: a lead byte of three bytes from E1 84, or of four.
        const bool wide = c >= 0xF0 || (c >= 0xE2) ||
                          (c == 0xE1 && at + 1 < line.size() && static_cast<unsigned char>(line[at + 1]) >= 0x84);
        width += wide ? 2 * kGlyphWidth : kGlyphWidth;
    }
    return width;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t begin = 0; begin <= text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The box the system lays out for a text and caption given as they are,
// centred on the screen.
Box LayOut(const std::string& text, const std::string& caption)
{
    const std::vector<std::string> lines = Lines(text);
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, Width(line));
    const int line = kFontHeight + 2;
    const int okRow = (static_cast<int>(lines.size()) + 2) * line;
    Box box {};
    box.width = std::max(200, 2 * line + widest);
    box.height = std::max(100, okRow + 4 * kFontHeight);
    box.left = (kScreenWidth - box.width) / 2;
    box.top = (kScreenHeight - box.height) / 2;
    box.titleWidth = Width(caption);
    box.okTop = box.top + okRow;
    return box;
}

::testing::AssertionResult OnTheScreen(const std::string& text, const std::string& caption)
{
    const Box box = LayOut(Platform::FitBoxText(text), caption);
    if (box.left < 0 || box.left + box.width > kScreenWidth)
        return ::testing::AssertionFailure() << "the box is " << box.width << " pixels wide";
    if (box.top - kTitleBar < 0)
        return ::testing::AssertionFailure() << "the title lies above the screen, the box " << box.height << " high";
    if (box.titleWidth > box.width)
        return ::testing::AssertionFailure() << "the title is wider than the box";
    if (box.okTop + 2 * kFontHeight > kScreenHeight)
        return ::testing::AssertionFailure() << "OK lies below the screen";
    return ::testing::AssertionSuccess();
}

// Records what a font description tells the user.
class FontHost : public Glim::FontHost {
public:
    void FatalErrorBox(const std::string& text) override { m_told.push_back(text); }
    void FindOrCreateSharedImage(Glim::SharedImageHandle&, const std::string&, const std::string&, bool*) override {}
    std::vector<std::string> m_told;
};

class BoxesFitTheScreen : public ::testing::Test {
protected:
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }
    TestSupport::TempFolder m_folder;
};

// The no-data box of a program folder of 3,000 characters: its lines fit,
// and those past the box's height are cut, the whole sentence on standard
// error.
TEST_F(BoxesFitTheScreen, TheNoDataBoxOfAVeryLongFolder)
{
    std::filesystem::path folder = m_folder.Path();
    for (int i = 0; folder.string().size() < 3000; ++i)
        folder /= "a_folder_of_a_long_path_" + std::to_string(i) + std::string(60, 'x');
    std::filesystem::create_directories(folder);
    ASSERT_GE(folder.string().size(), 3000u);
    ASSERT_TRUE(Glim::GroupFileStore::Init(folder.string() + "\\"));
    GameTest::CheckApp app;
    const std::optional<std::string> sentence = Game::CheckStartData(app);
    ASSERT_TRUE(sentence.has_value());
    EXPECT_NE(sentence->find(folder.string()), std::string::npos) << *sentence;
    EXPECT_TRUE(OnTheScreen(*sentence, "Velmora Survey"));
    // What is missing, at the sentence's end, stays in the box.
    const std::string box = Platform::FitBoxText(*sentence);
    EXPECT_TRUE(box.ends_with("screen/mainmenu/layout.xml).")) << box;
}

// The no-data box of a program folder named in CJK, in emoji or in both
// among Latin names: its lines are as wide as the box's font draws them,
// twice a Latin glyph for each of these, and fit.
TEST_F(BoxesFitTheScreen, TheNoDataBoxOfAFolderInEveryScript)
{
    const std::string names[] = {
        "\xE7\x8E\xA9\xE5\xAE\xB6\xE7\x9A\x84\xE6\xB8\xB8\xE6\x88\x8F",   // CJK
        "\xF0\x9F\x8E\xAE\xF0\x9F\x8F\xB0\xF0\x9F\x94\x8D",                   // emoji
        "Spiele_\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0_\xF0\x9F\x8E\xAE_\xED\x95\x9C",   // mixed
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::filesystem::path folder = m_folder.Path();
        for (int i = 0; i < 12; ++i)
            folder /= name + std::to_string(i);
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(Glim::GroupFileStore::Init(folder.string() + "\\"));
        GameTest::CheckApp app;
        const std::optional<std::string> sentence = Game::CheckStartData(app);
        ASSERT_TRUE(sentence.has_value());
        EXPECT_NE(sentence->find(folder.string()), std::string::npos) << *sentence;
        EXPECT_TRUE(OnTheScreen(*sentence, "Velmora Survey")) << Platform::FitBoxText(*sentence);
        Glim::GroupFileStore::Shutdown();
    }
}

// The save folder's longest sentence, a folder where "game.ini" should be
// (named three times: where, and how to move it aside), under a data home
// of some 200 characters of Latin, CJK or emoji names: it fits whole, its
// fix at the end too. (Longer paths are cut as every box's text is.)
TEST_F(BoxesFitTheScreen, TheSaveFolderBoxOfALongDataHome)
{
    const std::string names[] = {
        std::string(40, 'x'),
        "\xE7\x8E\xA9\xE5\xAE\xB6\xE7\x9A\x84\xE6\xB8\xB8\xE6\x88\x8F",   // CJK
        "\xF0\x9F\x8E\xAE\xF0\x9F\x8F\xB0\xF0\x9F\x94\x8D",                   // emoji
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::filesystem::path home = m_folder.Path() / name;
        for (int i = 0; i < 2; ++i)
            home /= name + std::to_string(i);
        std::filesystem::create_directories(home / "Lanternfold" / "Velmora Survey" / "game.ini");
        GameTest::ScopedEnv env("XDG_DATA_HOME", home.c_str());
        const std::optional<std::string> sentence = Game::CheckSaveFolder();
        ASSERT_TRUE(sentence.has_value());
        EXPECT_NE(sentence->find(home.string()), std::string::npos) << *sentence;
        EXPECT_TRUE(OnTheScreen(*sentence, "Velmora Survey")) << Platform::FitBoxText(*sentence);
        const std::string box = Platform::FitBoxText(*sentence);
        EXPECT_EQ(box.find(Platform::kBoxCutLine), std::string::npos) << box;
        EXPECT_TRUE(box.ends_with("game again.")) << box;
    }
}

// A font description with a damaged line of 15,003 characters, and one
// whose picture is missing: one sentence each, in the user's words, on the
// screen.
TEST_F(BoxesFitTheScreen, TheBoxOfADamagedFontDescription)
{
    const std::string damaged = "CreateLayer Main;\nLayerSetImageMap Main (" + std::string(15003, 'a') + ");\n";
    const std::string noPicture = "CreateLayer Main;\nLayerSetImage Main 'menu.png';\n";
    for (const std::string& description : {damaged, noPicture}) {
        m_folder.Write("fonts/LANG0/menu.txt", description);
        ASSERT_TRUE(Glim::GroupFileStore::Init(m_folder.ProgramPath()));
        FontHost host;
        Glim::FontData data;
        EXPECT_FALSE(data.Load(&host, "fonts\\LANG0\\menu.txt"));
        ASSERT_EQ(host.m_told.size(), 1u);
        const std::string& told = host.m_told[0];
        EXPECT_EQ(told.find('\r'), std::string::npos) << told;
        EXPECT_EQ(told.find('\\'), std::string::npos) << told;
        EXPECT_NE(told.find("fonts/LANG0/menu.txt"), std::string::npos) << told;
        EXPECT_LT(told.size(), 200u) << told;
        EXPECT_TRUE(OnTheScreen(told, "Velmora Survey")) << told;
        EXPECT_TRUE(OnTheScreen(told, "FATAL ERROR")) << told;
    }
}

// The model itself: a text given as it is, of one long line or of many,
// does not fit.
TEST_F(BoxesFitTheScreen, TheSystemBoxGrowsWithItsText)
{
    EXPECT_GT(LayOut(std::string(200, 'w'), "Velmora Survey").width, kScreenWidth);
    EXPECT_GT(LayOut(std::string(60, '\n'), "Velmora Survey").okTop, kScreenHeight);
}

} // namespace BoxesFitTheScreenCases
