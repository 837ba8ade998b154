// Feeds raw bytes to the INI parser. The last byte, when there is one, also
// picks the interface language, which decides how UTF-16 files are narrowed.
// Checks that what the store writes reads back as what it holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "storage/IniStore.h"
#include "storage/TextConversion.h"

namespace {

Glim::IniFile Reparse(const Glim::IniFile& file)
{
    const std::string bytes = file.Serialize();
    return Glim::IniFile("fuzz.ini", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hxSetLanguage(size > 0 ? data[size - 1] % 13 : 0);
    const Glim::IniFile file("fuzz.ini", std::span(data, size));

    for (const auto& [section, keys] : file.GetSections()) {
        for (const auto& [key, value] : keys) {
            if (file.GetString(section, key, "") != value)
                abort();
            (void)file.GetInt(section, key, 0);
            (void)file.GetFloat(section, key, 0.0f);
        }
    }

    // Keys of a UTF-16 file are kept as they stand, so its first rewrite may
    // clean and merge some; from then on the written form is a fixed point.
    const Glim::IniFile once = Reparse(file);
    if (once.IsWide())
        abort();
    if (!file.IsWide() && once.GetSections() != file.GetSections())
        abort();
    const Glim::IniFile twice = Reparse(once);
    if (twice.GetSections() != once.GetSections() || twice.Serialize() != once.Serialize())
        abort();
    return 0;
}
