// Image loading at screen size: a 1024x768 picture written once as PNG and
// as JPEG (quality 90), loaded through ImageLib::GetImage (file store,
// checks, conversion to ARGB words), beside the library alone decoding the
// same bytes from memory into a buffer allocated once, with the same output
// layout.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "BenchSupport.h"
#include "graphics/codecs/ImageLib.h"
#include "platform/files/FileSystem.h"
#include "storage/GroupFileStore.h"

namespace Store = Glim::GroupFileStore;

namespace {

// Writes one generated picture in both formats, then times the loader against direct libpng and
// libjpeg decoding. The Files object keeps the encoded bytes in memory for the references and
// opens the store on the same folder for GetImage. Both reference decoders write into one shared
// pixel buffer whose size comes from these two constants, so the picture and the buffers must keep
// the same dimensions. Files must exist before the first load and stay until Run has returned.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// A photograph stand-in: smooth gradients with some grain.
std::unique_ptr<ImageLib::Image> MakePicture()
{
    auto image = ImageLib::Image::Create(kWidth, kHeight);
    uint32_t seed = 12345;
    uint32_t* bits = image->GetBits();
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The grain, 0 to 15, comes from the high bits of the generator, since the low bits of
            // such a sequence repeat after short periods. The seed is fixed and its unsigned
            // arithmetic wraps, so the picture is the same in each run.
            const uint32_t grain = (seed >> 24) & 0x0F;
            // The gradient scales the column to the channel range: x = 512 gives 512 * 255 / 1024
            // = 127 before the grain. The three channels share one grain value, so it changes
            // brightness more than hue.
            const uint32_t red = (x * 255 / kWidth + grain) & 0xFF;
            const uint32_t green = (y * 255 / kHeight + grain) & 0xFF;
            const uint32_t blue = ((x + y) * 255 / (kWidth + kHeight) + grain) & 0xFF;
            bits[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
    return image;
}

struct Files {
    std::filesystem::path root;
    std::vector<uint8_t> png;
    std::vector<uint8_t> jpeg;

    Files()
    {
        root = std::filesystem::temp_directory_path() / ("velmora_bench_imageload_" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id is removed, so old pictures cannot
        // be mistaken for new ones.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        auto picture = MakePicture();
        if (!ImageLib::WritePng((root / "picture.png").string(), *picture) ||
            !ImageLib::WriteJpeg((root / "picture.jpg").string(), *picture, 90))
            std::fprintf(stderr, "cannot write the pictures below %s\n", root.c_str());
        // An unreadable file becomes an empty vector here; main finds out when it tries to load
        // both pictures.
        png = Platform::ReadWholeFile((root / "picture.png").string()).value_or(std::vector<uint8_t>());
        jpeg = Platform::ReadWholeFile((root / "picture.jpg").string()).value_or(std::vector<uint8_t>());
        // Opened last, once both pictures are in the folder.
        Store::Init(root.string() + "\\");
    }
    ~Files()
    {
        // The store closes before its files are deleted, and the error code keeps a failed removal
        // from throwing out of the destructor.
        Store::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep data, size_t length)
{
    // Libpng hands back the pointer given to png_set_read_fn. Advancing position makes the next
    // call continue where this one ended.
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

void DecodeLibpng(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels)
{
    MemoryReader reader { &bytes, 0 };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // Palette and low-depth pixels become 8 bits per channel. An opaque byte is then placed after
    // the colour where there is no alpha, and the colour order is swapped, so memory holds blue,
    // green, red, alpha. Read as a little-endian word that is 0xAARRGGBB, the layout MakePicture
    // writes.
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Must follow the settings above and precede the first row, because it makes them take effect
    // on the row layout. Each row then fills 1024 * 4 = 4096 bytes.
    png_read_update_info(png, info);
    for (int32_t y = 0; y < kHeight; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * kWidth), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

void DecodeLibjpeg(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels, std::vector<uint8_t>& row)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_decompress, which may already report
    // through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The address is taken before jpeg_read_scanlines, which advances output_scanline;
        // afterwards it would point one row too far.
        uint32_t* out = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * kWidth;
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        // Libjpeg delivers three bytes per pixel, so each is widened to a word with full alpha:
        // 10, 20, 30 becomes 0xFF0A141E.
        for (int32_t x = 0; x < kWidth; ++x)
            out[x] = 0xFF000000u | uint32_t { row[x * 3] } << 16 | uint32_t { row[x * 3 + 1] } << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

} // namespace

int main(int argc, char** argv)
{
    Files files;
    for (const char* name : {"picture.png", "picture.jpg"}) {
        // Files only prints a message when writing fails, so this load is what stops the run
        // before anything is timed.
        if (!ImageLib::GetImage(name, false)) {
            std::fprintf(stderr, "%s did not load\n", name);
            return 1;
        }
    }
    // Allocated once and reused by both decoders, so the references do not pay for a new pixel
    // buffer on each pass.
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 3);
    Bench::Pairs pairs;
    pairs.Add("1024x768 PNG through ImageLib::GetImage", "libpng alone", Bench::kNoGoal,
              [] { Bench::Keep(ImageLib::GetImage("picture.png", false)); },
              [&] {
                  DecodeLibpng(files.png, pixels);
                  Bench::Keep(pixels.data());
              });
    pairs.Add("1024x768 JPEG through ImageLib::GetImage", "libjpeg alone", Bench::kNoGoal,
              [] { Bench::Keep(ImageLib::GetImage("picture.jpg", false)); },
              [&] {
                  DecodeLibjpeg(files.jpeg, pixels, row);
                  Bench::Keep(pixels.data());
              });
    return pairs.Run(argc, argv);
}
