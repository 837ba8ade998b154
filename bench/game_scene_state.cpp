// A scene's entry restoring its saved search: 12 entries of 50 instances
// and 300 records of the other lists, every widget present, beside TinyXML
// parsing that element: what the restore costs over reading the text.
// Options as in BenchSupport.h.

#include <tinyxml.h>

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
#include "gameplay/HiddenObjectGame.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"

namespace {

using GameBench::WriteText;

// Adds no work of its own to the measurement: the hint overrides are empty, and LoadState runs as
// inherited from THiddenObjectGame.
class BenchScene : public THiddenObjectGame {
public:
    bool MakeHintSteps() override { return false; }
    void HintRecharged() override {}
};

std::string Name(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

// The saved element, and the layout naming every widget it refers to.
void MakeSave(std::string& save, std::string& layout)
{
    // The save and the layout grow side by side, so that a record and the widget it refers to get
    // their name from the same call or the same index.
    layout = "<WidgetLayout version=\"1\">\n";
    auto widget = [&](const std::string& name) {
        layout += "<Widget name=\"" + name + "\" class=\"Bitmap\"><Width value=\"40\" /><Height value=\"40\" /></Widget>\n";
    };
    save = "<Screen_BenchState m_fAchievementTimeGameStart=\"12\"><HiddenObjectGame flyOut_x=\"0\" flyOut_y=\"0\">";
    for (int e = 0; e < 12; ++e) {
        save += "<HiddenObject count=\"50\" displayName=\"Entry" + std::to_string(e) + "\" sortOrder=\"" +
                std::to_string(e) + "\">";
        for (int i = 0; i < 50; ++i) {
            // The number runs on across the entries, so no two instances share a widget: entry 2,
            // instance 5 is obj105, and the last one is obj599.
            const std::string name = Name("obj", e * 50 + i);
            widget(name);
            // Every third instance is saved as found, 0, 3 and so on up to 48: 17 of the 50 in an
            // entry, 204 of all 600.
            save += "<SubObject Widget=\"" + name +
                    "\" InventoryWidget=\"\" bAccesible=\"1\" bVisible=\"1\" bFound=\"" + (i % 3 == 0 ? "1" : "0") +
                    "\" bHasDependency=\"0\" bHandCursor=\"0\"/>";
        }
        save += "</HiddenObject>";
    }
    // Three records a pass, one for each list, make the 300.
    for (int i = 0; i < 100; ++i) {
        widget(Name("target", i));
        save += "<TargetObject Widget=\"" + Name("target", i) + "\" Cursor=\"2\"/>";
        widget(Name("pick", i));
        save += "<PickableObject widgetName=\"" + Name("pick", i) + "\" invWidgetName=\"" + Name("inv", i) +
                "\" invName=\"Item\" particleName=\"\" bVisible=\"1\" bHidden=\"0\"/>";
        // Takes obj0 to obj99, the instances of the first two entries. Their widgets are already
        // in the layout, so adding them here would define the names twice.
        save += "<HideObject Widget=\"" + Name("obj", i) + "\"/>";
    }
    save += "</HiddenObjectGame></Screen_BenchState>";
    layout += "</WidgetLayout>\n";
}

} // namespace

int main(int argc, char** argv)
{
    GameBench::BenchRun run("scene");
    const std::string program = run.Program();

    if (!GameBench::GenerateProgramFolder(program, {"program.txt", "cursor.txt"}))
        return 1;
    std::string save;
    std::string layout;
    MakeSave(save, layout);
    WriteText(program + "/screen/bench/layout.xml", layout);

    if (!run.Start("Bench"))
        return 1;
    GameBench::AddScreenWidget();
    (void)g_pLayoutManager->LoadLayout("screen\\bench\\layout.xml", false);

    {
        BenchScene scene;
        scene.SetCursor(GameApp::GetCursor());
        TiXmlDocument document;
        document.Parse(save.c_str());
        // The element belongs to the document, which therefore has to outlive the timed runs
        // below.
        TiXmlElement* element = document.RootElement();
        Bench::Pairs pairs;
        // The restore reads a tree parsed once beforehand, so its time holds no parsing. The same
        // scene is used for every call, so each restore after the first one loads over the state
        // the last one left.
        pairs.Add("Restore of 12 x 50 instances and 300 records", "TinyXML parse of the element", Bench::kNoGoal,
                  [&] { scene.LoadState(element, false); },
                  [&] {
                      // A new document per call puts building and freeing the whole tree into the
                      // reference time.
                      TiXmlDocument parsed;
                      parsed.Parse(save.c_str());
                      Bench::Clobber();
                  });
        const int code = pairs.Run(argc, argv);
        if (code != 0)
            return code;
    }

    return 0;
}
