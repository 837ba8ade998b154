// PNG through libpng. Every form is converted by the library to 8-bit
// B, G, R, A rows (palette, grey and transparency chunks expanded, 16-bit
// channels stripped, interlaced passes combined), so each row is exactly
// width words of the image.
//
// libpng reports errors by longjmp. The frame holding setjmp (RunPngDecode)
// and every frame a longjmp can cross (the read and error callbacks) keep
// nothing with a destructor; the image lives in the caller's frame.

#include <csetjmp>
#include <png.h>

#include "graphics/ImageLibLocal.h"
#include "graphics/PngMessages.h"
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
    PngReadJob job { &source, label.c_str(), &image, nullptr };
    if (!RunPngDecode(job)) {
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
