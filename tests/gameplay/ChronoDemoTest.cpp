// The demo data's chronometer channel played through the window system: the
// first scene's four echoes found one after the other, each with its sound,
// the channel's completion and end, and its close button; nothing the code
// names is missing from the data.

#include <fstream>
#include <sstream>

#include "SceneHarness.h"
#include "audio/SoundEffectTable.h"
#include "demo-data/DemoGenerator.h"
#include "engine/hxAnimationContainer.h"
#include "engine/hxAnimationManager.h"
#include "storage/GroupFileStore.h"

namespace SceneTest {
namespace {

// Plays one chronometer channel of a scene from opening to close and checks what each stage leaves
// behind. The fixture fills the program folder from the chronometer manifest, then the test builds
// a scene with a four-echo channel, opens it, clicks the targets in order and closes it. One list
// of sound names serves both as the channel's input and as the expected play log, so its order
// must match the click order.
constexpr const char* kChannelFolder = "screen\\screen_01\\chrono\\";
const std::vector<std::string> kEchoSounds = {"SE_s1_thunder", "SE_s1_dove_takeoff", "SE_s1_wind", "SE_s1_cat"};

// Adds one to an int it does not own, so the test can tell a callback that ran once from one that
// ran twice or not at all. The int must outlive each call.
class Counter final : public ThxFunctorBase {
public:
    explicit Counter(int* count) : m_pCount(count) {}
    void Call(hxWidgetEvent*) override { ++*m_pCount; }

private:
    int* m_pCount;
};

class ChronoDemo : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        DemoData::Manifest manifest;
        std::string error;
        const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/chronometer.txt";
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        ASSERT_TRUE(DemoData::ParseManifestText(text.str(), path, manifest, error)) << error;
        const DemoData::GenerateResult made = DemoData::Generate(manifest, m_program.String(), false);
        ASSERT_TRUE(made.ok) << made.error;
    }
    // An animation the manager cannot find counts as not playing, so a wait on this also ends when
    // the animation is gone.
    bool Playing(const std::string& file)
    {
        hxAnimationContainer* animation = g_pAnimationManager->Find((kChannelFolder + file).c_str());
        return animation != nullptr && animation->IsPlaying();
    }
};

TEST_F(ChronoDemo, FourEchoesToTheEnd)
{
    int completed = 0;
    int ended = 0;
    StartScene({}, 1024, [&](TestScene& scene) {
        if (scene.m_ChronoChannels.empty())
            scene.m_ChronoChannels.emplace_back(kChannelFolder, 4, std::make_unique<Counter>(&completed),
                                                std::make_unique<Counter>(&ended), kEchoSounds);
    });
    // An ASSERT inside a helper returns from that helper alone, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    // The echoes' sounds are in the data under the table's paths.
    for (const TSoundEffectRow& row : SoundEffectRows()) {
        for (const std::string& id : kEchoSounds) {
            if (row.id == id) {
                EXPECT_GE(Glim::GroupFileStore::FindEntry("sounds\\" + std::string(row.path)), 0) << id;
            }
        }
    }

    m_pScene->OpenChronoChannel(0);
    ASSERT_TRUE(Playing("C_Start.xml"));
    // Targets are clicked after the opening animation ends; the cap of 300 steps keeps a stuck
    // animation from hanging the test.
    for (int i = 0; i < 300 && Playing("C_Start.xml"); ++i)
        Step(1);
    for (int n = 1; n <= 4; ++n) {
        Click("C_Target_item_" + std::to_string(n));
        EXPECT_TRUE(Playing("C_item_" + std::to_string(n) + ".xml"));
        EXPECT_TRUE(Playing("found_" + std::to_string(n) + ".xml"));
        Step(30);
    }
    // Comparing whole lists also fails on a repeated, extra or out-of-order sound.
    EXPECT_EQ(m_pSounds->Played(), kEchoSounds);
    EXPECT_EQ(m_pScene->m_ChronoChannels[0].iItemFoundCount, 4);
    for (int i = 0; i < 500 && !m_pScene->IsChronoChannelFinished(); ++i)
        Step(1);
    // Both counts are read before the close button is clicked, so the callbacks must have come
    // from finishing the channel, not from closing it.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(ended, 1);
    Click("C_close_button");
    EXPECT_EQ(m_pScene->m_iChronoChannel, -1);
    EXPECT_EQ(Find("C_Target_item_1"), nullptr);
}

} // namespace
} // namespace SceneTest
