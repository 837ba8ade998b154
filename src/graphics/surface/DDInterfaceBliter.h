#pragma once

// hxBliter, the secondary draw-surface presenter of a full-screen display:
// it draws the frame, bilinearly filtered, over a render surface of the back
// buffer's size, from which the display's present copies the screen
// rectangle. The quad samples a texture the frame is copied into, or the
// frame itself where the texture would differ from it in alpha only. Only
// the parts of the frame that changed are copied and drawn again, and only
// the pixels made from them are shown again. It needs the Direct3D layer's
// presenter device; without one its set-up fails and the display presents
// directly.
//
// One per display, owned by it; main thread, under the display lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/Display.h"

namespace Glim {

class D3DPresenterDevice;
class DDInterface;

class hxBliter {
public:
    hxBliter();
    hxBliter(const hxBliter&) = delete;
    hxBliter& operator=(const hxBliter&) = delete;
    ~hxBliter();

    // Sets up from the display's back buffer and draw surface. Every failure
    // writes its trace, releases what was made and leaves the presenter
    // inactive.
    void Init(DDInterface& display);
    // Draws the frame of `drawSurface` over the render surface: the parts
    // `changed` lists (frame pixels; null: all of it), and sets
    // m_drawnParts to what that drew.
    void Render(Platform::Surface* drawSurface, const std::vector<Platform::Rect>* changed);
    // The surface whose screen rectangle the present copies: the render
    // surface after Render, or the frame itself when the render surface has
    // the frame's size (the filtered quad then lays every texel on its own
    // pixel, so drawing it would only copy the frame twice). `shown` gets
    // the parts of that surface that changed (`changed` as Render takes it).
    Platform::Surface* Present(Platform::Surface* frame, const std::vector<Platform::Rect>* changed,
                               std::vector<Platform::Rect>& shown);
    void Release();
    void SetViewport(int32_t width, int32_t height);

    // Texture size for a draw surface: unchanged when the device takes any
    // size, else each side rounded up to a power of two (sides above 32768
    // stay as they are).
    static Platform::Size TextureSizeFor(int32_t width, int32_t height, bool nonPow2Textures);

    // The surface the present copies from; null while inactive.
    Platform::Surface* GetSurface() const { return m_pSurface.get(); }

    bool m_bActive = false;
    int32_t m_iSecondaryWidth = 0;
    int32_t m_iSecondaryHeight = 0;
    int32_t m_iRenderWidth = 0;
    int32_t m_iRenderHeight = 0;
    int32_t m_iTextureWidth = 0;
    int32_t m_iTextureHeight = 0;
    Platform::Display* m_pDD7 = nullptr;  // the display's object, not owned
    std::shared_ptr<Platform::Surface> m_pSurface;  // render surface: back-buffer size, 3-D target
    std::shared_ptr<Platform::Surface> m_pTexture;  // A8R8G8B8, texture size
    std::unique_ptr<D3DPresenterDevice> m_pDevice;

private:
    void Fail(const char* trace);
    // The quad may sample `frame` itself: 32-bit XRGB pixels (the texture's
    // but for alpha) of the draw surface's size, which the texture has too.
    bool SamplesFrame(Platform::Surface& frame) const;
    // Brings the texture up to the frame of `drawSurface` where it changed
    // (`changed`; null or a texture not yet filled: all of it).
    void UpdateTexture(Platform::Surface& drawSurface, const std::vector<Platform::Rect>* changed);

    bool m_bTextureFilled = false;                // the texture holds the last frame
    std::vector<Platform::Rect> m_drawnParts;     // of the render surface, by the last Render
};

}  // namespace Glim
