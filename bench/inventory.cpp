// The inventory's per-frame Update of a bar of 40 items (two stacks, two
// items flying back) beside the same property writes with their texts
// prepared: what building the slot list, the name lookups and the HUD cost
// over the writes themselves. And the save element's load of 10,000 records
// beside one of 1,000: the ratio shows whether the load stays linear (10);
// a bare walk of the same records shows what the caches alone add.
// Options as in BenchSupport.h.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameBench.h"
#include "BenchSupport.h"
#include "engine/hxEngine.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "platform/display/Display.h"
#include "platform/window/Window.h"

namespace {

using GameBench::BenchGameApp;
using GameBench::WriteText;

std::string ItemName(int i)
{
    // Items 30..34 and 35..39 stack in two slots.
    if (i >= 35)
        return "inventory_gem_cnt" + std::to_string(i);
    if (i >= 30)
        return "inventory_coin_cnt" + std::to_string(i);
    return "inventory_item" + std::to_string(i);
}

// Names the bar's template does not hold: the load drops each.
std::string SaveElement(int count)
{
    std::string text = "<Inventory version=\"1\" m_bInvLocked=\"1\">";
    for (int i = 0; i < count; ++i)
        text += "<Object displayName=\"Item\" inventoryWidgetName=\"inventory_saved" + std::to_string(i) +
                "\" bCloseInventory=\"1\"/>";
    return text + "</Inventory>";
}

} // namespace

int main(int argc, char** argv)
{
    GameBench::BenchRun run("inventory");
    const std::string program = run.Program();

    if (!GameBench::GenerateProgramFolder(program, {"program.txt", "cursor.txt", "effects.txt", "inventory.txt"}))
        return 1;
    std::string layout = "<WidgetLayout version=\"1\">\n";
    for (int i = 0; i < 40; ++i)
        layout += "<Widget name=\"" + ItemName(i) + "\" class=\"Bitmap\"><Width value=\"90\" /><Height value=\"84\" />"
                  "</Widget>\n";
    WriteText(program + "/screen/inventory/layout.xml", layout + "</WidgetLayout>\n");

    if (!run.Start("Bench"))
        return 1;
    BenchGameApp* app = run.App();
    GameBench::AddScreenWidget();
    (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);

    TInventory& inventory = app->m_Inventory;
    for (int i = 0; i < 40; ++i)
        inventory.AddItem("Item", ItemName(i), 0, true, false);
    inventory.RestoreItemWidgets();
    inventory.ReturnItemFromCursor(g_pLayoutManager->FindWidget(ItemName(3).c_str()));
    inventory.ReturnItemFromCursor(g_pLayoutManager->FindWidget(ItemName(4).c_str()));
    inventory.Update();

    // The reference: the writes Update makes on the item widgets, texts
    // prepared once, widgets found once.
    std::vector<hxWidget*> widgets;
    std::vector<std::string> lefts;
    for (int i = 0; i < 40; ++i) {
        widgets.push_back(g_pLayoutManager->FindWidget(ItemName(i).c_str()));
        lefts.push_back(hxInvFloatText(200.0f + 75.0f * static_cast<float>(i)));
    }
    auto prepared = [&] {
        for (size_t i = 0; i < widgets.size(); ++i) {
            hxWidget* w = widgets[i];
            w->SetProperty("OnClickCallback", "INVItemClicked", 0);
            w->SetProperty("OnMouseEnterCallback", "INVItemEnter", 0);
            w->SetProperty("OnMouseLeaveCallback", "INVItemLeave", 0);
            w->SetProperty("Layer", "12", 0);
            w->SetProperty("Visible", i < 8 ? "1" : "0", 0);
            w->SetProperty("Scale", "0.8", 0);
            w->SetProperty("Width", "89.6", 0);
            w->SetProperty("Height", "84", 0);
            w->SetProperty("Top", "678", 0);
            w->SetProperty("Left", lefts[i].c_str(), 0);
            w->SetProperty("zOrder", "133", 0);
        }
        Bench::Clobber();
    };

    TiXmlElement* saveRoot = GameApp::GetSaveRoot();
    auto loadOf = [&](int count) {
        TiXmlDocument document;
        document.Parse(SaveElement(count).c_str());
        return std::make_shared<TiXmlElement>(*document.RootElement());
    };
    const auto big = loadOf(10000);
    const auto small = loadOf(1000);
    auto put = [&](const std::shared_ptr<TiXmlElement>& element) {
        hxXmlRemoveChild(saveRoot, "Inventory");
        saveRoot->InsertEndChild(*element);
    };

    Bench::Pairs pairs;
    pairs.Add("Update, 40 items", "the same writes, texts prepared", 4.0, [&] { inventory.Update(); }, prepared);
    pairs.AddPrepared("Load of 10,000 refused records", "Load of 1,000", 12.0, [&] { put(big); }, [&] { inventory.Load(); },
                      [&] { put(small); }, [&] { inventory.Load(); });
    // A save holds at most 128 items, so a long one is refused records:
    // both loads walk them all. The bare walk of the same records shows how
    // much of the growth is the larger document against the caches.
    auto walk = [](const std::shared_ptr<TiXmlElement>& element) {
        size_t bytes = 0;
        for (const TiXmlElement* o = element->FirstChildElement("Object"); o != nullptr;
             o = o->NextSiblingElement("Object")) {
            const char* name = o->Attribute("inventoryWidgetName");
            const char* shown = o->Attribute("displayName");
            bytes += (name != nullptr ? std::strlen(name) : 0) + (shown != nullptr ? std::strlen(shown) : 0);
        }
        Bench::Keep(bytes);
    };
    pairs.Add("Walk of 10,000 records", "Walk of 1,000 records", Bench::kNoGoal, [&] { walk(big); }, [&] { walk(small); });
    const int code = pairs.Run(argc, argv);

    return code;
}
