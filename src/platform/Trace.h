#pragma once

// The debugger output channel: diagnostic text of the whole program goes
// here. It reaches stderr unless a sink is installed (tests capture it).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Missing data is normal while a data set grows: a failed lookup of a name
// the code expects (a sound, an image, a layout, an animation, a video, a
// widget acted on by name) is recorded here, one line "miss: <kind> <name>"
// on the debugger output the first time each (kind, name) pair misses.
// Any thread.
void RecordMiss(std::string_view kind, std::string_view name);

// Test hooks: the "<kind> <name>" texts recorded so far, in order, and a
// reset that also forgets which pairs were reported.
std::vector<std::string> RecordedMisses();
void ClearRecordedMisses();

} // namespace Platform
