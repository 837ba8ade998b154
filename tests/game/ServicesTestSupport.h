#pragma once

// Tests of GameApp's services (tutorial, travel dialog, tester keys, items
// and tasks): the game fixture's program folder with the demo data's
// cursor, travel dialog and service texts, and helpers to set the scenes'
// members and to stand in for the current screen.

#include <string>

#include "GameTestSupport.h"
#include "engine/core/hxEditorMessage.h"
#include "game/GameScreen.h"
#include "game/SceneMembers.h"
#include "gameplay/HiddenObjectGame.h"

namespace ServicesTest {

// A current screen with a scene part that counts its tester action.
class RecordingScreen : public TGameScreen {
public:
    void InitOnce() override {}
    void Enter() override {}
    void UpdateScreen() override {}
    void PrepareSave() override {}
    void SaveScreenState() override {}
    THiddenObjectGame* GetHiddenObjectGame() override { return &m_Scene; }
    void DebugKeyAction() override { ++m_iDebugActions; }

    // A scene part with no hint steps of its own.
    class Scene : public THiddenObjectGame {
    public:
        bool MakeHintSteps() override { return false; }
        void HintRecharged() override {}
    };
    Scene m_Scene;
    int m_iDebugActions = 0;
};

class ServicesFixture : public GameTest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_TRUE(TestSupport::LayDemoData(m_program.String(),
                                             {"cursor.txt", "dlg_teleport.txt", "gameapp.txt", "inventory.txt"}, false));
        m_program.Write("game.ini", "[Game]\nLanguage=0\n" + GameIniLines());
        m_program.Write("screen/placeholder/layout.xml",
                        GameTest::LayoutOf({{"PlaceholderBack", 20, 700, 100, 40, ""}}));
        // The first screen's layout: without it the game does not start.
        m_program.Write("screen/mainmenu/layout.xml", GameTest::LayoutOf({{"MenuExit", 400, 600, 100, 40, ""}, GameTest::MenuPlayBox()}));
        StartAppAs(Player());
    }
    // More lines of the program folder's "game.ini", section "Game".
    virtual std::string GameIniLines() const { return ""; }
    virtual std::string Player() const { return "Bob"; }

    // A scene member through the checked lookup ("Screen_02.m_bMapTaken").
    template <class V>
    void Set(const char* member, V value)
    {
        EXPECT_TRUE(SetSceneMember(member, value)) << member;
    }
    // Makes `screen` current in `state` without entering it.
    void MakeCurrent(TGameScreen* screen, TGameState state)
    {
        m_app->m_pCurrentScreen = screen;
        m_app->m_iState = state;
    }
};

} // namespace ServicesTest
