/*
 * Parses a document file on its first request and hands out the same parse until the path is
 * evicted. A failed parse is reported and dropped before it reaches the map, so the next request
 * tries the file again.
 */
#include "engine/hxDocumentCache.h"

#include "platform/Trace.h"
#include "storage/Common.h"
#include "storage/XmlDocument.h"

hxDocumentCache* g_pDocumentCache = nullptr;

hxDocumentCache::hxDocumentCache() = default;
hxDocumentCache::~hxDocumentCache() = default;

TiXmlDocument* hxDocumentCache::GetDocument(const std::string& path)
{
    auto it = m_Documents.find(path);
    if (it != m_Documents.end())
        return it->second.get();
    auto document = std::make_unique<TiXmlDocument>();
    if (!Glim::LoadXmlDocument(*document, path)) {
        // A file that cannot be opened counts as a miss; other failures are printed with their
        // row.
        if (document->ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE)
            Platform::RecordMiss("document", path);
        else
            Glim::DebugPrintf("%s: %s (row %d)\n", path.c_str(), document->ErrorDesc(), document->ErrorRow());
        return nullptr;
    }
    return m_Documents.emplace(path, std::move(document)).first->second.get();
}

void hxDocumentCache::Evict(const std::string& path)
{
    auto it = m_Documents.find(path);
    if (it != m_Documents.end())
        m_Documents.erase(it);
}
