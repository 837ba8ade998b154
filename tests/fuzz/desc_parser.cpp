// Feeds raw bytes to the description reader as a whole file. The handler
// stores defines the way a description reader does and puts every parameter
// through every conversion, so defines that refer to defines are exercised.

#include "storage/DescParser.h"
#include "storage/StringUtil.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

class FuzzParser : public Glim::DescParser {
public:
    bool HandleCommand(Glim::ListDataElement& params) override
    {
        (void)ElementToString(params);
        for (size_t i = 1; i < params.m_Elements.size(); ++i) {
            const Glim::DataElement& element = *params.m_Elements[i];
            std::string text;
            std::vector<std::string> strings;
            std::vector<int> ints;
            std::vector<double> doubles;
            Glim::ListDataElement list;
            (void)GetString(element, text);
            (void)GetStringVector(element, strings);
            (void)GetIntVector(element, ints);
            (void)GetDoubleVector(element, doubles);
            (void)GetList(element, list);
        }

        const auto& word = static_cast<const Glim::SingleDataElement&>(*params.m_Elements[0]);
        if (params.m_Elements.size() == 3 && !params.m_Elements[1]->m_bIsList) {
            const auto& name = static_cast<const Glim::SingleDataElement&>(*params.m_Elements[1]);
            const Glim::DataElement& value = *params.m_Elements[2];
            std::unique_ptr<Glim::DataElement> stored;
            if (value.m_bIsList) {
                auto resolved = std::make_unique<Glim::ListDataElement>();
                if (!ResolveList(static_cast<const Glim::ListDataElement&>(value), *resolved))
                    return false;
                stored = std::move(resolved);
            } else if (Glim::DataElement* existing =
                           FindDefine(static_cast<const Glim::SingleDataElement&>(value).m_sValue)) {
                stored = CopyElement(*existing);
                if (!stored)
                    return false;
            } else {
                stored = value.Duplicate();
            }
            m_DefineMap[Glim::StringToUpper(name.m_sValue)] = std::move(stored);
        }
        return word.m_sValue != "Stop";
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzParser parser;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)parser.LoadFromMemory(bytes);
    // A second file on the same parser starts afresh and keeps the defines.
    (void)parser.LoadFromMemory(bytes.substr(size / 2));
    return 0;
}
