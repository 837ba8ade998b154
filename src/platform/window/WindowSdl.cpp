// The SDL2 window system: SDL's events become InputEvents for WindowBase,
// which makes the Win32 messages.

#include "platform/window/WindowSdlLocal.h"

#include "platform/system/Clock.h"
#include "platform/display/DisplayLocal.h"
#include "platform/window/MessageBoxSdl.h"
#include "platform/system/ProcessEnd.h"
#include "platform/system/Trace.h"
#include "platform/window/WindowX11.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Platform {

class SdlWindowSystem final : public WindowSystemBase {
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;
    bool Started() const { return m_started; }

    std::unique_ptr<Window> CreateWindow(const WindowDesc& desc) override;
    bool PumpMessages() override;
    bool WaitMessage(uint32_t timeoutMilliseconds) override;
    Size GetDesktopSize() const override;
    Rect GetWorkArea() const override;
    Rect AdjustWindowRect(const Rect& client, WindowKind kind) const override;
    void SetCursor(SystemCursor cursor) override;
    bool SetCursorImage(const PixelImage& image, Point hotSpot) override;
    void SetDisplayRequired(bool required) override;
    Clipboard& GetClipboard() override { return *m_clipboard; }
    ScreenSaver& GetScreenSaver() override { return *m_screenSaver; }
    bool Post(uint32_t windowId, uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // SDL's dummy and offscreen drivers have no window manager to hand out
    // the keyboard focus; there the windows take it themselves.
    bool IsHeadless() const { return m_headless; }
    // The frame around client areas: as the window manager said it would
    // draw it, or as last seen on a real window.
    void DefaultBorders(int& top, int& left, int& bottom, int& right) const;
    void NoteBorders(int top, int left, int bottom, int right);
    // The outer frame a framed window of the description gets: at its
    // place, or centred in the work area.
    Rect FrameOf(const WindowDesc& desc) const;
    // Whether the system turns `window` full screen when asked: a window
    // manager on X does, and a desktop that is not X; with no window
    // manager, or headless, the window covers the desktop itself.
    bool MakesFullScreen(SDL_Window* window) const;

private:
    // Asks the window manager, once, what frame it puts around a window
    // like ours, before a framed window is sized or placed.
    void LearnBorders() const;
    bool Dispatch(const SDL_Event& event);
    bool DispatchTo(uint32_t sdlWindowId, InputEvent event);
    // Every window asked to close, as the user would; true when one took it.
    bool CloseEveryWindow();

    bool m_started = false;
    bool m_headless = false;
    bool m_ownsMessageBoxes = false;
    uint32_t m_postEventType = 0;
    std::unique_ptr<Clipboard> m_clipboard;
    std::unique_ptr<ScreenSaver> m_screenSaver;
    SDL_Cursor* m_cursors[kSystemCursorCount] = {};
    SystemCursor m_cursor = SystemCursor::Arrow;
    // The cursor made from a picture while it is current; SDL needs it alive
    // until another replaces it.
    SDL_Cursor* m_imageCursor = nullptr;
    // A guess until the window manager tells or a window shows its frame.
    mutable int m_borderTop = 30;
    mutable int m_borderLeft = 1;
    mutable int m_borderBottom = 1;
    mutable int m_borderRight = 1;
    mutable bool m_bordersAsked = false;
};

namespace {

// A surface over the picture's words, without a copy; SDL copies what it
// keeps. Null for an invalid picture.
SDL_Surface* SurfaceOver(const PixelImage& image)
{
    if (!image.IsValid() || image.width > 0x7FFFFFFF / 4)
        return nullptr;
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width,
                                              image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
}

} // namespace

// ---------------------------------------------------------------------------
// SdlWindow

SdlWindow::SdlWindow(SdlWindowSystem& system, SDL_Window* window, const WindowDesc& desc)
    : WindowBase(system, SDL_GetWindowID(window), desc)
    , m_sdlSystem(system)
    , m_window(window)
    , m_systemFullScreen((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
{
    SDL_SetWindowData(m_window, "Platform::SdlWindow", this);
    m_normalFrame = GetFrameRect();
    X11::AddWindow(m_window);
}

SdlWindow::~SdlWindow()
{
    GiveBackFramebuffer();
    Destroying();
    // With the display gone SDL would wait for ever to hear the window
    // hidden, and write to a connection that is no more; what it holds for
    // the window stays with SDL's video, which is never ended then.
    if (X11::IsDisplayLost()) {
        SDL_SetWindowData(m_window, "Platform::SdlWindow", nullptr);
        X11::RemoveWindow(m_window);
        return;
    }
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_staging)
        SDL_FreeSurface(m_staging);
    SDL_SetWindowData(m_window, "Platform::SdlWindow", nullptr);
    X11::AnswerForLost(m_window);
    X11::RemoveWindow(m_window);
    SDL_DestroyWindow(m_window);
    X11::SettleRemoved();
}

SdlWindow* SdlWindow::From(Window* window) { return dynamic_cast<SdlWindow*>(window); }

PresentPath ChoosePresentPath(std::string_view videoDriver, bool vsync)
{
    if (vsync)
        return PresentPath::Renderer;
    for (std::string_view own : { "x11", "dummy", "offscreen" }) {
        if (videoDriver == own)
            return PresentPath::Framebuffer;
    }
    return PresentPath::Renderer;
}

PresentPath SdlWindow::GetPresentPath(bool vsync)
{
    if (m_pathChosen)
        return m_path;
    m_pathChosen = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    m_path = ChoosePresentPath(driver ? driver : "", vsync);
    if (m_path == PresentPath::Framebuffer && !GetFramebuffer()) {
        WriteNotice(std::string("SDL_GetWindowSurface failed, presenting through the renderer: ") + SDL_GetError() +
                    "\n");
        m_path = PresentPath::Renderer;
    }
    return m_path;
}

SDL_Surface* SdlWindow::GetFramebuffer()
{
    // Nothing reaches a display that is gone.
    if (X11::IsDisplayLost())
        return nullptr;
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSizeInPixels(m_window, &windowWidth, &windowHeight);
    if (m_framebuffer && (windowWidth != m_framebufferWindowWidth || windowHeight != m_framebufferWindowHeight))
        GiveBackFramebuffer();
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (surface != m_framebuffer || (surface && (surface->w != m_framebufferWidth || surface->h != m_framebufferHeight))) {
        // Whatever the old one held is gone with it.
        ++m_framebufferGeneration;
        m_framebuffer = surface;
        m_framebufferWidth = surface ? surface->w : 0;
        m_framebufferHeight = surface ? surface->h : 0;
        m_framebufferWindowWidth = windowWidth;
        m_framebufferWindowHeight = windowHeight;
        m_textureFresh = true;
    }
    return surface;
}

void SdlWindow::SetFramebufferHolder(SurfaceImpl& primary)
{
    std::shared_ptr<SurfaceImpl> holder = m_framebufferHolder.lock();
    if (holder.get() == &primary)
        return;
    if (holder)
        holder->TakeBackHeld();
    m_framebufferHolder = primary.weak_from_this();
}

void SdlWindow::GiveBackFramebuffer()
{
    if (std::shared_ptr<SurfaceImpl> holder = m_framebufferHolder.lock())
        holder->TakeBackHeld();
}

SDL_Renderer* SdlWindow::GetRenderer(bool vsync)
{
    if (X11::IsDisplayLost())
        return nullptr;
    if (m_renderer)
        return m_renderer;
    const uint32_t flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    m_renderer = SDL_CreateRenderer(m_window, -1, flags | SDL_RENDERER_ACCELERATED);
    if (!m_renderer)
        m_renderer = SDL_CreateRenderer(m_window, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!m_renderer)
        WriteNotice(std::string("SDL_CreateRenderer failed: ") + SDL_GetError() + "\n");
    return m_renderer;
}

SDL_Texture* SdlWindow::GetStreamingTexture(int width, int height, uint32_t sdlFormat)
{
    if (!m_renderer)
        return nullptr;
    if (m_texture && m_textureWidth == width && m_textureHeight == height && m_textureFormat == sdlFormat)
        return m_texture;
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    m_texture = SDL_CreateTexture(m_renderer, sdlFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!m_texture) {
        WriteNotice(std::string("SDL_CreateTexture failed: ") + SDL_GetError() + "\n");
        return nullptr;
    }
    SDL_SetTextureScaleMode(m_texture, SDL_ScaleModeLinear);
    m_textureWidth = width;
    m_textureHeight = height;
    m_textureFormat = sdlFormat;
    m_textureFresh = true;
    return m_texture;
}

SDL_Surface* SdlWindow::GetStagingSurface(int width, int height, uint32_t sdlFormat)
{
    if (m_staging && m_staging->w == width && m_staging->h == height && m_staging->format->format == sdlFormat)
        return m_staging;
    if (m_staging)
        SDL_FreeSurface(m_staging);
    m_staging = SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(sdlFormat), sdlFormat);
    m_textureFresh = true;
    return m_staging;
}

void SdlWindow::ForgetTexture() { m_textureFresh = true; }

std::vector<uint32_t> SdlWindow::ReadShownPixels(const Rect& rect)
{
    std::vector<uint32_t> pixels;
    if (!m_pathChosen || rect.IsEmpty())
        return pixels;
    pixels.resize(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()));
    const int pitch = rect.Width() * 4;
    bool read = false;
    if (m_path == PresentPath::Framebuffer) {
        SDL_Surface* surface = GetFramebuffer();
        if (surface && rect.left >= 0 && rect.top >= 0 && rect.right <= surface->w && rect.bottom <= surface->h) {
            const uint8_t* from = static_cast<const uint8_t*>(surface->pixels) +
                static_cast<size_t>(rect.top) * static_cast<size_t>(surface->pitch) +
                static_cast<size_t>(rect.left) * surface->format->BytesPerPixel;
            read = SDL_ConvertPixels(rect.Width(), rect.Height(), surface->format->format, from, surface->pitch,
                                     SDL_PIXELFORMAT_RGB888, pixels.data(), pitch) == 0;
        }
    } else if (m_renderer) {
        const SDL_Rect area { rect.left, rect.top, rect.Width(), rect.Height() };
        read = SDL_RenderReadPixels(m_renderer, &area, SDL_PIXELFORMAT_RGB888, pixels.data(), pitch) == 0;
    }
    if (!read)
        return {};
    for (uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFF;
    return pixels;
}

void SdlWindow::SetTitle(std::string_view utf8)
{
    if (!X11::IsDisplayLost())
        SDL_SetWindowTitle(m_window, std::string(utf8).c_str());
}

void SdlWindow::SetIcon(const PixelImage& icon)
{
    if (X11::IsDisplayLost())
        return;
    SDL_Surface* surface = SurfaceOver(icon);
    if (!surface)
        return;
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
}

Size SdlWindow::GetClientSize() const
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    return Size { width, height };
}

void SdlWindow::Borders(int& top, int& left, int& bottom, int& right) const
{
    if (GetKind() == WindowKind::FullScreen) {
        top = left = bottom = right = 0;
        return;
    }
    if (!X11::IsDisplayLost() && SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0 && top > 0) {
        m_sdlSystem.NoteBorders(top, left, bottom, right);
        return;
    }
    m_sdlSystem.DefaultBorders(top, left, bottom, right);
}

Rect SdlWindow::GetFrameRect() const
{
    int top, left, bottom, right;
    Borders(top, left, bottom, right);
    Point origin = ClientToScreen(Point { 0, 0 });
    Size size = GetClientSize();
    return Rect { origin.x - left, origin.y - top, origin.x + size.width + right, origin.y + size.height + bottom };
}

WindowPlacement SdlWindow::GetPlacement() const
{
    WindowPlacement placement;
    placement.showCommand = !IsVisible() ? SW_HIDE
        : IsMinimized()                  ? SW_SHOWMINIMIZED
        : m_maximized                    ? SW_SHOWMAXIMIZED
                                         : SW_SHOWNORMAL;
    placement.normalPosition = (IsMinimized() || m_maximized) ? m_normalFrame : GetFrameRect();
    return placement;
}

void SdlWindow::SetPosition(Point frameTopLeft)
{
    int top, left, bottom, right;
    Borders(top, left, bottom, right);
    if (X11::IsDisplayLost())
        return;
    SDL_SetWindowPosition(m_window, frameTopLeft.x + left, frameTopLeft.y + top);
    if (!IsMinimized() && !m_maximized)
        m_normalFrame = GetFrameRect();
}

Point SdlWindow::ClientToScreen(Point client) const
{
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    return Point { client.x + x, client.y + y };
}

Point SdlWindow::ScreenToClient(Point screen) const
{
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    return Point { screen.x - x, screen.y - y };
}

void SdlWindow::BackendShow(bool visible)
{
    // SDL would wait for ever for a lost window's answer.
    if (X11::IsLost(m_window))
        return;
    if (visible)
        SDL_ShowWindow(m_window);
    else
        SDL_HideWindow(m_window);
}

void SdlWindow::BackendMinimize()
{
    if (X11::IsLost(m_window))
        return;
    if (!IsMinimized() && !m_maximized)
        m_normalFrame = GetFrameRect();
    SDL_MinimizeWindow(m_window);
}

void SdlWindow::BackendMaximize()
{
    if (X11::IsLost(m_window))
        return;
    if (!IsMinimized() && !m_maximized)
        m_normalFrame = GetFrameRect();
    SDL_MaximizeWindow(m_window);
}

void SdlWindow::BackendRestore()
{
    // SDL shows the window again as it restores it, and waits for it.
    if (X11::IsLost(m_window))
        return;
    SDL_RestoreWindow(m_window);
}

void SdlWindow::BackendRaise()
{
    if (X11::IsLost(m_window))
        return;
    SDL_RaiseWindow(m_window);
}

void SdlWindow::BackendChangeKind(const WindowDesc& desc)
{
    if (X11::IsLost(m_window))
        return;
    // SDL moves the pointer as the window turns full screen or back, to the
    // place in the window where it last saw it: the player's pointer stays
    // where he left it.
    const std::optional<X11::PointerPlace> pointer = X11::PointerIn(m_window);
    const auto setFullScreen = [this, &pointer](uint32_t flags) {
        SDL_SetWindowFullscreen(m_window, flags);
        if (pointer)
            X11::PutPointerBack(m_window, pointer->root);
    };
    if (desc.kind == WindowKind::FullScreen) {
        if (m_sdlSystem.MakesFullScreen(m_window)) {
            setFullScreen(SDL_WINDOW_FULLSCREEN_DESKTOP);
            m_systemFullScreen = true;
            return;
        }
        // Nobody would carry the request out: the window covers the
        // desktop itself, as a full-screen window made so does.
        const Size desktop = m_sdlSystem.GetDesktopSize();
        SDL_SetWindowResizable(m_window, SDL_FALSE);
        SetBordered(false);
        SDL_SetWindowPosition(m_window, 0, 0);
        SDL_SetWindowSize(m_window, desktop.width, desktop.height);
        return;
    }
    if (m_systemFullScreen) {
        setFullScreen(0);
        m_systemFullScreen = false;
    }
    SetBordered(true);
    SDL_SetWindowResizable(m_window, desc.hasMaximizeBox ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowSize(m_window, std::max(desc.clientWidth, 1), std::max(desc.clientHeight, 1));
    // As for a new window: the place asked is the frame's corner.
    const Rect frame = m_sdlSystem.FrameOf(desc);
    SDL_SetWindowPosition(m_window, frame.left, frame.top);
    m_normalFrame = frame;
}

// On X, SDL waits after the change until the window shows again, for ever
// when another program destroyed it meanwhile; our own request waits for
// nothing. SDL's note of the frame is then left as it was, which only a
// window SDL made again itself would read.
void SdlWindow::SetBordered(bool bordered)
{
    if (!X11::SetBordered(m_window, bordered))
        SDL_SetWindowBordered(m_window, bordered ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::BackendCapture(bool captured)
{
    // Refused by drivers without a pointer (dummy); the messages work anyway.
    if (!X11::IsDisplayLost())
        SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

bool SdlWindow::GrantsFocusItself() const { return m_sdlSystem.IsHeadless(); }

std::optional<WindowBase::PointerPlace> SdlWindow::BackendPointer() const
{
    if (m_sdlSystem.IsHeadless())
        return std::nullopt;
    // X answers for the window as it stands now, which SDL's own idea of
    // its place may not have caught up with.
    if (const std::optional<X11::PointerPlace> place = X11::PointerIn(m_window))
        return PointerPlace { place->window, place->root };
    if (X11::IsX11(m_window))
        return std::nullopt;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return PointerPlace { ScreenToClient(Point { x, y }), Point { x, y } };
}

// ---------------------------------------------------------------------------
// SdlWindowSystem

SdlWindowSystem::SdlWindowSystem()
{
    // Only a signal (Ctrl+C) should quit; closing windows is our business.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Keep a full-screen window up when it loses the focus, as a DirectDraw
    // full-screen window stays until the user minimises it.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL keeps the system's screen saver off unless told otherwise; the game
    // lets it run in a window and stops drawing meanwhile. A full-screen
    // display asks for the screen to stay on (SetDisplayRequired).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A window's framebuffer is the window system's own, never a texture of
    // a GL renderer made behind it (see ChoosePresentPath).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!Sdl::AcquireSubsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) {
        m_screenSaver = ScreenSaver::CreateInactive();
        return;
    }
    m_started = true;
    InstallEndSignalHandlers();
    const char* driver = SDL_GetCurrentVideoDriver();
    m_headless = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    // Nothing draws a frame around a window nobody sees: a game window the
    // size of the whole screen fits it.
    if (m_headless) {
        m_borderTop = m_borderLeft = m_borderBottom = m_borderRight = 0;
        m_bordersAsked = true;
    }
    // Without a display SDL picks a driver that shows nothing, silently; a
    // player who did not ask for one must hear why no window comes.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (m_headless && (asked == nullptr || asked[0] == '\0'))
        WriteNotice(std::string("No display found: the video driver fell back to SDL's \"") + driver +
                    "\" driver and nothing is shown (is DISPLAY or WAYLAND_DISPLAY set?)\n");
    if (driver && std::strcmp(driver, "x11") == 0) {
        m_screenSaver = ScreenSaver::CreateX11();
        X11::WatchForLostWindows();
    }
    if (!m_screenSaver)
        m_screenSaver = ScreenSaver::CreateInactive();
    m_postEventType = SDL_RegisterEvents(1);
    m_clipboard = Clipboard::CreateSdl();
    if (!m_clipboard)
        m_clipboard = Clipboard::CreateMemory();
    // Message boxes become SDL boxes while video runs; a handler installed
    // before (a test's script) stays.
    m_ownsMessageBoxes = InstallSdlMessageBoxPresenter();
    SDL_StartTextInput();
}

SdlWindowSystem::~SdlWindowSystem()
{
    // A display gone takes SDL's video with it: nothing of it is freed or
    // ended, since all of that writes to the connection (and SDL's end of
    // its video would end the process from inside X). What it holds stays
    // its own to the process's end.
    if (X11::IsDisplayLost()) {
        m_clipboard.reset();
        if (m_ownsMessageBoxes)
            RemoveSdlMessageBoxPresenter();
        if (m_started) {
            Sdl::ReleaseSubsystem(SDL_INIT_EVENTS);
            RemoveEndSignalHandlers();
        }
        return;
    }
    for (SDL_Cursor*& cursor : m_cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    if (m_imageCursor)
        SDL_FreeCursor(m_imageCursor);
    m_imageCursor = nullptr;
    m_clipboard.reset();
    if (m_ownsMessageBoxes)
        RemoveSdlMessageBoxPresenter();
    if (m_started) {
        SDL_EnableScreenSaver();
        Sdl::ReleaseSubsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        RemoveEndSignalHandlers();
    }
}

std::unique_ptr<Window> SdlWindowSystem::CreateWindow(const WindowDesc& desc)
{
    if (X11::IsDisplayLost())
        return nullptr;
    uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = std::max(desc.clientWidth, 1);
    int height = std::max(desc.clientHeight, 1);
    if (desc.kind == WindowKind::FullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        Size desktop = GetDesktopSize();
        width = desktop.width;
        height = desktop.height;
        x = y = 0;
    } else {
        if (desc.hasMaximizeBox)
            flags |= SDL_WINDOW_RESIZABLE;
        // A window manager puts the frame's corner where a new window asks to
        // be, and without one nothing frames it: the place asked is the
        // frame's, never one worked out for the bare client area.
        const Rect frame = FrameOf(desc);
        x = frame.left;
        y = frame.top;
    }
    SDL_Window* window = SDL_CreateWindow(desc.title.c_str(), x, y, width, height, flags);
    if (!window) {
        WriteNotice(std::string("SDL_CreateWindow failed: ") + SDL_GetError() + "\n");
        return nullptr;
    }
    auto result = std::make_unique<SdlWindow>(*this, window, desc);
    if (desc.visible)
        result->Show(SW_SHOW);
    return result;
}

bool SdlWindowSystem::Post(uint32_t windowId, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!m_started || m_postEventType == static_cast<uint32_t>(-1))
        return false;
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = m_postEventType;
    event.user.windowID = windowId;
    event.user.code = static_cast<int32_t>(message);
    event.user.data1 = reinterpret_cast<void*>(wParam);
    event.user.data2 = reinterpret_cast<void*>(lParam);
    return SDL_PushEvent(&event) == 1;
}

bool SdlWindowSystem::DispatchTo(uint32_t sdlWindowId, InputEvent event)
{
    WindowBase* window = Find(sdlWindowId);
    if (!window)
        return false;
    event.windowId = sdlWindowId;
    window->HandleInput(event);
    return true;
}

bool SdlWindowSystem::Dispatch(const SDL_Event& sdl)
{
    InputEvent event;
    if (sdl.type == m_postEventType) {
        event.kind = InputEvent::Kind::Posted;
        event.message = static_cast<uint32_t>(sdl.user.code);
        event.wParam = reinterpret_cast<WPARAM>(sdl.user.data1);
        event.lParam = reinterpret_cast<LPARAM>(sdl.user.data2);
        return DispatchTo(sdl.user.windowID, std::move(event));
    }
    switch (sdl.type) {
    case SDL_MOUSEMOTION:
        event.kind = InputEvent::Kind::MouseMove;
        event.point = Point { sdl.motion.x, sdl.motion.y };
        event.pointOfLastMotion = true;
        return DispatchTo(sdl.motion.windowID, std::move(event));
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (sdl.button.button == SDL_BUTTON_LEFT)
            event.button = 0;
        else if (sdl.button.button == SDL_BUTTON_RIGHT)
            event.button = 1;
        else if (sdl.button.button == SDL_BUTTON_MIDDLE)
            event.button = 2;
        else
            return false;
        event.kind = InputEvent::Kind::MouseButton;
        event.down = sdl.type == SDL_MOUSEBUTTONDOWN;
        // SDL gives a press the point of the last motion, which a change of
        // the window's place or size leaves behind; the window keeps the
        // pointer's point through such changes.
        event.point = Point { sdl.button.x, sdl.button.y };
        event.pointOfLastMotion = true;
        return DispatchTo(sdl.button.windowID, std::move(event));
    case SDL_MOUSEWHEEL: {
        float notches = sdl.wheel.preciseY != 0.0f ? sdl.wheel.preciseY : static_cast<float>(sdl.wheel.y);
        if (sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        event.kind = InputEvent::Kind::MouseWheel;
        event.wheelDelta = static_cast<int32_t>(std::lround(notches * WHEEL_DELTA));
        if (event.wheelDelta == 0)
            return false;
        return DispatchTo(sdl.wheel.windowID, std::move(event));
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool extended = false;
        event.virtualKey = VirtualKeyFromSdl(sdl.key.keysym.sym, sdl.key.keysym.scancode, extended);
        if (event.virtualKey == 0)
            return false;
        bool tableExtended = false;
        event.scanCode = ScanCodeOfVirtualKey(event.virtualKey, tableExtended);
        event.extended = extended || tableExtended;
        event.kind = InputEvent::Kind::Key;
        event.down = sdl.type == SDL_KEYDOWN;
        event.repeat = sdl.key.repeat != 0;
        return DispatchTo(sdl.key.windowID, std::move(event));
    }
    case SDL_TEXTINPUT:
        event.kind = InputEvent::Kind::Text;
        event.text = sdl.text.text;
        return DispatchTo(sdl.text.windowID, std::move(event));
    case SDL_WINDOWEVENT:
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            event.kind = InputEvent::Kind::Exposed;
            break;
        case SDL_WINDOWEVENT_MOVED:
            event.kind = InputEvent::Kind::Moved;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.kind = InputEvent::Kind::Resized;
            event.point = Point { sdl.window.data1, sdl.window.data2 };
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            event.kind = InputEvent::Kind::Minimized;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            event.kind = InputEvent::Kind::Maximized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            event.kind = InputEvent::Kind::Restored;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            event.kind = InputEvent::Kind::MouseLeave;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event.kind = InputEvent::Kind::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event.kind = InputEvent::Kind::FocusLost;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            event.kind = InputEvent::Kind::CloseRequested;
            break;
        default:
            return false;
        }
        return DispatchTo(sdl.window.windowID, std::move(event));
    case SDL_QUIT:
        return CloseEveryWindow();
    case SDL_SYSWMEVENT:
        X11::NoteEvent(sdl);
        if (const uint32_t id = X11::ConfiguredWindow(sdl)) {
            event.kind = InputEvent::Kind::Reconfigured;
            return DispatchTo(id, std::move(event));
        }
        return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        for (const auto& [id, window] : m_windows)
            static_cast<SdlWindow*>(window)->ForgetTexture();
        return false;
    default:
        return false;
    }
}

bool SdlWindowSystem::CloseEveryWindow()
{
    bool any = false;
    std::vector<uint32_t> ids;
    for (const auto& [id, window] : m_windows)
        ids.push_back(id);
    for (uint32_t id : ids) {
        InputEvent close;
        close.kind = InputEvent::Kind::CloseRequested;
        any = DispatchTo(id, close) || any;
    }
    return any;
}

bool SdlWindowSystem::PumpMessages()
{
    if (!m_started)
        return false;
    // An end signal closes the windows as the user would, before anything
    // the system has for them: the rest waits for a pump that never comes.
    // One that came before any window stays for the first.
    if (!m_windows.empty() && TakeEndRequest())
        return CloseEveryWindow();
    bool any = false;
    SDL_Event event;
    // Bounded, so a procedure that posts on every message cannot hold the
    // pump for ever; a signal arriving meanwhile ends it, so that the next
    // pump closes at once.
    const auto closeWaits = [this] { return !m_windows.empty() && IsEndRequested(); };
    // With the display gone SDL's pump has nothing to read, and only what
    // was queued already (our own posts among it) is taken.
    const auto next = [&event] {
        return X11::IsDisplayLost() ? SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1
                                    : SDL_PollEvent(&event) == 1;
    };
    for (int count = 0; count < 100000 && !closeWaits() && next(); ++count) {
        if (Dispatch(event))
            any = true;
    }
    if (closeWaits())
        return true;
    // A window the window system destroyed under us ends as a close request
    // does: the game saves and ends.
    for (const uint32_t id : X11::TakeLostWindows()) {
        InputEvent close;
        close.kind = InputEvent::Kind::CloseRequested;
        if (DispatchTo(id, close))
            any = true;
    }
    if (DeliverTimers() > 0)
        any = true;
    return any;
}

bool SdlWindowSystem::WaitMessage(uint32_t timeoutMilliseconds)
{
    if (!m_started)
        return false;
    const uint64_t start = NowNanoseconds();
    const uint64_t limit = static_cast<uint64_t>(timeoutMilliseconds) * 1000000u;
    // SDL's wait counts whole milliseconds and may wake a little early, so
    // the clock decides when a timer is due or the time is up.
    for (;;) {
        const bool lost = X11::IsDisplayLost();
        if (!lost)
            SDL_PumpEvents();
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || IsEndRequested())
            return true;
        const uint64_t now = NowNanoseconds();
        const uint64_t due = NextTimerDue();
        if (due <= now)
            return true;
        const uint64_t elapsed = now - start;
        if (elapsed >= limit)
            return false;
        const uint64_t remaining = std::min(limit - elapsed, due - now);
        const uint64_t wait = std::clamp<uint64_t>((remaining + 999999) / 1000000, 1, INT32_MAX);
        // SDL's wait would read the connection (and another thread's post
        // would write to it to wake the wait).
        if (lost)
            SDL_Delay(static_cast<uint32_t>(std::min<uint64_t>(wait, 5)));
        else if (SDL_WaitEventTimeout(nullptr, static_cast<int>(wait)) == 1)
            return true;
    }
}

Size SdlWindowSystem::GetDesktopSize() const
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return Size { 1024, 768 };
    return Size { mode.w, mode.h };
}

Rect SdlWindowSystem::GetWorkArea() const
{
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) {
        Size desktop = GetDesktopSize();
        return Rect { 0, 0, desktop.width, desktop.height };
    }
    return Rect::FromSize(area.x, area.y, area.w, area.h);
}

void SdlWindowSystem::DefaultBorders(int& top, int& left, int& bottom, int& right) const
{
    top = m_borderTop;
    left = m_borderLeft;
    bottom = m_borderBottom;
    right = m_borderRight;
}

void SdlWindowSystem::NoteBorders(int top, int left, int bottom, int right)
{
    m_borderTop = top;
    m_borderLeft = left;
    m_borderBottom = bottom;
    m_borderRight = right;
    m_bordersAsked = true;
}

Rect SdlWindowSystem::FrameOf(const WindowDesc& desc) const
{
    const Rect frame = AdjustWindowRect(
        Rect::FromSize(0, 0, std::max(desc.clientWidth, 1), std::max(desc.clientHeight, 1)), desc.kind);
    if (desc.position)
        return Rect::FromSize(desc.position->x, desc.position->y, frame.Width(), frame.Height());
    const Rect work = GetWorkArea();
    return Rect::FromSize(work.left + (work.Width() - frame.Width()) / 2,
                          work.top + (work.Height() - frame.Height()) / 2, frame.Width(), frame.Height());
}

bool SdlWindowSystem::MakesFullScreen(SDL_Window* window) const
{
    if (m_headless)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0)
        return X11::WindowManagerRuns(window);
    return true;
}

void SdlWindowSystem::LearnBorders() const
{
    if (m_bordersAsked || !m_started || X11::IsDisplayLost())
        return;
    m_bordersAsked = true;
    // The frame of a window that never shows, made as ours are: the window
    // manager decorates by a window's kind and whether it can be resized.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    if (probe == nullptr)
        return;
    // A window manager that does not answer keeps the guess.
    constexpr int kAnswerMilliseconds = 250;
    if (const std::optional<X11::FrameExtents> extents = X11::AskFrameExtents(probe, kAnswerMilliseconds)) {
        m_borderTop = extents->top;
        m_borderLeft = extents->left;
        m_borderBottom = extents->bottom;
        m_borderRight = extents->right;
    }
    SDL_DestroyWindow(probe);
}

Rect SdlWindowSystem::AdjustWindowRect(const Rect& client, WindowKind kind) const
{
    if (kind == WindowKind::FullScreen)
        return client;
    LearnBorders();
    int top, left, bottom, right;
    DefaultBorders(top, left, bottom, right);
    return Rect { client.left - left, client.top - top, client.right + right, client.bottom + bottom };
}

void SdlWindowSystem::SetCursor(SystemCursor cursor)
{
    m_cursor = cursor;
    if (!m_started || X11::IsDisplayLost())
        return;
    if (cursor == SystemCursor::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (cursor) {
    case SystemCursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    case SystemCursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    case SystemCursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case SystemCursor::Crosshair: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case SystemCursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case SystemCursor::No: id = SDL_SYSTEM_CURSOR_NO; break;
    case SystemCursor::SizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case SystemCursor::SizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case SystemCursor::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case SystemCursor::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    default: break;
    }
    SDL_Cursor*& made = m_cursors[static_cast<int>(cursor)];
    if (!made)
        made = SDL_CreateSystemCursor(id);
    if (made) {
        SDL_SetCursor(made);
        if (m_imageCursor) {
            SDL_FreeCursor(m_imageCursor);
            m_imageCursor = nullptr;
        }
    }
    SDL_ShowCursor(SDL_ENABLE);
}

bool SdlWindowSystem::SetCursorImage(const PixelImage& image, Point hotSpot)
{
    if (!m_started || X11::IsDisplayLost() || hotSpot.x < 0 || hotSpot.y < 0 || hotSpot.x >= image.width || hotSpot.y >= image.height)
        return false;
    SDL_Surface* surface = SurfaceOver(image);
    if (!surface)
        return false;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotSpot.x, hotSpot.y);
    SDL_FreeSurface(surface);
    if (!cursor) {
        WriteDebugOutput(std::string("SDL_CreateColorCursor failed: ") + SDL_GetError() + "\n");
        return false;
    }
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
    if (m_imageCursor)
        SDL_FreeCursor(m_imageCursor);
    m_imageCursor = cursor;
    return true;
}

void SdlWindowSystem::SetDisplayRequired(bool required)
{
    if (!m_started || X11::IsDisplayLost())
        return;
    if (required)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

std::unique_ptr<WindowSystem> WindowSystem::CreateSdl()
{
    auto system = std::make_unique<SdlWindowSystem>();
    if (!system->Started())
        return nullptr;
    return system;
}

// ---------------------------------------------------------------------------
// Keys

int VirtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode, bool& extended)
{
    extended = false;
    // Letters and digits follow the layout, as Windows' virtual keys do.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 'A' + (keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return '0' + (keycode - SDLK_0);
    switch (scancode) {
    case SDL_SCANCODE_RETURN: return VK_RETURN;
    case SDL_SCANCODE_KP_ENTER: extended = true; return VK_RETURN;
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE: return VK_BACK;
    case SDL_SCANCODE_TAB: return VK_TAB;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return VK_SHIFT;
    case SDL_SCANCODE_LCTRL: return VK_CONTROL;
    case SDL_SCANCODE_RCTRL: extended = true; return VK_CONTROL;
    case SDL_SCANCODE_LALT: return VK_MENU;
    case SDL_SCANCODE_RALT: extended = true; return VK_MENU;
    case SDL_SCANCODE_LGUI: return VK_LWIN;
    case SDL_SCANCODE_RGUI: return VK_RWIN;
    case SDL_SCANCODE_APPLICATION: return VK_APPS;
    case SDL_SCANCODE_PAUSE: return VK_PAUSE;
    case SDL_SCANCODE_CAPSLOCK: return VK_CAPITAL;
    case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK: return VK_SCROLL;
    case SDL_SCANCODE_PRINTSCREEN: return VK_SNAPSHOT;
    case SDL_SCANCODE_INSERT: return VK_INSERT;
    case SDL_SCANCODE_DELETE: return VK_DELETE;
    case SDL_SCANCODE_HOME: return VK_HOME;
    case SDL_SCANCODE_END: return VK_END;
    case SDL_SCANCODE_PAGEUP: return VK_PRIOR;
    case SDL_SCANCODE_PAGEDOWN: return VK_NEXT;
    case SDL_SCANCODE_LEFT: return VK_LEFT;
    case SDL_SCANCODE_RIGHT: return VK_RIGHT;
    case SDL_SCANCODE_UP: return VK_UP;
    case SDL_SCANCODE_DOWN: return VK_DOWN;
    case SDL_SCANCODE_F1: return VK_F1;
    case SDL_SCANCODE_F2: return VK_F2;
    case SDL_SCANCODE_F3: return VK_F3;
    case SDL_SCANCODE_F4: return VK_F4;
    case SDL_SCANCODE_F5: return VK_F5;
    case SDL_SCANCODE_F6: return VK_F6;
    case SDL_SCANCODE_F7: return VK_F7;
    case SDL_SCANCODE_F8: return VK_F8;
    case SDL_SCANCODE_F9: return VK_F9;
    case SDL_SCANCODE_F10: return VK_F10;
    case SDL_SCANCODE_F11: return VK_F11;
    case SDL_SCANCODE_F12: return VK_F12;
    case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
    case SDL_SCANCODE_KP_1: return VK_NUMPAD1;
    case SDL_SCANCODE_KP_2: return VK_NUMPAD2;
    case SDL_SCANCODE_KP_3: return VK_NUMPAD3;
    case SDL_SCANCODE_KP_4: return VK_NUMPAD4;
    case SDL_SCANCODE_KP_5: return VK_NUMPAD5;
    case SDL_SCANCODE_KP_6: return VK_NUMPAD6;
    case SDL_SCANCODE_KP_7: return VK_NUMPAD7;
    case SDL_SCANCODE_KP_8: return VK_NUMPAD8;
    case SDL_SCANCODE_KP_9: return VK_NUMPAD9;
    case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
    case SDL_SCANCODE_KP_PLUS: return VK_ADD;
    case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
    case SDL_SCANCODE_KP_DIVIDE: extended = true; return VK_DIVIDE;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: break;
    }
    // A letter or digit key whose layout gives it another character.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';
    return 0;
}

} // namespace Platform
