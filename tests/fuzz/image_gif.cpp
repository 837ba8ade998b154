// Feeds raw bytes to the GIF reader.

#include "ImageFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ImageFuzz::Run(ImageLib::DecodeGif, data, size);
}
