#pragma once

// Records the messages a window procedure receives and passes each on to
// default processing, as a plain Win32 procedure would.

#include "platform/window/Window.h"

#include <functional>
#include <vector>

namespace TestSupport {

struct RecordedMessage {
    uint32_t message = 0;
    Platform::WPARAM wParam = 0;
    Platform::LPARAM lParam = 0;
};

class MessageRecorder {
public:
    // Answers for particular messages instead of default processing.
    std::function<bool(uint32_t message, Platform::WPARAM, Platform::LPARAM, Platform::LRESULT& result)> handler;

    void Attach(Platform::Window& window)
    {
        window.SetWindowProcedure([this](Platform::Window& target, uint32_t message, Platform::WPARAM wParam,
                                         Platform::LPARAM lParam) -> Platform::LRESULT {
            messages.push_back({ message, wParam, lParam });
            Platform::LRESULT result = 0;
            if (handler && handler(message, wParam, lParam, result))
                return result;
            return target.DefaultProcedure(message, wParam, lParam);
        });
    }

    // The recorded codes, leaving out the ones listed.
    std::vector<uint32_t> Codes(std::vector<uint32_t> ignore = {}) const
    {
        std::vector<uint32_t> codes;
        for (const auto& recorded : messages) {
            bool skip = false;
            for (uint32_t code : ignore)
                skip = skip || recorded.message == code;
            if (!skip)
                codes.push_back(recorded.message);
        }
        return codes;
    }

    // The first recorded message with the code; null when none.
    const RecordedMessage* Find(uint32_t code) const
    {
        for (const auto& recorded : messages) {
            if (recorded.message == code)
                return &recorded;
        }
        return nullptr;
    }

    size_t Count(uint32_t code) const
    {
        size_t count = 0;
        for (const auto& recorded : messages)
            count += recorded.message == code ? 1 : 0;
        return count;
    }

    void Clear() { messages.clear(); }

    std::vector<RecordedMessage> messages;
};

} // namespace TestSupport
