#pragma once

// A strict XML reader for the files the program writes: libxml2, a parser of
// XML 1.0 (fifth edition) of its own, where TinyXML reads malformed UTF-8,
// characters XML cannot carry and names it should refuse without a word.
// Shared by the tests and the fuzz targets. No network, no external
// entities; only well-formedness counts (namespace prefixes are not
// checked, as "xmllint --noout" does not fail on them).

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <string>
#include <string_view>

namespace TestSupport {

// The first well-formedness error libxml2 reports for `bytes`, with its
// line, or an empty text when the document is well-formed.
inline std::string StrictXmlFault(std::string_view bytes)
{
    struct Collector {
        std::string first;
        static void Take(void* context, xmlErrorPtr error)
        {
            auto* self = static_cast<Collector*>(context);
            if (error == nullptr || error->domain == XML_FROM_NAMESPACE || error->level < XML_ERR_ERROR ||
                !self->first.empty())
                return;
            self->first = "line " + std::to_string(error->line) + ": " + (error->message ? error->message : "?");
            while (!self->first.empty() && self->first.back() == '\n')
                self->first.pop_back();
        }
    } collector;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return "no parser";
    xmlSetStructuredErrorFunc(&collector, &Collector::Take);
    xmlDocPtr document = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), "written.xml",
                                           nullptr, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    const bool wellFormed = document != nullptr && context->wellFormed != 0;
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    if (wellFormed)
        return {};
    return collector.first.empty() ? "not well-formed" : collector.first;
}

} // namespace TestSupport
