// The pointer a player moves, in the frame the game presents to the window:
// at the mouse, in the main menu, the street and its close-up, of the kind
// the screen asks for, with a held item (taken from the bar, or restored by
// a load) drawn under it and following it; in a window and full screen.
// With the custom cursor off the system pointer takes the kind's picture
// and the held item is still drawn at the mouse. On a wide screen the same
// holds over the side bars and across their edges, whatever the size, and
// an item held from the bar shows every row of its picture once.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "SegmentText.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameCursor.h"
#include "game/Options.h"
#include "game/SceneMembers.h"
#include "graphics/codecs/ImageLib.h"
#include "platform/display/Display.h"
#include "gameplay/ZoomScreenFrame.h"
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

// What the player sees of the pointer in the frames the game presents; the
// custom cursor on or off as the test's parameter says.
class PointerShown : public ScreenWalk<TScreen_02, kStreet> {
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

    virtual bool Custom() const = 0;
    // As the options' box leaves it: the profile read again whenever the
    // window is activated.
    void ChooseCursor()
    {
        m_app->m_bSSPresent = true;
        m_app->m_bTutorialStarted = false;
        m_app->m_TutorialWindow.SetEnabled(false);
        (void)Game::WriteProfileKey("CustomCursor", Custom() ? "1" : "0");
        m_app->m_bCustomCursors = Custom();
        m_app->m_bCustomCursorSetting = Custom();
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
        if (Custom()) {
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

class Pointer : public PointerShown, public ::testing::WithParamInterface<Mode> {
protected:
    bool Custom() const override { return GetParam().custom; }
    void Start()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(m_app->m_pMemoryDriver, nullptr);
        if (!GetParam().windowed) {
            m_app->SetWindowed(false);
            ASSERT_FALSE(m_app->m_bIsWindowedNow);
        }
        ChooseCursor();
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

// The pointer under a mouse the player leaves still while what lies under
// it comes, goes or stops being something to act on: the kind follows at
// once, as if the mouse had moved, and with nothing carried there is no
// carrying hand. Custom cursor, in a window.
class PointerUnderStillMouse : public PointerShown {
protected:
    static constexpr TGameState kSuitcase = 14;
    static constexpr TGameState kOffice = 11;

    bool Custom() const override { return true; }
    void Start()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        ChooseCursor();
    }
    // Walkthrough lines played in `state`, from where the game is.
    void PlayIn(TGameState state, const std::string& steps)
    {
        m_Scripts["still"] = "enter " + std::to_string(static_cast<int>(state)) + "\n" + steps;
        ASSERT_TRUE(PlayIsolated("still"));
    }
    // Nothing carried, the pointer of `kind` drawn at the mouse where it
    // stands, and the pointer of `stale` not drawn there.
    void ExpectStillPointer(int kind, int stale)
    {
        Frames(100);
        const int x = TGameCursor::GetMouseX();
        const int y = TGameCursor::GetMouseY();
        SCOPED_TRACE("mouse at " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), nullptr);
        EXPECT_EQ(m_app->m_Cursor.GetKind(), kind);
        EXPECT_TRUE(ShowsPointerAt(x, y));
        const char* name = GetPointerWidgetName(stale);
        ASSERT_NE(name, nullptr);
        hxWidget* old = Find(name);
        ASSERT_NE(old, nullptr);
        EXPECT_FALSE(ShowsPicture(Shown(), name, x - old->GetInt("PointerX"), y - old->GetInt("PointerY"),
                                  old->GetWidth(), old->GetHeight()))
            << name << " is drawn at the mouse";
    }
};

// The star opens the toolbox under the mouse: the claw hammer it uncovers
// there takes the hand at once.
TEST_F(PointerUnderStillMouse, TheHammerTheStarUncoversTakesTheHandAtOnce)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    PlayIn(kSuitcase,
           "given item inventory_star\n"
           "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
           "click p1_item_1\nclick p1_item_2\nclick p1_item_3\nclick p1_item_4\n"
           "click p1_diary\nwait anim screen\\screen_03_p1\\diary_open.xml\n"
           "click d_cl_letter\nwait anim screen\\screen_03_p1\\letter_open.xml\n"
           "click d_cl_letter\nwait anim screen\\screen_03_p1\\letter_took.xml\n"
           "click l_part_1\nclick l_part_2\nclick l_part_2\nclick l_part_2\nclick l_part_3\n"
           "click l_part_4\nclick l_part_4\nclick l_part_4\nclick l_part_5\nclick l_part_5\nclick l_part_5\n"
           "wait anim screen\\screen_03_p1\\letter_oll.xml\nclick Target_letter_oll\n"
           "wait anim screen\\screen_03_p1\\open.xml\n"
           "carry item_1 to o_pic_chb_1\nwait anim screen\\screen_03_p1\\note_item_1.xml\n"
           "carry item_2 to o_pic_chb_2\nwait anim screen\\screen_03_p1\\note_item_2.xml\n"
           "carry item_3 to o_pic_chb_3\nwait anim screen\\screen_03_p1\\note_item_3.xml\n"
           "use inventory_star on tools_close\n");
    ASSERT_FALSE(HasFatalFailure());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(CentreOf("p1_claw_hammer", x, y));
    ASSERT_EQ(x - hxScreenMarginX(), TGameCursor::GetMouseX());
    ASSERT_EQ(y, TGameCursor::GetMouseY());
    ExpectStillPointer(15, 1);
}

// The brush used on its place leaves no place to act on there, and none
// follows the mouse onto empty ground.
TEST_F(PointerUnderStillMouse, ThePlaceTheBrushWasUsedOnAsksForNothingAnyMore)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    PlayIn(kOffice, "given segment lost-and-found-first\ngiven item inventory_light_bulb\n"
                    "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                    "use inventory_light_bulb on h1_Target_use_bulb\n"
                    "carry h1_u_brush to h1_Target_u_brush\n");
    ASSERT_FALSE(HasFatalFailure());
    ExpectStillPointer(1, 2);
    MoveTo(TGameCursor::GetMouseX() + 150, TGameCursor::GetMouseY());
    ASSERT_FALSE(HasFatalFailure());
    ExpectStillPointer(1, 2);
}

// The glove lets go after the sixth flower, back into the bar or, at its
// last use, out of the game: over the emptied pots there is no hand.
class PointerAfterTheGlove : public PointerUnderStillMouse, public ::testing::WithParamInterface<bool> {};

TEST_P(PointerAfterTheGlove, TheEmptiedFlowerPotsShowNoHand)
{
    const bool lastUse = GetParam();
    Start();
    ASSERT_FALSE(HasFatalFailure());
    PlayIn(kStreet, std::string("given segment street-first\ngiven item inventory_leather_glove\n") +
                        (lastUse ? "given Screen_01.m_bLeatherGloveUsed = 1\n" : "") +
                        "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                        "click Target_zoom_2\nwait 1 s\n"
                        "use inventory_leather_glove on z2_F1\nwait anim screen\\screen_02\\zoom_2\\z2_F1.xml\n"
                        "click z2_F2\nwait anim screen\\screen_02\\zoom_2\\z2_F2.xml\n"
                        "click z2_F3\nwait anim screen\\screen_02\\zoom_2\\z2_F3.xml\n"
                        "click z2_F4\nwait anim screen\\screen_02\\zoom_2\\z2_F4.xml\n"
                        "click z2_F5\nwait anim screen\\screen_02\\zoom_2\\z2_F5.xml\n"
                        "click z2_F6\n");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_app->m_Inventory.HasItem("inventory_leather_glove"), !lastUse);
    ExpectStillPointer(1, 15);
    Play("wait anim screen\\screen_02\\zoom_2\\z2_F6.xml\n");
    ExpectStillPointer(1, 15);
}

INSTANTIATE_TEST_SUITE_P(Glove, PointerAfterTheGlove, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LastUse" : "KeptForThePlatform");
                         });

// A close-up opened by its entry under a mouse the player then leaves
// still: the pointer shows what lies under it once the close-up is open
// (its ground, a place to act on), the go-back pointer only where the click
// field around the close-up lies, never over the close-up itself, where a
// click closes nothing.
struct CloseUpRow {
    const char* name;
    TGameState state;
    const char* given;
    int closeUp;
    // What lies at the entry's centre once the close-up is open, and the
    // pointer's kind there.
    const char* under;
    int kind;
};

void PrintTo(const CloseUpRow& row, std::ostream* out)
{
    *out << row.name;
}

const CloseUpRow kCloseUps[] = {
    {"Street3", 12, "given segment street-first\n", 3, "z3_back", 1},
    {"Park2", 13, "given state Screen_03 m_iCurState=1\n", 2, "z2_Target_door", 2},
    {"Mill2", 21, "given state Screen_08 m_iCurState=1\n", 2, "z2_back", 1},
    {"Mill5", 21, "given state Screen_08 m_iCurState=1\n", 5, "z5_carpet", 2},
    {"Cellar3", 25, "given state Screen_10 m_iCurState=1\n", 3, "z3_Target_grinder", 2},
    // The entry lies beside the close-up: the field is under the mouse.
    {"Cellar1Beside", 25, "given state Screen_10 m_iCurState=1\n", 1, "global_zoom_frame_close_field2", 5},
};

class CloseUpUnderStillMouse : public PointerUnderStillMouse, public ::testing::WithParamInterface<CloseUpRow> {
protected:
    TScene& Current() { return *dynamic_cast<TScene*>(m_app->GetCurrentScreen()); }
    // The scene entered as the row gives it, the close-up's entry clicked
    // at its centre and the close-up open; the mouse stays there.
    void OpenUnderTheMouse()
    {
        const CloseUpRow& row = GetParam();
        Start();
        ASSERT_FALSE(HasFatalFailure());
        PlayIn(row.state, std::string(row.given) + "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
        ASSERT_FALSE(HasFatalFailure());
        const std::string entry = "Target_zoom_" + std::to_string(row.closeUp);
        int x = 0;
        int y = 0;
        CentreOfWidget(entry.c_str(), x, y);
        ASSERT_FALSE(HasFatalFailure());
        MoveTo(x, y);
        ASSERT_FALSE(HasFatalFailure());
        Click(entry);
        Frames(1000);
        ASSERT_TRUE(Current().IsZoomOpen(row.closeUp));
        ASSERT_FALSE(Current().Frame(row.closeUp)->IsAnimating());
    }
};

TEST_P(CloseUpUnderStillMouse, ThePointerShowsWhatLiesUnderIt)
{
    OpenUnderTheMouse();
    ASSERT_FALSE(HasFatalFailure());
    Glim::WidgetManager& tree = *m_app->GetWidgetManager();
    Glim::Widget* under = tree.FindWidgetAt(tree.m_iLastMouseX, tree.m_iLastMouseY, nullptr, nullptr);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->GetName(), GetParam().under);
    const int kind = GetParam().kind;
    ExpectStillPointer(kind, kind == 5 ? 1 : 5);
}

INSTANTIATE_TEST_SUITE_P(CloseUps, CloseUpUnderStillMouse, ::testing::ValuesIn(kCloseUps),
                         [](const ::testing::TestParamInfo<CloseUpRow>& info) { return std::string(info.param.name); });

// The close button grows under the mouse; clicked, it closes the close-up,
// and the close-up opened again by its entry shows it at its own size.
TEST_F(PointerUnderStillMouse, TheCloseButtonClickedShowsAtItsOwnSizeWhenTheCloseUpOpensAgain)
{
    constexpr TGameState kCellar = 25;
    Start();
    ASSERT_FALSE(HasFatalFailure());
    PlayIn(kCellar, "given state Screen_10 m_iCurState=1\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
    ASSERT_FALSE(HasFatalFailure());
    auto& cellar = *dynamic_cast<TScene*>(m_app->GetCurrentScreen());
    TZoomScreenFrame& frame = *m_app->m_pZoomFrame;
    hxWidget* button = Find(frame.m_sCloseButton.c_str());
    ASSERT_NE(button, nullptr);
    // The button's box with room for its grown look.
    FrameBox box = BoxOf(button);
    box = {box.left - 8, box.top - 8, box.width + 16, box.height + 16};
    int x = 0;
    int y = 0;
    CentreOfWidget("Target_zoom_3", x, y);
    ASSERT_FALSE(HasFatalFailure());
    auto open = [&] {
        MoveTo(x, y);
        Click("Target_zoom_3");
        Frames(1000);
        ASSERT_TRUE(cellar.IsZoomOpen(3));
    };
    auto look = [&] {
        const LoopsHeldStill still;
        Frames(20);
        return PresentedFrame(*m_app);
    };
    open();
    ASSERT_FALSE(HasFatalFailure());
    const PresentedFrame plain = look();
    ASSERT_TRUE(plain.Drawn());
    Hover(frame.m_sCloseButton);
    Frames(500);
    EXPECT_GT(PixelsChanged(plain, look(), box), 0) << "the button does not grow under the mouse";
    Click(frame.m_sCloseButton);
    Frames(1000);
    ASSERT_FALSE(cellar.IsZoomOpen(3));
    open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(PixelsChanged(plain, look(), box), 0) << "the button opens grown";
}

// The chronometer taken from its button stays on the pointer through the
// fast menu the menu button opens, as through a lost focus; sent home after
// Resume by a press on the plain scene where the mouse stands, it leaves no
// carrying hand there.
TEST_F(PointerUnderStillMouse, TheChronometerStaysThroughTheFastMenuAndGoneHomeLeavesNoHand)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    PlayIn(kStreet, "given chrono\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
                    "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\nclick newtask_back\nwait 2 s\n");
    ASSERT_FALSE(HasFatalFailure());
    Hover("GAMEMENU_L_SS_button");
    Frames(100);
    EXPECT_EQ(m_app->m_Cursor.GetKind(), 15);
    Click("GAMEMENU_L_SS_button");
    Frames(100);
    hxWidget* chronometer = m_app->m_Cursor.GetAttachedItem();
    ASSERT_NE(chronometer, nullptr);
    Click("GAMEMENU_menu_button");
    Frames(500);
    ASSERT_TRUE(g_pLayoutManager->IsPage("screen\\FastMenu\\layout.xml"));
    EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), chronometer) << "the fast menu sent the chronometer home";
    Click("FASTMENU_resume");
    Frames(500);
    ASSERT_FALSE(g_pLayoutManager->IsPage("screen\\FastMenu\\layout.xml"));
    EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), chronometer) << "Resume sent the chronometer home";
    ClickAt(TGameCursor::GetMouseX() + hxScreenMarginX(), TGameCursor::GetMouseY());
    ExpectStillPointer(1, 15);
}

// The wide set-ups: the 1024-wide picture between two bars that the side
// curtains fill, presented at the desktop's size (full screen, stretched
// unless the picture is as wide as the desktop) or in a window of the
// picture's size.
struct WideSetUp {
    const char* name;
    Platform::Size desktop;
    int width;
    bool fullScreen;
    bool custom;
};

std::string WideSetUpName(const ::testing::TestParamInfo<WideSetUp>& info)
{
    return std::string(info.param.name) + (info.param.custom ? "Custom" : "System");
}

class PointerInTheBars : public PointerShown, public ::testing::WithParamInterface<WideSetUp> {
protected:
    bool Custom() const override { return GetParam().custom; }
    void Start()
    {
        StartWalk({.width = GetParam().width, .desktop = GetParam().desktop, .fullScreen = GetParam().fullScreen});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(m_app->m_pMemoryDriver, nullptr);
        m_app->SetWindowed(!GetParam().fullScreen);
        ASSERT_EQ(m_app->m_bIsWindowedNow, !GetParam().fullScreen);
        ChooseCursor();
        ASSERT_GT(hxScreenMarginX(), 0);
    }
    // Wherever an inner pixel of `name`'s picture, drawn at (left, top) of
    // the picture, falls into a bar, the frame shows something else than
    // the curtain within two pixels of it: a stretched frame blends
    // neighbours, and the pointer pulses in scale. Fails when no such pixel
    // falls into a bar at all.
    ::testing::AssertionResult CoversTheBars(const Presented& shown, const std::string& name, int left, int top)
    {
        Glim::DDImage* picture = PictureOf(Find(name.c_str()));
        if (picture == nullptr)
            return ::testing::AssertionFailure() << name << " has no picture";
        std::string colour;
        Find("COULISSE_LEFT1")->GetProperty("Color", colour);
        const uint32_t curtain = static_cast<uint32_t>(std::strtoul(colour.c_str(), nullptr, 16)) | 0xFF000000u;
        const int margin = hxScreenMarginX();
        const int pw = picture->mWidth;
        const int ph = picture->mHeight;
        auto opaque = [&](int px, int py) {
            return px >= 0 && py >= 0 && px < pw && py < ph &&
                   picture->GetPixels()[static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(px)] >>
                           24 ==
                       0xFF;
        };
        int inBars = 0;
        for (int py = 0; py < ph; ++py) {
            for (int px = 0; px < pw; ++px) {
                if (!opaque(px, py) || !opaque(px - 1, py) || !opaque(px + 1, py) || !opaque(px, py - 1) ||
                    !opaque(px, py + 1))
                    continue;
                const int x = left + px + margin;
                const int y = top + py;
                if ((x >= margin && x < margin + 1024) || x < 0 || x >= m_app->m_iWidth || y < 0 || y >= 768)
                    continue;
                ++inBars;
                bool covered = false;
                for (int dy = -2; dy <= 2 && !covered; ++dy) {
                    for (int dx = -2; dx <= 2 && !covered; ++dx) {
                        const Platform::Point at = ClientOf(x + dx, y + dy);
                        covered = at.x >= 0 && at.y >= 0 && at.x < shown.size.width && at.y < shown.size.height &&
                                  !Near(shown.At(at.x, at.y), curtain);
                    }
                }
                if (!covered)
                    return ::testing::AssertionFailure() << "only the curtain shows where " << name << " lies at "
                                                         << x - margin << "," << y;
            }
        }
        if (inBars == 0)
            return ::testing::AssertionFailure() << name << " lies in no bar";
        return ::testing::AssertionSuccess();
    }
    // The pointer (and the held item) at the mouse: checked pixel for pixel
    // where the frame is shown at its own size, else by the bars it covers.
    void ExpectWholeAt(int x, int y)
    {
        MoveTo(x, y);
        ASSERT_FALSE(HasFatalFailure());
        const Presented shown = Shown();
        ASSERT_FALSE(shown.pixels.empty());
        SCOPED_TRACE("mouse at " + std::to_string(x) + "," + std::to_string(y));
        if (shown.size.width == m_app->m_iWidth && shown.size.height == m_app->m_iHeight) {
            EXPECT_TRUE(ShowsPointerAt(x, y));
            return;
        }
        TGameCursor& cursor = m_app->m_Cursor;
        hxWidget* held = cursor.GetAttachedItem();
        if (Custom()) {
            const char* name = GetPointerWidgetName(held != nullptr ? 15 : cursor.GetKind());
            ASSERT_NE(name, nullptr);
            hxWidget* pointer = Find(name);
            EXPECT_TRUE(CoversTheBars(shown, name, x - pointer->GetInt("PointerX"), y - pointer->GetInt("PointerY")));
        } else {
            EXPECT_NE(m_app->TestWindows().GetCursor(), Platform::SystemCursor::None);
        }
        if (held != nullptr) {
            Glim::DDImage* picture = PictureOf(held);
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(CoversTheBars(shown, held->GetName(), x - 56 + (112 - picture->mWidth) / 2,
                                      y - 52 + (105 - picture->mHeight) / 2));
        }
    }
};

TEST_P(PointerInTheBars, IsDrawnWholeOverBothBarsAndAcrossTheirEdges)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const int margin = hxScreenMarginX();
    m_app->SetState(STATE_MAIN_MENU, false);
    Frames(500);
    {
        SCOPED_TRACE("the main menu");
        // Inside each bar, and across each edge of the picture.
        for (const auto& [x, y] : {std::pair{-margin / 2, 300}, std::pair{-4, 420}, std::pair{1024 - 8, 200},
                                   std::pair{1024 + margin / 2 - 16, 560}})
            ExpectWholeAt(x, y);
    }
    {
        SCOPED_TRACE("an item held in the street");
        m_app->SetState(kStreet, false);
        Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
             "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\nclick newtask_back\nwait 2 s\n");
        ASSERT_FALSE(HasFatalFailure());
        Give("inventory_hour_hand");
        Play("click inventory_hour_hand\n");
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
        ExpectWholeAt(-margin / 2, 320);
        ExpectWholeAt(1024 + margin / 2, 380);
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wide, PointerInTheBars,
    ::testing::Values(WideSetUp{"FullScreen1360x768", {1360, 768}, 1280, true, true},
                      WideSetUp{"FullScreen1360x768", {1360, 768}, 1280, true, false},
                      WideSetUp{"FullScreen16by9", {1360, 768}, 1360, true, true},
                      WideSetUp{"FullScreen16by9", {1360, 768}, 1360, true, false},
                      WideSetUp{"FullScreen1920x1080", {1920, 1080}, 1280, true, true},
                      WideSetUp{"FullScreen1920x1080", {1920, 1080}, 1280, true, false},
                      WideSetUp{"WindowOn1920x1080", {1920, 1080}, 1280, false, true},
                      WideSetUp{"WindowOn1920x1080", {1920, 1080}, 1280, false, false}),
    WideSetUpName);

// What the pointer carries is drawn whole wherever the mouse takes it: the
// lever taken in the platform's close-up 2, an item taken from the bar and
// the chronometer (its glow and the lens around it), with the mouse inside
// the close-up, across its frame's left edge, outside it and over each side
// bar, in the frame that reaches the window.
class CarriedWhole : public PointerShown, public ::testing::WithParamInterface<WideSetUp> {
protected:
    // The system pointer: no hand drawn over what is carried.
    bool Custom() const override { return false; }
    void Start()
    {
        m_Options = {.width = GetParam().width, .desktop = GetParam().desktop, .fullScreen = GetParam().fullScreen};
        m_Scripts["prefix"] = LinesBefore(ReadSegmentText("platform-arrival"),
                                          "carry z2_railroad_lever_ani to z2_Target_railroad_lever");
        ASSERT_TRUE(PlayIsolated("prefix"));
        ChooseCursor();
        ASSERT_TRUE(GetSceneMember<bool>("Screen_01.m_bZoom2"));
        ASSERT_LT(m_app->m_pZoomFrame->m_iWidth, 1024);
        Frames(500);
    }
    // Walkthrough steps where the game is.
    void Here(const std::string& steps)
    {
        m_Scripts["here"] = "enter " + std::to_string(GameApp::GetState()) + "\n" + steps;
        ASSERT_TRUE(PlayIsolated("here"));
    }
    struct TPoint {
        const char* where;
        int x;
        int y;
    };
    // The mouse points of a row: the close-up's middle, its frame's left
    // edge, the scene left of the frame, and the middle of each side bar.
    std::vector<TPoint> Points()
    {
        const TZoomScreenFrame& frame = *m_app->m_pZoomFrame;
        const int margin = hxScreenMarginX();
        std::vector<TPoint> points = {{"inside the close-up", frame.m_iX + frame.m_iWidth / 2, frame.m_iY + frame.m_iHeight / 2},
                                      {"across its edge", frame.m_iX, frame.m_iY + frame.m_iHeight / 2},
                                      {"outside it", frame.m_iX / 2, frame.m_iY + frame.m_iHeight + 20}};
        if (margin > 0) {
            points.push_back({"over the left bar", -margin / 2, 300});
            points.push_back({"over the right bar", 1024 + margin / 2, 420});
        }
        return points;
    }
    // The carried widget's own picture at its place in the frame: each
    // point of a 5 x 5 grid over it that lies in a plain patch of the
    // picture (no edge of its label or border for a stretched frame to
    // blend) shows within a pixel of where it falls.
    ::testing::AssertionResult ShowsCarried(const Presented& shown)
    {
        hxWidget* held = m_app->m_Cursor.GetAttachedItem();
        Glim::DDImage* picture = PictureOf(held);
        if (picture == nullptr)
            return ::testing::AssertionFailure() << "nothing with a picture is carried";
        const int pw = picture->mWidth;
        const int ph = picture->mHeight;
        auto own = [&](int px, int py) {
            return picture->GetPixels()[static_cast<size_t>(std::clamp(py, 0, ph - 1)) * static_cast<size_t>(pw) +
                                        static_cast<size_t>(std::clamp(px, 0, pw - 1))] |
                   0xFF000000u;
        };
        const int left = static_cast<int>(held->GetLeft()) + (held->GetWidth() - pw) / 2;
        const int top = static_cast<int>(held->GetTop()) + (held->GetHeight() - ph) / 2;
        int plain = 0;
        for (int j = 0; j < 5; ++j) {
            for (int i = 0; i < 5; ++i) {
                const int px = (2 * i + 1) * pw / 10;
                const int py = (2 * j + 1) * ph / 10;
                bool patch = true;
                for (int d = -3; d <= 3 && patch; ++d)
                    patch = own(px + d, py) == own(px, py) && own(px, py + d) == own(px, py);
                if (!patch)
                    continue;
                ++plain;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        const Platform::Point at = ClientOf(left + px + hxScreenMarginX(), top + py);
                        const int x = at.x + dx;
                        const int y = at.y + dy;
                        found = x >= 0 && y >= 0 && x < shown.size.width && y < shown.size.height &&
                                Near(shown.At(x, y), own(px, py));
                    }
                }
                if (!found)
                    return ::testing::AssertionFailure() << "the frame lacks " << held->GetName() << " at "
                                                         << left + px << "," << top + py;
            }
        }
        if (plain < 8)
            return ::testing::AssertionFailure() << held->GetName() << " has too few plain points to look at";
        return ::testing::AssertionSuccess();
    }
    // The chronometer's glow and the lens around it (both translucent, the
    // lens a dark video): at four points of the lens's ring, between the
    // glow's edge and its own, and at 5 x 5 points over the glow, the frame
    // no longer shows what the same place showed with nothing carried. Over
    // a dark place the dark lens may look alike: one ring point may match,
    // and two of the glow's.
    ::testing::AssertionResult ShowsChronometer(const Presented& shown, const Presented& bare, int x, int y)
    {
        hxWidget* glow = m_app->m_Cursor.GetAttachedItem();
        if (glow == nullptr)
            return ::testing::AssertionFailure() << "nothing is carried";
        auto alike = [&](int px, int py) {
            const Platform::Point at = ClientOf(px + hxScreenMarginX(), py);
            return at.x >= 0 && at.y >= 0 && at.x < shown.size.width && at.y < shown.size.height &&
                   Near(shown.At(at.x, at.y), bare.At(at.x, at.y));
        };
        int ringAlike = 0;
        for (const auto& [dx, dy] : {std::pair{-50, 0}, std::pair{50, 0}, std::pair{0, -50}, std::pair{0, 50}})
            ringAlike += alike(x + dx, y + dy) ? 1 : 0;
        int glowAlike = 0;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 5; ++i)
                glowAlike += alike(static_cast<int>(glow->GetLeft()) + (2 * i + 1) * glow->GetWidth() / 10,
                                   static_cast<int>(glow->GetTop()) + (2 * j + 1) * glow->GetHeight() / 10)
                                 ? 1
                                 : 0;
        if (ringAlike > 1 || glowAlike > 2)
            return ::testing::AssertionFailure() << "the frame shows no chronometer at " << x << "," << y << ": "
                                                 << ringAlike << " of 4 points of the lens and " << glowAlike
                                                 << " of 25 of the glow as without it";
        return ::testing::AssertionSuccess();
    }
};

TEST_P(CarriedWhole, WhereverTheMouseTakesIt)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<TPoint> points = Points();
    Give("inventory_hour_hand");
    // What a click takes: the lever inside the close-up, an item in the bar.
    for (const char* taken : {"z2_railroad_lever_ani", "inventory_hour_hand"}) {
        SCOPED_TRACE(taken);
        Here(std::string("click ") + taken + "\n");
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
        for (const TPoint& point : points) {
            MoveTo(point.x, point.y);
            EXPECT_TRUE(ShowsCarried(Shown())) << point.where;
        }
        Here("drop\n");
    }
    {
        SCOPED_TRACE("the chronometer");
        const LoopsHeldStill still;
        std::vector<Presented> bare;
        for (const TPoint& point : points) {
            MoveTo(point.x, point.y);
            bare.push_back(Shown());
        }
        Here("click GAMEMENU_L_SS_button\n");
        ASSERT_NE(m_app->m_Cursor.GetAttachedItem(), nullptr);
        for (size_t i = 0; i < points.size(); ++i) {
            MoveTo(points[i].x, points[i].y);
            const Presented shown = Shown();
            EXPECT_TRUE(ShowsChronometer(shown, bare[i], points[i].x, points[i].y)) << points[i].where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CarriedWhole,
                         ::testing::Values(WideSetUp{"Window1024x768", {1024, 768}, 1024, false, true},
                                           WideSetUp{"FullScreen1360x768", {1360, 768}, 1360, true, true},
                                           WideSetUp{"FullScreen1920x1080", {1920, 1080}, 1280, true, true}),
                         [](const ::testing::TestParamInfo<WideSetUp>& info) { return std::string(info.param.name); });

// An item carried from the bar shows every row of its picture once, in
// order, at the rows it covers, whatever the screen: in the frame that
// reaches the window, its box reads as the same picture drawn whole, one
// to one, where the carried picture lies. The key drawn 84 rows high in
// the 112 x 105 box of the pointer lies half a row below a whole row, so
// each row of the screen meets the picture where two of its rows touch.
class CarriedRows : public PointerShown, public ::testing::WithParamInterface<WideSetUp> {
protected:
    // The system pointer: no hand drawn over the item.
    bool Custom() const override { return false; }
    void Start()
    {
        StartWalk({.width = GetParam().width, .desktop = GetParam().desktop, .fullScreen = GetParam().fullScreen});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(m_app->m_pMemoryDriver, nullptr);
        m_app->SetWindowed(!GetParam().fullScreen);
        ASSERT_EQ(m_app->m_bIsWindowedNow, !GetParam().fullScreen);
        ChooseCursor();
        m_app->SetState(kStreet, false);
        Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
             "skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\nwait 2 s\nclick newtask_back\nwait 2 s\n");
    }
    // The frame that reaches the window with the carried widget's picture
    // drawn whole, one to one, from the first row and column the carried
    // picture covers (the first pixel centres it holds); then the widget
    // as the pointer left it. Drawn and presented whole.
    Presented PictureDrawnWhole(hxWidget* held)
    {
        Glim::DDImage* picture = PictureOf(held);
        const float scale = held->GetFloat("Scale");
        const float left = held->GetFloat("Left");
        const float top = held->GetFloat("Top");
        const int width = held->GetWidth();
        const int height = held->GetHeight();
        auto first = [scale](float from, int extent) {
            return std::ceil(from + static_cast<float>(extent) * (1.0f - scale) / 2 - 0.5f);
        };
        held->SetFloat("Scale", 1.0f, 0);
        held->SetInt("Width", picture->mWidth, 0);
        held->SetInt("Height", picture->mHeight, 0);
        held->SetFloat("Left", first(left, width), 0);
        held->SetFloat("Top", first(top, height), 0);
        const ShownFrame whole(*m_app);
        const Presented drawn = Shown();
        held->SetFloat("Scale", scale, 0);
        held->SetInt("Width", width, 0);
        held->SetInt("Height", height, 0);
        held->SetFloat("Left", left, 0);
        held->SetFloat("Top", top, 0);
        m_app->m_pWidgetManager->MarkEverythingDirty();
        return drawn;
    }
    // The window's rows over the carried widget's box, and a row around it,
    // against the picture drawn whole: each row shows what the same row
    // shows there. The first rows that differ are named with the row of the
    // picture drawn whole each shows instead, if any.
    ::testing::AssertionResult ShowsEveryRowOnce(const Presented& shown, const Presented& whole, hxWidget* held)
    {
        if (shown.size.width != whole.size.width || shown.size.height != whole.size.height)
            return ::testing::AssertionFailure() << "the window changed its size";
        const int margin = hxScreenMarginX();
        const int left = static_cast<int>(held->GetLeft());
        const int top = static_cast<int>(held->GetTop());
        const Platform::Point from = ClientOf(left + margin - 1, top - 1);
        const Platform::Point to = ClientOf(left + margin + held->GetWidth() + 1, top + held->GetHeight() + 1);
        const int x0 = std::max(from.x, 0);
        const int x1 = std::min(to.x, shown.size.width - 1);
        const int y0 = std::max(from.y, 0);
        const int y1 = std::min(to.y, shown.size.height - 1);
        auto same = [&](int y, int yWhole) {
            for (int x = x0; x <= x1; ++x)
                if (!Near(shown.At(x, y), whole.At(x, yWhole)))
                    return false;
            return true;
        };
        std::string wrong;
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            if (same(y, y) || ++count > 4)
                continue;
            int instead = -1;
            for (int other = y0; other <= y1 && instead < 0; ++other)
                instead = same(y, other) ? other : -1;
            wrong += " row " + std::to_string(y) + " shows " +
                     (instead >= 0 ? "its row " + std::to_string(instead) : std::string("none of its rows")) + ";";
        }
        if (count == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << held->GetName() << " at " << left << "," << top << ": " << count
                                             << " of the window rows " << y0 << " to " << y1
                                             << " differ from the picture drawn whole:" << wrong;
    }
};

TEST_P(CarriedRows, AnItemFromTheBarShowsEveryRowOfItsPictureOnce)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    Give("inventory_key");
    Play("click inventory_key\n");
    hxWidget* held = m_app->m_Cursor.GetAttachedItem();
    ASSERT_NE(held, nullptr);
    ASSERT_NE(PictureOf(held), nullptr);
    for (const auto& [x, y] : {std::pair{400, 300}, std::pair{713, 461}}) {
        MoveTo(x, y);
        ASSERT_FALSE(HasFatalFailure());
        const LoopsHeldStill still;
        Frames(20);
        const Presented shown = Shown();
        EXPECT_TRUE(ShowsEveryRowOnce(shown, PictureDrawnWhole(held), held)) << "mouse at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, CarriedRows,
                         ::testing::Values(WideSetUp{"FullScreen1024x768", {1024, 768}, 1024, true, false},
                                           WideSetUp{"FullScreen1360x768", {1360, 768}, 1280, true, false},
                                           WideSetUp{"FullScreen16by9", {1360, 768}, 1360, true, false},
                                           WideSetUp{"FullScreen1920x1080", {1920, 1080}, 1280, true, false},
                                           WideSetUp{"WindowOn1920x1080", {1920, 1080}, 1280, false, false}),
                         [](const ::testing::TestParamInfo<WideSetUp>& info) { return std::string(info.param.name); });

} // namespace PointerCases
} // namespace SceneTest
