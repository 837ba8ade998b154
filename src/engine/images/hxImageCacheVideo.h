#pragma once

// What the image cache needs of a video texture: the upload parameters a
// caller passes with a frame request, and the controller that brings frames
// into the cached image. The video layer's controller implements the
// interface and registers a factory; until one is registered every video
// name counts as missing. Main thread only.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace Glim {
class MemoryImage;
}

// Upload parameters of a video frame (key colour, its threshold and alpha
// ramp, colour left and alpha right). The bitmap widget owns one per widget.
struct hxVideoKeyParams {
    int m_iKeyR = 255;
    int m_iKeyG = 0;
    int m_iKeyB = 255;
    int m_iKeyA = 0;
    float m_fThreshold = 0.5f;
    float m_fAlphaAdjust = 1.0f;
    bool m_bAlphaAtRight = false;
};

// The same upload: the first six fields equal bit for bit (the alpha-at-right
// flag is not compared).
bool hxSameKeyParams(const hxVideoKeyParams& a, const hxVideoKeyParams& b);

class hxImageCacheVideo {
public:
    virtual ~hxImageCacheVideo() = default;

    // The frame size in pixels, fixed for the video's life.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Brings frame `frame` (from 0), or one closer to it, into `image`.
    // 1: the frame is in the image. 0: the request was cut short, *out is
    // the frame now in the image. -1: the frame lies at or past the end,
    // *out is the last frame in the image or -1 when none was decoded.
    // `keyParams` (may be null) chooses the upload; each upload sets the
    // image's has-transparency flag to whether it was given.
    virtual int GetFrame(int frame, Glim::MemoryImage* image, hxVideoKeyParams* keyParams, int* out) = 0;
    // -1 until the end of the video was met, then the first frame past it.
    virtual int GetEndFrame() = 0;
    // The video file's size in bytes, -1 when unknown.
    virtual int64_t GetDataSize() = 0;
};

// Makes the controller of a video from its byte stream, which it owns from
// then on. `inMemory` tells that the stream reads bytes the file store keeps
// in memory. Throws (a message) when the stream is not a video it can play.
using hxVideoFactory = std::unique_ptr<hxImageCacheVideo> (*)(std::unique_ptr<std::istream> stream,
                                                              const std::string& name, bool inMemory);

// Registers the video layer's factory (null: none). Main thread.
void hxSetVideoFactory(hxVideoFactory factory);
hxVideoFactory hxGetVideoFactory();
