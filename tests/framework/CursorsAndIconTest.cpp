// Cursors by name (the program's cursor pictures, the system's cursors, an
// unknown name) and the window icon reaching every main window, on the
// scripted window system.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "graphics/codecs/ImageFileTestSupport.h"
#include "graphics/codecs/ImageLib.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

using Platform::SystemCursor;

namespace CursorsAndIconCases {

using namespace AppTest;

// Selects cursors by name and gives windows an icon, then reads back from the scripted window
// system what is shown. A program cursor is registered with a name, a picture path and a hot spot,
// and its picture comes from the group file store, which the fixture opens on a temporary folder
// after the application has started. Names without a usable picture are tried as system cursors,
// and unknown ones change nothing. The same four pixels serve as cursor and icon, so one
// comparison shows that colours and alpha arrive unchanged.
const ImageFileTest::Pixels kPicture = {0xFF102030u, 0x80405060u, 0x00708090u, 0xFFA0B0C0u};

class CursorFixture : public AppFixture {
protected:
    void SetUp() override
    {
        InitApp();
        // Written with a forward slash, while the tests register the path with a backslash; the
        // lookup has to treat both as the same file.
        m_folder.Write("cursors/hand.png", ImageFileTest::MakePng(ImageFileTest::RgbaPng(2, 2, kPicture)));
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void TearDown() override
    {
        // The store closes before the application is torn down, and the folder, being a member, is
        // deleted only after both.
        Glim::GroupFileStore::Shutdown();
        AppFixture::TearDown();
    }
    Platform::TestWindowSystem& Windows() { return *m_app.m_windows; }

    TestSupport::TempFolder m_folder;
};

TEST_F(CursorFixture, AProgramCursorShowsItsPictureWithItsHotSpot)
{
    m_app.AddCursorResource("HandCursor", "cursors\\hand.png", 1, 0);
    // Registered as HandCursor and asked for in lower case: the lookup ignores case.
    Glim::SetCursorByName("handcursor");
    const Platform::PixelImage* shown = Windows().GetCursorImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width, 2);
    EXPECT_EQ(shown->pixels, kPicture);
    EXPECT_EQ(Windows().GetCursorHotSpot(), (Platform::Point{1, 0}));

    // A later entry of the same name replaces the picture's hot spot.
    m_app.AddCursorResource("HANDCURSOR", "cursors\\hand.png", 0, 1);
    // The second entry differs from the first only in case, so it counts as the same name, and the
    // hot spot moves from (1, 0) to (0, 1).
    Glim::SetCursorByName("HandCursor");
    EXPECT_EQ(Windows().GetCursorHotSpot(), (Platform::Point{0, 1}));
}

struct SystemNameCase {
    const char* name;
    SystemCursor cursor;
};

TEST_F(CursorFixture, SystemNamesAndNumbersMapToTheSystemCursors)
{
    // Names match in either case, and a number works with or without '#': "#32649" gives the same
    // hand as "idc_hand".
    const SystemNameCase cases[] = {
        {"IDC_ARROW", SystemCursor::Arrow},     {"idc_hand", SystemCursor::Hand},
        {"IDC_IBEAM", SystemCursor::IBeam},     {"IDC_WAIT", SystemCursor::Wait},
        {"IDC_SIZEALL", SystemCursor::SizeAll}, {"IDC_SIZENWSE", SystemCursor::SizeNWSE},
        {"IDC_SIZENESW", SystemCursor::SizeNESW}, {"IDC_SIZEWE", SystemCursor::SizeWE},
        {"IDC_SIZENS", SystemCursor::SizeNS},   {"IDC_NO", SystemCursor::No},
        {"#32649", SystemCursor::Hand},         {"32645", SystemCursor::SizeNS},
    };
    m_app.AddCursorResource("picture", "cursors\\hand.png", 0, 0);
    for (const SystemNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the picture up again for each case, so that the null image further down proves that
        // the system cursor took it away.
        Glim::SetCursorByName("picture");
        ASSERT_NE(Windows().GetCursorImage(), nullptr);
        Glim::SetCursorByName(c.name);
        EXPECT_EQ(Windows().GetCursor(), c.cursor);
        EXPECT_EQ(Windows().GetCursorImage(), nullptr);

        // No case expects the crosshair, so a cursor left over from the call above cannot pass for
        // the result of this one.
        Windows().SetCursor(SystemCursor::Crosshair);
        m_app.SetSystemCursorByName(c.name);
        EXPECT_EQ(Windows().GetCursor(), c.cursor);
    }
}

TEST_F(CursorFixture, AProgramCursorWithoutItsPictureFallsBackToTheSystemName)
{
    // The name is both a program cursor and a system one; as the picture file does not exist, the
    // system meaning is used.
    m_app.AddCursorResource("IDC_WAIT", "cursors\\missing.png", 0, 0);
    Glim::SetCursorByName("IDC_WAIT");
    EXPECT_EQ(Windows().GetCursor(), SystemCursor::Wait);
    EXPECT_EQ(Windows().GetCursorImage(), nullptr);
}

TEST_F(CursorFixture, SetSystemCursorByNameIgnoresProgramCursors)
{
    // Here the picture does exist, yet this call goes straight to the system cursors and shows no
    // image.
    m_app.AddCursorResource("IDC_HAND", "cursors\\hand.png", 0, 0);
    m_app.SetSystemCursorByName("IDC_HAND");
    EXPECT_EQ(Windows().GetCursor(), SystemCursor::Hand);
    EXPECT_EQ(Windows().GetCursorImage(), nullptr);
}

TEST_F(CursorFixture, AnUnknownNameLeavesTheCursorAndIsTraced)
{
    // Includes a '#' without digits and a number too large for 32 bits, which must not wrap round
    // to a valid cursor.
    const char* unknown[] = {"IDC_CROSSBOW", "", "#", "32650", "#99999999999"};
    m_app.AddCursorResource("picture", "cursors\\hand.png", 0, 0);
    for (const char* name : unknown) {
        SCOPED_TRACE(name);
        // Starts from the hand rather than the arrow, so a silent fall back to the arrow would be
        // noticed.
        Windows().SetCursor(SystemCursor::Hand);
        // A new capture for each name, so a message about an earlier name cannot satisfy the
        // search.
        Platform::ScopedTraceCapture trace;
        Glim::SetCursorByName(name);
        m_app.SetSystemCursorByName(name);
        EXPECT_EQ(Windows().GetCursor(), SystemCursor::Hand);
        EXPECT_NE(trace.Text().find("No cursor is named"), std::string::npos) << trace.Text();

        // The same check with a picture showing: an unknown name must not remove it either.
        Glim::SetCursorByName("picture");
        Glim::SetCursorByName(name);
        EXPECT_NE(Windows().GetCursorImage(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// The window icon

class IconApp : public TestApp {
public:
    std::unique_ptr<ImageLib::Image> LoadWindowIcon() override
    {
        ++m_iconRequests;
        std::unique_ptr<ImageLib::Image> icon = ImageLib::Image::Create(2, 2);
        // Copies without a bounds check, so the image's 2 x 2 size has to match the four pixels of
        // kPicture.
        std::copy(kPicture.begin(), kPicture.end(), icon->GetBits());
        return icon;
    }
    int m_iconRequests = 0;
};

TEST(WindowIcon, EveryMainWindowShowsTheApplicationsIcon)
{
    Platform::ScopedFakeClock clock{kStartNanoseconds};
    IconApp app;
    ASSERT_FALSE(app.Init().has_value());
    const Platform::PixelImage* icon = app.m_windows->GetIcon(*app.GetMainWindow());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 2);
    EXPECT_EQ(icon->height, 2);
    EXPECT_EQ(icon->pixels, kPicture);

    // A change of mode makes a new window, which gets the icon too.
    app.SetWindowed(false);
    ASSERT_NE(app.GetMainWindow(), nullptr);
    ASSERT_EQ(app.GetMainWindow()->GetKind(), Platform::WindowKind::FullScreen);
    // Asked for again because the earlier pointer belongs to the window that the mode change
    // replaced.
    icon = app.m_windows->GetIcon(*app.GetMainWindow());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixels, kPicture);
    // Two windows but one request: the icon is loaded once and kept for later windows.
    EXPECT_EQ(app.m_iconRequests, 1);
}

TEST(WindowIcon, WithoutAnIconTheWindowHasNone)
{
    Platform::ScopedFakeClock clock{kStartNanoseconds};
    TestApp app;
    ASSERT_FALSE(app.Init().has_value());
    // Having no icon is no error: Init succeeds and the window simply reports null.
    EXPECT_EQ(app.m_windows->GetIcon(*app.GetMainWindow()), nullptr);
}

}  // namespace
