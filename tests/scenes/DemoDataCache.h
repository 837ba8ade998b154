#pragma once

// The whole demo data, generated packed once per test binary and manifest
// folder, and laid into each test's program folder by links. CTest runs
// every test of the binary in a process of its own: the first process to
// need the data generates it into a folder named after a key (the
// manifests' bytes and the test binary's size and time) below the build
// tree, through a private folder renamed into place, while the processes
// started beside it wait for it; later processes only link its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"

namespace SceneTest {

// FNV-1a over bytes, chained.
inline uint64_t HashBytes(uint64_t hash, const std::string& bytes)
{
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The key of the data this binary makes from the manifests as they are.
inline std::string DemoDataKey()
{
    namespace fs = std::filesystem;
    uint64_t hash = 14695981039346656037ull;
    std::vector<fs::path> manifests;
    for (const fs::directory_entry& entry : fs::directory_iterator(VELMORA_DEMO_MANIFEST))
        manifests.push_back(entry.path());
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& path : manifests) {
        std::ifstream in(path, std::ios::binary);
        hash = HashBytes(hash, path.filename().string());
        hash = HashBytes(hash, std::string((std::istreambuf_iterator<char>(in)), {}));
    }
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        hash = HashBytes(hash, std::to_string(fs::file_size(self, error)));
        hash = HashBytes(hash, std::to_string(fs::last_write_time(self, error).time_since_epoch().count()));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The folder of the generated data; empty (with the failure reported) when
// it cannot be made.
inline std::string CachedDemoData()
{
    namespace fs = std::filesystem;
    static std::string folder;
    if (!folder.empty())
        return folder;
    const fs::path root = fs::path(VELMORA_DEMO_CACHE);
    const fs::path ready = root / DemoDataKey();
    std::error_code error;
    fs::create_directories(root, error);
    // One process generates while the others wait for its folder; a lock
    // left by a process that died is taken over after a while.
    const fs::path lock = root / (ready.filename().string() + ".lock");
    for (int waited = 0; !fs::exists(ready / DemoData::kPackName, error); ++waited) {
        if (!fs::create_directory(lock, error) && waited < 6000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (fs::exists(ready / DemoData::kPackName, error))
            break;
        const fs::path making = root / (ready.filename().string() + ".making." + std::to_string(getpid()));
        fs::remove_all(making, error);
        DemoData::Manifest manifest;
        std::string why;
        const bool read = DemoData::ReadManifestFolder(VELMORA_DEMO_MANIFEST, manifest, why);
        const DemoData::GenerateResult made =
            read ? DemoData::Generate(manifest, making.string(), true) : DemoData::GenerateResult{};
        if (!read || !made.ok) {
            fs::remove(lock, error);
            ADD_FAILURE() << (read ? made.error : why);
            return {};
        }
        fs::rename(making, ready, error);
        if (error)
            fs::remove_all(making, error);
        fs::remove(lock, error);
        // Data of older manifests or binaries is never used again.
        for (const fs::directory_entry& old : fs::directory_iterator(root, error)) {
            const std::string name = old.path().filename().string();
            if (old.path() != ready && name.find(".making.") == std::string::npos &&
                name.find(".lock") == std::string::npos)
                fs::remove_all(old.path(), error);
        }
        break;
    }
    folder = ready.string();
    return folder;
}

// Lays the generated data's files into `program`: the pack by a link (or,
// across file systems, a copy), the files the program folder keeps loose
// as copies, which a test may rewrite.
inline ::testing::AssertionResult LayDemoData(const std::string& program)
{
    namespace fs = std::filesystem;
    const std::string data = CachedDemoData();
    if (data.empty())
        return ::testing::AssertionFailure() << "no demo data";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = fs::path(program) / entry.path().filename();
        fs::remove(target, error);
        error.clear();
        if (entry.path().extension() == ".grp")
            fs::create_hard_link(entry.path(), target, error);
        if (error || entry.path().extension() != ".grp")
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, error);
        if (error)
            return ::testing::AssertionFailure() << target << ": " << error.message();
    }
    return ::testing::AssertionSuccess();
}

} // namespace SceneTest
