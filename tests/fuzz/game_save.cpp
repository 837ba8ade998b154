// Raw bytes as a save document: loaded, saved, loaded and saved again, on
// the stand-in scenes without a window or the engine, with a small item
// template in its program folder. What the game wrote is no larger than a
// load reads, holds no character XML forbids and no byte-order mark, is
// taken by a strict XML reader, and loads back to the same state; the second
// save writes the same bytes.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"
#include "support/StrictXml.h"
#include "support/XmlCharacterCheck.h"

namespace {

constexpr size_t kReadBound = 16u * 1024u * 1024u;

GameApp* App()
{
    static std::unique_ptr<GameApp> app = [] {
        Platform::SetTraceSink([](std::string_view) {});
        // The seeds' items, so that a load restores them.
        return MakeFuzzGameApp("save", {FuzzItemTemplate({"inventory_key", "inventory_box", "inventory_casket_buttons",
                                                          "inventory_plate", "inventory_torn_bellows"})});
    }();
    return app.get();
}

const std::string& SavePath()
{
    static const std::string path = std::string(std::getenv("XDG_DATA_HOME")) + "/save.xml";
    return path;
}

// The state a load restores (the progress number is always written as 0).
struct State {
    int state = 0;
    int guidePage = 0;
    bool ssPresent = false;
    bool tutorialStarted = false;
    std::vector<bool> tutorials;
    std::vector<std::string> tasks;
    int cursorKind = 0;
    std::vector<std::string> items;
    bool operator==(const State&) const = default;
};

State Held(GameApp& app)
{
    State held{app.m_iState, app.m_iCurrentGuidePage, app.m_bSSPresent, app.m_bTutorialStarted, {},
               app.m_TaskObjectsFound, app.m_Cursor.GetKind(), {}};
    for (const t_tutorial_step& step : app.m_TutorialSteps)
        held.tutorials.push_back(step.m_bDone);
    for (const t_inventory_item& item : app.m_Inventory.GetItems())
        held.items.push_back(item.inventoryWidgetName);
    return held;
}

std::string SavedBytes(GameApp& app)
{
    if (!app.Save(SavePath().c_str()))
        std::abort();
    const std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(SavePath());
    if (!bytes || bytes->size() > kReadBound)
        std::abort();
    std::string text(bytes->begin(), bytes->end());
    if (const std::string fault = TestSupport::XmlCharacterFault(text); !fault.empty()) {
        std::fprintf(stderr, "the save written holds %s\n", fault.c_str());
        std::abort();
    }
    if (const std::string fault = TestSupport::StrictXmlFault(text); !fault.empty()) {
        std::fprintf(stderr, "the save written is no XML: %s\n", fault.c_str());
        std::abort();
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameApp* app = App();
    app->m_iState = STATE_MAIN_MENU;
    app->m_pCurrentScreen = nullptr;
    if (!app->LoadFromText(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    const State loaded = Held(*app);
    const std::string first = SavedBytes(*app);

    app->m_iState = STATE_MAIN_MENU;
    app->m_pCurrentScreen = nullptr;
    if (!app->Load(SavePath().c_str()) || Held(*app) != loaded)
        std::abort();
    if (SavedBytes(*app) != first)
        std::abort();
    return 0;
}
