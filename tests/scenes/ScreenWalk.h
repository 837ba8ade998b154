#pragma once

// A walk fixture for the tests of one scene class: its scene, steps played
// in its state, and what the tests of every scene read of it (targets,
// pickables, the hint and its point, the work query, the message box);
// stand-ins for the scenes around it.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "WalkthroughHarness.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "game/SceneFactory.h"
#include "gameplay/HintMakerInterface.h"
#include "gameplay/HintManager.h"
#include "scenes/Scene.h"

namespace SceneTest {

// A stand-in for the main scene of a state next to the one under test,
// named as the game names that state's scene ("Screen_03.cpp",
// "Screen_03State"): its work is what the test sets, and it counts how
// often the work query asked for it.
template <TGameState State>
class TNeighbour : public TScene {
public:
    TNeighbour() : TScene(Info(), {}) {}
    bool HasOwnWork() override
    {
        ++m_iAsked;
        return m_bWork;
    }
    bool m_bWork = false;
    int m_iAsked = 0;

private:
    // The scene keeps the info's texts as pointers: they live as long as
    // the program.
    static const TSceneInfo& Info()
    {
        static const std::string name = GetSceneNameOfState(State);
        static const std::string source = name + ".cpp";
        static const std::string element = name + "State";
        static const TSceneInfo info{
            .state = State, .sourceFile = source.c_str(), .element = element.c_str(), .innerElement = element.c_str()};
        return info;
    }
};

template <class Scene>
std::unique_ptr<TGameScreen> MakeScene()
{
    return std::make_unique<Scene>();
}

template <class Screen, TGameState kState>
class ScreenWalk : public WalkFixture {
public:
    Screen& Scene() { return *dynamic_cast<Screen*>(m_app->GetSceneOfState(kState)); }
    // Stand-ins (TNeighbour or a class derived from it) for the states,
    // registered before the application builds its scenes.
    template <template <TGameState> class StandIn, TGameState... States>
    static void RegisterStandIns()
    {
        (RegisterSceneClass(States, &MakeScene<StandIn<States>>), ...);
    }
    template <TGameState State>
    TNeighbour<State>& Neighbour()
    {
        return dynamic_cast<TNeighbour<State>&>(*m_app->GetSceneOfState(State));
    }
    THiddenObjectGame& Other(TGameState state) { return *m_app->GetSceneOfState(state)->GetHiddenObjectGame(); }
    // Walkthrough steps (and given lines) played from where the game is.
    void Play(const std::string& steps)
    {
        m_Scripts["steps"] = "enter " + std::to_string(static_cast<int>(kState)) + "\n" + steps;
        ASSERT_TRUE(PlayIsolated("steps"));
    }
    bool Hint() { return static_cast<THintMakerInterface&>(Scene()).MakeHint(); }
    bool Work(int flags)
    {
        std::vector<int> visited;
        return Scene().HasSomethingToDo(visited, flags);
    }
    // The game saved, the first `from` at or after the scene's element
    // replaced by `to`, and the edited save loaded into the reset game.
    void ReloadEdited(const std::string& from, const std::string& to)
    {
        const std::string path = m_home.String() + "/edited.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        std::string text;
        {
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const size_t at = text.find(from, text.find(std::string("<") + Screen::kInfo.element));
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::binary) << text;
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
    }
    void Give(const char* item) { m_app->m_Inventory.AddItem(item, item, 0, false, false); }
    // The cursor kind of a listed target; -1 when it is no target.
    int TargetKind(const std::string& widget)
    {
        for (const t_target_object& target : Scene().m_TargetObjects)
            if (target.widgetName == widget)
                return target.cursorKind;
        return -1;
    }
    bool IsPickable(const std::string& widget)
    {
        for (const t_pickable_object& pickable : Scene().m_PickableObjects)
            if (pickable.widgetName == widget)
                return pickable.bVisible;
        return false;
    }
    std::string Message() const { return m_app->m_HintWindow.HintBoxText; }
    std::string Task() { return m_app->m_InGameMenu.GetFinalAction(); }
    int CountPlayed(const std::string& sound) const
    {
        const std::vector<std::string> played = m_pSounds->Played();
        return static_cast<int>(std::count(played.begin(), played.end(), sound));
    }
    // The hint's point lies in the widget.
    bool Covers(const char* widget, const float (&point)[2])
    {
        hxWidget* found = Find(widget);
        if (found == nullptr)
            return false;
        const float left = found->GetFloat("Left");
        const float top = found->GetFloat("Top");
        return point[0] >= left && point[0] <= left + found->GetFloat("Width") && point[1] >= top &&
               point[1] <= top + found->GetFloat("Height");
    }
    void ClearHint()
    {
        THintManager& hints = m_app->m_HintManager;
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        m_app->m_HintWindow.HintBoxText.clear();
    }
    // A hint asked with the charge it should use, where it points and where
    // it drags (null: nowhere).
    void ExpectHint(bool charge, const char* pointed, const char* dragged)
    {
        ClearHint();
        EXPECT_EQ(Hint(), charge);
        THintManager& hints = m_app->m_HintManager;
        if (pointed != nullptr) {
            EXPECT_TRUE(Covers(pointed, hints.m_HintTarget)) << "pointed at " << pointed;
        } else {
            EXPECT_EQ(hints.m_HintTarget[0], -1.0f) << "a point";
        }
        if (dragged != nullptr) {
            EXPECT_TRUE(Covers(dragged, hints.m_DragTarget)) << "dragged to " << dragged;
        } else {
            EXPECT_EQ(hints.m_DragTarget[0], -1.0f) << "a drag";
        }
    }
};

} // namespace SceneTest
