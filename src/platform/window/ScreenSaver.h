#pragma once

// The system's screen saver as the main loop's idle check sees it: whether
// the saver would start at all and after how long, whether it runs now, and
// when the user last gave input anywhere on the desktop. The window system
// owns one (WindowSystem::GetScreenSaver). Main thread.

#include <cstdint>
#include <memory>
#include <optional>

namespace Platform {

class ScreenSaver {
public:
    struct Settings {
        // The saver starts after this much idle time (whole seconds)...
        uint32_t timeoutSeconds = 0;
        // ...but only when it is active at all.
        bool active = false;
    };

    virtual ~ScreenSaver() = default;

    virtual Settings GetSettings() = 0;
    // The saver runs now; false when the system cannot tell.
    virtual bool IsRunning() = 0;
    // The tick (TickCount, Clock.h) of the user's last input on the whole
    // desktop, not only in our windows; nullopt when the system cannot tell.
    virtual std::optional<uint32_t> GetLastInputTick() = 0;

    // Answers "not active": for systems whose saver we cannot see (Wayland,
    // SDL's dummy driver).
    [[nodiscard]] static std::unique_ptr<ScreenSaver> CreateInactive();
    // The X screen-saver extension on the display named by $DISPLAY, the one
    // SDL's x11 driver uses. Null when the display cannot be opened or lacks
    // the extension.
    [[nodiscard]] static std::unique_ptr<ScreenSaver> CreateX11();
};

// The scripted test backend: every answer is what the test set last.
class TestScreenSaver final : public ScreenSaver {
public:
    Settings GetSettings() override
    {
        ++m_settingsReads;
        return m_settings;
    }
    bool IsRunning() override { return m_running; }
    std::optional<uint32_t> GetLastInputTick() override { return m_lastInputTick; }

    void SetSettings(uint32_t timeoutSeconds, bool active) { m_settings = {timeoutSeconds, active}; }
    void SetRunning(bool running) { m_running = running; }
    void SetLastInputTick(std::optional<uint32_t> tick) { m_lastInputTick = tick; }
    // How often GetSettings was asked.
    int GetSettingsReads() const { return m_settingsReads; }

private:
    Settings m_settings;
    bool m_running = false;
    std::optional<uint32_t> m_lastInputTick;
    int m_settingsReads = 0;
};

} // namespace Platform
