#pragma once

// Fakes for the image cache's tests: a loader of pictures of known sizes and
// colours, a video controller that decodes like a real one without any
// file, and game hooks with a settable state.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <functional>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/hxEngine.h"
#include "engine/images/hxImageCache.h"
#include "graphics/surface/DDImage.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/Transform.h"
#include "platform/system/Clock.h"
#include "platform/files/FolderWatcher.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"

namespace ImageCacheTest {

// Pictures by lower-case file name with extension. Small pictures carry
// real pixels of one colour; large ones only their size.
class FakeLoader final : public hxImageLoader {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        uint32_t color = 0xFF000000u;
    };
    static constexpr int64_t kMaxRealPixels = 64 * 64;

    std::map<std::string, Picture> files;
    std::vector<std::string> loads;   // names asked for, as given
    std::vector<std::string> reads;   // reloads, as given
    std::function<void(const std::string&)> onRead;

    void Add(const std::string& name, int width, int height, uint32_t color = 0xFF000000u)
    {
        files[name] = Picture { width, height, color };
    }

    // The extension search of the real loader: as given, else ".png", ".jpg".
    const Picture* Resolve(const std::string& name) const
    {
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* suffix : { "", ".png", ".jpg" }) {
            auto found = files.find(lower + suffix);
            if (found != files.end())
                return &found->second;
        }
        return nullptr;
    }

    void LoadImageWithHitMask(const std::string& name, std::unique_ptr<Glim::DDImage>& image,
                              std::unique_ptr<Glim::HitMask>& hitMask) override
    {
        loads.push_back(name);
        image.reset();
        hitMask.reset();
        const Picture* picture = Resolve(name);
        if (picture == nullptr)
            return;
        image = std::make_unique<Glim::DDImage>(nullptr);
        image->mFilePath = name;
        if (int64_t { picture->width } * picture->height <= kMaxRealPixels) {
            std::vector<uint32_t> pixels(static_cast<size_t>(picture->width * picture->height), picture->color);
            image->CopyPixelsFrom(pixels.data(), picture->width, picture->height, true);
            hitMask = std::make_unique<Glim::HitMask>(picture->width, picture->height, pixels.data());
        } else {
            image->Resize(picture->width, picture->height);
            hitMask = Glim::HitMask::HitMaskFull(picture->width, picture->height);
        }
    }

    std::unique_ptr<ImageLib::Image> ReadPixels(const std::string& name) override
    {
        reads.push_back(name);
        if (onRead)
            onRead(name);
        const Picture* picture = Resolve(name);
        if (picture == nullptr)
            return nullptr;
        auto image = ImageLib::Image::Create(picture->width, picture->height);
        for (size_t i = 0; i < image->GetPixelCount(); ++i)
            image->GetBits()[i] = picture->color;
        return image;
    }

    std::unique_ptr<Glim::DDImage> CreateImage() override { return std::make_unique<Glim::DDImage>(nullptr); }
};

// Decodes like the real controller (a decoder that rebuilds going back and
// decodes at most 10 frames a request), with every call recorded. Each
// upload fills the image with the frame's number and sets the image's
// has-transparency flag to whether key parameters were given.
class FakeVideo final : public hxImageCacheVideo {
public:
    struct Settings {
        int width = 32;
        int height = 16;
        int frameCount = 40;   // frames in the file
        int endFrame = -1;     // as if known from an earlier run
        int64_t dataSize = 1000;
        bool throwOnCreate = false;
    };
    struct Call {
        int frame;
        bool keyed;
    };

    // Settings of the next video the factory makes, and what it made.
    static Settings next;
    static std::vector<FakeVideo*> made;
    static std::string lastName;
    static std::string lastBytes;
    static bool lastInMemory;

    static std::unique_ptr<hxImageCacheVideo> Create(std::unique_ptr<std::istream> stream, const std::string& name,
                                                     bool inMemory)
    {
        lastName = name;
        lastInMemory = inMemory;
        lastBytes.assign(std::istreambuf_iterator<char>(*stream), {});
        if (next.throwOnCreate)
            throw "NOT WEBM FILE";
        auto video = std::make_unique<FakeVideo>(next);
        made.push_back(video.get());
        return video;
    }
    static void Reset()
    {
        next = Settings();
        made.clear();
        lastName.clear();
        lastBytes.clear();
        lastInMemory = false;
    }

    explicit FakeVideo(const Settings& settings) : m_settings(settings), m_iEndFrame(settings.endFrame) {}
    ~FakeVideo() override { std::erase(made, this); }

    int GetWidth() override { return m_settings.width; }
    int GetHeight() override { return m_settings.height; }
    int GetEndFrame() override { return m_iEndFrame; }
    int64_t GetDataSize() override { return m_settings.dataSize; }

    int GetFrame(int frame, Glim::MemoryImage* image, hxVideoKeyParams* keyParams, int* out) override
    {
        calls.push_back({ frame, keyParams != nullptr });
        if (m_iEndFrame != -1 && frame >= m_iEndFrame) {
            *out = -1;
            return -1;
        }
        if (m_iCurrent > frame || m_iCurrent < 0)
            m_iCurrent = -1;
        int skip = frame - m_iCurrent;
        int result = 1;
        if (skip > 10) {
            skip = 10;
            result = 0;
        }
        const int got = std::min(skip, m_settings.frameCount - 1 - m_iCurrent);
        m_iCurrent += got;
        Upload(image, keyParams);
        if (got < skip) {
            m_iEndFrame = m_settings.frameCount;
            *out = m_iCurrent;
            return -1;
        }
        *out = m_iCurrent;
        return result;
    }

    std::vector<Call> calls;

private:
    void Upload(Glim::MemoryImage* image, hxVideoKeyParams* keyParams)
    {
        if (m_iCurrent < 0)
            return;
        std::vector<uint32_t> pixels(static_cast<size_t>(m_settings.width * m_settings.height),
                                     0xFF000000u | static_cast<uint32_t>(m_iCurrent));
        image->SetAlphaFlags(keyParams != nullptr, false);
        image->CopyPixelsFrom(pixels.data(), m_settings.width, m_settings.height, false);
    }

    Settings m_settings;
    int m_iEndFrame;
    int m_iCurrent = -1;
};

inline FakeVideo::Settings FakeVideo::next;
inline std::vector<FakeVideo*> FakeVideo::made;
inline std::string FakeVideo::lastName;
inline std::string FakeVideo::lastBytes;
inline bool FakeVideo::lastInMemory = false;

class FakeGame final : public hxGameHooks {
public:
    void HintLeaveSkipMode() override {}
    void InventoryLayoutsCleared() override {}
    void InGameMenuLayoutsCleared() override {}
    int GetGameState() override { return state; }
    void MarkLocXmlChanged() override { ++locXmlMarks; }
    void MarkLocIniChanged() override { ++locIniMarks; }

    int state = 1;
    std::atomic<int> locXmlMarks { 0 };
    std::atomic<int> locIniMarks { 0 };
};

// A cache on the fake loader and a fake watcher, the game hooks installed,
// the game clock started on a fake clock and the trace captured.
class CacheFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        hxGameClock::Start();
        hxSetGameHooks(&m_game);
        FakeVideo::Reset();
        hxSetVideoFactory(&FakeVideo::Create);
        Platform::ClearRecordedMisses();
        auto loader = std::make_unique<FakeLoader>();
        m_loader = loader.get();
        auto watcher = std::make_unique<Platform::FakeFolderWatcher>();
        m_watcher = watcher.get();
        m_cache = std::make_unique<hxImageCache>(nullptr, std::move(loader), std::move(watcher));
    }
    void TearDown() override
    {
        m_cache.reset();
        hxSetVideoFactory(nullptr);
        hxSetGameHooks(nullptr);
        Platform::ClearRecordedMisses();
    }

    void AdvanceMs(uint64_t milliseconds) { m_clock->AdvanceMilliseconds(milliseconds); }

    Platform::ScopedFakeClock m_clock { 5'000'000'000u };
    Platform::ScopedTraceCapture m_trace;
    FakeGame m_game;
    FakeLoader* m_loader = nullptr;
    Platform::FakeFolderWatcher* m_watcher = nullptr;
    std::unique_ptr<hxImageCache> m_cache;
};

} // namespace ImageCacheTest
