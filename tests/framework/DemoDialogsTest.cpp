// The playback dialogs "Jump To Time" and "Marker List": what the player's
// input through the window does to the jump target and to the stored text,
// and that the recording stands still while a dialog is up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/AppTestSupport.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/Registry.h"
#include "platform/window/WindowMessages.h"
#include "support/TempFolder.h"

namespace DemoDialogsCases {

using Platform::RegistryRoot;
using Button = Platform::TestWindowSystem::Button;
using Lines = std::vector<std::string>;

constexpr auto HKCU = RegistryRoot::CurrentUser;
constexpr int kTotal = 100000;  // updates in the recording
constexpr int kNow = 5000;      // updates played so far
constexpr int kUntouched = 777; // a jump target no dialog action gives

// Each frame drawn while a dialog is up runs the next step, as the player
// acting on what is shown. A dialog that outlasts the steps for long is a
// failure, and the application shuts down so that the test ends.
class DialogApp : public AppTest::TestApp {
public:
    bool DrawFrame() override
    {
        if (!m_steps.empty()) {
            std::function<void()> step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
        } else if (++m_idleFrames == 100) {
            ADD_FAILURE() << "the dialog is still up";
            Shutdown();
        }
        return TestApp::DrawFrame();
    }

    std::deque<std::function<void()>> m_steps;
    int m_idleFrames = 0;
};

// The dialog keeps the player's text in the registry store, in the test's
// folder from before the application is made until after it is gone: the
// application writes its settings as it ends.
class ConfigHome {
public:
    explicit ConfigHome(const std::string& folder)
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_saved = old;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHome()
    {
        if (m_saved)
            setenv("XDG_CONFIG_HOME", m_saved->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

private:
    std::optional<std::string> m_saved;
};

class DemoDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.m_iWidth = 800;
        m_app.m_iHeight = 600;
        m_app.m_bLoadingThreadDone = true;
        ASSERT_FALSE(m_app.Init().has_value());
        m_app.ShowMainWindow();
        m_app.m_iDemoTotalUpdates = kTotal;
        m_app.m_iUpdateCount = kNow;
        m_app.m_iDemoJumpTarget = kUntouched;
    }

    Platform::Window& Window() { return *m_app.GetMainWindow(); }
    Platform::TestWindowSystem& Input() { return *m_app.m_windows; }
    void Type(const std::string& text) { Input().Text(Window(), text); }
    void Press(int key)
    {
        Input().Key(Window(), key, true);
        Input().Key(Window(), key, false);
    }
    void Click(Glim::Point at, int times = 1)
    {
        Input().MouseMove(Window(), { at.mX, at.mY });
        for (int i = 0; i < times; ++i) {
            Input().MouseButton(Window(), Button::Left, true, { at.mX, at.mY });
            Input().MouseButton(Window(), Button::Left, false, { at.mX, at.mY });
        }
    }
    // The middle of a widget, in window points (the window shows the
    // logical screen one to one).
    static Glim::Point Middle(const Glim::Widget& widget)
    {
        Glim::Point at = widget.GetAbsolutePosition();
        return { at.mX + widget.m_iWidth / 2, at.mY + widget.m_iHeight / 2 };
    }
    // Runs `step` on the next frame of the dialog.
    void Then(std::function<void()> step) { m_app.m_steps.push_back(std::move(step)); }

    template <typename T>
    T* Find()
    {
        if (m_app.m_pDemoDialog == nullptr)
            return nullptr;
        for (Glim::Widget* child : m_app.m_pDemoDialog->GetChildren()) {
            if (T* found = dynamic_cast<T*>(child))
                return found;
        }
        return nullptr;
    }
    Glim::EditWidget& Field()
    {
        Glim::EditWidget* field = Find<Glim::EditWidget>();
        EXPECT_NE(field, nullptr);
        return *field;
    }
    Glim::ListWidget& List()
    {
        Glim::ListWidget* list = Find<Glim::ListWidget>();
        EXPECT_NE(list, nullptr);
        return *list;
    }

    std::unique_ptr<Platform::Registry> Store() { return Platform::Registry::Open(); }
    std::optional<Platform::RegistryValue> StoredJumpTime(const char* key = "SOFTWARE\\Velmora")
    {
        return Store()->ReadValue(HKCU, key, "DemoJumpTime");
    }
    std::string StoreFile() { return m_folder.Read("Lanternfold/registry.txt"); }

    TestSupport::TempFolder m_folder;
    ConfigHome m_configHome { m_folder.String() };
    Platform::ScopedFakeClock m_clock { AppTest::kStartNanoseconds };
    DialogApp m_app;
};

// --- Jump To Time ---

TEST_F(DemoDialogs, TheTypedTimeSetsTheTargetThatFarBeforeTheEnd)
{
    struct Case {
        const char* text;
        bool byButton;  // Ok clicked, else Enter in the field
        int target;
    };
    // With the 10 ms period a second is 100 updates, and one more second
    // is taken off so that the jump lands before the moment asked for.
    const Case cases[] = {
        { "2:00", false, kTotal - 121 * 100 },
        { "1:30", true, kTotal - 91 * 100 },
        { "90", false, kTotal - 91 * 100 },
        { "1:0:5", false, kTotal - 3606 * 100 },
        { "", false, kTotal - 100 },
        { "soon", true, kTotal - 100 },
        { " 7s:x", false, kTotal - 421 * 100 },  // each field read as atoi reads it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"' << (c.byButton ? " Ok" : " Enter"));
        m_app.m_iDemoJumpTarget = kUntouched;
        Type(c.text);
        if (c.byButton)
            Then([&] { Click(Middle(*m_app.m_pDemoDialog->m_pFirstButton)); });
        else
            Press(Platform::VK_RETURN);
        EXPECT_EQ(m_app.ShowJumpToTimeDialog(), 0);
        EXPECT_EQ(m_app.m_iDemoJumpTarget, c.target);
        EXPECT_EQ(m_app.m_pDemoDialog, nullptr);
        EXPECT_EQ(m_app.GetDialogCount(), 0);
        EXPECT_TRUE(m_app.GetWidgetManager()->m_aModalLayers.empty());
    }
}

TEST_F(DemoDialogs, AnAbsurdTimeJumpsNowhereAhead)
{
    // Far more seconds than any count holds: the sums must neither wrap nor
    // land ahead of the playback.
    Type("99999999999999999999:99999999999999999999");
    Press(Platform::VK_RETURN);
    m_app.ShowJumpToTimeDialog();
    EXPECT_LT(m_app.m_iDemoJumpTarget, 0);
}

TEST_F(DemoDialogs, CancelAndEscapeJumpNowhereAndStoreNothing)
{
    m_app.m_sRegistryKey = "Velmora";
    ASSERT_TRUE(Store()->CreateKey(HKCU, "SOFTWARE\\Velmora"));
    const std::string before = StoreFile();
    for (bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        Type("2:00");
        if (escape)
            Press(Platform::VK_ESCAPE);
        else
            Then([&] { Click(Middle(*m_app.m_pDemoDialog->m_pSecondButton)); });
        EXPECT_EQ(m_app.ShowJumpToTimeDialog(), 0);
        EXPECT_EQ(m_app.m_iDemoJumpTarget, kUntouched);
        EXPECT_EQ(m_app.m_pDemoDialog, nullptr);
        EXPECT_EQ(StoreFile(), before);
    }
}

TEST_F(DemoDialogs, ClosingTheWindowEndsTheDialogWithoutAJump)
{
    Type("2:00");
    Input().UserClose(Window());
    EXPECT_EQ(m_app.ShowJumpToTimeDialog(), 0);
    EXPECT_TRUE(m_app.m_bShutdown);
    EXPECT_EQ(m_app.m_iDemoJumpTarget, kUntouched);
    EXPECT_EQ(m_app.m_pDemoDialog, nullptr);
}

TEST_F(DemoDialogs, TheTextIsStoredUnderAnExistingKeyAndOfferedAllSelectedNextTime)
{
    m_app.m_sRegistryKey = "Velmora\\";  // the trailing separator is dropped

    // The key is not there: the jump happens, but nothing is stored and no
    // key is made.
    Type("1:30");
    Press(Platform::VK_RETURN);
    m_app.ShowJumpToTimeDialog();
    EXPECT_EQ(m_app.m_iDemoJumpTarget, kTotal - 91 * 100);
    EXPECT_FALSE(Store()->KeyExists(HKCU, "SOFTWARE\\Velmora"));

    ASSERT_TRUE(Store()->CreateKey(HKCU, "SOFTWARE\\Velmora"));
    Type("2:00");
    Press(Platform::VK_RETURN);
    m_app.ShowJumpToTimeDialog();
    std::optional<Platform::RegistryValue> stored = StoredJumpTime();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, Platform::REG_SZ);
    EXPECT_EQ(stored->data, (std::vector<uint8_t> { '2', ':', '0', '0', 0 }));

    // Offered again, all selected, so that typing replaces it.
    Then([&] {
        EXPECT_EQ(Field().m_sText, "2:00");
        EXPECT_TRUE(Field().HasSelection());
        EXPECT_EQ(std::min(Field().m_iAnchor, Field().m_iCursor), 0);
        EXPECT_EQ(std::max(Field().m_iAnchor, Field().m_iCursor), 4);
        Type("45");
        Press(Platform::VK_RETURN);
    });
    m_app.ShowJumpToTimeDialog();
    EXPECT_EQ(m_app.m_iDemoJumpTarget, kTotal - 46 * 100);
    EXPECT_EQ(Store()->ReadString(HKCU, "SOFTWARE\\Velmora", "DemoJumpTime"), "45");
}

TEST_F(DemoDialogs, WithTheEmptyKeyTheTextIsNeitherReadNorWritten)
{
    // Where the empty key would point: directly under SOFTWARE.
    ASSERT_TRUE(Store()->WriteString(HKCU, "SOFTWARE", "DemoJumpTime", "5:00"));
    const std::string before = StoreFile();
    Then([&] {
        EXPECT_EQ(Field().m_sText, "");
        Type("1:30");
        Press(Platform::VK_RETURN);
    });
    m_app.ShowJumpToTimeDialog();
    EXPECT_EQ(m_app.m_iDemoJumpTarget, kTotal - 91 * 100);
    EXPECT_EQ(StoreFile(), before);
}

TEST_F(DemoDialogs, OnlyAStoredTextWithinTheLimitIsOffered)
{
    m_app.m_sRegistryKey = "Velmora";
    struct Case {
        size_t length;  // bytes with the terminator
        bool offered;
    };
    for (const Case c : { Case { 1000, true }, Case { 1001, false } }) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length - 1, '1');
        ASSERT_TRUE(Store()->WriteString(HKCU, "SOFTWARE\\Velmora", "DemoJumpTime", text));
        Then([&] {
            EXPECT_EQ(Field().m_sText, c.offered ? text : "");
            Press(Platform::VK_ESCAPE);
        });
        m_app.ShowJumpToTimeDialog();
    }
}

// --- Marker List ---

TEST_F(DemoDialogs, TheMarkerListShowsTheMarkersAheadWithTheTimeLeft)
{
    const int total = 1000000;
    m_app.m_iDemoTotalUpdates = total;
    const std::string longName(300, 'n');
    m_app.m_DemoMarkers = {
        { "start", 1000 },             // played already
        { "boss", kNow },              // being played
        { "door", kNow + 1 },          // 9949990 ms before the end
        { "far", total - 3723 * 100 }, // 1 h 2 min 3 s
        { "end", total },
        { longName, total - 100 },
    };
    Lines lines;
    Then([&] {
        lines = List().m_aLines;
        Press(Platform::VK_ESCAPE);
    });
    EXPECT_EQ(m_app.ShowMarkerListDialog(), 0);
    EXPECT_EQ(lines, (Lines { "door (02:45:49)", "far (01:02:03)", "end (00:00:00)", longName + " (00:00:01)" }));
    EXPECT_EQ(m_app.m_iDemoJumpTarget, kUntouched);
    EXPECT_EQ(m_app.m_pDemoDialog, nullptr);
}

TEST_F(DemoDialogs, OnlyADoubleClickOnAMarkerJumpsToIt)
{
    m_app.m_DemoMarkers = { { "early", 2000 }, { "door", 6000 }, { "boss", 9000 } };
    struct Case {
        const char* name;
        int clicks;      // on the second row listed
        bool closeAfter; // the Close button afterwards
        int target;
    };
    const Case cases[] = {
        { "double-click", 2, false, 9000 },
        { "single click", 1, true, kUntouched },
        { "Close", 0, true, kUntouched },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.m_iDemoJumpTarget = kUntouched;
        Then([&] {
            Glim::ListWidget& list = List();
            Glim::Point row = list.GetAbsolutePosition();
            row.mX += list.m_iWidth / 2;
            row.mY += 4 + list.GetRowHeight() * 3 / 2;  // below the top margin, in the second row
            if (c.clicks > 0)
                Click(row, c.clicks);
        });
        Then([&] {
            if (c.clicks == 1) {
                EXPECT_EQ(List().m_iSelected, 1);
            }
            if (c.closeAfter)
                Click(Middle(*m_app.m_pDemoDialog->m_pFirstButton));
        });
        EXPECT_EQ(m_app.ShowMarkerListDialog(), 0);
        EXPECT_EQ(m_app.m_iDemoJumpTarget, c.target);
        EXPECT_EQ(m_app.m_pDemoDialog, nullptr);
        m_app.m_steps.clear();
    }
}

TEST_F(DemoDialogs, TheWheelScrollsALongMarkerListNoFurtherThanItsLastPage)
{
    for (int i = 1; i <= 60; ++i)
        m_app.m_DemoMarkers.push_back({ "marker " + std::to_string(i), kNow + i * 100 });
    double page = 0;
    std::vector<double> positions;
    auto wheel = [&](int notches) {
        Then([&, notches] {
            positions.push_back(List().m_dPosition);
            page = List().m_dPageSize;
            Input().MouseWheel(Window(), notches);
        });
    };
    wheel(-1);
    wheel(-1);
    wheel(1);
    for (int i = 0; i < 20; ++i)
        wheel(-1);
    Then([&] {
        positions.push_back(List().m_dPosition);
        Press(Platform::VK_ESCAPE);
    });
    m_app.ShowMarkerListDialog();
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_GT(page, 1.0);
    ASSERT_LT(page, 60.0);
    EXPECT_EQ(positions[0], 0.0);
    EXPECT_EQ(positions[1], 5.0);
    EXPECT_EQ(positions[2], 10.0);
    EXPECT_EQ(positions[3], 5.0);
    EXPECT_DOUBLE_EQ(positions.back(), 60.0 - page);
}

// --- Both ---

TEST_F(DemoDialogs, TheRecordingStandsStillWhileADialogIsUp)
{
    for (bool markerList : { false, true }) {
        SCOPED_TRACE(markerList ? "Marker List" : "Jump To Time");
        m_app.m_trace.clear();
        const uint64_t start = m_clock->NowNanoseconds();
        for (int i = 0; i < 30; ++i) {
            Then([&] {
                ASSERT_NE(m_app.m_pDemoDialog, nullptr);
                EXPECT_EQ(m_app.GetWidgetManager()->m_aModalLayers.size(), 1u);
            });
        }
        Then([&] { Press(Platform::VK_ESCAPE); });
        if (markerList)
            m_app.ShowMarkerListDialog();
        else
            m_app.ShowJumpToTimeDialog();
        EXPECT_EQ(m_app.m_iUpdateCount, kNow);
        EXPECT_EQ(m_app.m_trace.find('U'), std::string::npos) << m_app.m_trace;
        EXPECT_GE(m_clock->NowNanoseconds() - start, 30u * 10u * 1000000u);

        // The time the dialog was up is not owed: the loop does not catch
        // up on it in a burst of updates before it next sleeps.
        m_app.m_trace.clear();
        m_app.RunUntilSleep();
        EXPECT_LE(std::count(m_app.m_trace.begin(), m_app.m_trace.end(), 'U'), 1) << m_app.m_trace;
        m_app.m_iUpdateCount = kNow;
    }
}

TEST_F(DemoDialogs, APendingDialogIsShownOnceFromTheLoop)
{
    struct Case {
        int pending;
        const char* caption;  // none: nothing is shown
    };
    const Case cases[] = { { 1, "Jump To Time" }, { 2, "Marker List" }, { 0, nullptr }, { 3, nullptr } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        std::vector<std::string> shown;
        Then([&] {
            shown.push_back(m_app.m_pDemoDialog->m_sHeader);
            Press(Platform::VK_ESCAPE);
        });
        m_app.m_iPendingDemoDialog = c.pending;
        m_app.ShowPendingDemoDialog();
        EXPECT_EQ(m_app.m_iPendingDemoDialog, 0);
        EXPECT_EQ(shown, c.caption ? std::vector<std::string> { c.caption } : std::vector<std::string> {});
        m_app.m_steps.clear();
    }
}

TEST_F(DemoDialogs, DuringPlaybackTheDialogTakesTheLiveInput)
{
    // Playback drops live input and takes some typed characters as its own
    // keys ('0' jumps to the end); neither may happen to the dialog's input.
    m_app.m_bPlayingDemo = true;
    Type("1:30");
    Press(Platform::VK_RETURN);
    m_app.ShowJumpToTimeDialog();
    EXPECT_EQ(m_app.m_iDemoJumpTarget, kTotal - 91 * 100);
    EXPECT_EQ(m_app.m_iUpdateCount, kNow);
}

}  // namespace
