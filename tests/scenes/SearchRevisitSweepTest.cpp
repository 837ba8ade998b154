// Every search of the story (the lost-and-found office's two, the
// workshop's four pictures, the toys search with its two-part finds),
// played by its segment: after each object found, the screen is left by
// its way back and entered again by the way into it, as a player would.
// Back there, nothing found is drawn again, nor the halves of a toy already
// joined, and the list shows every entry as found as it is.
//
// Where the screen lets no one out just then (a reward's box over it), the
// object is found and the play goes on.

#include <ostream>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "SegmentText.h"
#include "WalkthroughHarness.h"
#include "game/GameApp.h"
#include "gameplay/HiddenObjectsList.h"
#include "scenes/Scene.h"

namespace SceneTest {
namespace SearchRevisitSweepCases {

constexpr const char* kGrey = "0x9f50515e";

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

int FoundInstances(const THiddenObjectGame& scene)
{
    int found = 0;
    for (const t_hidden_object& entry : scene.m_HiddenObjects)
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i)
            found += entry.instances[i].bFound ? 1 : 0;
    return found;
}

class SearchRevisited : public WalkFixture {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        m_AfterFind = [this] { return AfterFind(); };
        m_AfterStep = [this](const std::string&) { return AfterFind(); };
    }

    template <class Done>
    bool WaitFor(Done done, int frames = 1500)
    {
        for (int i = 0; i < frames && !done(); ++i)
            Step(1);
        return done();
    }
    // The widget shows and answers a click at its centre, once an opening
    // on the screen (its cut-scene) has been skipped as a player skips it.
    bool Reach(const std::string& widget, int& x, int& y)
    {
        return WaitFor([&] {
            for (const char* skip : {"TrailerSkip", "TrailerSkipBtn", "INTRO2_skip"}) {
                int sx = 0;
                int sy = 0;
                if (CentreOf(skip, sx, sy))
                    ClickAt(sx, sy);
            }
            return static_cast<bool>(CentreOf(widget, x, y));
        });
    }

    ::testing::AssertionResult AfterFind()
    {
        auto* scene = dynamic_cast<TScene*>(m_app->GetCurrentScreen());
        if (scene == nullptr)
            return ::testing::AssertionSuccess();
        WaitFor([&] { return !scene->IsFoundAnimationPending(); });
        const int found = FoundInstances(*scene);
        const TGameState state = GameApp::GetState();
        if (state != m_iState || found <= m_iFound) {
            m_iState = state;
            m_iFound = found;
            return ::testing::AssertionSuccess();
        }
        m_iFound = found;
        int x = 0;
        int y = 0;
        if (!CentreOf("Target_Back", x, y)) {
            ++m_iKeptIn;
            return ::testing::AssertionSuccess();
        }
        const std::string where = scene->SceneName() + " after " + std::to_string(found) + " found";
        ClickAt(x, y);
        if (!WaitFor([&] { return GameApp::GetState() != state; }))
            return ::testing::AssertionFailure() << where << ": its way back leads nowhere";
        const TGameState reached = GameApp::GetState();
        TScene* there = dynamic_cast<TScene*>(m_app->GetSceneOfState(reached));
        const char* entry = there != nullptr ? there->ExitWidgetTo(state) : nullptr;
        if (entry == nullptr)
            return ::testing::AssertionFailure() << where << ": state " << reached << " has no way back in";
        if (!Reach(entry, x, y))
            return ::testing::AssertionFailure() << where << ": " << entry << " cannot be clicked in state " << reached;
        ClickAt(x, y);
        if (!WaitFor([&] { return GameApp::GetState() == state; }))
            return ::testing::AssertionFailure() << where << ": " << entry << " does not lead back in";
        Step(100);
        ++m_iRevisits;
        return StaysFound(*scene, where);
    }

    ::testing::AssertionResult StaysFound(TScene& scene, const std::string& where)
    {
        MoveMouseTo(1010, 10);
        Step(2);
        const PresentedFrame shown(*m_app);
        for (const t_hidden_object& entry : scene.m_HiddenObjects) {
            for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i) {
                const t_hidden_object::Instance& instance = entry.instances[i];
                if (instance.bFound && PicturePoints(shown, Find(instance.widget.c_str())) > 2)
                    return ::testing::AssertionFailure() << where << ": " << instance.widget << " is drawn again";
                // A two-part find: the halves of a joined whole.
                const std::string& name = instance.widget;
                if (name.size() < 4 || name.compare(name.size() - 4, 4, "_oll") != 0)
                    continue;
                const std::string stem = name.substr(0, name.size() - 4);
                for (const char* half : {"_01", "_02"}) {
                    const std::string widget = stem + half;
                    if (Find(widget.c_str()) != nullptr && !scene.IsTarget(widget) &&
                        PicturePoints(shown, Find(widget.c_str())) > 2)
                        return ::testing::AssertionFailure() << where << ": the joined half " << widget << " is drawn again";
                }
            }
        }
        THiddenObjectsList& list = m_app->m_HiddenObjectsList;
        for (int line = 1; line <= list.GetUsedCount(); ++line) {
            const THiddenObjectsList::Entry& entry = list.GetEntry(line);
            if (entry.name.empty() || entry.name[0] == '*')
                continue;
            const int found = scene.CountFoundInstances(entry.name);
            if (entry.found != found)
                return ::testing::AssertionFailure()
                       << where << ": the list counts " << entry.found << " of " << entry.name << " found, not " << found;
            std::string colour;
            if (hxWidget* widget = list.GetLineWidget(line); widget != nullptr && found >= entry.count) {
                widget->GetProperty("Color", colour);
                if (Lowered(colour) != kGrey)
                    return ::testing::AssertionFailure() << where << ": " << entry.name << " is not greyed";
            }
        }
        for (const auto& [name, picture] : m_app->m_HiddenObjectsListPic.GetEntries())
            if (picture.found >= picture.count && Visible(picture.widget.c_str()))
                return ::testing::AssertionFailure() << where << ": the picture of " << name << " shows";
        return ::testing::AssertionSuccess();
    }

    TGameState m_iState = 0;
    int m_iFound = 0;
    int m_iRevisits = 0;
    int m_iKeptIn = 0;
};

struct TSearchRow {
    const char* segment;
    // What the story has done by then on the way back in, which the
    // segment alone does not give: the office's door unlocked (the
    // platform's arrival), the workshop's door handle.
    const char* wayIn;
};

void PrintTo(const TSearchRow& row, std::ostream* out)
{
    *out << row.segment;
}

const TSearchRow kRows[] = {
    {"lost-and-found-first", "given segment platform-arrival\n"},
    {"lost-and-found-second", "given segment platform-arrival\n"},
    {"workshop-handback", "given Screen_06.m_bDoorHandleClicked = 1\n"},
    {"toys-search", ""},
};

class SearchRevisitedRow : public SearchRevisited, public ::testing::WithParamInterface<TSearchRow> {};

TEST_P(SearchRevisitedRow, NothingFoundComesBack)
{
    m_Scripts["search"] = std::string(GetParam().wayIn) + ReadSegmentText(GetParam().segment);
    ASSERT_TRUE(PlayIsolated("search"));
    RecordProperty("revisits", m_iRevisits);
    RecordProperty("kept in", m_iKeptIn);
    EXPECT_GT(m_iRevisits, 0);
}

INSTANTIATE_TEST_SUITE_P(Sweep, SearchRevisitedRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TSearchRow>& info) {
                             return SegmentTestName(info.param.segment);
                         });

} // namespace SearchRevisitSweepCases
} // namespace SceneTest
