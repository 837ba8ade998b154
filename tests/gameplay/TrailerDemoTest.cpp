// The stand-alone trailers on the demo data: trailer 1 played through from
// state 6 to the first scene, its voiced phrase moving on by itself; the
// other two skipped to the main menu. Nothing the trailers name is missing.

#include <fstream>
#include <sstream>

#include "SceneHarness.h"
#include "demo-data/DemoGenerator.h"
#include "gameplay/Trailer.h"

namespace SceneTest {
namespace {

class TrailerDemo : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        DemoData::Manifest manifest;
        std::string error;
        for (const char* name : {"program.txt", "logos.txt", "trailers.txt"}) {
            const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + name;
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            ASSERT_TRUE(DemoData::ParseManifestText(text.str(), path, manifest, error)) << error;
        }
        const DemoData::GenerateResult made = DemoData::Generate(manifest, m_program.String(), false);
        ASSERT_TRUE(made.ok) << made.error;
        StartScene({{"SceneThing", 100, 100, 50, 50, ""}});
    }
    std::string Property(const char* widget, const char* property)
    {
        std::string text;
        if (hxWidget* found = Find(widget))
            found->GetProperty(property, text);
        return text;
    }
};

TEST_F(TrailerDemo, TheFirstTrailerPlaysIntoTheFirstScene)
{
    m_app->SetState(STATE_TRAILER1, false);
    TTrailer& trailer = *m_app->m_pTrailer1;
    EXPECT_EQ(Find("SceneThing"), nullptr);
    EXPECT_EQ(Property("Trailer1_back", "Layer"), "12");
    EXPECT_EQ(Property("PhraseWindow", "Layer"), "12");
    EXPECT_EQ(Property("Trailer1_back", "OnClickCallback"), "TrailerClick1");
    EXPECT_EQ(Property("TrailerSkip", "OnClickCallback"), "TrailerSkipBtn1");
    EXPECT_NE(trailer.m_iTrackSound, 0);
    ASSERT_EQ(trailer.m_Phrases.size(), 2u);

    // The start animation takes no click.
    Click("Trailer1_back");
    EXPECT_EQ(trailer.m_iCurrent, 0);
    Step(110);
    ASSERT_EQ(trailer.m_iCurrent, 1);
    EXPECT_TRUE(Visible("PhraseTrailer1_p1"));
    EXPECT_EQ(Property("PhraseTrailer1_p1", "Text"), "The valley woke to bells that no one rang.");
    EXPECT_NE(trailer.m_iVoiceSound, 0);

    // The voice lasts 1.5 s; then the second phrase shows by itself.
    Step(160);
    ASSERT_EQ(trailer.m_iCurrent, 2);
    EXPECT_FALSE(Visible("PhraseTrailer1_p1"));
    EXPECT_TRUE(Visible("Trailer1_p2"));
    EXPECT_TRUE(Visible("TrailerContinue"));
    m_pSounds->m_Calls.clear();
    Click("TrailerContinue");
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_CLICK_MENU"});
    EXPECT_EQ(GameApp::GetState(), STATE_TRAILER1);
    Step(80);
    EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_01);
    EXPECT_EQ(m_pScene->m_iEntered, 2);
    EXPECT_EQ(trailer.m_iTrackSound, 0);
}

TEST_F(TrailerDemo, TheOtherTwoSkipToTheMainMenu)
{
    m_bPassesThroughMenu = true;
    for (TGameState state : {STATE_TRAILER2, STATE_TRAILER3}) {
        SCOPED_TRACE(state);
        m_app->SetState(state, false);
        Step(110);
        EXPECT_EQ(state == STATE_TRAILER2 ? m_app->m_pTrailer2->m_iCurrent : m_app->m_pTrailer3->m_iCurrent, 1);
        Click("TrailerSkip");
        Step(80);
        EXPECT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
    }
    for (const std::string& miss : Platform::RecordedMisses())
        EXPECT_EQ(miss.find("railer"), std::string::npos) << miss;
}

} // namespace
} // namespace SceneTest
