// A save made in the frame after a player's press keeps the move the press
// began, swept over every walkthrough segment: each press of a move in a
// scene, a close-up or a puzzle (a click, a carry's drop, an item used, the
// chronometer put on its zone, a close-up's close, a way out of the scene,
// and at each segment's end a travel by the map's target where the map
// answers) is followed, one frame later, by the save the
// pause's Exit and every quit write (they share one writer, GameApp::Save),
// and the segment goes on undisturbed as the control. Once the control's
// move has ended (the segment's own waits after the press, up to the next
// thing the player does), what the player has is read: the state, the
// scene's story facts and stage, the open close-ups, the pointer's item and
// the bar. Then each save is loaded as Play loads it, the scene faded in,
// the same waits played, and the same must be read: never a move gone. A
// press that leads out of the scene (a way out, a puzzle's Back, a travel)
// or shuts a close-up has ended once the next scene has faded in and the
// close-ups stand still; the scene left is read too.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChangeProbes.h"
#include "engine/core/hxHelpers.h"
#include "storage/IniStore.h"

namespace SceneTest {
namespace MovesKeptBySavesCases {

// The steps a player takes with the mouse or the keys, each the end of the
// waits after a move.
const std::set<std::string> kPlayerSteps = {"click",    "click-target", "carry", "use",  "chrono",
                                            "close-zoom", "save-reload", "drop",  "find-all", "skip-trailer",
                                            "travel",   "type"};
// Of those, the presses that make a move in the scene.
const std::set<std::string> kMoves = {"click", "click-target", "carry", "use", "chrono", "close-zoom"};
// Presses on what lies over the scene (the heads-up menu, its pages, the
// map, dialogs and the tutorial): no move of the scene's.
const char* const kNotTheScene[] = {"GAMEMENU_", "FASTMENU_", "MAP_", "BUTTON_", "TYN_", "INTRO", "Trailer",
                                    "sof_", "tut_"};

// One move of the control: where it stands in the segment, the save in the
// frame after its press with the player's settings then, the waits that
// ended it and what the player had then.
struct TakenMove {
    int line = 0;
    std::string step;
    TGameState state = 0;
    std::string save;
    std::string profile;
    std::string waits;
    std::string facts;
    bool ended = false;
    // The press began a change of screen or shut a close-up.
    bool leads = false;
};

bool IsPlayerStep(const std::vector<std::string>& words)
{
    return !words.empty() && (kPlayerSteps.count(words[0]) != 0 || (words[0] == "expect" && words.size() > 1 && words[1] == "hint"));
}

bool IsMove(const std::vector<std::string>& words)
{
    if (words.empty() || kMoves.count(words[0]) == 0)
        return false;
    if (words[0] == "close-zoom")
        return true;
    // The widget pressed: a carry's and a use's second, the chronometer's
    // zone, a click's own.
    const std::string& pressed = words.size() >= 4 ? words[3] : words.size() >= 3 ? words[2] : words[1];
    for (const char* prefix : kNotTheScene)
        if (pressed.rfind(prefix, 0) == 0)
            return false;
    return true;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

class MovesKept : public ChangeProbeWalk, public ::testing::WithParamInterface<std::string> {
protected:
    // What the player has: the state, the current scene's stage, story
    // facts and open close-ups, the pointer's item and the bar; the scene
    // of `left` too when the player stands elsewhere.
    std::string Facts(TGameState left)
    {
        std::ostringstream out;
        out << "state " << GameApp::GetState() << "\n";
        if (TScene* scene = Current()) {
            out << "  " << scene->SceneName() << " stage " << scene->m_iCurState << ": " << WorkFacts(*scene) << "\n";
            std::string open;
            for (int k = 1; k <= TScene::kMaxCloseUps; ++k)
                open += scene->IsZoomOpen(k) ? '1' : '0';
            out << "  close-ups " << open << "\n";
        }
        if (auto* scene = dynamic_cast<TScene*>(m_app->GetSceneOfState(left)); scene != nullptr && scene != Current())
            out << "  left " << scene->SceneName() << " stage " << scene->m_iCurState << ": " << WorkFacts(*scene) << "\n";
        out << "  held " << Carried() << "\n  bar";
        for (const t_inventory_item& item : m_app->m_Inventory.GetItems())
            out << " " << item.inventoryWidgetName << "x" << item.stackCount;
        out << "\n";
        return out.str();
    }

    // A change of screen and a close-up's opening or close run out: the
    // player stands where they lead, answering.
    void Settle()
    {
        for (int frame = 0; frame < 1000; ++frame) {
            const bool zooming = m_app->m_pZoomFrame->IsAnimating() || m_app->m_pMiniZoomFrame->IsAnimating();
            if (!zooming && !Playing(TScene::kFadeIn) && FadeOutStart() == std::nullopt)
                return;
            Step(1);
        }
    }

    std::string ProfileText()
    {
        std::ifstream in(m_app->GetProfilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The save in the frame after a press, taken now (the press made).
    void TakeMove(int line, const std::string& step, bool leads)
    {
        TakenMove move;
        move.line = line;
        move.step = step;
        move.state = GameApp::GetState();
        Step(1);
        move.save = SaveText();
        move.profile = ProfileText();
        move.leads = leads;
        m_Moves.push_back(std::move(move));
    }

    // The moves not yet ended have: what the player has is read, once a
    // change they began has run out.
    void EndMoves()
    {
        const auto open = [](const TakenMove& move) { return !move.ended; };
        if (std::none_of(m_Moves.begin(), m_Moves.end(), open))
            return;
        if (std::any_of(m_Moves.begin(), m_Moves.end(), [](const TakenMove& move) { return !move.ended && move.leads; }))
            Settle();
        for (TakenMove& move : m_Moves)
            if (!move.ended) {
                move.facts = Facts(move.state);
                move.ended = true;
            }
    }

    // A scene the segment was given members of, but neither the current one
    // nor one the save holds already, written into the save document as its
    // leave writes it: the game the segment stands for has been there.
    void KeepGivenScenes()
    {
        std::set<std::string> names;
        for (const WalkLine& given : m_Segment.given)
            if (given.words.size() == 3 && given.words[1] == "=")
                names.insert(given.words[0].substr(0, given.words[0].find('.')));
        TiXmlElement* root = GameApp::GetSaveRoot();
        for (const std::string& name : names) {
            auto* scene = dynamic_cast<TScene*>(m_app->GetSceneOfState(GetStateOfSceneName(name)));
            if (scene == nullptr || scene == Current() || root == nullptr || root->FirstChildElement(scene->Info().element) != nullptr)
                continue;
            hxXmlRemoveChild(root, scene->Info().element);
            auto* outer = new TiXmlElement(scene->Info().element);
            root->LinkEndChild(outer);
            scene->WriteState(outer);
        }
    }

    // The segment played as the control; every move's save and its ended
    // facts taken.
    ::testing::AssertionResult RunControl()
    {
        if (::testing::AssertionResult loaded = Load(GetParam(), m_Segment); !loaded)
            return loaded;
        size_t next = 0;
        TGameState before = 0;
        std::optional<double> fadeOut;
        const auto active = [this] {
            for (const WalkLine& given : m_Segment.given)
                if (given.words[0] == "segment" && m_Played.count(given.words[1]) == 0)
                    return false;
            return true;
        };
        bool first = true;
        m_AfterStep = [&](const std::string& line) {
            if (!active())
                return ::testing::AssertionSuccess();
            if (std::exchange(first, false))
                KeepGivenScenes();
            if (next >= m_Segment.steps.size() || Joined(m_Segment.steps[next].words) != line)
                return ::testing::AssertionFailure() << "the control lost its place at \"" << line << "\"";
            const WalkLine& step = m_Segment.steps[next++];
            // A press that began a change of screen leads out; a close
            // shuts its close-up.
            const bool leads = (before != 0 && GameApp::GetState() != before) ||
                               (FadeOutStart().has_value() && FadeOutStart() != fadeOut) || step.words[0] == "close-zoom";
            if (IsMove(step.words) && Current() != nullptr) {
                TakeMove(step.line, line, leads);
            } else {
                // The waits after a move belong to it.
                for (TakenMove& move : m_Moves)
                    if (!move.ended && !IsPlayerStep(step.words))
                        move.waits += line + "\n";
            }
            // The player acts next (or the segment ends): the moves before
            // have ended.
            const bool last = next == m_Segment.steps.size();
            if (last || IsPlayerStep(m_Segment.steps[next].words))
                EndMoves();
            before = GameApp::GetState();
            fadeOut = FadeOutStart();
            return ::testing::AssertionSuccess();
        };
        before = 0;
        const ::testing::AssertionResult played = PlayIsolated(GetParam());
        m_AfterStep = nullptr;
        if (!played)
            return played;
        EndMoves();
        return Travel();
    }

    // Where the map answers, the travel by its first shown target to
    // another place, on any floor: a move of the segment's last scene.
    ::testing::AssertionResult Travel()
    {
        StepUntilFadedIn();
        int x = 0;
        int y = 0;
        if (Current() == nullptr || !CentreOf("GAMEMENU_L_MAP_button", x, y))
            return ::testing::AssertionSuccess();
        ClickAt(x, y);
        Step(40);
        const int here = GetMapSceneOfState(GameApp::GetState());
        for (const char* floor : {"", "MAP_floor1_button", "MAP_floor2_button", "MAP_floorB_button"}) {
            if (*floor != '\0') {
                if (!CentreOf(floor, x, y))
                    continue;
                ClickAt(x, y);
                Step(40);
            }
            for (int n = 1; n < 100; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "MAP_Target_Screen_%02d", n);
                if (n == here || !CentreOf(name, x, y))
                    continue;
                ClickAt(x, y);
                const TGameState from = GameApp::GetState();
                TakeMove(0, std::string("travel by ") + name, true);
                m_Moves.back().waits = "wait state " + std::to_string(TInGameMenu::GetMapSceneState(n)) + "\n";
                if (!Waited([&] { return GameApp::GetState() != from; }))
                    return ::testing::AssertionFailure() << name << " led nowhere";
                EndMoves();
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionSuccess();
    }

    bool Waited(const std::function<bool()>& done)
    {
        for (int frame = 0; frame < 3000 && !done(); ++frame)
            Step(1);
        return done();
    }

    // The save loaded as Play loads it, from the main menu, with the
    // player's settings it was written with; the scene faded in, the
    // control's waits played.
    ::testing::AssertionResult Reload(const TakenMove& move)
    {
        m_app->SetState(STATE_MAIN_MENU, false);
        const std::string profile = m_app->GetProfilePath();
        std::ofstream(profile, std::ios::binary) << move.profile;
        Glim::IniStore::Forget(profile);
        m_app->ResetGame();
        if (!m_app->LoadFromText(move.save))
            return ::testing::AssertionFailure() << "the save did not load";
        // A change of screen under way may come back in the place it leads.
        if (!move.leads && GameApp::GetState() != move.state)
            return ::testing::AssertionFailure() << "Play led to state " << GameApp::GetState();
        StepUntilFadedIn();
        if (!move.waits.empty()) {
            m_Scripts["waits"] = "enter " + std::to_string(GameApp::GetState()) + "\n" + move.waits;
            if (::testing::AssertionResult played = PlayIsolated("waits"); !played)
                return played;
        }
        if (move.leads)
            Settle();
        return ::testing::AssertionSuccess();
    }

    WalkSegment m_Segment;
    std::vector<TakenMove> m_Moves;
};

TEST_P(MovesKept, ASaveInTheFrameAfterAPressKeepsTheMove)
{
    if (GetParam() == "new-game")
        m_Options.player = "";
    ASSERT_TRUE(RunControl());
    // A move whose waits outlast a short limit has been lost.
    m_fWaitLimit = 30.0;
    int compared = 0;
    for (const TakenMove& move : m_Moves) {
        if (!move.ended)
            continue;
        SCOPED_TRACE(GetParam() + " line " + std::to_string(move.line) + ": " + move.step);
        ++compared;
        const ::testing::AssertionResult reloaded = Reload(move);
        EXPECT_TRUE(reloaded) << "after Play the move's waits did not end";
        if (!reloaded)
            continue;
        EXPECT_EQ(Facts(move.state), move.facts) << "after Play, not what the move left";
    }
    RecordProperty("moves", compared);
    std::printf("%s: %d moves saved in the frame after their press\n", GetParam().c_str(), compared);
}

INSTANTIATE_TEST_SUITE_P(Sweep, MovesKept, ::testing::ValuesIn(ListSegments(VELMORA_WALKTHROUGH)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return SegmentTestName(info.param);
                         });

} // namespace MovesKeptBySavesCases
} // namespace SceneTest
