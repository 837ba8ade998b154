// The real display: memory surfaces whose primary is shown in the SDL
// window through a streaming texture, scaled with linear filtering.

#include "platform/DisplayLocal.h"
#include "platform/WindowSdlLocal.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// Answers size, format, rate and mode questions, the first, third and fourth of them from SDL
// display 0, and puts the primary's rows into a window. SdlDriver below owns one and hands it to
// the displays it creates.
class SdlBackend final : public DisplayBackend {
public:
    explicit SdlBackend(const SdlDisplayOptions& options) : m_options(options) {}

    Size DesktopSize() const override
    {
        SDL_DisplayMode mode;
        // SDL returns nonzero on failure, when the mode cannot be relied on, so a fixed size is
        // answered instead.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return Size { 1024, 768 };
        return Size { mode.w, mode.h };
    }

    PixelFormat DesktopFormat() const override { return m_options.desktopFormat; }

    uint32_t RefreshRate() const override
    {
        SDL_DisplayMode mode;
        // A result of 0 means the rate is unknown, as it does in SDL. A negative rate would become
        // a huge number in the cast below.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.refresh_rate < 0)
            return 0;
        return static_cast<uint32_t>(mode.refresh_rate);
    }

    std::vector<DisplayMode> Modes() const override
    {
        std::vector<DisplayMode> modes;
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0)
                continue;
            // Each size is offered at both depths, whatever format SDL lists it in. Two SDL modes
            // of 1920x1080 at 60 Hz that differ only in format give two entries here, not four.
            for (uint32_t bits : { 16u, 32u }) {
                DisplayMode entry { static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h), bits,
                                    static_cast<uint32_t>(std::max(mode.refresh_rate, 0)) };
                if (std::find(modes.begin(), modes.end(), entry) == modes.end())
                    modes.push_back(entry);
            }
        }
        return modes;
    }

    uint32_t VideoMemoryTotal() const override { return 512u << 20; }

    void Present(PrimaryRows& rows, const Rect& area, const Rect& changed, Window* target, bool) override
    {
        SdlWindow* window = SdlWindow::From(target);
        if (!window)
            return;
        SDL_Renderer* renderer = window->GetRenderer(m_options.vsync);
        if (!renderer)
            return;
        // XRGB goes up as it is; every other format is converted to 32-bit
        // XRGB on the way, so that the renderer's copy is a plain one.
        const FormatInfo& info = rows.Info();
        // Only the colour masks count, so a 32-bit format with alpha in its top byte is copied
        // directly too.
        const bool direct = info.bytesPerPixel == 4 && info.mask[0] == 0x00FF0000 && info.mask[1] == 0x0000FF00 &&
            info.mask[2] == 0x000000FF;
        SDL_Texture* texture = window->GetStreamingTexture(area.Width(), area.Height(), SDL_PIXELFORMAT_RGB888);
        if (!texture)
            return;
        // A fresh texture holds no earlier picture, so the whole area goes up rather than just the
        // changed part.
        const Rect update = window->TextureIsFresh() ? area : changed;
        if (!update.IsEmpty()) {
            // The texture starts at the area's corner: with the area at 100,50 a change at 120,60
            // locks from 20,10. Reading the rows below still uses 120,60.
            const SDL_Rect rect { update.left - area.left, update.top - area.top, update.Width(), update.Height() };
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture, &rect, &pixels, &pitch) != 0)
                return;
            const XrgbRowConverter converter(info);
            const size_t bpp = info.bytesPerPixel;
            for (int32_t y = 0; y < update.Height(); ++y) {
                const uint8_t* from = rows.Row(static_cast<uint32_t>(update.top + y)) +
                    static_cast<size_t>(update.left) * bpp;
                // The locked memory begins at the rectangle's own corner, and its pitch may exceed
                // the row's bytes. SDL gives it for writing only, so each row is filled
                // completely.
                uint8_t* to = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * static_cast<size_t>(pitch);
                if (direct)
                    std::memcpy(to, from, static_cast<size_t>(update.Width()) * 4);
                else
                    converter.Convert(from, reinterpret_cast<uint32_t*>(to), static_cast<uint32_t>(update.Width()));
            }
            SDL_UnlockTexture(texture);
            // Reached only after the rows are written, so a failed lock does not mark the texture.
            window->MarkTextureFilled();
        }
        // The opaque texture covers the whole output, so no clear goes first.
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        // SDL does not keep the output after a present, so the full texture is drawn each time,
        // even when nothing was uploaded.
        SDL_RenderPresent(renderer);
    }

private:
    SdlDisplayOptions m_options;
};

class SdlDriver final : public DisplayDriver {
public:
    explicit SdlDriver(const SdlDisplayOptions& options) : m_backend(std::make_shared<SdlBackend>(options)) {}
    // Gives back the video subsystem that CreateSdl acquired.
    ~SdlDriver() override { Sdl::ReleaseSubsystem(SDL_INIT_VIDEO); }

    HRESULT CreateDisplay(std::unique_ptr<Display>& out) override
    {
        // Cleared first, so the caller holds no old display when the check fails.
        out.reset();
        if (HRESULT result = m_backend->Failures().Check(DisplayCall::CreateDisplay); Failed(result))
            return result;
        out = std::make_unique<DisplayImpl>(m_backend);
        return DD_OK;
    }

private:
    std::shared_ptr<SdlBackend> m_backend;
};

} // namespace

std::unique_ptr<DisplayDriver> DisplayDriver::CreateSdl(const SdlDisplayOptions& options)
{
    // Both checks come before the acquire, so refusing here leaves nothing to release.
    if (!Sdl::IsVideoRunning() || !IsValidPixelFormat(options.desktopFormat))
        return nullptr;
    if (!Sdl::AcquireSubsystem(SDL_INIT_VIDEO))
        return nullptr;
    return std::make_unique<SdlDriver>(options);
}

} // namespace Platform
