#include "platform/window/Clipboard.h"

#include "platform/Sdl.h"

namespace Platform {

namespace {

class MemoryClipboard final : public Clipboard {
public:
    bool SetText(std::string_view utf8) override
    {
        m_text = std::string(utf8);
        return true;
    }
    std::optional<std::string> GetText() const override { return m_text; }

private:
    std::optional<std::string> m_text;
};

// SDL keeps the clipboard with its video subsystem; this object holds a use
// of it so the clipboard stays reachable while the object lives.
class SdlClipboard final : public Clipboard {
public:
    SdlClipboard() = default;
    ~SdlClipboard() override { Sdl::ReleaseSubsystem(SDL_INIT_VIDEO); }

    bool SetText(std::string_view utf8) override
    {
        // SDL wants a terminated string; text with a zero byte ends there,
        // as CF_TEXT does.
        std::string text(utf8.substr(0, utf8.find('\0')));
        return SDL_SetClipboardText(text.c_str()) == 0;
    }

    std::optional<std::string> GetText() const override
    {
        if (!SDL_HasClipboardText())
            return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text)
            return std::nullopt;
        std::string result(text);
        SDL_free(text);
        return result;
    }
};

} // namespace

std::unique_ptr<Clipboard> Clipboard::CreateMemory() { return std::make_unique<MemoryClipboard>(); }

std::unique_ptr<Clipboard> Clipboard::CreateSdl()
{
    if (!Sdl::IsVideoRunning())
        return nullptr;
    if (!Sdl::AcquireSubsystem(SDL_INIT_VIDEO))
        return nullptr;
    return std::make_unique<SdlClipboard>();
}

} // namespace Platform
