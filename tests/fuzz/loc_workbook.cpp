// Feeds raw bytes to the localisation workbook reader and importer as a
// document parsed the way the loader parses a file. The first byte
// picks the workbook format. Checks that every row read has a key and that
// importing the same workbook adds no entry.

#include "engine/localisation/hxLocalization.h"
#include "storage/XmlDocument.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int format = 1 + data[0] % 3;
    TiXmlDocument document;
    if (!Glim::ParseXmlDocument(document, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1),
                                TIXML_DEFAULT_ENCODING, Glim::XmlWhiteSpace::Kept))
        return 0;

    hxLocalization table;
    table.m_iWorkbookFormat = format;
    table.LoadWorkbookDocument(document);
    for (const hxLocEntry& entry : table.GetEntries()) {
        if (entry[kLocKeySlot].empty())
            abort();
        (void)table.GetText(entry[kLocKeySlot], entry[kLocSectionSlot]);
    }
    const size_t count = table.GetEntries().size();
    table.ImportWorkbookDocument(document);
    if (table.GetEntries().size() != count)
        abort();
    return 0;
}
