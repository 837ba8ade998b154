/*
 * Keeps pictures, hit masks and videos under folded names, loading them on first lookup and
 * counting their bytes. Lookup is the common path: it finds or loads the entry, brings a video to
 * the wanted frame, stamps the use and updates the running total. Trim applies queued file
 * changes, then unloads the longest unused entries of other game states while the total is over
 * the ceiling. The folder-watch thread only queues names and marks flags; ProcessChanges later
 * takes the queue over, registers the files with the store and reloads matching pictures in place.
 */
#include "engine/images/hxImageCache.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>
#include <vector>

#include "engine/hxEngine.h"
#include "engine/core/hxHelpers.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDImage.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/Transform.h"
#include "platform/AsciiText.h"
#include "platform/system/Clock.h"
#include "platform/files/FolderWatcher.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"

hxImageCache* g_pImageCache = nullptr;

Glim::DDImage* hxCachedImage(std::string_view name)
{
    return g_pImageCache != nullptr ? g_pImageCache->GetImage(name) : nullptr;
}

Glim::ImageFont* hxCachedFont(const std::string& name)
{
    return g_pImageCache != nullptr ? g_pImageCache->GetFont(name) : nullptr;
}

namespace {

hxVideoFactory g_videoFactory = nullptr;

constexpr int64_t kBytesPerMB = 1048576;

// The key of a name: lower case, folded as the store folds names, so that a
// plain byte compare finds one file under any spelling (lookups run on
// every draw).
void AssignLower(std::string& out, std::string_view name)
{
    // Assigning into the caller's string reuses its capacity, so repeated lookups through m_sKey
    // seldom allocate.
    out.assign(name);
    for (char& c : out)
        c = Platform::AsciiLower(Glim::GroupFileStore::FoldNameChar(c));
}

// A read-only stream over a file of the store (loose, packed or kept in
// memory), so that videos open wherever the store finds them.
class StoreStreamBuf final : public std::streambuf {
public:
    explicit StoreStreamBuf(Glim::GroupFileStore::HandlePtr handle) : m_handle(std::move(handle)) {}

protected:
    int_type underflow() override
    {
        // Reads only when the buffer is used up. On the first call the get pointers are all null
        // and compare equal, so it reads at once.
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const size_t count = Glim::GroupFileStore::Read(m_buffer.data(), m_handle.get(), m_buffer.size());
        if (count == 0)
            return traits_type::eof();
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + count);
        return traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
    {
        if ((which & std::ios_base::in) == 0)
            return pos_type(off_type(-1));
        // The handle stands past the bytes still buffered.
        const int64_t current =
            static_cast<int64_t>(Glim::GroupFileStore::Tell(m_handle.get())) - (egptr() - gptr());
        const int64_t size = Glim::GroupFileStore::Size(m_handle.get());
        // Example: with the handle at 65536 and 65436 bytes still unread, the reader stands at
        // 100, and a seek of 50 from the current place gives 150.
        int64_t target = offset;
        if (direction == std::ios_base::cur)
            target = current + offset;
        else if (direction == std::ios_base::end)
            target = size + offset;
        // A seek to exactly the size is allowed, and the next read then reports the end. A target
        // outside the file fails without moving the handle.
        if (target < 0 || target > size)
            return pos_type(off_type(-1));
        // This also answers tellg, which seeks by zero from the current place, without throwing
        // the buffered bytes away.
        if (target == current)
            return pos_type(target);
        Glim::GroupFileStore::Seek(m_handle.get(), target, 0);
        // Empties the get area, so that the next read goes through underflow and fetches from the
        // new place.
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    Glim::GroupFileStore::HandlePtr m_handle;
    std::vector<char> m_buffer = std::vector<char>(64 * 1024);
};

class StoreStream final : public std::istream {
public:
    explicit StoreStream(Glim::GroupFileStore::HandlePtr handle) : std::istream(nullptr), m_buffer(std::move(handle))
    {
        // The base class is built before m_buffer exists, so it starts with a null buffer, which
        // sets badbit. Setting the real buffer here also clears that state; without it every read
        // would fail.
        rdbuf(&m_buffer);
    }

private:
    StoreStreamBuf m_buffer;
};

class AppImageLoader final : public hxImageLoader {
public:
    explicit AppImageLoader(Glim::GlimAppBase* app) : m_pApp(app) {}

    void LoadImageWithHitMask(const std::string& name, std::unique_ptr<Glim::DDImage>& image,
                              std::unique_ptr<Glim::HitMask>& hitMask) override
    {
        // Both results are emptied first, so without an application the caller sees a failed load
        // and not an earlier picture.
        image.reset();
        hitMask.reset();
        if (m_pApp != nullptr)
            m_pApp->LoadImageWithHitMask(name, image, hitMask);
    }
    std::unique_ptr<ImageLib::Image> ReadPixels(const std::string& name) override
    {
        return ImageLib::GetImage(name, true);
    }
    std::unique_ptr<Glim::DDImage> CreateImage() override
    {
        return std::make_unique<Glim::DDImage>(m_pApp != nullptr ? m_pApp->GetDDInterface() : nullptr);
    }

private:
    Glim::GlimAppBase* m_pApp;
};

// The queued name is the entry's own name, or that name followed by "." and
// an extension (no further '.' or folder).
bool ChangedNameMatches(std::string_view entryUpper, std::string_view changed)
{
    // Example: the entry "PICS\A" accepts "PICS\A" and "PICS\A.PNG", but not "PICS\AB.PNG",
    // "PICS\A.B.PNG" or "PICS\A.", which has no extension after the dot.
    if (changed.size() < entryUpper.size() || changed.compare(0, entryUpper.size(), entryUpper) != 0)
        return false;
    if (changed.size() == entryUpper.size())
        return true;
    std::string_view rest = changed.substr(entryUpper.size());
    return rest.size() > 1 && rest[0] == '.' && rest.find_first_of(".\\", 1) == std::string_view::npos;
}

} // namespace

bool hxSameKeyParams(const hxVideoKeyParams& a, const hxVideoKeyParams& b)
{
    // The floats are compared by their bytes, so a NaN equals the same NaN and does not force a
    // new frame on each request; 0.0 and -0.0 count as different.
    return a.m_iKeyR == b.m_iKeyR && a.m_iKeyG == b.m_iKeyG && a.m_iKeyB == b.m_iKeyB && a.m_iKeyA == b.m_iKeyA &&
        std::memcmp(&a.m_fThreshold, &b.m_fThreshold, sizeof(float)) == 0 &&
        std::memcmp(&a.m_fAlphaAdjust, &b.m_fAlphaAdjust, sizeof(float)) == 0;
}

void hxSetVideoFactory(hxVideoFactory factory)
{
    g_videoFactory = factory;
}

hxVideoFactory hxGetVideoFactory()
{
    return g_videoFactory;
}

std::unique_ptr<hxImageLoader> hxCreateAppImageLoader(Glim::GlimAppBase* app)
{
    return std::make_unique<AppImageLoader>(app);
}

hxImageCacheEntry::hxImageCacheEntry() = default;
hxImageCacheEntry::~hxImageCacheEntry() = default;

hxImageCache::hxImageCache(Glim::GlimAppBase* app, std::unique_ptr<hxImageLoader> loader,
                           std::unique_ptr<Platform::FolderWatcher> watcher)
    : m_pApp(app), m_pLoader(std::move(loader)), m_LastChangeTick(Platform::TickCount()),
      m_pWatcher(std::move(watcher))
{
    // Started in the body, when the members are built, because the callback may use the change
    // queue and its lock from the watch thread at once.
    if (m_pWatcher && !m_pWatcher->Start([this](const Platform::FolderChange& change) { OnFolderChange(change); }))
        Glim::DebugPrintf("Image cache: the program folder is not watched; changed images are not reloaded\n");
}

hxImageCache::~hxImageCache()
{
    // Stopped before the members are destroyed: a callback still running would use the queue and
    // its lock.
    if (m_pWatcher)
        m_pWatcher->Stop();
}

// ---------------------------------------------------------------------------
// Lookups

hxImageCache::EntryMap::iterator hxImageCache::Find(std::string_view name)
{
    // Tries the bare name, then the name with ".png", then with ".jpg", so "a" finds an entry
    // stored as "a.png". Only the cache is searched here, not the disk. The extension is cut off
    // again at the end, since Lookup stores a new entry under the bare key.
    AssignLower(m_sKey, name);
    auto found = m_Images.find(m_sKey);
    if (found != m_Images.end())
        return found;
    const size_t length = m_sKey.size();
    m_sKey += ".png";
    found = m_Images.find(m_sKey);
    if (found == m_Images.end()) {
        m_sKey.replace(length, 4, ".jpg");
        found = m_Images.find(m_sKey);
    }
    m_sKey.resize(length);
    return found;
}

void hxImageCache::Stamp(hxImageCacheEntry& entry) const
{
    entry.m_fLastUseTime = static_cast<float>(hxGameTime());
    hxGameHooks* game = hxGetGameHooks();
    entry.m_iLastUseState = game != nullptr ? game->GetGameState() : 0;
}

void hxImageCache::RequestFrame(hxImageCacheEntry& entry, int frame, hxVideoKeyParams* keyParams)
{
    // An end of -1 sets no bound. Otherwise a request past the end is held to the last frame: with
    // an end of 120, frame 200 becomes 119.
    const int end = entry.m_pVideo->GetEndFrame();
    if (end != -1 && frame >= end)
        frame = end - 1;

    // The decoder is asked only when something differs from what the picture shows. For a picture
    // with transparency that is the frame or the key parameters, and null parameters count as
    // different; for one without, any parameters passed in force a request.
    bool changed = entry.m_iCurFrame != frame;
    if (entry.m_pImage->mHasTransparency)
        changed = changed || keyParams == nullptr || !hxSameKeyParams(*keyParams, entry.m_KeyParams);
    else
        changed = changed || keyParams != nullptr;
    if (!changed)
        return;

    // Starts as the wanted frame, so it has a sensible value even if GetFrame does not write it.
    int out = frame;
    const int result = entry.m_pVideo->GetFrame(frame, entry.m_pImage.get(), keyParams, &out);
    // A result of 1 means the wanted frame is in the picture. Otherwise the entry notes the frame
    // reported in out, so a repeated request asks the decoder again while the two differ. A result
    // of 0 or a reported frame of -1 counts as incomplete.
    if (result == 1) {
        entry.m_iCurFrame = frame;
    } else {
        entry.m_iCurFrame = out;
        if (result == 0 || out == -1)
            ++m_iIncompleteRequests;
    }
    // Kept whatever the result was, so the next comparison is with the parameters last asked for.
    // A request with null leaves the earlier ones in place.
    if (keyParams != nullptr)
        entry.m_KeyParams = *keyParams;
}

// Fills the entry only after the store, the factory, the size check and the image creation have
// all succeeded. Each early return leaves m_pImage null, which Lookup records as a missing video.
void hxImageCache::CreateVideoEntry(std::string_view name, hxImageCacheEntry& entry, int frame,
                                    hxVideoKeyParams* keyParams)
{
    hxVideoFactory factory = hxGetVideoFactory();
    if (factory == nullptr)
        return;
    std::string fileName(name);
    int index = Glim::GroupFileStore::FindEntry(fileName);
    // Lookup comes here only for names that end in ".ogg" or ".ivf", so cutting four characters
    // stays in range: "intro.ogg" is tried again as "intro.IVF".
    if (index < 0) {
        // An ".ogg" name may stand for the VP8 copy of the same video.
        fileName.replace(fileName.size() - 4, 4, ".IVF");
        index = Glim::GroupFileStore::FindEntry(fileName);
        if (index < 0)
            return;
    }
    hxSetUserCharLocale();

    const Glim::GroupFileStore::Entry* record = Glim::GroupFileStore::GetEntry(index);
    // A null record counts as not held in memory.
    const bool inMemory = record != nullptr && record->memoryCopy != nullptr;
    Glim::GroupFileStore::HandlePtr handle = Glim::GroupFileStore::Open(fileName);
    if (!handle)
        return;

    std::unique_ptr<hxImageCacheVideo> video;
    try {
        // The factory takes over the stream, and with it the file handle. It is given the name as
        // requested, even when the ".IVF" file was the one opened.
        video = factory(std::make_unique<StoreStream>(std::move(handle)), std::string(name), inMemory);
    } catch (...) {
        // The decoder's message is not shown: the video counts as missing.
        return;
    }
    if (!video)
        return;
    const int width = video->GetWidth();
    const int height = video->GetHeight();
    // The size comes from the video file and decides how large the pixel buffer below becomes, so
    // it is checked before anything is allocated from it.
    if (!ImageLib::IsValidImageSize(width, height))
        return;

    std::unique_ptr<Glim::DDImage> image = m_pLoader->CreateImage();
    if (!image)
        return;
    image->mFilePath = std::string(name);
    image->SetAlphaFlags(keyParams != nullptr, false);
    // The picture starts as opaque white, which is what a first lookup with frame -1 shows until a
    // frame is requested.
    const std::vector<uint32_t> white(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFFFu);
    image->CopyPixelsFrom(white.data(), width, height, true);

    entry.m_pImage = std::move(image);
    entry.m_pVideo = std::move(video);
    // No frame from 0 up equals -1, so the first such request is seen as a change and reaches the
    // decoder.
    entry.m_iCurFrame = -1;
    if (frame != -1)
        RequestFrame(entry, frame, keyParams);
    entry.m_pHitMask = Glim::HitMask::HitMaskFull(entry.m_pImage->mWidth, entry.m_pImage->mHeight);
}

hxImageCacheEntry* hxImageCache::Lookup(std::string_view name, bool video, int frame, hxVideoKeyParams* keyParams)
{
    if (name.empty())
        return nullptr;
    auto found = Find(name);
    if (found != m_Images.end()) {
        hxImageCacheEntry& entry = *found->second;
        Stamp(entry);
        // A frame of -1, or a lookup that does not ask for video, leaves the frame now shown
        // alone.
        if (video && entry.m_pVideo && frame != -1 && entry.m_pImage)
            RequestFrame(entry, frame, keyParams);
        // Counted again on each hit, so that a size that has changed since, such as a video's data
        // size after decoding, enters the total.
        Recount(entry);
        return &entry;
    }

    // m_sKey holds the lower-cased name (Find restores it).
    std::string key = m_sKey;
    // The entry stays local until its picture is there. A failed load is therefore not cached, and
    // a later lookup of the name tries again.
    auto entry = std::make_unique<hxImageCacheEntry>();
    if (video && (hxEndsWith(key.c_str(), ".ogg") || hxEndsWith(key.c_str(), ".ivf"))) {
        CreateVideoEntry(name, *entry, frame, keyParams);
        if (!entry->m_pImage) {
            Platform::RecordMiss("video", name);
            return nullptr;
        }
    } else {
        m_pLoader->LoadImageWithHitMask(std::string(name), entry->m_pImage, entry->m_pHitMask);
        if (!entry->m_pImage) {
            Platform::RecordMiss("image", name);
            return nullptr;
        }
    }
    Stamp(*entry);
    Recount(*entry);
    // Taken before the move below. Only the owning pointer moves into the map, the entry itself
    // stays where it is, so this pointer and the pictures handed out remain valid until the entry
    // is unloaded.
    hxImageCacheEntry* result = entry.get();
    m_Images.emplace(std::move(key), std::move(entry));
    return result;
}

Glim::DDImage* hxImageCache::GetImage(std::string_view name, int frame, hxVideoKeyParams* keyParams)
{
    hxImageCacheEntry* entry = Lookup(name, true, frame, keyParams);
    return entry != nullptr ? entry->m_pImage.get() : nullptr;
}

Glim::HitMask* hxImageCache::GetHitMask(std::string_view name)
{
    hxImageCacheEntry* entry = Lookup(name, false, -1, nullptr);
    return entry != nullptr ? entry->m_pHitMask.get() : nullptr;
}

Glim::ImageFont* hxImageCache::GetFont(const std::string& name)
{
    // No name is no font, as no name is no image: a description file of no
    // name would only fail to load and raise its error box.
    if (name.empty())
        return nullptr;
    // Fonts are looked up by the name as given, without the folding that picture names get. They
    // are not part of the byte total, and Trim does not unload them.
    auto found = m_Fonts.find(name);
    if (found == m_Fonts.end())
        found = m_Fonts.emplace(name, std::make_unique<Glim::ImageFont>(name, m_pApp)).first;
    return found->second.get();
}

hxImageCacheVideo* hxImageCache::GetVideo(std::string_view name)
{
    // Only looks: it loads nothing, tries no other extension and does not stamp the entry, so
    // asking for a video does not protect it from Trim.
    AssignLower(m_sKey, name);
    auto found = m_Images.find(m_sKey);
    return found != m_Images.end() ? found->second->m_pVideo.get() : nullptr;
}

bool hxImageCache::IsCached(std::string_view name) const
{
    // Compares the full key only. With "a.png" cached, "a" is reported as not cached, although
    // GetImage would find it through Find.
    std::string key;
    AssignLower(key, name);
    return m_Images.find(key) != m_Images.end();
}

// ---------------------------------------------------------------------------
// Memory

int64_t hxImageCache::EntryBytes(const hxImageCacheEntry& entry)
{
    // Counts eight bytes for each pixel of the picture and one bit for each pixel of the mask: 800
    // by 600 gives 3840000 and 60000, together 3900000. Starting each product as int64_t keeps
    // large sizes from overflowing an int.
    int64_t bytes = 0;
    if (entry.m_pImage)
        bytes += int64_t { entry.m_pImage->mWidth } * entry.m_pImage->mHeight * 8;
    if (entry.m_pHitMask)
        bytes += int64_t { entry.m_pHitMask->mWidth } * entry.m_pHitMask->mHeight / 8;
    // A negative data size counts as zero, so it cannot lower the total.
    if (entry.m_pVideo)
        bytes += std::max<int64_t>(entry.m_pVideo->GetDataSize(), 0);
    return bytes;
}

void hxImageCache::Recount(hxImageCacheEntry& entry)
{
    // Adds only the difference from the entry's last count, so counting again never counts twice:
    // an entry going from 1000 to 1500 bytes adds 500.
    const int64_t bytes = EntryBytes(entry);
    m_iTotalBytes += bytes - entry.m_iCountedBytes;
    entry.m_iCountedBytes = bytes;
}

int64_t hxImageCache::GetMemoryBytes() const
{
    return m_iTotalBytes;
}

int hxImageCache::GetMemoryMB() const
{
    return static_cast<int>(GetMemoryBytes() / kBytesPerMB);
}

void hxImageCache::Trim()
{
    // Changes are applied first, because a reloaded picture may have a new size and so alter the
    // total.
    ProcessChanges();

    int64_t total = GetMemoryBytes();
    // Whole megabytes are compared, so unloading starts only when the total is at least one full
    // megabyte above the ceiling.
    if (total / kBytesPerMB <= kMemoryCeilingMB)
        return;

    // Unloading changes no other entry's stamp, so taking the candidates
    // oldest first (name order among equal times) unloads the same entries
    // as picking the oldest again after every unload.
    hxGameHooks* game = hxGetGameHooks();
    // The same fallback as in Stamp: entries stamped while no hooks were set have state 0, match
    // this one and are spared.
    const int state = game != nullptr ? game->GetGameState() : 0;
    struct Candidate {
        float time;
        const std::string* name;
        int64_t bytes;
    };
    std::vector<Candidate> candidates;
    for (const auto& [name, entry] : m_Images) {
        // Entries last used in the current game state are spared, even if that leaves the total
        // over the ceiling. A use time of 1e10 or more also keeps an entry loaded.
        if (entry->m_iLastUseState != state && entry->m_fLastUseTime < 1e10f)
            candidates.push_back({ entry->m_fLastUseTime, &name, entry->m_iCountedBytes });
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.time < b.time; });
    for (const Candidate& candidate : candidates) {
        if (total / kBytesPerMB <= kMemoryCeilingMB)
            break;
        // Stays in step with m_iTotalBytes: Unload subtracts the same counted bytes, and nothing
        // is recounted during this loop.
        total -= candidate.bytes;
        // Unload erases the key the candidate points at; copy it first.
        Unload(std::string(*candidate.name));
    }
}

void hxImageCache::Unload(std::string_view name)
{
    std::string key;
    AssignLower(key, name);
    Glim::DebugPrintf("Unload image: %s\n", key.c_str());
    auto found = m_Images.find(key);
    if (found == m_Images.end())
        return;
    hxImageCacheEntry& entry = *found->second;
    // Takes off the bytes last counted, not the present size, so exactly what Recount added for
    // this entry leaves the total.
    m_iTotalBytes -= entry.m_iCountedBytes;
    // Image, mask and video pointers handed out for this entry end here; a caller must look the
    // name up again.
    entry.m_pImage.reset();
    entry.m_pHitMask.reset();
    entry.m_pVideo.reset();
    m_Images.erase(found);
}

// ---------------------------------------------------------------------------
// Hot reload

void hxImageCache::OnFolderChange(const Platform::FolderChange& change)
{
    // Watch thread.
    hxGameHooks* game = hxGetGameHooks();
    if (game != nullptr) {
        // After an overflow the names of the changed files may be lost, so both localisation files
        // are taken as changed, and below all pictures are marked for reload.
        if (change.overflow || change.name == "LOC.XML")
            game->MarkLocXmlChanged();
        if (change.overflow || change.name == "LOC_ENG.INI")
            game->MarkLocIniChanged();
    }
    // Each change restarts the delay that ProcessChanges waits for, so a file written in several
    // quick steps is read after the last of them.
    m_LastChangeTick.store(Platform::TickCount(), std::memory_order_release);
    std::lock_guard lock(m_ChangedFilesLock);
    if (change.overflow)
        m_bReloadAll = true;
    else
        m_ChangedFiles.insert(change.name);
}

void hxImageCache::ProcessChanges()
{
    // The store's table must not change while the preload thread walks it:
    // the changes wait, kept, until the preload has ended.
    if (hxIsStorePreloadRunning())
        return;
    // The unsigned difference stays right when the tick count wraps: from 4294967290 to 10 it is
    // 16.
    const uint32_t now = Platform::TickCount();
    if (now - m_LastChangeTick.load(std::memory_order_acquire) < kReloadDelayMs)
        return;
    // Restarting the delay here also spaces out the checks, so calls in between return before they
    // take the lock.
    m_LastChangeTick.store(now, std::memory_order_release);

    // The queue is swapped out under the lock and worked through after it, so the watch thread
    // does not wait while pictures load. Changes that arrive meanwhile go into the emptied queue
    // for a later call.
    std::set<std::string> changed;
    bool reloadAll = false;
    {
        std::lock_guard lock(m_ChangedFilesLock);
        changed.swap(m_ChangedFiles);
        std::swap(reloadAll, m_bReloadAll);
    }
    if (changed.empty() && !reloadAll)
        return;

    // The store learns the new size (or the new file) before it is read.
    std::set<std::string> registered;
    std::string upper;
    for (auto& [key, entry] : m_Images) {
        // Videos are not reloaded, and Reload needs an existing picture to write into.
        if (entry->m_pVideo || !entry->m_pImage)
            continue;
        // Queued names are in the store's form.
        upper = Glim::GroupFileStore::NameKey(key);
        bool matched = reloadAll;
        // The set is sorted, so the names that begin with this key lie together from lower_bound
        // on. For the key "A" the loop visits "A", "A.PNG" and "AB.PNG", and ChangedNameMatches
        // turns the last one away.
        for (auto it = changed.lower_bound(upper); it != changed.end() && it->compare(0, upper.size(), upper) == 0;
             ++it) {
            if (ChangedNameMatches(upper, *it)) {
                matched = true;
                // Two entries, such as "a" and "a.png", can match the same file; insert reports
                // true only the first time, so the file is registered once.
                if (registered.insert(*it).second)
                    Glim::GroupFileStore::RegisterFile(*it);
            }
        }
        if (matched)
            Reload(key, *entry);
    }
    // Every other changed file too: a picture added while the game runs, or
    // one missing until now, is found by the next lookup of its name.
    for (const std::string& name : changed) {
        if (registered.insert(name).second)
            Glim::GroupFileStore::RegisterFile(name);
    }
    // Any picture on the screen may have changed, or come to be.
    if (m_pApp != nullptr && m_pApp->GetWidgetManager() != nullptr)
        m_pApp->GetWidgetManager()->MarkEverythingDirty();
}

void hxImageCache::Reload(const std::string& key, hxImageCacheEntry& entry)
{
    // Read before the entry is touched, so a failed read leaves picture, mask and byte count as
    // they were.
    std::unique_ptr<ImageLib::Image> picture = m_pLoader->ReadPixels(key);
    if (!picture) {
        Glim::DebugPrintf("Reload image: %s cannot be read; the old picture stays\n", key.c_str());
        return;
    }
    Glim::DebugPrintf("Reload image: %s\n", key.c_str());
    // Same object: a picture fetched earlier this frame (and kept by a
    // control for its next draw) shows the new pixels.
    entry.m_pImage->CopyPixelsFrom(picture->GetBits(), picture->GetWidth(), picture->GetHeight(), true);
    // The mask must follow the new pixels and size. It is moved into the existing object when
    // there is one, so mask pointers handed out earlier stay valid too.
    Glim::HitMask mask(picture->GetWidth(), picture->GetHeight(), picture->GetBits());
    if (entry.m_pHitMask)
        *entry.m_pHitMask = std::move(mask);
    else
        entry.m_pHitMask = std::make_unique<Glim::HitMask>(std::move(mask));
    Recount(entry);
}
