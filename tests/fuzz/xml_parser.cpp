// Feeds raw bytes to the XML reader as a whole document and reads every
// element, also past errors (the reader goes on behind an error).

#include "storage/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Glim::XmlParser parser;
    parser.AllowComments(size > 0 && (data[0] & 1) != 0);
    parser.OpenBuffer(std::string_view(reinterpret_cast<const char*>(data), size));

    // Every call takes at least one character, so this many calls reach the
    // end of any document; the bound only guards against a reader that
    // stops making progress. Past the end every call fails at once, so a
    // long run of failures ends the input.
    const size_t maxCalls = 4 * size + 16;
    int failuresInARow = 0;
    Glim::XmlElement element;
    for (size_t call = 0; call < maxCalls && failuresInARow < 64; ++call) {
        if (!parser.NextElement(element)) {
            if (!parser.HasFailed())
                break;
            ++failuresInARow;
            continue;
        }
        failuresInARow = 0;
        Glim::XmlElement copy = element;
        for (const auto& entry : copy.m_AttributeOrder)
            (void)entry->second.size();
    }
    return 0;
}
