// Feeds raw bytes to the export scan as a source file (first byte even) or
// a trailer text file (odd). Checks that every entry the scan adds carries
// its mark and a key with no line break and no blank at either end, and
// that a second scan leaves every entry marked.

#include "engine/localisation/hxLocalization.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Scan(hxLocalization& table, bool source, std::string_view text)
{
    if (source)
        table.ScanSourceText(text, "scene");
    else
        table.ScanTextLines(text, "trailer_intro");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool source = (data[0] & 1) == 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    hxLocalization table;
    table.BeginScan();
    Scan(table, source, text);
    for (const hxLocEntry& entry : table.GetEntries()) {
        const std::string& key = entry[kLocKeySlot];
        if (key.empty() || key.front() == ' ' || key.back() == ' ' ||
            key.find_first_of("\r\n") != std::string::npos || entry[kLocScanMarkSlot] != "C")
            abort();
    }
    table.BeginScan();
    Scan(table, source, text);
    const size_t count = table.GetEntries().size();
    table.RemoveUnused();
    if (table.GetEntries().size() != count)
        abort();
    return 0;
}
