/*
 * Decodes Theora video from an Ogg stream with libogg and libtheora. Bytes pass through three
 * stages: ReadChunk feeds the sync state, which cuts them into pages; QueuePage hands pages to the
 * Theora stream, which joins them into packets; the packets go to the decoder. The constructor
 * runs this path until the three header packets are parsed and only then creates the decoder
 * state. DecodeFrames continues it with one packet per frame, and Upload converts the picture
 * reached at the end of a run.
 */
#include "engine/video/hxVideoDecoderOgg.h"

#include <cstdio>

#include "engine/video/hxVideoUpload.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"

namespace {

constexpr long kChunkBytes = 65536;
// Requests of theora_control.
constexpr int kGetPostProcessingMax = 1;
constexpr int kSetPostProcessing = 3;

} // namespace

hxVideoDecoderOgg::hxVideoDecoderOgg(std::istream* input) : m_pInput(input)
{
    const double start = hxClockTime();
    m_pSync = std::make_unique<ogg_sync_state>();
    ogg_sync_init(m_pSync.get());
    m_pInfo = std::make_unique<theora_info>();
    theora_info_init(m_pInfo.get());
    m_pComment = std::make_unique<theora_comment>();
    theora_comment_init(m_pComment.get());
    // A constructor that throws never gets its destructor run. The smart pointers would free the
    // structs, but not the buffers the libraries allocated inside them, so Release has to be
    // called here.
    try {
        ReadHeaders();
    } catch (...) {
        Release();
        throw;
    }
    char line[64];
    std::snprintf(line, sizeof line, "hxVideoDecoderOgg [%.4f]\n", hxClockTime() - start);
    Platform::WriteDebugOutput(line);
}

hxVideoDecoderOgg::~hxVideoDecoderOgg()
{
    Release();
}

// The decoder state goes first because it keeps a pointer to the info struct. The null checks let
// this run on a half-built object, and the resets make a second call do nothing.
void hxVideoDecoderOgg::Release()
{
    if (m_pDecoderState) {
        theora_clear(m_pDecoderState.get());
        m_pDecoderState.reset();
    }
    if (m_pComment) {
        theora_comment_clear(m_pComment.get());
        m_pComment.reset();
    }
    if (m_pInfo) {
        theora_info_clear(m_pInfo.get());
        m_pInfo.reset();
    }
    if (m_pTheoraStream) {
        ogg_stream_clear(m_pTheoraStream.get());
        m_pTheoraStream.reset();
    }
    if (m_pSync) {
        ogg_sync_clear(m_pSync.get());
        m_pSync.reset();
    }
}

void hxVideoDecoderOgg::ReadHeaders()
{
    if (m_pInput == nullptr)
        throw hxVideoError("No Theora stream found in Ogg file");

    // The Theora stream among the beginning-of-stream pages; the first other
    // page ends the search.
    ogg_page page;
    bool searching = true;
    while (searching && ReadChunk()) {
        while (ogg_sync_pageout(m_pSync.get(), &page) > 0) {
            if (ogg_page_bos(&page) == 0) {
                QueuePage(&page);
                searching = false;
                break;
            }
            // Each opening page gets a trial stream of its own, since its serial number ties a
            // stream state to one logical stream. The first whose packet parses as a Theora header
            // is kept; audio and further video streams are cleared again.
            auto stream = std::make_unique<ogg_stream_state>();
            ogg_stream_init(stream.get(), ogg_page_serialno(&page));
            ogg_stream_pagein(stream.get(), &page);
            ogg_packet packet;
            if (m_nHeaders == 0 && ogg_stream_packetout(stream.get(), &packet) == 1 &&
                theora_decode_header(m_pInfo.get(), m_pComment.get(), &packet) >= 0) {
                m_pTheoraStream = std::move(stream);
                m_nHeaders = 1;
            } else {
                ogg_stream_clear(stream.get());
            }
        }
    }
    if (m_nHeaders == 0)
        throw hxVideoError("No Theora stream found in Ogg file");

    // Theora has three header packets: identification, comment and setup. A packet result of 0
    // means more pages are needed, a negative one a gap in the data, which is fatal this early.
    while (m_nHeaders < 3) {
        ogg_packet packet;
        while (m_nHeaders < 3) {
            const int result = ogg_stream_packetout(m_pTheoraStream.get(), &packet);
            if (result == 0)
                break;
            if (result < 0 || theora_decode_header(m_pInfo.get(), m_pComment.get(), &packet) != 0)
                throw hxVideoError("Error parsing Theora stream headers; corrupt stream?");
            ++m_nHeaders;
        }
        if (ogg_sync_pageout(m_pSync.get(), &page) > 0)
            QueuePage(&page);
        else if (!ReadChunk())
            throw hxVideoError("End of file reached while searching for Theora headers.");
    }

    const theora_info& info = *m_pInfo;
    // Chroma planes have half the resolution, so an even offset lands on a whole chroma sample.
    // Height may be odd: Upload rounds up, so 271 rows need 136 chroma rows.
    if ((info.frame_width & 1) != 0 || (info.offset_x & 1) != 0 || (info.offset_y & 1) != 0)
        throw hxVideoError("The decoder doesn't support odd picture size or offset.");
    // Checked before the decoder makes its frame buffers.
    if (info.frame_width < 1 || info.frame_width > kMaxVideoSide || info.frame_height < 1 ||
        info.frame_height > kMaxVideoSide)
        throw hxVideoError("Unsupported video size.");
    if (info.pixelformat != OC_PF_420)
        throw hxVideoError("Unsupported Theora pixel format.");

    m_pDecoderState = std::make_unique<theora_state>();
    // On failure the state is dropped before throwing, so that Release does not clear a state that
    // was never set up.
    if (theora_decode_init(m_pDecoderState.get(), m_pInfo.get()) != 0) {
        m_pDecoderState.reset();
        throw hxVideoError("Error parsing Theora stream headers; corrupt stream?");
    }
    // The last read may have brought in pages beyond the headers. DecodeFrames reads a new chunk
    // before it looks for pages, so in a file shorter than one chunk these would be lost and the
    // video would end early.
    QueueWaitingPages();

    int maxLevel = 0;
    theora_control(m_pDecoderState.get(), kGetPostProcessingMax, &maxLevel, sizeof maxLevel);
    int level = 0;
    theora_control(m_pDecoderState.get(), kSetPostProcessing, &level, sizeof level);
}

// A short last chunk still counts as success: a file of 70000 bytes gives 65536, then 4464, and
// only the third call returns false.
bool hxVideoDecoderOgg::ReadChunk()
{
    char* buffer = ogg_sync_buffer(m_pSync.get(), kChunkBytes);
    if (buffer == nullptr)
        return false;
    m_pInput->read(buffer, kChunkBytes);
    const std::streamsize count = m_pInput->gcount();
    ogg_sync_wrote(m_pSync.get(), static_cast<long>(count));
    return count != 0;
}

void hxVideoDecoderOgg::QueuePage(ogg_page* page)
{
    // Pages of other logical streams are refused here and dropped.
    if (m_nHeaders != 0)
        ogg_stream_pagein(m_pTheoraStream.get(), page);
}

void hxVideoDecoderOgg::QueueWaitingPages()
{
    ogg_page page;
    while (ogg_sync_pageout(m_pSync.get(), &page) > 0)
        QueuePage(&page);
}

double hxVideoDecoderOgg::GetFramesPerSecond()
{
    const unsigned numerator = m_pInfo->fps_numerator;
    const unsigned denominator = m_pInfo->fps_denominator;
    if (numerator == 0 || denominator == 0)
        return 30.0;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

int hxVideoDecoderOgg::DecodeFrames(int count, Glim::MemoryImage* image, hxVideoKeyParams* keyParams)
{
    if (count <= 0) {
        Upload(image, keyParams);
        return 0;
    }
    int decoded = 0;
    ogg_packet packet;
    while (decoded < count) {
        bool ended = false;
        // One chunk may complete no page of this stream, so reading goes on until a packet comes
        // out or the input is used up.
        while (ogg_stream_packetout(m_pTheoraStream.get(), &packet) != 1) {
            if (!ReadChunk()) {
                ended = true;
                break;
            }
            QueueWaitingPages();
        }
        if (ended)
            break;
        // An empty packet repeats the previous frame; only a decoded packet
        // with data gives the decoder a picture of its own.
        if (theora_decode_packetin(m_pDecoderState.get(), &packet) == 0 && packet.bytes > 0)
            m_bHasPicture = true;
        // Repeats count as frames too, which keeps frame numbers in step with playing time.
        ++decoded;
    }
    // Only the run's last picture is converted; the frames passed over cost decoding alone.
    if (decoded > 0)
        Upload(image, keyParams);
    m_iCurFrame += decoded;
    return decoded;
}

void hxVideoDecoderOgg::Upload(Glim::MemoryImage* image, const hxVideoKeyParams* keyParams)
{
    if (!m_bHasPicture)
        return;
    yuv_buffer yuv;
    if (theora_decode_YUVout(m_pDecoderState.get(), &yuv) != 0)
        return;
    const int width = GetWidth();
    const int height = GetHeight();
    const int x = GetOffsetX();
    const int y = GetOffsetY();
    // The picture must lie inside the coded planes (offsets are even).
    if (x + width > yuv.y_width || y + height > yuv.y_height || x / 2 + (width + 1) / 2 > yuv.uv_width ||
        y / 2 + (height + 1) / 2 > yuv.uv_height)
        return;
    hxYuvFrame frame;
    frame.width = width;
    frame.height = height;
    // Skips to the visible picture inside the coded planes. With x = 16 and y = 8, luma starts 8
    // rows down and 16 samples in, chroma 4 rows down and 8 samples in.
    frame.y = yuv.y + static_cast<ptrdiff_t>(y) * yuv.y_stride + x;
    frame.yStride = yuv.y_stride;
    frame.u = yuv.u + static_cast<ptrdiff_t>(y / 2) * yuv.uv_stride + x / 2;
    frame.uStride = yuv.uv_stride;
    frame.v = yuv.v + static_cast<ptrdiff_t>(y / 2) * yuv.uv_stride + x / 2;
    frame.vStride = yuv.uv_stride;
    // Every Theora colour space (unspecified, Rec. 470M, Rec. 470BG) is BT.601
    // with luma 16..235 and chroma 16..240.
    frame.range = Glim::YuvRange::Studio;
    hxUploadVideoFrame(image, keyParams, frame);
}
