#pragma once

// The one conversion both video decoders end a run with: a planar YUV 4:2:0
// frame into a memory image, in the mode the key parameters choose. Private
// to the video decoders.

#include <cstdint>

#include "engine/images/hxImageCacheVideo.h"
#include "graphics/memory/MemoryImage.h"

// A frame's picture: its size, the three planes at the picture's top-left
// sample and the range of their samples. The planes are borrowed; strides
// may be negative.
struct hxYuvFrame {
    int width = 0;
    int height = 0;
    const uint8_t* y = nullptr;
    int yStride = 0;
    const uint8_t* u = nullptr;
    int uStride = 0;
    const uint8_t* v = nullptr;
    int vStride = 0;
    Glim::YuvRange range = Glim::YuvRange::Studio;
};

// Sets the image's alpha flags to (keyParams given, no translucency) and its
// range to the frame's, then fills it: opaque without key parameters; chroma
// keyed with them; half the frame's width, alpha from the right half's luma,
// when their alpha-at-right flag is set. A null image does nothing.
void hxUploadVideoFrame(Glim::MemoryImage* image, const hxVideoKeyParams* keyParams, const hxYuvFrame& frame);
