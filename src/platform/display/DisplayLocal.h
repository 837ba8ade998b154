#pragma once

// Private to src/platform: the memory surfaces and display objects both
// display backends share. A backend supplies a DisplayBackend (the desktop
// it describes and the way it shows the primary surface); everything else,
// failure injection included, is common code.

#include "platform/display/Display.h"

#include <array>
#include <map>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace Platform {

class Window;

// Shifts and widths of a format's channels, worked out once.
struct FormatInfo {
    PixelFormat format;
    uint32_t bytesPerPixel = 0;
    uint32_t shift[4] = {};   // red, green, blue, alpha
    uint32_t width[4] = {};
    uint32_t mask[4] = {};

    static FormatInfo Of(const PixelFormat& format);
    uint32_t Read(const uint8_t* pixel) const;   // raw value
    void Write(uint8_t* pixel, uint32_t raw) const;
    uint32_t ToArgb(uint32_t raw) const;        // 0xFFRRGGBB, or with alpha when the format has it
    uint32_t FromArgb(uint32_t argb) const;
};

// Whether a format can be made: RGB, 16, 24 or 32 bits, masks inside the
// pixel and not overlapping.
bool IsValidPixelFormat(const PixelFormat& format);

// The pixels of one surface. Flip exchanges two of these.
// Zeroed bytes that cost nothing until written: the system hands a large
// block as fresh zero pages, and a surface drawn only in part (or not at
// all) never touches the rest. A full-screen display makes several. The
// block of a large surface gone is kept for the next of the same size (a
// display set up again), which is zeroed in place.
class ZeroedBytes {
public:
    void Assign(size_t size);   // `size` zero bytes; std::bad_alloc as a vector would
    void Clear();               // every byte zero again
    uint8_t* data() { return m_bytes.get(); }
    const uint8_t* data() const { return m_bytes.get(); }
    size_t size() const { return m_size; }

private:
    struct Free {
        size_t size;   // value-initialised in an empty holder
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t, Free> m_bytes;
    size_t m_size = 0;
};

struct SurfaceBits {
    ZeroedBytes bytes;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0;
    FormatInfo info;

    uint8_t* Row(uint32_t y) { return bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch); }
    const uint8_t* Row(uint32_t y) const
    {
        return bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch);
    }
};

std::shared_ptr<SurfaceBits> MakeSurfaceBits(uint32_t width, uint32_t height, const PixelFormat& format);

// Converts rows of a format into 0xFFRRGGBB words (the 16-bit formats
// through a table). The choice of loop (and the table) is made once, for a
// whole frame of rows.
class XrgbRowConverter {
public:
    explicit XrgbRowConverter(const FormatInfo& info);
    void Convert(const uint8_t* source, uint32_t* target, uint32_t width) const;

private:
    enum class Kind { Xrgb, Xbgr, Rgb565, Rgb555, Table16, Rgb888, Generic };
    Kind m_kind = Kind::Generic;
    const uint32_t* m_table = nullptr;
    bool m_shuffle = false;   // byte shuffles present (24-bit rows)
    bool m_avx2 = false;      // 256-bit loops for 16-bit, XBGR and 24-bit rows
    FormatInfo m_info;
};

// Whether row converters made from now on may use AVX2 where the processor
// has it (the default); tests turn it off to check the loops without it.
void AllowAvx2Rows(bool allowed);

// Converts rows of one format into another, giving for every pixel what the
// per-pixel arithmetic gives (dest.FromArgb(source.ToArgb(raw))). The loop
// is chosen once for the pair: bytes moved between 32-bit formats whose
// channels are whole bytes, 16- and 24-bit layouts widened by vector loops
// or a table, channels narrowed by shifts, pixel by pixel for the rest.
class PixelRowConverter {
public:
    PixelRowConverter(const FormatInfo& source, const FormatInfo& dest);
    // `width` pixels from `source` on into `dest`.
    void Convert(const uint8_t* source, uint8_t* dest, uint32_t width) const;
    // Pixel x of `dest` from pixel columns[x] of `sourceRow` (a stretch).
    void Gather(const uint8_t* sourceRow, const int32_t* columns, uint8_t* dest, uint32_t width) const;

private:
    // How the source becomes 0xAARRGGBB words, and how they become the
    // destination.
    enum class Read { Bytes, Rgb565, Rgb555, Table16, Rgb888, Generic };
    enum class Write { Bytes, Narrow, Generic };

    void ReadWords(const uint8_t* source, uint32_t* words, uint32_t width) const;
    void WriteWords(const uint32_t* words, uint8_t* dest, uint32_t width) const;
    // Byte j of every 32-bit pixel from byte source[j] (none when negative),
    // or-ed with `set`; `shuffle` is the same map for a vector of 4 pixels.
    void MapBytes(const uint8_t* from, uint8_t* to, uint32_t width, const uint8_t (&shuffle)[16],
                  const int8_t (&source)[4], uint32_t set) const;

    FormatInfo m_source;
    FormatInfo m_dest;
    Read m_read = Read::Generic;
    Write m_write = Write::Generic;
    bool m_direct = false;         // byte map from source to destination in one pass
    bool m_readIsWords = false;    // the source is 0xAARRGGBB words already
    bool m_writeIsWords = false;   // the destination takes 0xAARRGGBB words as they are
    bool m_ssse3 = false;
    const uint32_t* m_table = nullptr;
    int8_t m_readSource[4] = { -1, -1, -1, -1 };
    uint32_t m_readSet = 0;
    uint8_t m_readShuffle[16] = {};
    int8_t m_writeSource[4] = { -1, -1, -1, -1 };
    uint32_t m_writeSet = 0;
    uint8_t m_writeShuffle[16] = {};
};

class SurfaceImpl;

// Where presents left part of the primary's picture instead of the
// primary's own memory: the window's framebuffer, which shows it. `origin`
// is the primary's pixel at the framebuffer's corner; `generation` tells the
// framebuffer it was written into from any later one of the window. The
// rectangle may take in more than was left there: after a present the
// framebuffer shows the primary's picture wherever it shows the primary, so
// the rectangle around the parts left in it is the picture too.
struct HeldFrame {
    Rect rect;
    Point origin;
    uint64_t generation = 0;
};

// The primary's pixels as a backend reads them while presenting. A blit
// onto the primary made on the present thread hands its copy over
// unfinished: its rows are copied band by band just before the backend
// reads them, so the upload finds them still in cache. Backends read rows
// only through Row(); whatever rows were not read are copied when the
// object goes. A backend that shows the primary from memory of its own may
// instead take the blit's pixels straight into that memory (WriteInto), the
// whole blit or each part of a blit of parts: the primary's rows there are
// then not written at all, and the backend keeps the picture for the
// primary until the primary asks for it back (DisplayBackend::GiveBack).
class PrimaryRows {
public:
    // Copies rows [top, bottom) of the blit's target into the primary.
    // Runs from the destructor too, so it must not throw (nor allocate).
    class Producer {
    public:
        virtual void Produce(int32_t top, int32_t bottom) noexcept = 0;
        // Writes the pixels the blit gives `area` of the primary as
        // 0xFFRRGGBB words into `to` (the word of the area's corner),
        // `pitch` bytes a row; where the primary is 32-bit XRGB and
        // `keepWords` is set, its words as they are. False, writing
        // nothing, unless `area` is the blit's whole target (or one of its
        // parts) and the blit neither converts between formats nor skips
        // keyed pixels. Produce leaves an area written so alone.
        virtual bool ProduceWords(const Rect& area, uint8_t* to, int32_t pitch, bool keepWords) noexcept = 0;

    protected:
        ~Producer() = default;
    };

    PrimaryRows(const SurfaceBits& bits, Producer* producer, int32_t top, int32_t bottom,
                SurfaceImpl* owner = nullptr);
    ~PrimaryRows() { Finish(); }
    PrimaryRows(const PrimaryRows&) = delete;
    PrimaryRows& operator=(const PrimaryRows&) = delete;

    const FormatInfo& Info() const { return m_bits.info; }
    const uint8_t* Row(uint32_t y)
    {
        if (static_cast<int32_t>(y) >= m_done && m_done < m_bottom)
            ProduceThrough(static_cast<int32_t>(y));
        return m_bits.Row(y);
    }
    // Copies every row still owed.
    void Finish() noexcept;

    // The blit's pixels of `area` straight into the backend's memory, as
    // Producer::ProduceWords. On success the backend holds `area` of the
    // picture from now on (see HeldFrame) and the primary's rows there are
    // left as they were. Every call of one present gives the same `origin`
    // and `generation`.
    bool WriteInto(const Rect& area, uint8_t* to, int32_t pitch, bool keepWords, Point origin, uint64_t generation);
    // The rectangle around what WriteInto left with the backend, if it did.
    const std::optional<HeldFrame>& Held() const { return m_held; }
    // The primary being presented; null for changes not made by a blit.
    SurfaceImpl* Owner() const { return m_owner; }

private:
    void ProduceThrough(int32_t y);

    const SurfaceBits& m_bits;
    Producer* m_producer;
    SurfaceImpl* m_owner;
    int32_t m_done;
    int32_t m_bottom;
    int32_t m_band;
    std::optional<HeldFrame> m_held;
};

// Failure injection, shared by every display of one driver.
class FailureTable {
public:
    FailureTable();
    // DD_OK, or the injected failure for this call. Inline: it runs on every
    // surface lock and unlock, and usually no rule is set.
    HRESULT Check(DisplayCall call, uint32_t caps = 0)
    {
        // Only this thread writes its block.
        std::atomic<uint32_t>& counter = ThreadBlock().calls[static_cast<size_t>(call)];
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (m_activeRules.load(std::memory_order_acquire) == 0)
            return DD_OK;
        return ApplyRule(call, caps);
    }
    void Set(DisplayCall call, HRESULT result, int32_t count, uint32_t skip, uint32_t requiredCaps);
    void Clear(DisplayCall call);
    void ClearAll();
    uint32_t Count(DisplayCall call) const;

private:
    struct Rule {
        bool active = false;
        HRESULT result = DD_OK;
        int32_t count = -1;
        uint32_t skip = 0;
        uint32_t requiredCaps = 0;
    };
    // Each thread counts its calls in a block of its own with plain stores
    // (Check runs on every surface lock and unlock: no locked instruction
    // there); Count adds the blocks up, exact once the calls have returned.
    struct CountBlock {
        std::array<std::atomic<uint32_t>, static_cast<size_t>(DisplayCall::Count)> calls {};
    };
    CountBlock& ThreadBlock()
    {
        return tCachedId == m_id ? *tCachedBlock : FindThreadBlock();
    }
    CountBlock& FindThreadBlock();
    HRESULT ApplyRule(DisplayCall call, uint32_t caps);

    // The last table this thread counted for; ids are never reused, so a
    // table made at the address of a gone one is not mistaken for it.
    static inline thread_local uint64_t tCachedId = 0;
    static inline thread_local CountBlock* tCachedBlock = nullptr;

    mutable std::mutex m_mutex;
    std::array<Rule, static_cast<size_t>(DisplayCall::Count)> m_rules {};
    // Rules set and not cleared; while none is, Check takes no lock.
    std::atomic<uint32_t> m_activeRules { 0 };
    const uint64_t m_id;   // tells tables apart in the threads' caches
    mutable std::mutex m_blocksMutex;
    std::map<std::thread::id, std::unique_ptr<CountBlock>> m_blocks;
};

// What a driver gives its displays.
class DisplayBackend {
public:
    DisplayBackend();
    virtual ~DisplayBackend() = default;

    virtual Size DesktopSize() const = 0;
    virtual PixelFormat DesktopFormat() const = 0;
    virtual uint32_t RefreshRate() const = 0;
    virtual std::vector<DisplayMode> Modes() const = 0;
    virtual uint32_t VideoMemoryTotal() const = 0;

    // Shows `area` of the primary surface's pixels in the window (null: no
    // window). `changed` holds the parts of `area` that changed since the
    // last present, none overlapping another (the backend uploads and shows
    // only those while it still holds the rest). Runs on the driver's
    // thread, under the display's lock.
    virtual void Present(PrimaryRows& rows, const Rect& area, std::span<const Rect> changed, Window* window,
                         bool fullScreen) = 0;
    // Copies `held` of the picture a present left with the backend (see
    // PrimaryRows::WriteInto) back into the primary's `bits`. Nothing when
    // the window's memory holding it is gone (then the window showed
    // another picture since, which the primary's next present replaces).
    // Under the display's lock.
    virtual void GiveBack(Window& window, const HeldFrame& held, SurfaceBits& bits)
    {
        (void)window;
        (void)held;
        (void)bits;
    }

    FailureTable& Failures() { return m_failures; }
    std::thread::id PresentThread() const { return m_presentThread; }

    // Video memory in use, bytes; false when it does not fit.
    bool ReserveVideoMemory(uint64_t bytes);
    void ReleaseVideoMemory(uint64_t bytes);
    uint64_t VideoMemoryUsed() const { return m_videoMemoryUsed.load(); }

    // Every surface made, for LoseSurfaces.
    void Track(const std::shared_ptr<SurfaceImpl>& surface);
    void LoseAll();

    // The display holding the exclusive level, if any.
    std::mutex exclusiveMutex;
    const void* exclusiveOwner = nullptr;

private:
    FailureTable m_failures;
    std::thread::id m_presentThread;
    std::atomic<uint64_t> m_videoMemoryUsed { 0 };
    std::mutex m_trackMutex;
    std::vector<std::weak_ptr<SurfaceImpl>> m_surfaces;
};

// State one display shares with its surfaces.
struct DisplayCore {
    std::shared_ptr<DisplayBackend> backend;
    std::recursive_mutex mutex;
    Window* window = nullptr;
    std::weak_ptr<const void> windowToken;
    uint32_t cooperativeFlags = 0;
    std::optional<DisplayMode> mode;   // set by SetDisplayMode
    std::weak_ptr<SurfaceImpl> primary;
    uint32_t modeGeneration = 0;       // counts mode changes

    Window* LiveWindow() const { return windowToken.expired() ? nullptr : window; }
    bool FullScreen() const { return (cooperativeFlags & DDSCL_FULLSCREEN) != 0; }
    // The format and size surfaces get by default and the primary has.
    PixelFormat CurrentFormat() const;
    Size CurrentSize() const;
};

class ClipperImpl final : public Clipper {
public:
    explicit ClipperImpl(std::shared_ptr<DisplayBackend> backend) : m_backend(std::move(backend)) {}
    HRESULT SetHWnd(uint32_t flags, Window* window) override;
    Window* GetHWnd() const override;

private:
    std::shared_ptr<DisplayBackend> m_backend;
    mutable std::mutex m_mutex;
    Window* m_window = nullptr;
    std::weak_ptr<const void> m_token;
};

class SurfaceImpl final : public Surface, public std::enable_shared_from_this<SurfaceImpl> {
public:
    SurfaceImpl(std::shared_ptr<DisplayCore> core, std::shared_ptr<SurfaceBits> bits, uint32_t caps,
                uint32_t caps2, uint64_t videoBytes);
    ~SurfaceImpl() override;

    HRESULT Lock(const Rect* rect, SurfaceDesc& desc, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetSurfaceDesc(SurfaceDesc& desc) const override;
    HRESULT GetPixelFormat(PixelFormat& format) const override;
    HRESULT GetCaps(uint32_t& caps) const override;
    HRESULT SetColorKey(uint32_t flags, const ColorKey* key) override;
    HRESULT GetColorKey(uint32_t flags, ColorKey& key) const override;
    HRESULT Blt(const Rect* destRect, Surface* source, const Rect* sourceRect, uint32_t flags,
                const BltFx* fx) override;
    HRESULT BltParts(const Rect* destRect, Surface* source, const Rect* sourceRect, uint32_t flags,
                     std::span<const Rect> parts) override;
    HRESULT BltFast(uint32_t x, uint32_t y, Surface* source, const Rect* sourceRect, uint32_t flags) override;
    HRESULT Flip(Surface* target, uint32_t flags) override;
    HRESULT FlipChanged(Surface* target, uint32_t flags, std::span<const Rect> changed) override;
    HRESULT GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) override;
    HRESULT IsLost() const override;
    HRESULT Restore() override;
    HRESULT SetClipper(std::shared_ptr<Clipper> clipper) override;

    void AttachBackBuffer(std::shared_ptr<SurfaceImpl> back) { m_backBuffer = std::move(back); }
    void SetInitialColorKey(const ColorKey& key) { m_colorKey = key; }
    void MarkLost() { m_lost.store(true); }
    bool IsPrimary() const { return (m_caps & DDSCAPS_PRIMARYSURFACE) != 0; }
    // Shows what changed now, or notes it for the next present when called
    // off the present thread. With a producer, the rows of `changed` are
    // not written yet: they are copied while presenting (or at once when
    // nothing is presented).
    void PrimaryChanged(const Rect& changed, PrimaryRows::Producer* producer = nullptr);
    // The same for parts none of which overlaps another: copied already,
    // or by `producer` as PrimaryChanged's.
    void PrimaryPartsChanged(std::span<const Rect> parts, PrimaryRows::Producer* producer = nullptr);
    uint32_t ModeGeneration() const { return m_modeGeneration; }
    // Takes back into the primary's memory what a present left with the
    // window (PrimaryRows::WriteInto). Every use of the primary's pixels
    // other than a write over the whole held part, or a blit of parts shown
    // at once, does so first; so does the window before its memory goes, and
    // a backend before it writes over it otherwise than with changes of the
    // picture where it stands. Any thread; takes the display's lock.
    void TakeBackHeld();
    // TakeBackHeld, unless what is held lies in `window`'s framebuffer of
    // `generation` at `origin`, where the next present writes.
    void KeepHeldOnlyAt(const Window* window, Point origin, uint64_t generation);

private:
    Rect Bounds() const { return Rect { 0, 0, static_cast<int32_t>(m_bits->width), static_cast<int32_t>(m_bits->height) }; }
    // Shows the parts pending with `changed` (whose rows `rows` gives).
    void PresentChanged(PrimaryRows& rows, std::span<const Rect> changed);
    HRESULT FlipShowing(Surface* target, std::span<const Rect> changed);
    // Copies a blit's pixels in (through PrimaryChanged on the primary).
    void CopyFrom(const SurfaceBits& source, const Rect& sourceRect, const Rect& destRect, const Rect& target,
                  const std::optional<ColorKey>& key);
    // GetSurfaceDesc with the display's lock already held.
    HRESULT DescribeLocked(SurfaceDesc& desc) const;
    enum class BltKind { Whole, Parts };
    // A blit's rectangles once checked: the destination, the part of it to
    // write (cut to the clipper, and to the surface), and the source's area
    // (none for a fill).
    struct BltArea {
        Rect dest;
        Rect target;
        Rect sourceArea;
    };
    // The checks of Blt and BltParts, in one order so that a bad blit gives
    // the same error from either: the call's failure rule, this surface, the
    // destination, then (but for a fill) the source. A blit of parts takes
    // no fill, and its destination may reach past the surface: its target
    // is cut to the surface instead. `from` is null when the source is not
    // one of our surfaces. With the display's lock (or both) held.
    [[nodiscard]] HRESULT CheckBlt(const Rect* destRect, const SurfaceImpl* from, const Rect* sourceRect,
                                   uint32_t flags, BltKind kind, BltArea& area) const;
    // The source's part of those checks, which BltFast makes too.
    [[nodiscard]] static HRESULT CheckSource(const SurfaceImpl* from, const Rect* sourceRect, Rect& sourceArea);
    std::optional<Rect> ClipRect() const;

    std::shared_ptr<DisplayCore> m_core;
    std::shared_ptr<SurfaceBits> m_bits;
    uint32_t m_caps;
    uint32_t m_caps2;
    uint64_t m_videoBytes;
    uint32_t m_modeGeneration;
    std::atomic<bool> m_lost { false };
    // Written under the display's lock; cleared without it by Unlock of a
    // surface other than the primary (the release publishes the pixels
    // written while locked).
    std::atomic<bool> m_locked { false };
    bool m_lockReadOnly = false;
    Rect m_lockRect;
    std::optional<ColorKey> m_colorKey;
    std::shared_ptr<Clipper> m_clipper;
    std::shared_ptr<SurfaceImpl> m_backBuffer;
    // Changes noted off the present thread, for the next present.
    std::vector<Rect> m_pendingDirty;
    // Part of the picture only the window's memory holds, and that window.
    std::optional<HeldFrame> m_held;
    Window* m_heldWindow = nullptr;
    std::weak_ptr<const void> m_heldWindowToken;
    std::vector<uint8_t> m_rowScratch;
};

class DisplayImpl final : public Display {
public:
    explicit DisplayImpl(std::shared_ptr<DisplayBackend> backend);
    ~DisplayImpl() override;

    HRESULT SetCooperativeLevel(Window* window, uint32_t flags) override;
    HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount, uint32_t refreshRate,
                           uint32_t flags) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT GetDisplayMode(SurfaceDesc& desc) const override;
    HRESULT EnumDisplayModes(std::vector<DisplayMode>& modes) const override;
    HRESULT GetMonitorFrequency(uint32_t& hertz) const override;
    Size GetDesktopSize() const override;
    HRESULT GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) const override;
    HRESULT CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) override;
    HRESULT CreateClipper(uint32_t flags, std::shared_ptr<Clipper>& out) override;
    HRESULT WaitForVerticalBlank(uint32_t flags) override;
    HRESULT FlipToGDISurface() override;

private:
    void ChangeMode(std::optional<DisplayMode> mode);
    void ReleaseExclusive();

    std::shared_ptr<DisplayCore> m_core;
};

// The row alignment of every surface, in bytes.
inline constexpr uint32_t SurfacePitchAlignment = 16;

} // namespace Platform
