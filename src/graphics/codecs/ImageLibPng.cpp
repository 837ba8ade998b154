// PNG through libpng. Every form is converted by the library to 8-bit
// B, G, R, A rows (palette, grey and transparency chunks expanded, 16-bit
// channels stripped, interlaced passes combined), so each row is exactly
// width words of the image.
//
// libpng sizes its buffer for an ancillary chunk from the chunk's declared
// length before it reads a byte of it, so a file of a few dozen bytes could
// make it take gigabytes. Two guards: before libpng starts, every chunk's
// declared length is checked against the bytes the file holds, and libpng
// skips (reads past without keeping) every chunk but IHDR, PLTE, tRNS, IDAT
// and IEND, the only ones the picture needs.
//
// libpng reports errors by longjmp. The frame holding setjmp (RunPngDecode)
// and every frame a longjmp can cross (the read and error callbacks) keep
// nothing with a destructor; the image lives in the caller's frame.

#include <csetjmp>
#include <cstring>
#include <png.h>

#include "graphics/codecs/ImageLibLocal.h"
#include "graphics/codecs/PngMessages.h"
#include "storage/Common.h"

namespace ImageLib {

namespace {

struct PngReadJob {
    ByteSource* source;
    const char* name;                  // for the trace, NUL-terminated
    std::unique_ptr<Image>* result;    // owned by the caller
    const char* refusal;               // set when the file is refused without a libpng error
};

void PngReadFromStore(png_structp png, png_bytep data, size_t length)
{
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    if (job->source->Read(data, length) != length)
        png_error(png, "Read Error");
}

// Returns normally in every case: no longjmp passes through here.
bool AllocateImage(PngReadJob& job, png_uint_32 width, png_uint_32 height)
{
    if (!IsValidImageSize(width, height))
        return false;
    *job.result = Image::Create(static_cast<int32_t>(width), static_cast<int32_t>(height));
    return *job.result != nullptr;
}

// Walks the chunks from the signature to IEND without keeping any. Null
// when each declares no more than the file holds; a file that simply ends
// early is left for libpng to refuse. The source is back at 0 afterwards.
const char* CheckChunkLengths(ByteSource& source)
{
    constexpr uint64_t kSignatureSize = 8;
    constexpr uint64_t kChunkOverhead = 12;   // length, type, checksum
    const uint64_t size = source.Size();
    const char* refusal = nullptr;
    for (uint64_t position = kSignatureSize; position + 8 <= size;) {
        uint8_t header[8];
        source.Seek(position);
        if (source.Read(header, sizeof header) != sizeof header)
            break;
        const uint64_t length = (uint64_t { header[0] } << 24) | (uint64_t { header[1] } << 16) |
            (uint64_t { header[2] } << 8) | header[3];
        if (length + kChunkOverhead > size - position) {
            refusal = "PNG chunk declares more bytes than the file holds";
            break;
        }
        if (std::memcmp(header + 4, "IEND", 4) == 0)
            break;
        position += length + kChunkOverhead;
    }
    source.Seek(0);
    return refusal;
}

uint32_t* ImageBits(PngReadJob& job)
{
    return (*job.result)->GetBits();
}

bool RunPngDecode(PngReadJob& job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>(job.name),
                                             PngErrorToTrace, PngWarningToTrace);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &job, PngReadFromStore);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // A negative count names every chunk libpng knows except IHDR, PLTE,
    // tRNS, IDAT and IEND, and every unknown chunk.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        job.refusal = "PNG rows do not convert to 4 bytes a pixel";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!AllocateImage(job, width, height)) {
        job.refusal = "PNG size out of range";
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    uint32_t* bits = ImageBits(job);
    // Each pass of an interlaced file fills in more pixels of the same rows.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(bits + static_cast<size_t>(y) * width), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::unique_ptr<Image> DecodePng(ByteSource& source, std::string_view name)
{
    const std::string label(name);
    std::unique_ptr<Image> image;
    PngReadJob job { &source, label.c_str(), &image, CheckChunkLengths(source) };
    if (job.refusal || !RunPngDecode(job)) {
        if (job.refusal)
            ReportBadImage(name, job.refusal);
        return nullptr;
    }
    return image;
}

std::unique_ptr<Image> ReadPngFile(std::string_view name)
{
    return ReadThroughStore(name, true, DecodePng);
}

} // namespace ImageLib
