// Lookups, fonts, memory estimate and trimming of the image cache, on the
// fake loader and the fake clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/ImageCacheTestSupport.h"
#include "graphics/fonts/ImageFont.h"

namespace ImageCacheTest {
namespace ImageCacheCases {

using Names = std::vector<std::string>;

// The names of the "Unload image" trace lines, in order.
Names UnloadedNames(const std::string& trace)
{
    Names names;
    const std::string prefix = "Unload image: ";
    // Each search resumes one character past the last hit, so repeated names are kept as
    // duplicates and the order is that of the trace.
    for (size_t at = trace.find(prefix); at != std::string::npos; at = trace.find(prefix, at + 1)) {
        const size_t start = at + prefix.size();
        // The name runs up to the line's end. On a last line without a newline, find gives npos
        // and substr cuts the huge count down to what is left.
        names.push_back(trace.substr(start, trace.find('\n', start) - start));
    }
    return names;
}

using ImageCacheLookup = CacheFixture;

// An empty name is turned away before the loader and is not recorded as a miss, unlike the name of
// an absent picture.
TEST_F(ImageCacheLookup, EmptyNameLoadsNothing)
{
    EXPECT_EQ(m_cache->GetImage(""), nullptr);
    EXPECT_EQ(m_cache->GetHitMask(""), nullptr);
    EXPECT_TRUE(m_loader->loads.empty());
    EXPECT_TRUE(Platform::RecordedMisses().empty());
}

// The first two lookups load; every later spelling must come back as the same object. The fake
// loader folds case but leaves slashes as given, so "ui/title.png" can succeed only if the cache
// itself treats both separators alike.
TEST_F(ImageCacheLookup, NameIsFoundInAnyCaseAndWithoutItsExtension)
{
    m_loader->Add("ui\\title.png", 4, 4);
    m_loader->Add("ui\\logo.jpg", 2, 2);
    Glim::DDImage* title = m_cache->GetImage("UI\\Title.png");
    Glim::DDImage* logo = m_cache->GetImage("ui\\logo.jpg");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(logo, nullptr);

    for (const char* name : { "ui\\title.png", "UI\\TITLE.PNG", "ui\\title", "Ui\\Title", "ui/title.png", "UI/Title" })
        EXPECT_EQ(m_cache->GetImage(name), title) << name;
    for (const char* name : { "UI\\LOGO", "ui\\Logo.JPG", "ui/logo.jpg" })
        EXPECT_EQ(m_cache->GetImage(name), logo) << name;
    EXPECT_EQ(m_cache->GetHitMask("ui\\TITLE"), m_cache->GetHitMask("ui\\title.png"));
    // The loader notes each name as it was asked for, so two items here prove that none of the
    // other spellings, nor the mask lookups, reached it.
    EXPECT_EQ(m_loader->loads, (Names { "UI\\Title.png", "ui\\logo.jpg" }));
    EXPECT_EQ(m_cache->GetEntryCount(), 2u);
    EXPECT_TRUE(m_cache->IsCached("UI\\TITLE.PNG"));
    EXPECT_TRUE(m_cache->IsCached("ui/title.png"));
}

// A failed load leaves no entry behind, so each of the three lookups goes to the loader again and
// a picture that turns up later can still be found. Only the record of the miss is held to one per
// name, shared by image and mask lookups.
TEST_F(ImageCacheLookup, MissingPictureIsAskedForEveryTimeAndLoggedOnce)
{
    EXPECT_EQ(m_cache->GetImage("screens\\absent"), nullptr);
    EXPECT_EQ(m_cache->GetImage("screens\\absent"), nullptr);
    EXPECT_EQ(m_cache->GetHitMask("screens\\absent"), nullptr);
    EXPECT_EQ(m_loader->loads.size(), 3u);
    EXPECT_EQ(m_cache->GetEntryCount(), 0u);
    EXPECT_EQ(Platform::RecordedMisses(), Names { "image screens\\absent" });
}

// The loader is given a still picture under a video's name. A mask lookup on a new name goes to
// the loader without consulting the video factory, and the entry it makes stays a still, so
// GetVideo has nothing to return for it.
TEST_F(ImageCacheLookup, HitMaskLoadsEveryNewNameAsAStillPicture)
{
    m_loader->Add("intro.ogg", 3, 3);
    Glim::HitMask* mask = m_cache->GetHitMask("intro.ogg");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->mWidth, 3);
    EXPECT_TRUE(FakeVideo::made.empty());
    EXPECT_EQ(m_cache->GetVideo("intro.ogg"), nullptr);
}

// A font is one object per description file, whatever the letter case and
// separators its name is asked with.
TEST_F(ImageCacheLookup, FontsAreKeptOnePerFile)
{
    Glim::ImageFont* font = m_cache->GetFont("fonts\\Title.txt");
    ASSERT_NE(font, nullptr);
    for (const char* name : { "fonts\\Title.txt", "FONTS\\TITLE.TXT", "fonts/title.txt" })
        EXPECT_EQ(m_cache->GetFont(name), font) << name;
    EXPECT_NE(m_cache->GetFont("fonts\\Other.txt"), font);
    // Fonts are kept apart from pictures: two have been made by now and the entry count is still
    // zero.
    EXPECT_EQ(m_cache->GetEntryCount(), 0u);
}

// Pictures of 1024 x 1024 count 8 MB and 128 KB of mask: 21 of them make
// 170 MB, and two must go to come down to 160 MB.
class ImageCacheTrim : public CacheFixture {
protected:
    // Well above the fake loader's limit of 64 x 64 real pixels, so these pictures are only sized,
    // not filled.
    static constexpr int kSide = 1024;

    // Loads `name` at `seconds` of game time in game state `state`.
    void LoadAt(const std::string& name, int seconds, int state)
    {
        // Time is set, not advanced, counted from the fixture's own start of 5 s. Equal `seconds`
        // therefore give equal times, and a later call may also go back.
        m_clock->Set(5'000'000'000u + static_cast<uint64_t>(seconds) * 1'000'000'000u);
        // The state stays set after the call, so a test that trims from another state must set it
        // after its last load.
        m_game.state = state;
        // A name already added is left as it is, which lets a second call with the same name serve
        // as a plain lookup that renews the entry.
        if (m_loader->files.count(name) == 0)
            m_loader->Add(name, kSide, kSide);
        // A fatal assertion in a helper leaves only the helper; the calling test runs on.
        ASSERT_NE(m_cache->GetImage(name), nullptr);
    }
};

TEST_F(ImageCacheTrim, EstimateCountsPixelsMaskAndVideoBytesIn64Bits)
{
    // The mask's share is whole bytes rounded down: 15 pixels give 1 byte, 16 give 2. The two
    // pictures come to 251 bytes.
    m_loader->Add("a", 3, 5);
    m_loader->Add("b", 16, 1);
    ASSERT_NE(m_cache->GetImage("a"), nullptr);
    ASSERT_NE(m_cache->GetImage("b"), nullptr);
    // 3 * 5 * 8 + 15 / 8, 16 * 8 + 16 / 8.
    EXPECT_EQ(m_cache->GetMemoryBytes(), 120 + 1 + 128 + 2);

    // Three pictures of 2^27 pixels: 3 GB, beyond a 32-bit sum.
    m_loader->Add("huge0", 16384, 8192);
    // Each picture takes 2^27 * 8 bytes = 1024 MB and 2^27 / 8 bytes = 16 MB of mask. Three make
    // 3120 MB, or 3,271,557,120 bytes, more than a signed 32-bit number holds; the 251 bytes of
    // "a" and "b" vanish in the rounding to MB.
    m_loader->Add("huge1", 16384, 8192);
    m_loader->Add("huge2", 16384, 8192);
    for (const char* name : { "huge0", "huge1", "huge2" })
        ASSERT_NE(m_cache->GetImage(name), nullptr);
    EXPECT_EQ(m_cache->GetMemoryMB(), 3 * (1024 + 16));

    // All five were loaded in state 1 at the same instant, so after the change all may go, in name
    // order. The small ones free next to nothing, and even the last huge one alone, at 1040 MB, is
    // over the ceiling, so the cache ends up empty.
    m_game.state = 2;
    m_cache->Trim();
    EXPECT_EQ(UnloadedNames(m_trace.Text()), (Names { "a", "b", "huge0", "huge1", "huge2" }));
    EXPECT_EQ(m_cache->GetEntryCount(), 0u);
    EXPECT_EQ(m_cache->GetMemoryBytes(), 0);
}

// The total is over the 160 MB ceiling, yet entries of the current state are spared. The ceiling
// is a target for what other states left behind, not a hard limit.
TEST_F(ImageCacheTrim, NothingGoesWhileEveryEntryBelongsToTheCurrentState)
{
    for (int i = 0; i < 21; ++i)
        LoadAt("p" + std::to_string(i), i, 1);
    EXPECT_EQ(m_cache->GetMemoryMB(), 170);
    m_cache->Trim();
    EXPECT_EQ(m_cache->GetEntryCount(), 21u);
    EXPECT_TRUE(UnloadedNames(m_trace.Text()).empty());
}

// 21 pictures take 170.6 MB, 20 take 162.5 and 19 take 154.4, so each case must unload exactly
// two. What differs is which entries are passed over because they belong to the current state.
TEST_F(ImageCacheTrim, OldestOfOtherStatesGoFirstUntilTheCeiling)
{
    struct Case {
        const char* label;
        std::vector<int> statesOfTheOldest;   // game state of the first loads; the rest in state 1
        int current;
        Names unloaded;
    };
    // Loads are named in reverse time order, so name order never decides
    // except between equal times.
    const Case cases[] = {
        { "state changed", {}, 2, { "p20", "p19" } },
        { "the oldest belong to the current state", { 2, 2, 2 }, 2, { "p17", "p16" } },
        { "an old one of the current state stays", { 1, 2 }, 2, { "p20", "p18" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto loader = std::make_unique<FakeLoader>();
        // The cache owns its loader, so the pointer must follow to the new one before LoadAt uses
        // it; the old loader goes with the old cache on the next line.
        m_loader = loader.get();
        // A fresh cache for each case, since LoadAt sets the clock back to the start and entries
        // left from the case before would carry later times.
        m_cache = std::make_unique<hxImageCache>(nullptr, std::move(loader), nullptr);
        m_trace.Clear();
        for (int i = 0; i < 21; ++i) {
            // Load i gets the name p(20 - i), so the list describes p20, p19 and so on. With { 1,
            // 2 } and current state 2, p20 goes, p19 is spared and p18 is next.
            const int state = static_cast<size_t>(i) < c.statesOfTheOldest.size() ? c.statesOfTheOldest[i] : 1;
            LoadAt("p" + std::to_string(20 - i), i, state);
        }
        m_game.state = c.current;
        m_cache->Trim();
        EXPECT_EQ(UnloadedNames(m_trace.Text()), c.unloaded);
        EXPECT_LE(m_cache->GetMemoryMB(), hxImageCache::kMemoryCeilingMB);
        EXPECT_EQ(m_cache->GetEntryCount(), 19u);
    }
}

// "a", "b", "c" and "d" share the oldest time, but the lookup at second 100 moves "a" to the
// newest. Of the other three, "b" and "c" go by name although "d" was loaded before "c", and two
// are enough to get under the ceiling.
TEST_F(ImageCacheTrim, EqualTimesGoInNameOrderAndALookupRenewsAnEntry)
{
    for (const char* name : { "b", "a", "d", "c" })
        LoadAt(name, 0, 1);
    for (int i = 0; i < 17; ++i)
        LoadAt("q" + std::to_string(i), 10 + i, 1);
    LoadAt("a", 100, 1);   // used again: now the newest
    m_game.state = 2;
    m_cache->Trim();
    EXPECT_EQ(UnloadedNames(m_trace.Text()), (Names { "b", "c" }));
    EXPECT_TRUE(m_cache->IsCached("a"));
}

TEST_F(ImageCacheTrim, UnloadedNameLoadsAgainOnItsNextLookup)
{
    m_loader->Add("bg", 2, 2);
    ASSERT_NE(m_cache->GetImage("bg"), nullptr);
    // Unload finds the entry in another letter case, and the trace gives the name as "bg".
    m_cache->Unload("BG");
    EXPECT_FALSE(m_cache->IsCached("bg"));
    EXPECT_NE(m_cache->GetImage("bg"), nullptr);
    EXPECT_EQ(m_loader->loads.size(), 2u);
    // Unloading a name without an entry is harmless but still writes its trace line.
    m_cache->Unload("not-cached");
    EXPECT_EQ(UnloadedNames(m_trace.Text()), (Names { "bg", "not-cached" }));
}

} // namespace
} // namespace ImageCacheTest
