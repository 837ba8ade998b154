/*
 * Serves frames by number from a decoder that can only walk forward. The constructor measures the
 * stream, may copy it to memory, and lets CreateDecoder pick a decoder by the first bytes.
 * GetFrame turns a frame number into a run of decoding steps from the decoder's current position,
 * starting over with a new decoder when that position is already past the request. The end is
 * learned only when a run comes up short.
 */
#include "engine/video/hxVideoController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "engine/hxEngine.h"
#include "engine/video/hxVideoDecoderOgg.h"
#include "engine/video/hxVideoDecoderWebm.h"
#include "platform/system/Trace.h"

namespace {

void TraceLine(const char* format, const char* name, int a, int b, int c = 0)
{
    char line[256];
    std::snprintf(line, sizeof line, format, name, a, b, c);
    Platform::WriteDebugOutput(line);
}

} // namespace

hxVideoController::hxVideoController(std::unique_ptr<std::istream> stream, std::string name, bool inMemory)
    : m_pStream(std::move(stream)), m_sName(std::move(name))
{
    if (!m_pStream)
        throw hxVideoError("No input data stream attached to video controller.");

    // A stream that cannot seek gets size -1, which also rules out the memory copy below. The
    // failure flag must be cleared before the rewind, because a failed stream refuses to seek.
    m_pStream->seekg(0, std::ios::end);
    const std::streampos end = m_pStream->fail() ? std::streampos(-1) : m_pStream->tellg();
    m_iDataSize = end == std::streampos(-1) ? -1 : static_cast<int64_t>(end);
    m_pStream->clear();
    m_pStream->seekg(0, std::ios::beg);

    if (!inMemory && m_iDataSize >= 0 && m_iDataSize <= kMaxMemoryCopyBytes) {
        std::string bytes(static_cast<size_t>(m_iDataSize), '\0');
        m_pStream->read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A stream that delivers less than it claimed is copied as far as it went.
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(m_pStream->gcount(), 0)));
        m_pStream->clear();
        m_pStream->seekg(0, std::ios::beg);
        m_pMemStream = std::make_unique<std::istringstream>(std::move(bytes));
    }

    CreateDecoder();
    m_iWidth = m_pDecoder->GetWidth();
    m_iHeight = m_pDecoder->GetHeight();
}

hxVideoController::~hxVideoController()
{
    // The decoder reads the streams: it goes first.
    m_pDecoder.reset();
    m_pMemStream.reset();
    m_pStream.reset();
}

std::istream& hxVideoController::ActiveStream()
{
    return m_pMemStream ? *m_pMemStream : *m_pStream;
}

void hxVideoController::CreateDecoder()
{
    // The old decoder goes before the stream it reads is rewound; if the new one throws, the
    // pointer stays null.
    m_pDecoder.reset();
    std::istream& stream = ActiveStream();
    stream.clear();
    stream.seekg(0, std::ios::beg);
    char magic[4] = {};
    stream.read(magic, sizeof magic);
    const bool ogg = stream.gcount() == sizeof magic && std::memcmp(magic, "OggS", 4) == 0;
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (ogg)
        m_pDecoder = std::make_unique<hxVideoDecoderOgg>(&stream);
    else
        m_pDecoder = std::make_unique<hxVideoDecoderWebm>(&stream);
}

int hxVideoController::GetFrame(int n, Glim::MemoryImage* image, hxVideoKeyParams* keyParams, int* out)
{
    // As unsigned, a negative n becomes a huge number, so once the end is known it counts as past
    // it too.
    if (m_iEndFrame != -1 && static_cast<unsigned>(n) >= static_cast<unsigned>(m_iEndFrame)) {
        *out = -1;
        return -1;
    }

    int current = m_pDecoder ? m_pDecoder->GetCurrentFrame() : -1;
    if (!m_pDecoder || current > n || !m_pDecoder->HasFrames()) {
        TraceLine("recreate [%s]: cur frame = %d, req frame = %d\n", m_sName.c_str(), current, n);
        try {
            CreateDecoder();
        } catch (const std::exception&) {
            // The stream no longer opens: nothing past this point can be
            // shown, so the video has ended here.
            m_iEndFrame = 0;
            *out = -1;
            return -1;
        }
        current = m_pDecoder->GetCurrentFrame();
    }

    int result = 1;
    // 64 bits wide, since INT_MAX - (-1) overflows an int. Going back from frame 50 to 30 restarts
    // at -1, so skip is 31; outside editor mode it is cut to 10 and the call returns 0 with *out =
    // 9.
    int64_t skip = int64_t{n} - current;
    if (skip > kMaxFramesPerRequest && !hxIsEditorMode()) {
        TraceLine("[%s] ogg skip = %d, goal_frame = %d, cur_frame = %d\n", m_sName.c_str(), static_cast<int>(skip),
                  n, current);
        skip = kMaxFramesPerRequest;
        result = 0;
    }
    *out = static_cast<int>(current + skip);

    const int count = static_cast<int>(std::min<int64_t>(skip, INT32_MAX));
    // With current = 40 and a run of 10 that yields 3, *out is 43 and the end becomes 44. A count
    // of 0, for the frame already reached, cannot come up short.
    const int decoded = m_pDecoder->DecodeFrames(count, image, keyParams);
    if (decoded < count) {
        // The run met the end: the frames decoded are all there are.
        m_iEndFrame = current + decoded + 1;
        *out = current + decoded;
        return -1;
    }
    return result;
}

std::unique_ptr<hxImageCacheVideo> hxCreateVideoController(std::unique_ptr<std::istream> stream,
                                                           const std::string& name, bool inMemory)
{
    return std::make_unique<hxVideoController>(std::move(stream), name, inMemory);
}
