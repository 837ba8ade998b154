#pragma once

// Private to src/platform: the SDL window, as the SDL display sees it. The
// display draws into the window through the window's own framebuffer, or
// through the renderer and streaming texture the window owns; either goes
// away before the window does.

#include "platform/Sdl.h"
#include "platform/window/WindowLocal.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Platform {

class SdlWindowSystem;
class SurfaceImpl;

// How frames reach a window. The framebuffer is the window system's own
// (shared-memory images under X, plain memory headless): one copy of the
// frame and no rasteriser, where SDL's renderer would be OpenGL, on a
// machine without a GPU a rasteriser running in software for every frame.
// Only the renderer waits for the vertical blank.
enum class PresentPath { Framebuffer, Renderer };

// The path for windows of SDL's video driver `videoDriver`: the framebuffer
// where the driver has one of its own (x11, dummy, offscreen) and no
// vertical sync is asked; the renderer otherwise.
PresentPath ChoosePresentPath(std::string_view videoDriver, bool vsync);

class SdlWindow final : public WindowBase {
public:
    SdlWindow(SdlWindowSystem& system, SDL_Window* window, const WindowDesc& desc);
    ~SdlWindow() override;

    // The SDL window of one of ours, null for any other kind of window.
    static SdlWindow* From(Window* window);

    SDL_Window* GetSdlWindow() const { return m_window; }

    // The window's present path, chosen at its first present and kept for
    // its life (SDL keeps a window to one of the two): the framebuffer when
    // ChoosePresentPath says so and SDL makes one, else the renderer.
    PresentPath GetPresentPath(bool vsync);
    // The window's framebuffer, remade by SDL after a change of size; null
    // on failure. A new one counts as fresh. Before SDL may make a new one,
    // the primary holding part of its picture in the old one takes it back.
    SDL_Surface* GetFramebuffer();
    // Counts the framebuffers SDL made the window.
    uint64_t FramebufferGeneration() const { return m_framebufferGeneration; }
    // The framebuffer of `generation`, without asking SDL (which frees the
    // old one when it makes a new one); null when it is no longer current.
    SDL_Surface* FramebufferOf(uint64_t generation) const
    {
        return generation == m_framebufferGeneration ? m_framebuffer : nullptr;
    }
    // The primary whose present writes into the framebuffer now and may
    // leave part of its picture there (see PrimaryRows::WriteInto); another
    // one that held part of it takes its part back first. Under the
    // primary's display lock, before anything is written.
    void SetFramebufferHolder(SurfaceImpl& primary);
    // The holder, if any, takes its part back (before the framebuffer goes).
    void GiveBackFramebuffer();
    // The renderer (made on first use, linear scaling, vsync as asked) and a
    // streaming texture of the size and SDL pixel format (re-made when they
    // change, or after the renderer lost its textures). Null on failure.
    SDL_Renderer* GetRenderer(bool vsync);
    SDL_Texture* GetStreamingTexture(int width, int height, uint32_t sdlFormat);
    // A surface of the size and SDL format to stretch a frame from (kept
    // between frames); null on failure.
    SDL_Surface* GetStagingSurface(int width, int height, uint32_t sdlFormat);
    // The shown frame's content is gone (device reset): upload everything
    // next.
    void ForgetTexture();
    // Whether the frame held (texture or framebuffer) lacks anything of the
    // screen's `area`: it was remade, forgotten, or showed another area.
    bool TextureIsFresh(const Rect& area) const { return m_textureFresh || area != m_shownArea; }
    void MarkTextureFilled(const Rect& area)
    {
        m_textureFresh = false;
        m_shownArea = area;
    }
    // What the window shows in `rect` (client coordinates), as 0x00RRGGBB
    // words row by row; empty when nothing was presented or on failure.
    std::vector<uint32_t> ReadShownPixels(const Rect& rect);

    void SetTitle(std::string_view utf8) override;
    void SetIcon(const PixelImage& icon) override;
    Size GetClientSize() const override;
    Rect GetFrameRect() const override;
    WindowPlacement GetPlacement() const override;
    void SetPosition(Point frameTopLeft) override;
    Point ClientToScreen(Point client) const override;
    Point ScreenToClient(Point screen) const override;

protected:
    void BackendShow(bool visible) override;
    void BackendMinimize() override;
    void BackendMaximize() override;
    void BackendRestore() override;
    void BackendRaise() override;
    void BackendCapture(bool captured) override;
    void BackendChangeKind(const WindowDesc& desc) override;
    bool GrantsFocusItself() const override;
    std::optional<PointerPlace> BackendPointer() const override;

private:
    void SetBordered(bool bordered);
    void Borders(int& top, int& left, int& bottom, int& right) const;

    SdlWindowSystem& m_sdlSystem;
    SDL_Window* m_window;
    // Full screen as the system's own state (a window manager keeps it),
    // rather than a borderless window covering the desktop.
    bool m_systemFullScreen = false;
    bool m_pathChosen = false;
    PresentPath m_path = PresentPath::Renderer;
    SDL_Surface* m_framebuffer = nullptr;
    int m_framebufferWidth = 0;
    int m_framebufferHeight = 0;
    uint64_t m_framebufferGeneration = 0;
    // The window's size in pixels when SDL made the framebuffer: SDL makes
    // a new one at the next request after it changed.
    int m_framebufferWindowWidth = 0;
    int m_framebufferWindowHeight = 0;
    std::weak_ptr<SurfaceImpl> m_framebufferHolder;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    uint32_t m_textureFormat = 0;
    bool m_textureFresh = true;
    Rect m_shownArea;
    SDL_Surface* m_staging = nullptr;
    Rect m_normalFrame;
};

// The virtual key of an SDL key, 0 when it has none.
int VirtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode, bool& extended);

} // namespace Platform
