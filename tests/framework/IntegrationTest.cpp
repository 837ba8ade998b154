// The whole start-up and loop on the real SDL2 backends, headless (the dummy
// video driver): input pushed as SDL events reaches the widget tree as the
// window procedure and the queue route it, and the frame SDL shows is the
// display's draw surface.
//
// This is the one test that talks to SDL directly: it plays the part of the
// system, which is what the platform layer hides from everyone else.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/Graphics.h"
#include "platform/system/Clock.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"
#include "storage/TextConversion.h"

namespace IntegrationCases {

// 10^12 nanoseconds, so the fake clock starts at 1000 seconds rather than at zero.
constexpr uint64_t kStartNanoseconds = 1000ull * 1000000ull * 1000ull;

// Sets an environment variable for the length of a scope and puts the earlier state back at the
// end. Only the pointer to the name is kept, so the name has to outlive the object; the string
// literals used below do.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string because the storage getenv points to may change
        // with the setenv call that follows. A null result leaves the optional empty, which keeps
        // "was not set" apart from "was set to an empty string".
        if (const char* previous = std::getenv(name))
            m_previous = previous;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        // A variable that did not exist before is removed again instead of being left behind with
        // a value.
        if (m_previous)
            setenv(m_name, m_previous->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

// Fills itself with two colours and logs what reaches it, in its own
// coordinates.
class PaintedWidget : public Glim::Widget {
public:
    PaintedWidget()
    {
        // The offset matters to the expected log: a window point of 150,80 arrives as 150 - 100,
        // 80 - 50, that is 50,30.
        m_fX = 100;
        m_fY = 50;
        m_iWidth = 200;
        m_iHeight = 100;
    }
    void Draw(Glim::Graphics& graphics) override
    {
        graphics.mColor = Glim::Color{200, 40, 20, 255};
        graphics.FillRect(0, 0, m_iWidth, m_iHeight);
        // The second fill lies over the first and covers x 120 to 179 and y 60 to 89 of the
        // window, so the point 130,70 shows this colour and 110,60 still shows the one below.
        graphics.mColor = Glim::Color{10, 90, 230, 255};
        graphics.FillRect(20, 10, 60, 30);
    }
    void MouseEnter() override { m_log.push_back("enter"); }
    void MouseDownCode(int x, int y, int code) override { m_log.push_back(Event("down", x, y, code)); }
    void MouseUpCode(int x, int y, int code) override { m_log.push_back(Event("up", x, y, code)); }
    void KeyDown(int key) override { m_log.push_back("key down " + std::to_string(key)); }
    void KeyChar(char character) override
    {
        // Where char is signed, the byte 0xE9 would be logged as -23; going through unsigned char
        // gives 233.
        m_log.push_back("char " + std::to_string(static_cast<unsigned char>(character)));
    }
    void MouseWheel(int steps) override { m_log.push_back("wheel " + std::to_string(steps)); }
    bool WantsFocus() override { return true; }

    std::vector<std::string> m_log;

private:
    static std::string Event(const char* what, int x, int y, int code)
    {
        return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code);
    }
};

// The application with the platform's real backends.
class SdlApp : public Glim::GlimAppBase {
public:
    // Lets a test run code inside the main loop. It may stay empty, and the hook checks for that
    // because calling an empty std::function throws.
    std::function<void()> m_onFrame;
    void UpdateFractionHook() override
    {
        if (m_onFrame)
            m_onFrame();
    }
};

// Finds the window by trying the ids 1 to 255 and comparing titles byte for byte, so a title in
// another encoding is not found. Returns null when no window matches.
SDL_Window* FindSdlWindow(const std::string& utf8Title)
{
    for (uint32_t id = 1; id < 256; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window != nullptr && utf8Title == SDL_GetWindowTitle(window))
            return window;
    }
    return nullptr;
}

// Queues a motion event, or for any other type a left button event. The assertion needs a void
// function and on failure leaves only this helper, not the test that called it.
void PushMouse(uint32_t windowId, uint32_t type, int x, int y)
{
    // Clears the whole event, so the fields not filled in below hold zero instead of stack
    // contents.
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = windowId;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = windowId;
        event.button.button = SDL_BUTTON_LEFT;
        // The state is derived from the event type, so the two cannot contradict each other.
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushKey(uint32_t windowId, uint32_t type, SDL_Scancode scancode, SDL_Keycode sym)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushText(uint32_t windowId, const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    // The event carries its text in a fixed array, so the text is copied in, cut to fit if needed
    // and always terminated.
    SDL_strlcpy(event.text.text, utf8, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWheel(uint32_t windowId, int notches)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The draw surface as 0xFFRRGGBB words.
std::vector<uint32_t> ReadDrawSurface(Glim::DDInterface& display)
{
    // Held until return, so the surface stays under the display's lock for the whole read.
    std::lock_guard lock(display.GetLock());
    Platform::SurfaceDesc desc;
    std::vector<uint32_t> pixels;
    // A failed lock gives an empty vector, which the size check at the end of the test reports.
    if (Platform::Failed(display.m_pDrawSurface->Lock(nullptr, desc, Platform::DDLOCK_WAIT | Platform::DDLOCK_READONLY)))
        return pixels;
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Rows are found through the pitch because a surface row may be longer than its visible
        // pixels.
        const uint8_t* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
        for (uint32_t x = 0; x < desc.width; ++x)
            pixels.push_back(Platform::ReadPixelAsArgb(desc.pixelFormat, row + x * desc.pixelFormat.BytesPerPixel()));
    }
    (void)display.m_pDrawSurface->Unlock();
    return pixels;
}

// What SDL shows in the window, as 0xFFRRGGBB words: what its renderer drew,
// or its framebuffer.
std::vector<uint32_t> ReadShownFrame(SDL_Window* window, int width, int height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    bool read = false;
    // A window drawn through a renderer is read back from that renderer; the window surface is
    // used only when there is none. A surface smaller than the requested size counts as a failed
    // read, since the conversion would run past its end.
    if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
        read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window);
               surface != nullptr && surface->w >= width && surface->h >= height) {
        read = SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                                 SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) == 0;
    }
    if (!read)
        return {};
    // Sets every alpha byte to 255, so the comparison depends on the colours and not on what the
    // backend keeps in the spare byte.
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000u;
    return pixels;
}

::testing::AssertionResult NearColour(uint32_t actual, uint32_t expected)
{
    // Compares the four bytes separately and allows each to be off by one. The subtraction is done
    // in signed ints, as 0x13 minus 0x14 would wrap to a huge value in unsigned arithmetic.
    for (int shift = 0; shift < 32; shift += 8) {
        int difference = static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
        if (difference < -1 || difference > 1)
            return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST(IntegrationSdl, InputReachesTheWidgetsAndTheShownFrameIsTheDrawSurface)
{
    // Both drivers are chosen before Init, because SDL reads these variables when it starts its
    // video and audio subsystems.
    ScopedEnvironment video("SDL_VIDEODRIVER", "dummy");
    ScopedEnvironment audio("SDL_AUDIODRIVER", "dummy");
    Platform::ScopedFakeClock clock(kStartNanoseconds);
    PaintedWidget widget;
    std::vector<std::string> failures;
    std::vector<uint32_t> drawn;
    std::vector<uint32_t> shown;
    {
        // The inner scope destroys the application while the widget, the fake clock and the
        // environment settings still exist.
        SdlApp app;
        app.m_bWindowed = true;
        app.m_bSingleInstance = false;
        app.m_bUseLoadingThread = false;
        app.m_sTitle = "Caf\xe9 integration";  // code page 1252
        // Init gives an exit code only when the application cannot run. The test is then skipped,
        // not failed, as a machine without usable SDL video says nothing about the code under
        // test.
        std::optional<int> exitCode = app.Init();
        if (exitCode)
            GTEST_SKIP() << "no SDL video: exit code " << *exitCode;
        app.GetWidgetManager()->AddChild(&widget);
        app.GetWidgetManager()->SetFocus(&widget);

        // The byte 0xE9 of the title has to have become the two UTF-8 bytes of the same letter for
        // this search to succeed.
        SDL_Window* sdlWindow = FindSdlWindow("Caf\u00e9 integration");
        ASSERT_NE(sdlWindow, nullptr) << "the title did not reach SDL as UTF-8";
        uint32_t windowId = SDL_GetWindowID(sdlWindow);

        // Mouse points are in widget coordinates, 65 is the code of the A key, and 233 is the
        // accented letter back as one code page 1252 byte. The key release leaves no entry because
        // the widget does not override that handler.
        const std::vector<std::string> expected = {"enter",         "down 50,30 1", "up 50,30 1",
                                                   "key down 65",   "char 233",     "wheel 1"};
        int frames = 0;
        // -1 means the full input has not been seen yet; afterwards it holds the draw count at
        // that moment.
        int drawsAfterInput = -1;
        app.m_onFrame = [&] {
            ++frames;
            if (frames == 1) {
                // Input is queued once, on the first frame, with the motion first so that "enter"
                // comes before the button press.
                PushMouse(windowId, SDL_MOUSEMOTION, 150, 80);
                PushMouse(windowId, SDL_MOUSEBUTTONDOWN, 150, 80);
                PushMouse(windowId, SDL_MOUSEBUTTONUP, 150, 80);
                PushKey(windowId, SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
                PushText(windowId, "\u00e9");
                PushKey(windowId, SDL_KEYUP, SDL_SCANCODE_A, SDLK_a);
                PushWheel(windowId, 1);
                return;
            }
            // Accepts a longer log too, so that surplus events end the loop and fail the exact
            // comparison below instead of running to the frame limit.
            if (widget.m_log.size() >= expected.size() && drawsAfterInput < 0)
                drawsAfterInput = app.m_iDrawCount;
            // A frame drawn and shown after the input: compare, then end.
            if ((drawsAfterInput >= 0 && app.m_iDrawCount > drawsAfterInput + 1) || frames > 2000) {
                // Both images are taken in the same callback, so no frame of the loop falls
                // between them.
                drawn = ReadDrawSurface(*app.GetDDInterface());
                shown = ReadShownFrame(sdlWindow, app.m_iWidth, app.m_iHeight);
                app.Shutdown();
            }
        };
        app.m_bForcePresent = true;
        app.Start();
        // The widget belongs to the test, so it leaves the tree before the application is
        // destroyed.
        app.GetWidgetManager()->RemoveChild(&widget);

        EXPECT_EQ(widget.m_log, expected);
        EXPECT_EQ(app.GetExitCode(), std::nullopt);
        EXPECT_FALSE(app.m_bCursorThreadRunning);
    }

    // Stops here if a read failed or the loop hit its limit without a picture, as the fixed
    // indices below need all 307200 pixels.
    ASSERT_EQ(drawn.size(), 640u * 480u);
    ASSERT_EQ(shown.size(), drawn.size());
    // The widget's colours are on screen where the widget is (a surface fill
    // may lose the lowest bit of a channel).
    EXPECT_TRUE(NearColour(shown[static_cast<size_t>(60 * 640 + 110)], 0xFFC82814u));
    EXPECT_TRUE(NearColour(shown[static_cast<size_t>(70 * 640 + 130)], 0xFF0A5AE6u));
    // The point 10,10 lies outside the widget and has to be pure black, with no tolerance.
    EXPECT_EQ(shown[static_cast<size_t>(10 * 640 + 10)], 0xFF000000u);
    // Mismatches are counted, so a broken frame gives one failure with a number instead of one for
    // each pixel.
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        differing += drawn[i] != shown[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
