/*
 * Lets image code run in a test without a real display or texture store. A test installs a
 * FakeHost through ScopedHost or hands one to MakeImage, sets its public fields to choose its
 * answers, and afterwards reads its counters and image list. PixelsOf returns an image's pixels as
 * a vector for direct comparison.
 */
#pragma once

// Helpers shared by the graphics tests: small images from pixel lists and a
// fake host that records registrations.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "graphics/Image.h"
#include "graphics/memory/ImageHost.h"
#include "graphics/memory/MemoryImage.h"

namespace GraphicsTest {

// The pixel list must hold at least width * height values, since only its bare pointer is passed
// on.
inline std::unique_ptr<Glim::MemoryImage> MakeImage(int32_t width, int32_t height, std::vector<uint32_t> pixels,
                                                    Glim::ImageHost* host = nullptr) {
    auto image = std::make_unique<Glim::MemoryImage>(host);
    image->CopyPixelsFrom(pixels.data(), width, height, true);
    return image;
}

inline std::unique_ptr<Glim::MemoryImage> MakeFilled(int32_t width, int32_t height, uint32_t pixel) {
    return MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel));
}

inline std::vector<uint32_t> PixelsOf(Glim::MemoryImage& image) {
    const uint32_t* pixels = image.GetPixels();
    return std::vector<uint32_t>(pixels, pixels + image.PixelCount());
}

// Channels are not masked: a value above 255 spills into the channel above it.
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

class FakeHost : public Glim::ImageHost {
public:
    void AddImage(Glim::MemoryImage* image) override { mImages.push_back(image); }
    // The counter rises even when the image was not in the list.
    void RemoveImage(Glim::MemoryImage* image) override {
        std::erase(mImages, image);
        ++mRemoved;
    }
    Glim::NativeDisplay* GetDisplay() override { return mHasDisplay ? &mDisplay : nullptr; }
    bool Is3DEnabled() override { return m3D; }
    void RemoveTexture(Glim::MemoryImage*) override { ++mTexturesRemoved; }
    // On false the buffer stays untouched; otherwise it must have room for PixelCount() values.
    bool ReadTexturePixels(Glim::MemoryImage* image, uint32_t* pixels) override {
        if (!mTextureReadable) {
            return false;
        }
        std::fill_n(pixels, image->PixelCount(), mTexturePixel);
        return true;
    }
    void RequestSharedImagePurge() override { ++mPurgeRequests; }

    std::vector<Glim::MemoryImage*> mImages;
    int mRemoved = 0;
    int mTexturesRemoved = 0;
    int mPurgeRequests = 0;
    bool mHasDisplay = true;
    bool m3D = false;
    bool mTextureReadable = false;
    uint32_t mTexturePixel = 0;
    Glim::NativeDisplay mDisplay;
};

// Installs a host for the lifetime of the object.
class ScopedHost {
public:
    explicit ScopedHost(Glim::ImageHost* host) { Glim::SetImageHost(host); }
    // Resets to null instead of restoring an earlier host, so scopes should not be nested. The
    // host is not owned and must be declared first.
    ~ScopedHost() { Glim::SetImageHost(nullptr); }
};

}  // namespace GraphicsTest
