#pragma once

// Private to src/platform: the SDL window, as the SDL display sees it. The
// display draws into the window through the renderer and streaming texture
// the window owns, so that they go away before the window does.

#include "platform/Sdl.h"
#include "platform/WindowLocal.h"

namespace Platform {

class SdlWindowSystem;

class SdlWindow final : public WindowBase {
public:
    SdlWindow(SdlWindowSystem& system, SDL_Window* window, const WindowDesc& desc);
    ~SdlWindow() override;

    // The SDL window of one of ours, null for any other kind of window.
    static SdlWindow* From(Window* window);

    SDL_Window* GetSdlWindow() const { return m_window; }

    // The renderer (made on first use, linear scaling, vsync as asked) and a
    // streaming texture of the size and SDL pixel format (re-made when they
    // change, or after the renderer lost its textures). Null on failure.
    SDL_Renderer* GetRenderer(bool vsync);
    SDL_Texture* GetStreamingTexture(int width, int height, uint32_t sdlFormat);
    // The texture's content is gone (device reset): upload everything next.
    void ForgetTexture();
    bool TextureIsFresh() const { return m_textureFresh; }
    void MarkTextureFilled() { m_textureFresh = false; }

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
    bool GrantsFocusItself() const override;

private:
    void Borders(int& top, int& left, int& bottom, int& right) const;

    SdlWindowSystem& m_sdlSystem;
    SDL_Window* m_window;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    uint32_t m_textureFormat = 0;
    bool m_textureFresh = true;
    Rect m_normalFrame;
};

// The virtual key of an SDL key, 0 when it has none.
int VirtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode, bool& extended);

} // namespace Platform
