#include "game/EntryPoint.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/AudioServices.h"
#include "engine/core/hxEditorBridge.h"
#include "engine/hxEngine.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/localisation/hxLocalizationTools.h"
#include "engine/images/hxLowSpec.h"
#include "framework/GlimAppBase.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "graphics/codecs/PackScreens.h"
#include "platform/files/Folders.h"
#include "platform/system/GameClock.h"
#include "platform/system/ProcessEnd.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/PackTools.h"
#include "storage/TextConversion.h"

namespace Game {

namespace {

int ToolResult(bool done, const char* tool)
{
    if (done)
        return kExitOk;
    Platform::WriteNotice(std::string("Error: ") + tool + " failed\n");
    return kExitToolFailed;
}

// "101-124, 1011, 1012, ...": the scene ids in order, runs of three or more
// joined.
std::string SceneIdList()
{
    std::vector<int> ids;
    for (TGameState state = kFirstSceneState; state <= kLastSceneState; ++state)
        ids.push_back(GetSceneIdOfState(state));
    std::sort(ids.begin(), ids.end());
    std::string list;
    for (size_t first = 0; first < ids.size();) {
        size_t last = first;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1)
            ++last;
        if (last < first + 2)
            last = first;
        list += (list.empty() ? "" : ", ") + std::to_string(ids[first]);
        if (last > first)
            list += "-" + std::to_string(ids[last]);
        first = last + 1;
    }
    return list;
}

// A run of the game holds the end signals' handlers from its first step to
// its last, so that SIGTERM, SIGHUP and Ctrl+C are requests the start looks
// at between its steps (the window system takes them once it pumps). A tool
// keeps their default action: it ends at once.
class EndSignalHandlers {
public:
    EndSignalHandlers() { Platform::InstallEndSignalHandlers(); }
    ~EndSignalHandlers() { Platform::RemoveEndSignalHandlers(); }
    EndSignalHandlers(const EndSignalHandlers&) = delete;
    EndSignalHandlers& operator=(const EndSignalHandlers&) = delete;
};

// Console output of the tools: standard output, flushed at once.
void WriteConsole(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

std::string GetProgramFolder()
{
    return Platform::GetProgramFolder() + "\\";
}

std::optional<int> StartUp(const TGameSwitches& switches, const std::string& programFolder)
{
    hxGameClock::Start();
    // The walk of a large data folder takes its time: an end signal stops it.
    if (!Glim::GroupFileStore::Init(programFolder, &Platform::IsEndRequested))
        return kExitOk;

    switch (switches.packTool) {
    case TTool::MakeGroup:
        return ToolResult(Glim::GroupFileStore::MakeGroup(programFolder + "newgrp.grp"), "-makegroup");
    case TTool::PackScreens: {
        WriteConsole("Packing...\n");
        return ToolResult(Glim::GroupFileStore::PackScreens(programFolder + "SCREEN_PACKED"), "-packscr");
    }
    default:
        break;
    }

    const int language = g_Localization.StartUp(programFolder, switches.editorMode);

    // The checked tools: each refuses, with its reason on standard error,
    // rather than replace "loc.xml" with less than it held.
    switch (switches.locTool) {
    case TTool::ExportIni:
        return ToolResult(hxRunExportIni(g_Localization, programFolder, language), "-exportini");
    case TTool::Export:
        return ToolResult(hxRunExport(g_Localization, programFolder), "-export");
    case TTool::Import:
        return ToolResult(hxRunImport(g_Localization, programFolder), "-import");
    default:
        break;
    }
    return std::nullopt;
}

int RunGame(GameApp& app, const TGameSwitches& switches)
{
    if (std::optional<int> failed = app.InitGame(switches.editorMode, switches.startScreenId)) {
        // A second instance is no failure; everything else ends non-zero.
        return *failed;
    }
    // Before the main loop there is no scene a close would save. The image
    // cache's folder watch stops its walk by itself. A signal a box took
    // meanwhile (the box closed the window for it) counts as well.
    if (!Platform::HasEndSignalArrived())
        hxInitEngine(&app, switches.editorMode);
    if (!Platform::HasEndSignalArrived()) {
        hxDetectLowSpec();
        app.Start();
    }
    const int exitCode = app.GetExitCode().value_or(kExitOk);
    // The menu's preload thread reads through the engine and the store.
    if (TMenu* menu = app.GetMenu())
        menu->StopPreload();
    hxShutdownEngine();
    app.ProcessDeferredDeletes();
    return exitCode;
}

int Main(int argc, const char* const* argv, const AppMaker& makeApp)
{
    // Messages are kept in the interface language's code page; the terminal
    // reads UTF-8.
    Platform::SetTerminalTextFilter(&hxMixedTextToUtf8);
    TGameSwitches switches = ParseGameSwitches(argc, argv);
    if (switches.editorMode && !hxHasEditorModule()) {
        // Without its editor the editing mode shows nothing but a black
        // window: the game starts as usual instead.
        Platform::WriteNotice("No editor module was found; the game starts without the editor.\n");
        switches.editorMode = false;
        std::erase(switches.frameworkArguments, std::string("-editor"));
    }
    std::optional<EndSignalHandlers> endSignals;
    if (switches.packTool == TTool::None && switches.locTool == TTool::None)
        endSignals.emplace();
    if (std::optional<int> toolExit = StartUp(switches, GetProgramFolder()))
        return *toolExit;
    // Each further step of the start is skipped once an end signal came.
    if (Platform::IsEndRequested())
        return kExitOk;
    // A start scene nobody can reach would be dropped in silence at Play.
    if (switches.hasScreen && GetStateOfSceneId(switches.startScreenId) == STATE_NONE) {
        Platform::WriteNotice("Error: -screen \"" + switches.screenValue + "\" is no scene id; the scene ids are " +
                              SceneIdList() + "\n");
        return Glim::kExitInvalidCommandLine;
    }

    Glim::RegisterAudioServices();
    // Nothing is made on the disk before the start's checks let it go on.
    HoldSaveFolderCreation(true);
    std::unique_ptr<GameApp> app = makeApp ? makeApp() : std::make_unique<GameApp>();
    if (Platform::IsEndRequested())
        return kExitOk;
    std::vector<const char*> arguments;
    for (const std::string& argument : switches.frameworkArguments)
        arguments.push_back(argument.c_str());
    app->SetCommandLine(Glim::GlimAppBase::JoinArguments(static_cast<int>(arguments.size()), arguments.data()));
    const int exitCode = RunGame(*app, switches);
    app.reset();
    return exitCode;
}

} // namespace Game
