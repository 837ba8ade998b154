#pragma once

// The parsed layout and animation documents, by file path exactly as given
// (case-sensitive), so that entering a scene again only creates widgets. A
// file that cannot be read or parsed is not cached: a file that appears
// later loads. Made by hxInitEngine, destroyed by hxShutdownEngine.
//
// Ownership: the cache owns its documents. A pointer it hands out stays
// valid until the path is evicted or the cache is destroyed.
// Thread: main thread.

#include <map>
#include <memory>
#include <string>

class TiXmlDocument;

class hxDocumentCache {
public:
    hxDocumentCache();
    ~hxDocumentCache();
    hxDocumentCache(const hxDocumentCache&) = delete;
    hxDocumentCache& operator=(const hxDocumentCache&) = delete;

    // The cached parse of `path`, parsing the file on the first request;
    // null when the file cannot be read or parsed (nothing is cached then).
    TiXmlDocument* GetDocument(const std::string& path);
    // Drops the parse of `path`, so that the next request reads the file
    // again (a file changed on disk). Nothing when it is not cached.
    void Evict(const std::string& path);

private:
    std::map<std::string, std::unique_ptr<TiXmlDocument>, std::less<>> m_Documents;
};

extern hxDocumentCache* g_pDocumentCache;
