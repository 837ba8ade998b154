#pragma once

// The decoders behind a video texture. A decoder reads its video from a
// stream it does not own, from the stream's start, and walks forward only:
// after each run of frames it converts the run's last frame into a memory
// image in one of three upload modes chosen by the caller's key parameters
// (none: opaque picture; a record: chroma key; a record with the
// alpha-at-right flag: colour from the left half, alpha from the right).
//
// Construction reads the headers and throws hxVideoError with the message on
// failure. Decoding never throws: bad or missing data ends the run.
//
// Thread: main thread only; every call decodes synchronously.

#include <stdexcept>

#include "engine/images/hxImageCacheVideo.h"

namespace Glim {
class MemoryImage;
}

// The failure of a video's opening; what() is the message.
class hxVideoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class hxVideoDecoder {
public:
    virtual ~hxVideoDecoder() = default;

    virtual double GetFramesPerSecond() { return 1.0; }
    // The picture size in pixels, 1..4096 each way for a decoder that opened.
    virtual int GetWidth() { return 0; }
    virtual int GetHeight() { return 0; }
    // Decodes up to `count` frames (fewer when the data ends or a frame is
    // refused), uploads the last decoded one into `image` when there was
    // one, and returns the number decoded. A count of 0 or less decodes
    // nothing, uploads the current frame again and returns 0.
    virtual int DecodeFrames(int /*count*/, Glim::MemoryImage* /*image*/, hxVideoKeyParams* /*keyParams*/)
    {
        return 0;
    }
    // The number of the last decoded frame from 0; -1 before the first.
    virtual int GetCurrentFrame() { return 0; }
    virtual bool HasFrames() { return false; }
    virtual int GetOffsetX() { return 0; }
    virtual int GetOffsetY() { return 0; }
};

// The largest width and height a decoder accepts.
inline constexpr int kMaxVideoSide = 4096;
