// Feeds raw bytes to the animation readers: once as an animation file read
// through the store and the document cache, once as a save document whose
// root's first child is a play-state element. Both containers are then set
// to frames and ticked over widgets that exist, so every value a file can
// hold is interpolated, formatted and applied.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "storage/XmlDocument.h"

namespace {

constexpr const char* kFileName = "fuzz.xml";

struct Setup {
    Platform::FakeTimeSource clock{1};
    std::string folder;

    Setup()
    {
        char pattern[] = "/tmp/velmora_fuzz_animation_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            abort();
        folder = pattern;
        Platform::SetTimeSource(&clock);
        hxGameClock::Start();
        Glim::GroupFileStore::Init(folder + "\\");
        hxInitEngine(nullptr, false);
        // Widgets that the seeds' track names address.
        for (const char* name : {"w", "Screen", "a"})
            g_pLayoutManager->CreateWidget("Screen", name, nullptr, "");
    }
};

Setup& Once()
{
    static Setup setup;
    return setup;
}

void Exercise(hxAnimationContainer& anim)
{
    for (int frame : {0, 1, 15, 100, anim.totalEnd})
        anim.SetFrame(frame, 500, true);
    anim.Play(nullptr, true);
    for (int tick = 0; tick < 4; ++tick) {
        Once().clock.Advance(400'000'000u);
        anim.Update(hxGameTime());
    }
    anim.Stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = Once();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string path = setup.folder + "/" + kFileName;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    {
        hxAnimationContainer anim;
        if (anim.LoadFromFile(kFileName))
            Exercise(anim);
        g_pDocumentCache->Evict(kFileName);
    }

    TiXmlDocument document;
    if (Glim::ParseXmlDocument(document, bytes)) {
        if (TiXmlElement* root = document.RootElement()) {
            const TiXmlElement* state = root->FirstChildElement();
            hxAnimationContainer anim;
            anim.AddKey("Color", "w", 2, 2, 0, "0x10203040");
            anim.AddKey("Color", "w", 2, 2, 20, "0xffffffff");
            anim.AddKey("Scale", "w", 3, 1, 40, "2");
            anim.LoadState(state != nullptr ? state->Value() : "none", root, nullptr);
            for (int tick = 0; tick < 3; ++tick) {
                setup.clock.Advance(700'000'000u);
                anim.Update(hxGameTime());
            }
        }
    }
    return 0;
}
