#include "platform/window/MessageBox.h"

#include "platform/system/Trace.h"

#include <mutex>
#include <string>

namespace Platform {

namespace {

std::mutex g_lock;
MessageBoxHandler g_handler;
std::function<bool()> g_seen;

int DefaultAnswer(unsigned flags)
{
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

} // namespace

int ShowMessageBox(void* owner, std::string_view text, std::string_view caption, unsigned flags)
{
    MessageBoxHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_handler;
    }
    if (handler)
        return handler(owner, text, caption, flags);
    std::string line = "[";
    line += caption;
    line += "] ";
    line += text;
    line += '\n';
    WriteNotice(line);
    return DefaultAnswer(flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler, std::function<bool()> seen)
{
    std::lock_guard guard(g_lock);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    g_seen = std::move(seen);
    return previous;
}

bool MessageBoxIsSeen()
{
    std::function<bool()> seen;
    {
        std::lock_guard guard(g_lock);
        if (!g_handler)
            return false;
        seen = g_seen;
    }
    return !seen || seen();
}

} // namespace Platform
