/*
 * Draws a textured rectangle onto a render surface through a Direct3D device. The factory obtains
 * the interface, then the device, then its capabilities, and hands all of them to a presenter that
 * lives as long as its caller keeps it. The viewport is remembered between calls and applied again
 * by each draw, so it has to be set before the first one. Results of the drawing calls are not
 * reported back to the caller.
 */
#include "graphics/D3DPresenter.h"

#include <algorithm>

#include "platform/Direct3D.h"

namespace Glim {

namespace {

class D3DPresenter final : public D3DPresenterDevice {
public:
    D3DPresenter(std::unique_ptr<Platform::Direct3D> d3d, std::unique_ptr<Platform::Device> device,
                 Platform::Surface& renderSurface, bool nonPow2)
        : m_pD3D(std::move(d3d)), m_pDevice(std::move(device)), m_RenderSurface(renderSurface), m_bNonPow2(nonPow2) {}

    bool HasNonPow2Textures() const override { return m_bNonPow2; }

    void SetViewport(int32_t width, int32_t height) override {
        // Negative sizes become 0 before the cast; -5 would otherwise turn into 4294967291.
        m_Viewport = Platform::Viewport{0, 0, static_cast<uint32_t>(std::max(width, 0)),
                                        static_cast<uint32_t>(std::max(height, 0)), 0.0f, 1.0f};
        m_pDevice->SetViewport(m_Viewport);
    }

    void Clear(uint32_t argb) override {
        // No rectangle list means the whole viewport is filled. Only the colour target is cleared,
        // so the depth and stencil values have no effect.
        m_pDevice->Clear(0, nullptr, Platform::D3DCLEAR_TARGET, argb, 1.0f, 0);
    }

    void DrawTexturedQuad(Platform::Surface* texture, float width, float height, float u0, float v0, float u1,
                          float v1) override {
        using namespace Platform;
        // Leaving here, before BeginScene, keeps scene begin and end paired; that frame's quad is
        // simply not drawn.
        if (Failed(m_pDevice->SetRenderTarget(&m_RenderSurface, 0))) {
            return;
        }
        m_pDevice->SetViewport(m_Viewport);
        m_pDevice->BeginScene();
        // With blending off the quad replaces the pixels beneath it, and the two blend factors
        // stay without effect.
        m_pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pDevice->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        m_pDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
        m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        m_pDevice->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        m_pDevice->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        m_pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Corners are already in screen pixels, so no matrix applies. The strip order gives
        // triangles 0-1-2 and 1-2-3: for 640 by 480, (0,0), (0,480), (640,0), then (640,480).
        // White diffuse leaves the texture's colours unchanged when modulated.
        const TLVertex quad[4] = {
            {0, 0, 0, 1, 0xffffffffu, 0, u0, v0},
            {0, height, 0, 1, 0xffffffffu, 0, u0, v1},
            {width, 0, 0, 1, 0xffffffffu, 0, u1, v0},
            {width, height, 0, 1, 0xffffffffu, 0, u1, v1},
        };
        m_pDevice->SetTextureSurface(0, texture);
        m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_WAIT);
        // The frame surface is not the device's to keep.
        m_pDevice->SetTexture(0, nullptr);
        m_pDevice->EndScene();
    }

private:
    // Declared before the device so that it is destroyed after it.
    std::unique_ptr<Platform::Direct3D> m_pD3D;
    std::unique_ptr<Platform::Device> m_pDevice;
    // Not owned: the surface must outlive the presenter.
    Platform::Surface& m_RenderSurface;
    bool m_bNonPow2;
    Platform::Viewport m_Viewport;
};

}  // namespace

// Returns null with `failure` filled when a step fails; on success `failure` is left untouched.
std::unique_ptr<D3DPresenterDevice> MakeD3DPresenter(Platform::Direct3DDriver& driver, Platform::Display& display,
                                                     Platform::Surface& renderSurface, std::string& failure) {
    std::unique_ptr<Platform::Direct3D> d3d;
    if (Platform::Failed(driver.CreateDirect3D(display, d3d)) || !d3d) {
        failure = "hxBliter: Unable to query D3D interface";
        return nullptr;
    }
    std::unique_ptr<Platform::Device> device;
    if (Platform::Failed(d3d->CreateDevice(&renderSurface, device)) || !device) {
        failure = "hxBliter: Unable to create 3D device for drawSurface surface.\n";
        return nullptr;
    }
    Platform::DeviceDesc caps;
    if (Platform::Failed(device->GetCaps(caps))) {
        failure = "hxBliter: Unable to request caps for 3D Device.\n";
        return nullptr;
    }
    // Such textures come with conditions, clamped addressing among them, which the draw sets.
    const bool nonPow2 = (caps.textureCaps & Platform::D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    return std::make_unique<D3DPresenter>(std::move(d3d), std::move(device), renderSurface, nonPow2);
}

}  // namespace Glim
