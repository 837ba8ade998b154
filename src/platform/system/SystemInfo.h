#pragma once

// Figures of the machine the program runs on: installed memory and the
// processor's top clock. On Linux the memory comes from sysinfo and the clock
// from cpu0's cpufreq limit ("cpu MHz" of /proc/cpuinfo is the current clock,
// which reads low on an idle machine that scales its frequency). A figure the
// system does not offer (no cpufreq in a virtual machine or a container) is
// nullopt: callers skip what they cannot know.
//
// Tests install a FakeSystemInfo. Main thread.

#include <cstdint>
#include <optional>

namespace Platform {

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // Total physical memory in bytes.
    virtual std::optional<uint64_t> TotalMemoryBytes() const = 0;
    // Highest clock of the first processor in MHz.
    virtual std::optional<uint32_t> MaxProcessorMHz() const = 0;
};

// Values set by the test; nullopt stands for a figure the system lacks.
class FakeSystemInfo final : public SystemInfo {
public:
    std::optional<uint64_t> TotalMemoryBytes() const override { return m_memoryBytes; }
    std::optional<uint32_t> MaxProcessorMHz() const override { return m_processorMHz; }

    std::optional<uint64_t> m_memoryBytes;
    std::optional<uint32_t> m_processorMHz;
};

// The source in use: the installed one, else the system's.
const SystemInfo& GetSystemInfo();
// Installs a source (borrowed, must outlive its installation); null restores
// the system's.
void SetSystemInfo(const SystemInfo* info);

// A cpufreq figure in kHz as the kernel writes it (decimal digits, a line
// end) in MHz, rounded down; nullopt for anything else or for 0.
std::optional<uint32_t> ParseCpuFreqKHz(const char* text, size_t length);

} // namespace Platform
