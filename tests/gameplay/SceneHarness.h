#pragma once

// The scene test harness: the game headless on the test backends and the
// fake clock, over the demo data's cursor files and a placeholder layout the
// test writes; a recording sound manager; a test scene entered through the
// real SetState whose overrides record their calls and run a test action;
// clicks and hovers sent through the window system as in play.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameScreen.h"
#include "game/Menu.h"
#include "game/GameTestSupport.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/InGameMenuListener.h"
#include "platform/system/Random.h"
#include "support/MousePoint.h"

namespace SceneTest {

// Every play and stop, registered effect or not, in order.
class RecordingSoundManager : public TSoundEffectManager {
public:
    struct Call {
        std::string op;  // "play", "stop", "stopAllLooping"
        std::string name;
        bool loop = false;
        double from = 0.0;  // seconds into the effect
        bool operator==(const Call&) const = default;
    };
    void PlaySoundFrom(std::string_view id, bool loop, double seconds) override
    {
        m_Calls.push_back({"play", std::string(id), loop, seconds});
    }
    void StopSound(std::string_view id) override { m_Calls.push_back({"stop", std::string(id), false}); }
    void StopAllLooping() override { m_Calls.push_back({"stopAllLooping", "", false}); }

    // The names played, in order.
    std::vector<std::string> Played() const
    {
        std::vector<std::string> names;
        for (const Call& call : m_Calls)
            if (call.op == "play")
                names.push_back(call.name);
        return names;
    }
    std::vector<Call> m_Calls;
};

inline constexpr const char* kTestLayout = "screen\\scenetest\\layout.xml";
inline constexpr TGameState kTestState = 9;

// A scene whose overrides record what reaches them; each runs its test
// action (when set) before the base behaviour.
class TestScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    void InitOnce() override {}
    void Enter() override
    {
        ++m_iEntered;
        g_pLayoutManager->UnloadAll();
        GameApp::GetCursor()->LoadCursorLayout();
        (void)g_pLayoutManager->LoadLayout(kTestLayout, true);
        SetHiddenObjectsList(GameApp::GetHiddenObjectsList());
        SetInventory(GameApp::GetInventory());
        SetCursor(GameApp::GetCursor());
        SetHintManager(GameApp::GetHintManager());
        if (m_OnEnter)
            m_OnEnter(*this);
        RefreshWidgets();
    }
    void UpdateScreen() override { Update(); }
    void PrepareSave() override {}
    void SaveScreenState() override {}
    int GetScreenId() override { return kTestState; }
    bool OnMouseDown(int x, int y, int button, int clicks) override
    {
        const bool swallowed = OnSceneMouseDown(x, y, false);
        m_Log.push_back("OnMouseDown " + std::to_string(x) + "," + std::to_string(y) + (swallowed ? " swallowed" : ""));
        if (swallowed)
            return true;
        return m_pInventory != nullptr && m_pInventory->HandleMouseDown(x, y, button, clicks);
    }
    THiddenObjectGame* GetHiddenObjectGame() override { return this; }
    int GetChronoEffectMode() override { return m_iChronoEffectMode; }
    void LeaveToMainMenu() override { m_Log.push_back("LeaveToMainMenu"); }
    bool MakeHintSteps() override
    {
        ++m_iHintsAsked;
        return m_OnHint ? m_OnHint(*this) : false;
    }
    void HintRecharged() override { ++m_iRecharged; }
    void CollectReachableScenes(std::vector<int>& sceneIds) override
    {
        sceneIds.insert(sceneIds.end(), m_Reachable.begin(), m_Reachable.end());
    }
    bool HasSomethingToDo(std::vector<int>& visited, int flags) override
    {
        return m_OnHasWork ? m_OnHasWork(visited, flags) : THiddenObjectGame::HasSomethingToDo(visited, flags);
    }

    void TargetClicked(hxWidget* widget) override
    {
        m_Log.push_back("TargetClicked " + (widget != nullptr ? widget->GetName() : std::string()));
        if (m_OnTarget)
            m_OnTarget(*this, widget);
    }
    void PickableTaken(hxWidget* widget, t_pickable_object record) override
    {
        m_Log.push_back("PickableTaken " + record.widgetName);
        if (m_OnPickable)
            m_OnPickable(*this, widget);
        THiddenObjectGame::PickableTaken(widget, record);
    }
    void UsableItemApplied(t_usable_object record) override
    {
        m_Log.push_back("UsableItemApplied " + record.widgetName);
        if (m_OnUsable)
            m_OnUsable(*this);
        THiddenObjectGame::UsableItemApplied(record);
    }
    void FinishHiddenObjectMode() override { m_Log.push_back("FinishHiddenObjectMode"); }
    void JournalClosed() override { ++m_iJournalClosed; }
    bool IsPuzzleState(hxWidget* clicked, hxWidget* carried) override
    {
        m_Log.push_back("IsPuzzleState " + clicked->GetName() + "," + carried->GetName());
        return m_bPuzzleState;
    }

    std::function<void(TestScene&)> m_OnEnter;
    std::function<void(TestScene&, hxWidget*)> m_OnTarget;
    std::function<void(TestScene&, hxWidget*)> m_OnPickable;
    std::function<void(TestScene&)> m_OnUsable;
    // The scene's own hint steps; none: no hint.
    std::function<bool(TestScene&)> m_OnHint;
    std::function<bool(const std::vector<int>&, int)> m_OnHasWork;
    // The map's scene ids (100 + location) this scene reaches.
    std::vector<int> m_Reachable;
    int m_iHintsAsked = 0;
    int m_iRecharged = 0;
    bool m_bPuzzleState = false;
    int m_iEntered = 0;
    int m_iChronoEffectMode = 0;
    int m_iJournalClosed = 0;
    std::vector<std::string> m_Log;
};

class SceneFixture : public GameTest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameTest::WriteShellData(m_program);
        Platform::SeedRandom(1);
    }
    void TearDown() override
    {
        // The fixture's data has no main menu (its loops, dialogs, loading
        // screen and intro); a test leaving its scene through the menu
        // misses those.
        if (!m_bMissExpected && !m_bPassesThroughMenu) {
            EXPECT_TRUE(Platform::RecordedMisses().empty()) << Platform::RecordedMisses().front();
        }
        m_pScene = nullptr;
        GameFixture::TearDown();
    }

    // The game at `width` (1024 or 1360) on the test backends, with the
    // recording sound manager; no state entered yet.
    void StartGame(int width = 1024)
    {
        ASSERT_FALSE(StartUp({}).has_value());
        // Clock times of 0 mean "none" to the penalty and the cursor.
        AdvanceSeconds(1.0);
        MakeApp();
        // The harness does the loading step's work itself below.
        m_app->m_bLoaded = true;
        m_app->m_bForce16x9 = width == 1360;
        InitApp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_app->m_iWidth, width);
        PrepareScenes("Bob");
        auto sounds = std::make_unique<RecordingSoundManager>();
        m_pSounds = sounds.get();
        m_app->m_pSoundEffects = std::move(sounds);
    }

    // The game with the test scene, which loads `widgets` as its layout,
    // current in state 9; `onEnter` adds its records.
    void StartScene(const std::vector<GameTest::WidgetBox>& widgets, int width = 1024,
                    std::function<void(TestScene&)> onEnter = nullptr)
    {
        m_program.Write("screen/scenetest/layout.xml", GameTest::LayoutOf(widgets));
        StartGame(width);
        if (HasFatalFailure())
            return;
        auto scene = std::make_unique<TestScene>();
        m_pScene = scene.get();
        m_pScene->m_OnEnter = std::move(onEnter);
        m_app->m_apScreens[static_cast<size_t>(kTestState - kFirstSceneState)] = std::move(scene);
        m_app->SetState(kTestState, false);
        ASSERT_EQ(m_app->GetCurrentScreen(), static_cast<TGameScreen*>(m_pScene));
        m_pSounds->m_Calls.clear();
    }

    // The centre of the widget's framework rectangle in window coordinates;
    // fails when the widget is missing, hidden or not topmost there.
    ::testing::AssertionResult CentreOf(const std::string& name, int& x, int& y)
    {
        return CentreOf(name, x, y, true);
    }
    // `topmost` false: the widget is shown but something in front of it, or
    // an open page's hold on the mouse, keeps the mouse from it there.
    ::testing::AssertionResult CentreOf(const std::string& name, int& x, int& y, bool topmost)
    {
        hxWidget* widget = Find(name.c_str());
        if (widget == nullptr)
            return ::testing::AssertionFailure() << "no widget " << name;
        Glim::Widget* glim = widget->GetGlimWidget();
        float left = 0.0f;
        float top = 0.0f;
        for (Glim::WidgetContainer* node = glim; node != nullptr; node = node->m_pParent) {
            auto* visual = dynamic_cast<Glim::Widget*>(node);
            if (visual != nullptr && !visual->m_bVisible)
                return ::testing::AssertionFailure() << name << " is hidden";
            left += node->m_fX;
            top += node->m_fY;
        }
        x = static_cast<int>(left) + glim->m_iWidth / 2;
        y = static_cast<int>(top) + glim->m_iHeight / 2;
        Glim::Widget* top_widget = m_app->GetWidgetManager()->FindWidgetAt(x, y, nullptr, nullptr);
        if (topmost && top_widget != glim) {
            const std::string page = g_pLayoutManager != nullptr ? g_pLayoutManager->GetTopPage() : "";
            return ::testing::AssertionFailure() << name << " is not topmost at " << x << "," << y << " ("
                                                 << (top_widget != nullptr ? top_widget->GetName() : "none") << ")"
                                                 << (page.empty() ? "" : ", held by " + page);
        }
        if (!topmost && top_widget == glim)
            return ::testing::AssertionFailure() << name << " takes the mouse at " << x << "," << y;
        return ::testing::AssertionSuccess();
    }
    // A press at the centre of a widget that a page holds the mouse from:
    // what a player does who clicks on what the page leaves in sight.
    void ClickBeneath(const std::string& name)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(name, x, y, false));
        ClickAt(x, y);
    }
    void Hover(const std::string& name)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(name, x, y));
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y));
        Turns();
    }
    // The mouse moved through the window system to a point of the tree.
    void MoveMouseTo(int x, int y)
    {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x, y));
        Turns();
    }
    // The main menu once its fade-in has ended, its intro skipped by its
    // button as a player skips it.
    void EnterMenuSkippingTheIntro()
    {
        m_app->SetState(STATE_MAIN_MENU, false);
        for (int i = 0; i < 300 && !m_app->GetMenu()->m_bFadeInDone; ++i)
            Step(1);
        Step(20);
        Click("INTRO1_skip");
    }
    void Click(const std::string& name)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(CentreOf(name, x, y));
        ClickAt(x, y);
    }
    // The client point the window system must report for a point of the
    // widget tree (the window may be scaled).
    Platform::Point ClientOf(int x, int y)
    {
        const TestSupport::WindowPoint point = TestSupport::WindowPointOf(*m_app->GetWidgetManager(), x, y);
        return {point.x, point.y};
    }
    // A press and release at a point of the widget tree.
    void ClickAt(int x, int y)
    {
        using Button = Platform::TestWindowSystem::Button;
        const Platform::Point client = ClientOf(x, y);
        Glim::Widget* pressed = m_app->GetWidgetAt(x, y, nullptr, nullptr);
        m_sLastPressed = pressed != nullptr ? pressed->GetName() : std::string();
        m_app->TestWindows().MouseMove(m_app->MainWindow(), client);
        m_app->TestWindows().MouseButton(m_app->MainWindow(), Button::Left, true, client);
        m_app->TestWindows().MouseButton(m_app->MainWindow(), Button::Left, false, client);
        Turns();
    }
    // A right press and release at a point of the widget tree.
    void RightClickAt(int x, int y)
    {
        using Button = Platform::TestWindowSystem::Button;
        const Platform::Point client = ClientOf(x, y);
        m_app->TestWindows().MouseMove(m_app->MainWindow(), client);
        m_app->TestWindows().MouseButton(m_app->MainWindow(), Button::Right, true, client);
        m_app->TestWindows().MouseButton(m_app->MainWindow(), Button::Right, false, client);
        Turns();
    }
    // A key pressed and let go.
    void PressKey(int virtualKey)
    {
        m_app->TestWindows().Key(m_app->MainWindow(), virtualKey, true);
        m_app->TestWindows().Key(m_app->MainWindow(), virtualKey, false);
        Turns();
    }
    // Loop turns until the queued input is handled.
    void Turns()
    {
        for (int i = 0; i < 8; ++i) {
            bool updated = false;
            (void)m_app->LoopIteration(&updated);
        }
    }
    // n frames of 10 ms: the clock moves on and the game's per-frame update
    // runs (scene, cursor, animations).
    void Step(int frames)
    {
        m_iFramesStepped += frames;
        for (int i = 0; i < frames; ++i) {
            AdvanceSeconds(0.01);
            // A recorded run's time is its updates: each frame is one, as
            // the replay will run it.
            if (m_app->m_bRecordingDemo) {
                (void)m_app->UpdateStep();
                m_app->UpdateFraction(1.0f);
                m_app->ProcessDeferredDeletes();
            } else {
                m_app->UpdateFractionHook();
            }
            if (m_AfterFrame && !m_bInAfterFrame) {
                m_bInAfterFrame = true;
                m_AfterFrame();
                m_bInAfterFrame = false;
            }
        }
    }
    void AdvanceGameTime(double seconds) { Step(static_cast<int>(seconds * 100.0 + 0.5)); }
    // A scene's element in the save document, <outer><inner>; null when
    // the save has none.
    static TiXmlElement* SavedElement(const char* outer, const char* inner)
    {
        TiXmlElement* found = GameApp::GetSaveRoot()->FirstChildElement(outer);
        return found != nullptr ? found->FirstChildElement(inner) : nullptr;
    }
    // The game saved, the scene's element changed by `edit` (if any), the
    // game reset and loaded from the edited text; no frame played yet.
    void SaveEditAndReload(const char* outer, const char* inner,
                           const std::function<void(TiXmlElement&)>& edit)
    {
        const std::string path = m_home.String() + "/save.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        TiXmlElement* element = SavedElement(outer, inner);
        ASSERT_NE(element, nullptr) << outer << " " << inner;
        if (edit)
            edit(*element);
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        const std::string text = printer.CStr();
        m_app->ResetGame();
        ASSERT_TRUE(m_app->LoadFromText(text));
    }
    // The game time stands still while paused; the clock time runs on.
    static void Pause(bool paused)
    {
        if (paused)
            hxPauseGameTime();
        else
            hxResumeGameTime();
    }
    static bool Visible(hxWidget* widget) { return widget != nullptr && widget->GetInt("Visible") != 0; }
    // The widget's property as text; empty when the widget is missing.
    std::string Property(const std::string& widget, const char* property = "Text")
    {
        std::string value;
        if (hxWidget* found = Find(widget.c_str()))
            found->GetProperty(property, value);
        return value;
    }
    // The animation of that file is loaded and playing.
    static bool Playing(const std::string& file)
    {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(file.c_str());
        return animation != nullptr && animation->IsPlaying();
    }
    bool Visible(const char* name) { return Visible(Find(name)); }
    int Kind() { return m_app->m_Cursor.GetKind(); }
    // An unused item flies back from the pointer to its slot, and the bar
    // takes no click on it until it lands.
    void WaitLanded(const char* item)
    {
        for (int i = 0; i < 300 && m_app->m_Inventory.IsItemFlying(Find(item)); ++i)
            Step(1);
        ASSERT_FALSE(m_app->m_Inventory.IsItemFlying(Find(item))) << item << " never lands";
    }
    std::string Carried()
    {
        hxWidget* held = m_app->m_Cursor.GetAttachedItem();
        return held != nullptr ? held->GetName() : std::string();
    }
    // Every record names a live widget.
    void ExpectRecordsResolve()
    {
        auto live = [&](const std::string& name) {
            EXPECT_NE(Find(name.c_str()), nullptr) << "record names missing widget " << name;
        };
        for (const t_target_object& target : m_pScene->m_TargetObjects)
            live(target.widgetName);
        for (const t_pickable_object& pickable : m_pScene->m_PickableObjects)
            live(pickable.widgetName);
        for (const t_usable_object& usable : m_pScene->m_UsableObjects) {
            live(usable.widgetName);
            live(usable.onWidgetName);
        }
        for (const t_stencil_object& stencil : m_pScene->m_StencilObjects)
            live(stencil.widgetName);
        for (const std::string& name : m_pScene->m_HideObjects)
            live(name);
    }

    TestScene* m_pScene = nullptr;
    RecordingSoundManager* m_pSounds = nullptr;
    // Asked after every frame Step plays, but not for the frames it plays
    // itself: the sweeps act there as a player would, at any moment.
    std::function<void()> m_AfterFrame;
    bool m_bInAfterFrame = false;
    // The widget the last ClickAt pressed on ("" for none), for sweeps that
    // act on what a press started.
    std::string m_sLastPressed;
    // Frames stepped so far (Step), for reports.
    long m_iFramesStepped = 0;
    bool m_bMissExpected = false;
    // The test passes through the main menu, whose files the fixture does
    // not make.
    bool m_bPassesThroughMenu = false;
};

} // namespace SceneTest
