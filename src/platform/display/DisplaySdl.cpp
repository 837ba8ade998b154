// The real display: memory surfaces whose primary is shown in the SDL
// window, through the window's own framebuffer or through a streaming
// texture of SDL's renderer, scaled with linear filtering.

#include "platform/display/DisplayLocal.h"
#include "platform/window/WindowSdlLocal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace Platform {

namespace {

class SdlBackend final : public DisplayBackend {
public:
    explicit SdlBackend(const SdlDisplayOptions& options) : m_options(options) {}

    Size DesktopSize() const override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return Size { 1024, 768 };
        return Size { mode.w, mode.h };
    }

    PixelFormat DesktopFormat() const override { return m_options.desktopFormat; }

    uint32_t RefreshRate() const override
    {
        SDL_DisplayMode mode;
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

    void Present(PrimaryRows& rows, const Rect& area, std::span<const Rect> changed, Window* target,
                 bool fullScreen) override
    {
        SdlWindow* window = SdlWindow::From(target);
        if (!window)
            return;
        if (window->GetPresentPath(m_options.vsync) == PresentPath::Framebuffer)
            PresentToFramebuffer(*window, rows, area, changed, fullScreen);
        else
            PresentThroughRenderer(*window, rows, area, changed, fullScreen);
    }

private:
    // A window shows the part of the screen under its client area, one to
    // one, and `area` is that part where the window lies partly off the
    // screen: its corner in client coordinates. Full screen shows the
    // whole screen from the window's corner.
    static Point AreaCorner(SdlWindow& window, const Rect& area, bool fullScreen)
    {
        if (fullScreen)
            return Point { 0, 0 };
        const Point origin = window.ClientToScreen(Point { 0, 0 });
        return Point { area.left - origin.x, area.top - origin.y };
    }

    // Rows [update) of the primary into `pixels` (laid out as `sdlFormat`,
    // `pitch` bytes a row), its pixel (update.left, update.top) at `to`.
    static void CopyRows(PrimaryRows& rows, const Rect& update, uint8_t* to, int pitch, uint32_t sdlFormat,
                         std::vector<uint32_t>& scratch)
    {
        const FormatInfo& info = rows.Info();
        const bool sourceIsXrgb = info.bytesPerPixel == 4 && info.mask[0] == 0x00FF0000 &&
            info.mask[1] == 0x0000FF00 && info.mask[2] == 0x000000FF;
        // An XRGB target takes the words as they are (its top byte is not
        // shown); ARGB ones get opaque words; anything else goes through an
        // XRGB row.
        const bool targetIsXrgb = sdlFormat == SDL_PIXELFORMAT_RGB888;
        const bool targetIsWords = targetIsXrgb || sdlFormat == SDL_PIXELFORMAT_ARGB8888;
        const XrgbRowConverter converter(info);
        const size_t bpp = info.bytesPerPixel;
        const uint32_t width = static_cast<uint32_t>(update.Width());
        if (!targetIsWords)
            scratch.resize(width);
        for (int32_t y = 0; y < update.Height(); ++y) {
            const uint8_t* from = rows.Row(static_cast<uint32_t>(update.top + y)) + static_cast<size_t>(update.left) * bpp;
            uint8_t* row = to + static_cast<size_t>(y) * static_cast<size_t>(pitch);
            if (sourceIsXrgb && targetIsXrgb) {
                std::memcpy(row, from, static_cast<size_t>(width) * 4);
            } else if (targetIsWords) {
                converter.Convert(from, reinterpret_cast<uint32_t*>(row), width);
            } else {
                converter.Convert(from, scratch.data(), width);
                SDL_ConvertPixels(static_cast<int>(width), 1, SDL_PIXELFORMAT_RGB888, scratch.data(),
                                  static_cast<int>(width) * 4, sdlFormat, row, pitch);
            }
        }
    }

    // Full screen stretches the screen over the window when the display's
    // mode is not the window's size: then the whole frame is stretched and
    // shown, only what changed copied into the frame kept for it. Otherwise
    // only what changed is copied (the framebuffer keeps the rest) and only
    // that is sent to the window, unless the framebuffer is new or showed
    // another part of the screen.
    void PresentToFramebuffer(SdlWindow& window, PrimaryRows& rows, const Rect& area, std::span<const Rect> changed,
                              bool fullScreen)
    {
        SDL_Surface* surface = window.GetFramebuffer();
        if (!surface)
            return;
        SurfaceImpl* owner = rows.Owner();
        if (owner)
            window.SetFramebufferHolder(*owner);
        const uint32_t format = surface->format->format;
        const Rect whole[] = { area };
        const bool fresh = window.TextureIsFresh(area);
        const std::span<const Rect> updates = fresh ? std::span<const Rect>(whole) : changed;
        std::vector<uint32_t> scratch;
        const bool stretched = fullScreen && (area.Width() != surface->w || area.Height() != surface->h);
        const Point corner = AreaCorner(window, area, fullScreen);
        const Rect shown = Rect::FromSize(area.left - corner.x, area.top - corner.y, surface->w, surface->h);
        // What the framebuffer holds of the primary's picture may stay there
        // while presents only write the picture's changes over it in place;
        // anything else reads the primary's rows there or writes over them.
        if (owner) {
            if (fresh || stretched)
                owner->TakeBackHeld();
            else
                owner->KeepHeldOnlyAt(&window, Point { shown.left, shown.top }, window.FramebufferGeneration());
        }
        if (stretched) {
            SDL_Surface* staging = window.GetStagingSurface(area.Width(), area.Height(), format);
            if (!staging)
                return;
            for (const Rect& update : updates) {
                uint8_t* to = static_cast<uint8_t*>(staging->pixels) +
                    static_cast<size_t>(update.top - area.top) * static_cast<size_t>(staging->pitch) +
                    static_cast<size_t>(update.left - area.left) * staging->format->BytesPerPixel;
                CopyRows(rows, update, to, staging->pitch, format, scratch);
            }
            window.MarkTextureFilled(area);
            if (updates.empty())
                return;
            if (SDL_SoftStretchLinear(staging, nullptr, surface, nullptr) != 0)
                SDL_SoftStretch(staging, nullptr, surface, nullptr);
            SDL_UpdateWindowSurface(window.GetSdlWindow());
            return;
        }
        std::vector<SDL_Rect> sent;
        for (const Rect& update : updates) {
            const Rect clipped = update.Intersect(shown);
            if (clipped.IsEmpty())
                continue;
            uint8_t* to = static_cast<uint8_t*>(surface->pixels) +
                static_cast<size_t>(clipped.top - shown.top) * static_cast<size_t>(surface->pitch) +
                static_cast<size_t>(clipped.left - shown.left) * surface->format->BytesPerPixel;
            // A blit of the whole update (or of a part that is the update)
            // goes straight from its source into the framebuffer, which
            // then holds that part of the primary's picture: one copy of
            // the frame instead of two.
            const bool words = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
            if (!words ||
                !rows.WriteInto(clipped, to, surface->pitch, format == SDL_PIXELFORMAT_RGB888,
                                Point { shown.left, shown.top }, window.FramebufferGeneration()))
                CopyRows(rows, clipped, to, surface->pitch, format, scratch);
            sent.push_back(SDL_Rect { clipped.left - shown.left, clipped.top - shown.top, clipped.Width(),
                                      clipped.Height() });
        }
        window.MarkTextureFilled(area);
        if (!sent.empty())
            SDL_UpdateWindowSurfaceRects(window.GetSdlWindow(), sent.data(), static_cast<int>(sent.size()));
    }

    void PresentThroughRenderer(SdlWindow& window, PrimaryRows& rows, const Rect& area, std::span<const Rect> changed,
                                bool fullScreen)
    {
        SDL_Renderer* renderer = window.GetRenderer(m_options.vsync);
        if (!renderer)
            return;
        // Every format is converted to 32-bit XRGB on the way, so that the
        // renderer's copy is a plain one.
        SDL_Texture* texture = window.GetStreamingTexture(area.Width(), area.Height(), SDL_PIXELFORMAT_RGB888);
        if (!texture)
            return;
        const Rect whole[] = { area };
        const std::span<const Rect> updates = window.TextureIsFresh(area) ? std::span<const Rect>(whole) : changed;
        // The renderer shows whole frames: with nothing changed there is
        // nothing to show again.
        if (updates.empty())
            return;
        std::vector<uint32_t> scratch;
        for (const Rect& update : updates) {
            const SDL_Rect rect { update.left - area.left, update.top - area.top, update.Width(), update.Height() };
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture, &rect, &pixels, &pitch) != 0)
                return;
            CopyRows(rows, update, static_cast<uint8_t*>(pixels), pitch, SDL_PIXELFORMAT_RGB888, scratch);
            SDL_UnlockTexture(texture);
        }
        window.MarkTextureFilled(area);
        // Where the opaque texture covers the whole output (stretched in
        // full screen when the mode is not the window's size) no clear goes
        // first; a window partly off the screen shows it at the area's corner.
        const Point corner = AreaCorner(window, area, fullScreen);
        const Size client = window.GetClientSize();
        int outputWidth = 0;
        int outputHeight = 0;
        if (fullScreen || (corner.x == 0 && corner.y == 0 && area.Width() == client.width &&
                           area.Height() == client.height) ||
            client.width <= 0 || client.height <= 0 ||
            SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) {
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        } else {
            // Client units to the output's pixels (a high-density screen).
            auto scale = [](int value, int to, int from) {
                return static_cast<int>(static_cast<int64_t>(value) * to / from);
            };
            const SDL_Rect target { scale(corner.x, outputWidth, client.width),
                                    scale(corner.y, outputHeight, client.height),
                                    scale(area.Width(), outputWidth, client.width),
                                    scale(area.Height(), outputHeight, client.height) };
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, &target);
        }
        SDL_RenderPresent(renderer);
    }

    void GiveBack(Window& target, const HeldFrame& held, SurfaceBits& bits) override
    {
        SdlWindow* window = SdlWindow::From(&target);
        SDL_Surface* surface = window ? window->FramebufferOf(held.generation) : nullptr;
        if (!surface)
            return;
        const Rect inFramebuffer { held.rect.left - held.origin.x, held.rect.top - held.origin.y,
                                   held.rect.right - held.origin.x, held.rect.bottom - held.origin.y };
        const Rect primary { 0, 0, static_cast<int32_t>(bits.width), static_cast<int32_t>(bits.height) };
        const uint32_t format = surface->format->format;
        if (held.rect.Intersect(primary) != held.rect ||
            inFramebuffer.Intersect(Rect { 0, 0, surface->w, surface->h }) != inFramebuffer ||
            (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888))
            return;
        // The words were written as they are only onto an RGB888 framebuffer
        // from an XRGB primary.
        const FormatInfo words = FormatInfo::Of(format == SDL_PIXELFORMAT_RGB888 ? PixelFormatXrgb8888
                                                                                 : PixelFormatArgb8888);
        const bool same = words.format == bits.info.format;
        std::optional<PixelRowConverter> converter;
        if (!same)
            converter.emplace(words, bits.info);
        const uint32_t width = static_cast<uint32_t>(held.rect.Width());
        for (int32_t y = 0; y < held.rect.Height(); ++y) {
            const uint8_t* from = static_cast<const uint8_t*>(surface->pixels) +
                static_cast<size_t>(inFramebuffer.top + y) * static_cast<size_t>(surface->pitch) +
                static_cast<size_t>(inFramebuffer.left) * 4;
            uint8_t* to = bits.Row(static_cast<uint32_t>(held.rect.top + y)) +
                static_cast<size_t>(held.rect.left) * bits.info.bytesPerPixel;
            if (same)
                std::memcpy(to, from, static_cast<size_t>(width) * 4);
            else
                converter->Convert(from, to, width);
        }
    }

    SdlDisplayOptions m_options;
};

class SdlDriver final : public DisplayDriver {
public:
    explicit SdlDriver(const SdlDisplayOptions& options) : m_backend(std::make_shared<SdlBackend>(options)) {}
    ~SdlDriver() override { Sdl::ReleaseSubsystem(SDL_INIT_VIDEO); }

    HRESULT CreateDisplay(std::unique_ptr<Display>& out) override
    {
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
    if (!Sdl::IsVideoRunning() || !IsValidPixelFormat(options.desktopFormat))
        return nullptr;
    if (!Sdl::AcquireSubsystem(SDL_INIT_VIDEO))
        return nullptr;
    return std::make_unique<SdlDriver>(options);
}

} // namespace Platform
