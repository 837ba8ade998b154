// Blitter benchmarks of the memory image, each beside a reference measured in
// the same run on the same pixels: memcpy of the same bytes for copies,
// pixman for compositing, scaling and rotation, a plain scalar loop for the
// YUV conversion. A summary of ratios is printed at the end.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/MemoryImage.h"

namespace {

using Glim::Color;
using Glim::MemoryImage;
using Glim::Rect;

struct Size {
    int32_t width;
    int32_t height;
};
constexpr Size kSizes[] = {{256, 256}, {1360, 768}};

std::string SizeName(const Size& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// A sprite: an opaque disc with a soft translucent rim on a transparent field.
std::vector<uint32_t> MakeSprite(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double radius = std::min(width, height) * 0.45;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            const double a = std::clamp((radius - d) / 6.0, 0.0, 1.0);
            const uint32_t alpha = static_cast<uint32_t>(a * 255);
            pixels[static_cast<size_t>(y) * width + x] =
                (alpha << 24) | (static_cast<uint32_t>(x * 7) & 0xFF) << 16 | (static_cast<uint32_t>(y * 3) & 0xFF) << 8 |
                static_cast<uint32_t>((x + y) & 0xFF);
        }
    }
    return pixels;
}

std::vector<uint32_t> MakeOpaque(int32_t width, int32_t height) {
    std::vector<uint32_t> pixels = MakeSprite(width, height);
    for (uint32_t& p : pixels) {
        p |= 0xFF000000u;
    }
    return pixels;
}

std::unique_ptr<MemoryImage> ImageOf(const std::vector<uint32_t>& pixels, const Size& size) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), size.width, size.height, true);
    return image;
}

std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
    }
    return out;
}

pixman_image_t* PixmanImage(std::vector<uint32_t>& pixels, const Size& size, pixman_format_code_t format) {
    return pixman_image_create_bits(format, size.width, size.height, pixels.data(), size.width * 4);
}

void SetBytes(benchmark::State& state, const Size& size) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size.width * size.height * 4);
}

// --- Copies ---

void OpaqueCopyOurs(benchmark::State& state, Size size) {
    auto source = ImageOf(MakeOpaque(size.width, size.height), size);
    auto dest = ImageOf(MakeOpaque(size.width, size.height), size);
    const Rect all(0, 0, size.width, size.height);
    for (auto _ : state) {
        dest->DrawImage(source.get(), 0, 0, all, Color::White(), 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

void MemcpyReference(benchmark::State& state, Size size) {
    const std::vector<uint32_t> source = MakeOpaque(size.width, size.height);
    std::vector<uint32_t> dest(source.size());
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.size() * 4);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

// The sprite "over" a destination that has alpha of its own.
void AlphaOverOurs(benchmark::State& state, Size size) {
    auto source = ImageOf(MakeSprite(size.width, size.height), size);
    std::vector<uint32_t> background(static_cast<size_t>(size.width) * size.height, 0xC0406080);
    auto dest = ImageOf(background, size);
    const Rect all(0, 0, size.width, size.height);
    for (auto _ : state) {
        dest->DrawImage(source.get(), 0, 0, all, Color::White(), 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

void PixmanOverReference(benchmark::State& state, Size size) {
    std::vector<uint32_t> source = Premultiplied(MakeSprite(size.width, size.height));
    std::vector<uint32_t> dest = Premultiplied(std::vector<uint32_t>(source.size(), 0xC0406080));
    pixman_image_t* src = PixmanImage(source, size, PIXMAN_a8r8g8b8);
    pixman_image_t* dst = PixmanImage(dest, size, PIXMAN_a8r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size.width, size.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state, size);
}

// The sprite onto an opaque destination: the run-length path.
void RunLengthSpriteOurs(benchmark::State& state, Size size) {
    auto source = ImageOf(MakeSprite(size.width, size.height), size);
    auto dest = ImageOf(MakeOpaque(size.width, size.height), size);
    const Rect all(0, 0, size.width, size.height);
    for (auto _ : state) {
        dest->DrawImage(source.get(), 0, 0, all, Color::White(), 0);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

void PixmanOverOpaqueReference(benchmark::State& state, Size size) {
    std::vector<uint32_t> source = Premultiplied(MakeSprite(size.width, size.height));
    std::vector<uint32_t> dest = MakeOpaque(size.width, size.height);
    pixman_image_t* src = PixmanImage(source, size, PIXMAN_a8r8g8b8);
    pixman_image_t* dst = PixmanImage(dest, size, PIXMAN_x8r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size.width, size.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state, size);
}

void AdditiveOurs(benchmark::State& state, Size size) {
    auto source = ImageOf(MakeOpaque(size.width, size.height), size);
    auto dest = ImageOf(std::vector<uint32_t>(static_cast<size_t>(size.width) * size.height, 0xFF101010), size);
    const Rect all(0, 0, size.width, size.height);
    for (auto _ : state) {
        dest->DrawImage(source.get(), 0, 0, all, Color::White(), 1);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

void PixmanAddReference(benchmark::State& state, Size size) {
    std::vector<uint32_t> source = MakeOpaque(size.width, size.height);
    std::vector<uint32_t> dest(source.size(), 0xFF101010);
    pixman_image_t* src = PixmanImage(source, size, PIXMAN_a8r8g8b8);
    pixman_image_t* dst = PixmanImage(dest, size, PIXMAN_a8r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size.width, size.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state, size);
}

// --- Stretches and rotation: a half-size sprite onto the full size. ---

void StretchOurs(benchmark::State& state, Size size, bool fast) {
    const Size half{size.width / 2, size.height / 2};
    auto source = ImageOf(MakeSprite(half.width, half.height), half);
    auto dest = ImageOf(MakeOpaque(size.width, size.height), size);
    const Rect all(0, 0, size.width, size.height);
    for (auto _ : state) {
        dest->DrawImageStretched(source.get(), all, Rect(0, 0, half.width, half.height), all, Color::White(), 0, fast);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

void PixmanTransformedReference(benchmark::State& state, Size size, pixman_filter_t filter, double angle,
                                double scale) {
    const Size sourceSize = scale == 1.0 ? size : Size{size.width / 2, size.height / 2};
    std::vector<uint32_t> source = Premultiplied(MakeSprite(sourceSize.width, sourceSize.height));
    std::vector<uint32_t> dest = MakeOpaque(size.width, size.height);
    pixman_image_t* src = PixmanImage(source, sourceSize, PIXMAN_a8r8g8b8);
    pixman_image_t* dst = PixmanImage(dest, size, PIXMAN_x8r8g8b8);
    // Destination to source: about the centre, rotated and scaled.
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -size.width / 2.0, -size.height / 2.0);
    pixman_f_transform_rotate(&f, nullptr, std::cos(-angle), std::sin(-angle));
    pixman_f_transform_scale(&f, nullptr, 1.0 / (size.width / static_cast<double>(sourceSize.width)),
                             1.0 / (size.height / static_cast<double>(sourceSize.height)));
    pixman_f_transform_translate(&f, nullptr, sourceSize.width / 2.0, sourceSize.height / 2.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, filter, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size.width, size.height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetBytes(state, size);
}

void RotatedOurs(benchmark::State& state, Size size) {
    auto source = ImageOf(MakeSprite(size.width, size.height), size);
    auto dest = ImageOf(MakeOpaque(size.width, size.height), size);
    const Rect all(0, 0, size.width, size.height);
    for (auto _ : state) {
        dest->DrawImageRotated(source.get(), 0, 0, all, all, Color::White(), 0, 0.3, size.width / 2.0f,
                               size.height / 2.0f);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

// --- YUV 4:2:0 to ARGB ---

struct YuvFrame {
    std::vector<uint8_t> y, u, v;
    explicit YuvFrame(const Size& size)
        : y(static_cast<size_t>(size.width) * size.height),
          u(static_cast<size_t>(size.width / 2) * (size.height / 2)),
          v(u.size()) {
        for (size_t i = 0; i < y.size(); ++i) {
            y[i] = static_cast<uint8_t>(i * 13 + i / 7);
        }
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<uint8_t>(i * 5);
            v[i] = static_cast<uint8_t>(255 - i * 3);
        }
    }
};

void YuvOurs(benchmark::State& state, Size size) {
    YuvFrame frame(size);
    MemoryImage image(nullptr);
    for (auto _ : state) {
        image.SetFromYuv(size.width, size.height, frame.y.data(), size.width, frame.u.data(), size.width / 2,
                         frame.v.data(), size.width / 2);
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

// The conversion written the obvious way, one pixel at a time.
void YuvScalarReference(benchmark::State& state, Size size) {
    YuvFrame frame(size);
    std::vector<uint32_t> out(static_cast<size_t>(size.width) * size.height);
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    for (auto _ : state) {
        for (int32_t row = 0; row < size.height; ++row) {
            for (int32_t x = 0; x < size.width; ++x) {
                const int y = frame.y[static_cast<size_t>(row) * size.width + x];
                const size_t c = static_cast<size_t>(row / 2) * (size.width / 2) + x / 2;
                const int cb = frame.u[c] - 128;
                const int cr = frame.v[c] - 128;
                out[static_cast<size_t>(row) * size.width + x] =
                    0xFF000000u | clamp((y * 256 + 359 * cr) >> 8) << 16 |
                    clamp((y * 256 - 88 * cb - 183 * cr) >> 8) << 8 | clamp((y * 256 + 453 * cb) >> 8);
            }
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, size);
}

// Keeps the best real time of each benchmark over its repetitions, so that
// the ratios are not at the mercy of a busy machine.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            const auto found = mTimes.find(name);
            if (found == mTimes.end() || time < found->second) {
                mTimes[name] = time;
            }
        }
    }
    std::map<std::string, double> mTimes;
};

struct Pair {
    const char* label;
    const char* ours;
    const char* reference;
};

}  // namespace

int main(int argc, char** argv) {
    const Pair pairs[] = {
        {"opaque copy vs memcpy", "OpaqueCopy", "Memcpy"},
        {"alpha over copy vs pixman OVER", "AlphaOver", "PixmanOver"},
        {"run-length sprite vs pixman OVER onto x8r8g8b8", "RunLengthSprite", "PixmanOverOpaque"},
        {"run-length sprite vs memcpy", "RunLengthSprite", "Memcpy"},
        {"additive copy vs memcpy", "Additive", "Memcpy"},
        {"additive copy vs pixman ADD", "Additive", "PixmanAdd"},
        {"nearest stretch x2 vs pixman nearest", "StretchNearest", "PixmanNearest"},
        {"smooth stretch x2 vs pixman bilinear", "StretchSmooth", "PixmanBilinearScale"},
        {"rotated bilinear vs pixman bilinear", "Rotated", "PixmanBilinearRotate"},
        {"YUV to ARGB vs scalar loop", "Yuv", "YuvScalar"},
    };
    for (const Size& size : kSizes) {
        const std::string s = "/" + SizeName(size);
        benchmark::RegisterBenchmark(("OpaqueCopy" + s).c_str(), OpaqueCopyOurs, size);
        benchmark::RegisterBenchmark(("Memcpy" + s).c_str(), MemcpyReference, size);
        benchmark::RegisterBenchmark(("AlphaOver" + s).c_str(), AlphaOverOurs, size);
        benchmark::RegisterBenchmark(("PixmanOver" + s).c_str(), PixmanOverReference, size);
        benchmark::RegisterBenchmark(("RunLengthSprite" + s).c_str(), RunLengthSpriteOurs, size);
        benchmark::RegisterBenchmark(("PixmanOverOpaque" + s).c_str(), PixmanOverOpaqueReference, size);
        benchmark::RegisterBenchmark(("Additive" + s).c_str(), AdditiveOurs, size);
        benchmark::RegisterBenchmark(("PixmanAdd" + s).c_str(), PixmanAddReference, size);
        benchmark::RegisterBenchmark(("StretchNearest" + s).c_str(), StretchOurs, size, true);
        benchmark::RegisterBenchmark(("PixmanNearest" + s).c_str(), PixmanTransformedReference, size,
                                     PIXMAN_FILTER_NEAREST, 0.0, 2.0);
        benchmark::RegisterBenchmark(("StretchSmooth" + s).c_str(), StretchOurs, size, false);
        benchmark::RegisterBenchmark(("PixmanBilinearScale" + s).c_str(), PixmanTransformedReference, size,
                                     PIXMAN_FILTER_BILINEAR, 0.0, 2.0);
        benchmark::RegisterBenchmark(("Rotated" + s).c_str(), RotatedOurs, size);
        benchmark::RegisterBenchmark(("PixmanBilinearRotate" + s).c_str(), PixmanTransformedReference, size,
                                     PIXMAN_FILTER_BILINEAR, 0.3, 1.0);
        benchmark::RegisterBenchmark(("Yuv" + s).c_str(), YuvOurs, size);
        benchmark::RegisterBenchmark(("YuvScalar" + s).c_str(), YuvScalarReference, size);
    }
    // Three repetitions unless the command line says otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    const bool repetitionsGiven = std::any_of(arguments.begin(), arguments.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
    });
    if (!repetitionsGiven) {
        arguments.push_back(repetitions.data());
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nSpeed relative to the reference measured in this run, best of the repetitions\n"
                "(reference time / our time; 1.00 = as fast, above 1 = faster):\n");
    for (const Size& size : kSizes) {
        const std::string s = "/" + SizeName(size);
        for (const Pair& pair : pairs) {
            const auto ours = reporter.mTimes.find(pair.ours + s);
            const auto reference = reporter.mTimes.find(pair.reference + s);
            if (ours == reporter.mTimes.end() || reference == reporter.mTimes.end() || ours->second <= 0) {
                continue;
            }
            std::printf("  %-10s %-50s %6.2f\n", SizeName(size).c_str(), pair.label, reference->second / ours->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
