// The test display: a memory desktop that keeps what it was shown.

#include "platform/display/DisplayLocal.h"

namespace Platform {

namespace {

// Simulates a desktop in plain memory: the backend holds its settings and the last picture
// presented, and the driver changes the settings and reads the results back. Displays made by one
// driver share its backend, so a setting changed through the driver reaches them all. Present
// converts the primary's rows into a 32-bit picture laid out from the shown area's corner and adds
// to the counters that the driver reports. The driver takes the backend's own mutex for these
// fields, so a reader gets a picture between presents, not during one.
class MemoryBackend final : public DisplayBackend {
public:
    Size DesktopSize() const override
    {
        std::lock_guard lock(m_mutex);
        return m_desktop;
    }
    PixelFormat DesktopFormat() const override
    {
        std::lock_guard lock(m_mutex);
        return m_format;
    }
    uint32_t RefreshRate() const override
    {
        std::lock_guard lock(m_mutex);
        return m_refreshRate;
    }
    std::vector<DisplayMode> Modes() const override
    {
        std::lock_guard lock(m_mutex);
        // A list that was set is returned as it is, even when empty. Otherwise two modes are made
        // from the desktop: by default 1024x768 at 16 and at 32 bits, both at 60 Hz.
        if (m_modes)
            return *m_modes;
        const uint32_t width = static_cast<uint32_t>(m_desktop.width);
        const uint32_t height = static_cast<uint32_t>(m_desktop.height);
        return { DisplayMode { width, height, 16, m_refreshRate }, DisplayMode { width, height, 32, m_refreshRate } };
    }
    uint32_t VideoMemoryTotal() const override
    {
        std::lock_guard lock(m_mutex);
        return m_videoTotal;
    }

    void Present(PrimaryRows& rows, const Rect& area, std::span<const Rect> changed, Window*, bool) override
    {
        std::lock_guard lock(m_mutex);
        // Counted before anything is copied, so a present with no changed rectangles counts too.
        ++m_presentCount;
        const Rect whole[] = { area };
        std::span<const Rect> updates = changed;
        // The picture is laid out from the area's corner, so a moved or resized area makes the old
        // pixels useless. The buffer is then zeroed at the new size and the whole area copied,
        // whatever the caller listed as changed.
        if (area != m_presentedArea) {
            m_presentedArea = area;
            m_pixels.assign(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()), 0);
            updates = whole;
        }
        const XrgbRowConverter converter(rows.Info());
        const uint32_t bpp = rows.Info().bytesPerPixel;
        for (const Rect& update : updates) {
            // Counts what is copied: a first 640x480 present adds 307200, a later 10x10 change
            // adds 100. Overlapping rectangles count twice.
            m_updatedPixels += static_cast<uint64_t>(update.Width()) * static_cast<uint64_t>(update.Height());
            for (int32_t y = update.top; y < update.bottom; ++y) {
                // The source is addressed in the primary's coordinates, the target from the area's
                // corner. With an area at (100, 50) 200 wide, an update at (110, 52) starts at
                // index 2 * 200 + 10 = 410. Nothing is clipped here, so updates must lie inside
                // the area.
                converter.Convert(rows.Row(static_cast<uint32_t>(y)) + static_cast<size_t>(update.left) * bpp,
                                  m_pixels.data() +
                                      static_cast<size_t>(y - area.top) * static_cast<size_t>(area.Width()) +
                                      static_cast<size_t>(update.left - area.left),
                                  static_cast<uint32_t>(update.Width()));
            }
        }
    }

    mutable std::mutex m_mutex;
    Size m_desktop { 1024, 768 };
    PixelFormat m_format = PixelFormatXrgb8888;
    uint32_t m_refreshRate = 60;
    // Unset means that Modes derives the list from the desktop.
    std::optional<std::vector<DisplayMode>> m_modes;
    uint32_t m_videoTotal = 256u << 20;
    uint32_t m_presentCount = 0;
    uint64_t m_updatedPixels = 0;
    Rect m_presentedArea;
    std::vector<uint32_t> m_pixels;
};

class MemoryDriver final : public MemoryDisplayDriver {
public:
    MemoryDriver() : m_backend(std::make_shared<MemoryBackend>()) {}

    HRESULT CreateDisplay(std::unique_ptr<Display>& out) override
    {
        out.reset();
        if (HRESULT result = m_backend->Failures().Check(DisplayCall::CreateDisplay); Failed(result))
            return result;
        out = std::make_unique<DisplayImpl>(m_backend);
        return DD_OK;
    }

    void SetDesktopSize(Size size) override
    {
        std::lock_guard lock(m_backend->m_mutex);
        m_backend->m_desktop = size;
    }
    void SetDesktopFormat(const PixelFormat& format) override
    {
        std::lock_guard lock(m_backend->m_mutex);
        m_backend->m_format = format;
    }
    void SetRefreshRate(uint32_t hertz) override
    {
        std::lock_guard lock(m_backend->m_mutex);
        m_backend->m_refreshRate = hertz;
    }
    void SetDisplayModes(std::vector<DisplayMode> modes) override
    {
        std::lock_guard lock(m_backend->m_mutex);
        m_backend->m_modes = std::move(modes);
    }
    void SetVideoMemory(uint32_t total, uint32_t free) override
    {
        {
            std::lock_guard lock(m_backend->m_mutex);
            m_backend->m_videoTotal = total;
        }
        // What is not free is taken by someone else for good.
        m_backend->ReleaseVideoMemory(m_taken);
        // Replaces the share released just above, so repeated calls do not add up. A total of 256
        // with 200 free takes 56; free at or above total takes nothing, which keeps the unsigned
        // subtraction from wrapping.
        m_taken = free < total ? total - free : 0;
        m_backend->ReserveVideoMemory(m_taken);
    }

    void SetFailure(DisplayCall call, HRESULT result, int32_t count, uint32_t skip, uint32_t requiredCaps) override
    {
        m_backend->Failures().Set(call, result, count, skip, requiredCaps);
    }
    void ClearFailure(DisplayCall call) override { m_backend->Failures().Clear(call); }
    void ClearFailures() override { m_backend->Failures().ClearAll(); }
    uint32_t CallCount(DisplayCall call) const override { return m_backend->Failures().Count(call); }

    // Loses the surfaces as a mode change does, but leaves the mode and its generation alone.
    void LoseSurfaces() override { m_backend->LoseAll(); }

    uint32_t PresentCount() const override
    {
        std::lock_guard lock(m_backend->m_mutex);
        return m_backend->m_presentCount;
    }
    uint64_t PresentedPixelCount() const override
    {
        std::lock_guard lock(m_backend->m_mutex);
        return m_backend->m_updatedPixels;
    }
    Size PresentedSize() const override
    {
        std::lock_guard lock(m_backend->m_mutex);
        return Size { m_backend->m_presentedArea.Width(), m_backend->m_presentedArea.Height() };
    }
    std::vector<uint32_t> PresentedPixels() const override
    {
        std::lock_guard lock(m_backend->m_mutex);
        return m_backend->m_pixels;
    }

private:
    std::shared_ptr<MemoryBackend> m_backend;
    uint64_t m_taken = 0;
};

} // namespace

std::unique_ptr<MemoryDisplayDriver> MemoryDisplayDriver::Create() { return std::make_unique<MemoryDriver>(); }

} // namespace Platform
