/*
 * Decides whether the machine's Direct3D device can draw what the game needs, by blending known
 * colours into a small off-screen surface and comparing the pixels read back. Run drives it:
 * Prepare identifies the adapter, consults the result stored in the registry and builds the
 * device, then the blend and clipping checks run one after another. Failures inside a step travel
 * as TestException and end up as text in m_sFailureReason, which stops the test, while m_sWarning
 * holds lesser findings and keeps just the latest one. The result is written back before the
 * objects are released, and a recording may then replace or store it.
 */
#include "graphics/device3d/Test3D.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/display/Display.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"
#include "platform/system/Registry.h"
#include "storage/Common.h"

namespace Glim {

// Chosen by Prepare from the device's texture formats and read by DrawTestImage to pack texels. It
// keeps its previous value when Prepare returns before the format check, as it does on a stored
// result.
bool gTest32BitTextures = false;

namespace {

// Larger than kBlockSide, so one whole test block fits on the render target.
constexpr int32_t kTargetSide = 100;
constexpr int32_t kBlockSide = 64;
// Raising this makes ReadCache reject results stored under another number, so the tests run again.
constexpr uint32_t kCacheVersion = 2;
// A pixel further than this (squared, over red, green and blue) from the
// expected colour is a mismatch.
constexpr int32_t kMaxSquaredDistance = 768;
// Longest piece of a card-list line taken as one entry.
constexpr size_t kCardListPiece = 3999;
// Where driver files named without a folder are looked for.
constexpr const char* kSystemFolder = "/usr/lib";

const Platform::RegistryRoot kRoot = Platform::RegistryRoot::CurrentUser;

// Folds ASCII letters only. An empty part counts as no match, because std::search would find it at
// the start of any text and a blank line in a card list would then match every card.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.empty()) {
        return false;
    }
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                   [&](char a, char b) { return lower(a) == lower(b); });
    return found != text.end();
}

// Returns a view into the same characters, so the caller's text must outlive the result. Text made
// only of white space comes back empty.
std::string_view Trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether one entry of a card list occurs in the description.
bool ListMatches(const std::vector<uint8_t>& bytes, const std::string& description) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        // The newline is counted as part of its line, so the next search starts after it; Trim
        // removes it again. A last line without a newline ends at the end of the text.
        end = end == std::string_view::npos ? text.size() : end + 1;
        // An overlong line is cut into separate entries: 8000 bytes give pieces of 3999, 3999 and
        // 2, and a name lying across a cut is not found whole.
        for (size_t piece = position; piece < end; piece += kCardListPiece) {
            const std::string_view entry = Trim(text.substr(piece, std::min(kCardListPiece, end - piece)));
            if (ContainsNoCase(description, entry)) {
                return true;
            }
        }
        position = end;
    }
    return false;
}

// Sums over blue, green and red and ignores alpha. For example 0x800080 against 0x7f007f gives 1 +
// 0 + 1 = 2, while three channels each off by 16 give 768, just within kMaxSquaredDistance.
int32_t SquaredDistance(uint32_t a, uint32_t b) {
    int32_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t d = static_cast<int32_t>(a >> shift & 0xFF) - static_cast<int32_t>(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The masked bits moved so that the mask's highest bit lands on `top`.
uint32_t MoveChannel(uint32_t pixel, uint32_t mask, int top) {
    // Without this check an empty mask would make the highest bit -1 and the shift meaningless.
    if (mask == 0) {
        return 0;
    }
    const int highest = 31 - std::countl_zero(mask);
    const uint32_t bits = pixel & mask;
    // With a 5-6-5 pixel, red mask 0xF800 has highest bit 15 and moves up 8 places to end at bit
    // 23. The vacated low bits stay zero, so white reads as 0xF8FCF8, a distance of 107 from true
    // white and still within tolerance.
    return highest <= top ? bits << (top - highest) : bits >> (highest - top);
}

}  // namespace

// The old pixels go and the size is zeroed first, so a failed allocation or a side below 1 leaves
// an empty image and not a size without memory. New pixels are uninitialised until
// CaptureRenderTarget fills them.
void D3DTestImage::Resize(int32_t width, int32_t height) {
    m_pPixels.reset();
    m_iWidth = 0;
    m_iHeight = 0;
    if (width >= 1 && height >= 1) {
        m_pPixels = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(width) * static_cast<size_t>(height));
        m_iWidth = width;
        m_iHeight = height;
    }
}

// Leaves the three outputs untouched when the probe fails, so the caller can fall back to another
// way of asking.
bool D3DProbeAdapterOnce(Platform::Direct3DDriver& driver, std::array<uint8_t, 16>& guid, std::string& driverName,
                         std::string& description) {
    Platform::AdapterIdentifier adapter;
    if (!driver.ProbeAdapter(adapter)) {
        return false;
    }
    guid = adapter.deviceGuid;
    driverName = adapter.driver;
    description = adapter.description;
    return true;
}

bool D3DProbeAdapter(std::array<uint8_t, 16>& guid, std::string& driverName, std::string& description) {
    return D3DProbeAdapterOnce(Platform::Direct3DDriver::Software(), guid, driverName, description);
}

// One blend test: two colours drawn over each other and the colour expected from it. The check
// methods fill it by position, so a change in the field order must be made there too. The two
// blend texts serve only as operation names in error messages.
struct D3DTester::BlendCase {
    const char* mSrcBlendText;
    uint32_t mSrcBlend;
    const char* mDestBlendText;
    uint32_t mDestBlend;
    bool mModulateAlpha;
    uint32_t mFirstColor;
    uint32_t mSecondColor;
    uint32_t mSecondVertexColor;
    uint32_t mExpected;
    const char* mFailure;
    const char* mWarning;
};

D3DTester::D3DTester(Platform::Direct3DDriver& driver, const D3DApplicationLinks& links)
    : m_Driver(driver), m_Links(links), m_sCardListFolder(Platform::GetProgramFolder()) {}

D3DTester::~D3DTester() {
    ReleaseObjects();
}

void D3DTester::SetVideoMemoryThresholds(int32_t minimumMegabytes, int32_t recommendedMegabytes) {
    m_iMinVidMemory = minimumMegabytes;
    m_iRecVidMemory = recommendedMegabytes;
}

// Trailing separators are dropped so that the joined path does not double them: "Maker\Game\"
// gives "SOFTWARE\Maker\Game\Test3D".
std::string D3DTester::CacheKey() const {
    std::string key = m_Links.mRegistryKey;
    while (!key.empty() && (key.back() == '\\' || key.back() == '/')) {
        key.pop_back();
    }
    return "SOFTWARE\\" + key + "\\Test3D";
}

// The text built here becomes m_sFailureReason word for word where Prepare or a check catches the
// exception.
void D3DTester::Throw(const char* operation, Platform::HRESULT result) const {
    throw TestException("DXError - " + std::string(operation) + ": " + DirectXErrorName(result));
}

void D3DTester::ThrowOnFailure(const char* operation, Platform::HRESULT result) const {
    if (Platform::Failed(result)) {
        Throw(operation, result);
    }
}

// During playback the whole test is skipped and PassResults supplies the three results. Otherwise
// the verdict lies in m_sFailureReason, empty meaning success; the return values of Prepare and
// RunAllTests only steer the sequence.
void D3DTester::Run(Platform::Window* window, Platform::Display* display) {
    D3DTestRecording* recording = m_Links.mRecording;
    if (recording == nullptr || !recording->IsPlayingBack()) {
        m_bWriteCache = false;
        if (Prepare(display, window)) {
            RunAllTests();
        } else if (m_bUseRegistry && !m_bWriteCache) {
            // Reached when Prepare stopped before deciding on a full test: no display, a failed
            // adapter query, too little video memory, or a usable stored result. The configuration
            // counts as new when no earlier FailureReason value exists, and this has to be read
            // before WriteCache creates one. m_hKey is set only when a registry is present, so the
            // pointer is valid here.
            m_bNewConfiguration =
                !m_hKey || !m_Links.mRegistry->ReadValue(kRoot, CacheKey(), "FailureReason").has_value();
            m_bWriteCache = true;
        }
        // Must precede ReleaseObjects, which clears m_hKey and would turn WriteCache into a no-op.
        if (m_bWriteCache) {
            WriteCache();
        }
        ReleaseObjects();
    }
    if (recording != nullptr) {
        recording->PassResults(m_sFailureReason, m_sWarning, m_bNewConfiguration);
    }
}

// False only when the memory is below the minimum. A driver that cannot report its memory gets a
// warning and passes.
bool D3DTester::CheckVideoMemory() {
    uint32_t total = 0;
    uint32_t free = 0;
    const Platform::HRESULT result = m_pDD7->GetAvailableVidMem(Platform::DDSCAPS_VIDEOMEMORY, total, free);
    if (Platform::Failed(result)) {
        m_sWarning = FormatString("GetAvailableVidMem failed: %s", DirectXErrorName(result).c_str());
        return true;
    }
    Platform::SurfaceDesc mode;
    uint32_t screenBytes = 0;
    if (Platform::Succeeded(m_pDD7->GetDisplayMode(mode))) {
        // The current screen's bytes are added to the reported total before comparing: at 1024 x
        // 768 with 32 bits they are exactly 3 MB, so a reported 13 MB counts as 16. If the mode
        // cannot be read, nothing is added.
        screenBytes = mode.width * mode.height * (mode.pixelFormat.bitCount / 8);
    }
    const int32_t megabytes = static_cast<int32_t>((total + screenBytes) >> 20);
    if (megabytes < m_iMinVidMemory) {
        m_sFailureReason = "Not enough video memory.";
        return false;
    }
    if (megabytes < m_iRecVidMemory) {
        m_sWarning = "Low video memory.";
    }
    return true;
}

// Takes the year from the driver file's last write time. It stays 0 when the name is empty or the
// file is missing or a folder, and 0 fails the year rule in IsCardAccepted.
void D3DTester::ReadDriverYear() {
    m_iDriverYear = 0;
    if (m_sDriver.empty()) {
        return;
    }
    std::string path = m_sDriver;
    if (path.find_first_of("/\\") == std::string::npos) {
        path = std::string(kSystemFolder) + "/" + path;
    }
    const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(Platform::NativePath(path));
    if (!info || info->isFolder) {
        return;
    }
    using namespace std::chrono;
    const sys_seconds when{seconds{Platform::UnixSecondsFromFileTime(info->lastWrite)}};
    m_iDriverYear = static_cast<int32_t>(year_month_day{floor<days>(when)}.year());
}

// Empty when the name cannot be resolved below the card list folder; callers test for that before
// reading.
std::string D3DTester::ListPath(const char* name) const {
    return Platform::ResolveBelow(m_sCardListFolder, name).value_or(std::string());
}

// The refusal list is consulted first and overrules everything else. A readable acceptance list
// then decides alone, so an empty one accepts no card. The result leads to a warning in Prepare,
// not to a failure.
bool D3DTester::IsCardAccepted(const std::string& description) const {
    const std::string refused = ListPath("vhwb.dat");
    if (!refused.empty()) {
        if (const auto bytes = Platform::ReadWholeFile(refused); bytes && ListMatches(*bytes, description)) {
            return false;
        }
    }
    const std::string accepted = ListPath("vhw.dat");
    const auto bytes = accepted.empty() ? std::nullopt : Platform::ReadWholeFile(accepted);
    if (!bytes) {
        // Fallback when there is no acceptance list. The blank in "ati " matters: without it
        // "Corporation" would match, since it contains those three letters.
        return m_iDriverYear >= 2002 || ContainsNoCase(description, "nvidia") ||
               ContainsNoCase(description, "radeon") || ContainsNoCase(description, "ati ");
    }
    return ListMatches(*bytes, description);
}

// True means the device and textures stand ready for the checks. False does not always mean
// failure: a usable stored result also returns false, with m_sFailureReason empty.
bool D3DTester::Prepare(Platform::Display* display, Platform::Window* window) {
    try {
        ReleaseObjects();
        m_iDriverYear = 0;
        if (m_bUseRegistry && m_Links.mRegistry != nullptr) {
            m_hKey = m_Links.mRegistry->CreateKey(kRoot, CacheKey());
        }
        // The display always hands its object in; without one there is no
        // way to make a DirectDraw object here.
        if (display == nullptr) {
            m_sFailureReason = "No DirectDrawCreateEx";
            return false;
        }
        // Borrowed from the caller; ReleaseObjects merely forgets the pointer.
        m_pDD7 = display;

        // When the driver's own probe fails, a temporary Direct3D object made on the display is
        // asked instead. The identifier is needed before ReadCache, which compares the GUID with
        // the stored one.
        if (!D3DProbeAdapterOnce(m_Driver, m_DisplayGUID, m_sDriver, m_sDescription)) {
            std::unique_ptr<Platform::Direct3D> d3d;
            Platform::AdapterIdentifier adapter;
            Platform::HRESULT result = m_Driver.CreateDirect3D(*m_pDD7, d3d);
            if (Platform::Succeeded(result)) {
                result = d3d->GetDeviceIdentifier(adapter);
            }
            ThrowOnFailure("GetDeviceIdentifier", result);
            m_DisplayGUID = adapter.deviceGuid;
            m_sDriver = adapter.driver;
            m_sDescription = adapter.description;
        }

        // Runs ahead of the cache, so a stored success cannot hide that the memory is below the
        // minimum.
        if (!CheckVideoMemory()) {
            return false;
        }
        if (m_bUseRegistry) {
            if (ReadCache()) {
                return false;
            }
            // From here on every outcome is stored, including one that ends in an exception.
            m_bWriteCache = true;
        }
        // ReadCache may just have loaded a stored failure; clearing it lets the retest reach its
        // own verdict.
        m_sFailureReason.clear();
        m_sWarning.clear();

        ReadDriverYear();
        if (!IsCardAccepted(m_sDescription)) {
            m_sWarning = FormatString("Unsupported video card: %s", m_sDescription.c_str());
        }

        ThrowOnFailure("QueryInterface IID_IDirect3D7", m_Driver.CreateDirect3D(*m_pDD7, m_pD3D));
        ThrowOnFailure("SetCooperativeLevel", m_pDD7->SetCooperativeLevel(window, Platform::DDSCL_NORMAL));
        // The render target is an off-screen surface, so the test draws nothing on the visible
        // screen. The test image gets the same size to receive the read-back.
        Platform::SurfaceDesc target;
        target.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT;
        target.caps = Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_3DDEVICE;
        target.width = kTargetSide;
        target.height = kTargetSide;
        ThrowOnFailure("CreateSurface (Primary)", m_pDD7->CreateSurface(target, m_pRenderTarget));
        m_TestImage.Resize(kTargetSide, kTargetSide);
        ThrowOnFailure("CreateDevice", m_pD3D->CreateDevice(m_pRenderTarget.get(), m_pDevice));

        std::vector<Platform::PixelFormat> formats;
        ThrowOnFailure("EnumTextureFormats", m_pDevice->EnumTextureFormats(formats));
        const auto offers = [&](const Platform::PixelFormat& format) {
            return std::find(formats.begin(), formats.end(), format) != formats.end();
        };
        // The format must match exactly. 32-bit texels are preferred, 4-4-4-4 is accepted with a
        // warning, and a device offering neither fails.
        if (offers(Platform::PixelFormatArgb8888)) {
            gTest32BitTextures = true;
        } else {
            m_sWarning = "A8R8G8B8 texture format not supported.";
            if (!offers(Platform::PixelFormatArgb4444)) {
                m_sFailureReason = "A4R4G4B4 and A8R8G8B8 texture formats not supported.";
                return false;
            }
            gTest32BitTextures = false;
        }

        Platform::SurfaceDesc texture;
        texture.flags = Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT | Platform::DDSD_PIXELFORMAT;
        texture.caps = Platform::DDSCAPS_TEXTURE;
        texture.caps2 = Platform::DDSCAPS2_TEXTUREMANAGE;
        texture.width = kBlockSide;
        texture.height = kBlockSide;
        texture.pixelFormat = gTest32BitTextures ? Platform::PixelFormatArgb8888 : Platform::PixelFormatArgb4444;
        ThrowOnFailure("CreateSurface (TextureSurface1)", m_pD3D->CreateTexture(texture, m_pTexture));
        ThrowOnFailure("CreateSurface (TextureSurfacd2)", m_pD3D->CreateTexture(texture, m_pSpareTexture));
        return true;
    } catch (const TestException& failure) {
        m_sFailureReason = failure.what();
        return false;
    }
}

// True only for a complete, matching result without a failure. A stored failure returns false, so
// the tests run again on each start, but m_bNewConfiguration is then false because the
// configuration is already known.
bool D3DTester::ReadCache() {
    m_bNewConfiguration = true;
    if (!m_hKey || m_Links.mRegistry == nullptr) {
        return false;
    }
    const Platform::Registry& registry = *m_Links.mRegistry;
    const std::string key = CacheKey();
    const auto version = registry.ReadDword(kRoot, key, "Version");
    const auto minimum = registry.ReadDword(kRoot, key, "MinVidMemory");
    const auto recommended = registry.ReadDword(kRoot, key, "RecVidMemory");
    const auto guid = registry.ReadValue(kRoot, key, "DisplayGUID");
    const auto failure = registry.ReadString(kRoot, key, "FailureReason");
    const auto warning = registry.ReadString(kRoot, key, "Warning");
    // One absent value voids the whole record, which covers a write that was cut short.
    if (!version || !minimum || !recommended || !guid || !failure || !warning) {
        return false;
    }
    // A different card or a changed threshold makes the stored verdict meaningless, so the
    // version, both thresholds and the GUID must all agree. The sizes are compared first so that
    // std::equal cannot run past m_DisplayGUID.
    if (*version != kCacheVersion || *minimum != static_cast<uint32_t>(m_iMinVidMemory) ||
        *recommended != static_cast<uint32_t>(m_iRecVidMemory) || guid->data.size() != m_DisplayGUID.size() ||
        !std::equal(guid->data.begin(), guid->data.end(), m_DisplayGUID.begin())) {
        return false;
    }
    constexpr size_t kLongest = 4095;
    m_sFailureReason = failure->substr(0, kLongest);
    m_sWarning = warning->substr(0, kLongest);
    m_bNewConfiguration = false;
    return m_sFailureReason.empty();
}

// Does nothing without an open key. After a cache hit it writes back the values just loaded.
void D3DTester::WriteCache() {
    if (!m_hKey || m_Links.mRegistry == nullptr) {
        return;
    }
    Platform::Registry& registry = *m_Links.mRegistry;
    const std::string key = CacheKey();
    // A value that cannot be written leaves the cache incomplete, which the
    // next run reads as no cache.
    (void)registry.WriteDword(kRoot, key, "Version", kCacheVersion);
    (void)registry.WriteDword(kRoot, key, "MinVidMemory", static_cast<uint32_t>(m_iMinVidMemory));
    (void)registry.WriteDword(kRoot, key, "RecVidMemory", static_cast<uint32_t>(m_iRecVidMemory));
    (void)registry.WriteValue(kRoot, key, "DisplayGUID", Platform::REG_BINARY, m_DisplayGUID);
    (void)registry.WriteString(kRoot, key, "FailureReason", m_sFailureReason);
    (void)registry.WriteString(kRoot, key, "Warning", m_sWarning);
}

// The device goes before the render target it was created on. May be called repeatedly, as
// Prepare, Run and the destructor do.
void D3DTester::ReleaseObjects() {
    m_pSpareTexture.reset();
    m_pTexture.reset();
    m_pDevice.reset();
    m_pD3D.reset();
    m_pRenderTarget.reset();
    m_pDD7 = nullptr;
    m_hKey = false;
}

// Stops at the first check that returns false, so m_sFailureReason describes that one.
bool D3DTester::RunAllTests() {
    return CheckAlphaBlend() && CheckAdditiveBlend() && CheckAlphaAddBlend() && CheckAlphaModulatedBlend() &&
           CheckClipping();
}

// Opens a scene on opaque black and sets the blend factors. The scene stays open for the caller to
// end.
void D3DTester::BeginTestScene(const char* srcBlendText, uint32_t srcBlend, const char* destBlendText,
                               uint32_t destBlend, bool modulateAlpha) {
    using namespace Platform;
    ThrowOnFailure("", m_pDevice->BeginScene());
    ThrowOnFailure("Clear", m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0));
    ThrowOnFailure("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE", m_pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1));
    ThrowOnFailure(srcBlendText, m_pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend));
    ThrowOnFailure(destBlendText, m_pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend));
    ThrowOnFailure("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE", m_pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
    // Nothing sets this stage state back, so it holds for later scenes on the device.
    // CheckClipping comes afterwards but draws with vertex alpha 0xff, which multiplies to no
    // change.
    if (modulateAlpha) {
        ThrowOnFailure("D3DTSS_ALPHAOP, D3DTOP_MODULATE",
                       m_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE));
    }
}

// Draws the image in blocks of kBlockSide through one texture, refilled for each block. An image
// 100 wide would need blocks of 64 and 36 columns; the checks pass exactly one block.
void D3DTester::DrawTestImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t offsetX,
                              int32_t offsetY, uint32_t vertexColor) {
    using namespace Platform;
    for (int32_t by = 0; by < height; by += kBlockSide) {
        for (int32_t bx = 0; bx < width; bx += kBlockSide) {
            SurfaceDesc desc;
            ThrowOnFailure("Lock Texture", m_pTexture->Lock(desc, DDLOCK_WAIT | DDLOCK_WRITEONLY));
            const int32_t w = std::min(kBlockSide, width - bx);
            const int32_t h = std::min(kBlockSide, height - by);
            auto* base = static_cast<uint8_t*>(desc.surface);
            // The quad below always spans the full texture, so a block that fills only part of it
            // must blank the rest, or texels of the previous block would be drawn.
            if (w < kBlockSide || h < kBlockSide) {
                for (int32_t row = 0; row < kBlockSide; ++row) {
                    std::memset(base + static_cast<ptrdiff_t>(row) * desc.pitch, 0,
                                static_cast<size_t>(kBlockSide) * desc.pixelFormat.BytesPerPixel());
                }
            }
            for (int32_t row = 0; row < h; ++row) {
                uint8_t* out = base + static_cast<ptrdiff_t>(row) * desc.pitch;
                const uint32_t* in = pixels + static_cast<size_t>(by + row) * static_cast<size_t>(width) + bx;
                for (int32_t column = 0; column < w; ++column) {
                    const uint32_t c = in[column];
                    if (gTest32BitTextures) {
                        std::memcpy(out + static_cast<size_t>(column) * 4, &c, 4);
                    } else {
                        // Keeps the top four bits of each channel: 0x80ff0000 becomes 0x8f00.
                        const uint16_t t = static_cast<uint16_t>((c >> 16 & 0xf000) + (c >> 12 & 0xf00) +
                                                                 (c >> 8 & 0xf0) + (c >> 4 & 0xf));
                        std::memcpy(out + static_cast<size_t>(column) * 2, &t, 2);
                    }
                }
            }
            ThrowOnFailure("Texture Unlock", m_pTexture->Unlock());

            // Direct3D 7 puts pixel centres at whole coordinates, so the half-pixel shift makes
            // texel and pixel centres coincide. With offset -2 the quad starts at -2.5, and pixel
            // 0 samples position 2.5, the centre of texel 2. Without it, sampling would fall on
            // texel borders.
            const float x = static_cast<float>(bx + offsetX) - 0.5f;
            const float y = static_cast<float>(by + offsetY) - 0.5f;
            const float side = static_cast<float>(kBlockSide);
            // Strip order: top left, bottom left, top right, bottom right. Culling is off, so the
            // winding does not matter.
            const TLVertex quad[4] = {{x, y, 0, 1, vertexColor, 0, 0, 0},
                                      {x, y + side, 0, 1, vertexColor, 0, 0, 1},
                                      {x + side, y, 0, 1, vertexColor, 0, 1, 0},
                                      {x + side, y + side, 0, 1, vertexColor, 0, 1, 1}};
            ThrowOnFailure("SetTexture theTexture", m_pDevice->SetTexture(0, m_pTexture));
            ThrowOnFailure("DrawPrimitive",
                           m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, D3DDP_WAIT));
            // Unbound so that the texture is not attached to the device when the next block locks
            // it.
            ThrowOnFailure("SetTexture NULL", m_pDevice->SetTexture(0, nullptr));
        }
    }
}

// Converts the render target to 32-bit pixels in m_TestImage, whatever its channel layout. Call it
// after EndScene, when the drawing is complete.
void D3DTester::CaptureRenderTarget() {
    Platform::SurfaceDesc desc;
    ThrowOnFailure("CopyPrimary Lock", m_pRenderTarget->Lock(nullptr, desc, Platform::DDLOCK_WAIT));
    const Platform::PixelFormat& format = desc.pixelFormat;
    const uint32_t bits = format.bitCount;
    if (bits != 32 && bits != 16) {
        // The surface is locked at this point and must be unlocked before the exception leaves.
        m_pRenderTarget->Unlock();
        throw TestException(bits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    // Limited to the smaller of surface and image, so neither is overrun.
    const int32_t width = std::min<int32_t>(static_cast<int32_t>(desc.width), m_TestImage.m_iWidth);
    const int32_t height = std::min<int32_t>(static_cast<int32_t>(desc.height), m_TestImage.m_iHeight);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.surface) + static_cast<ptrdiff_t>(y) * desc.pitch;
        uint32_t* out = m_TestImage.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(m_TestImage.m_iWidth);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            if (bits == 32) {
                std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
            } else {
                uint16_t narrow;
                std::memcpy(&narrow, row + static_cast<size_t>(x) * 2, 2);
                pixel = narrow;
            }
            // Alpha is forced opaque, which keeps the exact comparison in RunBlendTest a matter of
            // colour alone.
            out[x] = 0xff000000u | MoveChannel(pixel, format.redMask, 23) | MoveChannel(pixel, format.greenMask, 15) |
                     MoveChannel(pixel, format.blueMask, 7);
        }
    }
    m_pRenderTarget->Unlock();
}

// Draws the first colour with a white vertex colour, then the second over it with the case's own
// vertex colour, and reads the result back. False means a failed call or a wrong colour, with the
// reason set.
bool D3DTester::RunBlendTest(const BlendCase& test) {
    try {
        BeginTestScene(test.mSrcBlendText, test.mSrcBlend, test.mDestBlendText, test.mDestBlend, test.mModulateAlpha);
        std::vector<uint32_t> image(static_cast<size_t>(kBlockSide) * kBlockSide, test.mFirstColor);
        DrawTestImage(image.data(), kBlockSide, kBlockSide, 0, 0, 0xffffffffu);
        std::fill(image.begin(), image.end(), test.mSecondColor);
        DrawTestImage(image.data(), kBlockSide, kBlockSide, 0, 0, test.mSecondVertexColor);
        m_pDevice->EndScene();
        CaptureRenderTarget();
    } catch (const TestException& failure) {
        // The exception may come from the middle of the scene, so it is ended here as well; the
        // result is ignored because the first error is the one reported.
        m_pDevice->EndScene();
        m_sFailureReason = failure.what();
        return false;
    }
    const uint32_t* pixels = m_TestImage.Pixels();
    const uint32_t first = pixels[0];
    bool uniform = true;
    // A 10 x 10 corner suffices since both layers are flat colours. A pixel too far from the
    // expected colour fails the test; pixels within tolerance that differ among themselves only
    // raise the warning.
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(m_TestImage.m_iWidth) + x];
            if (SquaredDistance(pixel, test.mExpected) > kMaxSquaredDistance) {
                m_sFailureReason = test.mFailure;
                return false;
            }
            uniform = uniform && pixel == first;
        }
    }
    if (!uniform) {
        m_sWarning = test.mWarning;
    }
    return true;
}

// Half-transparent red over blue: red 255 x 128/255 = 128, blue 255 x 127/255 = 127, a distance of
// 1 from the expected colour. With 4-bit alpha, 8/15 gives 136 and 119, a distance of 145, which
// still passes.
bool D3DTester::CheckAlphaBlend() {
    using namespace Platform;
    return RunBlendTest({"D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_SRCALPHA,
                         "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", D3DBLEND_INVSRCALPHA, false, 0xff0000ffu,
                         0x80ff0000u, 0xffffffffu, 0x7f007fu, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

// Both factors are one, so 0x40 + 0x40 = 0x80 in every channel.
bool D3DTester::CheckAdditiveBlend() {
    using namespace Platform;
    return RunBlendTest({"D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE", D3DBLEND_ONE,
                         "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", D3DBLEND_ONE, false, 0xff404040u, 0xff404040u,
                         0xffffffffu, 0x808080u, "Additive blend not supported.", "Additive blend test not uniform."});
}

// The source is scaled by its alpha before it is added: 0x80 x 128/255 is about 0x40, plus the
// 0x40 below gives 0x80. A device ignoring the alpha would reach 0xc0, a distance of 12288, and
// fail.
bool D3DTester::CheckAlphaAddBlend() {
    using namespace Platform;
    return RunBlendTest({"D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_SRCALPHA,
                         "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE", D3DBLEND_ONE, false, 0xff404040u, 0x80808080u,
                         0xffffffffu, 0x808080u, "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."});
}

// Same outcome as the plain alpha test, but the half transparency comes from the vertex colour and
// the texture is opaque. If vertex alpha were ignored, pure red would remain, a distance of 32513.
bool D3DTester::CheckAlphaModulatedBlend() {
    using namespace Platform;
    return RunBlendTest({"D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_SRCALPHA,
                         "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", D3DBLEND_INVSRCALPHA, true, 0xff0000ffu,
                         0xffff0000u, 0x80ffffffu, 0x7f007fu, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

// Draws one-pixel stripes partly off the top left corner and checks that the visible part is not
// shifted. Only a failing call returns false; a wrong picture is merely a warning.
bool D3DTester::CheckClipping() {
    using namespace Platform;
    std::vector<uint32_t> stripes(static_cast<size_t>(kBlockSide) * kBlockSide);
    for (size_t i = 0; i < stripes.size(); ++i) {
        // Even columns are black, odd ones white. The offset of -2 is even, so pixel 0 shows
        // column 2 and the visible pattern again begins with black.
        stripes[i] = (i % kBlockSide) % 2 == 0 ? 0xff000000u : 0xffffffffu;
    }
    try {
        BeginTestScene("D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA", D3DBLEND_SRCALPHA,
                       "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA", D3DBLEND_INVSRCALPHA, false);
        DrawTestImage(stripes.data(), kBlockSide, kBlockSide, -2, -2, 0xffffffffu);
        m_pDevice->EndScene();
        CaptureRenderTarget();
    } catch (const TestException& failure) {
        m_pDevice->EndScene();
        m_sFailureReason = failure.what();
        return false;
    }
    // Two rows and two columns are cut away, leaving 62 x 62 pixels of the block to compare.
    constexpr int32_t kCompared = kBlockSide - 2;
    for (int32_t y = 0; y < kCompared; ++y) {
        for (int32_t x = 0; x < kCompared; ++x) {
            const uint32_t expected = x % 2 == 0 ? 0xff000000u : 0xffffffffu;
            const uint32_t pixel = m_TestImage.Pixels()[static_cast<size_t>(y) * static_cast<size_t>(m_TestImage.m_iWidth) + x];
            // A shift by one column swaps black and white, a distance of 195075, far beyond the
            // tolerance.
            if (SquaredDistance(pixel, expected) > kMaxSquaredDistance) {
                m_sWarning = "Clip problem detected.";
                return true;
            }
        }
    }
    return true;
}

}  // namespace Glim
