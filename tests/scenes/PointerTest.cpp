// The pointer a player moves, in the frame the game presents to the window:
// at the mouse, in the main menu, the street and its close-up, of the kind
// the screen asks for, with a held item (taken from the bar, or restored by
// a load) drawn under it and following it; in a window and full screen.
// With the custom cursor off the system pointer takes the kind's picture
// and the held item is still drawn at the mouse.

#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameCursor.h"
#include "game/Options.h"
#include "graphics/codecs/ImageLib.h"
#include "platform/display/Display.h"
#include "scenes/Screen_02.h"

namespace SceneTest {
namespace PointerCases {

constexpr TGameState kStreet = 12;

struct Mode {
    bool windowed;
    bool custom;
};

std::string ModeName(const ::testing::TestParamInfo<Mode>& info)
{
    return std::string(info.param.windowed ? "Window" : "FullScreen") + (info.param.custom ? "Custom" : "System");
}

class Pointer : public ScreenWalk<TScreen_02, kStreet>, public ::testing::WithParamInterface<Mode> {
protected:
    struct Presented {
        Platform::Size size;
        std::vector<uint32_t> pixels;
        uint32_t At(int x, int y) const
        {
            return pixels[static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)] |
                   0xFF000000u;
        }
    };

    void Start()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        m_app->m_bTutorialStarted = false;
        m_app->m_TutorialWindow.SetEnabled(false);
        ASSERT_NE(m_app->m_pMemoryDriver, nullptr);
        if (!GetParam().windowed) {
            m_app->SetWindowed(false);
            ASSERT_FALSE(m_app->m_bIsWindowedNow);
        }
        // As the options' box leaves it: the profile read again whenever
        // the window is activated.
        (void)Game::WriteProfileKey("CustomCursor", GetParam().custom ? "1" : "0");
        m_app->m_bCustomCursors = GetParam().custom;
        m_app->m_bCustomCursorSetting = GetParam().custom;
    }
    // Loop turns as the program runs them: updates, the per-frame update,
    // the draw and the present.
    void Frames(uint64_t milliseconds)
    {
        m_app->m_bDraw = true;
        Run(milliseconds);
        m_app->m_bDraw = false;
    }
    // The mouse moved through the window system to a point of the picture.
    void MoveTo(int x, int y)
    {
        m_app->TestWindows().MouseMove(m_app->MainWindow(), ClientOf(x + hxScreenMarginX(), y));
        Frames(100);
        ASSERT_EQ(TGameCursor::GetMouseX(), x);
        ASSERT_EQ(TGameCursor::GetMouseY(), y);
    }
    Presented Shown() const
    {
        return {m_app->m_pMemoryDriver->PresentedSize(), m_app->m_pMemoryDriver->PresentedPixels()};
    }
    static Glim::DDImage* PictureOf(hxWidget* widget)
    {
        std::string image;
        if (widget != nullptr)
            widget->GetProperty("Image", image);
        return image.empty() ? nullptr : g_pImageCache->GetImage(image);
    }
    // The picture of `name` shows in the presented frame in the box of
    // `width` x `height` at (left, top) of the picture. A shape on a clear
    // ground (the pointers) is found by its every opaque pixel, each within
    // two pixels of its place, since the pointer pulses in scale; a picture
    // with a ground of its own (a held item) by points of its plain ground,
    // clear of its label, its border and the pointer drawn over it.
    ::testing::AssertionResult ShowsPicture(const Presented& shown, const std::string& name, int left, int top,
                                            int width, int height)
    {
        Glim::DDImage* picture = PictureOf(Find(name.c_str()));
        if (picture == nullptr)
            return ::testing::AssertionFailure() << name << " has no picture";
        const int pw = picture->mWidth;
        const int ph = picture->mHeight;
        auto own = [&](int px, int py) {
            return picture->GetPixels()[static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px)];
        };
        auto shows = [&](int px, int py, int reach) {
            const uint32_t colour = own(px, py) | 0xFF000000u;
            const int x = left + px * width / pw;
            const int y = top + py * height / ph;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const Platform::Point at = ClientOf(x + dx + hxScreenMarginX(), y + dy);
                    if (at.x >= 0 && at.y >= 0 && at.x < shown.size.width && at.y < shown.size.height &&
                        Near(shown.At(at.x, at.y), colour))
                        return true;
                }
            }
            return false;
        };
        auto missing = [&](int px, int py) {
            char colour[16];
            std::snprintf(colour, sizeof colour, "%08X", own(px, py) | 0xFF000000u);
            return ::testing::AssertionFailure() << "the frame lacks " << colour << " of " << name << " at "
                                                 << left + px * width / pw << "," << top + py * height / ph;
        };
        if (own(0, 0) >> 24 == 0) {
            int opaque = 0;
            for (int py = 0; py < ph; ++py) {
                for (int px = 0; px < pw; ++px) {
                    if (own(px, py) >> 24 != 0xFF)
                        continue;
                    ++opaque;
                    if (!shows(px, py, 2))
                        return missing(px, py);
                }
            }
            if (opaque < 8)
                return ::testing::AssertionFailure() << name << " has no shape to find";
            return ::testing::AssertionSuccess();
        }
        static constexpr float kPoints[][2] = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}};
        for (const auto& point : kPoints) {
            const int px = static_cast<int>(point[0] * static_cast<float>(pw));
            const int py = static_cast<int>(point[1] * static_cast<float>(ph));
            if (!shows(px, py, 0))
                return missing(px, py);
        }
        // Its frame's corners, where a picture drawn at another size misses.
        for (const auto& [px, py] : {std::pair{0, 0}, std::pair{pw - 1, 0}, std::pair{0, ph - 1}, std::pair{pw - 1, ph - 1}}) {
            if (!shows(px, py, 1))
                return missing(px, py);
        }
        return ::testing::AssertionSuccess();
    }
    // What the player sees at the mouse: with the custom cursor the
    // pointer widget of the kind (the hand while an item is held) at its
    // hot spot; else the system pointer with the kind's picture. A held
    // item is drawn centred on the mouse in both modes.
    ::testing::AssertionResult ShowsPointerAt(int x, int y)
    {
        const Presented shown = Shown();
        if (shown.pixels.empty())
            return ::testing::AssertionFailure() << "nothing presented";
        TGameCursor& cursor = m_app->m_Cursor;
        hxWidget* held = cursor.GetAttachedItem();
        const int kind = held != nullptr ? 15 : cursor.GetKind();
        if (GetParam().custom) {
            const char* name = GetPointerWidgetName(kind);
            if (name == nullptr)
                return ::testing::AssertionFailure() << "kind " << kind << " has no pointer";
            hxWidget* widget = Find(name);
            if (widget == nullptr)
                return ::testing::AssertionFailure() << "no " << name;
            if (::testing::AssertionResult drawn =
                    ShowsPicture(shown, name, x - widget->GetInt("PointerX"), y - widget->GetInt("PointerY"),
                                 widget->GetWidth(), widget->GetHeight());
                !drawn)
                return drawn;
            if (m_app->TestWindows().GetCursor() != Platform::SystemCursor::None ||
                m_app->TestWindows().GetCursorImage() != nullptr)
                return ::testing::AssertionFailure() << "the system pointer shows beside " << name;
        } else {
            const int resource = GetPointerResource(kind);
            const Platform::PixelImage* image = m_app->TestWindows().GetCursorImage();
            if (resource == kStandardArrow) {
                if (image != nullptr || m_app->TestWindows().GetCursor() != Platform::SystemCursor::Arrow)
                    return ::testing::AssertionFailure() << "kind " << kind << " shows no arrow";
            } else {
                std::unique_ptr<ImageLib::Image> own =
                    ImageLib::GetImage("cursors\\" + std::to_string(resource) + ".png", true);
                if (own == nullptr || image == nullptr ||
                    image->pixels != std::vector<uint32_t>(own->GetBits(), own->GetBits() + own->GetPixelCount()))
                    return ::testing::AssertionFailure() << "kind " << kind << " shows not picture " << resource;
            }
            if (const char* name = GetPointerWidgetName(kind); name != nullptr && Visible(name))
                return ::testing::AssertionFailure() << name << " is drawn beside the system pointer";
        }
        if (held != nullptr) {
            // Its hot spot is the centre of the 112 x 105 box a held item
            // gets; the picture keeps its own size, centred in the box.
            Glim::DDImage* picture = PictureOf(held);
            if (picture == nullptr)
                return ::testing::AssertionFailure() << held->GetName() << " has no picture";
            if (::testing::AssertionResult drawn =
                    ShowsPicture(shown, held->GetName(), x - 56 + (112 - picture->mWidth) / 2,
                                 y - 52 + (105 - picture->mHeight) / 2, picture->mWidth, picture->mHeight);
                !drawn)
                return drawn;
        }
        return ::testing::AssertionSuccess();
    }
    void ExpectPointerAt(int x, int y)
    {
        MoveTo(x, y);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(ShowsPointerAt(x, y)) << "mouse at " << x << "," << y << ", kind " << m_app->m_Cursor.GetKind();
    }
    // The centre of a widget of the picture.
    void CentreOfWidget(const char* name, int& x, int& y)
    {
        ASSERT_TRUE(CentreOf(name, x, y));
        x -= hxScreenMarginX();
    }
};

TEST_P(Pointer, StandsAtTheMouseOnEveryScreenWithTheHeldItem)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("the main menu");
        m_app->SetState(STATE_MAIN_MENU, false);
        Frames(500);
        ExpectPointerAt(300, 300);
        ExpectPointerAt(700, 500);
    }
    {
        SCOPED_TRACE("the street");
        m_app->SetState(kStreet, false);
        Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
             "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\nclick newtask_back\nwait 2 s\n");
        ASSERT_FALSE(HasFatalFailure());
        ExpectPointerAt(300, 300);
        int x = 0;
        int y = 0;
        CentreOfWidget("Target_zoom_1", x, y);
        ExpectPointerAt(x, y);
        // The close-up target asks for the zoom pointer.
        EXPECT_EQ(m_app->m_Cursor.GetKind(), 14);
    }
    {
        SCOPED_TRACE("the close-up");
        Play("click Target_zoom_1\nwait 1 s\n");
        ASSERT_TRUE(Scene().m_bZoom1);
        ExpectPointerAt(400, 300);
        ExpectPointerAt(600, 420);
        Play("close-zoom\nwait 1 s\n");
    }
    {
        SCOPED_TRACE("an item taken from the bar");
        Give("inventory_hour_hand");
        Play("click inventory_hour_hand\n");
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
        ExpectPointerAt(300, 250);
        ExpectPointerAt(650, 400);
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
    }
    {
        SCOPED_TRACE("an item restored from a save");
        const std::string path = m_home.String() + "/held.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        // The bar, the held item with it, fades in over 0.8 s after a load.
        Frames(1000);
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
        ExpectPointerAt(350, 200);
        ExpectPointerAt(600, 450);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Pointer,
                         ::testing::Values(Mode{true, true}, Mode{false, true}, Mode{true, false}, Mode{false, false}),
                         ModeName);

} // namespace PointerCases
} // namespace SceneTest
