/*
 * Rates the machine by three independent tests, any one of which is enough to mark it weak: the
 * adapter's description, physical memory and top processor clock. The verdict then goes to the
 * layout manager and, through its application, to the display's 3-D layer where one exists.
 */
#include "engine/images/hxLowSpec.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "engine/layout/hxLayoutManager.h"
#include "engine/images/hxWeakAdapters.h"
#include "framework/GlimAppBase.h"
#include "graphics/surface/DDInterface.h"
#include "graphics/device3d/DDInterface3D.h"
#include "graphics/device3d/Test3D.h"
#include "platform/device3d/Direct3D.h"
#include "platform/system/SystemInfo.h"
#include "storage/Common.h"

bool hxIsWeakAdapter(const char* description)
{
    if (description == nullptr)
        return false;
    for (const char* weak : hxWeakAdapters) {
        // The match is case-sensitive and may lie anywhere in the text, so "GeForce 210" also
        // matches "GeForce 2100".
        if (std::strstr(description, weak) != nullptr)
            return true;
    }
    return false;
}

int hxPhysicalMemoryMB()
{
    std::optional<uint64_t> bytes = Platform::GetSystemInfo().TotalMemoryBytes();
    if (!bytes)
        return -1;
    // Shifting by 20 divides by 1048576 and rounds down: 1073741824 bytes give 1024, which counts
    // as weak.
    return static_cast<int>(static_cast<uint32_t>(*bytes >> 20));
}

void hxDetectLowSpec()
{
    hxDetectLowSpec(Platform::Direct3DDriver::Software());
}

void hxDetectLowSpec(Platform::Direct3DDriver& driver)
{
    std::array<uint8_t, 16> guid{};
    std::string driverName;
    std::string description;
    // A probe that finds no adapter leaves an empty description, which
    // matches nothing; the other tests still run.
    if (!Glim::D3DProbeAdapterOnce(driver, guid, driverName, description))
        description.clear();

    Glim::DebugPrintf("Card name: [%s]\n", description.c_str());
    bool lowSpec = hxIsWeakAdapter(description.c_str());
    const int memoryMB = hxPhysicalMemoryMB();
    // The test for 0 keeps an unknown size (-1) from passing as less than 1200.
    if (memoryMB >= 0 && memoryMB < hxLowSpecMemoryMB)
        lowSpec = true;
    if (std::optional<uint32_t> mhz = Platform::GetSystemInfo().MaxProcessorMHz(); mhz && *mhz <= hxLowSpecProcessorMHz)
        lowSpec = true;

    // Without a layout manager the verdict is dropped.
    if (g_pLayoutManager == nullptr)
        return;
    g_pLayoutManager->m_bLowSpec = lowSpec;
    Glim::GlimAppBase* app = g_pLayoutManager->GetApp();
    Glim::DDInterface* display = app != nullptr ? app->GetDDInterface() : nullptr;
    if (display != nullptr && display->m_pD3DInterface)
        display->m_pD3DInterface->SetLowSpec(lowSpec);
}
