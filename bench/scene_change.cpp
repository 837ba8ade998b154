// A change of game state between two placeholder scenes, with the two
// profile and document saves it makes (before leaving the old scene and
// after entering the new one), beside one plain write and rename of the same
// document bytes: what the state change, the atomic writers and the profile
// cost over moving the bytes once. Both run interleaved, round after round;
// the ratio is the figure to quote. Options as in BenchSupport.h.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/hxLayoutManager.h"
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
    GameBench::BenchRun run("scene");
    const std::string program = run.Program();
    const std::string& root = run.Root();

    if (!GameBench::GenerateProgramFolder(program, {"cursor.txt", "effects.txt"}))
        return 1;
    WriteText(program + "/screen/placeholder/layout.xml",
              GameBench::OneWidgetLayout("PlaceholderBack", 20, 700, 100, 40));

    if (!run.Start("Bench"))
        return 1;
    BenchGameApp* app = run.App();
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

    return code;
}
