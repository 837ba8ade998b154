// Feeds raw bytes to GameApp's load as a save document, on the stand-in
// scenes and without a window or the engine, with a small item template in
// its program folder. A load either enters a scene state or fails with the
// document reset to an empty root; nothing is written.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

GameApp* App()
{
    // The seeds' items, so that a load restores them.
    static std::unique_ptr<GameApp> app =
        MakeFuzzGameApp("game", {FuzzItemTemplate({"inventory_key", "inventory_box", "inventory_casket_buttons",
                                                   "inventory_plate", "inventory_torn_bellows"})});
    return app.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameApp* app = App();
    app->m_iState = STATE_MAIN_MENU;
    app->m_pCurrentScreen = nullptr;
    const bool loaded = app->LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    const TiXmlElement* root = GameApp::GetSaveRoot();
    if (root == nullptr)
        std::abort();
    if (loaded) {
        if (!IsSceneState(app->m_iState))
            std::abort();
    } else if (root->FirstAttribute() != nullptr || root->FirstChild() != nullptr ||
               app->m_iState != STATE_MAIN_MENU) {
        std::abort();
    }
    return 0;
}
