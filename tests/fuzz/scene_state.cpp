// Feeds raw bytes to the scene framework's element reader, as the outer
// element of a main scene and of a puzzle screen and of every built scene
// class, at both depths, on the application without a window or the
// engine. Every ranged member ends in its range, the skip time within the
// recharge time, and the element writes back. Scene classes add their own
// elements to the seeds.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/SceneFactory.h"
#include "scenes/Scene.h"
#include "scenes/SceneRegistry.h"

namespace {

// Parses the input as XML once and sends its root element down two routes. The first is a small
// probe scene, built as main and then as puzzle, whose bound members have known limits that Check
// tests after each read. The second is the objects CreateSceneObject makes, which are read and
// written back without range checks. App runs before either, so RegisterScenes has been called by
// the time a scene is built.
class FuzzScene : public TScene {
public:
    static constexpr TSceneInfo kMain{.state = 9, .sourceFile = "Screen_90.cpp", .kind = TSceneKind::Main,
                                      .element = "Screen_90State", .innerElement = "Screen_90State"};
    static constexpr TSceneInfo kPuzzle{.state = 10, .sourceFile = "Screen_90P1.cpp", .kind = TSceneKind::Puzzle,
                                        .element = "Screen_90P1_State", .innerElement = "Screen_90P1",
                                        .parent = 9};
    static constexpr TPuzzleInfo kPuzzleInfo{.skipCallback = "p_90P1_skip_fuzz"};

    explicit FuzzScene(bool puzzle);

    bool m_bFlag = false;
    int m_iCount = 0;
    int m_iFree = 0;
    float m_fTime = 0.0f;
    float m_fSkip = 0.0f;
};

using M = TMemberRow<FuzzScene>;
// Limits given here are repeated in Check, so change both together: m_iCount stays in 0 to 7,
// m_fTime in 0 to 60. m_iFree has no limits, and Check leaves it out.
constexpr std::array<M, 7> kMembers{{
    M::Bool("m_bZoom1", &FuzzScene::m_bZoom1),
    M::Bool("m_bFlag", &FuzzScene::m_bFlag),
    M::Int("m_iCount", &FuzzScene::m_iCount, 0, 7),
    M::Int("m_iFree", &FuzzScene::m_iFree),
    M::Float("m_fTime", &FuzzScene::m_fTime, 0.0f, 60.0f),
    M::Float("m_fSkip", &FuzzScene::m_fSkip, 0.0f, kSkipRange),
    M::Bool("m_bZoom2", &FuzzScene::m_bZoom2, false),
}};

FuzzScene::FuzzScene(bool puzzle)
    : TScene(puzzle ? kPuzzle : kMain, TSceneTables{.puzzle = puzzle ? &kPuzzleInfo : nullptr})
{
    BindMembers(this, kMembers);
    // Two channels make 0 and 1 the valid indexes; Check accepts -1 to 1, so its limit must follow
    // this size.
    m_ChronoChannels.resize(2);
}

GameApp* App()
{
    static std::unique_ptr<GameApp> app = [] {
        RegisterScenes();
        // The items the seeds' pickables give: their records are read.
        const FuzzProgramFile items = FuzzItemTemplate(
            {"inventory_arrow", "inventory_belt", "inventory_box", "inventory_casket_buttons", "inventory_cat",
             "inventory_chronometer_shard_5", "inventory_dagger", "inventory_draught_part_01", "inventory_gnome",
             "inventory_hour_hand", "inventory_key", "inventory_knocker", "inventory_metal_bird",
             "inventory_old_necklace", "inventory_planet_1", "inventory_planet_3", "inventory_ruby_heart",
             "inventory_screw", "inventory_stair", "inventory_star", "inventory_stick", "inventory_wand"});
        return MakeFuzzGameApp("scene_frame", {items});
    }();
    return app.get();
}

void Check(FuzzScene& scene)
{
    const float recharge = GameApp::GetSkipRechargeTime();
    if (scene.m_iCount < 0 || scene.m_iCount > 7)
        std::abort();
    // Written as a negated range so that NaN aborts too: each comparison with NaN is false,
    // whereas testing for below 0 or above 60 would let it through.
    if (!(scene.m_fTime >= 0.0f && scene.m_fTime <= 60.0f))
        std::abort();
    if (!(scene.m_fSkip >= 0.0f && scene.m_fSkip <= recharge))
        std::abort();
    if (!(scene.m_fSkipPassedTime >= 0.0f && scene.m_fSkipPassedTime <= std::max(recharge, 0.0f)))
        std::abort();
    if (scene.m_iChronoChannel < -1 || scene.m_iChronoChannel >= 2)
        std::abort();
    TiXmlElement written("Outer");
    scene.WriteState(&written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)App();
    TiXmlDocument document;
    // The text ends at the first zero byte, since Parse takes a C string. Its result is not
    // tested: a root element built before a syntax error is still read.
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    TiXmlElement* outer = document.RootElement();
    if (outer == nullptr)
        return 0;
    for (const bool puzzle : {false, true}) {
        FuzzScene scene(puzzle);
        scene.ReadState(outer, true);
        Check(scene);
        // The second read goes into the same scene, so it starts from the values the first one
        // left rather than from defaults.
        scene.ReadState(outer, false);
        Check(scene);
    }
    for (TGameState state = kFirstSceneState; state <= kLastSceneState; ++state) {
        if (!HasSceneClass(state))
            continue;
        std::unique_ptr<TGameScreen> screen = CreateSceneObject(state);
        // A screen not derived from TScene gives null here and is skipped; the unique_ptr still
        // frees it.
        auto* scene = dynamic_cast<TScene*>(screen.get());
        if (scene == nullptr)
            continue;
        scene->ReadState(outer, true);
        scene->ReadState(outer, false);
        TiXmlElement written("Outer");
        scene->WriteState(&written);
    }
    return 0;
}
