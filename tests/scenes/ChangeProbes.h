#pragma once

// What the sweeps of changes read and do as a quick player: the facts a
// press could change, read at one instant; every answering widget pressed
// at one moment of a change; a segment played up to the press that starts
// a change; the running trailer's skip button.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MouseProbes.h"
#include "ScreenWalk.h"
#include "engine/layout/hxLayoutManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "game/SceneMembers.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "platform/files/Folders.h"
#include "platform/window/WindowMessages.h"
#include "scenes/Screen_02.h"

namespace SceneTest {

inline constexpr TGameState kStreetState = 12;

// What a press could change, read at one instant.
struct ChangeFacts {
    TGameState state = 0;
    std::optional<double> fadeOut;
    bool playFadeOut = false;
    float extrasChange = 0.0f;
    int extrasPage = 0;
    int wallpaperPage = 0;
    int conceptIndex = 0;
    std::set<std::string> layouts;
    int kind = 0;
    std::string carried;
    double message = 0.0;
    std::string sceneFacts;
    std::string closeUps;
    size_t music = 0;
    size_t documents = 0;
    bool paused = false;

    // What differs from `other`; "" when nothing.
    std::string Against(const ChangeFacts& other) const
    {
        std::ostringstream out;
        if (state != other.state)
            out << "the state became " << state << "; ";
        if (fadeOut != other.fadeOut)
            out << "a fade-out started; ";
        if (playFadeOut != other.playFadeOut)
            out << "the menu's fade-out started; ";
        if (extrasChange != other.extrasChange || extrasPage != other.extrasPage)
            out << "the extras went to page " << extrasPage << "; ";
        if (wallpaperPage != other.wallpaperPage || conceptIndex != other.conceptIndex)
            out << "a page's pictures slid; ";
        if (layouts != other.layouts)
            out << "a layout was loaded or unloaded; ";
        if (kind != other.kind)
            out << "the pointer's kind became " << kind << "; ";
        if (carried != other.carried)
            out << "the pointer took " << carried << "; ";
        if (message != 0.0 && message != other.message)
            out << "a message was shown; ";
        if (message == 0.0 && other.message != 0.0)
            out << "the words shown were closed; ";
        if (sceneFacts != other.sceneFacts)
            out << "the scene's facts changed; ";
        if (closeUps != other.closeUps)
            out << "the open close-ups became " << closeUps << "; ";
        if (music != other.music)
            out << "the music changed; ";
        if (documents != other.documents)
            out << "a file was saved into the documents; ";
        if (paused != other.paused)
            out << "the fast menu opened; ";
        return out.str();
    }
};

// A walk on the whole story's scenes that presses as a quick player does.
class ChangeProbeWalk : public ScreenWalk<TScreen_02, kStreetState> {
protected:
    TScene* Current() { return dynamic_cast<TScene*>(m_app->GetCurrentScreen()); }

    ChangeFacts Read()
    {
        ChangeFacts facts;
        facts.state = GameApp::GetState();
        facts.fadeOut = FadeOutStart();
        const hxAnimationContainer* menuFade = g_pAnimationManager->Find("screen\\MainMenu\\fadeout.xml");
        facts.playFadeOut = menuFade != nullptr && menuFade->IsPlaying();
        const TExtras& extras = m_app->GetMenu()->m_Extras;
        facts.extrasChange = extras.m_fChangeTime;
        facts.extrasPage = extras.m_iPage;
        facts.wallpaperPage = extras.m_iWallpaperPage;
        facts.conceptIndex = extras.m_iConceptIndex;
        facts.layouts = LoadedLayouts();
        facts.kind = m_app->m_Cursor.GetKind();
        facts.carried = Carried();
        facts.message = m_app->m_HintWindow.HintBoxTime;
        if (TScene* scene = Current()) {
            facts.sceneFacts = WorkFacts(*scene);
            for (int k = 1; k <= TScene::kMaxCloseUps; ++k)
                facts.closeUps += scene->IsZoomOpen(k) ? '1' : '0';
        }
        facts.music = Tracks().size();
        std::error_code error;
        const std::filesystem::path documents = Platform::GetDocumentsFolder() + "/Velmora";
        if (std::filesystem::is_directory(documents, error))
            for (const auto& entry : std::filesystem::directory_iterator(documents, error)) {
                (void)entry;
                ++facts.documents;
            }
        facts.paused = m_app->m_InGameMenu.IsPaused();
        return facts;
    }

    // The save document as the game would write it now.
    std::string SaveText()
    {
        if (Current() == nullptr)
            return {};
        const std::string path = m_home.String() + "/probe-save.xml";
        (void)m_app->Save(path.c_str());
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        return printer.CStr();
    }

    // Once at one moment: the mouse onto every probe and a press there,
    // then the way out again. Nothing may answer: hover, the facts, a
    // sound, the save; the way out may only sound.
    ::testing::AssertionResult TryEverything(const std::vector<MouseProbe>& probes, const std::set<std::string>& names,
                                             const std::string& wayOut, int frame)
    {
        Glim::WidgetManager& manager = *m_app->GetWidgetManager();
        const std::string at = "at frame " + std::to_string(frame) + ", ";
        // Off the way out first, which may give the pointer back its arrow.
        if (!probes.empty())
            MoveMouseTo(probes.front().x, probes.front().y);
        const ChangeFacts before = Read();
        const std::string save = SaveText();
        m_pSounds->m_Calls.clear();
        for (const MouseProbe& probe : probes) {
            MoveMouseTo(probe.x, probe.y);
            if (Glim::Widget* over = manager.m_pOverWidget; over != nullptr && names.count(over->GetName()) != 0)
                return ::testing::AssertionFailure() << at << "the mouse entered " << over->GetName() << " (top page " << g_pLayoutManager->GetTopPage() << ")";
            // A press where a widget in front of the change takes it (the
            // hint window) is that widget's.
            Glim::Widget* top = m_app->GetWidgetAt(probe.x, probe.y, nullptr, nullptr);
            if (top != nullptr && top->GetName() != "Screen" && names.count(top->GetName()) == 0)
                continue;
            ClickAt(probe.x, probe.y);
            const std::string changed = Read().Against(before);
            if (!changed.empty())
                return ::testing::AssertionFailure() << at << "pressing " << probe.name << ": " << changed;
            if (!m_pSounds->Played().empty())
                return ::testing::AssertionFailure() << at << "pressing " << probe.name << " played "
                                                     << m_pSounds->Played().front();
        }
        // The way out pressed again may only sound.
        int x = 0;
        int y = 0;
        const bool shown = !wayOut.empty() && Find(wayOut.c_str()) != nullptr &&
                           (CentreOf(wayOut, x, y) || CentreOf(wayOut, x, y, false));
        if (shown) {
            ClickAt(x, y);
            if (const std::string changed = Read().Against(before); !changed.empty())
                return ::testing::AssertionFailure() << at << "pressing the way out " << wayOut << " again: " << changed;
        }
        if (SaveText() != save)
            return ::testing::AssertionFailure() << at << "the presses changed the save";
        return ::testing::AssertionSuccess();
    }

    // Every answering widget of the screen shown now and beneath it, inside
    // the picture, but `except` (the press that starts the change).
    void TakeProbes(const std::string& except, std::vector<MouseProbe>& probes, std::set<std::string>& names)
    {
        // Everything the screen shows beneath the hint window and the pointer.
        constexpr int kUnderTheHintWindow = 235;
        const auto beneath = [this, &except](Glim::Widget* widget) {
            if (widget == nullptr || widget->GetName() == "Screen" || widget->GetName() == except)
                return false;
            const Glim::Widget* top = TopLevel(widget);
            return top != nullptr && top->m_iZOrder <= kUnderTheHintWindow;
        };
        for (const MouseProbe& probe : AnsweringWidgets(beneath)) {
            const int x = probe.x - hxScreenMarginX();
            if (x < 0 || x >= 1024 || probe.y < 0 || probe.y >= 768)
                continue;
            probes.push_back(probe);
            names.insert(probe.name);
        }
    }

    // Every counted object of the current search but one found, each
    // flight waited out; the one left.
    std::string FindAllButOne()
    {
        THiddenObjectGame* scene = m_app->GetCurrentScreen()->GetHiddenObjectGame();
        std::vector<std::string> left;
        for (const t_hidden_object& entry : scene->m_HiddenObjects) {
            if (!entry.displayName.empty() && entry.displayName[0] == '*')
                continue;
            for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i)
                if (!entry.instances[i].bFound)
                    left.push_back(entry.instances[i].widget);
        }
        if (left.empty())
            return {};
        for (size_t i = 0; i + 1 < left.size(); ++i) {
            Click(left[i]);
            for (int frame = 0; frame < 500 && scene->IsFoundAnimationPending(); ++frame)
                Step(1);
        }
        Step(20);
        return left.back();
    }

    // A new game, the segment's lines before its line `step` played alone
    // after `before`, the scene faded in: the widget whose press is the
    // step ("find-all": the one object left to find). "" on a failure.
    std::string ReachSegmentStep(const std::string& segment, const std::string& step, const std::string& before)
    {
        NewGame();
        if (HasFatalFailure())
            return {};
        m_app->m_bSSPresent = true;
        const std::optional<std::string> lines = SegmentBefore(segment, step);
        EXPECT_TRUE(lines.has_value()) << segment << " has no line " << step;
        std::string prefix = before + lines.value_or("");
        std::string press = step;
        // The first press of a carry is not the change's.
        if (press.rfind("carry ", 0) == 0) {
            std::istringstream words(press);
            std::string carry, item, to, target;
            words >> carry >> item >> to >> target;
            prefix += "click " + item + "\n";
            press = "click " + target;
        }
        m_Scripts["reach"] = prefix;
        EXPECT_TRUE(PlayIsolated("reach"));
        if (::testing::Test::HasFailure())
            return {};
        StepUntilFadedIn();
        if (press == "find-all") {
            const std::string last = FindAllButOne();
            EXPECT_FALSE(last.empty()) << "no object left to find";
            return last;
        }
        EXPECT_EQ(press.rfind("click ", 0), 0u) << press;
        return press.substr(6);
    }

    // The player's files, as the game leaves them.
    static std::map<std::string, std::string> PlayerFiles()
    {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Game::GetSaveFolder(), error))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        return files;
    }

    // Alt+F4, then a fresh run on the files it left and the main menu's
    // Play, until the game has entered the scene the save holds.
    ::testing::AssertionResult QuitAndPlay()
    {
        for (const auto& [key, down] : {std::pair{Platform::VK_MENU, true}, {Platform::VK_F4, true},
                                        {Platform::VK_F4, false}, {Platform::VK_MENU, false}})
            m_app->TestWindows().Key(m_app->MainWindow(), key, down);
        Turns();
        if (!m_app->m_bShutdown)
            return ::testing::AssertionFailure() << "Alt+F4 did not end the game";
        const std::map<std::string, std::string> files = PlayerFiles();
        Restart();
        for (const auto& [file, bytes] : files)
            std::ofstream(std::filesystem::path(Game::GetSaveFolder()) / file, std::ios::binary) << bytes;
        m_Scripts["play"] = "enter 4\nwait 3 s\nclick BUTTON_Play\n";
        if (::testing::AssertionResult played = PlayIsolated("play"); !played)
            return played;
        for (int frame = 0; frame < 1000 && !IsSceneState(GameApp::GetState()); ++frame)
            Step(1);
        if (!IsSceneState(GameApp::GetState()))
            return ::testing::AssertionFailure() << "Play led to state " << GameApp::GetState();
        return ::testing::AssertionSuccess();
    }

    // The running trailer's skip button; "" when none shows.
    std::string TrailerSkip()
    {
        for (const char* candidate : {"TrailerSkip", "TrailerSkipBtn"}) {
            std::string callback;
            if (hxWidget* widget = Find(candidate); widget != nullptr && Visible(widget)) {
                widget->GetProperty("OnClickCallback", callback);
                if (callback.rfind("TrailerSkipBtn", 0) == 0)
                    return candidate;
            }
        }
        return {};
    }

    // "Scene.member == V" holds.
    static bool Holds(const std::string& condition)
    {
        const size_t equals = condition.find(" == ");
        const TMemberSlot slot = FindSceneMember(condition.substr(0, equals));
        const std::string value = condition.substr(equals + 4);
        switch (slot.value != nullptr ? slot.type : TMemberType::Bool) {
        case TMemberType::Bool:
            return slot.value != nullptr && *static_cast<bool*>(slot.value) == (value == "1");
        case TMemberType::Int:
            return *static_cast<int*>(slot.value) == std::stoi(value);
        case TMemberType::Float:
            return *static_cast<float*>(slot.value) == std::stof(value);
        }
        return false;
    }
};

} // namespace SceneTest
