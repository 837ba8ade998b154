#pragma once

// Two channels for what the program has to say.
//
// The trace (the debugger output): diagnostic lines for developers, tests and
// scripts. It is silent unless VELMORA_TRACE=1 is set in the environment,
// which puts it on standard error; tests install a sink that captures it.
//
// Notices: what a player must know (no display, no sound, a save or a
// setting that could not be written, a damaged save set aside, a failed
// tool). They go to standard error always, and are part of the trace: a
// notice reaches standard error once, and a sink receives it in its place.
//
// Standard error gets UTF-8: a text filter, installed by the program's
// entry once the interface language is known, turns text in the language's
// code page into UTF-8 on its way out.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

using TraceSink = std::function<void(std::string_view text)>;

// Any thread; the text is passed on as it is (callers add their own line ends).
void WriteDebugOutput(std::string_view text);
void WriteNotice(std::string_view text);

// Installs a sink and returns the previous one; an empty sink means the
// default: standard error for notices, and for the trace when it is on.
TraceSink SetTraceSink(TraceSink sink);

// Whether the trace reaches standard error: VELMORA_TRACE=1 at the first
// use, unless set here.
bool IsTraceOnStandardError();
void SetTraceOnStandardError(bool on);

// Called on everything written to standard error; null writes the bytes as
// they are. Install before other threads write.
using TerminalTextFilter = std::string (*)(std::string_view text);
void SetTerminalTextFilter(TerminalTextFilter filter);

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
