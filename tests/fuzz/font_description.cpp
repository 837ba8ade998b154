// Feeds raw bytes to the font description reader as a whole description
// file, through the same reading FontData::Load does after opening the file.
// Every layer image asked for is one small picture, so the commands that need
// an image (image maps) run as well.

#include "graphics/fonts/FontData.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

class FuzzHost : public Glim::FontHost {
public:
    FuzzHost() : mPicture(Glim::MemoryImage::Create(64, 32, nullptr)) {}

    void FatalErrorBox(const std::string& text) override { mLastMessage = text; }

    void FindOrCreateSharedImage(Glim::SharedImageHandle& handle, const std::string& fileName,
                                 const std::string& /*variant*/, bool* isNew) override
    {
        // A name holding "missing" has no picture, so the failure path runs too.
        handle.AssignImage(fileName.find("missing") == std::string::npos ? mPicture.get() : nullptr);
        if (isNew)
            *isNew = false;
    }

    std::unique_ptr<Glim::MemoryImage> mPicture;
    std::string mLastMessage;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzHost host;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Glim::FontData font;
    (void)font.LoadFromMemory(&host, "fonts\\fuzz.txt", bytes);
    // What image fonts read afterwards.
    for (const auto& layer : font.GetLayers()) {
        for (int c = 0; c < 256; ++c)
            (void)layer->GetKerning(static_cast<uint8_t>(c), font.MapChar(static_cast<uint8_t>(c)));
    }
    return 0;
}
