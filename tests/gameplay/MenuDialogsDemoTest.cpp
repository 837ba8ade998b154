// The menu's dialogs as a player reads them on the demo data, played by
// clicks and keys: the name typed into the welcome entry stands out from its
// field, the difficulty dialog's boxes show which mode is chosen and which
// options are on, a mode's name grows under the mouse, the options' boxes
// show a tick when checked, the player list shows which name is chosen, and
// a menu button covered while one box gives way to the next stays quiet.

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DemoHarness.h"
#include "engine/widgets/hxCheckBox.h"
#include "engine/widgets/hxListWidget.h"
#include "game/Dialogs.h"
#include "game/Difficulty.h"
#include "game/Login.h"
#include "game/Options.h"
#include "game/SaveFolder.h"
#include "game/SelPlr.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/Font.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/display/Display.h"
#include "scenes/DrawnFrame.h"

namespace SceneTest {
namespace MenuDialogsDemoCases {

// Relative luminance of an sRGB pixel, 0 (black) to 1 (white).
double Luminance(uint32_t pixel)
{
    auto linear = [](uint32_t channel) {
        const double c = static_cast<double>(channel & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel >> 16) + 0.7152 * linear(pixel >> 8) + 0.0722 * linear(pixel);
}

// 1 (no contrast) to 21 (black on white); text wants at least 4.5.
double Contrast(uint32_t a, uint32_t b)
{
    const double light = std::max(Luminance(a), Luminance(b));
    const double dark = std::min(Luminance(a), Luminance(b));
    return (light + 0.05) / (dark + 0.05);
}

// The frame as it reaches the window: drawn and presented by the game,
// read back from the display, addressed in the widget tree's coordinates.
class WindowFrame {
public:
    explicit WindowFrame(GameTest::TestGameApp& app)
    {
        const ShownFrame shown(app);
        auto* driver = dynamic_cast<::Platform::MemoryDisplayDriver*>(app.m_pDisplayDriver.get());
        if (!shown.Drawn() || driver == nullptr)
            return;
        m_Size = driver->PresentedSize();
        m_Pixels = driver->PresentedPixels();
        m_iLeft = app.GetWidgetManager()->m_MouseDestRect.mX;
        m_iTop = app.GetWidgetManager()->m_MouseDestRect.mY;
    }
    bool Shown() const { return !m_Pixels.empty(); }
    // 0 outside the window.
    uint32_t At(int x, int y) const
    {
        x -= m_iLeft;
        y -= m_iTop;
        if (x < 0 || y < 0 || x >= m_Size.width || y >= m_Size.height)
            return 0;
        return m_Pixels[static_cast<size_t>(y) * m_Size.width + x] | 0xFF000000u;
    }

private:
    ::Platform::Size m_Size{};
    std::vector<uint32_t> m_Pixels;
    int m_iLeft = 0;
    int m_iTop = 0;
};

class MenuDialogsDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    // The widget's rectangle as drawn, shrunk by `inset` on every side, row
    // by row.
    template <class Frame>
    std::vector<uint32_t> Picture(Frame& drawn, const std::string& name, int inset = 0)
    {
        std::vector<uint32_t> pixels;
        hxWidget* widget = Find(name.c_str());
        if (widget == nullptr)
            return pixels;
        const int left = static_cast<int>(widget->GetLeft());
        const int top = static_cast<int>(widget->GetTop());
        for (int y = top + inset; y < top + widget->GetInt("Height") - inset; ++y)
            for (int x = left + inset; x < left + widget->GetInt("Width") - inset; ++x)
                pixels.push_back(drawn.At(x, y));
        return pixels;
    }
    static bool Alike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.empty() || a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i]))
                return false;
        return true;
    }
    // The pointer is drawn at the mouse: take it off the boxes before their
    // pictures are compared.
    void MouseAway()
    {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(2, 2));
        Turns();
        Step(2);
    }
    static std::string ModeBox(int mode) { return "difficulty_checkbox_" + std::to_string(mode); }
    static std::string OptionBox(int k) { return "difficulty_checkbox_OPTION_" + std::to_string(k); }

    // The chosen mode's box alone shows the ticked look (that of an option
    // that is on, `onOption`), the three others one look of their own.
    void ExpectChosenMode(int chosen, int onOption)
    {
        SCOPED_TRACE("mode " + std::to_string(chosen));
        EXPECT_EQ(Menu().m_Difficulty.m_iMode, chosen);
        MouseAway();
        DrawnFrame drawn(*m_app->GetWidgetManager());
        const std::vector<uint32_t> ticked = Picture(drawn, ModeBox(chosen));
        std::vector<uint32_t> other;
        for (int mode = 1; mode <= 4; ++mode) {
            if (mode == chosen)
                continue;
            const std::vector<uint32_t> box = Picture(drawn, ModeBox(mode));
            EXPECT_FALSE(Alike(box, ticked)) << "mode " << mode << " looks chosen";
            if (other.empty())
                other = box;
            EXPECT_TRUE(Alike(box, other)) << "mode " << mode << " looks unlike the other modes not chosen";
        }
        if (onOption != 0) {
            EXPECT_TRUE(Alike(ticked, Picture(drawn, OptionBox(onOption)))) << "the chosen mode shows no tick";
        }
    }
    // The option boxes of `on` all show one look, the others another.
    void ExpectOptionsOn(const std::set<int>& on)
    {
        MouseAway();
        DrawnFrame drawn(*m_app->GetWidgetManager());
        const std::vector<uint32_t> ticked = Picture(drawn, OptionBox(*on.begin()));
        int off = 5;
        while (on.count(off) != 0)
            ++off;
        const std::vector<uint32_t> empty = Picture(drawn, OptionBox(off));
        EXPECT_FALSE(Alike(ticked, empty));
        for (int k = 5; k <= 10; ++k) {
            EXPECT_TRUE(Alike(Picture(drawn, OptionBox(k)), on.count(k) != 0 ? ticked : empty))
                << "option " << k << (on.count(k) != 0 ? " is on" : " is off");
        }
    }
};

TEST_F(MenuDialogsDemo, TheNameTypedIntoTheWelcomeEntryStandsOutFromItsField)
{
    StartAtMenu("");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Loaded(TLogin::kLayout));
    Step(40);
    m_app->TestWindows().Text(m_app->MainWindow(), "Wilhelmina");
    Turns();
    Turns();
    ASSERT_EQ(Property("LoginName"), "Wilhelmina");

    // Inside the field's outline: the commonest colour is the field's, the
    // commonest other one the letters'.
    DrawnFrame drawn(*m_app->GetWidgetManager());
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : Picture(drawn, "LoginName", 3))
        ++counts[pixel];
    ASSERT_FALSE(counts.empty());
    auto commonest = [&counts](auto keep) {
        std::pair<uint32_t, int> best{0, 0};
        for (const auto& [pixel, count] : counts)
            if (keep(pixel) && count > best.second)
                best = {pixel, count};
        return best;
    };
    const uint32_t field = commonest([](uint32_t) { return true; }).first;
    const auto [letters, inked] = commonest([field](uint32_t pixel) { return !Near(pixel, field); });
    ASSERT_GT(inked, 20) << "no letters drawn";
    EXPECT_GE(Contrast(letters, field), 4.5) << std::hex << "letters 0x" << letters << " on 0x" << field;
}

TEST_F(MenuDialogsDemo, TheDifficultyBoxesShowTheChosenModeAndTheOptionsOn)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    Click("BUTTON_Play");
    ASSERT_TRUE(Loaded(TDifficulty::kLayout));
    Step(40);
    ExpectChosenMode(1, 0);
    Click(ModeBox(3));
    Step(2);
    ExpectChosenMode(3, 0);

    // The custom mode keeps mode 3's options (24: the fourth and fifth).
    Click(ModeBox(4));
    Step(2);
    ExpectChosenMode(4, 8);
    ExpectOptionsOn({8, 9});
    Click(OptionBox(5));
    Step(2);
    EXPECT_EQ(Menu().m_Difficulty.m_iOptions, 25);
    ExpectOptionsOn({5, 8, 9});
    ExpectChosenMode(4, 5);
}

// A mode's name grows under a still mouse in the frames the game presents,
// and shrinks back when the mouse leaves it: what moves between updates
// moves on screen.
TEST_F(MenuDialogsDemo, AModesNameGrowsUnderTheMouseInTheFrameShown)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    Click("BUTTON_Play");
    ASSERT_TRUE(Loaded(TDifficulty::kLayout));
    Step(40);
    hxWidget* label = Find("difficulty_checkbox_2_text");
    ASSERT_NE(label, nullptr);
    const int left = static_cast<int>(label->GetLeft());
    const int top = static_cast<int>(label->GetTop());
    const int height = label->GetInt("Height");
    // The name's ink: the columns left of the label's middle (the pointer
    // stands right of it) and the rows around it that differ from the
    // dialog's ground beside the label.
    auto inkWidth = [&](const WindowFrame& frame) {
        const uint32_t ground = frame.At(left - 4, top + height / 2);
        int first = -1;
        int last = -1;
        for (int x = left - 2; x < left + 100; ++x)
            for (int y = top - 6; y < top + height + 6; ++y)
                if (!Near(frame.At(x, y), ground)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return first < 0 ? 0 : last - first + 1;
    };
    auto frames = [this](uint64_t milliseconds) {
        m_app->m_bDraw = true;
        Run(milliseconds);
        m_app->m_bDraw = false;
    };
    MouseAway();
    frames(500);
    const WindowFrame resting(*m_app);
    ASSERT_TRUE(resting.Shown());
    const int restingWidth = inkWidth(resting);
    ASSERT_GT(restingWidth, 10);

    m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(left + 170, top + height / 2));
    frames(500);
    const WindowFrame grown(*m_app);
    EXPECT_GE(inkWidth(grown), restingWidth + restingWidth / 20) << "resting " << restingWidth;

    MouseAway();
    frames(500);
    EXPECT_EQ(inkWidth(WindowFrame(*m_app)), restingWidth);
}

// The options' three boxes: each checked one shows the one ticked look, a
// light mark inside its frame; each other one the one empty look. A click
// ticks a box and a second click empties it again.
TEST_F(MenuDialogsDemo, TheOptionsBoxesShowATickWhenChecked)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    Click("BUTTON_Options");
    Step(60);
    ASSERT_TRUE(Loaded(TOptions::kLayout));
    const char* boxes[] = {"options_checkbox_muteall", "options_checkbox_fullscreen", "options_checkbox_customcursor"};
    auto checked = [this](const char* box) {
        auto* widget = dynamic_cast<hxCheckBox*>(Find(box));
        return widget != nullptr && widget->IsChecked();
    };
    // Light pixels inside the box's one-pixel frame.
    auto marks = [](const std::vector<uint32_t>& inside) {
        return std::count_if(inside.begin(), inside.end(), [](uint32_t pixel) { return Luminance(pixel) > 0.6; });
    };
    auto expectLooks = [&](const char* step) {
        SCOPED_TRACE(step);
        MouseAway();
        const WindowFrame frame(*m_app);
        ASSERT_TRUE(frame.Shown());
        std::vector<uint32_t> on;
        std::vector<uint32_t> off;
        for (const char* box : boxes) {
            const std::vector<uint32_t> inside = Picture(frame, box, 2);
            ASSERT_FALSE(inside.empty()) << box;
            if (checked(box)) {
                EXPECT_GE(marks(inside), 20) << box << " is checked and shows no tick";
                EXPECT_TRUE(on.empty() || Alike(inside, on)) << box << " looks unlike the other checked box";
                on = inside;
            } else {
                EXPECT_LE(marks(inside), 2) << box << " is not checked and shows a mark";
                EXPECT_TRUE(off.empty() || Alike(inside, off)) << box << " looks unlike the other empty box";
                off = inside;
            }
        }
    };
    // Three boxes: two of them always share a state. A new player's sound
    // is on.
    ASSERT_FALSE(checked("options_checkbox_muteall"));
    expectLooks("opened");
    Click("options_checkbox_muteall");
    Step(2);
    ASSERT_TRUE(checked("options_checkbox_muteall"));
    expectLooks("mute all clicked");
    const bool cursor = checked("options_checkbox_customcursor");
    Click("options_checkbox_customcursor");
    Step(2);
    ASSERT_NE(checked("options_checkbox_customcursor"), cursor);
    expectLooks("custom cursor clicked");
    Click("options_checkbox_muteall");
    Step(2);
    ASSERT_FALSE(checked("options_checkbox_muteall"));
    expectLooks("mute all clicked again");
}

// The player list: the chosen name's row stands on a bar of its own, the
// name readable on it, the other rows alike; a click on another name moves
// the bar there.
TEST_F(MenuDialogsDemo, ThePlayerListShowsTheChosenName)
{
    StartAtMenu("Bob");
    ASSERT_FALSE(HasFatalFailure());
    for (const char* player : {"Ann", "Bob", "Zoe"})
        std::ofstream(Game::GetSaveFolder() + player + "_se.xml", std::ios::binary) << "<Save/>";
    Click("MENU_changeplayer_zone");
    Step(60);
    ASSERT_TRUE(Loaded(TSelPlr::kLayout));
    auto* list = dynamic_cast<hxListWidget*>(Find("PlayersList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLineCount(), 3);
    const int left = static_cast<int>(list->GetLeft());
    const int top = static_cast<int>(list->GetTop());
    const int rowHeight = list->GetRowHeight();
    ASSERT_GT(rowHeight, 8);

    // Row by row: the commonest colour of its band, and the commonest
    // other one (the name's letters).
    struct Row {
        uint32_t bar = 0;
        uint32_t letters = 0;
    };
    auto rows = [&](const WindowFrame& frame) {
        std::vector<Row> shown;
        for (int row = 0; row < list->GetLineCount(); ++row) {
            std::map<uint32_t, int> counts;
            for (int y = top + row * rowHeight + 5; y < top + (row + 1) * rowHeight - 1; ++y)
                for (int x = left + 5; x < left + list->GetInt("Width") - 5; ++x)
                    ++counts[frame.At(x, y)];
            Row entry;
            int most = 0;
            for (const auto& [pixel, count] : counts)
                if (count > most)
                    std::tie(entry.bar, most) = std::pair{pixel, count};
            most = 0;
            for (const auto& [pixel, count] : counts)
                if (!Near(pixel, entry.bar) && count > most)
                    std::tie(entry.letters, most) = std::pair{pixel, count};
            shown.push_back(entry);
        }
        return shown;
    };
    auto expectChosen = [&](const std::string& name) {
        SCOPED_TRACE(name);
        MouseAway();
        ASSERT_EQ(list->GetLineText(list->m_iSelected), name);
        const WindowFrame frame(*m_app);
        ASSERT_TRUE(frame.Shown());
        const std::vector<Row> shown = rows(frame);
        const Row& chosen = shown[static_cast<size_t>(list->m_iSelected)];
        for (int row = 0; row < list->GetLineCount(); ++row) {
            if (row == list->m_iSelected)
                continue;
            const Row& other = shown[static_cast<size_t>(row)];
            EXPECT_FALSE(Near(other.bar, chosen.bar))
                << std::hex << list->GetLineText(row) << " on 0x" << other.bar << " looks chosen too";
            EXPECT_GE(Contrast(other.bar, chosen.bar), 1.5) << std::hex << "bar 0x" << chosen.bar << " on 0x"
                                                            << other.bar;
        }
        EXPECT_GE(Contrast(chosen.letters, chosen.bar), 4.5)
            << std::hex << "letters 0x" << chosen.letters << " on 0x" << chosen.bar;
    };
    expectChosen("Bob");
    // Ann's row, the list shown and topmost.
    int x = 0;
    int y = 0;
    ASSERT_TRUE(CentreOf("PlayersList", x, y));
    ClickAt(left + 40, top + rowHeight / 2 + 2);
    Step(2);
    expectChosen("Ann");
}

// One box giving way to the next under a still mouse: the menu button
// that both cover, under the pointer, neither sounds nor glows as the first
// goes and the next comes in the same press or update.
enum class HandOver { IntroEnds, NoSoundOk, DifficultyOk };

struct HandOverRow {
    const char* name;
    HandOver way;
    // The player current at the start ("" for a first start), and whether
    // the sound device was looked at already (no no-sound box to come).
    const char* player;
    bool soundTested;
    // The covered button under the mouse, and its glow (none: it has none).
    const char* button;
    const char* glow;
};

void PrintTo(const HandOverRow& row, std::ostream* out)
{
    *out << row.name;
}

const HandOverRow kHandOvers[] = {
    {"IntroEndsIntoTheWelcomeEntry", HandOver::IntroEnds, "", true, "BUTTON_Play", "BUTTON_Play_glow"},
    {"IntroEndsIntoTheNoSoundBox", HandOver::IntroEnds, "", false, "BUTTON_Options", "BUTTON_Options_glow"},
    {"NoSoundBoxOkIntoTheWelcomeEntry", HandOver::NoSoundOk, "", false, "BUTTON_Extras", nullptr},
    {"DifficultyOkIntoTheScene", HandOver::DifficultyOk, "Zoe", true, "BUTTON_Exit", "BUTTON_Exit_glow"},
};

class CoveredButton : public MenuDialogsDemo, public ::testing::WithParamInterface<HandOverRow> {
protected:
    // The glow shows in the frame the window gets: its box differs from
    // the same frame with the glow put out.
    bool GlowShows(const char* name)
    {
        hxWidget* glow = Find(name);
        if (glow == nullptr)
            return false;
        std::string color;
        glow->GetProperty("Color", color);
        const WindowFrame shown(*m_app);
        glow->SetProperty("Color", "0x00ffffff", 0);
        const WindowFrame unlit(*m_app);
        glow->SetProperty("Color", color.c_str(), 0);
        return !Alike(Picture(shown, name), Picture(unlit, name));
    }
    // The mouse at rest over `button`, whatever covers it.
    bool MouseOver(const char* button)
    {
        const Glim::WidgetManager& manager = *m_app->GetWidgetManager();
        hxWidget* widget = Find(button);
        const int x = manager.m_iLastMouseX;
        const int y = manager.m_iLastMouseY;
        return widget != nullptr && x >= widget->GetLeft() && y >= widget->GetTop() &&
               x < widget->GetLeft() + widget->GetInt("Width") && y < widget->GetTop() + widget->GetInt("Height");
    }
};

TEST_P(CoveredButton, NeitherSoundsNorGlowsAsOneBoxGivesWayToTheNext)
{
    const HandOverRow& row = GetParam();
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    Menu().GetLogin().SetName(row.player);
    Menu().m_bSoundTestDone = row.soundTested;
    switch (row.way) {
    case HandOver::IntroEnds: {
        // The intro runs over the menu; the mouse rests on a button under
        // it, and the intro ends by itself into the next box.
        m_app->SetState(STATE_MAIN_MENU, false);
        for (int i = 0; i < 300 && !Menu().m_bFadeInDone; ++i)
            Step(1);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(row.button, x, y, false));
        MoveMouseTo(x, y);
        Step(2);
        m_pSounds->m_Calls.clear();
        for (int i = 0; i < 1000 && !Menu().m_bIntroPlayed; ++i)
            Step(1);
        ASSERT_TRUE(Menu().m_bIntroPlayed);
        ASSERT_TRUE(Loaded(row.soundTested ? TLogin::kLayout : TDlgOK::kLayout));
        break;
    }
    case HandOver::NoSoundOk:
        // The no-sound box's OK lies over the button; the welcome entry
        // follows in the same press.
        EnterMenuSkippingTheIntro();
        Step(40);
        ASSERT_TRUE(Loaded(TDlgOK::kLayout));
        m_pSounds->m_Calls.clear();
        Click("OK_button");
        ASSERT_TRUE(Loaded(TLogin::kLayout));
        break;
    case HandOver::DifficultyOk:
        // The difficulty's OK lies over the button; the menu fades out
        // into the first scene.
        EnterMenuSkippingTheIntro();
        Step(20);
        Click("BUTTON_Play");
        ASSERT_TRUE(Loaded(TDifficulty::kLayout));
        Step(40);
        m_pSounds->m_Calls.clear();
        Click("difficulty_button_ok");
        ASSERT_FALSE(Loaded(TDifficulty::kLayout));
        break;
    }
    ASSERT_TRUE(MouseOver(row.button));
    // Until the menu is gone or has settled under the next box.
    for (int frame = 0; frame < 150 && GameApp::GetState() == STATE_MAIN_MENU; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(Played("SE_OVER_MAINMENU"), 0);
        ASSERT_NE(m_app->GetWidgetManager()->m_pOverWidget, Find(row.button)->GetGlimWidget());
        if (row.glow != nullptr && frame % 10 == 0) {
            ASSERT_FALSE(GlowShows(row.glow));
        }
        Step(1);
    }
}

INSTANTIATE_TEST_SUITE_P(HandOvers, CoveredButton, ::testing::ValuesIn(kHandOvers),
                         [](const ::testing::TestParamInfo<HandOverRow>& info) { return std::string(info.param.name); });

// Each name of the player list drawn whole in its row, in the frame that
// reaches the window (at 1360, scaled into the window, the frame the game
// draws): chosen in turn by a click on its row, every inked pixel the
// list's font gives the name alone on the chosen bar stands there, the tops
// of the capitals and the dot of the i included.
class PlayerListNames : public MenuDialogsDemo, public ::testing::WithParamInterface<int> {};

TEST_P(PlayerListNames, EveryChosenNameIsDrawnWholeInItsRow)
{
    StartGame(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    Menu().GetLogin().SetName("Iris");
    for (const char* player : {"Iris", "Jill", "Kit"})
        std::ofstream(Game::GetSaveFolder() + player + "_se.xml", std::ios::binary) << "<Save/>";
    EnterMenuSkippingTheIntro();
    Step(20);
    if (Loaded(TDlgOK::kLayout))
        Click("OK_button");
    Step(20);
    Click("MENU_changeplayer_zone");
    Step(60);
    ASSERT_TRUE(Loaded(TSelPlr::kLayout));
    auto* list = dynamic_cast<hxListWidget*>(Find("PlayersList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetLineCount(), 3);
    ASSERT_NE(list->m_pFont, nullptr);
    // The list's place in the tree.
    int left = 0;
    int top = 0;
    for (Glim::WidgetContainer* node = list->GetGlimWidget(); node != nullptr; node = node->m_pParent) {
        left += static_cast<int>(node->m_fX);
        top += static_cast<int>(node->m_fY);
    }
    const int rowHeight = list->GetRowHeight();
    const uint32_t bar = list->GetColor(4).ToArgb() | 0xFF000000u;
    const uint32_t ink = list->GetColor(5).ToArgb() | 0xFF000000u;

    for (int row : {1, 0, 2}) {
        const std::string name = list->GetLineText(row);
        SCOPED_TRACE(name);
        ClickAt(left + 40, top + 4 + row * rowHeight + rowHeight / 2);
        Step(2);
        ASSERT_EQ(list->m_iSelected, row);
        MouseAway();
        // The name alone, unclipped, on the bar.
        Glim::Font* font = list->m_pFont;
        Glim::MemoryImage alone(nullptr);
        alone.Resize(font->StringWidth(name) + 8, font->GetHeight() + 8);
        Glim::Graphics graphics(&alone);
        graphics.mColor = Glim::Color::FromArgb(bar);
        graphics.FillRect(0, 0, alone.mWidth, alone.mHeight);
        graphics.mColor = Glim::Color::FromArgb(ink);
        graphics.mFont = font;
        graphics.DrawText(name, 4, 4 + font->GetAscent());
        std::vector<std::pair<int, int>> inked;
        for (int v = 0; v < alone.mHeight; ++v)
            for (int u = 0; u < alone.mWidth; ++u)
                if (Near(alone.GetPixels()[static_cast<size_t>(v) * alone.mWidth + u] | 0xFF000000u, ink))
                    inked.emplace_back(u - 4, v - 4);
        ASSERT_GT(inked.size(), 20u);

        // The best place of the name about its row: every inked pixel found.
        // The 1360 frame is scaled into the window: it is read as drawn.
        const WindowFrame window(*m_app);
        const ShownFrame drawn(*m_app);
        ASSERT_TRUE(window.Shown() && drawn.Drawn());
        auto at = [&](int x, int y) { return GetParam() == 1024 ? window.At(x, y) : drawn.At(x, y); };
        // Inked in the frame: the present may round the bar and the letters'
        // edges a step or two.
        auto inkedAt = [&](int x, int y) {
            const uint32_t pixel = at(x, y);
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(ink >> shift & 0xFF)) > 24)
                    return false;
            return true;
        };
        size_t best = 0;
        for (int dy = -6; dy <= 10; ++dy) {
            size_t found = 0;
            for (const auto& [u, v] : inked)
                found += inkedAt(left + 4 + u, top + row * rowHeight + dy + v) ? 1 : 0;
            best = std::max(best, found);
        }
        EXPECT_EQ(best, inked.size()) << "of the name's " << inked.size() << " inked pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, PlayerListNames, ::testing::Values(1024, 1360),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
} // namespace SceneTest
