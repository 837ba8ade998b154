#pragma once

// Private to src/platform: the objects of the software Direct3D that more
// than one file needs: the state a driver shares with what it made, palettes
// and textures. Main thread.

#include "platform/device3d/Direct3DLocal.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

// What a driver shares with everything it made: capabilities, faults, the
// recording. Main thread.
struct DriverState {
    Direct3DCaps caps;
    AdapterIdentifier adapter = Direct3DDriver::SoftwareAdapter();

    struct Rule {
        bool active = false;
        HRESULT result = D3D_OK;
        int32_t count = -1;
        uint32_t skip = 0;
    };
    std::array<Rule, static_cast<size_t>(Direct3DCall::Count)> rules {};
    std::array<uint32_t, static_cast<size_t>(Direct3DCall::Count)> calls {};

    uint32_t forcedSrcBlend = 0;
    uint32_t forcedDestBlend = 0;
    bool record = false;
    bool draw = true;
    std::vector<RecordedPrimitive> recorded;

    HRESULT Check(Direct3DCall call)
    {
        const size_t index = static_cast<size_t>(call);
        ++calls[index];
        Rule& rule = rules[index];
        if (!rule.active)
            return D3D_OK;
        if (rule.skip > 0) {
            --rule.skip;
            return D3D_OK;
        }
        if (rule.count == 0)
            return D3D_OK;
        if (rule.count > 0)
            --rule.count;
        return rule.result;
    }
};

// The texel layout of a texture format, and the target layout of a surface
// format; none when the device cannot use it.
std::optional<SoftRaster::TexelKind> TexelKindOf(const PixelFormat& format);
std::optional<SoftRaster::TargetKind> TargetKindOf(const PixelFormat& format);
uint32_t BytesPerTexel(SoftRaster::TexelKind kind);

// Opaque black for every index of a palettized texture without a palette.
extern const std::array<uint32_t, 256> kBlackPalette;

class PaletteImpl final : public Palette {
public:
    PaletteImpl(std::shared_ptr<DriverState> state, bool withAlpha) : m_state(std::move(state)), m_withAlpha(withAlpha)
    {
        std::fill(m_argb.begin(), m_argb.end(), 0xFF000000u);
    }

    HRESULT SetEntries(uint32_t start, uint32_t count, const PaletteEntry* entries) override;
    HRESULT GetEntries(uint32_t start, uint32_t count, PaletteEntry* entries) const override;

    const uint32_t* Argb() const { return m_argb.data(); }
    bool IsOpaque() const { return m_opaque; }

private:
    std::shared_ptr<DriverState> m_state;
    bool m_withAlpha;
    bool m_opaque = true;
    std::array<PaletteEntry, 256> m_entries {};
    std::array<uint32_t, 256> m_argb {};
};

class TextureImpl final : public Texture {
public:
    TextureImpl(std::shared_ptr<DriverState> state, uint32_t width, uint32_t height, const PixelFormat& format,
                SoftRaster::TexelKind kind, uint32_t caps, uint32_t caps2);

    HRESULT Lock(SurfaceDesc& desc, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetSurfaceDesc(SurfaceDesc& desc) const override;
    HRESULT SetPalette(std::shared_ptr<Palette> palette) override;

    std::shared_ptr<Palette> GetPalette() const override { return m_palette; }

    bool IsLocked() const { return m_locked; }

    SoftRaster::TexelSource Source() const;

private:
    bool ScanOpaque() const;

    std::shared_ptr<DriverState> m_state;
    uint32_t m_width;
    uint32_t m_height;
    PixelFormat m_format;
    SoftRaster::TexelKind m_kind;
    uint32_t m_caps;
    uint32_t m_caps2;
    int32_t m_pitch;
    std::vector<uint8_t> m_bits;
    bool m_locked = false;
    bool m_lockReadOnly = false;
    bool m_opaque = false;
    std::shared_ptr<PaletteImpl> m_palette;
};

// A device drawing into `target`; null with the failure in `result`.
std::unique_ptr<Device> MakeSoftwareDevice(std::shared_ptr<DriverState> state, Surface* target, HRESULT& result);

} // namespace Platform
