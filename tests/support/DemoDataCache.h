#pragma once

// The demo data, generated once per build for each set of manifests and
// form (loose or packed), and laid into each test's own program folder.
// CTest runs every test in a process of its own: the first process to need
// a set generates it below the build tree into a private folder and renames
// that into place, under a lock the processes started beside it wait on
// (the system drops the lock of a process that dies); later processes, of
// any test binary, only copy its files. A test's folder ends as the
// generator would have left it: with a pack, loose copies of packed files
// below sub-folders are gone. Every file is a copy the test may rewrite.
//
// The cache lies in VELMORA_DEMO_CACHE, in a folder named after everything
// the data comes from: the bytes of every manifest, and the size and time of
// the generator program VELMORA_DEMO_GENERATOR, which change with the
// generator's code (the test binaries link the same libraries; without the
// program, the binary itself stands for it). A new key's folder replaces the
// older ones, so data of earlier manifests or code is never laid. In it, one
// entry per set and form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "demo-data/DemoWriters.h"

namespace TestSupport {

// One manifest text and the name its errors give.
struct ManifestText {
    std::string source;
    std::string text;
};

namespace DemoCacheDetail {

// The bytes' hash, chained. Every test lays data and so hashes every
// manifest again: the library's hash does it far faster than a loop over
// the bytes compiled for the tests.
inline uint64_t HashBytes(uint64_t hash, std::string_view bytes)
{
    const uint64_t next = std::hash<std::string_view>{}(bytes);
    return (hash ^ next) * 1099511628211ull + (next >> 17);
}
inline constexpr uint64_t kHashStart = 14695981039346656037ull;

inline std::string Hex(uint64_t hash)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes;
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    return bytes;
}

// The key of the data the generator makes from the manifest folder as it is.
inline std::string GeneratorKey(const std::filesystem::path& manifestFolder)
{
    namespace fs = std::filesystem;
    uint64_t hash = kHashStart;
    std::vector<fs::path> manifests;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(manifestFolder, error)) {
        if (entry.is_regular_file())
            manifests.push_back(entry.path());
    }
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& path : manifests) {
        const std::string bytes = ReadAll(path);
        hash = HashBytes(hash, fs::relative(path, manifestFolder, error).string() + "\n");
        hash = HashBytes(hash, std::to_string(bytes.size()) + "\n");
        hash = HashBytes(hash, bytes);
    }
#ifdef VELMORA_DEMO_GENERATOR
    const fs::path self = VELMORA_DEMO_GENERATOR;
#else
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
#endif
    if (!error) {
        hash = HashBytes(hash, std::to_string(fs::file_size(self, error)));
        hash = HashBytes(hash, std::to_string(fs::last_write_time(self, error).time_since_epoch().count()));
    }
    return Hex(hash);
}

// The texts of manifest files of the folder; false with `why` when one
// cannot be read.
inline bool ReadManifestTexts(const std::filesystem::path& manifestFolder, const std::vector<std::string>& names,
                              std::vector<ManifestText>& texts, std::string& why)
{
    for (const std::string& name : names) {
        const std::string path = (manifestFolder / name).string();
        if (!std::ifstream(path, std::ios::binary)) {
            why = path + ": cannot read";
            return false;
        }
        texts.push_back({path, ReadAll(path)});
    }
    return true;
}

// The set's manifest (every file of the folder when `texts` is empty).
inline bool ParseSet(const std::filesystem::path& manifestFolder, const std::vector<ManifestText>& texts,
                     DemoData::Manifest& manifest, std::string& why)
{
    if (texts.empty())
        return DemoData::ReadManifestFolder(manifestFolder.string(), manifest, why);
    for (const ManifestText& text : texts) {
        if (!DemoData::ParseManifestText(text.text, text.source, manifest, why))
            return false;
    }
    return true;
}

// An exclusive lock on a file, waited for (or only tried); the system lets
// it go when the holder ends, however it ends.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path, bool wait = true)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        while (m_fd >= 0 && ::flock(m_fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

inline std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Data of other manifests or code is never laid again. Each entry goes
// under its own lock, and the lock files stay: a process still making an
// entry under an older key (its binary or manifests changed meanwhile)
// keeps what it makes, and one that starts on it locks the same file.
inline void RemoveOtherKeys(const std::filesystem::path& cacheFolder, const std::string& key)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> locks;
    for (const fs::directory_entry& old : fs::directory_iterator(cacheFolder, error)) {
        if (old.path().filename() == key)
            continue;
        std::error_code inner;
        for (const fs::directory_entry& file : fs::directory_iterator(old.path(), inner))
            if (file.path().extension() == ".lock")
                locks.push_back(file.path());
    }
    for (const fs::path& lockFile : locks) {
        const FileLock held(lockFile, false);
        if (!held.Held())
            continue;
        fs::path entry = lockFile;
        entry.replace_extension();
        fs::remove_all(entry, error);
        fs::remove_all(entry.string() + ".making", error);
    }
}

} // namespace DemoCacheDetail

// A generated set: its folder (empty when it could not be made), the data
// names it holds, and whether this call generated it.
struct CachedDemoSet {
    std::string folder;
    std::vector<std::string> files;
    bool generated = false;
};

// Makes a set's manifest; false with `why` when it cannot.
using DemoManifestMaker = std::function<bool(DemoData::Manifest& manifest, std::string& why)>;

// The set named `name` (a text that tells everything `make` puts in the
// manifest besides the manifest folder's files) in the given form, from the
// cache below `cacheFolder`, generated there first when it is missing; a
// failure is reported to the test. Each entry holds the data in "data" and
// the data names made in "files".
inline CachedDemoSet CachedDemoData(const std::filesystem::path& manifestFolder,
                                    const std::filesystem::path& cacheFolder, const std::string& name,
                                    const DemoManifestMaker& make, bool packed)
{
    namespace fs = std::filesystem;
    using namespace DemoCacheDetail;
    const std::string key = GeneratorKey(manifestFolder);
    const fs::path root = cacheFolder / key;
    const std::string entry = Hex(HashBytes(HashBytes(kHashStart, packed ? "packed\n" : "loose\n"), name));
    const fs::path ready = root / entry;
    CachedDemoSet set;
    std::error_code error;
    // An entry is renamed into place whole, so one that is there is done.
    if (!fs::exists(ready / "files", error)) {
        fs::create_directories(root, error);
        FileLock lock(root / (entry + ".lock"));
        if (!lock.Held()) {
            ADD_FAILURE() << root / (entry + ".lock") << ": cannot lock";
            return {};
        }
        if (!fs::exists(ready / "files", error)) {
            const fs::path making = root / (entry + ".making");
            fs::remove_all(making, error);
            DemoData::Manifest manifest;
            std::string why;
            const bool read = make(manifest, why);
            const DemoData::GenerateResult made =
                read ? DemoData::Generate(manifest, (making / "data").string(), packed) : DemoData::GenerateResult{};
            if (!read || !made.ok) {
                fs::remove_all(making, error);
                ADD_FAILURE() << (read ? made.error : why);
                return {};
            }
            std::ofstream list(making / "files", std::ios::binary);
            for (const std::string& file : made.files)
                list << file << '\n';
            list.close();
            if (!list) {
                ADD_FAILURE() << making / "files" << ": cannot write";
                fs::remove_all(making, error);
                return {};
            }
            fs::remove_all(ready, error);
            fs::rename(making, ready, error);
            if (error) {
                ADD_FAILURE() << ready << ": " << error.message();
                fs::remove_all(making, error);
                return {};
            }
            set.generated = true;
            RemoveOtherKeys(cacheFolder, key);
        }
    }
    set.folder = (ready / "data").string();
    set.files = ReadLines(ready / "files");
    return set;
}

// Lays a generated set into `program` as the generator would leave it there.
inline ::testing::AssertionResult LayDemoSet(const std::string& program, const CachedDemoSet& set, bool packed)
{
    namespace fs = std::filesystem;
    if (set.folder.empty() || set.files.empty())
        return ::testing::AssertionFailure() << "no demo data";
    const fs::path target(program);
    std::error_code error;
    fs::create_directories(target, error);
    // An earlier pack would serve stale copies.
    fs::remove(target / DemoData::kPackName, error);
    std::set<std::string> folders;
    for (const std::string& name : set.files) {
        const fs::path relative(DemoData::DiskName(name));
        const fs::path to = target / relative;
        if (packed && relative.has_parent_path()) {
            fs::remove(to, error);
            // A folder met before has its parents in the set already.
            for (fs::path up = relative.parent_path(); !up.empty(); up = up.parent_path())
                if (!folders.insert((target / up).string()).second)
                    break;
            continue;
        }
        fs::create_directories(to.parent_path(), error);
        fs::copy_file(fs::path(set.folder) / relative, to, fs::copy_options::overwrite_existing, error);
        if (error)
            return ::testing::AssertionFailure() << to << ": " << error.message();
    }
    // Emptied folders go, deepest first; a folder that holds anything stays.
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : deepestFirst)
        fs::remove(folder, error);
    if (packed) {
        // A copy too: a test that rewrites its pack leaves the cache alone.
        const fs::path to = target / DemoData::kPackName;
        fs::copy_file(fs::path(set.folder) / DemoData::kPackName, to, fs::copy_options::overwrite_existing, error);
        if (error)
            return ::testing::AssertionFailure() << to << ": " << error.message();
    }
    return ::testing::AssertionSuccess();
}

// The name of the set of manifest `texts` (every manifest when empty).
inline std::string DemoSetName(const std::vector<ManifestText>& texts)
{
    std::string name = "texts\n";
    for (const ManifestText& text : texts)
        name += text.source + "\n" + std::to_string(text.text.size()) + "\n" + text.text;
    return name;
}

// Lays the set `name` that `make` describes into `program` as the
// generator would leave it there.
inline ::testing::AssertionResult LayDemoDataMade(const std::string& program, const std::string& name,
                                                  const DemoManifestMaker& make, bool packed)
{
    return LayDemoSet(program, CachedDemoData(VELMORA_DEMO_MANIFEST, VELMORA_DEMO_CACHE, name, make, packed), packed);
}

// Lays the set of manifest `texts` (every manifest when empty) into
// `program` as the generator would leave it there.
inline ::testing::AssertionResult LayDemoDataOf(const std::string& program, const std::vector<ManifestText>& texts,
                                                bool packed)
{
    return LayDemoDataMade(
        program, DemoSetName(texts),
        [&texts](DemoData::Manifest& manifest, std::string& why) {
            return DemoCacheDetail::ParseSet(VELMORA_DEMO_MANIFEST, texts, manifest, why);
        },
        packed);
}

// Appends the texts of the manifest files `names` of the folder to `texts`.
inline ::testing::AssertionResult ReadDemoManifests(const std::vector<std::string>& names,
                                                    std::vector<ManifestText>& texts)
{
    std::string why;
    if (!DemoCacheDetail::ReadManifestTexts(VELMORA_DEMO_MANIFEST, names, texts, why))
        return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}

// Lays the data of the manifest files `names` of the folder (all of them
// when empty) into `program` as the generator would leave it there.
inline ::testing::AssertionResult LayDemoData(const std::string& program, const std::vector<std::string>& names = {},
                                              bool packed = true)
{
    std::vector<ManifestText> texts;
    const ::testing::AssertionResult read = ReadDemoManifests(names, texts);
    if (!read)
        return read;
    return LayDemoDataOf(program, texts, packed);
}

} // namespace TestSupport
