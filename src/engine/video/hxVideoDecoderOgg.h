#pragma once

// Ogg Theora through libtheora's legacy decoding functions. The first
// Theora stream among the file's beginning-of-stream pages is decoded; pages
// of every other logical stream (audio) are dropped. The stream is read in
// chunks of 64 KB; post-processing stays off.

#include <cstdint>
#include <istream>
#include <memory>

#include <ogg/ogg.h>
#include <theora/theora.h>

#include "engine/video/hxVideoDecoder.h"

class hxVideoDecoderOgg final : public hxVideoDecoder {
public:
    // `input` stands at the file's start and must outlive the decoder.
    // Throws hxVideoError: "No Theora stream found in Ogg file", "Error
    // parsing Theora stream headers; corrupt stream?", "End of file reached
    // while searching for Theora headers.", "The decoder doesn't support odd
    // picture size or offset.", "Unsupported video size.", "Unsupported
    // Theora pixel format.".
    explicit hxVideoDecoderOgg(std::istream* input);
    ~hxVideoDecoderOgg() override;
    hxVideoDecoderOgg(const hxVideoDecoderOgg&) = delete;
    hxVideoDecoderOgg& operator=(const hxVideoDecoderOgg&) = delete;

    // The header's rate; a numerator or denominator of 0 reads as 30.
    double GetFramesPerSecond() override;
    // The picture (the visible part of the coded frame).
    int GetWidth() override { return static_cast<int>(m_pInfo->frame_width); }
    int GetHeight() override { return static_cast<int>(m_pInfo->frame_height); }
    int DecodeFrames(int count, Glim::MemoryImage* image, hxVideoKeyParams* keyParams) override;
    int GetCurrentFrame() override { return m_iCurFrame; }
    bool HasFrames() override { return m_iCurFrame >= 0; }
    int GetOffsetX() override { return static_cast<int>(m_pInfo->offset_x); }
    int GetOffsetY() override { return static_cast<int>(m_pInfo->offset_y); }

private:
    void ReadHeaders();
    bool ReadChunk();
    void QueuePage(ogg_page* page);
    void QueueWaitingPages();
    void Upload(Glim::MemoryImage* image, const hxVideoKeyParams* keyParams);
    // Releases whatever the constructor made, in the reverse order.
    void Release();

    std::unique_ptr<ogg_sync_state> m_pSync;
    std::unique_ptr<ogg_stream_state> m_pTheoraStream;
    std::unique_ptr<theora_info> m_pInfo;
    std::unique_ptr<theora_comment> m_pComment;
    std::unique_ptr<theora_state> m_pDecoderState;
    std::istream* m_pInput = nullptr;  // borrowed
    uint8_t m_nHeaders = 0;
    int m_iCurFrame = -1;
    // A packet with data has been decoded, so the decoder holds a picture.
    bool m_bHasPicture = false;
};
