// The file store on a folder the size of a full game: 20,000 loose files and
// three packs of 10,000 entries each (one of them holding a 50 MB file).
//   Init          beside a bare recursive listing of the same folder (the
//                 operating system's share of the work)
//   FindEntry     the time of one lookup, names in lower case (alone)
//   Read          the 50 MB packed file through the store beside pread on
//                 the pack at the same offsets, in the same 64 KiB pieces
// The tree is generated once per run into a temporary folder and removed at
// the end.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "platform/files/FileSystem.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"

namespace Store = Glim::GroupFileStore;

namespace {

constexpr int kLooseFiles = 20000;
constexpr int kFilesPerFolder = 100;
constexpr int kPacks = 3;
constexpr int kPackEntries = 10000;
constexpr int kSoundEvery = 10;   // one packed entry in ten is a ".wav"
constexpr size_t kBigSize = size_t { 50 } << 20;
constexpr size_t kChunk = size_t { 64 } << 10;
constexpr const char* kBigName = "MOVIES\\INTRO.BIN";

std::vector<uint8_t> SmallBody(int seed, bool sound)
{
    std::vector<uint8_t> body(sound ? 64 : 48, static_cast<uint8_t>(seed));
    if (sound) {
        const char header[] = "RIFF\0\0\0\0WAVEfmt \x10\0\0\0";
        std::copy(header, header + 20, body.begin());
        std::copy_n("data", 4, body.begin() + 36);
    }
    return body;
}

struct Tree {
    std::filesystem::path root;
    std::string base;   // the store's form, ending in '\'
    std::vector<std::string> lookups;
    std::string bigPack;
    uint64_t bigOffset = 0;

    Tree()
    {
        root = std::filesystem::temp_directory_path() / ("velmora_bench_store_" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "cache");
        base = root.string() + "\\";

        std::vector<std::string> names;
        for (int i = 0; i < kLooseFiles; ++i) {
            std::string folder = "loose/d" + std::to_string(i / kFilesPerFolder);
            if (i % kFilesPerFolder == 0)
                std::filesystem::create_directories(root / folder);
            std::string file = "f" + std::to_string(i) + ".txt";
            std::ofstream(root / folder / file, std::ios::binary) << "loose file number " << i << '\n';
            names.push_back("loose\\d" + std::to_string(i / kFilesPerFolder) + "\\" + file);
        }

        for (int pack = 0; pack < kPacks; ++pack) {
            std::vector<Store::PackInput> inputs;
            for (int i = 0; i < kPackEntries; ++i) {
                bool sound = i % kSoundEvery == 0;
                std::string name = "pack" + std::to_string(pack) + "\\g" + std::to_string(i / kFilesPerFolder) + "\\e" +
                    std::to_string(i) + (sound ? ".wav" : ".dat");
                if (pack == kPacks - 1 && i == kPackEntries - 1) {
                    name = kBigName;
                    inputs.push_back({ name, 1, std::vector<uint8_t>(kBigSize, 0x5A) });
                } else {
                    inputs.push_back({ name, 1, SmallBody(i, sound) });
                }
                names.push_back(name);
            }
            std::string path = (root / ("data" + std::to_string(pack) + ".grp")).string();
            if (!Store::WriteGroupPack(path, inputs).Ok()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::abort();
            }
            bigPack = path;
        }

        auto pack = Platform::File::Open(bigPack, Platform::OpenMode::Read);
        for (const Store::DirectoryRecord& record : Store::ReadGroupDirectory(*pack).records) {
            if (record.name == kBigName)
                bigOffset = record.offset;
        }

        // Every seventh name, in lower case as game code tends to spell them.
        for (size_t i = 0; i < names.size(); i += 7) {
            std::string name = names[i];
            for (char& c : name) {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
            lookups.push_back(std::move(name));
        }

        // The first start captures the sound headers and writes the cache;
        // the timed starts are normal ones that read it.
        Store::Init(base);
    }
    ~Tree()
    {
        Store::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

size_t Walk(const std::string& folder)
{
    size_t files = 0;
    if (auto listing = Platform::ListFolder(folder)) {
        for (const Platform::FolderEntry& item : *listing)
            files += item.isFolder ? Walk(folder + item.name + "\\") : 1;
    }
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    Tree tree;
    std::printf("store entries: %zu\n", static_cast<size_t>(Store::GetEntryCount()));
    Bench::Pairs pairs;
    pairs.Add("Init of 20,000 files and 3 packs", "bare recursive folder walk", Bench::kNoGoal,
              [&] { Store::Init(tree.base); }, [&] { Bench::Keep(Walk(tree.base)); });
    size_t next = 0;
    pairs.Add("FindEntry, names in lower case", "", Bench::kNoGoal,
              [&] {
                  Bench::Keep(Store::FindEntry(tree.lookups[next]));
                  if (++next == tree.lookups.size())
                      next = 0;
              },
              nullptr);
    std::vector<uint8_t> buffer(kChunk);
    auto check = [](size_t total, const char* what) {
        if (total != kBigSize) {
            std::fprintf(stderr, "short read %s\n", what);
            std::exit(1);
        }
    };
    auto pack = Platform::File::Open(tree.bigPack, Platform::OpenMode::Read);
    pairs.Add("50 MB packed file through the store", "pread at the same offsets", Bench::kNoGoal,
              [&] {
                  Store::HandlePtr handle = Store::Open(kBigName);
                  size_t total = 0;
                  while (size_t got = Store::Read(buffer.data(), handle.get(), buffer.size()))
                      total += got;
                  check(total, "through the store");
              },
              [&] {
                  size_t total = 0;
                  while (total < kBigSize) {
                      const size_t got =
                          pack->ReadAt(tree.bigOffset + total, buffer.data(), std::min(buffer.size(), kBigSize - total));
                      if (got == 0)
                          break;
                      total += got;
                  }
                  check(total, "with pread");
              });
    return pairs.Run(argc, argv);
}
