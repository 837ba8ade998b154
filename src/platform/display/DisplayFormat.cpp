// Pixel formats, surface memory, failure injection and the backend's shared
// bookkeeping.

#include "platform/display/DisplayLocal.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

namespace Platform {

namespace {

// A channel of `width` bits widened to 8 bits by repeating its top bits.
uint32_t WidenChannel(uint32_t value, uint32_t width)
{
    // A channel the format lacks reads as 0. Without this return the loop below would not end,
    // since adding a width of 0 leaves `filled` where it is.
    if (width == 0)
        return 0;
    if (width >= 8)
        return (value >> (width - 8)) & 0xFF;
    uint32_t result = 0;
    int filled = 0;
    // For width 5 and value 16, the first pass gives 16 with 5 bits filled and the second 528 with
    // 10; dropping the 2 surplus low bits gives 132. Full scale stays full scale: 31 becomes 255.
    while (filled < 8) {
        result = (result << width) | value;
        filled += static_cast<int>(width);
    }
    return (result >> (filled - 8)) & 0xFF;
}

// An 8-bit channel narrowed to `width` bits (its top bits).
uint32_t NarrowChannel(uint32_t value, uint32_t width)
{
    if (width == 0)
        return 0;
    // Undoes WidenChannel for channels of up to 8 bits: 132 narrowed to 5 bits is 132 >> 3 = 16
    // again. Wider channels get zeros in their low bits.
    if (width <= 8)
        return value >> (8 - width);
    return value << (width - 8);
}

} // namespace

FormatInfo FormatInfo::Of(const PixelFormat& format)
{
    FormatInfo info;
    info.format = format;
    info.bytesPerPixel = format.bitCount / 8;
    // The alpha mask counts only when the flag announces it, so a leftover alphaMask value cannot
    // turn an opaque format into one with alpha.
    const uint32_t masks[4] = { format.redMask, format.greenMask, format.blueMask,
                                (format.flags & DDPF_ALPHAPIXELS) ? format.alphaMask : 0u };
    for (int c = 0; c < 4; ++c) {
        info.mask[c] = masks[c];
        // For 16-bit green 0x07E0 this gives shift 5 and width 6. An empty mask has 32 trailing
        // zeros, and shifting a 32-bit value by 32 is undefined, so its shift is set to 0.
        info.shift[c] = masks[c] ? static_cast<uint32_t>(std::countr_zero(masks[c])) : 0;
        info.width[c] = static_cast<uint32_t>(std::popcount(masks[c]));
    }
    return info;
}

uint32_t FormatInfo::Read(const uint8_t* pixel) const
{
    // The copies go through memcpy because a pixel pointer need not be aligned for its word type.
    // Three-byte pixels have no such type and are put together lowest byte first.
    switch (bytesPerPixel) {
    case 2: {
        uint16_t value;
        std::memcpy(&value, pixel, 2);
        return value;
    }
    case 3:
        return static_cast<uint32_t>(pixel[0]) | (static_cast<uint32_t>(pixel[1]) << 8) |
            (static_cast<uint32_t>(pixel[2]) << 16);
    case 4: {
        uint32_t value;
        std::memcpy(&value, pixel, 4);
        return value;
    }
    default:
        return 0;
    }
}

void FormatInfo::Write(uint8_t* pixel, uint32_t raw) const
{
    switch (bytesPerPixel) {
    case 2: {
        const uint16_t value = static_cast<uint16_t>(raw);
        std::memcpy(pixel, &value, 2);
        break;
    }
    case 3:
        pixel[0] = static_cast<uint8_t>(raw);
        pixel[1] = static_cast<uint8_t>(raw >> 8);
        pixel[2] = static_cast<uint8_t>(raw >> 16);
        break;
    case 4:
        std::memcpy(pixel, &raw, 4);
        break;
    default:
        break;
    }
}

uint32_t FormatInfo::ToArgb(uint32_t raw) const
{
    uint32_t channel[4];
    for (int c = 0; c < 4; ++c)
        channel[c] = WidenChannel((raw & mask[c]) >> shift[c], width[c]);
    // A format without alpha is opaque; the widened channel would be 0 here, which means fully
    // transparent.
    const uint32_t alpha = mask[3] ? channel[3] : 0xFF;
    return (alpha << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
}

uint32_t FormatInfo::FromArgb(uint32_t argb) const
{
    const uint32_t channel[4] = { (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24 };
    uint32_t raw = 0;
    // A missing alpha channel has width 0 and mask 0, so the alpha of `argb` simply drops out.
    for (int c = 0; c < 4; ++c)
        raw |= (NarrowChannel(channel[c], width[c]) << shift[c]) & mask[c];
    return raw;
}

bool IsValidPixelFormat(const PixelFormat& format)
{
    if (!(format.flags & DDPF_RGB))
        return false;
    if (format.bitCount != 16 && format.bitCount != 24 && format.bitCount != 32)
        return false;
    // Worked out in 64 bits because a 32-bit one shifted by 32 would be undefined. For 16 bits the
    // limit is 0xFFFF, for 32 bits 0xFFFFFFFF.
    const uint64_t limit = (uint64_t { 1 } << format.bitCount) - 1;
    const uint32_t alpha = (format.flags & DDPF_ALPHAPIXELS) ? format.alphaMask : 0u;
    const uint32_t masks[4] = { format.redMask, format.greenMask, format.blueMask, alpha };
    uint32_t seen = 0;
    for (int c = 0; c < 4; ++c) {
        if (masks[c] > limit || (masks[c] & seen))
            return false;
        // Alpha (index 3) may be absent, but each colour needs at least one bit.
        if (c < 3 && masks[c] == 0)
            return false;
        seen |= masks[c];
    }
    return true;
}

uint32_t ReadPixelAsArgb(const PixelFormat& format, const uint8_t* pixel)
{
    // The masks are analysed anew on every call, so this suits single pixels; loops over many
    // pixels do better to hold one FormatInfo.
    FormatInfo info = FormatInfo::Of(format);
    return info.ToArgb(info.Read(pixel)) | (info.mask[3] ? 0u : 0xFF000000u);
}

void WriteArgbPixel(const PixelFormat& format, uint8_t* pixel, uint32_t argb)
{
    FormatInfo info = FormatInfo::Of(format);
    info.Write(pixel, info.FromArgb(argb));
}

namespace {

// The blocks of large surfaces gone, kept for the next surface of the same
// size: a change of display mode makes the same surfaces again, and the
// first touch of fresh pages can cost more than the whole switch may take
// (tens of milliseconds for one full-screen surface on a virtual machine).
// Smaller blocks come cheaply from the allocator's own free lists.
constexpr size_t kKeptBlockMinimum = size_t { 1 } << 20;
constexpr size_t kKeptBytesMaximum = size_t { 128 } << 20;

// Owns the blocks in its list: Keep takes ownership and Take hands it to the caller. The mutex
// lets surfaces be made and released on different threads.
class KeptBlocks {
public:
    // A kept block of exactly `size` bytes (its contents are old), or null.
    uint8_t* Take(size_t size)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
            if (it->size == size) {
                uint8_t* bytes = it->bytes;
                m_bytes -= size;
                // A reverse iterator's base() points one element past the one it names, so it is
                // advanced first to erase the block just found.
                m_blocks.erase(std::next(it).base());
                return bytes;
            }
        }
        return nullptr;
    }
    void Keep(uint8_t* bytes, size_t size)
    {
        // A block larger than the whole allowance would push out every other block and then
        // itself, so it is freed at once, as small ones are.
        if (size < kKeptBlockMinimum || size > kKeptBytesMaximum) {
            std::free(bytes);
            return;
        }
        std::lock_guard lock(m_mutex);
        m_blocks.push_back({ bytes, size });
        m_bytes += size;
        // Evicts the oldest first: with 120 MiB kept, adding 16 MiB makes 136, and blocks go until
        // at most 128 remain. The new block is last and fits by itself, so the loop stops before
        // reaching it.
        while (m_bytes > kKeptBytesMaximum) {
            m_bytes -= m_blocks.front().size;
            std::free(m_blocks.front().bytes);
            m_blocks.erase(m_blocks.begin());
        }
    }

private:
    struct Block {
        uint8_t* bytes;
        size_t size;
    };
    std::mutex m_mutex;
    std::vector<Block> m_blocks;   // oldest first
    size_t m_bytes = 0;
};

// Never destroyed: surfaces of static objects may go after it would.
KeptBlocks& Kept()
{
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

} // namespace

void ZeroedBytes::Assign(size_t size)
{
    // Releasing the old block before asking for the new one lets an Assign of the same large size
    // get its own block back. The size goes to 0 with it, so the holder is consistently empty if
    // the allocation throws.
    m_bytes.reset();
    m_size = 0;
    uint8_t* bytes = Kept().Take(size);
    if (bytes != nullptr) {
        std::memset(bytes, 0, size);
    } else {
        // calloc may return null for zero bytes, which would look like a failure, so an empty
        // request still asks for one byte.
        bytes = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size, 1), 1));
        if (bytes == nullptr)
            throw std::bad_alloc();
    }
    // The deleter carries the size because KeptBlocks files blocks by it, and a bare pointer does
    // not tell it.
    m_bytes = std::unique_ptr<uint8_t, Free>(bytes, Free { size });
    m_size = size;
}

void ZeroedBytes::Clear()
{
    if (m_size != 0)
        std::memset(m_bytes.get(), 0, m_size);
}

void ZeroedBytes::Free::operator()(uint8_t* bytes) const { Kept().Keep(bytes, size); }

std::shared_ptr<SurfaceBits> MakeSurfaceBits(uint32_t width, uint32_t height, const PixelFormat& format)
{
    auto bits = std::make_shared<SurfaceBits>();
    bits->info = FormatInfo::Of(format);
    bits->width = width;
    bits->height = height;
    const uint32_t rowBytes = width * bits->info.bytesPerPixel;
    // Rounds up to the next multiple of the alignment: 100 pixels of 3 bytes are 300 bytes, (300 +
    // 15) / 16 = 19, so the pitch is 304.
    bits->pitch = static_cast<int32_t>((rowBytes + SurfacePitchAlignment - 1) / SurfacePitchAlignment *
                                       SurfacePitchAlignment);
    bits->bytes.Assign(static_cast<size_t>(bits->pitch) * height);
    return bits;
}

// ---------------------------------------------------------------------------
// PrimaryRows

PrimaryRows::PrimaryRows(const SurfaceBits& bits, Producer* producer, int32_t top, int32_t bottom,
                         SurfaceImpl* owner)
    : m_bits(bits)
    , m_producer(producer)
    , m_owner(owner)
    , m_done(producer ? top : 0)
    , m_bottom(producer ? bottom : 0)
{
    // Bands of about 32 KiB of primary rows: small enough to stay in the
    // first-level cache until the backend has read them.
    const size_t rowBytes = std::max<size_t>(1, static_cast<size_t>(bits.width) * bits.info.bytesPerPixel);
    // A row of 640 32-bit pixels is 2560 bytes, giving bands of 12 rows. Rows longer than 32 KiB
    // would give 0, hence the lower bound of 1.
    m_band = static_cast<int32_t>(std::clamp<size_t>((32u << 10) / rowBytes, 1, 64));
}

// Rows from m_done up to m_bottom are still owed, and they are produced in order without gaps.
// With a band of 12, asking for row 5 copies rows 0 to 11; asking next for row 30 copies 12 to 30,
// the skipped ones included.
void PrimaryRows::ProduceThrough(int32_t y)
{
    const int32_t until = std::min(m_bottom, std::max(y + 1, m_done + m_band));
    m_producer->Produce(m_done, until);
    m_done = until;
}

bool PrimaryRows::WriteInto(const Rect& area, uint8_t* to, int32_t pitch, bool keepWords, Point origin,
                            uint64_t generation)
{
    // One HeldFrame has room for a single origin and generation, so an area written elsewhere
    // cannot join it. An owner is required because the primary must later be able to ask for its
    // pixels back.
    if (!m_producer || !m_owner || (m_held && (m_held->origin != origin || m_held->generation != generation)))
        return false;
    if (!m_producer->ProduceWords(area, to, pitch, keepWords))
        return false;
    if (!m_held) {
        m_held = HeldFrame { area, origin, generation };
        return true;
    }
    // Grows to the bounding rectangle: (0, 0, 10, 10) joined with (20, 5, 30, 15) becomes (0, 0,
    // 30, 15).
    Rect& around = m_held->rect;
    around = Rect { std::min(around.left, area.left), std::min(around.top, area.top), std::max(around.right, area.right),
                    std::max(around.bottom, area.bottom) };
    return true;
}

void PrimaryRows::Finish() noexcept
{
    // Without a producer both bounds are 0, so the null pointer is not touched. A second call,
    // such as the destructor's after an explicit one, finds nothing owed.
    if (m_done < m_bottom) {
        m_producer->Produce(m_done, m_bottom);
        m_done = m_bottom;
    }
}

// ---------------------------------------------------------------------------
// FailureTable

namespace {
// Starts at 1 because a thread's cached id of 0 means that it has not counted for a table yet.
std::atomic<uint64_t> gNextFailureTableId { 1 };
}

FailureTable::FailureTable() : m_id(gNextFailureTableId.fetch_add(1)) {}

// The slow path of ThreadBlock, taken on a thread's first call or after it used another table.
// Blocks are held by pointer, so the cached address stays valid while the map grows, and a
// returning thread finds its earlier counts.
FailureTable::CountBlock& FailureTable::FindThreadBlock()
{
    std::lock_guard lock(m_blocksMutex);
    std::unique_ptr<CountBlock>& block = m_blocks[std::this_thread::get_id()];
    if (!block)
        block = std::make_unique<CountBlock>();
    tCachedId = m_id;
    tCachedBlock = block.get();
    return *block;
}

HRESULT FailureTable::ApplyRule(DisplayCall call, uint32_t caps)
{
    const size_t index = static_cast<size_t>(call);
    std::lock_guard lock(m_mutex);
    Rule& rule = m_rules[index];
    // Check looked at the number of rules without the lock, so the rule is examined again here. A
    // count of 0 is a spent rule, which stays active until cleared; a negative count fails without
    // limit.
    if (!rule.active || rule.count == 0)
        return DD_OK;
    // Tested before `skip`, so calls with other caps use up neither the skips nor the failures.
    // With skip 2 and count 1, the third matching call fails and the fourth succeeds.
    if ((caps & rule.requiredCaps) != rule.requiredCaps)
        return DD_OK;
    if (rule.skip > 0) {
        --rule.skip;
        return DD_OK;
    }
    if (rule.count > 0)
        --rule.count;
    return rule.result;
}

void FailureTable::Set(DisplayCall call, HRESULT result, int32_t count, uint32_t skip, uint32_t requiredCaps)
{
    std::lock_guard lock(m_mutex);
    Rule& rule = m_rules[static_cast<size_t>(call)];
    // Replacing an active rule must not raise the number again, or one Clear would leave it above
    // zero and Check would keep taking the lock.
    if (!rule.active)
        m_activeRules.fetch_add(1, std::memory_order_release);
    rule = Rule { true, result, count, skip, requiredCaps };
}

void FailureTable::Clear(DisplayCall call)
{
    std::lock_guard lock(m_mutex);
    Rule& rule = m_rules[static_cast<size_t>(call)];
    if (rule.active)
        m_activeRules.fetch_sub(1, std::memory_order_release);
    rule = Rule {};
}

void FailureTable::ClearAll()
{
    std::lock_guard lock(m_mutex);
    m_rules.fill(Rule {});
    m_activeRules.store(0, std::memory_order_release);
}

uint32_t FailureTable::Count(DisplayCall call) const
{
    // Keeps threads from adding blocks during the walk. Threads already counting are not held up,
    // as they write their own blocks without this lock.
    std::lock_guard lock(m_blocksMutex);
    uint32_t total = 0;
    for (const auto& [thread, block] : m_blocks)
        total += block->calls[static_cast<size_t>(call)].load(std::memory_order_relaxed);
    return total;
}

// ---------------------------------------------------------------------------
// DisplayBackend

DisplayBackend::DisplayBackend() : m_presentThread(std::this_thread::get_id()) {}

bool DisplayBackend::ReserveVideoMemory(uint64_t bytes)
{
    uint64_t used = m_videoMemoryUsed.load();
    // A failed exchange reloads `used`, so the limit is tested again against the current figure.
    // Two threads therefore cannot both claim the last free bytes.
    do {
        if (used + bytes > VideoMemoryTotal())
            return false;
    } while (!m_videoMemoryUsed.compare_exchange_weak(used, used + bytes));
    return true;
}

// Pass exactly what was reserved: the counter is unsigned, and taking off too much would wrap it
// to a huge value that makes later reservations fail.
void DisplayBackend::ReleaseVideoMemory(uint64_t bytes) { m_videoMemoryUsed.fetch_sub(bytes); }

void DisplayBackend::Track(const std::shared_ptr<SurfaceImpl>& surface)
{
    std::lock_guard lock(m_trackMutex);
    // The list holds weak references so that it keeps no surface alive; dropping the expired ones
    // here stops it from growing as surfaces come and go.
    std::erase_if(m_surfaces, [](const std::weak_ptr<SurfaceImpl>& weak) { return weak.expired(); });
    m_surfaces.push_back(surface);
}

void DisplayBackend::LoseAll()
{
    std::lock_guard lock(m_trackMutex);
    for (auto& weak : m_surfaces) {
        // The temporary strong reference keeps the surface alive during the call. MarkLost only
        // sets an atomic flag, so the display's lock is not needed.
        if (auto surface = weak.lock())
            surface->MarkLost();
    }
}

} // namespace Platform
