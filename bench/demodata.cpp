// A full generation of the demo data folder (loose, and packed) beside
// copying the finished folder file by file: how much the encoders, the
// drawing and the writers cost over moving the same bytes. Generation and
// copy run interleaved, round after round; the ratio is the figure to quote.
// Options as in BenchSupport.h (--rounds=<n>, default 15).

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "platform/files/FileSystem.h"

namespace {

void CopyTree(const std::string& from, const std::string& to)
{
    Platform::MakeFolder(to);
    const auto entries = Platform::ListFolder(from);
    if (!entries)
        return;
    for (const auto& entry : *entries) {
        if (entry.isFolder) {
            CopyTree(from + "/" + entry.name, to + "/" + entry.name);
        } else if (auto bytes = Platform::ReadWholeFile(from + "/" + entry.name)) {
            (void)Platform::WriteFileAtomically(to + "/" + entry.name, *bytes);
        }
    }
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
        (std::filesystem::temp_directory_path() / ("velmora_bench_demodata_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root);
    for (bool packed : {false, true}) {
        const std::string made = root + (packed ? "/packed" : "/loose");
        if (!DemoData::Generate(manifest, made, packed).ok) {
            std::fprintf(stderr, "generation failed\n");
            return 1;
        }
    }

    Bench::Pairs pairs;
    for (bool packed : {false, true}) {
        const std::string made = root + (packed ? "/packed" : "/loose");
        const std::string again = root + (packed ? "/again_packed" : "/again_loose");
        const std::string copy = root + (packed ? "/copy_packed" : "/copy_loose");
        // The packed folder copies as a few files, hence its larger ratio.
        pairs.Add(packed ? "generate packed folder" : "generate loose folder", "copy of its output",
                  packed ? 600.0 : 10.0,
                  [=] { (void)DemoData::Generate(manifest, again, packed); },
                  [=] { CopyTree(made, copy); });
    }
    const int code = pairs.Run(argc, argv);
    std::filesystem::remove_all(root);
    return code;
}
