#pragma once

// A video file as a texture that can show any requested frame. The image
// cache makes one controller per cached video name and asks it for frames;
// callers decide which frame to show (the bitmap widget's frame property,
// the video player's clock).
//
// The controller owns the video's byte stream and keeps a memory copy of a
// file of up to 12 MB read from disk. It chooses the decoder from the first
// four bytes ("OggS": Ogg Theora, else IVF/VP8), walks it forward to the
// requested frame, rebuilds it from the start when a caller goes back, and
// remembers where the video ends.
//
// Thread: main thread only; decoding runs synchronously inside GetFrame.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "engine/images/hxImageCacheVideo.h"
#include "engine/video/hxVideoDecoder.h"

class hxVideoController : public hxImageCacheVideo {
public:
    // Takes the stream. `inMemory`: the stream reads bytes the file store
    // already keeps in memory, so no copy is made. Throws hxVideoError: "No
    // input data stream attached to video controller." for a null stream,
    // or the decoder's message when the headers are refused.
    hxVideoController(std::unique_ptr<std::istream> stream, std::string name, bool inMemory);
    ~hxVideoController() override;
    hxVideoController(const hxVideoController&) = delete;
    hxVideoController& operator=(const hxVideoController&) = delete;

    // Null only after a rebuild failed; the video then counts as ended.
    virtual hxVideoDecoder* GetDecoder() { return m_pDecoder.get(); }

    // Brings frame n, or one closer to it, into the image. 1: frame n is in
    // the image. 0: outside editor mode at most 10 frames are decoded per
    // request; *out is the frame now in the image. -1: n lies at or past the
    // end; *out is the last frame in the image, or -1 when nothing was
    // decoded. Never throws.
    int GetFrame(int n, Glim::MemoryImage* image, hxVideoKeyParams* keyParams, int* out) override;
    // -1 until a request ran into the end; then the first frame past it.
    int GetEndFrame() override { return m_iEndFrame; }
    // The stream's size in bytes, -1 when it cannot tell.
    int64_t GetDataSize() override { return m_iDataSize; }
    // The picture size the decoder reported when the controller was made.
    int GetWidth() override { return m_iWidth; }
    int GetHeight() override { return m_iHeight; }

    // Replaces the decoder by a new one reading from the start of the
    // stream. Throws the decoder's message; the controller then has none.
    void CreateDecoder();

    // Requests decode at most this many frames outside editor mode.
    static constexpr int kMaxFramesPerRequest = 10;
    // Files from disk up to this size are decoded from a memory copy.
    static constexpr int64_t kMaxMemoryCopyBytes = 0xC00000;

private:
    std::istream& ActiveStream();

    std::unique_ptr<std::istream> m_pStream;
    std::unique_ptr<hxVideoDecoder> m_pDecoder;
    std::string m_sName;  // for the trace lines
    int m_iEndFrame = -1;
    int64_t m_iDataSize = -1;
    std::unique_ptr<std::istream> m_pMemStream;  // over the memory copy; null when none was made
    int m_iWidth = 0;
    int m_iHeight = 0;
};

// The factory the image cache calls for a video name.
std::unique_ptr<hxImageCacheVideo> hxCreateVideoController(std::unique_ptr<std::istream> stream,
                                                           const std::string& name, bool inMemory);
