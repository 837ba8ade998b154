// The stand-alone trailers on the demo data: the second and the third
// skipped to the main menu. Nothing the trailers name is missing. (The
// first, played into the first scene, is part of the demo walk.)

#include "DemoHarness.h"
#include "gameplay/Trailer.h"

namespace SceneTest {
namespace TrailerDemoCases {

class TrailerDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, {"program.txt", "logos.txt", "trailers.txt"});
        ASSERT_FALSE(HasFatalFailure());
        StartScene({{"SceneThing", 100, 100, 50, 50, ""}});
    }
};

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
