// A recorded-input file from raw bytes: the file checks, then its event
// stream replayed update by update through the update's own gate, with the
// value readers (registry replies, synced values) taking the events meant
// for them. Nothing may read outside the stream or the caller's buffers, and
// every replay ends by itself within the updates its stream can hold.

#include <cstdint>
#include <vector>

#include "framework/DemoFile.h"
#include "framework/GlimAppBase.h"
#include "platform/window/MessageBox.h"

namespace {

class FuzzApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

FuzzApp& App()
{
    static FuzzApp* app = [] {
        Platform::SetMessageBoxHandler([](void*, std::string_view, std::string_view, unsigned) { return 1; });
        return new FuzzApp();
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // Seeds carry the version "1.0".
    std::string error;
    std::optional<Glim::DemoFile> file = Glim::ParseDemoFile(bytes, "1.0", &error);
    if (!file) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }

    FuzzApp& app = App();
    app.m_bPlayingDemo = true;
    app.m_bShutdown = false;
    app.m_bBreakLoop = false;
    app.m_bDemoClosed = false;
    app.m_bDemoNeedHeader = true;
    app.m_iDemoEventUpdate = 0;
    app.m_iUpdateCount = 0;
    app.m_bLoadingThreadDone = true;
    app.m_bLoaded = false;
    app.m_bDemoLoadingDone = false;
    app.m_iDemoUpdatesAwaitingLoading = 0;
    app.m_sRegistryKey = "Fuzz";
    app.m_DemoBuffer.SetData(file->m_Events);
    app.m_bDemoWindowPoints = file->m_iVersion < 3;

    app.ReadDemoDisplayRecord();
    // Every replay ends by itself: at its close, as a damaged file, or where
    // its stream runs out. An event takes 10 bits at least and moves at most
    // 15 updates on, so a replay still going past that many updates, or one
    // whose update is refused with nothing left to wait for, never ends.
    const int64_t maxUpdates = static_cast<int64_t>(file->m_Events.size()) * 8 / 10 * 15 + 15;
    while (!app.m_bShutdown) {
        if (app.m_iUpdateCount > maxUpdates)
            __builtin_trap();
        bool pendingValue = !app.m_bDemoNeedHeader && !app.m_bDemoMouseEvent &&
                            app.m_iDemoEventUpdate == app.m_iUpdateCount;
        if (pendingValue && (app.m_iDemoEventCode == Glim::kDemoRegistryRead ||
                             app.m_iDemoEventCode == Glim::kDemoRegistryWrite || app.m_iDemoEventCode == Glim::kDemoSync)) {
            // An event due now that its own caller reads.
            uint8_t reply[8] = {};
            uint32_t type = 0;
            uint32_t length = sizeof reply;
            Glim::Buffer value;
            if (app.m_iDemoEventCode == Glim::kDemoRegistryRead)
                (void)app.ReadRegistryValue("Value", &type, reply, &length);
            else if (app.m_iDemoEventCode == Glim::kDemoRegistryWrite)
                (void)app.WriteRegistryValue("Value", 4, reply, 4);
            else
                app.DemoSyncBuffer(value);
            if (length > sizeof reply)
                __builtin_trap();
            continue;
        }
        app.ProcessDemoEvents();
        if (!app.m_bShutdown && !app.UpdateStep() && !app.m_bShutdown)
            __builtin_trap();
    }
    return 0;
}
