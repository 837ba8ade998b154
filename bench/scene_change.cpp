// A change of game state between two placeholder scenes, with the two
// profile and document saves it makes (before leaving the old scene and
// after entering the new one), beside one durable write and rename of the
// same document bytes in the same folder: what the state change, the atomic
// writers and the profile cost over putting the bytes on the disk once, the
// way a save that must never be lost has to (file flushed, renamed, folder
// flushed). Both run interleaved, round after round; the ratio is the figure
// to quote. Options as in BenchSupport.h.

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
#include "engine/layout/hxLayoutManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "platform/display/Display.h"
#include "platform/files/FileSystem.h"
#include "platform/window/Window.h"

namespace {

using GameBench::BenchGameApp;
using GameBench::WriteText;

// The least a save that survives a crash needs: write a temporary beside
// the target, flush it, rename it over the target, flush the folder so that
// the rename itself is on the disk. No lock, no clean-up of old temporaries.
// False when a step fails.
bool DurableWriteAndRename(const std::string& folder, const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".plain";
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(file, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            close(file);
            return false;
        }
        done += static_cast<size_t>(put);
    }
    const bool flushed = fsync(file) == 0;
    close(file);
    if (!flushed || rename(temporary.c_str(), path.c_str()) != 0)
        return false;
    const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return false;
    const bool synced = fsync(directory) == 0;
    close(directory);
    return synced;
}

} // namespace

int main(int argc, char** argv)
{
    GameBench::BenchRun run("scene");
    const std::string program = run.Program();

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
    const std::string nativeSave = Platform::NativePath(savePath);
    const std::string saveFolder = nativeSave.substr(0, nativeSave.find_last_of('/') + 1);
    const std::string plainPath = saveFolder + "plain.xml";
    bool referenceFailed = false;

    Bench::Pairs pairs;
    bool toFirst = false;
    pairs.Add("state change with both saves", "durable write and rename", 40.0,
              [&] {
                  app->SetState(toFirst ? STATE_SCREEN_02 : STATE_SCREEN_02 + 1, false);
                  toFirst = !toFirst;
              },
              [&] { referenceFailed |= !DurableWriteAndRename(saveFolder, plainPath, bytes); });
    const int code = pairs.Run(argc, argv);
    if (referenceFailed) {
        std::fprintf(stderr, "the reference write failed; its time is not a durable write\n");
        return 1;
    }
    return code;
}
