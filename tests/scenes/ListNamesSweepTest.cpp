// Every name a hidden-object list shows fits its line: after each step of
// the segments whose searches use the text list, each line with a text
// takes, in its font at the line's font scale, no more than the line's
// width and height. (The toys search's own test looks at the window.)

#include <string>

#include "WalkthroughHarness.h"
#include "engine/images/hxImageCache.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "gameplay/HiddenObjectsList.h"
#include "graphics/fonts/ImageFont.h"

namespace SceneTest {
namespace ListNamesSweepCases {

class ListNames : public WalkFixture, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_AfterStep = [this](const std::string& line) { return NamesFit(line); };
    }

    ::testing::AssertionResult NamesFit(const std::string& step)
    {
        THiddenObjectsList& list = m_app->m_HiddenObjectsList;
        for (int line = 1; line <= list.GetUsedCount(); ++line) {
            hxWidget* widget = list.GetLineWidget(line);
            if (widget == nullptr)
                continue;
            std::string text;
            std::string fontName;
            widget->GetProperty("Text", text);
            widget->GetProperty("FontName", fontName);
            if (text.empty())
                continue;
            Glim::ImageFont* font = hxCachedFont(fontName);
            if (font == nullptr)
                return ::testing::AssertionFailure() << "line " << line << " has no font " << fontName;
            font->SetScale(1.0);
            font->EnsurePrepared();
            const float scale = widget->GetFloat("FontScale");
            const float width = static_cast<float>(font->StringWidth(text)) * scale;
            const float height = static_cast<float>(font->GetHeight()) * scale;
            ++m_iNames;
            if (width > static_cast<float>(widget->GetWidth()) + 0.5f ||
                height > static_cast<float>(widget->GetHeight()) + 0.5f)
                return ::testing::AssertionFailure()
                       << "after \"" << step << "\" line " << line << " \"" << text << "\" takes " << width << " x "
                       << height << " of its " << widget->GetWidth() << " x " << widget->GetHeight();
        }
        return ::testing::AssertionSuccess();
    }

    int m_iNames = 0;
};

TEST_P(ListNames, ReadWholeInTheirLines)
{
    EXPECT_TRUE(PlayIsolated(GetParam()));
    EXPECT_GT(m_iNames, 0);
}

INSTANTIATE_TEST_SUITE_P(Sweep, ListNames,
                         ::testing::Values("lost-and-found-first", "lost-and-found-second", "toys-search"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return SegmentTestName(info.param);
                         });

} // namespace ListNamesSweepCases
} // namespace SceneTest
