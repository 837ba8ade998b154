// Feeds raw bytes to the pack-file directory reader. A directory it accepts
// must describe bodies that lie wholly inside the bytes, behind the header.

#include "storage/PakInterface.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Glim::PakDirectory directory = Glim::ParsePakDirectory(std::span(data, size));
    if (!directory.ok) {
        if (!directory.records.empty() || directory.error.empty())
            __builtin_trap();
        return 0;
    }
    for (const Glim::PakDirectoryRecord& record : directory.records) {
        if (record.name.empty() || record.offset < Glim::kPakHeaderSize ||
            uint64_t { record.offset } + record.size > size)
            __builtin_trap();
    }
    return 0;
}
