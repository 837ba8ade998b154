// The play road on a 1 MB save: the check parse the menu makes before the
// fade-out plus GameApp::Load (read, parse, restore, enter the saved
// scene), beside one TinyXML parse of the same bytes. The road parses the
// file twice and restores the game, so a ratio a little above 2 is the
// floor. Options as in BenchSupport.h.

#include <tinyxml.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"

namespace {

using GameBench::BenchGameApp;
using GameBench::WriteText;

// A save of scene 2 whose found-task list makes it about 1 MB.
std::string MakeSave()
{
    std::string text = "<?xml version=\"1.0\" ?>\r\n<GameApp version=\"18\" state=\"12\" m_iProgressID=\"3\">\r\n"
                       "    <taskObjectsFoundList>\r\n";
    char line[64];
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        std::snprintf(line, sizeof line, "        <task name=\"found_object_%06d\" />\r\n", i);
        text += line;
    }
    return text + "    </taskObjectsFoundList>\r\n</GameApp>\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    GameBench::BenchRun run("play");
    const std::string& root = run.Root();

    // The screens the start needs, nothing more: the scenes are stand-ins.
    if (!GameBench::GenerateProgramFolder(run.Program(), {}))
        return 1;
    // No current player: the state changes of the loads write no save.
    if (!run.Start(""))
        return 1;
    BenchGameApp* app = run.App();

    const std::string bytes = MakeSave();
    const std::string savePath = root + "/save.xml";
    WriteText(savePath, bytes);
    if (!GameApp::SaveFileParses(savePath) || !app->Load(savePath.c_str())) {
        std::fprintf(stderr, "the save does not load\n");
        return 1;
    }

    Bench::Pairs pairs;
    pairs.Add("play road: check parse and load of 1 MB", "one TinyXML parse of it", 4.0,
              [&] {
                  if (GameApp::SaveFileParses(savePath))
                      (void)app->Load(savePath.c_str());
              },
              [&] {
                  TiXmlDocument document;
                  document.Parse(bytes.c_str());
                  Bench::Clobber();
              });
    const int code = pairs.Run(argc, argv);

    return code;
}
