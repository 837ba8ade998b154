// The software Direct3D's drivers and Direct3D objects, and the format
// rules its textures and targets share.

#include "platform/device3d/Direct3DObjects.h"

#include <cstring>

namespace Platform {

using namespace SoftRaster;

// Opaque black in all 256 entries, so that Source() has a table to hand out for a palettized
// texture without a palette.
const std::array<uint32_t, 256> kBlackPalette = [] {
    std::array<uint32_t, 256> entries {};
    entries.fill(0xFF000000u);
    return entries;
}();

// The whole format must match, not just its masks. A kind found here is not yet permission:
// CreateTexture also asks whether the driver offers the format.
std::optional<TexelKind> TexelKindOf(const PixelFormat& format)
{
    if (format == PixelFormatArgb8888)
        return TexelKind::Argb8888;
    if (format == PixelFormatArgb4444)
        return TexelKind::Argb4444;
    if (format == PixelFormatRgb565)
        return TexelKind::Rgb565;
    if (format == PixelFormatPal8)
        return TexelKind::Pal8;
    if (format == PixelFormatXrgb8888)
        return TexelKind::Xrgb8888;
    return std::nullopt;
}

// The 32-bit layouts are told apart by depth and colour masks alone, so a format that differs only
// in flags or alpha mask still counts. The 16-bit ones must match whole.
std::optional<TargetKind> TargetKindOf(const PixelFormat& format)
{
    if (format.bitCount == 32 && format.redMask == 0x00FF0000 && format.greenMask == 0x0000FF00 &&
        format.blueMask == 0x000000FF)
        return TargetKind::Xrgb8888;
    if (format.bitCount == 32 && format.redMask == 0x000000FF && format.greenMask == 0x0000FF00 &&
        format.blueMask == 0x00FF0000)
        return TargetKind::Xbgr8888;
    if (format == PixelFormatRgb565)
        return TargetKind::Rgb565;
    if (format == PixelFormatRgb555)
        return TargetKind::Rgb555;
    return std::nullopt;
}

uint32_t BytesPerTexel(TexelKind kind)
{
    switch (kind) {
    case TexelKind::Argb8888:
    case TexelKind::Xrgb8888:
        return 4;
    case TexelKind::Argb4444:
    case TexelKind::Rgb565:
        return 2;
    case TexelKind::Pal8:
        return 1;
    }
    return 4;
}

HRESULT PaletteImpl::SetEntries(uint32_t start, uint32_t count, const PaletteEntry* entries)
{
    // Testing count against 256 - start cannot wrap as start + count could, and start is checked
    // first so that the subtraction stays in range. With start 250, a count of 6 passes and 7
    // fails. A null pointer is accepted only with count 0.
    if (start > 256 || count > 256 - start || (count > 0 && !entries))
        return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < count; ++i) {
        PaletteEntry entry = entries[i];
        // Without alpha the caller's flags byte is overwritten, so GetEntries later returns 0xFF
        // there and not what was passed in.
        if (!m_withAlpha)
            entry.flags = 0xFF;
        m_entries[start + i] = entry;
        // Kept in step with m_entries as 0xAARRGGBB: red 0x12, green 0x34, blue 0x56 and flags
        // 0x80 give 0x80123456.
        m_argb[start + i] = static_cast<uint32_t>(entry.flags) << 24 | static_cast<uint32_t>(entry.red) << 16 |
            static_cast<uint32_t>(entry.green) << 8 | entry.blue;
    }
    // All 256 entries are scanned even after a partial change, because one entry can decide the
    // answer either way.
    m_opaque = std::all_of(m_argb.begin(), m_argb.end(), [](uint32_t c) { return (c >> 24) == 0xFF; });
    return D3D_OK;
}

HRESULT PaletteImpl::GetEntries(uint32_t start, uint32_t count, PaletteEntry* entries) const
{
    if (start > 256 || count > 256 - start || (count > 0 && !entries))
        return DDERR_INVALIDPARAMS;
    std::copy_n(m_entries.begin() + start, count, entries);
    return D3D_OK;
}

// Rows are padded to a multiple of 4 bytes: 5 texels of Rgb565 take 10 bytes and get a pitch of
// 12. The size of m_bits is computed from m_pitch, so m_pitch must stay declared before it in the
// class.
TextureImpl::TextureImpl(std::shared_ptr<DriverState> state, uint32_t width, uint32_t height, const PixelFormat& format,
                         TexelKind kind, uint32_t caps, uint32_t caps2)
    : m_state(std::move(state))
    , m_width(width)
    , m_height(height)
    , m_format(format)
    , m_kind(kind)
    , m_caps(caps)
    , m_caps2(caps2)
    , m_pitch(static_cast<int32_t>((width * BytesPerTexel(kind) + 3) & ~3u))
    , m_bits(static_cast<size_t>(m_pitch) * height, 0)
{
    // The texels start at zero, which is transparent in the formats with alpha, so only the two
    // formats without alpha start out opaque. For Pal8 this flag is not used; Source() asks the
    // palette.
    m_opaque = kind == TexelKind::Rgb565 || kind == TexelKind::Xrgb8888;
}

HRESULT TextureImpl::Lock(SurfaceDesc& desc, uint32_t flags)
{
    if (HRESULT result = m_state->Check(Direct3DCall::TextureLock); Failed(result))
        return result;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    // GetSurfaceDesc resets the whole description, so the pointer and its flag have to be added
    // afterwards. The pointer leads straight into the texture's memory, not to a copy.
    GetSurfaceDesc(desc);
    desc.flags |= DDSD_LPSURFACE;
    desc.surface = m_bits.data();
    m_locked = true;
    m_lockReadOnly = (flags & DDLOCK_READONLY) != 0;
    return D3D_OK;
}

HRESULT TextureImpl::Unlock()
{
    if (HRESULT result = m_state->Check(Direct3DCall::TextureUnlock); Failed(result))
        return result;
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    // A writable lock may have changed any alpha, so opacity is worked out again from every row. A
    // lock taken with DDLOCK_READONLY skips that scan, and texels written under it would leave
    // m_opaque out of date.
    if (!m_lockReadOnly)
        m_opaque = ScanOpaque();
    return D3D_OK;
}

HRESULT TextureImpl::GetSurfaceDesc(SurfaceDesc& desc) const
{
    desc = SurfaceDesc {};
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.width = m_width;
    desc.height = m_height;
    desc.pitch = m_pitch;
    desc.pixelFormat = m_format;
    desc.caps = m_caps;
    desc.caps2 = m_caps2;
    return D3D_OK;
}

HRESULT TextureImpl::SetPalette(std::shared_ptr<Palette> palette)
{
    if (m_kind != TexelKind::Pal8)
        return DDERR_NOTPALETTIZED;
    // The cast is unchecked, so the palette must be one made by this implementation; null passes
    // through and removes the palette. The object is shared, so later SetEntries calls show in the
    // next Source().
    m_palette = std::static_pointer_cast<PaletteImpl>(std::move(palette));
    return D3D_OK;
}

// The result borrows the texel memory and does not own it, so it must not outlive the texture.
// Opacity of a Pal8 texture is read from the palette each time, because the palette can change
// without the texture being told; with no palette the black table counts as opaque.
TexelSource TextureImpl::Source() const
{
    TexelSource source;
    source.bits = m_bits.data();
    source.pitch = m_pitch;
    source.width = static_cast<int32_t>(m_width);
    source.height = static_cast<int32_t>(m_height);
    source.kind = m_kind;
    source.palette = m_palette ? m_palette->Argb() : kBlackPalette.data();
    source.opaque = m_kind == TexelKind::Pal8 ? (!m_palette || m_palette->IsOpaque()) : m_opaque;
    return source;
}

bool TextureImpl::ScanOpaque() const
{
    if (m_kind != TexelKind::Argb8888 && m_kind != TexelKind::Argb4444)
        return true;
    for (uint32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = m_bits.data() + static_cast<size_t>(y) * static_cast<size_t>(m_pitch);
        for (uint32_t x = 0; x < m_width; ++x) {
            // Texels lie low byte first, so alpha is byte 3 of an Argb8888 texel and the high
            // nibble of byte 1 of an Argb4444 one. The texel 0xF123 is stored as 23 F1, and F1 &
            // F0 gives F0: opaque. Row padding is not looked at.
            if (m_kind == TexelKind::Argb8888 ? row[x * 4 + 3] != 0xFF : (row[x * 2 + 1] & 0xF0) != 0xF0)
                return false;
        }
    }
    return true;
}

namespace {

// The largest texture side when the device reports no maximum.
constexpr uint32_t kLargestTextureSide = 16384;

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 48 & 47 is
// 32.
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Holds the same state object as the driver that made it, so caps, adapter and failure rules set
// later on the driver apply here at once. The Create methods empty `out` before anything can fail,
// so a caller never keeps an old object after an error.
class Direct3DImpl final : public Direct3D {
public:
    explicit Direct3DImpl(std::shared_ptr<DriverState> state) : m_state(std::move(state)) {}

    HRESULT CreateDevice(Surface* renderTarget, std::unique_ptr<Device>& out) override
    {
        out.reset();
        if (HRESULT result = m_state->Check(Direct3DCall::CreateDevice); Failed(result))
            return result;
        HRESULT result = D3D_OK;
        out = MakeSoftwareDevice(m_state, renderTarget, result);
        return result;
    }

    HRESULT CreateTexture(const SurfaceDesc& desc, std::shared_ptr<Texture>& out) override
    {
        out.reset();
        if (HRESULT result = m_state->Check(Direct3DCall::CreateTexture); Failed(result))
            return result;
        // The checks run from flags to format to size, and the first one that fails decides the
        // result code.
        constexpr uint32_t kNeeded = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        if ((desc.flags & kNeeded) != kNeeded || !(desc.caps & DDSCAPS_TEXTURE))
            return DDERR_INVALIDPARAMS;
        const std::vector<PixelFormat>& offered = m_state->caps.textureFormats;
        const std::optional<TexelKind> kind = TexelKindOf(desc.pixelFormat);
        if (!kind || std::find(offered.begin(), offered.end(), desc.pixelFormat) == offered.end())
            return DDERR_INVALIDPIXELFORMAT;
        if (!SizeAllowed(desc.width, desc.height))
            return D3DERR_TEXTURE_BADSIZE;
        out = std::make_shared<TextureImpl>(m_state, desc.width, desc.height, desc.pixelFormat, *kind,
                                            desc.caps | DDSCAPS_VIDEOMEMORY, desc.caps2);
        return D3D_OK;
    }

    HRESULT CreatePalette(uint32_t caps, const PaletteEntry* entries256, std::shared_ptr<Palette>& out) override
    {
        out.reset();
        if (HRESULT result = m_state->Check(Direct3DCall::CreatePalette); Failed(result))
            return result;
        if (!(caps & DDPCAPS_8BIT) || !entries256)
            return DDERR_INVALIDPARAMS;
        auto palette = std::make_shared<PaletteImpl>(m_state, (caps & DDPCAPS_ALPHA) != 0);
        // The result can be ignored: the range 0 to 256 is valid and the pointer was checked
        // above.
        palette->SetEntries(0, 256, entries256);
        out = std::move(palette);
        return D3D_OK;
    }

    HRESULT GetDeviceIdentifier(AdapterIdentifier& out) const override
    {
        if (HRESULT result = m_state->Check(Direct3DCall::GetDeviceIdentifier); Failed(result))
            return result;
        out = m_state->adapter;
        return D3D_OK;
    }

private:
    bool SizeAllowed(uint32_t width, uint32_t height) const
    {
        const DeviceDesc& d = m_state->caps.desc;
        // A device reporting no maximum takes what memory allows.
        const uint32_t maxWidth = d.maxTextureWidth != 0 ? d.maxTextureWidth : kLargestTextureSide;
        const uint32_t maxHeight = d.maxTextureHeight != 0 ? d.maxTextureHeight : kLargestTextureSide;
        // Zero is refused by itself because the reported minimum may be 0.
        if (width == 0 || height == 0 || width < d.minTextureWidth || height < d.minTextureHeight ||
            width > maxWidth || height > maxHeight)
            return false;
        if ((d.textureCaps & D3DPTEXTURECAPS_POW2) && !(d.textureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
            (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)))
            return false;
        if ((d.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
            return false;
        // The product is taken in 64 bits so that a large ratio cannot overflow. With a ratio of
        // 8, 1024 x 128 is allowed (1024 is not above 1024), while 1024 x 64 is refused (1024 is
        // above 512).
        if (d.maxTextureAspectRatio != 0 &&
            std::max(width, height) > static_cast<uint64_t>(d.maxTextureAspectRatio) * std::min(width, height))
            return false;
        return true;
    }

    std::shared_ptr<DriverState> m_state;
};

// A thin front for the shared state: the setters write to it, and the objects made from it read
// it. Those objects hold their own reference, so the state outlives the driver if they do.
class SoftwareDriver final : public SoftwareDirect3DDriver {
public:
    explicit SoftwareDriver(const Direct3DCaps& caps) : m_state(std::make_shared<DriverState>()) { m_state->caps = caps; }

    HRESULT CreateDirect3D(Display&, std::unique_ptr<Direct3D>& out) override
    {
        out.reset();
        if (HRESULT result = m_state->Check(Direct3DCall::CreateDirect3D); Failed(result))
            return result;
        out = std::make_unique<Direct3DImpl>(m_state);
        return D3D_OK;
    }

    bool ProbeAdapter(AdapterIdentifier& out) override
    {
        if (Failed(m_state->Check(Direct3DCall::ProbeAdapter)))
            return false;
        out = m_state->adapter;
        return true;
    }

    void SetCaps(const Direct3DCaps& caps) override { m_state->caps = caps; }
    void SetAdapter(const AdapterIdentifier& adapter) override { m_state->adapter = adapter; }

    void SetFailure(Direct3DCall call, HRESULT result, int32_t count, uint32_t skip) override
    {
        // There is one rule for each kind of call, shared by all objects of this driver, and
        // setting it replaces the old count and skip as well.
        m_state->rules[static_cast<size_t>(call)] = DriverState::Rule { true, result, count, skip };
    }
    // Only the rules are reset; the call counts go on.
    void ClearFailures() override { m_state->rules.fill(DriverState::Rule {}); }
    uint32_t CallCount(Direct3DCall call) const override { return m_state->calls[static_cast<size_t>(call)]; }

    void SetForcedBlend(uint32_t srcBlend, uint32_t destBlend) override
    {
        m_state->forcedSrcBlend = srcBlend;
        m_state->forcedDestBlend = destBlend;
    }

    void SetRecording(bool record, bool draw) override
    {
        m_state->record = record;
        m_state->draw = draw;
    }
    // This is the live list, not a copy, so ClearRecorded empties it for whoever still holds the
    // reference.
    const std::vector<RecordedPrimitive>& Recorded() const override { return m_state->recorded; }
    void ClearRecorded() override { m_state->recorded.clear(); }

private:
    std::shared_ptr<DriverState> m_state;
};

} // namespace

// Made on the first call, and every later call returns the same driver, so its state is common to
// the whole process.
Direct3DDriver& Direct3DDriver::Software()
{
    static SoftwareDriver driver { Direct3DCaps {} };
    return driver;
}

const AdapterIdentifier& Direct3DDriver::SoftwareAdapter()
{
    static const AdapterIdentifier adapter { { 0x56, 0x4c, 0x4d, 0x52, 0x53, 0x4f, 0x46, 0x54, 0x33, 0x44, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x01 },
                                             "velmora3d.so",
                                             "Velmora Software Rasteriser" };
    return adapter;
}

// Each driver gets a state of its own, so its caps, failures and recording do not reach other
// drivers or the one from Software().
std::unique_ptr<SoftwareDirect3DDriver> SoftwareDirect3DDriver::Create(const Direct3DCaps& caps)
{
    return std::make_unique<SoftwareDriver>(caps);
}

} // namespace Platform
