// The menu's dialogs as a player reads them on the demo data, played by
// clicks and keys: the name typed into the welcome entry stands out from its
// field, and the difficulty dialog's boxes show which mode is chosen and
// which options are on.

#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoHarness.h"
#include "game/Difficulty.h"
#include "game/Login.h"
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

class MenuDialogsDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    // The widget's rectangle as drawn, shrunk by `inset` on every side, row
    // by row.
    std::vector<uint32_t> Picture(DrawnFrame& drawn, const std::string& name, int inset = 0)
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

} // namespace
} // namespace SceneTest
