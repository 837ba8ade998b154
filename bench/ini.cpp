// 100 successive SetString calls on one INI file, each rewriting the file
// atomically, beside two references on the same bytes: the atomic write alone
// (temporary file, flush, rename) and a plain overwrite in place. The ratio to
// the atomic write is the cost of the store itself. Wall time is mostly the
// two fsyncs of every write and varies with the disk; the CPU time column
// shows the store's own work.

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <unistd.h>

#include "BenchSupport.h"
#include "platform/files/FileSystem.h"
#include "storage/IniStore.h"

namespace {

constexpr int kWritesPerIteration = 100;

struct BenchFolder {
    BenchFolder()
        : path(std::filesystem::temp_directory_path() / ("ini_bench_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// A settings file shaped like a player profile: a few sections, `keys` keys.
std::string MakeIniFile(const std::string& path, int keys)
{
    std::string text;
    for (int section = 0; section < 4; ++section) {
        text += "[Section" + std::to_string(section) + "]\n";
        for (int key = section; key < keys; key += 4)
            text += "Key" + std::to_string(key) + "=" + std::to_string(key * 37) + "\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    Glim::IniStore::Forget(path);
    Glim::IniStore::GetString("Section0", "Key0", "", path);   // loaded before timing
    return path;
}

std::string SerializedBytes(const std::string& path)
{
    return Glim::IniFile(path).Serialize();
}

} // namespace

int main(int argc, char** argv)
{
    BenchFolder folder;
    std::vector<std::string> paths;
    Bench::Pairs pairs;
    pairs.ShowCpuTime();
    int counter = 0;
    // Key counts: a game.ini and a localisation file.
    for (int keys : {16, 2000}) {
        const std::string suffix = std::to_string(keys) + ".ini";
        const std::string store = MakeIniFile((folder.path / ("store" + suffix)).string(), keys);
        const std::string atomic = MakeIniFile((folder.path / ("atomic" + suffix)).string(), keys);
        const std::string plain = MakeIniFile((folder.path / ("plain" + suffix)).string(), keys);
        paths.insert(paths.end(), {store, atomic, plain});
        const auto bytes = std::make_shared<const std::string>(SerializedBytes(atomic));
        auto setString = [store, &counter] {
            for (int i = 0; i < kWritesPerIteration; ++i)
                Bench::Keep(Glim::IniStore::SetString("Section1", "Volume", std::to_string(counter++ % 100), store));
        };
        const std::string name = "100 SetString, " + std::to_string(keys) + " keys";
        pairs.Add(name, "atomic write of the same bytes", Bench::kNoGoal, setString, [atomic, bytes] {
            const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
            for (int i = 0; i < kWritesPerIteration; ++i)
                Bench::Keep(Platform::WriteFileAtomically(atomic, view));
        });
        pairs.Add(name, "plain overwrite", Bench::kNoGoal, setString, [plain, bytes] {
            for (int i = 0; i < kWritesPerIteration; ++i) {
                std::ofstream out(plain, std::ios::binary | std::ios::trunc);
                out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
            }
        });
    }
    const int code = pairs.Run(argc, argv);
    for (const std::string& path : paths)
        Glim::IniStore::Forget(path);
    return code;
}
