// Checks the depth bound of the XML loader against TinyXML itself: for any
// bytes, the scan must see at least the nesting the library builds, in each
// of its encodings (the first byte picks one).

#include "storage/XmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int TreeDepth(const TiXmlNode& node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (child->ToElement())
            deepest = std::max(deepest, 1 + TreeDepth(*child));
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const TiXmlEncoding encodings[] = { TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY };
    const TiXmlEncoding encoding = encodings[data[0] % 3];
    // TinyXML reads up to the first zero byte.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));

    // Zeros behind the end keep TinyXML's UTF-8 steps inside the buffer.
    const std::string padded = text + std::string(4, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, encoding);
    const int depth = TreeDepth(document);
    if (depth > 0 && !Glim::XmlNestsDeeperThan(text, depth - 1, encoding))
        abort();
    return 0;
}
