#pragma once

// Helpers shared by the font description and image font tests: a fake
// application that records error boxes and serves layer images from memory,
// and glyph pictures drawn as text art.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/fonts/FontData.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/StringUtil.h"

namespace FontTest {

// Text-art pixels: '.' transparent, 'k' black, 'w' white, 'r' red, 'g' green,
// 'b' blue, 'y' grey; all opaque but '.'.
inline uint32_t ArtPixel(char c) {
    switch (c) {
        case 'k': return 0xFF000000;
        case 'w': return 0xFFFFFFFF;
        case 'r': return 0xFFFF0000;
        case 'g': return 0xFF00FF00;
        case 'b': return 0xFF0000FF;
        case 'y': return 0xFF808080;
        default: return 0;
    }
}

inline std::unique_ptr<Glim::MemoryImage> ImageFromArt(const std::vector<std::string>& rows) {
    const int32_t width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows) {
        for (char c : row) {
            pixels.push_back(ArtPixel(c));
        }
    }
    auto image = std::make_unique<Glim::MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), width, static_cast<int32_t>(rows.size()), true);
    return image;
}

// The picture back as text art; '?' for a pixel no art letter stands for.
inline std::vector<std::string> ArtFromImage(Glim::MemoryImage& image) {
    const uint32_t* pixels = image.GetPixels();
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.mHeight; ++y) {
        std::string row;
        for (int32_t x = 0; x < image.mWidth; ++x) {
            const uint32_t pixel = pixels[y * image.mWidth + x];
            char c = '?';
            for (char candidate : std::string_view(".kwrgby")) {
                if (ArtPixel(candidate) == pixel) {
                    c = candidate;
                    break;
                }
            }
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<uint32_t> PixelsOf(Glim::MemoryImage& image) {
    const uint32_t* pixels = image.GetPixels();
    return std::vector<uint32_t>(pixels, pixels + image.PixelCount());
}

// Records error boxes; serves shared images from a table of pictures by
// upper-case store name, each record made at the first request.
class FakeFontHost : public Glim::FontHost {
public:
    void FatalErrorBox(const std::string& text) override { mMessages.push_back(text); }

    void FindOrCreateSharedImage(Glim::SharedImageHandle& handle, const std::string& fileName,
                                 const std::string& variant, bool* isNew) override {
        const std::string name = Glim::StringToUpper(fileName);
        mRequests.push_back(name);
        std::unique_ptr<Glim::SharedImage>& record = mShared[name + "|" + Glim::StringToUpper(variant)];
        const bool made = record == nullptr;
        if (made) {
            record = std::make_unique<Glim::SharedImage>();
            auto picture = mPictures.find(name);
            if (picture != mPictures.end()) {
                record->mImage = std::make_unique<Glim::MemoryImage>(*picture->second);
            }
        }
        handle.Release();
        handle.mSharedImage = record.get();
        ++record->mRefCount;
        if (isNew != nullptr) {
            *isNew = made;
        }
    }

    void AddPicture(const std::string& name, std::unique_ptr<Glim::MemoryImage> image) {
        mPictures[Glim::StringToUpper(name)] = std::move(image);
    }

    std::vector<std::string> mMessages;
    std::vector<std::string> mRequests;
    std::map<std::string, std::unique_ptr<Glim::MemoryImage>> mPictures;
    std::map<std::string, std::unique_ptr<Glim::SharedImage>> mShared;
};

}  // namespace FontTest
