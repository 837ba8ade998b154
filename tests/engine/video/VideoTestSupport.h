#pragma once

// Helpers of the video tests: the two formats as a table, streams over test
// bytes, and reading back which frame an image shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "engine/video/VideoFixtures.h"
#include "graphics/memory/MemoryImage.h"

namespace VideoTest {

struct Format {
    const char* name;
    std::string (*encode)(const VideoFixture::Options& options);
};

inline void PrintTo(const Format& format, std::ostream* out)
{
    *out << format.name;
}

inline const Format kTheora{"Theora", &VideoFixture::EncodeTheora};
inline const Format kVp8{"Vp8", &VideoFixture::EncodeIvf};

inline std::string FormatName(const testing::TestParamInfo<Format>& info)
{
    return info.param.name;
}

// The default clip of a format: 40 frames of 64 x 48, encoded once per run.
inline const std::string& DefaultClip(const Format& format)
{
    static const std::string theora = VideoFixture::EncodeTheora({});
    static const std::string vp8 = VideoFixture::EncodeIvf({});
    return format.encode == &VideoFixture::EncodeTheora ? theora : vp8;
}

inline std::unique_ptr<std::istream> StreamOf(const std::string& bytes)
{
    return std::make_unique<std::istringstream>(bytes);
}

// A read-only stream over bytes the test keeps and may change while the
// stream is in use.
class SharedBytesBuf final : public std::streambuf {
public:
    explicit SharedBytesBuf(std::string& bytes) : m_bytes(bytes) { Reset(0); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
    {
        off_type base = 0;
        if (direction == std::ios_base::cur)
            base = gptr() - eback();
        else if (direction == std::ios_base::end)
            base = static_cast<off_type>(m_bytes.size());
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        const off_type target = static_cast<off_type>(position);
        if (target < 0 || target > static_cast<off_type>(m_bytes.size()))
            return pos_type(off_type(-1));
        Reset(static_cast<size_t>(target));
        return position;
    }

private:
    void Reset(size_t position)
    {
        char* begin = m_bytes.data();
        setg(begin, begin + position, begin + m_bytes.size());
    }
    std::string& m_bytes;
};

class SharedBytesStream final : public std::istream {
public:
    explicit SharedBytesStream(std::string& bytes) : std::istream(nullptr), m_buf(bytes) { rdbuf(&m_buf); }

private:
    SharedBytesBuf m_buf;
};

inline uint32_t PixelAt(Glim::MemoryImage& image, int x, int y)
{
    return image.GetPixels()[static_cast<size_t>(y) * static_cast<size_t>(image.mWidth) + static_cast<size_t>(x)];
}

// The luma a grey pixel of a studio-range video was decoded from: its red
// channel (0..255) back on 16..235.
inline int LumaOf(uint32_t pixel)
{
    return 16 + (static_cast<int>((pixel >> 16) & 0xFF) * 219 + 127) / 255;
}

// The frame whose brightness the image's centre shows; -1 for no pixels.
inline int ShownFrame(Glim::MemoryImage& image, int step = 5)
{
    if (image.mWidth <= 0 || image.mHeight <= 0 || image.GetPixels() == nullptr)
        return -1;
    return VideoFixture::FrameOfLuma(LumaOf(PixelAt(image, image.mWidth / 2, image.mHeight / 2)), step);
}

} // namespace VideoTest
