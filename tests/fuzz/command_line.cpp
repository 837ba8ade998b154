// The command line from raw bytes: split into the program name and the
// name/value pairs, each handled as the application does. A pair never
// carries a quote or a '=', and together they hold no more bytes than the
// line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "framework/GlimAppBase.h"
#include "platform/window/MessageBox.h"

namespace {

class FuzzApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}

    void HandleCommandLineParam(const std::string& name, const std::string& value) override
    {
        if (name.empty() || name.find_first_of("\"=") != std::string::npos ||
            value.find_first_of("\"=") != std::string::npos)
            abort();
        m_Handled += name.size() + value.size();
        Glim::GlimAppBase::HandleCommandLineParam(name, value);
    }

    size_t m_Handled = 0;
};

FuzzApp& App()
{
    static FuzzApp* app = [] {
        // A screen-saver run logs refused switches to a file; keep it out
        // of the working folder.
        Platform::SetMessageBoxHandler([](void*, std::string_view, std::string_view, unsigned) { return 1; });
        auto* app = new FuzzApp();
        app->m_sErrorLogPath = "/tmp/velmora_fuzz_command_line_" + std::to_string(getpid()) + ".txt";
        std::atexit([] { unlink(App().m_sErrorLogPath.c_str()); });
        return app;
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApp& app = App();
    app.m_bInvalidCommandLine = false;
    app.m_bCommandLineHandled = false;
    app.m_bScreenSaverMode = false;
    app.m_Handled = 0;
    app.SetCommandLine(std::string(reinterpret_cast<const char*>(data), size));
    app.SplitCommandLine();
    if (!app.m_bCommandLineHandled || app.m_Handled > size)
        abort();
    return 0;
}
