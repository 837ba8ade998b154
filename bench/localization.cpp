// Text lookups in a table of 5,000 entries, as the game makes them every
// frame (hxGetMsg, the text labels): hits spread over the table and misses,
// beside the reference of a linear std::string equality scan over the same
// keys. A miss in a section walks the table twice (the section, then any
// section); the scan walks it once.

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/localisation/hxLocalization.h"
#include "storage/Common.h"

namespace {

constexpr int kEntries = 5000;
constexpr int kSections = 24;
constexpr int kLookupsPerIteration = 64;

std::string KeyText(int i)
{
    return Glim::FormatString("Find the %d hidden objects in the room, then press 'Continue'.", i);
}

std::string SectionOf(int i)
{
    return Glim::FormatString("screen_%02d_msg", i % kSections);
}

struct Fixture {
    Fixture()
    {
        for (int i = 0; i < kEntries; ++i) {
            hxLocEntry entry;
            entry[kLocKeySlot] = KeyText(i);
            entry[hxLocLanguageSlot(0)] = entry[kLocKeySlot];
            entry[kLocSectionSlot] = SectionOf(i);
            table.AppendEntry(entry);
            keys.push_back(entry[kLocKeySlot]);
        }
        // Hits spread evenly over the table: on average half a walk.
        for (int i = 0; i < kLookupsPerIteration; ++i) {
            const int at = (i * 7919) % kEntries;
            hits.push_back({ KeyText(at), SectionOf(at) });
            misses.push_back({ KeyText(kEntries + i), SectionOf(i) });
        }
    }
    hxLocalization table;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> hits;
    std::vector<std::pair<std::string, std::string>> misses;
};

// The reference: the first equal key, or the text itself.
std::string ScanLookup(const std::vector<std::string>& keys, const std::string& text)
{
    for (const std::string& key : keys) {
        if (key == text)
            return key;
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const Fixture f;
    Bench::Pairs pairs;
    pairs.Add("64 GetText hits in 5,000 entries", "linear std::string scan", Bench::kNoGoal,
              [&] {
                  for (const auto& [text, section] : f.hits)
                      Bench::Keep(f.table.GetText(text, section));
              },
              [&] {
                  for (const auto& hit : f.hits)
                      Bench::Keep(ScanLookup(f.keys, hit.first));
              });
    pairs.Add("64 GetText misses in 5,000 entries", "linear std::string scan", Bench::kNoGoal,
              [&] {
                  for (const auto& [text, section] : f.misses)
                      Bench::Keep(f.table.GetText(text, section));
              },
              [&] {
                  for (const auto& miss : f.misses)
                      Bench::Keep(ScanLookup(f.keys, miss.first));
              });
    return pairs.Run(argc, argv);
}
