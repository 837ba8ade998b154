// Feeds raw bytes to the scene base's state load (both depths) and to both
// hidden-object lists' loads, on the application without a window or the
// engine. Every entry stays within fifty instances, the text list within
// its twelve lines, the chronometer counters within their bounds.

#include "GameFuzzApp.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "gameplay/HiddenObjectGame.h"
#include "gameplay/HiddenObjectsList.h"

namespace {

class FuzzScene : public THiddenObjectGame {
public:
    bool MakeHintSteps() override { return false; }
    void HintRecharged() override {}
};

GameApp* App()
{
    // The item the seeds' pickable gives: its record is read.
    static std::unique_ptr<GameApp> app = MakeFuzzGameApp("scene", {FuzzItemTemplate({"inv_p"})});
    return app.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameApp* app = App();
    TiXmlDocument document;
    document.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return 0;

    FuzzScene scene;
    scene.m_ChronoChannels.resize(3);
    scene.LoadState(root, true);
    scene.LoadState(root, false);
    for (const t_hidden_object& entry : scene.m_HiddenObjects)
        if (entry.count < 0 || entry.count > t_hidden_object::kMaxInstances)
            std::abort();
    if (scene.m_iChronoChannel < -1 || scene.m_iChronoChannel >= 3)
        std::abort();
    for (const t_chrono_channel& channel : scene.m_ChronoChannels)
        if (channel.iItemTotalCount < 0 || channel.iItemTotalCount > 15 || channel.iItemFoundCount < 0 ||
            channel.iItemFoundCount > channel.iItemTotalCount)
            std::abort();
    TiXmlElement saved("Screen");
    scene.SaveState(&saved);

    app->m_HiddenObjectsList.Load(root);
    if (app->m_HiddenObjectsList.GetUsedCount() > THiddenObjectsList::kMaxEntries)
        std::abort();
    app->m_HiddenObjectsListPic.Load(root);
    if (app->m_HiddenObjectsListPic.GetRemainingAppearFrames() > 30000 / 33 + 1)
        std::abort();
    TiXmlElement lists("GameApp");
    app->m_HiddenObjectsList.Save(&lists);
    app->m_HiddenObjectsListPic.Save(&lists);
    return 0;
}
