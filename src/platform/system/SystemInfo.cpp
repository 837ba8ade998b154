/*
 * Answers how much memory and how fast a processor the machine has, from Linux or from a source
 * installed in its place. GetSystemInfo picks the source at each call, so a reference kept from
 * earlier does not follow a later SetSystemInfo. The Linux source hands the bytes of a sysfs file
 * to ParseCpuFreqKHz, and a step that fails gives nullopt.
 */
#include "platform/system/SystemInfo.h"

#include <sys/sysinfo.h>

#include <string_view>
#include <vector>

#include "platform/files/FileSystem.h"

namespace Platform {

namespace {

constexpr const char* kMaxFrequencyFile = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";

class LinuxSystemInfo final : public SystemInfo {
public:
    std::optional<uint64_t> TotalMemoryBytes() const override
    {
        struct sysinfo figures {};
        if (sysinfo(&figures) != 0 || figures.totalram == 0)
            return std::nullopt;
        // totalram counts blocks of mem_unit bytes: 4194304 blocks of 4096 are 16 GiB. Widening
        // before the product keeps it from wrapping where unsigned long has 32 bits.
        const uint64_t unit = figures.mem_unit != 0 ? figures.mem_unit : 1;
        return static_cast<uint64_t>(figures.totalram) * unit;
    }

    std::optional<uint32_t> MaxProcessorMHz() const override
    {
        std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(kMaxFrequencyFile);
        if (!bytes)
            return std::nullopt;
        return ParseCpuFreqKHz(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    }
};

const SystemInfo* g_pInstalled = nullptr;

} // namespace

const SystemInfo& GetSystemInfo()
{
    static const LinuxSystemInfo system;
    return g_pInstalled != nullptr ? *g_pInstalled : system;
}

void SetSystemInfo(const SystemInfo* info)
{
    g_pInstalled = info;
}

std::optional<uint32_t> ParseCpuFreqKHz(const char* text, size_t length)
{
    std::string_view view(text != nullptr ? text : "", text != nullptr ? length : 0);
    while (!view.empty() && (view.back() == '\n' || view.back() == '\r' || view.back() == ' '))
        view.remove_suffix(1);
    // Ten digits at most keep kHz below 10^10, so the sum cannot overflow.
    if (view.empty() || view.size() > 10)
        return std::nullopt;
    uint64_t kHz = 0;
    for (char c : view) {
        if (c < '0' || c > '9')
            return std::nullopt;
        kHz = kHz * 10 + static_cast<uint64_t>(c - '0');
    }
    // 3600000 gives 3600; 999 gives 0 and so nullopt.
    const uint64_t mHz = kHz / 1000;
    if (mHz == 0 || mHz > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(mHz);
}

} // namespace Platform
