// Video frames at 1024 x 768 (Ogg Theora and IVF/VP8, 24 frames each, made
// by the test encoders):
//   Decode<Format>/<mode>  one frame through the decoder plus its upload
//                          into a memory image (plain, chroma key, alpha at
//                          right)
//   Library<Format>        the plain library decode of the same frame
//                          (theora_decode_packetin + YUVout; vpx_codec_decode
//                          + get_frame), no conversion
//   Upload/<mode>          the upload alone from the same planes
//   LibyuvI420ToARGB       libyuv's conversion of those planes
// The figures to quote are the ratios printed after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <libyuv/convert_argb.h>
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "engine/VideoFixtures.h"
#include "engine/hxVideoDecoderOgg.h"
#include "engine/hxVideoDecoderWebm.h"
#include "engine/hxVideoUpload.h"
#include "graphics/MemoryImage.h"
#include "platform/Trace.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 24;

// Moving colour gradients with a few flat areas, so that both the key and
// the codecs have something to do.
void PaintScene(int frame, VideoFixture::Planes& planes)
{
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x)
            planes.y[static_cast<size_t>(y) * planes.width + x] =
                static_cast<uint8_t>(((x + 4 * frame) ^ (y / 8)) & 0xFF);
    for (int y = 0; y < planes.ChromaHeight(); ++y)
        for (int x = 0; x < planes.ChromaWidth(); ++x) {
            const bool green = x < planes.ChromaWidth() / 3;
            const size_t i = static_cast<size_t>(y) * planes.ChromaWidth() + x;
            planes.u[i] = green ? 49 : static_cast<uint8_t>(x + frame);
            planes.v[i] = green ? 28 : static_cast<uint8_t>(y - frame);
        }
}

struct Clips {
    std::string theora;
    std::string ivf;
    VideoFixture::Planes planes = VideoFixture::MakePlanes(kWidth, kHeight);

    Clips()
    {
        Platform::SetTraceSink([](std::string_view) {});
        VideoFixture::Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.frames = kFrames;
        options.highQuality = false;
        options.paint = PaintScene;
        theora = VideoFixture::EncodeTheora(options);
        ivf = VideoFixture::EncodeIvf(options);
        PaintScene(3, planes);
    }
};

const Clips& GetClips()
{
    static const Clips clips;
    return clips;
}

hxVideoKeyParams* ModeParams(int mode)
{
    static hxVideoKeyParams key = [] {
        hxVideoKeyParams k;
        k.m_iKeyR = 0;
        k.m_iKeyG = 255;
        k.m_iKeyB = 0;
        k.m_fThreshold = 0.2f;
        return k;
    }();
    static hxVideoKeyParams alphaAtRight = [] {
        hxVideoKeyParams k;
        k.m_bAlphaAtRight = true;
        return k;
    }();
    return mode == 0 ? nullptr : mode == 1 ? &key : &alphaAtRight;
}

const char* const kModeNames[] = {"plain", "key", "alpha_right"};

template <class Decoder>
void DecodeAndUpload(benchmark::State& state, const std::string& clip)
{
    hxVideoKeyParams* keyParams = ModeParams(static_cast<int>(state.range(0)));
    Glim::MemoryImage image(nullptr);
    std::istringstream stream(clip);
    auto decoder = std::make_unique<Decoder>(&stream);
    for (auto _ : state) {
        if (decoder->DecodeFrames(1, &image, keyParams) == 0) {
            state.PauseTiming();
            decoder.reset();
            stream.clear();
            stream.seekg(0);
            decoder = std::make_unique<Decoder>(&stream);
            state.ResumeTiming();
            decoder->DecodeFrames(1, &image, keyParams);
        }
        benchmark::DoNotOptimize(image.mPixels.get());
    }
    state.SetLabel(kModeNames[state.range(0)]);
}

void BM_DecodeTheora(benchmark::State& state)
{
    DecodeAndUpload<hxVideoDecoderOgg>(state, GetClips().theora);
}
BENCHMARK(BM_DecodeTheora)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DecodeVp8(benchmark::State& state)
{
    DecodeAndUpload<hxVideoDecoderWebm>(state, GetClips().ivf);
}
BENCHMARK(BM_DecodeVp8)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The packets of the Theora stream, headers first.
std::vector<std::vector<unsigned char>> TheoraPackets(const std::string& clip)
{
    std::vector<std::vector<unsigned char>> packets;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(clip.size()));
    std::memcpy(buffer, clip.data(), clip.size());
    ogg_sync_wrote(&sync, static_cast<long>(clip.size()));
    ogg_stream_state stream;
    bool started = false;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

void BM_LibraryTheora(benchmark::State& state)
{
    const auto packets = TheoraPackets(GetClips().theora);
    theora_info info;
    theora_comment comment;
    theora_info_init(&info);
    theora_comment_init(&comment);
    ogg_packet packet{};
    for (size_t i = 0; i < 3; ++i) {
        packet.packet = const_cast<unsigned char*>(packets[i].data());
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        theora_decode_header(&info, &comment, &packet);
    }
    theora_state decoder;
    theora_decode_init(&decoder, &info);
    int level = 0;
    theora_control(&decoder, 3, &level, sizeof level);
    size_t next = 3;
    yuv_buffer yuv;
    for (auto _ : state) {
        if (next == packets.size()) {
            state.PauseTiming();
            theora_clear(&decoder);
            theora_decode_init(&decoder, &info);
            theora_control(&decoder, 3, &level, sizeof level);
            next = 3;
            state.ResumeTiming();
        }
        packet.packet = const_cast<unsigned char*>(packets[next].data());
        packet.bytes = static_cast<long>(packets[next].size());
        packet.b_o_s = 0;
        ++next;
        theora_decode_packetin(&decoder, &packet);
        theora_decode_YUVout(&decoder, &yuv);
        benchmark::DoNotOptimize(yuv.y);
    }
    theora_clear(&decoder);
    theora_comment_clear(&comment);
    theora_info_clear(&info);
}
BENCHMARK(BM_LibraryTheora)->Unit(benchmark::kMicrosecond);

void BM_LibraryVp8(benchmark::State& state)
{
    const std::string& clip = GetClips().ivf;
    std::vector<std::pair<size_t, uint32_t>> frames;
    for (size_t offset = 32; offset + 12 <= clip.size();) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(clip.data() + offset);
        const uint32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
        frames.emplace_back(offset + 12, size);
        offset += 12 + size;
    }
    vpx_codec_ctx_t codec;
    vpx_codec_dec_init(&codec, vpx_codec_vp8_dx(), nullptr, 0);
    size_t next = 0;
    for (auto _ : state) {
        if (next == frames.size()) {
            state.PauseTiming();
            vpx_codec_destroy(&codec);
            vpx_codec_dec_init(&codec, vpx_codec_vp8_dx(), nullptr, 0);
            next = 0;
            state.ResumeTiming();
        }
        const auto [offset, size] = frames[next++];
        vpx_codec_decode(&codec, reinterpret_cast<const uint8_t*>(clip.data() + offset), size, nullptr, 0);
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_image_t* image = vpx_codec_get_frame(&codec, &iterator))
            benchmark::DoNotOptimize(image->planes[0]);
    }
    vpx_codec_destroy(&codec);
}
BENCHMARK(BM_LibraryVp8)->Unit(benchmark::kMicrosecond);

hxYuvFrame FrameOf(const VideoFixture::Planes& planes)
{
    hxYuvFrame frame;
    frame.width = planes.width;
    frame.height = planes.height;
    frame.y = planes.y.data();
    frame.yStride = planes.width;
    frame.u = planes.u.data();
    frame.uStride = planes.ChromaWidth();
    frame.v = planes.v.data();
    frame.vStride = planes.ChromaWidth();
    return frame;
}

void BM_Upload(benchmark::State& state)
{
    const hxYuvFrame frame = FrameOf(GetClips().planes);
    const hxVideoKeyParams* keyParams = ModeParams(static_cast<int>(state.range(0)));
    Glim::MemoryImage image(nullptr);
    for (auto _ : state) {
        hxUploadVideoFrame(&image, keyParams, frame);
        benchmark::DoNotOptimize(image.mPixels.get());
    }
    state.SetLabel(kModeNames[state.range(0)]);
}
BENCHMARK(BM_Upload)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_LibyuvI420ToARGB(benchmark::State& state)
{
    const hxYuvFrame frame = FrameOf(GetClips().planes);
    std::vector<uint8_t> argb(static_cast<size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        libyuv::I420ToARGB(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride, argb.data(),
                           kWidth * 4, kWidth, kHeight);
        benchmark::DoNotOptimize(argb.data());
    }
}
BENCHMARK(BM_LibyuvI420ToARGB)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio(const std::string& what, const std::string& measured, const std::string& reference) const
    {
        auto a = m_times.find(measured);
        auto b = m_times.find(reference);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("%-44s %6.2fx  (%s / %s)\n", what.c_str(), a->second / b->second, measured.c_str(),
                        reference.c_str());
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    GetClips();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int mode = 0; mode < 3; ++mode) {
        const std::string suffix = "/" + std::to_string(mode);
        reporter.PrintRatio(std::string("Theora decode + upload, ") + kModeNames[mode] + " vs library",
                            "BM_DecodeTheora" + suffix, "BM_LibraryTheora");
        reporter.PrintRatio(std::string("VP8 decode + upload, ") + kModeNames[mode] + " vs library",
                            "BM_DecodeVp8" + suffix, "BM_LibraryVp8");
        reporter.PrintRatio(std::string("upload alone, ") + kModeNames[mode] + " vs libyuv I420ToARGB",
                            "BM_Upload" + suffix, "BM_LibyuvI420ToARGB");
    }
    benchmark::Shutdown();
    return 0;
}
