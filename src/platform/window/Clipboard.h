#pragma once

// The clipboard's text. Text is UTF-8 here; the framework converts from and
// to its code page. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content; false when the system refused.
    virtual bool SetText(std::string_view utf8) = 0;
    // The text on the clipboard; nullopt when it holds none (or it cannot be
    // read).
    virtual std::optional<std::string> GetText() const = 0;

    // A clipboard that lives in this object only (tests, and no window
    // system).
    [[nodiscard]] static std::unique_ptr<Clipboard> CreateMemory();
    // The system clipboard through SDL2; null unless SDL's video is running
    // (WindowSystem::CreateSdl).
    [[nodiscard]] static std::unique_ptr<Clipboard> CreateSdl();
};

} // namespace Platform
