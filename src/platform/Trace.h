#pragma once

// The debugger output channel: diagnostic text of the whole program goes
// here. It reaches stderr unless a sink is installed (tests capture it).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

using TraceSink = std::function<void(std::string_view text)>;

// Any thread; the text is passed on as it is (callers add their own line ends).
void WriteDebugOutput(std::string_view text);

// Installs a sink and returns the previous one; an empty sink means stderr.
TraceSink SetTraceSink(TraceSink sink);

// Collects everything written while it lives (tests).
class ScopedTraceCapture {
public:
    ScopedTraceCapture();
    ~ScopedTraceCapture();
    std::string Text() const;
    void Clear();

private:
    TraceSink m_previous;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace Platform
