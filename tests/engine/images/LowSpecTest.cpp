/*
 * Checks how a machine is judged weak from its graphics adapter's name, its memory and its
 * processor speed, and where that verdict ends up. The fixture's tests put a fake system and a
 * software driver in place, run the detection and read the flag off the layout manager. The last
 * test starts a whole application instead, because it follows the verdict on into the 3D interface
 * of a display. The fake system is installed by pointer for the whole process, so each test has to
 * take it back before the object goes away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/widgets/AdapterTestSupport.h"
#include "framework/AppTestSupport.h"
#include "graphics/device3d/DDInterface3D.h"
#include "engine/images/hxLowSpec.h"
#include "engine/images/hxWeakAdapters.h"
#include "platform/device3d/Direct3D.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/Trace.h"

namespace LowSpecCases {

using namespace AdapterTest;

// 64 bits wide because 4096 * kMB is 2^32, which would wrap to 0 in 32 bits.
constexpr uint64_t kMB = 1u << 20;

// Starts from a machine that passes on memory and speed, so a test need only weaken the one figure
// it is about.
class LowSpec : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_system.m_memoryBytes = 4096 * kMB;
        m_system.m_processorMHz = 3000;
        Platform::SetSystemInfo(&m_system);
        m_driver = Platform::SoftwareDirect3DDriver::Create();
    }
    void TearDown() override
    {
        Platform::SetSystemInfo(nullptr);
        Fixture::TearDown();
    }
    // Each call judges afresh and overwrites the verdict before it, so one test can go back and
    // forth between strong and weak.
    bool Detect(const std::string& description)
    {
        Platform::AdapterIdentifier adapter;
        adapter.description = description;
        m_driver->SetAdapter(adapter);
        hxDetectLowSpec(*m_driver);
        return Layouts().m_bLowSpec;
    }

    Platform::FakeSystemInfo m_system;
    std::unique_ptr<Platform::SoftwareDirect3DDriver> m_driver;
};

// One weak figure is enough. The limits differ at the edge: 1200 MB is still enough memory, while
// 1700 MHz is already too slow. Rows with an empty adapter name leave the decision to the other
// two figures.
TEST_F(LowSpec, AnyOfAdapterMemoryAndProcessorMarksAWeakMachine)
{
    struct Case {
        const char* adapter;
        std::optional<uint64_t> memoryMB;
        std::optional<uint32_t> mhz;
        bool low;
    };
    const Case cases[] = {
        {"NVIDIA GeForce RTX", 4096, 3000, false},
        {"Intel(R) HD Graphics 3000 (rev 9)", 4096, 3000, true},  // substring
        {"intel(r) hd graphics 3000", 4096, 3000, false},         // case matters
        {"GeForce 7025 / nForce 630a", 4096, 3000, true},         // the last entry
        {"", 1199, 3000, true},
        {"", 1200, 3000, false},
        {"", 4096, 1700, true},
        {"", 4096, 1701, false},
        // A figure the system does not give skips its test.
        {"", std::nullopt, 3000, false},
        {"", 4096, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
        {"", std::nullopt, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " " + (c.memoryMB ? std::to_string(*c.memoryMB) : "-") + " MB " +
                     (c.mhz ? std::to_string(*c.mhz) : "-") + " MHz");
        // An absent figure has to stay absent; turned into 0 it would count as very little memory.
        m_system.m_memoryBytes = c.memoryMB ? std::optional<uint64_t>(*c.memoryMB * kMB) : std::nullopt;
        m_system.m_processorMHz = c.mhz;
        EXPECT_EQ(Detect(c.adapter), c.low);
    }
}

// With the probe failing, the listed card's name is not seen and the 512 MB alone make the machine
// weak. Once it works again, memory is put back to 4096 MB so that only the name can decide.
TEST_F(LowSpec, ProbeFailureGivesAnEmptyNameAndTheTraceLine)
{
    m_driver->SetFailure(Platform::Direct3DCall::ProbeAdapter, Platform::DDERR_GENERIC);
    Platform::ScopedTraceCapture trace;
    m_system.m_memoryBytes = 512 * kMB;
    EXPECT_TRUE(Detect("Intel(R) GMA 950"));
    EXPECT_NE(trace.Text().find("Card name: []\n"), std::string::npos);

    m_driver->ClearFailures();
    trace.Clear();
    m_system.m_memoryBytes = 4096 * kMB;
    EXPECT_TRUE(Detect("Intel(R) GMA 950"));
    EXPECT_NE(trace.Text().find("Card name: [Intel(R) GMA 950]\n"), std::string::npos);
}

TEST_F(LowSpec, TheSoftwareAdapterIsNoWeakCard)
{
    EXPECT_FALSE(hxIsWeakAdapter(Platform::Direct3DDriver::SoftwareAdapter().description.c_str()));
    EXPECT_EQ(hxWeakAdapters.front(), std::string("AMD Radeon HD 6310"));
    // The test pins positions in the list, so adding or reordering entries near the front means
    // changing it too. The duplicate has no effect on the result, as one match is enough.
    EXPECT_EQ(hxWeakAdapters[12], std::string(hxWeakAdapters[1]));  // listed twice
    EXPECT_EQ(hxPhysicalMemoryMB(), 4096);
}

} // namespace

namespace LowSpecCases {

TEST(LowSpecDisplay, TheVerdictReachesTheThreeDLayer)
{
    Platform::ScopedFakeClock clock{AppTest::kStartNanoseconds};
    AppTest::TestApp app;
    app.m_bLoadingThreadDone = true;
    // Init returns an error if there is one, so an empty result means success.
    ASSERT_FALSE(app.Init().has_value());
    ASSERT_NE(app.GetDDInterface(), nullptr);
    ASSERT_TRUE(app.GetDDInterface()->m_pD3DInterface);
    hxInitEngine(&app, false);
    Platform::FakeSystemInfo system;
    // 1024 MB is below the 1200 MB limit; the 2048 MB set further down is above it.
    system.m_memoryBytes = 1024 * kMB;
    Platform::SetSystemInfo(&system);
    auto driver = Platform::SoftwareDirect3DDriver::Create();

    hxDetectLowSpec(*driver);
    EXPECT_TRUE(g_pLayoutManager->m_bLowSpec);
    EXPECT_TRUE(app.GetDDInterface()->m_pD3DInterface->IsLowSpec());
    system.m_memoryBytes = 2048 * kMB;
    // A second detection must also clear the flag in the 3D interface, not merely set it.
    hxDetectLowSpec(*driver);
    EXPECT_FALSE(app.GetDDInterface()->m_pD3DInterface->IsLowSpec());

    // `system` is a local object, so it is withdrawn before the scope ends, and the engine is shut
    // down while the application it was given still exists.
    Platform::SetSystemInfo(nullptr);
    hxShutdownEngine();
}

} // namespace
