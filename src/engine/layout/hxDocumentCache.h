#pragma once

// The parsed layout and animation documents, by file path as the file store
// compares names (Glim::GroupFileStore::NameKey: any letter case, '/' or '\'
// between folders), so that entering a scene again only creates widgets. A
// file that cannot be read or parsed is not cached: a file that appears
// later loads. Made by hxInitEngine, destroyed by hxShutdownEngine.
//
// Ownership: the cache owns its documents. A pointer it hands out stays
// valid until the path is evicted or the cache is destroyed.
// Thread: any. The main menu's preload thread fills the cache while the
// main thread may load a cursor or hover animation on first use; a lock
// guards the map, the parse runs outside it and the first insert of a path
// wins. Evict belongs to the main thread while no other thread holds the
// document it drops.

#include <map>
#include <mutex>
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
    std::mutex m_Lock;   // guards m_Documents, never held while parsing
    std::map<std::string, std::unique_ptr<TiXmlDocument>, std::less<>> m_Documents;
};

extern hxDocumentCache* g_pDocumentCache;
