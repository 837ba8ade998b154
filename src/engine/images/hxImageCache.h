#pragma once

// The engine's one store of loaded pictures. Widgets and game code ask it
// for images by file name on every draw; it loads each name once, keeps the
// picture with its hit mask and hands out the same image object to every
// caller. A name ending in ".ogg" or ".ivf" is a video texture: an image of
// the video's frame size into which the requested frame is decoded. Image
// fonts are kept by name beside the pictures and never unloaded.
//
// Memory: Trim, called once per frame by the game's update before drawing,
// unloads the least recently used pictures of other game states while the
// estimate (8 bytes per pixel, the hit mask's bits, the whole video file)
// is above 160 MB.
//
// Hot reload: a folder watcher reports changed files below the program
// folder on its own thread, which queues the names under the queue lock and
// tells the game about "LOC.XML" and "LOC_ENG.INI" at the top level through
// the game hooks. Trim works through the queue once 2 s have passed without
// a new change: every changed file is made known to the file store (so a
// picture added while the game runs loads at its next lookup), and the
// pixels of a changed image are read again into the same image object, so
// pictures fetched earlier in the frame stay valid.
//
// Threads: every operation belongs to the main thread. The watch thread
// touches only the queue (under m_ChangedFilesLock, the engine's only lock),
// the atomic m_LastChangeTick and the game's two atomic flags.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "engine/images/hxImageCacheVideo.h"
#include "platform/files/FolderWatcher.h"
#include "storage/GroupFileStore.h"

namespace Glim {
class DDImage;
class GlimAppBase;
class HitMask;
class ImageFont;
}
namespace ImageLib {
class Image;
}

// Where the cache gets its still pictures. The application's loader serves
// the game; tests hand in one of their own.
class hxImageLoader {
public:
    virtual ~hxImageLoader() = default;
    // A new image of the display with its alpha analysed, and its hit mask;
    // the loader tries the extensions and merges the alpha companion. Both
    // null when nothing can be read.
    virtual void LoadImageWithHitMask(const std::string& name, std::unique_ptr<Glim::DDImage>& image,
                                      std::unique_ptr<Glim::HitMask>& hitMask) = 0;
    // The file's pixels read again for a reload (extensions and alpha
    // companion as above); null when nothing can be read.
    virtual std::unique_ptr<ImageLib::Image> ReadPixels(const std::string& name) = 0;
    // An empty image of the display, for a video texture.
    virtual std::unique_ptr<Glim::DDImage> CreateImage() = 0;
};

// Reads through the application (its display and image loader). `app` is
// borrowed and may be null: images then have no display.
std::unique_ptr<hxImageLoader> hxCreateAppImageLoader(Glim::GlimAppBase* app);

struct hxImageCacheEntry {
    hxImageCacheEntry();
    ~hxImageCacheEntry();

    std::unique_ptr<Glim::DDImage> m_pImage;
    std::unique_ptr<Glim::HitMask> m_pHitMask;
    float m_fLastUseTime = 0;       // game time of the last lookup, seconds
    int m_iLastUseState = 0;        // game state of the last lookup
    std::unique_ptr<hxImageCacheVideo> m_pVideo;   // null for a still image
    int m_iCurFrame = -1;           // video frame now in m_pImage; -1 none
    hxVideoKeyParams m_KeyParams;   // of the last frame upload
    int64_t m_iCountedBytes = 0;    // what the cache's total holds of it
};

class hxImageCache {
public:
    static constexpr int kMemoryCeilingMB = 160;
    // Quiet time after the last change notification before a reload pass,
    // and the least time between two passes.
    static constexpr uint32_t kReloadDelayMs = 2000;

    // `app` borrowed (fonts report to it; may be null). Starts `watcher`
    // (may be null: no hot reload), whose changes reach the queue.
    hxImageCache(Glim::GlimAppBase* app, std::unique_ptr<hxImageLoader> loader,
                 std::unique_ptr<Platform::FolderWatcher> watcher);
    // Stops and joins the watch thread first, then frees every entry.
    ~hxImageCache();
    hxImageCache(const hxImageCache&) = delete;
    hxImageCache& operator=(const hxImageCache&) = delete;

    // The image of the name, loaded on first use; null for an empty name or
    // when nothing can be loaded (nothing is kept then). A cached name is
    // found in any letter case and with either separator, and also when
    // asked for without the ".png" or ".jpg" it was cached with. For a video
    // texture, `frame` (not -1) asks for that frame and `keyParams` (may be
    // null) chooses the upload.
    // The pointer stays valid until Trim or Unload drops the entry.
    Glim::DDImage* GetImage(std::string_view name, int frame = -1, hxVideoKeyParams* keyParams = nullptr);
    // The hit mask of the name's picture, loaded like a still image on first
    // use; null when nothing can be loaded.
    Glim::HitMask* GetHitMask(std::string_view name);
    // The image font of that description file, made on first use (another
    // spelling of the file is the same font); null for an empty name only.
    Glim::ImageFont* GetFont(const std::string& name);
    // The controller of a cached video texture, looked up lower-cased with
    // no extension tried; null otherwise. Neither loads nor stamps.
    hxImageCacheVideo* GetVideo(std::string_view name);
    // Video frame requests that ended without the frame asked for; only
    // grows. The bitmap widget repeats a request while it changes.
    int GetIncompleteRequestCount() const { return m_iIncompleteRequests; }

    // Once per frame: works through the changed-file queue (when due), then
    // unloads least recently used entries not used in the current game
    // state while the estimate is above the ceiling.
    void Trim();
    // The estimate of every entry, in bytes and in whole MB.
    int64_t GetMemoryBytes() const;
    int GetMemoryMB() const;
    // Destroys the entry of the (lower-cased) name, if any, with a trace line.
    void Unload(std::string_view name);

    size_t GetEntryCount() const { return m_Images.size(); }
    bool IsCached(std::string_view name) const;

private:
    using EntryMap = std::map<std::string, std::unique_ptr<hxImageCacheEntry>, std::less<>>;

    // Lower-cases into m_sKey and finds it, then with ".png", then ".jpg".
    EntryMap::iterator Find(std::string_view name);
    hxImageCacheEntry* Lookup(std::string_view name, bool video, int frame, hxVideoKeyParams* keyParams);
    void Stamp(hxImageCacheEntry& entry) const;
    void RequestFrame(hxImageCacheEntry& entry, int frame, hxVideoKeyParams* keyParams);
    void CreateVideoEntry(std::string_view name, hxImageCacheEntry& entry, int frame, hxVideoKeyParams* keyParams);
    static int64_t EntryBytes(const hxImageCacheEntry& entry);
    // Brings the total up to the entry's size now; the cache calls it
    // wherever an entry's pictures may have changed (made, looked up,
    // reloaded), so that the per-frame trim reads one number.
    void Recount(hxImageCacheEntry& entry);

    // Hot reload.
    void OnFolderChange(const Platform::FolderChange& change);
    void ProcessChanges();
    void Reload(const std::string& key, hxImageCacheEntry& entry);

    Glim::GlimAppBase* m_pApp;
    std::unique_ptr<hxImageLoader> m_pLoader;
    // Name in the store's folding, lower-cased (GroupFileStore::NameKey but
    // lower case) -> entry, byte order.
    EntryMap m_Images;
    // By description file, under the spelling first asked for.
    std::map<std::string, std::unique_ptr<Glim::ImageFont>, Glim::GroupFileStore::NameKeyLess> m_Fonts;
    int m_iIncompleteRequests = 0;
    int64_t m_iTotalBytes = 0;   // EntryBytes of every entry, as last counted
    std::string m_sKey;   // lookup scratch, keeps its capacity

    // Shared with the watch thread. Upper-case names relative to the
    // program folder, and the overflow's "reload everything" marker.
    std::mutex m_ChangedFilesLock;
    std::set<std::string> m_ChangedFiles;
    bool m_bReloadAll = false;
    // Tick count (ms) of the last change notification or reload pass.
    std::atomic<uint32_t> m_LastChangeTick;

    // Last: stopped first by the destructor.
    std::unique_ptr<Platform::FolderWatcher> m_pWatcher;
};

// The engine's cache, made by hxInitEngine; null before and after.
extern hxImageCache* g_pImageCache;

// GetImage (still image) and GetFont of the engine's cache; null while there
// is no cache.
Glim::DDImage* hxCachedImage(std::string_view name);
Glim::ImageFont* hxCachedFont(const std::string& name);
