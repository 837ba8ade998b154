/*
 * Checks the path of a sound file from a folder on disk through the group file store into the
 * sound cache, and the in-memory Ogg reader on its own. The cache tests write their files, start
 * the store, then load a name and look up its entry. A fake clock moved by hand decides which
 * entry is oldest when the budget forces one out. The reader tests need neither store nor clock:
 * they open the Ogg stream that follows a 44-byte wave header and compare its output with plain
 * vorbisfile decoding.
 */
#include "audio/SoundCache.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/OggMemoryFile.h"
#include "audio/SoundFixtures.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace SoundCacheCases {

using TestSupport::Bytes;
namespace Store = Glim::GroupFileStore;

constexpr uint64_t kSecond = 1'000'000'000;

// The view borrows the bytes and is valid only as long as they are.
std::string_view View(const Bytes& bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// The clock and the folder are members, so they exist before SetUp starts the game clock and
// outlast the store's shutdown in TearDown.
class SoundCacheTest : public ::testing::Test {
protected:
    void SetUp() override { hxGameClock::Start(); }
    void TearDown() override { Store::Shutdown(); }

    void Write(const std::string& relative, const Bytes& bytes) { m_folder.Write(relative, View(bytes)); }
    // Kept apart from SetUp so that a test can write its files first.
    void InitStore() { Store::Init(m_folder.ProgramPath()); }

    Platform::ScopedFakeClock m_clock { 100 * kSecond };
    TestSupport::TempFolder m_folder;
};

// The extension starts at the last '.' after the last '\', so a dot in a folder name stays and
// ".hidden" is all extension, leaving an empty base.
TEST(SoundCacheBaseName, LowerCaseWithoutExtension)
{
    const struct {
        const char* name;
        const char* base;
    } cases[] = {
        { "sounds\\Door.WAV", "sounds\\door" },
        { "sounds\\amb\\Wind.Long.ogg", "sounds\\amb\\wind.long" },
        { "sounds\\v1.0\\Bell", "sounds\\v1.0\\bell" },   // the last '.' lies before the last '\'
        { "NoExtension", "noextension" },
        { "", "" },
        { ".hidden", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Glim::SoundCache::BaseName(c.name), c.base) << c.name;
    // Longer names are cut to 511 characters.
    EXPECT_EQ(Glim::SoundCache::BaseName(std::string(600, 'A')).size(), 511u);
}

// Both formats exist under one base name. The WAV must win even though the OGG is asked for by
// name.
TEST_F(SoundCacheTest, LoadsWavBeforeOggOncePerFileInAnySpelling)
{
    const Bytes wav = TestSupport::MakeWav(1, 22050, 16, Bytes(400, 1));
    Write("sounds/door.wav", wav);
    Write("sounds/door.ogg", TestSupport::MakeSoundOgg(TestSupport::StereoRamp(1000), 2, 44100));
    InitStore();

    Glim::SoundCache cache;
    cache.Load("sounds\\Door.OGG");
    const Glim::SoundCacheEntry* entry = cache.Find("sounds\\Door.OGG");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->data, wav);
    EXPECT_EQ(entry->size, static_cast<int32_t>(wav.size()));
    EXPECT_EQ(entry->header.dataSize, 400u);
    // Another spelling of the name is the same file, decoded once.
    for (const char* spelling : { "sounds\\door.ogg", "SOUNDS/DOOR.OGG" }) {
        cache.Load(spelling);
        // Comparing pointers shows that the entry was neither reloaded nor replaced.
        EXPECT_EQ(cache.Find(spelling), entry) << spelling;
    }
    EXPECT_EQ(cache.Count(), 1u);

    // A name with no file behind it adds no entry.
    cache.Load("sounds\\missing");
    EXPECT_EQ(cache.Count(), 1u);
}

TEST_F(SoundCacheTest, DecodesOggIntoHeaderAndPcm)
{
    const auto samples = TestSupport::StereoSine(8000, 440.0, 44100.0, 8000.0);
    const Bytes ogg = TestSupport::MakeSoundOgg(samples, 2, 44100);
    Write("sounds/tone.ogg", ogg);
    InitStore();

    Glim::SoundCache cache;
    cache.Load("sounds\\tone.wav");
    const Glim::SoundCacheEntry* entry = cache.Find("sounds\\tone.wav");
    ASSERT_NE(entry, nullptr);
    // A canonical header of N data bytes: RIFF size N + 36, entry N + 80.
    const uint32_t n = 8000 * 4;
    // 8000 stereo frames of 16 bits are 32,000 bytes, so the entry size is 32,080.
    EXPECT_EQ(entry->size, static_cast<int32_t>(n + 80));
    EXPECT_EQ(entry->header.dataSize, n);
    const Bytes reference = TestSupport::DecodeWithVorbisfile(ogg);
    // Bounded by the shorter of the two, so the comparison reads past neither buffer.
    const size_t compared = std::min<size_t>(reference.size(), entry->data.size() - 44);
    EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(compared), entry->data.begin() + 44));
    // The header in the entry is the file's own first 44 bytes, copied unchanged.
    EXPECT_TRUE(std::equal(ogg.begin(), ogg.begin() + 44, entry->data.begin()));
}

TEST_F(SoundCacheTest, RefusesARiffSizeBeyondTheBudget)
{
    // Near 2^32 a 32-bit RIFF size + 44 wraps below the header it must hold.
    Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::StereoRamp(500), 2, 44100);
    // Overwrites the RIFF size at bytes 4 to 7, low byte first. 0xFFFFFFF0 + 44 would wrap to 28
    // in 32 bits and look small enough to accept.
    for (int i = 0; i < 4; ++i)
        ogg[4 + i] = static_cast<uint8_t>(0xFFFFFFF0u >> (8 * i));
    Write("sounds/huge.ogg", ogg);
    Write("sounds/tiny.ogg", Bytes(10, 0x4F));
    InitStore();

    Glim::SoundCache cache;
    cache.Load("sounds\\huge");
    EXPECT_EQ(cache.Find("sounds\\huge"), nullptr);
    // A file shorter than its header decodes nothing but is cached as a bare header.
    cache.Load("sounds\\tiny");
    const Glim::SoundCacheEntry* tiny = cache.Find("sounds\\tiny");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->size, 44);
}

// The budget is applied by the next load, not by the one that exceeds it: a and b stay together
// until c arrives, and then the one with the older time goes.
TEST_F(SoundCacheTest, EvictsTheEntryLookedUpLongestAgo)
{
    // Budget 64 units; entries of 40 and 30 units exceed it together.
    constexpr int64_t kUnit = 1024;
    // The 44 taken off makes room for the header, so the files are exactly 40 and 30 units long.
    Write("a.wav", TestSupport::MakeWav(1, 8000, 8, Bytes(40 * kUnit - 44, 0x80)));
    Write("b.wav", TestSupport::MakeWav(1, 8000, 8, Bytes(30 * kUnit - 44, 0x80)));
    Write("c.wav", TestSupport::MakeWav(1, 8000, 8, Bytes(100, 0x80)));
    InitStore();

    for (const bool touchA : { false, true }) {
        SCOPED_TRACE(touchA ? "a looked up last" : "b looked up last");
        // A new cache for each pass, so neither entries nor times carry over.
        Glim::SoundCache cache(64 * kUnit);
        cache.Load("a");
        // Time moves between the steps so that no two entries share a time.
        m_clock->Advance(kSecond);
        cache.Load("b");
        m_clock->Advance(kSecond);
        // The result is ignored; the lookup itself renews the time of a, which makes b the oldest.
        if (touchA)
            cache.Find("a");
        EXPECT_EQ(cache.TotalSize(), 70 * kUnit);
        m_clock->Advance(kSecond);
        cache.Load("c");
        EXPECT_EQ(cache.Find("a") != nullptr, touchA);
        EXPECT_EQ(cache.Find("b") != nullptr, !touchA);
        EXPECT_NE(cache.Find("c"), nullptr);
    }
}

// The seeks build on each other, each starting from the position the previous one left. A target
// before the start is refused and moves nothing, while one beyond the end succeeds and stops at
// the end.
TEST(OggMemoryFile, CallbacksStayInsideTheMemory)
{
    const Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::StereoRamp(2000), 2, 44100);
    auto file = Glim::OggMemoryFile::Open(ogg.data() + 44, ogg.size() - 44);
    ASSERT_NE(file, nullptr);
    void* source = file.get();
    const auto size = static_cast<long>(ogg.size() - 44);

    using F = Glim::OggMemoryFile;
    EXPECT_EQ(F::SeekCallback(source, 10, SEEK_SET), 0);
    EXPECT_EQ(F::TellCallback(source), 10);
    // From 10 this would reach -10, so the position stays at 10.
    EXPECT_EQ(F::SeekCallback(source, -20, SEEK_CUR), -1);
    EXPECT_EQ(F::SeekCallback(source, -1, SEEK_SET), -1);
    EXPECT_EQ(F::TellCallback(source), 10);
    EXPECT_EQ(F::SeekCallback(source, 5, SEEK_CUR), 0);
    EXPECT_EQ(F::TellCallback(source), 15);
    EXPECT_EQ(F::SeekCallback(source, -5, SEEK_END), 0);
    // The position is the end itself; the offset of -5 has no effect.
    EXPECT_EQ(F::TellCallback(source), size);
    EXPECT_EQ(F::SeekCallback(source, size + 100, SEEK_SET), 0);
    EXPECT_EQ(F::TellCallback(source), size);
    // Added to the current position this offset would overflow, so it must be limited first.
    EXPECT_EQ(F::SeekCallback(source, INT64_MAX, SEEK_CUR), 0);
    EXPECT_EQ(F::TellCallback(source), size);
    EXPECT_EQ(F::SeekCallback(nullptr, 0, SEEK_SET), -1);

    char buffer[8];
    EXPECT_EQ(F::ReadCallback(buffer, 1, sizeof buffer, source), 0u);
    F::SeekCallback(source, size - 3, SEEK_SET);
    // Three bytes remain of the eight asked for. The result counts bytes, not whole items of 2,
    // which fread would report as 1.
    EXPECT_EQ(F::ReadCallback(buffer, 2, 4, source), 3u);
    EXPECT_EQ(F::ReadCallback(buffer, 1, 1, nullptr), 0u);
    EXPECT_EQ(F::TellCallback(nullptr), 0);
}

TEST(OggMemoryFile, DecodesAsPlainVorbisfile)
{
    const Bytes ogg = TestSupport::MakeSoundOgg(TestSupport::StereoSine(20000, 300.0, 44100.0, 9000.0), 2, 44100);
    auto file = Glim::OggMemoryFile::Open(ogg.data() + 44, ogg.size() - 44);
    ASSERT_NE(file, nullptr);
    // Larger than the 80,000 bytes decoded, so a single read takes the whole stream.
    Bytes pcm(200000);
    const size_t got = Glim::OggMemoryFile::Read(pcm.size(), pcm.data(), file.get());
    // Cut to what was read, since the comparison covers length as well as content.
    pcm.resize(got);
    EXPECT_EQ(pcm, TestSupport::DecodeWithVorbisfile(ogg));
    EXPECT_EQ(got, 20000u * 4);

    EXPECT_EQ(Glim::OggMemoryFile::Read(16, pcm.data(), nullptr), 0u);
    // These 40 bytes are only part of the wave header and hold no Ogg data.
    EXPECT_EQ(Glim::OggMemoryFile::Open(ogg.data(), 40), nullptr);
    const Bytes junk(5000, 0x55);
    EXPECT_EQ(Glim::OggMemoryFile::Open(junk.data(), junk.size()), nullptr);
}

} // namespace
