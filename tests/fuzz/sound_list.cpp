// The sound-list cache and the WAV chunk walk from raw bytes. A cache that
// parses must survive a write and a second read unchanged.

#include "storage/GroupPack.h"

#include <cstdint>
#include <vector>

using namespace Glim::GroupFileStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)CaptureSoundHeader({ data, size });

    SoundList list = ParseSoundList({ data, size });
    if (!list.ok) {
        if (!list.records.empty())
            __builtin_trap();
        return 0;
    }
    SoundList again = ParseSoundList(SerializeSoundList(list.records));
    if (!again.ok || again.records.size() != list.records.size())
        __builtin_trap();
    for (size_t i = 0; i < list.records.size(); ++i) {
        const SoundListRecord& a = list.records[i];
        const SoundListRecord& b = again.records[i];
        if (a.name != b.name || a.header != b.header || a.timeStamp != b.timeStamp)
            __builtin_trap();
    }
    return 0;
}
