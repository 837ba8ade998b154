// A hidden-object search played through the window system on the demo
// data: every instance, the collectible and the morphing object clicked;
// the search ends; saved, left and entered again, it stays found.

#include <tinyxml.h>

#include <fstream>
#include <sstream>

#include "SceneHarness.h"
#include "demo-data/DemoGenerator.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/Inventory.h"

namespace SceneTest {
namespace {

constexpr const char* kSearchLayout = "screen\\demo_search\\layout.xml";

class SearchDemo : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        DemoData::Manifest manifest;
        std::string error;
        for (const char* name : {"program.txt", "sounds.txt", "inventory.txt", "extras.txt", "demo_search.txt"}) {
            const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + name;
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            ASSERT_TRUE(DemoData::ParseManifestText(text.str(), path, manifest, error)) << error;
        }
        const DemoData::GenerateResult made = DemoData::Generate(manifest, m_program.String(), false);
        ASSERT_TRUE(made.ok) << made.error;
    }
    // The game menu's list lines and heart, until its layout exists.
    static std::vector<ShellTest::WidgetBox> MenuStandIns()
    {
        std::vector<ShellTest::WidgetBox> boxes;
        for (int i = 1; i <= 12; ++i)
            boxes.push_back({"HOList_Item" + std::to_string(i), 100 + 70 * (i - 1), 700, 60, 20, ""});
        for (int i = 1; i <= 9; ++i)
            boxes.push_back({"HOList_BItem" + std::to_string(i), 100 + 90 * (i - 1), 700, 80, 30, ""});
        boxes.push_back({"gamemenu_centraltext", 300, 660, 400, 20, ""});
        boxes.push_back({"GAMEMENU_heart_bright", 970, 620, 40, 40, ""});
        return boxes;
    }
    int Finished() { return static_cast<int>(std::count(m_pScene->m_Log.begin(), m_pScene->m_Log.end(),
                                                         "FinishHiddenObjectMode")); }
};

TEST_F(SearchDemo, EverythingFoundSavedAndEnteredAgain)
{
    std::string saved;
    StartScene(MenuStandIns(), 1024, [&saved](TestScene& scene) {
        (void)g_pLayoutManager->LoadLayout(kSearchLayout, false);
        (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
        GameApp::GetInventory()->RestoreItemWidgets();
        GameApp::GetHiddenObjectsList()->RefreshItems();
        scene.ResetHiddenObjects(true, true, true, false);
        for (int i = 1; i <= 12; ++i)
            scene.AddHiddenObject("Thing" + std::to_string(i), "DS_obj" + std::to_string(i), i,
                                  i == 12 ? "inventory_key" : "", true, true, false, false);
        scene.AddCollectObject("DS_coin", "DS_coin_fly", 4, true, false);
        scene.AddMorphingObject("DS_morph_fly", "DS_morph", "DS_morph_1", "DS_morph_2", 2, true, false);
        scene.StartHiddenObjectSearch();
        if (!saved.empty()) {
            TiXmlDocument document;
            document.Parse(saved.c_str());
            scene.LoadState(document.RootElement(), false);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_app->m_HiddenObjectsList.GetUsedCount(), 12);
    for (int i = 1; i <= 12; ++i) {
        Click("DS_obj" + std::to_string(i));
        Step(5);
    }
    for (int i = 0; i < 500 && m_pScene->IsFoundAnimationPending(); ++i)
        Step(1);
    EXPECT_EQ(Finished(), 1);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_key"));
    // Twelve finds a twentieth of a second apart: all three speed bits.
    EXPECT_EQ(m_app->m_iAchievementFlags & 0xE, 0xE);
    Click("DS_coin");
    Click("DS_morph");
    Step(400);
    EXPECT_TRUE(m_pScene->m_CollectObjects[0].bHidden);
    EXPECT_FALSE(m_pScene->HasMorphingObjectLeft());

    TiXmlElement element("Screen_DemoState");
    m_pScene->SaveState(&element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    saved = printer.CStr();
    m_app->SetState(kTestState, false);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(m_pScene->CountFoundInstances("Thing" + std::to_string(i)), 1) << i;
    EXPECT_FALSE(Visible("DS_obj1"));
    EXPECT_FALSE(Visible("DS_coin"));
    EXPECT_FALSE(Visible("DS_morph"));
}

} // namespace
} // namespace SceneTest
