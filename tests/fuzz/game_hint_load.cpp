// Feeds raw bytes to the loads of the hint manager, the hint window and the
// tutorial window as their elements of the save document, on the
// application without a window or the engine. The loaded recharge times lie
// within the recharge, the skip keeps the puzzle's own callback name, and
// the save written afterwards loads back the same.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/hxHelpers.h"
#include "platform/system/GameClock.h"

namespace {

GameApp* App()
{
    static std::unique_ptr<GameApp> app = MakeFuzzGameApp("hint");
    return app.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameApp* app = App();
    TiXmlElement* root = GameApp::GetSaveRoot();
    if (root == nullptr)
        std::abort();
    for (const char* name : {"HintManager", "HintWindow", "TutorialWindow"})
        hxXmlRemoveChild(root, name);
    TiXmlDocument document;
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    // The input's children become the root's: any of the three elements,
    // repeated or missing.
    if (const TiXmlElement* input = document.RootElement())
        for (const TiXmlElement* child = input->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            root->InsertEndChild(*child);

    THintManager& hints = app->m_HintManager;
    hints.Reset();
    hints.StartSkipMode("p_fuzz_skip", 3.0);
    hints.Load();
    app->m_HintWindow.Load(root);
    app->m_TutorialWindow.Load(root);

    const double now = hxGameTime();
    const double hintTime = GameApp::GetHintRechargeTime();
    if (!hints.IsHintCharged()) {
        const double used = now - hints.m_fLastHintUse;
        // The clock runs on between the load and this check.
        if (!std::isfinite(used) || used < -1.0 || used > hintTime + 1.0)
            std::abort();
    }
    if (hints.m_CallBackName != "p_fuzz_skip" || !hints.m_bSkipMode)
        std::abort();
    if (!hints.IsSkipCharged() && !std::isfinite(hints.m_fSkipStartTime))
        std::abort();

    hints.Save();
    const bool charged = hints.IsHintCharged();
    hints.Load();
    if (hints.IsHintCharged() != charged)
        std::abort();
    hints.LeaveSkipMode();
    return 0;
}
