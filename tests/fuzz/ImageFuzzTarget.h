#pragma once

// The body shared by the image decoder fuzz targets: decode the bytes from
// memory; an image must have a size within the limits and a pixel array
// that reaches its last pixel, and a refusal must leave a line in the debug
// trace.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "graphics/codecs/ImageLibLocal.h"
#include "platform/system/Trace.h"

namespace ImageFuzz {

inline int Run(ImageLib::Decoder decoder, const uint8_t* data, size_t size)
{
    static size_t traceLines = 0;
    static const bool sinkInstalled = [] {
        Platform::SetTraceSink([](std::string_view) { ++traceLines; });
        return true;
    }();
    (void)sinkInstalled;

    const size_t linesBefore = traceLines;
    ImageLib::MemorySource source(std::span(data, size));
    std::unique_ptr<ImageLib::Image> image = decoder(source, "fuzz");
    if (!image) {
        if (traceLines == linesBefore)
            __builtin_trap();
        return 0;
    }
    if (!ImageLib::IsValidImageSize(image->GetWidth(), image->GetHeight()))
        __builtin_trap();
    // The array must hold every pixel; reading all of a large, mostly
    // untouched array would only slow the run down.
    const uint32_t* bits = image->GetBits();
    volatile uint32_t corners = bits[0] ^ bits[image->GetPixelCount() - 1];
    (void)corners;
    return 0;
}

} // namespace ImageFuzz
