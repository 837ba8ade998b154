// The software device: its states, and each draw turned into a
// SoftRaster::Pipeline whose primitives go to the rasteriser.

#include "platform/device3d/Direct3DObjects.h"

namespace Platform {

namespace {

using namespace SoftRaster;

// Holds a surface locked for the length of one call.
class SurfaceLock {
public:
    SurfaceLock(Surface* surface, uint32_t flags) : m_surface(surface)
    {
        m_result = surface ? surface->Lock(nullptr, m_desc, flags | DDLOCK_WAIT) : DDERR_INVALIDOBJECT;
    }
    ~SurfaceLock()
    {
        if (Succeeded(m_result))
            m_surface->Unlock();
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

    HRESULT Result() const { return m_result; }
    const SurfaceDesc& Desc() const { return m_desc; }

private:
    Surface* m_surface;
    SurfaceDesc m_desc;
    HRESULT m_result;
};

Address AddressOf(uint32_t value)
{
    switch (value) {
    case D3DTADDRESS_WRAP:
        return Address::Wrap;
    case D3DTADDRESS_MIRROR:
        return Address::Mirror;
    default:
        return Address::Clamp;
    }
}

// What one stage operation takes from the texture.
enum class Uses { Texture, Diffuse, Both };

Uses UsesOf(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    auto of = [](uint32_t arg) { return (arg & 0xF) == D3DTA_TEXTURE ? Uses::Texture : Uses::Diffuse; };
    switch (op) {
    case D3DTOP_SELECTARG1:
        return of(arg1);
    case D3DTOP_SELECTARG2:
        return of(arg2);
    case D3DTOP_MODULATE: {
        const Uses a = of(arg1);
        const Uses b = of(arg2);
        return a == b ? (a == Uses::Texture ? Uses::Both : Uses::Diffuse) : Uses::Both;
    }
    default:
        return Uses::Diffuse;
    }
}

// A modulate of texture and diffuse, as the fast path does it.
bool IsTextureTimesDiffuse(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    const uint32_t a = arg1 & 0xF;
    const uint32_t b = arg2 & 0xF;
    return op == D3DTOP_MODULATE && ((a == D3DTA_TEXTURE) != (b == D3DTA_TEXTURE));
}

class DeviceImpl final : public Device {
public:
    DeviceImpl(std::shared_ptr<DriverState> state) : m_state(std::move(state))
    {
        m_renderStates.fill(0);
        m_renderStates[D3DRENDERSTATE_ZENABLE] = 0;
        m_renderStates[D3DRENDERSTATE_ZWRITEENABLE] = 1;
        m_renderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        m_renderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
        m_renderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
        m_renderStates[D3DRENDERSTATE_LIGHTING] = 1;
        m_stageStates.fill(0);
        m_stageStates[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        m_stageStates[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        m_stageStates[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        m_stageStates[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        m_stageStates[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        m_stageStates[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        m_stageStates[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        m_stageStates[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        m_stageStates[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        m_stageStates[D3DTSS_MINFILTER] = D3DTFN_POINT;
        m_stageStates[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }

    HRESULT GetCaps(DeviceDesc& desc) const override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::GetCaps); Failed(result))
            return result;
        desc = m_state->caps.desc;
        return D3D_OK;
    }

    HRESULT EnumTextureFormats(std::vector<PixelFormat>& formats) const override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::EnumTextureFormats); Failed(result))
            return result;
        formats = m_state->caps.textureFormats;
        return D3D_OK;
    }

    HRESULT SetTarget(Surface* target)
    {
        if (!target)
            return DDERR_INVALIDPARAMS;
        if (Failed(target->IsLost()))
            return DDERR_SURFACELOST;
        SurfaceDesc desc;
        if (HRESULT result = target->GetSurfaceDesc(desc); Failed(result))
            return result;
        if (!TargetKindOf(desc.pixelFormat))
            return DDERR_INVALIDPIXELFORMAT;
        m_target = target;
        m_viewport = Viewport { 0, 0, desc.width, desc.height, 0.0f, 1.0f };
        return D3D_OK;
    }

    HRESULT SetRenderTarget(Surface* target, uint32_t) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::SetRenderTarget); Failed(result))
            return result;
        return SetTarget(target);
    }

    Surface* GetRenderTarget() const override { return m_target; }

    HRESULT SetViewport(const Viewport& viewport) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::SetViewport); Failed(result))
            return result;
        m_viewport = viewport;
        return D3D_OK;
    }

    HRESULT GetViewport(Viewport& viewport) const override
    {
        viewport = m_viewport;
        return D3D_OK;
    }

    HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t argb, float, uint32_t) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::Clear); Failed(result))
            return result;
        if (count > 0 && !rects)
            return DDERR_INVALIDPARAMS;
        if (!(flags & D3DCLEAR_TARGET))
            return D3D_OK;
        SurfaceLock lock(m_target, 0);
        if (Failed(lock.Result()))
            return lock.Result();
        const Target target = TargetOf(lock.Desc());
        const Rect viewport = ViewportRect(target);
        if (count == 0) {
            SoftRaster::FillRect(target, viewport, argb);
        } else {
            for (uint32_t i = 0; i < count; ++i)
                SoftRaster::FillRect(target, rects[i].Intersect(viewport), argb);
        }
        return D3D_OK;
    }

    HRESULT BeginScene() override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::BeginScene); Failed(result))
            return result;
        if (m_inScene)
            return D3DERR_SCENE_IN_SCENE;
        m_inScene = true;
        return D3D_OK;
    }

    HRESULT EndScene() override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::EndScene); Failed(result))
            return result;
        if (!m_inScene)
            return D3DERR_SCENE_NOT_IN_SCENE;
        m_inScene = false;
        return D3D_OK;
    }

    HRESULT SetRenderState(uint32_t state, uint32_t value) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::SetRenderState); Failed(result))
            return result;
        if (state == 0 || state >= m_renderStates.size())
            return DDERR_INVALIDPARAMS;
        m_renderStates[state] = value;
        return D3D_OK;
    }

    HRESULT GetRenderState(uint32_t state, uint32_t& value) const override
    {
        if (state == 0 || state >= m_renderStates.size())
            return DDERR_INVALIDPARAMS;
        value = m_renderStates[state];
        return D3D_OK;
    }

    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::SetTextureStageState); Failed(result))
            return result;
        if (stage != 0 || type == 0 || type >= m_stageStates.size())
            return DDERR_INVALIDPARAMS;
        m_stageStates[type] = value;
        return D3D_OK;
    }

    HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t& value) const override
    {
        if (stage != 0 || type == 0 || type >= m_stageStates.size())
            return DDERR_INVALIDPARAMS;
        value = m_stageStates[type];
        return D3D_OK;
    }

    HRESULT SetTexture(uint32_t stage, std::shared_ptr<Texture> texture) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::SetTexture); Failed(result))
            return result;
        if (stage != 0)
            return DDERR_INVALIDPARAMS;
        m_texture = std::static_pointer_cast<TextureImpl>(std::move(texture));
        m_textureSurface = nullptr;
        return D3D_OK;
    }

    HRESULT SetTextureSurface(uint32_t stage, Surface* surface) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::SetTexture); Failed(result))
            return result;
        if (stage != 0)
            return DDERR_INVALIDPARAMS;
        m_texture.reset();
        m_textureSurface = surface;
        return D3D_OK;
    }

    HRESULT DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t) override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::DrawPrimitive); Failed(result))
            return result;
        if (fvf != D3DFVF_TLVERTEX)
            return D3DERR_INVALIDVERTEXFORMAT;
        if (type < D3DPT_LINELIST || type > D3DPT_TRIANGLEFAN)
            return D3DERR_INVALIDPRIMITIVETYPE;
        if (!m_inScene)
            return D3DERR_SCENE_NOT_IN_SCENE;
        if (count > 0 && !vertices)
            return DDERR_INVALIDPARAMS;
        const auto* v = static_cast<const TLVertex*>(vertices);
        if (m_state->record)
            Record(type, v, count);
        if (!m_state->draw || count == 0)
            return D3D_OK;
        if (!m_target)
            return D3DERR_INVALID_DEVICE;
        if (m_texture && m_texture->IsLocked())
            return D3DERR_TEXTURE_LOCKED;

        SurfaceLock targetLock(m_target, 0);
        if (Failed(targetLock.Result()))
            return targetLock.Result();
        Pipeline pipeline;
        pipeline.target = TargetOf(targetLock.Desc());
        const Rect clip = ViewportRect(pipeline.target);
        pipeline.clipLeft = clip.left;
        pipeline.clipTop = clip.top;
        pipeline.clipRight = clip.right;
        pipeline.clipBottom = clip.bottom;
        if (m_textureSurface)
            return DrawFromSurface(pipeline, type, v, count);
        if (m_texture) {
            pipeline.textured = true;
            pipeline.texture = m_texture->Source();
        }
        SetUpPipeline(pipeline, v, count);
        Rasterise(pipeline, type, v, count);
        return D3D_OK;
    }

private:
    // Draws with the bound display surface as the texture, locked for the draw.
    HRESULT DrawFromSurface(Pipeline& pipeline, PrimitiveType type, const TLVertex* v, uint32_t count) const
    {
        SurfaceLock textureLock(m_textureSurface, DDLOCK_READONLY);
        if (Failed(textureLock.Result()))
            return textureLock.Result();
        const SurfaceDesc& desc = textureLock.Desc();
        const std::optional<TexelKind> kind = TexelKindOf(desc.pixelFormat);
        if (!kind || *kind == TexelKind::Pal8)
            return D3DERR_WRONGTEXTUREFORMAT;
        pipeline.textured = true;
        pipeline.texture = TexelSource { static_cast<const uint8_t*>(desc.surface), desc.pitch,
                                         static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height), *kind,
                                         kBlackPalette.data(), *kind != TexelKind::Argb8888 && *kind != TexelKind::Argb4444 };
        SetUpPipeline(pipeline, v, count);
        Rasterise(pipeline, type, v, count);
        return D3D_OK;
    }

    static Target TargetOf(const SurfaceDesc& desc)
    {
        return Target { static_cast<uint8_t*>(desc.surface), desc.pitch, static_cast<int32_t>(desc.width),
                        static_cast<int32_t>(desc.height), TargetKindOf(desc.pixelFormat).value_or(TargetKind::Xrgb8888) };
    }

    Rect ViewportRect(const Target& target) const
    {
        const int64_t right = static_cast<int64_t>(m_viewport.x) + m_viewport.width;
        const int64_t bottom = static_cast<int64_t>(m_viewport.y) + m_viewport.height;
        const Rect viewport { static_cast<int32_t>(std::min<int64_t>(m_viewport.x, target.width)),
                              static_cast<int32_t>(std::min<int64_t>(m_viewport.y, target.height)),
                              static_cast<int32_t>(std::min<int64_t>(right, target.width)),
                              static_cast<int32_t>(std::min<int64_t>(bottom, target.height)) };
        return viewport.Intersect(Rect { 0, 0, target.width, target.height });
    }

    void Record(PrimitiveType type, const TLVertex* vertices, uint32_t count)
    {
        RecordedPrimitive record;
        record.type = type;
        record.vertices.assign(vertices, vertices + count);
        if (m_texture) {
            record.texture = m_texture.get();
            SurfaceDesc desc;
            m_texture->GetSurfaceDesc(desc);
            record.textureWidth = desc.width;
            record.textureHeight = desc.height;
        } else if (m_textureSurface) {
            record.texture = m_textureSurface;
            SurfaceDesc desc;
            if (Succeeded(m_textureSurface->GetSurfaceDesc(desc))) {
                record.textureWidth = desc.width;
                record.textureHeight = desc.height;
            }
        }
        record.alphaBlend = m_renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
        record.srcBlend = m_renderStates[D3DRENDERSTATE_SRCBLEND];
        record.destBlend = m_renderStates[D3DRENDERSTATE_DESTBLEND];
        record.minFilter = m_stageStates[D3DTSS_MINFILTER];
        record.magFilter = m_stageStates[D3DTSS_MAGFILTER];
        m_state->recorded.push_back(std::move(record));
    }

    void SetUpPipeline(Pipeline& p, const TLVertex* vertices, uint32_t count) const
    {
        const uint32_t colorOp = m_stageStates[D3DTSS_COLOROP];
        const uint32_t colorArg1 = m_stageStates[D3DTSS_COLORARG1];
        const uint32_t colorArg2 = m_stageStates[D3DTSS_COLORARG2];
        uint32_t alphaOp = m_stageStates[D3DTSS_ALPHAOP];
        const uint32_t alphaArg1 = m_stageStates[D3DTSS_ALPHAARG1];
        const uint32_t alphaArg2 = m_stageStates[D3DTSS_ALPHAARG2];
        if (colorOp == D3DTOP_DISABLE)
            alphaOp = D3DTOP_DISABLE;   // a disabled stage passes the diffuse colour on whole

        const Uses color = colorOp == D3DTOP_DISABLE ? Uses::Diffuse : UsesOf(colorOp, colorArg1, colorArg2);
        const Uses alpha = UsesOf(alphaOp, alphaArg1, alphaArg2);
        const bool colorFast = color != Uses::Both || IsTextureTimesDiffuse(colorOp, colorArg1, colorArg2);
        const bool alphaFast = alpha != Uses::Both || IsTextureTimesDiffuse(alphaOp, alphaArg1, alphaArg2);
        if (!p.textured) {
            // The texture argument reads opaque white.
            p.combine = Combine::Modulate;
            p.diffuseColorIsOne = color == Uses::Texture;
            p.diffuseAlphaIsOne = alpha == Uses::Texture;
        } else if (color == Uses::Diffuse && alpha == Uses::Diffuse) {
            p.textured = false;
        } else if (colorFast && alphaFast && color != Uses::Diffuse && alpha != Uses::Diffuse) {
            p.combine = Combine::Modulate;
            p.diffuseColorIsOne = color == Uses::Texture;
            p.diffuseAlphaIsOne = alpha == Uses::Texture;
        } else {
            p.combine = Combine::Generic;
            p.colorOp = colorOp;
            p.colorArg1 = colorArg1;
            p.colorArg2 = colorArg2;
            p.alphaOp = alphaOp;
            p.alphaArg1 = alphaArg1;
            p.alphaArg2 = alphaArg2;
        }
        p.addressU = AddressOf(m_stageStates[D3DTSS_ADDRESSU]);
        p.addressV = AddressOf(m_stageStates[D3DTSS_ADDRESSV]);
        p.linearMin = m_stageStates[D3DTSS_MINFILTER] >= D3DTFN_LINEAR;
        p.linearMag = m_stageStates[D3DTSS_MAGFILTER] >= D3DTFG_LINEAR;
        p.cullMode = m_renderStates[D3DRENDERSTATE_CULLMODE];

        bool blend = m_renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
        uint32_t src = m_renderStates[D3DRENDERSTATE_SRCBLEND];
        uint32_t dest = m_renderStates[D3DRENDERSTATE_DESTBLEND];
        if (m_state->forcedSrcBlend != 0) {
            blend = true;
            src = m_state->forcedSrcBlend;
            dest = m_state->forcedDestBlend;
        }
        p.srcBlend = src;
        p.destBlend = dest;
        if (!blend || (src == D3DBLEND_ONE && dest == D3DBLEND_ZERO))
            p.blend = BlendKind::Replace;
        else if (src == D3DBLEND_SRCALPHA && dest == D3DBLEND_INVSRCALPHA)
            p.blend = BlendKind::Over;
        else if (src == D3DBLEND_SRCALPHA && dest == D3DBLEND_ONE)
            p.blend = BlendKind::AddAlpha;
        else if (src == D3DBLEND_ONE && dest == D3DBLEND_ONE)
            p.blend = BlendKind::Add;
        else
            p.blend = BlendKind::Generic;

        // A source that is opaque everywhere needs no reading of the target.
        if ((p.blend == BlendKind::Over || p.blend == BlendKind::AddAlpha) && p.combine == Combine::Modulate) {
            bool opaque = !p.textured || p.texture.opaque;
            if (opaque && !p.diffuseAlphaIsOne) {
                for (uint32_t i = 0; i < count && opaque; ++i)
                    opaque = (vertices[i].diffuse >> 24) == 0xFF;
            }
            if (opaque)
                p.blend = p.blend == BlendKind::Over ? BlendKind::Replace : BlendKind::Add;
        }
    }

    static Vertex VertexOf(const TLVertex& v) { return Vertex { v.x, v.y, v.u, v.v, v.diffuse }; }

    // An axis-aligned rectangle given as four corners in polygon order, with
    // the texture axis-aligned too and one colour: drawn as a rectangle.
    static bool DrawAsRectangle(const Pipeline& p, const TLVertex* c0, const TLVertex* c1, const TLVertex* c2,
                                const TLVertex* c3)
    {
        const TLVertex* corner[4] = { c0, c1, c2, c3 };
        const uint32_t diffuse = c0->diffuse;
        for (int i = 0; i < 4; ++i) {
            const TLVertex& a = *corner[i];
            const TLVertex& b = *corner[(i + 1) % 4];
            if (a.diffuse != diffuse)
                return false;
            const bool sameX = a.x == b.x;
            const bool sameY = a.y == b.y;
            if (sameX == sameY)
                return false;
            if (sameX && a.u != b.u)
                return false;
            if (sameY && a.v != b.v)
                return false;
        }
        // Edges must alternate between vertical and horizontal.
        if ((c0->x == c1->x) == (c1->x == c2->x))
            return false;
        const TLVertex& opposite = *c2;
        SoftRaster::DrawRectangle(p, c0->x, c0->y, opposite.x, opposite.y, c0->u, c0->v, opposite.u, opposite.v,
                                  diffuse);
        return true;
    }

    void Rasterise(const Pipeline& p, PrimitiveType type, const TLVertex* v, uint32_t count) const
    {
        switch (type) {
        case D3DPT_TRIANGLELIST:
            for (uint32_t i = 0; i + 2 < count; i += 3)
                DrawTriangle(p, VertexOf(v[i]), VertexOf(v[i + 1]), VertexOf(v[i + 2]));
            break;
        case D3DPT_TRIANGLESTRIP:
            if (count == 4 && p.cullMode == D3DCULL_NONE && DrawAsRectangle(p, &v[0], &v[1], &v[3], &v[2]))
                break;
            for (uint32_t i = 0; i + 2 < count; ++i) {
                // Odd triangles are turned so that the whole strip keeps one winding.
                if (i % 2 == 0)
                    DrawTriangle(p, VertexOf(v[i]), VertexOf(v[i + 1]), VertexOf(v[i + 2]));
                else
                    DrawTriangle(p, VertexOf(v[i + 1]), VertexOf(v[i]), VertexOf(v[i + 2]));
            }
            break;
        case D3DPT_TRIANGLEFAN:
            if (count == 4 && p.cullMode == D3DCULL_NONE && DrawAsRectangle(p, &v[0], &v[1], &v[2], &v[3]))
                break;
            for (uint32_t i = 1; i + 1 < count; ++i)
                DrawTriangle(p, VertexOf(v[0]), VertexOf(v[i]), VertexOf(v[i + 1]));
            break;
        case D3DPT_LINELIST:
            for (uint32_t i = 0; i + 1 < count; i += 2)
                SoftRaster::DrawLine(p, VertexOf(v[i]), VertexOf(v[i + 1]));
            break;
        case D3DPT_LINESTRIP:
            for (uint32_t i = 0; i + 1 < count; ++i)
                SoftRaster::DrawLine(p, VertexOf(v[i]), VertexOf(v[i + 1]));
            break;
        default:
            break;
        }
    }

    std::shared_ptr<DriverState> m_state;
    Surface* m_target = nullptr;
    Viewport m_viewport;
    bool m_inScene = false;
    std::array<uint32_t, kRenderStateCount> m_renderStates {};
    std::array<uint32_t, kTextureStageStateCount> m_stageStates {};
    std::shared_ptr<TextureImpl> m_texture;
    Surface* m_textureSurface = nullptr;
};

} // namespace

std::unique_ptr<Device> MakeSoftwareDevice(std::shared_ptr<DriverState> state, Surface* target, HRESULT& result)
{
    auto device = std::make_unique<DeviceImpl>(std::move(state));
    result = device->SetTarget(target);
    if (Failed(result))
        return nullptr;
    return device;
}

} // namespace Platform
