// Feeds raw bytes to the inventory's load as the element "Inventory" of the
// save document, on the application without a window or the engine, with a
// small item template in its program folder. Every item restored has a name
// the template holds and is held once; every composite's stage lies within
// its stages.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace {

GameApp* App()
{
    static std::unique_ptr<GameApp> app = [] {
        // The seeds' items, a stack of two coins and the composites.
        auto made = MakeFuzzGameApp("inventory",
                                    {FuzzItemTemplate({"inventory_key", "inventory_item0", "inventory_coin_cnt1",
                                                       "inventory_coin_cnt2", "inventory_box", "inventory_torn_bellows",
                                                       "inventory_clock"})});
        if (!made->m_Inventory.IsTemplateItem("inventory_key"))
            std::abort();
        for (const char* name : {"inventory_box", "inventory_torn_bellows", "inventory_clock"})
            made->m_Inventory.AddComplexItem(name, "Result");
        return made;
    }();
    return app.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameApp* app = App();
    TiXmlElement* root = GameApp::GetSaveRoot();
    if (root == nullptr)
        std::abort();
    // The last input's element goes, whatever its name: none piles up.
    root->Clear();
    TiXmlDocument document;
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    if (document.RootElement() != nullptr)
        root->InsertEndChild(*document.RootElement());
    app->m_Inventory.Load();

    std::set<std::string> names;
    for (const t_inventory_item& item : app->m_Inventory.GetItems()) {
        const std::string& name = item.inventoryWidgetName;
        if (!app->m_Inventory.IsTemplateItem(name) || !names.insert(name).second)
            std::abort();
    }
    for (const auto& complex : app->m_Inventory.GetComplexItems())
        if (complex->m_iCurStage < 0 || complex->m_iCurStage > complex->GetStageCount())
            std::abort();
    // Saved and loaded again, the same items come back.
    app->m_Inventory.Save();
    const size_t count = app->m_Inventory.GetItems().size();
    app->m_Inventory.Load();
    if (app->m_Inventory.GetItems().size() != count)
        std::abort();
    return 0;
}
