// Pack directories from raw bytes. Each input is parsed twice: as it stands,
// and with its directory scrambled first, so that mutations reach the plain
// directory records instead of bytes the scramble turns into noise.

#include "storage/GroupPack.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Glim::GroupFileStore;

namespace {

void Check(const GroupDirectory& directory, uint64_t packLength)
{
    if (directory.status != PackStatus::Ok) {
        if (!directory.records.empty())
            __builtin_trap();
        return;
    }
    for (const DirectoryRecord& record : directory.records) {
        if (!IsValidStoreName(record.name) || uint64_t { record.offset } + record.size > packLength)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(ParseGroupPack({ data, size }), size);

    if (size >= kGroupHeaderSize) {
        std::vector<uint8_t> pack(data, data + size);
        uint32_t directoryLength = 0;
        std::memcpy(&directoryLength, pack.data() + 12, 4);   // the fuzzer runs on little-endian hosts
        size_t scrambled = std::min<size_t>(directoryLength, size - kGroupHeaderSize);
        ScrambleDirectory(size, { pack.data() + kGroupHeaderSize, scrambled });
        Check(ParseGroupPack(pack), size);
    }
    return 0;
}
