/*
 * Serves parsed XML documents from a map keyed by the folded path, parsing on a miss. GetDocument
 * locks once to look up and again to insert, so two threads may parse the same file at once.
 */
#include "engine/layout/hxDocumentCache.h"

#include "platform/system/Trace.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/XmlDocument.h"

hxDocumentCache* g_pDocumentCache = nullptr;

hxDocumentCache::hxDocumentCache() = default;
hxDocumentCache::~hxDocumentCache() = default;

TiXmlDocument* hxDocumentCache::GetDocument(const std::string& path)
{
    const std::string key = Glim::GroupFileStore::NameKey(path);
    {
        std::lock_guard guard(m_Lock);
        auto it = m_Documents.find(key);
        if (it != m_Documents.end())
            return it->second.get();
    }
    auto document = std::make_unique<TiXmlDocument>();
    if (!Glim::LoadXmlDocument(*document, path)) {
        // Only a file that cannot be opened is recorded as a miss; other failures print the
        // parser's message and row.
        if (document->ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE)
            Platform::RecordMiss("document", path);
        else
            Glim::DebugPrintf("%s: %s (row %d)\n", path.c_str(), document->ErrorDesc(), document->ErrorRow());
        return nullptr;
    }
    // Another thread may have parsed the same file meanwhile: its copy stays.
    std::lock_guard guard(m_Lock);
    // When the key is already there, emplace keeps the existing document and returns it.
    return m_Documents.emplace(key, std::move(document)).first->second.get();
}

void hxDocumentCache::Evict(const std::string& path)
{
    std::lock_guard guard(m_Lock);
    auto it = m_Documents.find(Glim::GroupFileStore::NameKey(path));
    if (it != m_Documents.end())
        m_Documents.erase(it);
}
