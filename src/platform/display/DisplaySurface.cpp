// Memory surfaces: locking, blits with stretching, colour keys and format
// conversion, flipping, loss and restore.

#include "platform/display/DisplayLocal.h"

#include "platform/window/Window.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// An empty rectangle adds nothing to the result, wherever it lies. The loops that start from a
// default Rect and join parts to it rely on this: without these checks the position of the empty
// start would stretch the result towards it.
Rect Union(const Rect& a, const Rect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return Rect { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom) };
}

// `inner` lies within `outer` when cutting it to `outer` changes nothing. An empty rectangle
// counts as not inside, so the callers that check source and lock rectangles refuse empty ones
// with the same test.
bool Inside(const Rect& inner, const Rect& outer) { return !inner.IsEmpty() && inner.Intersect(outer) == inner; }

// Adds `rect` to parts that never overlap: whatever it overlaps is joined
// into the rectangle around them; past 64 parts, all become one.
void AddPart(std::vector<Rect>& parts, Rect rect)
{
    if (rect.IsEmpty())
        return;
    // Joining can make `rect` reach parts it did not touch before, so the search starts over after
    // each join. With parts spanning columns 0 to 10 and 20 to 30 on the same rows, adding 5 to 25
    // first grows to 0 to 25, which now covers the first part, and then to 0 to 30, leaving one
    // part.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!parts[i].Intersect(rect).IsEmpty()) {
                rect = Union(rect, parts[i]);
                // The joined part leaves the list before the search goes on, since `rect` now
                // covers it. The erase shifts the later elements, so the index loop is left at
                // once.
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
                grew = true;
                break;
            }
        }
    }
    parts.push_back(rect);
    // Frames change in up to a few dozen small parts; joining them would
    // copy and show much that did not change.
    constexpr size_t kMostParts = 64;
    if (parts.size() > kMostParts) {
        Rect all;
        for (const Rect& part : parts)
            all = Union(all, part);
        parts.assign(1, all);
    }
}

// Source coordinate of the centre of destination pixel `offset` of a span
// `destLength` long mapped onto `sourceLength` source pixels.
inline int32_t MapCoordinate(int32_t offset, int32_t sourceLength, int32_t destLength)
{
    // Doubling both sides keeps the half-pixel centre in whole numbers, and 64 bits keep the
    // product from overflowing. Two source pixels over four destination pixels give 0, 0, 1, 1;
    // four over two give 1 and 3; equal lengths give the offset itself. For an offset from 0 to
    // destLength - 1 the result stays below sourceLength.
    return static_cast<int32_t>((static_cast<int64_t>(offset) * 2 + 1) * sourceLength / (static_cast<int64_t>(destLength) * 2));
}

// `columns` holds absolute source columns, one for each column of `target` counted from its left
// edge. A caller may therefore pass fewer rows than were planned, but must keep the planned left
// and right edges.
template<typename Pixel>
void CopySameFormat(const SurfaceBits& source, const Rect& sourceRect, SurfaceBits& dest, const Rect& destRect,
                    const Rect& target, const std::optional<ColorKey>& key, const std::vector<int32_t>& columns)
{
    const int32_t sourceHeight = sourceRect.Height();
    const int32_t destHeight = destRect.Height();
    // Without a key the range is empty (1 to 0), so no value could fall in it; the unkeyed branch
    // below does not look at it anyway.
    const uint32_t low = key ? key->low : 1;
    const uint32_t high = key ? key->high : 0;
    for (int32_t y = target.top; y < target.bottom; ++y) {
        const int32_t sy = sourceRect.top + MapCoordinate(y - destRect.top, sourceHeight, destHeight);
        const Pixel* from = reinterpret_cast<const Pixel*>(source.Row(static_cast<uint32_t>(sy)));
        Pixel* to = reinterpret_cast<Pixel*>(dest.Row(static_cast<uint32_t>(y))) + target.left;
        const int32_t width = target.Width();
        if (key) {
            for (int32_t x = 0; x < width; ++x) {
                const Pixel value = from[columns[static_cast<size_t>(x)]];
                // Both ends of the key range are transparent. With a key of 5 to 7, the values 5,
                // 6 and 7 leave the destination pixel as it was, while 4 and 8 are copied.
                if (value < low || value > high)
                    to[x] = value;
            }
        } else {
            for (int32_t x = 0; x < width; ++x)
                to[x] = from[columns[static_cast<size_t>(x)]];
        }
    }
}

// Same format, no stretch, no key: rows copied whole.
bool IsRowCopy(const SurfaceBits& source, const Rect& sourceRect, const SurfaceBits& dest, const Rect& destRect,
               const std::optional<ColorKey>& key)
{
    // A key rules this out even when nothing is stretched, because a whole-row copy cannot skip
    // single pixels.
    return source.info.format == dest.info.format && sourceRect.Width() == destRect.Width() &&
        sourceRect.Height() == destRect.Height() && !key;
}

// What the copy of a blit needs beyond its rectangles, worked out once per
// blit (the copy itself, band by band, allocates nothing): the source column
// of each column of the target, and the row conversion between two formats.
struct CopyPlan {
    std::vector<int32_t> columns;   // empty for a row copy or an unstretched conversion
    std::optional<PixelRowConverter> converter;
    // Room for one stretched row of the source's format, for a blit onto
    // the primary that a backend takes as words (BlitRows::ProduceWords).
    uint8_t* scratch = nullptr;
    // ProduceWords compares this with the bytes of one row before it gathers into `scratch`. It
    // stays 0 unless the caller supplies a buffer, and then a stretched blit is copied through the
    // surface's own memory.
    size_t scratchBytes = 0;
};

CopyPlan PlanCopy(const SurfaceBits& source, const Rect& sourceRect, const SurfaceBits& dest, const Rect& destRect,
                  const Rect& target, const std::optional<ColorKey>& key)
{
    CopyPlan plan;
    if (IsRowCopy(source, sourceRect, dest, destRect, key))
        return plan;
    // Colour keys compare the source's raw values: a keyed conversion stays
    // pixel by pixel.
    if (source.info.format != dest.info.format && !key)
        plan.converter.emplace(source.info, dest.info);
    // Equal widths need no column list even if the heights differ, since CopyPixels maps the rows
    // separately and the converter can read each row's pixels side by side.
    if (plan.converter && sourceRect.Width() == destRect.Width())
        return plan;
    // The list covers the clipped target but is measured against the whole destination, so
    // clipping does not change the scale. If 50 source columns map onto destination columns 0 to
    // 100 and the target starts at 20, the first entry is 10 past the source's left edge.
    plan.columns.resize(static_cast<size_t>(target.Width()));
    for (int32_t x = target.left; x < target.right; ++x) {
        plan.columns[static_cast<size_t>(x - target.left)] =
            sourceRect.left + MapCoordinate(x - destRect.left, sourceRect.Width(), destRect.Width());
    }
    return plan;
}

// Copies the part `target` of `destRect` from `sourceRect` (which maps onto
// the whole of `destRect`), or rows of it: `plan` is PlanCopy of the whole
// part. The source must not overlap the destination.
void CopyPixels(const SurfaceBits& source, const Rect& sourceRect, SurfaceBits& dest, const Rect& destRect,
                const Rect& target, const std::optional<ColorKey>& key, const CopyPlan& plan)
{
    // The cases below go from the cheapest to the most general: whole rows, then pixels of the
    // same format by size, then the row converter, then one pixel at a time. What reaches the last
    // loop includes keyed conversions and keyed three-byte pixels, for which the earlier cases do
    // not apply.
    const bool sameFormat = source.info.format == dest.info.format;
    const uint32_t bpp = dest.info.bytesPerPixel;
    const std::vector<int32_t>& columns = plan.columns;
    if (IsRowCopy(source, sourceRect, dest, destRect, key)) {
        const size_t bytes = static_cast<size_t>(target.Width()) * bpp;
        for (int32_t y = target.top; y < target.bottom; ++y) {
            // Without stretching, a target clipped on the left or top skips the same number of
            // source pixels. If the destination starts at column 10 and the target at 25, the copy
            // starts 15 columns into the source rectangle.
            const uint8_t* from = source.Row(static_cast<uint32_t>(sourceRect.top + (y - destRect.top))) +
                static_cast<size_t>(sourceRect.left + (target.left - destRect.left)) * bpp;
            uint8_t* to = dest.Row(static_cast<uint32_t>(y)) + static_cast<size_t>(target.left) * bpp;
            std::memcpy(to, from, bytes);
        }
        return;
    }
    if (sameFormat && bpp == 4) {
        CopySameFormat<uint32_t>(source, sourceRect, dest, destRect, target, key, columns);
        return;
    }
    if (sameFormat && bpp == 2) {
        CopySameFormat<uint16_t>(source, sourceRect, dest, destRect, target, key, columns);
        return;
    }
    if (sameFormat && bpp == 3 && !key) {
        for (int32_t y = target.top; y < target.bottom; ++y) {
            const int32_t sy = sourceRect.top + MapCoordinate(y - destRect.top, sourceRect.Height(), destRect.Height());
            const uint8_t* from = source.Row(static_cast<uint32_t>(sy));
            uint8_t* to = dest.Row(static_cast<uint32_t>(y)) + static_cast<size_t>(target.left) * 3;
            for (size_t x = 0; x < columns.size(); ++x, to += 3)
                std::memcpy(to, from + static_cast<size_t>(columns[x]) * 3, 3);
        }
        return;
    }
    const uint32_t sourceBpp = source.info.bytesPerPixel;
    if (plan.converter) {
        // Only used when `columns` is empty, where source and destination columns run in step.
        // Gather is given the start of the row instead, because the column list already includes
        // the source rectangle's left edge.
        const size_t left = static_cast<size_t>(sourceRect.left + (target.left - destRect.left)) * sourceBpp;
        for (int32_t y = target.top; y < target.bottom; ++y) {
            const int32_t sy = sourceRect.top + MapCoordinate(y - destRect.top, sourceRect.Height(), destRect.Height());
            const uint8_t* from = source.Row(static_cast<uint32_t>(sy));
            uint8_t* to = dest.Row(static_cast<uint32_t>(y)) + static_cast<size_t>(target.left) * bpp;
            if (columns.empty())
                plan.converter->Convert(from + left, to, static_cast<uint32_t>(target.Width()));
            else
                plan.converter->Gather(from, columns.data(), to, static_cast<uint32_t>(target.Width()));
        }
        return;
    }
    for (int32_t y = target.top; y < target.bottom; ++y) {
        const int32_t sy = sourceRect.top + MapCoordinate(y - destRect.top, sourceRect.Height(), destRect.Height());
        const uint8_t* from = source.Row(static_cast<uint32_t>(sy));
        uint8_t* to = dest.Row(static_cast<uint32_t>(y)) + static_cast<size_t>(target.left) * bpp;
        for (size_t x = 0; x < columns.size(); ++x, to += bpp) {
            const uint32_t raw = source.info.Read(from + static_cast<size_t>(columns[x]) * sourceBpp);
            // The key is tested on the raw source value before any conversion, since it is given
            // in the source's format and two source values might become equal once converted.
            if (key && raw >= key->low && raw <= key->high)
                continue;
            // Between equal formats the raw value is written as it is, which keeps bits that a
            // trip through ARGB might lose.
            dest.info.Write(to, sameFormat ? raw : dest.info.FromArgb(source.info.ToArgb(raw)));
        }
    }
}

// A copy of a rectangle of `bits`, for blits whose source and destination
// overlap.
SurfaceBits CopyOf(const SurfaceBits& bits, const Rect& rect)
{
    SurfaceBits copy;
    copy.info = bits.info;
    copy.width = static_cast<uint32_t>(rect.Width());
    copy.height = static_cast<uint32_t>(rect.Height());
    // The copy's rows are packed without padding, so the pitch is also the number of bytes copied
    // per row. The copy starts at 0, 0, so callers must move their source rectangle there as well.
    copy.pitch = static_cast<int32_t>(copy.width * bits.info.bytesPerPixel);
    copy.bytes.Assign(static_cast<size_t>(copy.pitch) * copy.height);
    for (uint32_t y = 0; y < copy.height; ++y) {
        std::memcpy(copy.Row(y),
                    bits.Row(static_cast<uint32_t>(rect.top) + y) + static_cast<size_t>(rect.left) * bits.info.bytesPerPixel,
                    static_cast<size_t>(copy.pitch));
    }
    return copy;
}

// Holds the locks of the destination's and (when another display's) the
// source's display at once.
class BothLocked {
public:
    // `second` is null when both surfaces belong to one display. std::lock takes two mutexes
    // without deadlock, which matters when one thread blits from display A to B while another
    // blits from B to A. The mutexes are recursive, so methods called under these locks, such as
    // TakeBackHeld, may lock again.
    BothLocked(std::recursive_mutex& first, std::recursive_mutex* second) : m_first(first), m_second(second)
    {
        if (m_second)
            std::lock(m_first, *m_second);
        else
            m_first.lock();
    }
    ~BothLocked()
    {
        if (m_second)
            m_second->unlock();
        m_first.unlock();
    }
    BothLocked(const BothLocked&) = delete;
    BothLocked& operator=(const BothLocked&) = delete;

private:
    std::recursive_mutex& m_first;
    std::recursive_mutex* m_second;
};

// `raw` is a pixel value in the surface's own format, not an ARGB colour, and two-byte pixels keep
// only its low 16 bits. The area must already be cut to the surface, since nothing is clipped
// here.
void Fill(SurfaceBits& bits, const Rect& area, uint32_t raw)
{
    const uint32_t bpp = bits.info.bytesPerPixel;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* to = bits.Row(static_cast<uint32_t>(y)) + static_cast<size_t>(area.left) * bpp;
        if (bpp == 4) {
            uint32_t* row = reinterpret_cast<uint32_t*>(to);
            std::fill(row, row + area.Width(), raw);
        } else if (bpp == 2) {
            uint16_t* row = reinterpret_cast<uint16_t*>(to);
            std::fill(row, row + area.Width(), static_cast<uint16_t>(raw));
        } else {
            for (int32_t x = 0; x < area.Width(); ++x, to += bpp)
                bits.info.Write(to, raw);
        }
    }
}

// The copy of a blit, row band by row band; `plan` is PlanCopy of the whole
// target.
class BlitRows final : public PrimaryRows::Producer {
public:
    // Only references are kept, so the rectangles, the key and the plan as well as the pixels must
    // stay alive until the last Produce call, which may come as late as the destruction of the
    // PrimaryRows that uses this producer.
    BlitRows(const SurfaceBits& source, const Rect& sourceRect, SurfaceBits& dest, const Rect& destRect,
             const Rect& target, const std::optional<ColorKey>& key, const CopyPlan& plan)
        : m_source(source)
        , m_sourceRect(sourceRect)
        , m_dest(dest)
        , m_destRect(destRect)
        , m_target(target)
        , m_key(key)
        , m_plan(plan)
    {
    }
    const Rect& Target() const { return m_target; }

    void Produce(int32_t top, int32_t bottom) noexcept override
    {
        // Rows asked for outside the target are cut away: for a target of rows 10 to 50, asking
        // for 0 to 20 copies rows 10 to 20. The mapping still goes by the whole destination
        // rectangle, so the bands join without a seam.
        const Rect band { m_target.left, std::max(top, m_target.top), m_target.right, std::min(bottom, m_target.bottom) };
        // Once ProduceWords has delivered the pixels elsewhere nothing is copied here, and the
        // surface's memory lacks this target until the held frame is given back or written over.
        if (!band.IsEmpty() && !m_written)
            CopyPixels(m_source, m_sourceRect, m_dest, m_destRect, band, m_key, m_plan);
    }

    bool ProduceWords(const Rect& area, uint8_t* to, int32_t pitch, bool keepWords) noexcept override
    {
        // The source's pixels are then the primary's, as the copy would
        // leave them.
        if (area != m_target || m_key || m_source.info.format != m_dest.info.format)
            return false;
        const bool stretched = !m_plan.columns.empty();
        const uint32_t bpp = m_source.info.bytesPerPixel;
        // Returning false before anything is written leaves `m_written` unset, so the ordinary
        // copy through Produce still takes place.
        if (stretched && m_plan.scratchBytes < static_cast<size_t>(area.Width()) * bpp)
            return false;
        const uint32_t* mask = m_source.info.mask;
        // Source words that already have red, green and blue in these places can be handed over
        // unchanged when the caller allows it, including whatever is in the top byte. Other
        // sources, and callers that do not allow it, go through the converter.
        const bool words = keepWords && bpp == 4 && mask[0] == 0x00FF0000 && mask[1] == 0x0000FF00 &&
            mask[2] == 0x000000FF;
        const XrgbRowConverter converter(m_source.info);
        const uint32_t width = static_cast<uint32_t>(area.Width());
        // Used only without stretching: the formats are equal and there is no key, so an empty
        // column list means a row copy with source and target columns in step.
        const size_t left = static_cast<size_t>(m_sourceRect.left + (area.left - m_destRect.left)) * bpp;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t sy =
                m_sourceRect.top + MapCoordinate(y - m_destRect.top, m_sourceRect.Height(), m_destRect.Height());
            const uint8_t* from = m_source.Row(static_cast<uint32_t>(sy));
            uint8_t* row = to + static_cast<ptrdiff_t>(y - area.top) * pitch;
            if (stretched) {
                // Words to be kept are gathered straight into the output row. Others are gathered
                // into the scratch row first, because the converter needs its source pixels side
                // by side.
                uint8_t* gathered = words ? row : m_plan.scratch;
                Gather(from, gathered, bpp, width);
                if (words)
                    continue;
                from = gathered;
            } else {
                from += left;
            }
            if (words)
                std::memcpy(row, from, static_cast<size_t>(width) * 4);
            else
                converter.Convert(from, reinterpret_cast<uint32_t*>(row), width);
        }
        // Set only after the last row is written, so each return of false above leaves the whole
        // target for Produce.
        m_written = true;
        return true;
    }

private:
    // The row's pixels at the plan's columns, side by side.
    void Gather(const uint8_t* from, uint8_t* to, uint32_t bpp, uint32_t width) const
    {
        const int32_t* columns = m_plan.columns.data();
        if (bpp == 4) {
            const uint32_t* source = reinterpret_cast<const uint32_t*>(from);
            uint32_t* dest = reinterpret_cast<uint32_t*>(to);
            for (uint32_t x = 0; x < width; ++x)
                dest[x] = source[columns[x]];
        } else if (bpp == 2) {
            const uint16_t* source = reinterpret_cast<const uint16_t*>(from);
            uint16_t* dest = reinterpret_cast<uint16_t*>(to);
            for (uint32_t x = 0; x < width; ++x)
                dest[x] = source[columns[x]];
        } else {
            for (uint32_t x = 0; x < width; ++x)
                std::memcpy(to + static_cast<size_t>(x) * 3, from + static_cast<size_t>(columns[x]) * 3, 3);
        }
    }

    const SurfaceBits& m_source;
    const Rect& m_sourceRect;
    SurfaceBits& m_dest;
    const Rect& m_destRect;
    const Rect& m_target;
    const std::optional<ColorKey>& m_key;
    const CopyPlan& m_plan;
    bool m_written = false;   // into the backend's memory instead
};

// The copy of a blit of parts, none overlapping another: each part as
// BlitRows copies a whole blit, so that the backend may take any of them
// straight from the source. Everything it refers to must outlive it.
class PartsRows final : public PrimaryRows::Producer {
public:
    PartsRows(const SurfaceBits& source, const Rect& sourceRect, SurfaceBits& dest, const Rect& destRect,
              std::span<const Rect> parts, const std::optional<ColorKey>& key, std::vector<uint8_t>& scratch)
    {
        // Reserved, so that the parts' references to their plans hold.
        m_plans.reserve(parts.size());
        m_parts.reserve(parts.size());
        size_t widest = 0;
        for (const Rect& part : parts) {
            // A plan is made for each part because its column list starts at that part's left
            // edge, yet all parts are measured against the same destination rectangle, so together
            // they look like one scaled picture.
            m_plans.push_back(PlanCopy(source, sourceRect, dest, destRect, part, key));
            if (!m_plans.back().columns.empty())
                widest = std::max(widest, static_cast<size_t>(part.Width()) * source.info.bytesPerPixel);
        }
        // One row of scratch serves every stretched part: parts are copied
        // one after another.
        scratch.resize(std::max(scratch.size(), widest));
        // A second pass, because the scratch buffer must have its final size before pointers into
        // it are handed out: growing it may move it. For the same reason the buffer must not be
        // resized while this object is in use.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!m_plans[i].columns.empty()) {
                m_plans[i].scratch = scratch.data();
                m_plans[i].scratchBytes = scratch.size();
            }
            m_parts.emplace_back(source, sourceRect, dest, destRect, parts[i], key, m_plans[i]);
        }
    }

    void Produce(int32_t top, int32_t bottom) noexcept override
    {
        // Each part cuts the band to its own rows, so a band that lies between two parts copies
        // nothing.
        for (BlitRows& part : m_parts)
            part.Produce(top, bottom);
    }

    bool ProduceWords(const Rect& area, uint8_t* to, int32_t pitch, bool keepWords) noexcept override
    {
        for (BlitRows& part : m_parts) {
            // The parts do not overlap, so at most one of them can equal `area`. A rectangle
            // covering several parts, or a piece of one, is refused and comes through Produce
            // instead.
            if (part.Target() == area)
                return part.ProduceWords(area, to, pitch, keepWords);
        }
        return false;
    }

private:
    std::vector<CopyPlan> m_plans;
    std::vector<BlitRows> m_parts;
};

} // namespace

// Expects the display locks to be held and `target` to be cut to the surface already. On the
// primary the pixels may not be copied by this method itself: they are handed over as a producer
// that PrimaryChanged has finished with when it returns, which is why the plan and the producer
// can be locals.
void SurfaceImpl::CopyFrom(const SurfaceBits& source, const Rect& sourceRect, const Rect& destRect, const Rect& target,
                           const std::optional<ColorKey>& key)
{
    CopyPlan plan = PlanCopy(source, sourceRect, *m_bits, destRect, target, key);
    if (IsPrimary()) {
        // What the window holds of the picture outside this blit comes back
        // first; what lies inside it is written over.
        if (m_held && !Inside(m_held->rect, target))
            TakeBackHeld();
        if (!plan.columns.empty()) {
            // Kept from blit to blit: a window's stretched frames allocate
            // nothing more for it.
            const size_t rowBytes = static_cast<size_t>(target.Width()) * source.info.bytesPerPixel;
            // The buffer only grows. A target 640 pixels wide with four-byte pixels needs 2560
            // bytes, and a later, narrower blit uses the same memory.
            m_rowScratch.resize(std::max(m_rowScratch.size(), rowBytes));
            plan.scratch = m_rowScratch.data();
            plan.scratchBytes = m_rowScratch.size();
        }
        // Copied while presenting, when this blit presents.
        BlitRows rows(source, sourceRect, *m_bits, destRect, target, key, plan);
        PrimaryChanged(target, &rows);
        return;
    }
    CopyPixels(source, sourceRect, *m_bits, destRect, target, key, plan);
}

// The current mode generation is remembered so that Restore can tell whether the display mode has
// changed since. It is read through `m_core` because `core` has been moved from by then.
SurfaceImpl::SurfaceImpl(std::shared_ptr<DisplayCore> core, std::shared_ptr<SurfaceBits> bits, uint32_t caps,
                         uint32_t caps2, uint64_t videoBytes)
    : m_core(std::move(core))
    , m_bits(std::move(bits))
    , m_caps(caps)
    , m_caps2(caps2)
    , m_videoBytes(videoBytes)
    , m_modeGeneration(m_core->modeGeneration)
{
}

SurfaceImpl::~SurfaceImpl()
{
    // Zero means that no video memory was counted for this surface, so there is nothing to hand
    // back to the backend.
    if (m_videoBytes)
        m_core->backend->ReleaseVideoMemory(m_videoBytes);
}

std::optional<Rect> SurfaceImpl::ClipRect() const
{
    // No clipper and a clipper without a window differ: the first gives no rectangle, so CheckBlt
    // refuses a destination that reaches past the surface, while the second gives the whole
    // surface, to which such a destination is cut.
    if (!m_clipper)
        return std::nullopt;
    Window* window = m_clipper->GetHWnd();
    if (!window)
        return Bounds();
    // The clip rectangle is in screen coordinates, which are taken as surface coordinates. It is
    // worked out anew on each call, so it follows a window that has moved or changed size.
    Point origin = window->ClientToScreen(Point { 0, 0 });
    Size size = window->GetClientSize();
    return Rect::FromSize(origin.x, origin.y, size.width, size.height).Intersect(Bounds());
}

HRESULT SurfaceImpl::Lock(const Rect* rect, SurfaceDesc& desc, uint32_t flags)
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::Lock, m_caps); Failed(result))
        return result;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    // The caller gets a plain pointer to the pixels, so whatever part of the picture a window
    // still holds must be in this memory first.
    if (m_held)
        TakeBackHeld();
    const Rect area = rect ? *rect : Bounds();
    // The whole surface is inside itself unless it is empty.
    if (rect ? !Inside(area, Bounds()) : area.IsEmpty())
        return DDERR_INVALIDRECT;
    DescribeLocked(desc);
    desc.flags |= DDSD_LPSURFACE;
    // The pointer is to the top left pixel of the locked area, while the pitch in `desc` is that
    // of the whole surface. For an area starting at column 8, row 2 of a surface with two-byte
    // pixels, it is 16 bytes into row 2.
    desc.surface = m_bits->Row(static_cast<uint32_t>(area.top)) +
        static_cast<size_t>(area.left) * m_bits->info.bytesPerPixel;
    m_locked.store(true, std::memory_order_relaxed);
    m_lockReadOnly = (flags & DDLOCK_READONLY) != 0;
    // Kept so that the primary's Unlock knows which area to present. Only one lock can be open at
    // a time, so one rectangle is enough.
    m_lockRect = area;
    return DD_OK;
}

HRESULT SurfaceImpl::Unlock()
{
    if (!IsPrimary()) {
        // Only the lock flag changes: one display-lock acquisition per
        // lock and unlock pair is enough.
        if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::Unlock, m_caps); Failed(result))
            return result;
        // The exchange clears and tests the flag in one step, so of two threads unlocking at once
        // only one gets DD_OK. A surface that was not locked stays so and reports DDERR_NOTLOCKED.
        return m_locked.exchange(false, std::memory_order_acq_rel) ? DD_OK : DDERR_NOTLOCKED;
    }
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::Unlock, m_caps); Failed(result))
        return result;
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    // Unlocking the primary after a lock for writing presents the locked area, whether or not its
    // pixels changed. A read-only lock promises no changes, so nothing is shown.
    if (!m_lockReadOnly)
        PrimaryChanged(m_lockRect);
    return DD_OK;
}

HRESULT SurfaceImpl::GetSurfaceDesc(SurfaceDesc& desc) const
{
    std::lock_guard lock(m_core->mutex);
    return DescribeLocked(desc);
}

// Expects the display lock to be held: GetSurfaceDesc and Lock both take it before they call. The
// colour key and the back buffer count are reported only when they exist, with their flags telling
// the caller which fields to read.
HRESULT SurfaceImpl::DescribeLocked(SurfaceDesc& desc) const
{
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::GetSurfaceDesc, m_caps); Failed(result))
        return result;
    desc = SurfaceDesc {};
    desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.width = m_bits->width;
    desc.height = m_bits->height;
    desc.pitch = m_bits->pitch;
    desc.pixelFormat = m_bits->info.format;
    desc.caps = m_caps;
    desc.caps2 = m_caps2;
    if (m_colorKey) {
        desc.flags |= DDSD_CKSRCBLT;
        desc.srcBltColorKey = *m_colorKey;
    }
    if (m_backBuffer) {
        desc.flags |= DDSD_BACKBUFFERCOUNT;
        desc.backBufferCount = 1;
    }
    return DD_OK;
}

HRESULT SurfaceImpl::GetPixelFormat(PixelFormat& format) const
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::GetPixelFormat, m_caps); Failed(result))
        return result;
    format = m_bits->info.format;
    return DD_OK;
}

HRESULT SurfaceImpl::GetCaps(uint32_t& caps) const
{
    caps = m_caps;
    return DD_OK;
}

HRESULT SurfaceImpl::SetColorKey(uint32_t flags, const ColorKey* key)
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::SetColorKey, m_caps); Failed(result))
        return result;
    if (flags != DDCKEY_SRCBLT)
        return DDERR_INVALIDPARAMS;
    // A null key removes the colour key. A later blit with DDBLT_KEYSRC from this surface then
    // copies all pixels.
    if (key)
        m_colorKey = *key;
    else
        m_colorKey.reset();
    return DD_OK;
}

HRESULT SurfaceImpl::GetColorKey(uint32_t flags, ColorKey& key) const
{
    std::lock_guard lock(m_core->mutex);
    if (flags != DDCKEY_SRCBLT)
        return DDERR_INVALIDPARAMS;
    if (!m_colorKey)
        return DDERR_NOCOLORKEY;
    key = *m_colorKey;
    return DD_OK;
}

// Makes the checks that Blt and BltParts share and fills `area`: `dest` is the full rectangle the
// source maps onto, `target` the part of it that may be written. `target` can come back empty
// together with DD_OK, so callers must treat that as a blit with nothing to draw. For a colour
// fill `sourceArea` is not set and `from` may be null.
HRESULT SurfaceImpl::CheckBlt(const Rect* destRect, const SurfaceImpl* from, const Rect* sourceRect, uint32_t flags,
                              BltKind kind, BltArea& area) const
{
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::Blt, m_caps); Failed(result))
        return result;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    if (kind == BltKind::Parts && (flags & DDBLT_COLORFILL))
        return DDERR_INVALIDPARAMS;
    area.dest = destRect ? *destRect : Bounds();
    if (area.dest.IsEmpty())
        return DDERR_INVALIDRECT;
    // A blit of parts writes only its parts, cut to the surface, so its
    // destination may reach past the surface even without a clipper.
    const std::optional<Rect> clip = ClipRect();
    if (kind == BltKind::Whole && !clip && !Inside(area.dest, Bounds()))
        return DDERR_INVALIDRECT;
    // Only the target is cut; `dest` keeps its size for scaling. On a surface 640 wide, a clipped
    // destination of columns 600 to 700 writes columns 600 to 640 and still spreads the source
    // over 100 columns.
    area.target = area.dest.Intersect(clip ? *clip : Bounds());
    if (flags & DDBLT_COLORFILL)
        return DD_OK;
    return CheckSource(from, sourceRect, area.sourceArea);
}

HRESULT SurfaceImpl::CheckSource(const SurfaceImpl* from, const Rect* sourceRect, Rect& sourceArea)
{
    if (!from)
        return DDERR_INVALIDPARAMS;
    if (from->m_lost)
        return DDERR_SURFACELOST;
    if (from->m_locked)
        return DDERR_SURFACEBUSY;
    sourceArea = sourceRect ? *sourceRect : from->Bounds();
    // Source rectangles are not clipped: one that is empty or reaches past the surface fails the
    // blit. The copy loops rely on this, as they do not check their source coordinates.
    if (!Inside(sourceArea, from->Bounds()))
        return DDERR_INVALIDRECT;
    return DD_OK;
}

HRESULT SurfaceImpl::Blt(const Rect* destRect, Surface* source, const Rect* sourceRect, uint32_t flags,
                         const BltFx* fx)
{
    // The cast gives null for a null source as well as for a surface of another class. A colour
    // fill goes on without a source; for a copy, CheckSource turns null into DDERR_INVALIDPARAMS
    // before `from` is used.
    auto* from = dynamic_cast<SurfaceImpl*>(source);
    BothLocked locks(m_core->mutex, from && from->m_core != m_core ? &from->m_core->mutex : nullptr);

    BltArea area;
    if (HRESULT result = CheckBlt(destRect, from, sourceRect, flags, BltKind::Whole, area); Failed(result))
        return result;
    // The names are bound in the order in which BltArea declares its members, so reordering them
    // there would swap these rectangles without an error from the compiler.
    const auto& [dest, target, sourceArea] = area;

    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        if (!target.IsEmpty()) {
            // If the fill covers all that the window holds, that is simply written over. Otherwise
            // the rest must come back into memory before the record of it is dropped.
            if (m_held && !Inside(m_held->rect, target))
                TakeBackHeld();
            Fill(*m_bits, target, fx->fillColor);
            PrimaryChanged(target);
        }
        return DD_OK;
    }
    if (target.IsEmpty())
        return DD_OK;

    std::optional<ColorKey> key;
    // A key passed in `fx` goes before the one set on the source. With DDBLT_KEYSRC and no key set
    // on the source, `key` stays empty and the blit is a plain copy.
    if ((flags & DDBLT_KEYSRCOVERRIDE) && fx)
        key = fx->srcColorKey;
    else if (flags & DDBLT_KEYSRC)
        key = from->m_colorKey;

    // The source may be a primary with part of its picture in a window, so its pixels are
    // completed before they are read. This has to come before CopyOf, which would otherwise copy
    // outdated rows.
    if (from->m_held)
        from->TakeBackHeld();
    // The pixel memory is compared, not the surface objects, since that is what decides whether
    // reading and writing can overlap.
    if (from->m_bits == m_bits) {
        // Overlapping copy within one surface: go through a copy.
        SurfaceBits copy = CopyOf(*from->m_bits, sourceArea);
        CopyFrom(copy, Rect { 0, 0, sourceArea.Width(), sourceArea.Height() }, dest, target, key);
    } else {
        CopyFrom(*from->m_bits, sourceArea, dest, target, key);
    }
    return DD_OK;
}

HRESULT SurfaceImpl::BltParts(const Rect* destRect, Surface* source, const Rect* sourceRect, uint32_t flags,
                              std::span<const Rect> parts)
{
    auto* from = dynamic_cast<SurfaceImpl*>(source);
    BothLocked locks(m_core->mutex, from && from->m_core != m_core ? &from->m_core->mutex : nullptr);

    BltArea area;
    if (HRESULT result = CheckBlt(destRect, from, sourceRect, flags, BltKind::Parts, area); Failed(result))
        return result;
    const auto& [dest, target, sourceArea] = area;

    std::vector<Rect> targets;
    // The parts are in the destination surface's coordinates. They are cut to the target first and
    // then joined where they overlap, so no pixel is copied twice and PartsRows gets the separate
    // parts it needs.
    for (const Rect& part : parts)
        AddPart(targets, part.Intersect(target));
    if (targets.empty()) {
        // Still a present, which has nothing to copy.
        if (IsPrimary())
            PrimaryPartsChanged(targets);
        return DD_OK;
    }
    std::optional<ColorKey> key;
    // This method has no BltFx to take an overriding key from, so with DDBLT_KEYSRCOVERRIDE the
    // blit runs without a key, even if DDBLT_KEYSRC is set too.
    if ((flags & DDBLT_KEYSRCOVERRIDE) == 0 && (flags & DDBLT_KEYSRC))
        key = from->m_colorKey;
    if (from->m_held)
        from->TakeBackHeld();
    // One part that is the whole blit is the plain blit, with its way
    // straight into a window.
    if (targets.size() == 1 && targets.front() == target && from->m_bits != m_bits) {
        CopyFrom(*from->m_bits, sourceArea, dest, target, key);
        return DD_OK;
    }
    std::optional<SurfaceBits> copy;
    Rect copiedArea = sourceArea;
    if (from->m_bits == m_bits) {
        // Overlapping copy within one surface: go through a copy.
        copy = CopyOf(*from->m_bits, sourceArea);
        copiedArea = Rect { 0, 0, sourceArea.Width(), sourceArea.Height() };
    }
    // `pixels` refers to the copy or to the source surface, and the producer keeps that reference,
    // so `copy` is declared outside the branch that fills it.
    const SurfaceBits& pixels = copy ? *copy : *from->m_bits;
    if (IsPrimary()) {
        // Parts shown at once are written over the window's copy of the
        // picture too, which may go on holding the rest; parts only noted
        // for a later present would leave it out of date there.
        if (m_held && std::this_thread::get_id() != m_core->backend->PresentThread())
            TakeBackHeld();
        PartsRows rows(pixels, copiedArea, *m_bits, dest, targets, key, m_rowScratch);
        PrimaryPartsChanged(targets, &rows);
        return DD_OK;
    }
    // Off the primary there is no present to wait for, so each part is copied at once with a plan
    // of its own.
    for (const Rect& part : targets)
        CopyPixels(pixels, copiedArea, *m_bits, dest, part, key, PlanCopy(pixels, copiedArea, *m_bits, dest, part, key));
    return DD_OK;
}

HRESULT SurfaceImpl::BltFast(uint32_t x, uint32_t y, Surface* source, const Rect* sourceRect, uint32_t flags)
{
    auto* from = dynamic_cast<SurfaceImpl*>(source);
    BothLocked locks(m_core->mutex, from && from->m_core != m_core ? &from->m_core->mutex : nullptr);

    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::BltFast, m_caps); Failed(result))
        return result;
    if (m_lost)
        return DDERR_SURFACELOST;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    // The rectangle is never clipped here, so a surface with a clipper is refused rather than
    // drawn on outside its clip area.
    if (m_clipper)
        return DDERR_BLTFASTCANTCLIP;
    Rect sourceArea;
    if (HRESULT result = CheckSource(from, sourceRect, sourceArea); Failed(result))
        return result;
    // Checked before the casts below, which would turn larger values into negative coordinates.
    if (x > static_cast<uint32_t>(INT32_MAX) || y > static_cast<uint32_t>(INT32_MAX))
        return DDERR_INVALIDRECT;
    const Rect dest = Rect::FromSize(static_cast<int32_t>(x), static_cast<int32_t>(y), sourceArea.Width(),
                                     sourceArea.Height());
    if (!Inside(dest, Bounds()))
        return DDERR_INVALIDRECT;
    std::optional<ColorKey> key;
    if (flags & DDBLTFAST_SRCCOLORKEY)
        key = from->m_colorKey;
    if (from->m_held)
        from->TakeBackHeld();
    if (from->m_bits == m_bits) {
        SurfaceBits copy = CopyOf(*from->m_bits, sourceArea);
        // With no stretching and no clipping the destination is also the target, so it is passed
        // for both.
        CopyFrom(copy, Rect { 0, 0, sourceArea.Width(), sourceArea.Height() }, dest, dest, key);
    } else {
        CopyFrom(*from->m_bits, sourceArea, dest, dest, key);
    }
    return DD_OK;
}

HRESULT SurfaceImpl::Flip(Surface* target, uint32_t)
{
    // A plain flip shows the whole surface, as if all of it had changed.
    const Rect all[] = { Bounds() };
    return FlipShowing(target, all);
}

HRESULT SurfaceImpl::FlipChanged(Surface* target, uint32_t, std::span<const Rect> changed)
{
    // Both buffers change places in full; `changed` only limits what is presented. The caller must
    // name the areas where the new picture differs from the one on screen, or the others go on
    // showing the old one.
    return FlipShowing(target, changed);
}

HRESULT SurfaceImpl::FlipShowing(Surface* target, std::span<const Rect> changed)
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::Flip, m_caps); Failed(result))
        return result;
    if (!IsPrimary() || !m_backBuffer)
        return DDERR_NOTFLIPPABLE;
    if (target && target != m_backBuffer.get())
        return DDERR_INVALIDPARAMS;
    if (m_lost || m_backBuffer->m_lost)
        return DDERR_SURFACELOST;
    if (m_locked || m_backBuffer->m_locked)
        return DDERR_SURFACEBUSY;
    // The held part belongs to the picture now in front, so it must be given back before the swap.
    // Afterwards `m_bits` is the other buffer, and the old pixels would land in the new picture.
    if (m_held)
        TakeBackHeld();
    // Only the pixel memory changes places. The surface objects keep their identity, so a caller's
    // pointer to the back buffer stays valid and now leads to the picture that was in front.
    std::swap(m_bits, m_backBuffer->m_bits);
    std::vector<Rect> parts;
    for (const Rect& part : changed)
        AddPart(parts, part.Intersect(Bounds()));
    PrimaryPartsChanged(parts);
    return DD_OK;
}

HRESULT SurfaceImpl::GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out)
{
    std::lock_guard lock(m_core->mutex);
    // Cleared before any check, so a caller that gets an error does not go on with an earlier
    // surface.
    out.reset();
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::GetAttachedSurface, caps); Failed(result))
        return result;
    if (!m_backBuffer || !(caps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)))
        return DDERR_NOTFOUND;
    out = m_backBuffer;
    return DD_OK;
}

HRESULT SurfaceImpl::IsLost() const { return m_lost ? DDERR_SURFACELOST : DD_OK; }

HRESULT SurfaceImpl::Restore()
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::Restore, m_caps); Failed(result))
        return result;
    if (!m_lost)
        return DD_OK;
    // The primary and back buffers belong to the display mode they were made in: after a mode
    // change they cannot be restored and have to be created again. Other surfaces do not depend on
    // the mode and come back in any.
    if ((IsPrimary() || (m_caps & DDSCAPS_BACKBUFFER)) && m_modeGeneration != m_core->modeGeneration)
        return DDERR_WRONGMODE;
    // The surface becomes usable again, but its picture does not return, so the caller has to draw
    // it anew.
    m_bits->bytes.Clear();
    // Dropped rather than taken back, since giving it back would put a part of the lost picture
    // into the cleared memory.
    m_held.reset();
    m_lost = false;
    if (m_backBuffer)
        m_backBuffer->Restore();
    return DD_OK;
}

HRESULT SurfaceImpl::SetClipper(std::shared_ptr<Clipper> clipper)
{
    std::lock_guard lock(m_core->mutex);
    if (HRESULT result = m_core->backend->Failures().Check(DisplayCall::SetClipper, m_caps); Failed(result))
        return result;
    // A null clipper takes the clipping away; ClipRect then reports no rectangle, and BltFast
    // works on this surface again.
    m_clipper = std::move(clipper);
    return DD_OK;
}

void SurfaceImpl::TakeBackHeld()
{
    std::lock_guard lock(m_core->mutex);
    if (!m_held)
        return;
    // The record is copied and cleared before the backend is called, so a further request made
    // during that call finds nothing held and returns at once.
    const HeldFrame held = *m_held;
    m_held.reset();
    // The window pointer is used only while its lifetime token lives. If the window is gone, what
    // it held is lost, and the surface keeps the older pixels it has there.
    if (m_heldWindow && !m_heldWindowToken.expired())
        m_core->backend->GiveBack(*m_heldWindow, held, *m_bits);
}

void SurfaceImpl::PrimaryChanged(const Rect& changed, PrimaryRows::Producer* producer)
{
    // Callers took back whatever the window held outside `changed`; what it
    // held inside is written over now.
    if (m_held && Inside(m_held->rect, changed))
        m_held.reset();
    // Owed rows are copied at the latest when `rows` goes.
    PrimaryRows rows(*m_bits, producer, changed.top, changed.bottom, IsPrimary() ? this : nullptr);
    // Leaving here does not lose a producer's rows: `rows` already exists and is destroyed on
    // return, which copies what is still owed. That is why it is made before this test.
    if (!IsPrimary() || changed.IsEmpty())
        return;
    const Rect parts[] = { changed };
    PresentChanged(rows, parts);
}

void SurfaceImpl::PrimaryPartsChanged(std::span<const Rect> parts, PrimaryRows::Producer* producer)
{
    // The held rectangle must lie inside a single part. Being inside the rectangle around all
    // parts is not enough, as the pixels between them are not written by this blit.
    if (m_held && std::any_of(parts.begin(), parts.end(), [&](const Rect& part) { return Inside(m_held->rect, part); }))
        m_held.reset();
    Rect rows;
    // PrimaryRows takes one range of rows, so it gets the range around all parts. Parts on rows 0
    // to 10 and 100 to 110 give 0 to 110, and the rows between cost no copying because the
    // producer has no part there.
    for (const Rect& part : parts)
        rows = Union(rows, part);
    PrimaryRows owed(*m_bits, producer, rows.top, rows.bottom, this);
    PresentChanged(owed, parts);
}

void SurfaceImpl::PresentChanged(PrimaryRows& rows, std::span<const Rect> changed)
{
    DisplayBackend& backend = *m_core->backend;
    // Parts gather here until the presenting thread comes by. If another thread blits twice, its
    // areas wait in `m_pendingDirty`, and the next present from the right thread shows them along
    // with its own.
    for (const Rect& part : changed)
        AddPart(m_pendingDirty, part);
    if (std::this_thread::get_id() != backend.PresentThread())
        return;
    std::vector<Rect> dirty;
    // Swapping empties the pending list in one step, so what is being presented now is not
    // presented again next time.
    dirty.swap(m_pendingDirty);
    Window* window = m_core->LiveWindow();
    const bool fullScreen = m_core->FullScreen();
    Rect area = Bounds();
    if (!fullScreen && window) {
        Point origin = window->ClientToScreen(Point { 0, 0 });
        Size size = window->GetClientSize();
        // In a window, the primary stands for the screen and only the client area can be shown. A
        // client area of 640 by 480 at 100, 50 gives columns 100 to 740 and rows 50 to 530. In
        // full screen, or without a window, the whole surface is shown.
        area = Rect::FromSize(origin.x, origin.y, size.width, size.height).Intersect(Bounds());
    }
    // A window that shows nothing of this present, or another window, would
    // not follow the picture any more.
    if (m_held && (area.IsEmpty() || window != m_heldWindow))
        TakeBackHeld();
    if (area.IsEmpty())
        return;
    std::vector<Rect> shown;
    // Parts outside the visible area are left out, and the list may end up empty. Present is
    // called even so, because a present with no changes is still a present.
    for (const Rect& part : dirty) {
        const Rect inside = part.Intersect(area);
        if (!inside.IsEmpty())
            shown.push_back(inside);
    }
    backend.Present(rows, area, shown, window, fullScreen);
    if (rows.Held() && window) {
        // The backend kept what it held before only where this present
        // wrote (KeepHeldOnlyAt).
        const HeldFrame& now = *rows.Held();
        // The record grows only if it describes the same held frame: same window, same origin and
        // same generation. Otherwise the new one takes its place.
        if (m_held && m_heldWindow == window && m_held->origin == now.origin && m_held->generation == now.generation)
            m_held->rect = Union(m_held->rect, now.rect);
        else
            m_held = now;
        m_heldWindow = window;
        // The token is stored along with the pointer so that TakeBackHeld can tell whether the
        // window still exists before it uses it.
        m_heldWindowToken = window->LifetimeToken();
    }
}

// Afterwards the surface has either no held part or one that matches this window, origin and
// generation exactly; a record that differs in any of them is given back first. PresentChanged
// depends on this when it replaces or extends `m_held`. It locks for itself, so it may be called
// with or without the display lock.
void SurfaceImpl::KeepHeldOnlyAt(const Window* window, Point origin, uint64_t generation)
{
    std::lock_guard lock(m_core->mutex);
    if (m_held && (m_heldWindow != window || m_held->origin != origin || m_held->generation != generation))
        TakeBackHeld();
}

// ---------------------------------------------------------------------------
// ClipperImpl

HRESULT ClipperImpl::SetHWnd(uint32_t, Window* window)
{
    if (HRESULT result = m_backend->Failures().Check(DisplayCall::ClipperSetHWnd); Failed(result))
        return result;
    std::lock_guard lock(m_mutex);
    m_window = window;
    // Without a window the token is an empty weak pointer, which counts as expired, so GetHWnd
    // returns null for a cleared clipper just as for one whose window has gone.
    m_token = window ? window->LifetimeToken() : std::weak_ptr<const void> {};
    return DD_OK;
}

Window* ClipperImpl::GetHWnd() const
{
    std::lock_guard lock(m_mutex);
    // The stored pointer is handed out only while the window's token lives. Once the window is
    // destroyed, ClipRect gets null here and falls back to the whole surface.
    return m_token.expired() ? nullptr : m_window;
}

} // namespace Platform
