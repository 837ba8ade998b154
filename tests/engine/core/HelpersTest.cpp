/*
 * Pins down the edge cases of the small free helpers: typed XML reads, easing curves, the
 * quadratic solver, string functions and the Ctrl query. Each test builds its own input, and
 * outputs are often preset to a value the helper would not produce, to show whether it wrote to
 * them. The file store and the scripted keys are shared state, so the tests that use them shut the
 * store down and release the keys again.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "engine/core/hxHelpers.h"
#include "platform/window/Window.h"
#include "platform/window/WindowMessages.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace HelpersCases {

TEST(Helpers, XmlTypedReads)
{
    TiXmlElement element("Scene");
    element.SetAttribute("m_iCount", "12abc");
    element.SetAttribute("m_iHuge", "99999999999");
    element.SetAttribute("m_iHex", "0x10");
    element.SetAttribute("m_bTwo", "2");
    element.SetAttribute("m_bZero", "0");
    element.SetAttribute("m_fSpeed", "2.5");
    element.SetAttribute("m_fBad", "nan");

    int value = -1;
    // The return value is the raw attribute text, while the number comes from its leading digits
    // only.
    EXPECT_STREQ(hxXmlGetInt(&element, "m_iCount", &value), "12abc");
    EXPECT_EQ(value, 12);
    // Too large for an int, so the value stops at the largest one, 2^31 - 1.
    hxXmlGetInt(&element, "m_iHuge", &value);
    EXPECT_EQ(value, 2147483647);
    // Reading is decimal and stops at the x, which leaves the leading 0.
    hxXmlGetInt(&element, "m_iHex", &value);
    EXPECT_EQ(value, 0);
    // Preset to -1 to show that a missing attribute returns null and still sets the output to 0.
    // Callers can't keep a default in the variable.
    value = -1;
    EXPECT_EQ(hxXmlGetInt(&element, "m_iMissing", &value), nullptr);
    EXPECT_EQ(value, 0);
    // Attribute names are case-sensitive.
    EXPECT_EQ(hxXmlGetInt(&element, "M_ICOUNT", &value), nullptr);

    bool flag = false;
    hxXmlGetBool(&element, "m_bTwo", &flag);
    EXPECT_TRUE(flag);
    hxXmlGetBool(&element, "m_bZero", &flag);
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(hxXmlGetBool(&element, "m_bMissing", &flag), nullptr);
    EXPECT_FALSE(flag);

    float number = -1;
    hxXmlGetFloat(&element, "m_fSpeed", &number);
    EXPECT_EQ(number, 2.5f);
    // The text nan gives 0, so no NaN gets in from a file.
    hxXmlGetFloat(&element, "m_fBad", &number);
    EXPECT_EQ(number, 0.0f);
    number = -1;
    EXPECT_EQ(hxXmlGetFloat(&element, "m_fMissing", &number), nullptr);
    EXPECT_EQ(number, 0.0f);
}

TEST(Helpers, XmlRemoveChildRemovesTheFirstOfThatNameOnly)
{
    TiXmlElement root("GameApp");
    TiXmlElement first("TInventory");
    first.SetAttribute("n", "1");
    TiXmlElement second("TInventory");
    second.SetAttribute("n", "2");
    // InsertEndChild stores a copy, so the local elements stay independent of the tree.
    root.InsertEndChild(TiXmlElement("THint"));
    root.InsertEndChild(first);
    root.InsertEndChild(second);

    hxXmlRemoveChild(&root, "TInventory");
    ASSERT_NE(root.FirstChildElement("TInventory"), nullptr);
    EXPECT_STREQ(root.FirstChildElement("TInventory")->Attribute("n"), "2");
    // Removing a name that isn't there does nothing; the second removal of TInventory below finds
    // none left either.
    hxXmlRemoveChild(&root, "Nothing");
    hxXmlRemoveChild(&root, "TInventory");
    hxXmlRemoveChild(&root, "TInventory");
    EXPECT_EQ(root.FirstChildElement("TInventory"), nullptr);
    EXPECT_NE(root.FirstChildElement("THint"), nullptr);
}

TEST(Helpers, EasingCurves)
{
    for (auto curve : {hxEaseSmootherStep, hxEaseSine, hxEasePoly5}) {
        EXPECT_NEAR(curve(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(curve(0.5f), 0.5f, 1e-6f);
        EXPECT_NEAR(curve(1.0f), 1.0f, 1e-6f);
        // Zero slope at both ends.
        EXPECT_NEAR(curve(0.001f), 0.0f, 1e-4f);
        // A straight line would be off by 0.001 here, ten times the tolerance.
        EXPECT_NEAR(curve(0.999f), 1.0f, 1e-4f);
    }
    // The curves agree at 0, 0.5 and 1, so the quarter point tells them apart. Smootherstep gives
    // 6t^5 - 15t^4 + 10t^3 = 0.005859375 - 0.05859375 + 0.15625 = 0.103515625.
    EXPECT_NEAR(hxEaseSmootherStep(0.25f), 0.103515625f, 1e-6f);
    EXPECT_NEAR(hxEasePoly5(0.25f), 0.1826171875f, 1e-6f);
}

TEST(Helpers, SolveQuadratic)
{
    float first = -1, second = -1;
    EXPECT_TRUE(hxSolveQuadratic(1, -3, 2, &first, &second));
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(second, 2.0f);
    // The roots are not sorted: the first is (-b - root) / 2a. With a = 1 that is (3 - 1) / 2 = 1,
    // and with a = -1 it is (-3 - 1) / -2 = 2.
    EXPECT_TRUE(hxSolveQuadratic(-1, 3, -2, &first, &second));
    EXPECT_EQ(first, 2.0f);
    EXPECT_EQ(second, 1.0f);
    first = second = -7;
    // Refused are a = 0, a negative discriminant (0 - 4), and an a so small that it counts as 0.
    // The outputs keep their -7.
    EXPECT_FALSE(hxSolveQuadratic(0, 1, 1, &first, &second));
    EXPECT_FALSE(hxSolveQuadratic(1, 0, 1, &first, &second));
    EXPECT_FALSE(hxSolveQuadratic(4e-7f, 1, 1, &first, &second));
    EXPECT_EQ(first, -7.0f);
    EXPECT_EQ(second, -7.0f);
}

TEST(Helpers, EndsWith)
{
    // The text must be longer than the suffix, so a bare extension without a file name does not
    // match.
    EXPECT_FALSE(hxEndsWith(".ogg", ".ogg"));
    EXPECT_TRUE(hxEndsWith("music\\intro1.ogg", ".ogg"));
    EXPECT_FALSE(hxEndsWith("music\\intro1.OGG", ".ogg"));
    EXPECT_FALSE(hxEndsWith("og", ".ogg"));
    EXPECT_TRUE(hxEndsWith("a.ivf", ""));
    EXPECT_FALSE(hxEndsWith(nullptr, ".ogg"));
}

TEST(Helpers, StrDupAndExeFolder)
{
    EXPECT_EQ(hxStrDup(nullptr), nullptr);
    const std::string longText(1000, 'q');
    auto copy = hxStrDup(longText.c_str());
    EXPECT_EQ(std::string(copy.get()), longText);

    TestSupport::TempFolder folder;
    std::string deep = folder.String();
    // Five folder names of 60 characters plus a slash each add 305 characters, which takes the
    // path past 300 while each single name stays short.
    for (int i = 0; i < 5; ++i)
        deep += "/" + std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    Glim::GroupFileStore::Init(deep);
    EXPECT_EQ(hxGetExeFolder(), Glim::GroupFileStore::GetBaseFolder());
    EXPECT_GT(hxGetExeFolder().size(), 300u);
    Glim::GroupFileStore::Shutdown();
    hxSetUserCharLocale();
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

TEST(Helpers, CtrlFollowsTheScriptedKeys)
{
    std::unique_ptr<Platform::TestWindowSystem> system = Platform::TestWindowSystem::Create();
    Platform::WindowDesc desc;
    std::unique_ptr<Platform::Window> window = system->CreateWindow(desc);
    ASSERT_TRUE(window);
    EXPECT_FALSE(hxIsCtrlDown());
    system->Key(*window, Platform::VK_CONTROL, true);
    system->PumpMessages();
    EXPECT_TRUE(hxIsCtrlDown());
    // Shift stays down while Ctrl goes up, to show that another modifier doesn't count as Ctrl.
    system->Key(*window, Platform::VK_SHIFT, true);
    system->Key(*window, Platform::VK_CONTROL, false);
    system->PumpMessages();
    EXPECT_FALSE(hxIsCtrlDown());
    system->Key(*window, Platform::VK_SHIFT, false);
    system->PumpMessages();
}

} // namespace
