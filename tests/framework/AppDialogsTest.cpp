// The application's dialogs, message boxes, error log and web links.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "framework/AppTestSupport.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/fonts/FontData.h"
#include "platform/system/Trace.h"
#include "platform/window/Clipboard.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Shell.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace AppDialogsCases {

using Glim::Dialog;

// Records the button events the dialogs turn into application buttons.
class RecordingApp : public AppTest::TestApp {
public:
    // These overrides replace the base class handling, so a button or modal change leaves just its
    // line in m_events, in call order.
    void ButtonDown(int id) override { m_events.push_back("down " + std::to_string(id)); }
    void ButtonClicked(int id) override { m_events.push_back("clicked " + std::to_string(id)); }
    void ModalOpened() override { m_events.push_back("modal opened"); }
    void ModalClosed() override { m_events.push_back("modal closed"); }

    std::vector<std::string> m_events;
};

// A stock dialog that says when it is deleted.
class TrackedDialog : public Dialog {
public:
    // The flag is written by the destructor, so it must outlive the dialog.
    TrackedDialog(int id, bool modal, bool* deleted)
        : Dialog(id, modal, "Header", "Body", "", Glim::kDialogButtonsOkCancel), m_deleted(deleted)
    {
    }
    ~TrackedDialog() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

class AppDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size is set before Init, and the centring case computes its expected rectangle from
        // it.
        m_app.m_iWidth = 1024;
        m_app.m_iHeight = 768;
        m_app.m_bLoadingThreadDone = true;
        // Init returns a value when it fails. The fatal assertion then keeps the test body from
        // running on a half-built application.
        ASSERT_FALSE(m_app.Init().has_value());
        m_app.ShowMainWindow();
    }
    // The caller owns the result until AddDialog takes it over by move. A raw pointer needed later
    // is taken before the move, or fetched through GetDialog afterwards.
    std::unique_ptr<TrackedDialog> MakeDialog(int id, bool* deleted, bool modal = false)
    {
        return std::make_unique<TrackedDialog>(id, modal, deleted);
    }
    Glim::WidgetManager& Manager() { return *m_app.GetWidgetManager(); }

    // Declared first, so the fake clock is in place before the application is built and still
    // there while it is destroyed.
    Platform::ScopedFakeClock m_clock { AppTest::kStartNanoseconds };
    // Before the application: dialogs it still shows die with it.
    bool m_deleted[2] = {};
    RecordingApp m_app;
};

TEST_F(AppDialogs, ANewDialogUnderAShownIdReplacesItAndTheOldOneDiesAtTheNextUpdate)
{
    bool& firstDeleted = m_deleted[0];
    bool& secondDeleted = m_deleted[1];
    auto first = MakeDialog(4, &firstDeleted);
    Dialog* firstShown = first.get();
    m_app.AddDialog(std::move(first));
    auto second = MakeDialog(4, &secondDeleted);
    Dialog* secondShown = second.get();
    m_app.AddDialog(std::move(second));

    EXPECT_EQ(m_app.GetDialogCount(), 1);
    EXPECT_EQ(m_app.GetDialog(4), secondShown);
    EXPECT_FALSE(Manager().HasChild(firstShown));
    // The buttons are children of the manager, not of the dialog, so replacing the dialog has to
    // take them off too. Reading through firstShown is still valid because its deletion has not
    // run yet.
    EXPECT_FALSE(Manager().HasChild(firstShown->m_pFirstButton.get()));
    EXPECT_TRUE(Manager().HasChild(secondShown));
    // Deferred: the replacement may come from the old dialog's own handler.
    EXPECT_FALSE(firstDeleted);
    m_app.ProcessDeferredDeletes();
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);

    // ShowDialog replaces under the same id just as AddDialog does, and returns the dialog now
    // shown.
    Dialog* stock = m_app.ShowDialog(4, false, "Again", "", "", Glim::kDialogButtonsYesNo);
    m_app.ProcessDeferredDeletes();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(m_app.GetDialog(4), stock);
    EXPECT_EQ(stock->m_sHeader, "Again");
}

TEST_F(AppDialogs, ADialogWithoutWidthIsCentredAtAFifthOfTheHeight)
{
    bool& deleted = m_deleted[0];
    auto dialog = MakeDialog(1, &deleted);
    Dialog* shown = dialog.get();
    m_app.AddDialog(std::move(dialog));
    // Half the application width is 512, which centred leaves (1024 - 512) / 2 = 256 on the left.
    // The top is 768 / 5 = 153.6, cut to 153, and the height is what the dialog prefers at that
    // width.
    EXPECT_EQ(shown->GetRect(), Glim::Rect(256, 153, 512, shown->GetPreferredHeight(512)));
    // The buttons follow the dialog, in manager coordinates.
    EXPECT_EQ(static_cast<int>(shown->m_pFirstButton->m_fY), 153 + shown->m_iHeight - 24 - 24);

    // A dialog that already has a size when it is added keeps its rectangle; no centring takes
    // place.
    auto placed = MakeDialog(2, &deleted);
    placed->ResizeWithButtons(10, 20, 300, 120);
    Dialog* kept = placed.get();
    m_app.AddDialog(std::move(placed));
    EXPECT_EQ(kept->GetRect(), Glim::Rect(10, 20, 300, 120));
}

TEST_F(AppDialogs, RemovalByIdCountsAndIgnoresUnknownIds)
{
    m_app.AddDialog(MakeDialog(1, &m_deleted[0]));
    m_app.AddDialog(MakeDialog(2, &m_deleted[1]));
    EXPECT_TRUE(m_app.RemoveDialogById(1));
    EXPECT_EQ(m_app.GetDialogCount(), 1);
    // The list must agree with the lookup by id: a removal that updated just one of them would
    // still pass the count check.
    EXPECT_EQ(m_app.m_DialogList, std::list<Dialog*>({ m_app.GetDialog(2) }));
    EXPECT_FALSE(m_app.RemoveDialogById(1));
    EXPECT_FALSE(m_app.RemoveDialog(nullptr));
    EXPECT_EQ(m_app.GetDialogCount(), 1);
}

TEST_F(AppDialogs, RemovalWithoutDeleteHandsTheDialogBack)
{
    bool& deleted = m_deleted[0];
    m_app.AddDialog(MakeDialog(3, &deleted));
    Dialog* shown = m_app.GetDialog(3);
    // Receives ownership, so the dialog lives until the end of this test instead of going to the
    // deferred deletes.
    std::unique_ptr<Dialog> kept;
    EXPECT_TRUE(m_app.RemoveDialogWithOptions(3, false, false, &kept));
    EXPECT_EQ(kept.get(), shown);
    // Neither deleted nor taken off the screen: the caller asked for neither.
    EXPECT_TRUE(Manager().HasChild(shown));
    m_app.ProcessDeferredDeletes();
    EXPECT_FALSE(deleted);
    // The manager still points at the dialog, which dies with kept at the end of the test. Taking
    // it off first avoids a dangling child.
    Manager().RemoveChild(shown);
}

TEST_F(AppDialogs, AModalDialogHoldsItsLayerExactlyWhileItIsShown)
{
    bool& deleted = m_deleted[0];
    m_app.AddDialog(MakeDialog(9, &deleted, true));
    ASSERT_EQ(Manager().m_aModalLayers.size(), 1u);
    EXPECT_EQ(Manager().m_aModalLayers.back().m_pModalWidget, m_app.GetDialog(9));
    // The layer is given up by the removal itself: the checks below pass without running the
    // deferred deletes.
    m_app.RemoveDialogById(9);
    EXPECT_TRUE(Manager().m_aModalLayers.empty());
    EXPECT_EQ(m_app.m_events, (std::vector<std::string> { "modal opened", "modal closed" }));
}

TEST_F(AppDialogs, DialogButtonsReachTheApplicationWithTheDialogIdOffsets)
{
    // The application's number is an offset for the button plus the dialog id: 2000 + 5 = 2005 for
    // the first, 3000 + 7 = 3007 for the second. Down and clicked carry the same number, and a
    // button id the dialog does not know sends nothing.
    struct Case {
        int dialogId;
        int buttonId;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { 5, Glim::kDialogFirstButtonId, { "down 2005", "clicked 2005" } },
        { 7, Glim::kDialogSecondButtonId, { "down 3007", "clicked 3007" } },
        { 7, 999, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.dialogId << " button " << c.buttonId);
        // Drops the events of the previous round, whose dialog may be replaced by the next
        // ShowDialog under the same id, as with 7.
        m_app.m_events.clear();
        Dialog* dialog = m_app.ShowDialog(c.dialogId, false, "", "", "", Glim::kDialogButtonsOkCancel);
        // As the dialog's buttons report to it.
        dialog->ButtonDown(c.buttonId);
        dialog->ButtonClicked(c.buttonId);
        EXPECT_EQ(m_app.m_events, c.events);
    }
}

TEST_F(AppDialogs, WaitForResultWithRemovalHandsTheDialogBackToTheApplication)
{
    bool& deleted = m_deleted[0];
    m_app.AddDialog(MakeDialog(6, &deleted, true));
    Dialog* dialog = m_app.GetDialog(6);
    int frames = 0;
    // WaitForResult blocks while it runs frames, so the answer has to come from inside one. The
    // click falls on the second frame, which shows that the wait survives a frame without an
    // answer.
    m_app.m_onFrame = [&] {
        if (++frames == 2)
            dialog->ButtonClicked(Glim::kDialogSecondButtonId);
    };
    // Passing true also removes the dialog from the application before returning. The pointer
    // stays valid for the checks below because the deletion is deferred.
    EXPECT_EQ(dialog->WaitForResult(true), Glim::kDialogSecondButtonId);
    EXPECT_EQ(m_app.GetDialog(6), nullptr);
    EXPECT_FALSE(Manager().HasChild(dialog));
    EXPECT_TRUE(Manager().m_aModalLayers.empty());
    // Deleted by the loop, not under the caller's feet.
    EXPECT_FALSE(deleted);
    m_app.ProcessDeferredDeletes();
    EXPECT_TRUE(deleted);
}

// --- Message boxes ---

TEST_F(AppDialogs, AMessageBoxIsAnsweredByTheScriptAndLeavesNoStaleInput)
{
    std::vector<std::string> shown;
    // The handler stands in for the box on screen and notes what it was given. It captures locals
    // by reference, so the previous one is put back before the test ends.
    Platform::MessageBoxHandler previous = Platform::SetMessageBoxHandler(
        [&](void* owner, std::string_view text, std::string_view caption, unsigned flags) {
            shown.push_back(std::string(caption) + "|" + std::string(text) + "|" + std::to_string(flags) +
                            (owner == m_app.m_hWnd ? "|main window" : "|other owner"));
            return Platform::IDNO;
        });

    // A key and a mouse button held when the box comes up are released
    // while it is up, where the application cannot see it.
    class Pressable : public Glim::Widget {
    public:
        void MouseUp(int, int, int, int) override { ++m_releases; }
        int m_releases = 0;
    } pressed;
    pressed.Resize(0, 0, 50, 50);
    Manager().AddChild(&pressed);
    // The pointer is moved onto the widget before the press, so that the press lands there and the
    // widget captures the mouse.
    Manager().MouseMove(10, 10);
    Manager().MouseDown(10, 10, Glim::kClickLeft);
    ASSERT_EQ(Manager().m_pCaptureWidget, &pressed);
    // The key is marked as held directly in the manager's table; no key event is sent.
    Manager().m_aKeyDown[static_cast<unsigned char>('A')] = true;

    // The handler's answer is passed through unchanged, here and for the wide box.
    EXPECT_EQ(m_app.MessageBoxText("Save?", "Question", Platform::MB_YESNO), Platform::IDNO);
    EXPECT_EQ(m_app.MessageBoxWide(u"Caf\u00e9", u"Wide", Platform::MB_OK), Platform::IDNO);
    // The handler gets UTF-8 whichever call was used: the wide e acute arrives as the two bytes C3
    // A9. The flags appear as numbers, 4 for MB_YESNO and 0 for MB_OK.
    EXPECT_EQ(shown,
        (std::vector<std::string> { "Question|Save?|4|main window", "Wide|Caf\xc3\xa9|0|main window" }));
    EXPECT_FALSE(Manager().m_aKeyDown[static_cast<unsigned char>('A')]);
    EXPECT_EQ(Manager().m_pCaptureWidget, nullptr);
    EXPECT_EQ(Manager().m_iDownButtons, 0);
    // Exactly one release although two boxes were shown: the first already let go of the button,
    // so the second finds nothing held.
    EXPECT_EQ(pressed.m_releases, 1);

    // The manager holds a plain pointer to this local, so it has to be removed before the test
    // returns.
    Manager().RemoveChild(&pressed);
    Platform::SetMessageBoxHandler(previous);
}

TEST_F(AppDialogs, AFatalErrorBoxHasTheLocalisedCaptionAndTheErrorIcon)
{
    AppTest::ScopedMessageBoxCapture boxes;
    m_app.SetLocalizedString("FATAL_ERROR", u"ERREUR FATALE");
    m_app.FatalErrorBoxWide(u"Disk gone");
    // The capture joins caption and text with a colon. The caption is looked up under FATAL_ERROR;
    // the font case below, which sets no such string, gets the English words.
    EXPECT_EQ(boxes.m_boxes, (std::vector<std::string> { "ERREUR FATALE: Disk gone" }));
    EXPECT_EQ(boxes.m_flags, unsigned(Platform::MB_ICONERROR));
}

// A damaged font description is one box in the user's words, whatever
// loads it and however often: which file (as it lies on disk, '/' between
// folders) and what is wrong with it, here its picture; the same words on
// standard error once.
TEST_F(AppDialogs, ADamagedFontDescriptionIsToldOnceInOneBox)
{
    TestSupport::TempFolder folder;
    // The description names menu.png, which is never written, so loading fails on the picture and
    // not on the text.
    folder.Write("fonts/LANG0/Menu.txt", "CreateLayer Main;\nLayerSetImage Main 'menu.png';\nLayerSetHeight Main 4;\n");
    ASSERT_TRUE(Glim::GroupFileStore::Init(folder.ProgramPath()));
    AppTest::ScopedMessageBoxCapture boxes;
    Platform::ScopedTraceCapture trace;
    // Three requests for one file, differing in letter case. Telling them apart by the requested
    // name would give a second box for the upper-case spelling.
    for (const char* name : {"fonts\\LANG0\\menu.txt", "FONTS\\lang0\\MENU.TXT", "fonts\\LANG0\\menu.txt"}) {
        Glim::FontData data;
        EXPECT_FALSE(data.Load(&m_app, name)) << name;
    }
    const std::string sentence = "The font description fonts/LANG0/Menu.txt cannot be used: its picture "
                                 "fonts/LANG0/menu.png is missing. Its texts are not shown.";
    EXPECT_EQ(boxes.m_boxes, std::vector<std::string>{"FATAL ERROR: " + sentence});
    EXPECT_EQ(boxes.m_flags & Platform::MB_ICONERROR, unsigned(Platform::MB_ICONERROR));
    size_t told = 0;
    // Counts occurrences, resuming one character after the last hit. The newline in the search
    // text requires the sentence to end its line.
    for (size_t at = trace.Text().find(sentence + "\n"); at != std::string::npos;
         at = trace.Text().find(sentence + "\n", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << trace.Text();
    // The store is global and was set up on this test's temporary folder, so it is shut down
    // before the folder goes.
    Glim::GroupFileStore::Shutdown();
}

// Whether the log was already written in this run is state of the class, not of m_app. It is
// therefore reset before and after each case, or the first write of one would count for the next.
class AppErrorLog : public AppDialogs {
protected:
    void SetUp() override
    {
        AppDialogs::SetUp();
        Glim::GlimAppBase::RestartErrorLog();
        // Redirects the log into the temporary folder, where the cases can read it back.
        m_app.m_sErrorLogPath = m_folder.String() + "/ScrError.txt";
    }
    void TearDown() override { Glim::GlimAppBase::RestartErrorLog(); }

    TestSupport::TempFolder m_folder;
};

TEST_F(AppErrorLog, TheFirstLineOfARunEmptiesTheLogAndLaterOnesAppend)
{
    m_folder.Write("ScrError.txt", "left over from the last run\n");
    m_app.LogError("first");
    m_app.LogError("second");
    // A line is the text, the time as hh:mm:ss and a number, separated by spaces. Matching the
    // whole file also proves that the leftover line is gone.
    std::regex expected("first \\d\\d:\\d\\d:\\d\\d \\d+\nsecond \\d\\d:\\d\\d:\\d\\d \\d+\n");
    EXPECT_TRUE(std::regex_match(m_folder.Read("ScrError.txt"), expected)) << m_folder.Read("ScrError.txt");
}

TEST_F(AppErrorLog, ALogThatCannotBeOpenedStillSpendsTheFirstWrite)
{
    // The folder "missing" does not exist, so the open fails. The attempt still counts as the
    // first write, and the next line is appended after "kept" instead of emptying the file.
    m_app.m_sErrorLogPath = m_folder.String() + "/missing/ScrError.txt";
    m_app.LogError("lost");
    m_app.m_sErrorLogPath = m_folder.String() + "/ScrError.txt";
    m_folder.Write("ScrError.txt", "kept\n");
    m_app.LogError("appended");
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(m_folder.Read("ScrError.txt").rfind("kept\nappended ", 0), 0u);
}

TEST_F(AppErrorLog, InScreenSaverModeBoxesGoToTheLogInsteadOfTheScreen)
{
    AppTest::ScopedMessageBoxCapture boxes;
    m_app.m_bScreenSaverMode = true;
    // No question is put to anyone: the call returns 1 at once, even for a yes/no box. The text is
    // logged without the caption.
    EXPECT_EQ(m_app.MessageBoxText("narrow", "c", Platform::MB_YESNO), 1);
    EXPECT_EQ(m_app.MessageBoxWide(u"wide", u"c", Platform::MB_YESNO), 1);
    m_app.FatalErrorBoxWide(u"fatal");
    EXPECT_TRUE(boxes.m_boxes.empty());
    std::regex expected("narrow [0-9:]{8} \\d+\nwide [0-9:]{8} \\d+\nfatal [0-9:]{8} \\d+\n");
    EXPECT_TRUE(std::regex_match(m_folder.Read("ScrError.txt"), expected)) << m_folder.Read("ScrError.txt");
}

// Whatever the box held, in the code page or wide, the log reads as UTF-8.
TEST_F(AppErrorLog, TheLogHoldsUtf8)
{
    AppTest::ScopedMessageBoxCapture boxes;
    m_app.m_bScreenSaverMode = true;
    (void)m_app.MessageBoxText("Teodor\x92s caf\xe9", "c", Platform::MB_OK);  // code page 1252
    (void)m_app.MessageBoxWide(u"\u0414a", u"c", Platform::MB_OK);
    m_app.FatalErrorBoxWide(u"\u2014");
    // Byte 92 of the code page becomes E2 80 99 and E9 becomes C3 A9; U+0414 becomes D0 94 and
    // U+2014 becomes E2 80 94. The literal is split before "a" because a hex escape would
    // otherwise take that letter as a further digit.
    std::regex expected("Teodor\xe2\x80\x99s caf\xc3\xa9 [0-9:]{8} \\d+\n\xd0\x94" "a [0-9:]{8} \\d+\n"
                        "\xe2\x80\x94 [0-9:]{8} \\d+\n");
    EXPECT_TRUE(std::regex_match(m_folder.Read("ScrError.txt"), expected)) << m_folder.Read("ScrError.txt");
}

// --- Clipboard ---

TEST_F(AppDialogs, APlayedBackRunLeavesTheClipboardAlone)
{
    Platform::Clipboard& clipboard = m_app.GetWindowSystem()->GetClipboard();
    // The text is converted on the way in and back on the way out: E9 is stored as C3 A9 and read
    // back as E9.
    m_app.CopyToClipboard("Caf\xe9");  // code page 1252
    EXPECT_EQ(clipboard.GetText(), "Caf\xc3\xa9");
    EXPECT_EQ(m_app.GetClipboard(), "Caf\xe9");

    m_app.m_bPlayingDemo = true;
    m_app.CopyToClipboard("recorded");
    EXPECT_EQ(clipboard.GetText(), "Caf\xc3\xa9");
    // Reading is cut off as well: the result is empty although the system clipboard still holds
    // text.
    EXPECT_EQ(m_app.GetClipboard(), "");
}

// --- Web links ---

class AppOpenUrl : public AppDialogs {
protected:
    void SetUp() override
    {
        AppDialogs::SetUp();
        // Records the command line instead of starting a program, and reports success or failure
        // as m_launcherWorks says. It captures this, so TearDown must put the previous launcher
        // back before the fixture is destroyed.
        m_previous = Platform::SetProgramLauncher([this](const std::vector<std::string>& arguments) {
            m_launches.push_back(arguments);
            return m_launcherWorks;
        });
    }
    void TearDown() override { Platform::SetProgramLauncher(m_previous); }

    Platform::ProgramLauncher m_previous;
    std::vector<std::vector<std::string>> m_launches;
    bool m_launcherWorks = true;
};

TEST_F(AppOpenUrl, APendingUrlIsNotOpenedTwice)
{
    EXPECT_TRUE(m_app.OpenUrl("https://example.org/a b", true));
    // The same link is still pending, so the call succeeds without a second launch. Its false does
    // not undo the exit requested by the first call. The address goes to the launcher as one
    // argument, space included.
    EXPECT_TRUE(m_app.OpenUrl("https://example.org/a b", false));
    EXPECT_EQ(m_launches, (std::vector<std::vector<std::string>> { { "xdg-open", "https://example.org/a b" } }));
    EXPECT_TRUE(m_app.m_bUrlPending);
    EXPECT_TRUE(m_app.m_bExitAfterUrl);

    m_app.ClearPendingUrl();
    EXPECT_TRUE(m_app.OpenUrl("https://example.org/a b", false));
    EXPECT_EQ(m_launches.size(), 2u);
}

TEST_F(AppOpenUrl, ARefusedOrFailedOpenIsNotPending)
{
    // A file address is turned down before the launcher is asked, so there is no launch to record.
    EXPECT_FALSE(m_app.OpenUrl("file:///etc/passwd", false));
    EXPECT_TRUE(m_launches.empty());
    EXPECT_FALSE(m_app.m_bUrlPending);

    // Here the address is accepted but the launch fails, which must not leave a link waiting to be
    // settled.
    m_launcherWorks = false;
    EXPECT_FALSE(m_app.OpenUrl("http://example.org", false));
    EXPECT_FALSE(m_app.m_bUrlPending);
}

TEST_F(AppOpenUrl, APendingLinkIsSettledByTheTimerRun)
{
    // Timer messages every 100 ms; a link is settled only once the run of
    // timer messages is more than 5 s old.
    const struct {
        bool active;
        bool exitAfter;
        // The loop stops at the first tick without a pending link, so 8100 means it was still
        // pending at 8000 ms; staying in front extends the wait to 12100.
        int settledAfterMs;   // first tick at which the link is no longer pending
        bool shutDown;
    } cases[] = {
        { true, true, 12100, false },   // still in front: the browser never came
        { false, true, 8100, true },    // lost the focus: the link opened, leave
        { false, false, 8100, false },
    };
    for (const auto& c : cases) {
        // Without this, a link left pending under the same address would make OpenUrl succeed
        // without a new launch.
        m_app.ClearPendingUrl();
        ASSERT_TRUE(m_app.OpenUrl("https://example.org/more", c.exitAfter));
        m_app.m_bActive = c.active;
        m_app.m_bInMainLoop = true;
        int settled = -1;
        // The bound lies past the longest expected wait. A link that never settles leaves settled
        // at -1 and fails the comparison instead of looping forever.
        for (int ms = 100; ms <= 13000 && settled < 0; ms += 100) {
            // The clock moves before the message is queued, so the timer message is handled at the
            // time that ms stands for.
            m_clock->AdvanceMilliseconds(100);
            m_app.QueueMessage(Platform::WM_TIMER, 0, 0);
            m_app.ProcessQueuedInput();
            if (!m_app.m_bUrlPending)
                settled = ms;
        }
        EXPECT_EQ(settled, c.settledAfterMs) << c.active << c.exitAfter;
        EXPECT_EQ(m_app.m_bShutdown.load(), c.shutDown) << c.active << c.exitAfter;
        m_app.m_bActive = true;
        if (c.shutDown)
            break;
    }
}

} // namespace
