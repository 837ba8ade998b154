// The main menu's preload against the plain way of reading the same data,
// on the packed demo data: every screen folder read into memory through the
// store and its XML files parsed into the document cache, beside ReadAll of
// the same files plus a TinyXML parse of the XML ones; and a layout load
// from the warm document cache beside the same load from a cold one. The
// ratios of one run are the figures to quote. Options as in BenchSupport.h.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <tinyxml.h>

#include "BenchSupport.h"
#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr const char* kMenuLayout = "screen\\mainmenu\\layout.xml";

std::vector<std::string> ScreenFolders()
{
    std::vector<std::string> folders;
    Glim::GroupFileStore::FolderSearch search;
    search.pattern = "screen\\*";
    for (bool found = Glim::GroupFileStore::FindFirstFolder(search); found;
         found = Glim::GroupFileStore::FindNextFolder(search))
        folders.push_back("screen\\" + search.found + "\\");
    return folders;
}

} // namespace

int main(int argc, char** argv)
{
    DemoData::Manifest manifest;
    std::string error;
    if (!DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, manifest, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string root =
        (std::filesystem::temp_directory_path() / ("velmora_bench_preload_" + std::to_string(getpid()))).string();
    if (!DemoData::Generate(manifest, root, true).ok) {
        std::fprintf(stderr, "generation failed\n");
        return 1;
    }
    Platform::SetTraceSink([](std::string_view) {});
    const std::string base = root + "\\";
    Glim::GroupFileStore::Init(base);
    hxInitEngine(nullptr, false);
    const std::vector<std::string> folders = ScreenFolders();
    std::vector<std::string> names;
    for (const std::string& folder : folders) {
        for (std::string& name : Glim::GroupFileStore::ListMatching(folder, ""))
            names.push_back(std::move(name));
    }
    std::printf("%zu screen folders, %zu files\n", folders.size(), names.size());

    auto cache = std::make_unique<hxDocumentCache>();
    Bench::Pairs pairs;
    // Both sides start from a store without memory copies. The preload keeps
    // a copy of every file and parses the XML ones from that copy, and it
    // walks the store's table once a folder: about twice the plain reading.
    pairs.AddPrepared(
        "preload screen folders", "ReadAll + TinyXML parse", 2.5,
        [&] {
            Glim::GroupFileStore::Init(base);
            cache = std::make_unique<hxDocumentCache>();
        },
        [&] {
            for (const std::string& folder : folders) {
                Glim::GroupFileStore::PreloadMatching(folder);
                for (const std::string& name : Glim::GroupFileStore::ListMatching(folder, ".XML"))
                    (void)cache->GetDocument(name);
            }
        },
        [&] { Glim::GroupFileStore::Init(base); },
        [&] {
            for (const std::string& name : names) {
                std::optional<std::vector<uint8_t>> bytes = Glim::GroupFileStore::ReadAll(name);
                if (!bytes || name.find(".XML") == std::string::npos)
                    continue;
                bytes->push_back(0);
                TiXmlDocument document;
                document.Parse(reinterpret_cast<const char*>(bytes->data()));
                Bench::Clobber();
            }
        });
    Glim::GroupFileStore::Init(base);
    pairs.AddPrepared(
        "menu layout, warm cache", "the same, cold cache", 0.9, [] { (void)g_pDocumentCache->GetDocument(kMenuLayout); },
        [] {
            (void)g_pLayoutManager->LoadLayout(kMenuLayout, true);
            g_pLayoutManager->UnloadAll();
        },
        [] { g_pDocumentCache->Evict(kMenuLayout); },
        [] {
            (void)g_pLayoutManager->LoadLayout(kMenuLayout, true);
            g_pLayoutManager->UnloadAll();
        });
    const int code = pairs.Run(argc, argv);
    cache.reset();
    hxShutdownEngine();
    Glim::GroupFileStore::Shutdown();
    std::filesystem::remove_all(root);
    return code;
}
