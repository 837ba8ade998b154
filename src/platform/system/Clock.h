#pragma once

// The one clock module behind every time read of the program: performance
// counter, tick count and the engine clocks. Tests install a FakeTimeSource so
// that timing runs deterministically.

#include <atomic>
#include <cstdint>

namespace Platform {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Monotonic nanoseconds from an arbitrary start. Any thread.
    virtual uint64_t NowNanoseconds() const = 0;
    // Waits; a fake source advances its time instead.
    virtual void Sleep(uint64_t nanoseconds) = 0;
};

// Time that moves only when told to. Safe to read from any thread.
class FakeTimeSource final : public TimeSource {
public:
    explicit FakeTimeSource(uint64_t start = 0) : m_now(start) {}
    uint64_t NowNanoseconds() const override { return m_now.load(std::memory_order_acquire); }
    void Sleep(uint64_t nanoseconds) override { Advance(nanoseconds); }
    void Advance(uint64_t nanoseconds) { m_now.fetch_add(nanoseconds, std::memory_order_acq_rel); }
    void AdvanceMilliseconds(uint64_t milliseconds) { Advance(milliseconds * 1000000u); }
    void Set(uint64_t nanoseconds) { m_now.store(nanoseconds, std::memory_order_release); }

private:
    std::atomic<uint64_t> m_now;
};

// Installs a source; nullptr restores the real monotonic clock. The source
// must outlive its installation. Call while no other thread reads the clock.
void SetTimeSource(TimeSource* source);

uint64_t NowNanoseconds();
void SleepNanoseconds(uint64_t nanoseconds);
void SleepMilliseconds(uint32_t milliseconds);

// The high-resolution counter and its ticks per second.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();

// Milliseconds since an arbitrary start, wrapping at 2^32 (the multimedia
// timer's value).
uint32_t TickCount();

// Installs a fake source for the lifetime of the object (tests).
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(uint64_t start = 0) : m_source(start) { SetTimeSource(&m_source); }
    ~ScopedFakeClock() { SetTimeSource(nullptr); }
    FakeTimeSource& operator*() { return m_source; }
    FakeTimeSource* operator->() { return &m_source; }

private:
    FakeTimeSource m_source;
};

} // namespace Platform
