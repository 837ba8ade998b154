// Every end a player can reach in the story (a search's, an echo search's,
// a puzzle's, a timed return's), taken from what the player does and sees:
// from the press of the last move (the last find, the last echo, the
// solving move or the hint's Skip in its place, the pick-up that starts a
// return) until the player stands where the end leads and that screen
// answers (a widget of it takes the mouse). Each row's end runs first
// undisturbed, from a save made just before its last move, as the
// reference: what it shows (its found box, its words, its animations, a
// cut-scene, the skip button sinking) and where it leaves the player's
// progress; words that outlast the rest of it are watched until they
// close. Then, each time from the same save:
// - a quick player presses everything the screen showed (the way back, the
//   hint, the menu button, the scene) at 0.05 s and on: nothing answers,
//   and the end leaves the game where the reference did;
// - the window loses the focus at moments of the end: the pause's menu, if
//   it opens, answers, and after Resume the end goes on as the reference;
// - the pause's menu that lost focus opened is left by its Exit (also
//   while the end's words outlast it), and the main menu's Play goes on
//   with the end: whatever the reference still showed from that moment
//   shows, its words for the time they had left;
// - the game is closed as Alt+F4 closes it, at moments of the end and
//   while its words outlast it, and Play in a fresh run goes on with the
//   end as after the Exit; the end leaves the game where the reference did.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChangeProbes.h"
#include "game/SaveFolder.h"
#include "platform/system/GameClock.h"
#include "platform/window/WindowMessages.h"
#include "storage/IniStore.h"
#include "storage/StringUtil.h"

namespace SceneTest {
namespace EndsRunWholeCases {

constexpr const char* kFoundOk = "sof_ok";
constexpr const char* kSkip = "GAMEMENU_R_HINTSKIP_button";
constexpr const char* kResume = "FASTMENU_resume";
constexpr const char* kSkipSinks = "screen\\GameMenu\\animations\\hint_down.xml";
// Frames after the press at which a quick player presses everything.
constexpr int kMoments[] = {5, 10, 20, 30, 45, 60, 80, 100, 130, 160, 200, 250, 300, 400, 500, 600, 750, 900, 1100,
                            1400, 1800};
// An end that takes longer than this (game frames) has stuck.
constexpr int kLongestEnd = 6000;
// Words stay up 10 s at most.
constexpr int kLongestWords = 1000;
// The frames a restored end may show its words less than the reference
// did from the same moment: the next entry's first frames.
constexpr int kWordsSettle = 25;

struct EndRow {
    const char* name;
    const char* segment;
    // The segment's line of the last move: "click W", "carry X to W", "use
    // ITEM on W" (W is the last press), or "find-all" (every counted object
    // but one found first, then the last).
    const char* step;
    // Where the player stands once the end is over.
    TGameState leadsTo;
    // The line's number in the segment, where the same text stands on an
    // earlier line too; 0: its last line that reads so.
    int line = 0;
    // Lines played before the segment's (the segments it needs).
    const char* before = "";
    // Presses of the move the last one completes, which a save does not
    // keep (a memory game's first card): made after the save, before the
    // last move.
    std::vector<const char*> lead = {};
    // The end leads into the scene's next search: it is over once that
    // search's objects take the mouse, whatever the scene still plays
    // beside them.
    bool nextSearch = false;
    // The puzzle is skipped where the step would be its last move: the
    // hint's Skip, once charged, is the last press.
    bool skipped = false;
};

void PrintTo(const EndRow& row, std::ostream* out)
{
    *out << row.name;
}

// Where an end leaves the player's progress.
struct Outcome {
    TGameState state = 0;
    std::string origin;
    std::string destination;
    std::string items;
    std::string achievements;

    std::string Against(const Outcome& reference) const
    {
        std::ostringstream out;
        if (state != reference.state)
            out << "the end led to state " << state << ", not " << reference.state << "; ";
        if (origin != reference.origin)
            out << "the scene of the end holds\n    " << origin << "\n  not\n    " << reference.origin << "\n";
        if (destination != reference.destination)
            out << "the scene it leads to holds\n    " << destination << "\n  not\n    " << reference.destination
                << "\n";
        if (items != reference.items)
            out << "the bar holds " << items << ", not " << reference.items << "; ";
        if (achievements != reference.achievements)
            out << "the achievements are " << achievements << ", not " << reference.achievements << "; ";
        return out.str();
    }
};

// What the player sees of an end: its found box, its words, a cut-scene
// and the scene's own one-shot animations, each with the first and last
// frame (after the press) it showed.
struct Sight {
    int first = 0;
    int last = 0;
};

class EndsRunWhole : public ChangeProbeWalk, public ::testing::WithParamInterface<EndRow> {
protected:
    // A new game, the row's segment played up to its last move, the save
    // made there; the widget the last move presses, and what it takes first
    // (an item from the bar, an object to carry).
    void Prepare()
    {
        const EndRow& row = GetParam();
        const std::optional<std::string> lines = SegmentBefore(row.segment, row.step, row.line);
        ASSERT_TRUE(lines.has_value()) << row.segment << " has no line " << row.step;
        std::string prefix = row.before + *lines;
        std::istringstream words(row.step);
        std::string verb, first, link, last;
        words >> verb >> first >> link >> last;
        if (verb == "carry" || verb == "use") {
            m_sTaken = first;
            m_bFromBar = verb == "use";
            m_sPress = last;
        } else if (verb == "click") {
            m_sPress = first;
        } else {
            ASSERT_EQ(verb, "find-all");
        }
        // The first press of the move the last one completes: the save is
        // made before it.
        if (!row.lead.empty()) {
            const std::string lead = std::string("click ") + row.lead.front();
            const size_t cut = prefix.rfind(lead + "\n");
            ASSERT_NE(cut, std::string::npos) << lead;
            prefix.resize(cut);
        }
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        m_Scripts["reach"] = prefix;
        ASSERT_TRUE(PlayIsolated("reach"));
        StepUntilFadedIn();
        if (verb == "find-all") {
            m_sPress = FindAllButOne();
            ASSERT_FALSE(m_sPress.empty()) << "no object left to find";
        }
        if (row.skipped) {
            m_sTaken.clear();
            m_sPress = kSkip;
            for (int second = 0; second < 600 && !SkipCharged(); ++second)
                AdvanceGameTime(1);
            ASSERT_TRUE(SkipCharged()) << "the puzzle's skip never charged";
        }
        m_iOrigin = GameApp::GetState();
        m_sSave = SaveText();
        ASSERT_FALSE(m_sSave.empty());
        std::ifstream profile(m_app->GetProfilePath(), std::ios::binary);
        m_sProfile = std::string(std::istreambuf_iterator<char>(profile), {});
    }

    // The game as the save before the last move and the player's settings
    // then left it, played from the main menu, the scene shown.
    void FromSave()
    {
        m_bPassesThroughMenu = true;
        m_app->SetState(STATE_MAIN_MENU, false);
        const std::string profile = m_app->GetProfilePath();
        std::ofstream(profile, std::ios::binary) << m_sProfile;
        Glim::IniStore::Forget(profile);
        m_app->ResetGame();
        ASSERT_TRUE(m_app->LoadFromText(m_sSave));
        StepUntilFadedIn();
        Step(5);
        // The player moves once the scene has shown what its entry shows
        // (a wardrobe shaking, then its line).
        for (int frame = 0; frame < 500 && !PlayingInTheScene(0.0).empty(); ++frame)
            Step(1);
        Step(20);
        m_fPressTime = 0.0;
    }

    void PressLastMove()
    {
        int x = 0;
        int y = 0;
        std::vector<std::string> leads(GetParam().lead.begin(), GetParam().lead.end());
        if (!m_sTaken.empty()) {
            if (m_bFromBar)
                ScrollBarTo(m_sTaken);
            leads.push_back(m_sTaken);
        }
        for (const std::string& lead : leads) {
            for (int i = 0; i < 300 && !CentreOf(lead, x, y); ++i)
                Step(1);
            ASSERT_TRUE(CentreOf(lead, x, y)) << "the move's first press";
            ClickAt(x, y);
            Step(5);
        }
        for (int i = 0; i < 300 && (!CentreOf(m_sPress, x, y) || (GetParam().skipped && !SkipCharged())); ++i)
            Step(1);
        ASSERT_TRUE(CentreOf(m_sPress, x, y)) << "the last move";
        if (GetParam().skipped) {
            ASSERT_TRUE(SkipCharged()) << "the puzzle as saved offers no skip";
        }
        m_iFrame = 0;
        m_fPressTime = hxGameTime();
        ClickAt(x, y);
    }

    bool SkipCharged() const
    {
        const THintManager& hints = m_app->m_HintManager;
        return hints.m_bSkipMode && hints.IsSkipCharged();
    }

    // The end is over: the player stands where it leads, nothing it shows
    // shows any more (its box, a cut-scene, an animation the scene played
    // since the last move, the skip button sinking), and that screen
    // answers. Its words may outlast it.
    bool Over()
    {
        if (GameApp::GetState() != GetParam().leadsTo || !TrailerSkip().empty())
            return false;
        if (GetParam().skipped && Playing(kSkipSinks))
            return false;
        if (hxWidget* box = Find(kFoundOk); box != nullptr && ShownWithAncestors(box->GetGlimWidget()))
            return false;
        if (GetParam().nextSearch)
            return NextSearchAnswers();
        return PlayingSinceThePress().empty() && ScreenAnswers();
    }

    // An object of the scene's search, still to find, takes the mouse.
    bool NextSearchAnswers()
    {
        TScene* scene = Current();
        if (scene == nullptr)
            return false;
        for (const t_hidden_object& entry : scene->m_HiddenObjects)
            for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i) {
                int x = 0;
                int y = 0;
                if (!entry.instances[i].bFound && entry.instances[i].bAccesible && CentreOf(entry.instances[i].widget, x, y))
                    return true;
            }
        return false;
    }

    // A dialog the screen opened over itself takes the mouse, or a widget of
    // the screen that would answer takes it at its centre.
    bool ScreenAnswers()
    {
        const std::string top = g_pLayoutManager->GetTopPage();
        if (!top.empty() && !g_pLayoutManager->IsChanging(top))
            return true;
        const auto screen = [this](Glim::Widget* widget) {
            const Glim::Widget* under = TopLevel(widget);
            return widget != nullptr && widget->GetName() != "Screen" && under != nullptr && under->m_iZOrder <= 235;
        };
        for (const MouseProbe& probe : AnsweringWidgets(screen)) {
            int x = 0;
            int y = 0;
            if (CentreOf(probe.name, x, y))
                return true;
        }
        return false;
    }

    // What keeps the end from being over, for a failure's message.
    std::string WhyNotOver()
    {
        std::string why = "state " + std::to_string(GameApp::GetState()) + ", top page " +
                          g_pLayoutManager->GetTopPage() + (ScreenAnswers() ? "" : "; nothing answers");
        if (GetParam().skipped && Playing(kSkipSinks))
            why += "; the skip button sinks";
        if (!TrailerSkip().empty())
            why += "; a cut-scene shows";
        if (hxWidget* box = Find(kFoundOk); box != nullptr && ShownWithAncestors(box->GetGlimWidget()))
            why += "; the found box shows";
        for (const std::string& name : PlayingSinceThePress())
            why += "; " + name + " plays";
        return why;
    }

    // The one-shot animations of the end's scene, from its own folder, that
    // started since the last move and play.
    std::vector<std::string> PlayingSinceThePress() { return PlayingInTheScene(m_fPressTime); }

    // The one-shot animations of the end's scene, from its own folder, that
    // started at `since` or later and play.
    std::vector<std::string> PlayingInTheScene(double since)
    {
        std::vector<std::string> playing;
        TScene* scene = Current();
        if (scene == nullptr || GameApp::GetState() != m_iOrigin)
            return playing;
        std::string folder = scene->Info().layout;
        folder = folder.substr(0, folder.rfind('\\') + 1);
        for (const auto& [name, animation] : g_pAnimationManager->registry)
            if (animation != nullptr && animation->IsPlaying() && !animation->loop &&
                animation->startTime >= since && Glim::CompareNoCase(name.substr(0, folder.size()), folder) == 0)
                playing.push_back(name);
        return playing;
    }

    // One frame of the end, as the player sees it; what the player answers
    // (the found box's OK, a cut-scene's skip) is pressed once it takes the
    // press. `answers` logs them by frame.
    void Frame(std::map<std::string, Sight>* sights, std::vector<std::pair<int, std::string>>* answers)
    {
        Step(1);
        ++m_iFrame;
        if (sights != nullptr)
            See(*sights);
        int x = 0;
        int y = 0;
        std::string answer;
        if (CentreOf(kFoundOk, x, y))
            answer = kFoundOk;
        else if (const std::string skip = TrailerSkip(); !skip.empty() && CentreOf(skip, x, y))
            answer = skip;
        if (answer.empty())
            return;
        ClickAt(x, y);
        if (answers != nullptr)
            answers->emplace_back(m_iFrame, answer);
    }

    void See(std::map<std::string, Sight>& sights)
    {
        std::vector<std::string> seen;
        if (hxWidget* box = Find(kFoundOk); box != nullptr && ShownWithAncestors(box->GetGlimWidget()))
            seen.push_back("the found box");
        // The end's scene's words: the next scene's own are its.
        const THintWindow& words = m_app->m_HintWindow;
        if (words.bHintBoxVisible && words.HintBoxTime != 0.0 && GameApp::GetState() == m_iOrigin)
            seen.push_back("the words \"" + words.HintBoxText + "\"");
        if (!TrailerSkip().empty())
            seen.push_back("a cut-scene");
        if (GameApp::GetState() == m_iOrigin)
            for (const std::string& name : PlayingSinceThePress())
                seen.push_back("the animation " + name);
        for (const std::string& sight : seen) {
            const auto [entry, added] = sights.try_emplace(sight, Sight{m_iFrame, m_iFrame});
            entry->second.last = m_iFrame;
        }
    }

    // Where the end left the player's progress.
    Outcome ReadOutcome()
    {
        Outcome outcome;
        outcome.state = GameApp::GetState();
        const auto facts = [this](TGameState state) {
            auto* scene = dynamic_cast<TScene*>(m_app->GetSceneOfState(state));
            if (scene == nullptr)
                return std::string();
            std::string text = WorkFacts(*scene);
            // The one-shot animations it saves, as they stand.
            TiXmlElement scratch("Scratch");
            scene->WriteState(&scratch);
            const TiXmlElement* inner = scratch.FirstChildElement(scene->Info().innerElement);
            for (const TiXmlElement* child = inner != nullptr ? inner->FirstChildElement() : nullptr; child != nullptr;
                 child = child->NextSiblingElement()) {
                const char* loop = child->Attribute("bLoop");
                if (loop == nullptr || std::string(loop) != "0")
                    continue;
                // One the end leaves playing beside the next search plays on
                // wherever it is; one that stopped stopped where it ended.
                const bool stopped = std::string(child->Attribute("bPaused")) == "1";
                text += std::string(child->Value()) +
                        (stopped ? std::string(" stopped at ") + child->Attribute("currentFrame") : " playing") + " ";
            }
            return text;
        };
        outcome.origin = facts(m_iOrigin);
        outcome.destination = GetParam().leadsTo != m_iOrigin ? facts(GetParam().leadsTo) : std::string();
        for (const t_inventory_item& item : m_app->m_Inventory.GetItems())
            outcome.items += item.inventoryWidgetName + " ";
        outcome.achievements = std::to_string(m_app->m_iAchievementFlags);
        return outcome;
    }

    // The end from the save, undisturbed: what it shows, what the player
    // answers and when, the frame its return starts, its length, and where
    // it leaves the game.
    void RunReference()
    {
        Prepare();
        if (HasFatalFailure())
            return;
        FromSave();
        if (HasFatalFailure())
            return;
        TakeProbes(m_sPress, m_Probes, m_ProbeNames);
        PressLastMove();
        if (HasFatalFailure())
            return;
        // What the press itself shows (the move's own animation) is seen at
        // frame 0.
        See(m_Sights);
        while (!Over() && m_iFrame < kLongestEnd) {
            Frame(&m_Sights, &m_Answers);
            if (m_iReturnFrame == 0 && FadeOutStart())
                m_iReturnFrame = m_iFrame;
        }
        ASSERT_TRUE(Over()) << "the end never let the player go: " << WhyNotOver();
        m_iEndFrame = m_iFrame;
        m_Reference = ReadOutcome();
        WatchTheWords(m_Sights);
        m_iWordsEnd = m_iFrame;
    }

    static bool IsWords(const std::string& sight) { return sight.rfind("the words ", 0) == 0; }

    // The words the reference showed during its end still show.
    bool EndWordsShow()
    {
        const THintWindow& box = m_app->m_HintWindow;
        if (!box.bHintBoxVisible || box.HintBoxTime == 0.0)
            return false;
        const auto seen = m_Sights.find("the words \"" + box.HintBoxText + "\"");
        return seen != m_Sights.end() && seen->second.first <= m_iEndFrame;
    }

    // The end's words that outlast the rest of it, until they close: only
    // the words are sights meanwhile.
    void WatchTheWords(std::map<std::string, Sight>& sights)
    {
        const int start = m_iFrame;
        while (EndWordsShow() && m_iFrame - start < kLongestWords) {
            Step(1);
            ++m_iFrame;
            std::map<std::string, Sight> now;
            See(now);
            for (const auto& [sight, when] : now) {
                if (!IsWords(sight))
                    continue;
                const auto [entry, added] = sights.try_emplace(sight, when);
                entry->second.last = when.last;
            }
        }
    }

    // After a way out and Play at `moment`: what the reference still
    // showed from then on shows (its box, its words, a cut-scene), its
    // words for about the time they had left but the frames `spent` on the
    // way out, and every animation it had not begun yet plays: not the last
    // move's own, which the press played.
    void ExpectTheRestShows(int moment, const std::map<std::string, Sight>& seen, int spent = 0)
    {
        const auto animation = [](const std::string& sight) { return sight.rfind("the animation ", 0) == 0; };
        for (const auto& [sight, when] : m_Sights) {
            if (when.first <= 0 || (animation(sight) ? when.first < moment : when.last < moment))
                continue;
            const auto after = seen.find(sight);
            if (after == seen.end()) {
                ADD_FAILURE() << sight << " (frames " << when.first << " to " << when.last
                              << " after the last move) never showed after Play";
                continue;
            }
            const int left = when.last - std::max(when.first, moment);
            if (IsWords(sight)) {
                EXPECT_GE(after->second.last - after->second.first, left - spent - kWordsSettle)
                    << sight << " had " << left << " frames left";
            }
        }
    }

    // The save before the last move, the last move, and the end up to
    // `moment` as the reference played it.
    void ReachMoment(int moment)
    {
        FromSave();
        if (HasFatalFailure())
            return;
        PressLastMove();
        ReplayTo(moment);
    }

    // After the press, up to `frame`: the reference's answers at their
    // frames, nothing else.
    void ReplayTo(int frame)
    {
        size_t next = 0;
        while (m_iFrame < frame) {
            Step(1);
            ++m_iFrame;
            while (next < m_Answers.size() && m_Answers[next].first < m_iFrame)
                ++next;
            if (next < m_Answers.size() && m_Answers[next].first == m_iFrame) {
                int x = 0;
                int y = 0;
                if (CentreOf(m_Answers[next].second, x, y))
                    ClickAt(x, y);
                ++next;
            }
        }
    }

    // The rest of the end, answering what shows; its sights.
    ::testing::AssertionResult RunToTheEnd(std::map<std::string, Sight>* sights)
    {
        const int start = m_iFrame;
        while (!Over() && m_iFrame - start < kLongestEnd)
            Frame(sights, nullptr);
        if (!Over())
            return ::testing::AssertionFailure() << "the end never let the player go: " << WhyNotOver();
        return ::testing::AssertionSuccess();
    }

    // The frames, after the press, of the moments to try: a moment a
    // quarter of a second into each thing the end shows, and moments
    // around its return; `words`: also while words that outlast the rest
    // of the end are still up.
    std::vector<int> MomentsOfTheEnd(std::initializer_list<int> early, bool words = false)
    {
        std::set<int> moments(early.begin(), early.end());
        for (const auto& [sight, seen] : m_Sights)
            if (seen.first > 0)
                moments.insert(seen.first + 25);
        if (m_iReturnFrame > 0) {
            moments.insert(m_iReturnFrame - 50);
            moments.insert(m_iReturnFrame - 10);
            moments.insert(m_iReturnFrame + 10);
        }
        const bool outlast = words && m_iWordsEnd > m_iEndFrame;
        if (outlast)
            moments.insert(m_iEndFrame + 25);
        std::vector<int> frames;
        for (const int frame : moments)
            if (frame > 0 && frame < (outlast ? m_iWordsEnd - 25 : m_iEndFrame))
                frames.push_back(frame);
        return frames;
    }

    std::string m_sPress;
    // What the last move takes first: an object to carry, an item from the
    // bar.
    std::string m_sTaken;
    bool m_bFromBar = false;
    std::string m_sSave;
    std::string m_sProfile;
    TGameState m_iOrigin = 0;
    std::vector<MouseProbe> m_Probes;
    std::set<std::string> m_ProbeNames;
    // The reference: what it showed, what the player answered, the frame
    // its return started (0: none), its length in frames, the frame its
    // words closed, its outcome.
    std::map<std::string, Sight> m_Sights;
    std::vector<std::pair<int, std::string>> m_Answers;
    int m_iReturnFrame = 0;
    int m_iEndFrame = 0;
    int m_iWordsEnd = 0;
    Outcome m_Reference;
    // Frames since the press.
    int m_iFrame = 0;
    double m_fPressTime = 0.0;
};

TEST_P(EndsRunWhole, NothingAnswersUntilTheEndHasLedThePlayerOn)
{
    RunReference();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(m_Probes.empty());

    FromSave();
    ASSERT_FALSE(HasFatalFailure());
    PressLastMove();
    ASSERT_FALSE(HasFatalFailure());
    int tried = 0;
    for (const int moment : kMoments) {
        while (m_iFrame < moment && !Over())
            Frame(nullptr, nullptr);
        if (Over())
            break;
        ++tried;
        ASSERT_TRUE(TryEverything(m_Probes, m_ProbeNames, m_sPress, m_iFrame)) << WhyNotOver();
    }
    ASSERT_TRUE(RunToTheEnd(nullptr));
    EXPECT_GE(tried, 1);
    EXPECT_EQ(ReadOutcome().Against(m_Reference), "");
}

TEST_P(EndsRunWhole, APauseDuringTheEndAnswersAndTheEndGoesOn)
{
    RunReference();
    ASSERT_FALSE(HasFatalFailure());
    for (const int moment : MomentsOfTheEnd({5, 40})) {
        SCOPED_TRACE("the focus lost " + std::to_string(moment) + " frames after the last move");
        ReachMoment(moment);
        ASSERT_FALSE(HasFatalFailure());
        const TGameState state = GameApp::GetState();
        m_app->TestWindows().Activate(m_app->MainWindow(), false);
        Turns();
        Step(100);
        EXPECT_EQ(GameApp::GetState(), state) << "the game went on while its window was not in front";
        m_app->TestWindows().Activate(m_app->MainWindow(), true);
        Turns();
        // The menu the lost focus opened takes the player's Resume.
        if (hxWidget* resume = Find(kResume); resume != nullptr && ShownWithAncestors(resume->GetGlimWidget())) {
            int x = 0;
            int y = 0;
            ASSERT_TRUE(CentreOf(kResume, x, y)) << "the pause's menu answers nothing";
            ClickAt(x, y);
            EXPECT_FALSE(m_app->m_InGameMenu.IsPaused());
        }
        ASSERT_TRUE(RunToTheEnd(nullptr));
        EXPECT_EQ(ReadOutcome().Against(m_Reference), "");
    }
}

TEST_P(EndsRunWhole, AnExitThroughThePausesMenuComesBackToTheEnd)
{
    RunReference();
    ASSERT_FALSE(HasFatalFailure());
    int exits = 0;
    for (const int moment : MomentsOfTheEnd({40}, true)) {
        SCOPED_TRACE("the focus lost " + std::to_string(moment) + " frames after the last move, then Exit");
        ReachMoment(moment);
        ASSERT_FALSE(HasFatalFailure());
        const double left = hxGameTime();
        m_app->TestWindows().Activate(m_app->MainWindow(), false);
        Turns();
        Step(60);
        m_app->TestWindows().Activate(m_app->MainWindow(), true);
        Turns();
        int x = 0;
        int y = 0;
        // Where no pause's menu opened (the found box, a fade-out), the end
        // went on frozen: other moments try the exit.
        if (!CentreOf("FASTMENU_exit", x, y))
            continue;
        ++exits;
        ClickAt(x, y);
        for (int frame = 0; frame < 300 && GameApp::GetState() != STATE_MAIN_MENU; ++frame)
            Step(1);
        ASSERT_EQ(GameApp::GetState(), STATE_MAIN_MENU);
        // The pause holds the end until the way to the main menu has saved
        // it: its fade-out runs on the clock time. A frame is a hundredth
        // of a second.
        const int spent = static_cast<int>(std::lround((hxGameTime() - left) * 100.0));
        EXPECT_LE(spent, 1) << "the end ran on during the way to the main menu";
        for (int frame = 0; frame < 600 && !CentreOf("BUTTON_Play", x, y); ++frame)
            Step(1);
        ASSERT_TRUE(CentreOf("BUTTON_Play", x, y));
        ClickAt(x, y);
        for (int frame = 0; frame < 1000 && !IsSceneState(GameApp::GetState()); ++frame)
            Step(1);
        ASSERT_TRUE(IsSceneState(GameApp::GetState()));
        m_fPressTime = 0.0;
        std::map<std::string, Sight> seen;
        ASSERT_TRUE(RunToTheEnd(&seen));
        EXPECT_EQ(ReadOutcome().Against(m_Reference), "");
        WatchTheWords(seen);
        ExpectTheRestShows(moment, seen, spent);
    }
    // Ends under a cut-scene or a found box open no pause's menu.
    RecordProperty("exits", exits);
}

TEST_P(EndsRunWhole, AQuitDuringTheEndComesBackToItAndItRunsWhole)
{
    RunReference();
    ASSERT_FALSE(HasFatalFailure());
    for (const int moment : MomentsOfTheEnd({5}, true)) {
        SCOPED_TRACE("closed " + std::to_string(moment) + " frames after the last move");
        ReachMoment(moment);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QuitAndPlay());
        // Whatever of the scene plays now is the end's, restored.
        m_fPressTime = 0.0;
        std::map<std::string, Sight> seen;
        ASSERT_TRUE(RunToTheEnd(&seen));
        EXPECT_EQ(ReadOutcome().Against(m_Reference), "");
        WatchTheWords(seen);
        ExpectTheRestShows(moment, seen);
    }
}

const EndRow kRows[] = {
    // Searches: the last object found.
    {.name = "LostAndFoundFirstSearch", .segment = "lost-and-found-first", .step = "find-all", .leadsTo = 9},
    {.name = "LostAndFoundSecondSearch", .segment = "lost-and-found-second", .step = "find-all", .leadsTo = 9},
    {.name = "ToysSearch", .segment = "toys-search", .step = "click h1_i_mirror_and_comb_oll", .leadsTo = 35},
    {.name = "WorkshopFirstPicture", .segment = "workshop-handback", .step = "find-all", .leadsTo = 19, .line = 14,
     .nextSearch = true},
    {.name = "WorkshopSecondPicture", .segment = "workshop-handback", .step = "find-all", .leadsTo = 19, .line = 19,
     .nextSearch = true},
    {.name = "WorkshopThirdPicture", .segment = "workshop-handback", .step = "find-all", .leadsTo = 19, .line = 24,
     .nextSearch = true},
    {.name = "WorkshopFourthPicture", .segment = "workshop-handback", .step = "find-all", .leadsTo = 19, .line = 29},
    // Echo searches: the last echo found.
    {.name = "PlatformEchoes", .segment = "platform-arrival", .step = "click C_Target_item_4", .leadsTo = 9},
    {.name = "StreetEchoes", .segment = "street-first", .step = "click C_Target_item_4", .leadsTo = 12},
    {.name = "ExplosionEchoes", .segment = "explosion-echoes", .step = "click C_Target_item_4", .leadsTo = 16},
    {.name = "ExplosionReverseEchoes", .segment = "explosion-reverse", .step = "click C_Target_item_4", .leadsTo = 16},
    {.name = "HouseRescueEchoes", .segment = "house-rescue", .step = "click C_Target_item_4", .leadsTo = 17},
    {.name = "MillDoorEchoes", .segment = "mill-door", .step = "click C_Target_item_3", .leadsTo = 21},
    {.name = "MillFireplaceEchoes", .segment = "mill-fireplace", .step = "click C_Target_item_2", .leadsTo = 21},
    {.name = "BombRoomEchoes", .segment = "bomb-room-blast", .step = "click C_Target_item_3", .leadsTo = 28},
    {.name = "GardenFirstEchoes", .segment = "garden-unfreeze", .step = "click C_Target_item_4", .leadsTo = 31,
     .line = 21},
    {.name = "GardenSecondEchoes", .segment = "garden-unfreeze", .step = "click C_Target_item_2", .leadsTo = 31},
    // Puzzles: the solving move.
    {.name = "GateLock", .segment = "gate-lock", .step = "click left", .leadsTo = 9,
     .before = "given segment platform-arrival\n"},
    {.name = "MemoryGame", .segment = "memory-game", .step = "click Target_6B", .leadsTo = 18, .lead = {"Target_6A"}},
    {.name = "Lock", .segment = "lock-solve", .step = "click Target_clock4", .leadsTo = 20},
    {.name = "MapPuzzle", .segment = "map-puzzle", .step = "carry p1_item_07 to Target_7", .leadsTo = 22},
    {.name = "Cylinders", .segment = "cylinders-solve", .step = "click p1_Target_disk_4", .leadsTo = 24},
    {.name = "StairPuzzle", .segment = "stair-puzzle", .step = "click p1_Target_03_03", .leadsTo = 21},
    {.name = "Differences", .segment = "differences", .step = "click P9", .leadsTo = 33},
    {.name = "BallGame", .segment = "ball-game", .step = "click p1_Target_oll_vin", .leadsTo = 36, .line = 27},
    // Puzzles skipped by the hint's Skip where the last move would be.
    {.name = "GateLockSkipped", .segment = "gate-lock", .step = "click left", .leadsTo = 9,
     .before = "given segment platform-arrival\n", .skipped = true},
    {.name = "MemoryGameSkipped", .segment = "memory-game", .step = "click Target_6B", .leadsTo = 18,
     .skipped = true},
    {.name = "LockSkipped", .segment = "lock-solve", .step = "click Target_clock4", .leadsTo = 20, .skipped = true},
    {.name = "MapPuzzleSkipped", .segment = "map-puzzle", .step = "carry p1_item_07 to Target_7", .leadsTo = 22,
     .skipped = true},
    {.name = "CylindersSkipped", .segment = "cylinders-solve", .step = "click p1_Target_disk_4", .leadsTo = 24,
     .skipped = true},
    {.name = "StairPuzzleSkipped", .segment = "stair-puzzle", .step = "click p1_Target_03_03", .leadsTo = 21,
     .skipped = true},
    {.name = "DifferencesSkipped", .segment = "differences", .step = "click P9", .leadsTo = 33, .skipped = true},
    // Only the first level offers the skip to a player who comes back.
    {.name = "BallGameSkipped", .segment = "ball-game", .step = "click p1_Target_oll_vin", .leadsTo = 36,
     .line = 15, .skipped = true},
    // Puzzles in close-ups and on a scene's picture: the solving move.
    {.name = "LostAndFoundBox", .segment = "lost-and-found-first", .step = "click h1_P11", .leadsTo = 11},
    {.name = "StreetFlowers", .segment = "street-flowers", .step = "click z2_F6", .leadsTo = 12},
    {.name = "StreetDoorLock", .segment = "street-door-handle", .step = "click z3_Target_lock", .leadsTo = 12},
    {.name = "ParkGate", .segment = "park-gate", .step = "use inventory_half_rose_1 on z1_Target_use_gas-jet",
     .leadsTo = 13},
    {.name = "FruitScales", .segment = "fruit-street", .step = "carry z1_f_pear to z1_Target_scales_up",
     .leadsTo = 15},
    {.name = "ShopButtons", .segment = "shop-first", .step = "click z1_b04", .leadsTo = 27},
    {.name = "ShopWings", .segment = "shop-first", .step = "click z2_Target_left_wing", .leadsTo = 27},
    {.name = "BombRoomDynamite", .segment = "bomb-room-blast", .step = "click z3_dynamite3", .leadsTo = 28},
    {.name = "BombRoomCode", .segment = "bomb-room-blast", .step = "click z3_Target_cod_4", .leadsTo = 28},
    {.name = "GardenField", .segment = "garden-field", .step = "click GAMEMENU_R_HINTSKIP_button", .leadsTo = 31},
    {.name = "KitchenFlaps", .segment = "kitchen", .step = "click z2_Target_flap3", .leadsTo = 38},
    // Returns: the move that starts them.
    {.name = "SuitcaseReturn", .segment = "suitcase", .step = "click p1_claw_hammer", .leadsTo = 13},
    {.name = "MemoryGameReturn", .segment = "memory-game", .step = "click take_minerals", .leadsTo = 17},
    {.name = "LockReturn", .segment = "lock-solve", .step = "click gas-jet", .leadsTo = 19},
    {.name = "MapPuzzleReturn", .segment = "map-puzzle", .step = "click p1_key", .leadsTo = 21},
    {.name = "CylindersReturn", .segment = "cylinders-crab", .step = "click p1_Target_corzina1", .leadsTo = 23},
    {.name = "DifferencesReturn", .segment = "differences", .step = "click belt", .leadsTo = 32},
    {.name = "BallGameReturn", .segment = "ball-game", .step = "click p1_propeller", .leadsTo = 34},
    {.name = "ShardRepairReturn", .segment = "explosion-repair",
     .step = "use inventory_chronometer_shard_5 on z2_Target_chrono", .leadsTo = 15},
    {.name = "BombRoomLeave", .segment = "bomb-room-blast", .step = "click Target_Back", .leadsTo = 27},
};

INSTANTIATE_TEST_SUITE_P(Sweep, EndsRunWhole, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<EndRow>& info) { return std::string(info.param.name); });

} // namespace EndsRunWholeCases
} // namespace SceneTest
