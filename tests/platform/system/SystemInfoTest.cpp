/*
 * Checks how a CPU frequency text in kilohertz becomes whole megahertz, and how a fake source of
 * system facts is put in and taken out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "platform/system/SystemInfo.h"

namespace {

TEST(SystemInfo, CpuFreqTextsInKilohertz)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> mhz;
    };
    // Kilohertz are divided by 1000 and cut, not rounded: 1700999 gives 1700. Since 999 would give
    // 0, it counts as no answer.
    const Case cases[] = {
        {"3400000\n", 3400u}, {"1700999", 1700u}, {"800000\r\n", 800u},
        {"", std::nullopt},   {"999\n", std::nullopt}, {"abc", std::nullopt},
        {"-1700000", std::nullopt}, {"1.7e6", std::nullopt}, {"99999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::ParseCpuFreqKHz(c.text, std::strlen(c.text)), c.mhz) << c.text;
    EXPECT_EQ(Platform::ParseCpuFreqKHz(nullptr, 4), std::nullopt);
}

TEST(SystemInfo, TheFakeReplacesTheSystemUntilRemoved)
{
    Platform::FakeSystemInfo fake;
    fake.m_memoryBytes = 123;
    Platform::SetSystemInfo(&fake);
    EXPECT_EQ(Platform::GetSystemInfo().TotalMemoryBytes(), 123u);
    EXPECT_EQ(Platform::GetSystemInfo().MaxProcessorMHz(), std::nullopt);
    // The fake is a local passed by address, so it is taken out before it ends.
    Platform::SetSystemInfo(nullptr);
    // The system always knows its memory; the clock may be missing.
    EXPECT_GT(Platform::GetSystemInfo().TotalMemoryBytes().value_or(0), 0u);
}

} // namespace
