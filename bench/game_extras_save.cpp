// The extras' save of the six music tracks: each a 5 MB entry of a test
// pack copied through the file store into the Documents folder, whole or not
// at all (a temporary file renamed into place). The reference is memcpy of
// the same 30 MB between buffers already in memory: the floor of any copy.
// The pack and the Documents folder live in a temporary folder removed at
// the end.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "game/Extras.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"

namespace Store = Glim::GroupFileStore;

namespace {

constexpr size_t kEntrySize = size_t{5} << 20;
constexpr const char* kSources[6] = {"Extras_music\\intro1.mp3",         "Extras_music\\intro2.mp3",
                                     "Extras_music\\nrx2_gameplay1.mp3", "Extras_music\\nrx2_menu.mp3",
                                     "Extras_music\\nrx2_dialog1.mp3",   "Extras_music\\nrx2_dialog2.mp3"};
constexpr const char* kNames[6] = {"Velmora - Intro 1.mp3", "Velmora - Intro 2.mp3", "Velmora - Gameplay.mp3",
                                   "Velmora - Menu.mp3",    "Velmora - Dialog.mp3",  "Velmora - Mystic.mp3"};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("velmora_bench_extras_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "program");
    setenv("XDG_DOCUMENTS_DIR", (root / "docs").c_str(), 1);

    std::vector<Store::PackInput> inputs;
    std::vector<std::vector<uint8_t>> bodies;
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> body(kEntrySize);
        for (size_t b = 0; b < body.size(); ++b)
            body[b] = static_cast<uint8_t>(b * 31 + i);
        bodies.push_back(body);
        inputs.push_back({kSources[i], 0, std::move(body)});
    }
    if (!Store::WriteGroupPack((root / "program" / "test.grp").string(), inputs).Ok()) {
        std::fprintf(stderr, "cannot write the test pack\n");
        return 1;
    }
    Store::Init((root / "program").string() + "/");

    std::vector<uint8_t> target(kEntrySize);
    Bench::Pairs pairs;
    pairs.ShowCpuTime();
    pairs.Add(
        "save six 5 MB music tracks", "memcpy of the same 30 MB", Bench::kNoGoal,
        [&] {
            for (int i = 0; i < 6; ++i)
                Bench::Keep(TExtras::CopyToExtras(kSources[i], kNames[i]));
        },
        [&] {
            for (int i = 0; i < 6; ++i) {
                std::memcpy(target.data(), bodies[static_cast<size_t>(i)].data(), kEntrySize);
                Bench::Clobber();
            }
        });
    const int result = pairs.Run(argc, argv);
    Store::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
