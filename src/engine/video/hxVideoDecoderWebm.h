#pragma once

// VP8 frames in an IVF file. The 32-byte header gives the size and the frame
// rate; each frame follows as a 12-byte header (data size, timestamp) and
// its data. The VP8 decoder runs without worker threads.
//
// The decoder keeps its own copy of the last picture of a run: libvpx's
// image lives only until the next decode call.

#include <cstdint>
#include <istream>
#include <vector>

#include <vpx/vpx_decoder.h>

#include "engine/video/hxVideoDecoder.h"

class hxVideoDecoderWebm final : public hxVideoDecoder {
public:
    // `input` stands at the file's start and must outlive the decoder.
    // Throws hxVideoError: "NOT WEBM FILE" (no signature, or a header cut
    // short), "FAIL TO INITIALIZE WEBM CODEC", "Error: Unrecognized IVF
    // version!", "Unsupported video size.".
    explicit hxVideoDecoderWebm(std::istream* input);
    ~hxVideoDecoderWebm() override;
    hxVideoDecoderWebm(const hxVideoDecoderWebm&) = delete;
    hxVideoDecoderWebm& operator=(const hxVideoDecoderWebm&) = delete;

    double GetFramesPerSecond() override { return m_iFps; }
    int GetWidth() override { return m_iWidth; }
    int GetHeight() override { return m_iHeight; }
    int DecodeFrames(int count, Glim::MemoryImage* image, hxVideoKeyParams* keyParams) override;
    int GetCurrentFrame() override { return m_iCurFrame; }
    bool HasFrames() override { return m_iCurFrame >= 0; }

    // Frames per second from the header's rate field: 30 at 1000 and above
    // and at 0 and below, half an even rate, an odd rate as it is.
    static int CorrectFrameRate(int32_t rate);

    // Frames whose data is larger end the run like the end of the file.
    static constexpr uint32_t kMaxFrameBytes = 16u * 1024u * 1024u;

private:
    bool ReadFully(void* buffer, size_t count);
    // Copies the last picture the decoder gives out, if any, into m_Picture.
    void KeepLastPicture();
    void Upload(Glim::MemoryImage* image, const hxVideoKeyParams* keyParams);

    vpx_codec_ctx_t m_Codec{};
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iFps = 30;
    int m_iCurFrame = -1;
    std::istream* m_pInput = nullptr;  // borrowed
    int64_t m_iStreamSize = -1;        // bytes in the stream; -1 when it cannot tell
    std::vector<uint8_t> m_FrameData;  // one frame's data, reused across frames

    // The last picture: tight planes Y, U, V in one buffer.
    struct Picture {
        int width = 0;
        int height = 0;
        bool fullRange = false;   // VP8 pictures are studio range unless told otherwise
        std::vector<uint8_t> planes;
    };
    Picture m_Picture;
};
