// Feeds raw bytes to the in-game menu's load as a scene element holding
// "InGameMenu", on the application without a window or the engine. Whatever
// the text, the menu saves it and loads it back unchanged.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

GameApp* App()
{
    static std::unique_ptr<GameApp> app = MakeFuzzGameApp("menu");
    return app.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TInGameMenu& menu = App()->m_InGameMenu;
    TiXmlDocument document;
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    TiXmlElement scene("Scene");
    if (const TiXmlElement* input = document.RootElement())
        for (const TiXmlElement* child = input->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            scene.InsertEndChild(*child);
    menu.m_bJournalOpen = true;
    menu.Load(&scene);
    if (menu.IsJournalOpen())
        std::abort();

    const std::string loaded = menu.GetFinalAction();
    TiXmlElement again("Scene");
    menu.Save(&again);
    menu.SetFinalAction("stale");
    menu.Load(&again);
    if (menu.GetFinalAction() != loaded)
        std::abort();
    return 0;
}
