// The demo data cache the tests lay their program folders from: what it lays
// is what the generator leaves, test processes started together generate a
// set once, and a changed manifest is generated anew.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "support/DemoDataCache.h"
#include "support/TempFolder.h"

namespace DemoDataCacheCases {

namespace fs = std::filesystem;
using TestSupport::CachedDemoSet;

// Each file below `root` by its relative path, with its size and a hash of
// its bytes; empty folders end in '/'.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    using namespace TestSupport::DemoCacheDetail;
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            const std::string bytes = ReadAll(entry.path());
            files[fs::relative(entry.path(), root).string()] =
                std::to_string(bytes.size()) + " " + Hex(HashBytes(kHashStart, bytes));
        } else if (fs::is_empty(entry.path())) {
            files[fs::relative(entry.path(), root).string() + "/"] = "";
        }
    }
    return files;
}

class DemoDataCache : public ::testing::Test {
protected:
    void SetUp() override { WriteManifest(64); }

    void WriteManifest(int width)
    {
        m_manifests.Write("small.txt", "layout screen\\small\\layout.xml\n"
                                       "widget Bitmap small_back 0 0 " +
                                           std::to_string(width) +
                                           " 64\n"
                                           "image screen\\small\\back.png 16 16\n"
                                           "ini game.ini Game Language 0\n"
                                           "text Common Small\n");
    }
    bool Make(DemoData::Manifest& manifest, std::string& why) const
    {
        return DemoData::ReadManifestFolder(m_manifests.String(), manifest, why);
    }
    CachedDemoSet Cached(bool packed) const
    {
        return TestSupport::CachedDemoData(
            m_manifests.Path(), m_cache.Path(), "all",
            [this](DemoData::Manifest& manifest, std::string& why) { return Make(manifest, why); }, packed);
    }
    // A program folder as a test leaves it before laying the data: a loose
    // copy of an earlier run and a file of its own.
    void Prepare(const fs::path& program) const
    {
        fs::create_directories(program / "screen/small");
        std::ofstream(program / "screen/small/layout.xml") << "earlier";
        std::ofstream(program / "own.txt") << "own";
    }
    // What the generator itself leaves in a folder, prepared or empty.
    std::map<std::string, std::string> Generated(bool packed, bool prepared = true) const
    {
        const TestSupport::TempFolder direct;
        if (prepared)
            Prepare(direct.Path());
        DemoData::Manifest manifest;
        std::string why;
        EXPECT_TRUE(Make(manifest, why)) << why;
        const DemoData::GenerateResult made = DemoData::Generate(manifest, direct.String(), packed);
        EXPECT_TRUE(made.ok) << made.error;
        return Tree(direct.Path());
    }

    // Entries of the cache holding data, of every key (lock files stay).
    int DataFolders() const
    {
        int folders = 0;
        for (const fs::directory_entry& key : fs::directory_iterator(m_cache.Path()))
            for (const fs::directory_entry& entry : fs::directory_iterator(key.path()))
                folders += entry.is_directory() ? 1 : 0;
        return folders;
    }

    TestSupport::TempFolder m_manifests;
    TestSupport::TempFolder m_cache;
};

// Loose and packed, a laid folder holds the generator's bytes, and a test
// that rewrites its copies in place leaves the next test's data alone.
TEST_F(DemoDataCache, LaysWhatTheGeneratorLeavesAndKeepsItsOwnCopy)
{
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "loose");
        const std::map<std::string, std::string> generated = Generated(packed);
        ASSERT_EQ(generated.count(packed ? DemoData::kPackName : "screen/small/layout.xml"), 1u);
        const TestSupport::TempFolder first;
        Prepare(first.Path());
        ASSERT_TRUE(TestSupport::LayDemoSet(first.String(), Cached(packed), packed));
        EXPECT_EQ(Tree(first.Path()), generated);
        for (const auto& [name, bytes] : generated) {
            if (!name.empty() && name.back() != '/')
                std::ofstream(first.Path() / name, std::ios::binary | std::ios::trunc) << "rewritten";
        }
        const TestSupport::TempFolder second;
        Prepare(second.Path());
        const CachedDemoSet again = Cached(packed);
        EXPECT_FALSE(again.generated);
        ASSERT_TRUE(TestSupport::LayDemoSet(second.String(), again, packed));
        EXPECT_EQ(Tree(second.Path()), generated);
    }
}

// Processes started together, as CTest starts a binary's tests: one
// generates the set, the others wait for it and lay the same bytes.
TEST_F(DemoDataCache, ProcessesStartedTogetherGenerateOnce)
{
    constexpr int kProcesses = 4;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<std::unique_ptr<TestSupport::TempFolder>> programs;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        programs.push_back(std::make_unique<TestSupport::TempFolder>());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(gate[1]);
            char byte;
            (void)!read(gate[0], &byte, 1);
            const CachedDemoSet set = Cached(true);
            const bool laid = TestSupport::LayDemoSet(programs.back()->String(), set, true);
            _exit(!laid ? 1 : set.generated ? 10 : 11);
        }
        children.push_back(child);
    }
    // Closing the gate's end starts them all at once.
    close(gate[0]);
    close(gate[1]);
    std::map<int, int> outcomes;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ++outcomes[WEXITSTATUS(status)];
    }
    EXPECT_EQ(outcomes, (std::map<int, int>{{10, 1}, {11, kProcesses - 1}}));
    // Each was laid into an empty folder.
    const std::map<std::string, std::string> generated = Generated(true, false);
    for (const auto& program : programs)
        EXPECT_EQ(Tree(program->Path()), generated);
}

// A changed manifest gives the data a new key: it is generated again, the
// new bytes are laid, and the older data is gone from the cache.
TEST_F(DemoDataCache, AChangedManifestIsGeneratedAnew)
{
    EXPECT_TRUE(Cached(false).generated);
    EXPECT_FALSE(Cached(false).generated);
    WriteManifest(48);
    const CachedDemoSet changed = Cached(false);
    EXPECT_TRUE(changed.generated);
    const TestSupport::TempFolder program;
    ASSERT_TRUE(TestSupport::LayDemoSet(program.String(), changed, false));
    EXPECT_NE(program.Read("screen/small/layout.xml").find("\"48\""), std::string::npos);
    EXPECT_EQ(DataFolders(), 1);
    EXPECT_FALSE(Cached(false).generated);
}

// A process still making data under an older key (its manifests changed
// while it ran) keeps its work: another key's cleanup passes over the entry
// it holds locked, and takes it once it is let go.
TEST_F(DemoDataCache, CleanupPassesOverAnEntryStillBeingMade)
{
    const fs::path older = m_cache.Path() / "0123456789abcdef";
    fs::create_directories(older / "entry.making" / "data");
    std::ofstream(older / "entry.making" / "data" / "half.png") << "half";
    {
        const TestSupport::DemoCacheDetail::FileLock making(older / "entry.lock");
        ASSERT_TRUE(making.Held());
        EXPECT_TRUE(Cached(false).generated);
        EXPECT_TRUE(fs::exists(older / "entry.making" / "data" / "half.png"));
    }
    WriteManifest(48);
    EXPECT_TRUE(Cached(false).generated);
    EXPECT_FALSE(fs::exists(older / "entry.making"));
    EXPECT_EQ(DataFolders(), 1);
}

} // namespace
