#pragma once

// Makes the demo data folder from a manifest: every file the manifest names,
// through the writers of DemoWriters.h, and with `pack` the group pack
// "newgrp.grp" holding all of them (files of the program folder itself stay
// loose beside it as well, for the readers that look there first).

#include <cstdint>
#include <string>
#include <vector>

#include "demo-data/DemoManifest.h"

namespace DemoData {

// Time stamp of every packed file (2026-01-01 00:00 UTC in whole seconds
// since 1601, low 32 bits): the pack repeats byte for byte.
inline constexpr uint32_t kPackTimeStamp = static_cast<uint32_t>((1767225600ull + 11644473600ull) & 0xFFFFFFFFull);
inline constexpr const char* kPackName = "newgrp.grp";

struct GenerateResult {
    bool ok = false;
    std::string error;
    // Data names of the files made, as ManifestFiles gives them.
    std::vector<std::string> files;
};

// `outFolder` is an absolute platform path, made when missing. Files of other
// names already there are left alone; earlier copies of the files made are
// replaced (with `pack`, loose copies below sub-folders are removed).
GenerateResult Generate(const Manifest& manifest, const std::string& outFolder, bool pack);

} // namespace DemoData
