/*
 * Passes diagnostic text to one process-wide sink, or to stderr while none is installed. One lock
 * is held through the whole write, so a sink must not write trace text or swap sinks itself.
 */
#include "platform/Trace.h"

#include <cstdio>
#include <mutex>

namespace Platform {

namespace {

std::mutex g_lock;
TraceSink g_sink;

} // namespace

void WriteDebugOutput(std::string_view text)
{
    std::lock_guard guard(g_lock);
    if (g_sink) {
        g_sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
}

TraceSink SetTraceSink(TraceSink sink)
{
    std::lock_guard guard(g_lock);
    TraceSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

struct ScopedTraceCapture::Shared {
    std::mutex lock;
    std::string text;
};

ScopedTraceCapture::ScopedTraceCapture()
    : m_shared(std::make_shared<Shared>())
{
    // The sink shares ownership of the buffer. Nested captures must end in reverse order, since
    // each one puts back the sink it found.
    m_previous = SetTraceSink([shared = m_shared](std::string_view text) {
        std::lock_guard guard(shared->lock);
        shared->text += text;
    });
}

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

} // namespace Platform
