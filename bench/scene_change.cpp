// A change of game state between two placeholder scenes, with the two
// profile and document saves it makes (before leaving the old scene and
// after entering the new one), beside one plain write and rename of the same
// document bytes: what the state change, the atomic writers and the profile
// cost over moving the bytes once. Both run interleaved, round after round;
// the ratio is the figure to quote. Options as in BenchSupport.h.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/hxLayoutManager.h"
#include "game/EntryPoint.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/Window.h"

namespace {

using GameBench::BenchGameApp;
using GameBench::WriteText;

// write, close, rename: no flush to the disk, no lock.
void PlainWriteAndRename(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".plain";
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0)
        return;
    (void)!write(file, bytes.data(), bytes.size());
    close(file);
    (void)rename(temporary.c_str(), path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root =
        (std::filesystem::temp_directory_path() / ("velmora_bench_scene_" + std::to_string(getpid()))).string();
    const std::string program = root + "/program";
    const std::string home = root + "/home";
    std::filesystem::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);

    if (!GameBench::GenerateProgramFolder(program, {"cursor.txt", "effects.txt"}))
        return 1;
    WriteText(program + "/game.ini", "[Game]\nLanguage=0\n");
    WriteText(program + "/screen/placeholder/layout.xml",
              "<WidgetLayout version=\"1\">\n  <Widget name=\"PlaceholderBack\" class=\"Bitmap\">\n"
              "    <Left value=\"20\" />\n    <Top value=\"700\" />\n    <Width value=\"100\" />\n"
              "    <Height value=\"40\" />\n  </Widget>\n</WidgetLayout>\n");

    Game::TGameSwitches switches;
    if (Game::StartUp(switches, program + "\\").has_value())
        return 1;
    auto app = std::make_unique<BenchGameApp>();
    app->m_bWindowed = true;
    app->m_bLoadingThreadDone = true;
    if (app->InitGame(false, 0).has_value())
        return 1;
    hxInitEngine(app.get(), false);
    app->ShowMainWindow();
    app->GetMenu()->GetLogin().SetName("Bench");
    app->m_TaskObjectsFound = {"key", "lamp", "map", "rope"};
    app->SetState(STATE_SCREEN_02, false);

    std::string savePath;
    app->GetMenu()->GetLogin().GetSavePath(savePath);
    const std::optional<std::vector<uint8_t>> saved = Platform::ReadWholeFile(savePath);
    if (!saved) {
        std::fprintf(stderr, "no save was written\n");
        return 1;
    }
    const std::string bytes(saved->begin(), saved->end());
    const std::string plainPath = root + "/plain.xml";

    Bench::Pairs pairs;
    bool toFirst = false;
    pairs.Add("state change with both saves", "plain write and rename", 40.0,
              [&] {
                  app->SetState(toFirst ? STATE_SCREEN_02 : STATE_SCREEN_02 + 1, false);
                  toFirst = !toFirst;
              },
              [&] { PlainWriteAndRename(plainPath, bytes); });
    const int code = pairs.Run(argc, argv);

    hxShutdownEngine();
    app->ProcessDeferredDeletes();
    app.reset();
    std::filesystem::remove_all(root);
    return code;
}
