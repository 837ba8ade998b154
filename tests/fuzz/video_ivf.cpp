// The IVF/VP8 decoder over arbitrary bytes: its opening, then runs of frames
// in each upload mode.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/video/hxVideoDecoderWebm.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Trace.h"

// Opens one decoder on the bytes and asks it for three runs of frames into one image: without key
// parameters, with default ones, then with alpha at the right. Each run continues from the decoder
// state the last one left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Platform::SetTraceSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        hxVideoDecoderWebm decoder(&stream);
        Glim::MemoryImage image(nullptr);
        hxVideoKeyParams key;
        hxVideoKeyParams alphaAtRight;
        alphaAtRight.m_bAlphaAtRight = true;
        decoder.DecodeFrames(3, &image, nullptr);
        decoder.DecodeFrames(3, &image, &key);
        // Bad input may end in hxVideoError; any other exception escapes and stops the fuzzer.
        decoder.DecodeFrames(0, &image, &alphaAtRight);
    } catch (const hxVideoError&) {
    }
    return 0;
}
