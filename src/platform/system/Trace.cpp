/*
 * Routes text to an installed sink or, without one, to standard error, and keeps a list of failed
 * lookups that it also reports as trace lines. g_lock guards the sink and is held through the
 * whole write, so a sink or filter must not write trace or set a sink itself. The misses have a
 * lock of their own; the filter and the on switch are atomics.
 */
#include "platform/system/Trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace Platform {

namespace {

std::mutex g_lock;
TraceSink g_sink;
std::atomic<TerminalTextFilter> g_filter{nullptr};

bool TraceAskedForByEnvironment()
{
    const char* value = std::getenv("VELMORA_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::atomic<bool>& TraceOnStandardError()
{
    // The environment is read once, at the first call from anywhere; a later change of the
    // variable has no effect. A first call from SetTraceOnStandardError also reads it, then
    // overrides the result.
    static std::atomic<bool> on{TraceAskedForByEnvironment()};
    return on;
}

// Under g_lock, so that lines of different threads do not interleave.
void WriteTerminal(std::string_view text)
{
    if (const TerminalTextFilter filter = g_filter.load()) {
        const std::string filtered = filter(text);
        std::fwrite(filtered.data(), 1, filtered.size(), stderr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::mutex g_missLock;
std::set<std::string, std::less<>> g_missSeen;
std::vector<std::string> g_misses;

} // namespace

void WriteDebugOutput(std::string_view text)
{
    std::lock_guard guard(g_lock);
    if (g_sink) {
        g_sink(text);
        return;
    }
    if (TraceOnStandardError().load())
        WriteTerminal(text);
}

void WriteNotice(std::string_view text)
{
    std::lock_guard guard(g_lock);
    if (g_sink) {
        g_sink(text);
        return;
    }
    WriteTerminal(text);
}

TraceSink SetTraceSink(TraceSink sink)
{
    // Waits for a write in progress, so the old sink is no longer running when this returns.
    std::lock_guard guard(g_lock);
    TraceSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

bool IsTraceOnStandardError()
{
    return TraceOnStandardError().load();
}

void SetTraceOnStandardError(bool on)
{
    TraceOnStandardError().store(on);
}

void SetTerminalTextFilter(TerminalTextFilter filter)
{
    g_filter.store(filter);
}

// Shared by the capture and its sink, so the buffer lives as long as either. It has its own lock
// because Text and Clear run without g_lock.
struct ScopedTraceCapture::Shared {
    std::mutex lock;
    std::string text;
};

ScopedTraceCapture::ScopedTraceCapture()
    : m_shared(std::make_shared<Shared>())
{
    m_previous = SetTraceSink([shared = m_shared](std::string_view text) {
        std::lock_guard guard(shared->lock);
        shared->text += text;
    });
}

// Puts back the sink found at construction, so nested captures must end in reverse order.
ScopedTraceCapture::~ScopedTraceCapture()
{
    SetTraceSink(std::move(m_previous));
}

std::string ScopedTraceCapture::Text() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->text;
}

void ScopedTraceCapture::Clear()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->text.clear();
}

void RecordMiss(std::string_view kind, std::string_view name)
{
    std::string entry;
    entry.reserve(kind.size() + name.size() + 1);
    entry.append(kind).append(1, ' ').append(name);
    {
        // Released before the write below: the two locks are never held together, and a sink may
        // call RecordedMisses.
        std::lock_guard guard(g_missLock);
        if (!g_missSeen.insert(entry).second)
            return;
        g_misses.push_back(entry);
    }
    WriteDebugOutput("miss: " + entry + "\n");
}

std::vector<std::string> RecordedMisses()
{
    std::lock_guard guard(g_missLock);
    return g_misses;
}

void ClearRecordedMisses()
{
    std::lock_guard guard(g_missLock);
    g_missSeen.clear();
    g_misses.clear();
}

} // namespace Platform
