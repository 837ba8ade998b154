// The extras' descriptions on the demo data, pointed at through the window
// system: every achievement, animal, the morphing counter and every statue
// of the story shows its whole text on its back beside the pointer, inside
// the screen.

#include <algorithm>
#include <string>
#include <vector>

#include "DemoHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Options.h"
#include "game/SceneMembers.h"
#include "scenes/DrawnFrame.h"

namespace SceneTest {
namespace ExtrasDescriptionsDemoCases {

class ExtrasDescriptionsDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GameTest::GenerateDemoData(m_program.String(), false);
    }
    std::vector<uint32_t> Screen()
    {
        return DrawnFrame(*m_app->GetWidgetManager()).Pixels();
    }
    // The widgets of `layout` that show a description when pointed at.
    static std::vector<std::string> PointedAt(const char* layout)
    {
        std::vector<std::string> names;
        for (hxWidget* widget : *g_pLayoutManager->GetLayoutSet(layout)) {
            std::string callback;
            widget->GetProperty("OnMouseEnterCallback", callback);
            if (!callback.empty())
                names.push_back(widget->GetName());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Points at each of the page's widgets in turn: the description shows
    // a text, drawn whole (unclipped it draws the same), on its back, and
    // both lie inside the screen.
    void ExpectEveryDescriptionWhole(const char* page, const char* label, const char* back)
    {
        ASSERT_TRUE(Loaded(page)) << page;
        const std::vector<std::string> names = PointedAt(page);
        ASSERT_GE(names.size(), 3u) << page;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            Hover(name);
            Step(2);
            ASSERT_TRUE(Visible(back));
            const std::string text = Property(label);
            ASSERT_FALSE(text.empty());
            SCOPED_TRACE(text);
            hxWidget* shown = Find(label);
            hxWidget* ground = Find(back);
            EXPECT_GE(shown->GetLeft(), ground->GetLeft());
            EXPECT_GE(shown->GetTop(), ground->GetTop());
            EXPECT_LE(shown->GetLeft() + static_cast<float>(shown->GetWidth()),
                      ground->GetLeft() + static_cast<float>(ground->GetWidth()));
            EXPECT_LE(shown->GetTop() + static_cast<float>(shown->GetHeight()),
                      ground->GetTop() + static_cast<float>(ground->GetHeight()));
            EXPECT_GE(ground->GetLeft(), 0.0f);
            EXPECT_GE(ground->GetTop(), 0.0f);
            EXPECT_LE(ground->GetLeft() + static_cast<float>(ground->GetWidth()), 1024.0f);
            EXPECT_LE(ground->GetTop() + static_cast<float>(ground->GetHeight()), 768.0f);
            const std::vector<uint32_t> drawn = Screen();
            shown->SetProperty("NoClipping", "1", 0);
            EXPECT_TRUE(Screen() == drawn) << "the text runs out of its box";
            shown->SetProperty("NoClipping", "0", 0);
        }
    }
};

TEST_F(ExtrasDescriptionsDemo, EveryDescriptionIsDrawnWholeBesideThePointer)
{
    StartAtMenu("Zoe");
    ASSERT_FALSE(HasFatalFailure());
    // Every statue met and every animal found, so that each shows its own
    // text rather than "Not met yet.".
    ASSERT_TRUE(Game::WriteProfileKey("m_iCharacterFlags", std::to_string(0x3FFE)));
    ASSERT_TRUE(SetSceneMember<int>("Screen_01.m_iCurState", 2));
    ASSERT_TRUE(SetSceneMember<int>("Screen_02.m_iCurState", 2));
    ASSERT_TRUE(SetSceneMember<bool>("Screen_07.m_bCrackerUsed", true));
    Click("BUTTON_Extras");
    Step(60);
    Click("EXTRAS_Button_Achievements");
    Step(60);
    ExpectEveryDescriptionWhole("screen\\dlg_achievements\\layout.xml", "ACHIEVEMENT_description",
                                "ACHIEVEMENT_description_back");
    Click("MENU_BackButton");
    Step(60);
    Click("EXTRAS_Button_Story");
    Step(60);
    ExpectEveryDescriptionWhole("screen\\dlg_story\\layout.xml", "STORY_description", "STORY_description_back");
}

} // namespace ExtrasDescriptionsDemoCases
} // namespace SceneTest
