// Image font drawing: 10,000 glyphs (100 lines of 100 characters) into a
// 1024 x 768 memory image, beside references measured in the same run on the
// same glyph pictures: pixman compositing the same 10,000 rectangles, and
// memcpy of the same glyph bytes (the memory-bandwidth limit). A summary of
// ratios is printed at the end.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SharedImageHandle.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;
constexpr int32_t kGlyphWidth = 12;
constexpr int32_t kGlyphHeight = 16;
constexpr int32_t kAdvance = 10;
constexpr int32_t kFirstChar = 32;
constexpr int32_t kCharCount = 95;  // printable ASCII
constexpr int kLines = 100;
constexpr int kLineLength = 100;
constexpr int32_t kLinePitch = 16;
constexpr int32_t kLinesOnScreen = kScreenHeight / kLinePitch - 1;

// A glyph picture: a soft ring whose size and colour depend on the character,
// opaque inside, translucent at the rim, transparent around it.
std::vector<uint32_t> MakeAtlas() {
    const int32_t width = kGlyphWidth * kCharCount;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * kGlyphHeight, 0);
    for (int32_t c = 0; c < kCharCount; ++c) {
        const double radius = 3.0 + (c % 5);
        for (int32_t y = 0; y < kGlyphHeight; ++y) {
            for (int32_t x = 0; x < kGlyphWidth; ++x) {
                const double d = std::hypot(x - kGlyphWidth / 2.0, y - kGlyphHeight / 2.0);
                const double a = std::clamp(radius - d, 0.0, 1.0) * std::clamp(d - 1.5, 0.0, 1.0);
                const uint32_t alpha = static_cast<uint32_t>(a * 255);
                pixels[static_cast<size_t>(y) * width + c * kGlyphWidth + x] =
                    (alpha << 24) | (static_cast<uint32_t>(c * 40) & 0xFF) << 16 | 0xC000u |
                    (static_cast<uint32_t>(x * 20) & 0xFF);
            }
        }
    }
    return pixels;
}

std::string MakeText(int line) {
    std::string text;
    for (int i = 0; i < kLineLength; ++i) {
        text += static_cast<char>(kFirstChar + 1 + (line * 7 + i * 13) % (kCharCount - 1));
    }
    return text;
}

// Serves the glyph atlas for any layer image.
class BenchHost : public Glim::FontHost {
public:
    BenchHost() : mAtlas(std::make_unique<Glim::MemoryImage>(nullptr)) {
        const std::vector<uint32_t> pixels = MakeAtlas();
        mAtlas->CopyPixelsFrom(pixels.data(), kGlyphWidth * kCharCount, kGlyphHeight, true);
    }
    void FatalErrorBox(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void FindOrCreateSharedImage(Glim::SharedImageHandle& handle, const std::string&, const std::string&,
                                 bool* isNew) override {
        handle.AssignImage(mAtlas.get());
        if (isNew != nullptr) {
            *isNew = false;
        }
    }
    std::unique_ptr<Glim::MemoryImage> mAtlas;
};

// A description of one layer with every printable character.
std::string MakeDescription() {
    std::string chars;
    std::string rects;
    std::string widths;
    for (int32_t c = 0; c < kCharCount; ++c) {
        const char ch = static_cast<char>(kFirstChar + c);
        // In the description language a backslash escapes even inside quotes.
        if (ch == '\\') {
            chars += "\"\\\\\" ";
        } else if (ch == '\'') {
            chars += "\"'\" ";
        } else {
            chars += std::string("'") + ch + "' ";
        }
        rects += "(" + std::to_string(c * kGlyphWidth) + " 0 " + std::to_string(kGlyphWidth) + " " +
                 std::to_string(kGlyphHeight) + ") ";
        widths += std::to_string(kAdvance) + " ";
    }
    return "SetDefaultPointSize 16;\nCreateLayer Main;\nLayerSetImage Main atlas.png;\nLayerSetAscent Main 13;\n"
           "LayerSetImageMap Main (" + chars + ") (" + rects + ");\nLayerSetCharWidths Main (" + chars + ") (" +
           widths + ");\n";
}

// The font read from a description in a scratch program folder.
std::unique_ptr<Glim::ImageFont> LoadFont(BenchHost& host) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "velmora_bench_imagefont";
    std::filesystem::create_directories(folder / "fonts" / "LANG0");
    std::ofstream(folder / "fonts" / "LANG0" / "bench.txt") << MakeDescription();
    Glim::GroupFileStore::Init(folder.string() + "\\");
    auto font = std::make_unique<Glim::ImageFont>("fonts\\bench.txt", &host);
    Glim::GroupFileStore::Shutdown();
    std::filesystem::remove_all(folder);
    return font;
}

void SetGlyphs(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines * kLineLength);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLines * kLineLength * kGlyphWidth *
                            kGlyphHeight * 4);
}

int32_t LineY(int line) {
    return kLinePitch + (line % kLinesOnScreen) * kLinePitch;
}

void ImageFontOurs(benchmark::State& state, Glim::Color color) {
    BenchHost host;
    std::unique_ptr<Glim::ImageFont> font = LoadFont(host);
    std::string everyChar;
    for (int32_t c = 0; c < kCharCount; ++c) {
        everyChar += static_cast<char>(kFirstChar + c);
    }
    if (font->StringWidth(everyChar) != kCharCount * kAdvance) {
        state.SkipWithError("font did not load");
        return;
    }
    auto screen = Glim::MemoryImage::Create(kScreenWidth, kScreenHeight, nullptr);
    std::vector<std::string> lines;
    for (int line = 0; line < kLines; ++line) {
        lines.push_back(MakeText(line));
    }
    Glim::Graphics graphics(screen.get());
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) {
            font->DrawString(graphics, 2, LineY(line), 0, lines[static_cast<size_t>(line)], color, graphics.mClipRect);
        }
        benchmark::ClobberMemory();
    }
    SetGlyphs(state);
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

// The same rectangles composited by pixman, OVER; with a colour, through a
// solid mask of it (pixman's way of tinting).
void PixmanReference(benchmark::State& state, Glim::Color color) {
    std::vector<uint32_t> atlas = Premultiplied(MakeAtlas());
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kGlyphWidth * kCharCount, kGlyphHeight,
                                                   atlas.data(), kGlyphWidth * kCharCount * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenWidth, kScreenHeight, screen.data(), kScreenWidth * 4);
    pixman_image_t* mask = nullptr;
    if (!color.IsWhite()) {
        const auto channel = [](int32_t value) { return static_cast<uint16_t>(value * 257); };
        const pixman_color_t tint{channel(color.mRed), channel(color.mGreen), channel(color.mBlue),
                                  channel(color.mAlpha)};
        mask = pixman_image_create_solid_fill(&tint);
    }
    std::vector<std::string> lines;
    for (int line = 0; line < kLines; ++line) {
        lines.push_back(MakeText(line));
    }
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) {
            int32_t x = 2;
            const int32_t top = LineY(line) - 13;
            for (char c : lines[static_cast<size_t>(line)]) {
                pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, (c - kFirstChar) * kGlyphWidth, 0, 0, 0, x,
                                         top, kGlyphWidth, kGlyphHeight);
                x += kAdvance;
            }
        }
        benchmark::ClobberMemory();
    }
    if (mask != nullptr) {
        pixman_image_unref(mask);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    SetGlyphs(state);
}

// The glyph bytes copied row by row into the screen, without any blending.
void MemcpyReference(benchmark::State& state) {
    const std::vector<uint32_t> atlas = MakeAtlas();
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    const size_t atlasWidth = static_cast<size_t>(kGlyphWidth) * kCharCount;
    for (auto _ : state) {
        for (int line = 0; line < kLines; ++line) {
            const int32_t top = LineY(line) - 13;
            for (int i = 0; i < kLineLength; ++i) {
                const int32_t x = 2 + i * kAdvance;
                const int32_t width = std::min(kGlyphWidth, kScreenWidth - x);
                if (width <= 0) {
                    continue;
                }
                const size_t glyph = static_cast<size_t>((line * 7 + i * 13) % (kCharCount - 1) + 1) * kGlyphWidth;
                for (int32_t row = 0; row < kGlyphHeight; ++row) {
                    std::memcpy(&screen[static_cast<size_t>(top + row) * kScreenWidth + x],
                                &atlas[static_cast<size_t>(row) * atlasWidth + glyph],
                                static_cast<size_t>(width) * 4);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    SetGlyphs(state);
}

// Keeps the best real time of each benchmark over its repetitions.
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
    const Glim::Color white = Glim::Color::White();
    const Glim::Color tint(255, 200, 120, 255);
    benchmark::RegisterBenchmark("ImageFontWhite", ImageFontOurs, white);
    benchmark::RegisterBenchmark("PixmanOver", PixmanReference, white);
    benchmark::RegisterBenchmark("ImageFontTinted", ImageFontOurs, tint);
    benchmark::RegisterBenchmark("PixmanOverSolidMask", PixmanReference, tint);
    benchmark::RegisterBenchmark("Memcpy", MemcpyReference);
    const Pair pairs[] = {
        {"10,000 white glyphs vs pixman OVER", "ImageFontWhite", "PixmanOver"},
        {"10,000 tinted glyphs vs pixman OVER with solid mask", "ImageFontTinted", "PixmanOverSolidMask"},
        {"10,000 white glyphs vs memcpy of their rows", "ImageFontWhite", "Memcpy"},
    };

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
    for (const Pair& pair : pairs) {
        const auto ours = reporter.mTimes.find(pair.ours);
        const auto reference = reporter.mTimes.find(pair.reference);
        if (ours == reporter.mTimes.end() || reference == reporter.mTimes.end() || ours->second <= 0) {
            continue;
        }
        std::printf("  %-55s %6.2f\n", pair.label, reference->second / ours->second);
    }
    benchmark::Shutdown();
    return 0;
}
