// velmora-demo-data --out DIR [--pack] [--manifest DIR]
//
// Writes the stand-in data folder the manifest describes into DIR; with
// --pack the files go into DIR's "newgrp.grp".

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"

namespace {

// Returns exit code 2 so that main can end with it directly; failures of the work itself end with
// 1.
int Usage()
{
    std::fprintf(stderr, "usage: velmora-demo-data --out DIR [--pack] [--manifest DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::string manifestFolder = VELMORA_DEMO_MANIFEST;
    bool pack = false;
    // An option that needs a value but stands last matches no branch and ends in the usage text.
    // The value is taken as it stands, and a repeated option replaces the earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--pack") {
            pack = true;
        } else if ((argument == "--out" || argument == "--manifest") && i + 1 < argc) {
            (argument == "--out" ? out : manifestFolder) = argv[++i];
        } else {
            return Usage();
        }
    }
    if (out.empty())
        return Usage();

    DemoData::Manifest manifest;
    std::string error;
    if (!DemoData::ReadManifestFolder(manifestFolder, manifest, error)) {
        std::fprintf(stderr, "velmora-demo-data: %s\n", error.c_str());
        return 1;
    }
    std::error_code ignored;
    // The normal form keeps a trailing slash, which the loop below removes: "demo/" given in
    // "/work" becomes "/work/demo". The size check keeps the root folder "/" from becoming empty.
    std::string folder = std::filesystem::absolute(out, ignored).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const DemoData::GenerateResult result = DemoData::Generate(manifest, folder, pack);
    if (!result.ok) {
        std::fprintf(stderr, "velmora-demo-data: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("velmora-demo-data: %zu files in %s%s\n", result.files.size(), folder.c_str(),
                pack ? " (packed into newgrp.grp)" : "");
    return 0;
}
