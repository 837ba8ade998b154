// PNG and JPEG writers. Both write into a temporary file beside the target
// and rename it over the target only when the library has finished without
// error, so a failed write leaves neither a partial file nor a damaged old one.
//
// The libraries report errors by longjmp: the frames holding setjmp
// (RunPngWrite, RunJpegWrite) and the callbacks a jump can cross hold nothing
// with a destructor; the temporary file lives in the caller's frame.

#include <csetjmp>
#include <cstring>
#include <string>

#include <png.h>

#include "graphics/codecs/ImageLib.h"
#include "graphics/codecs/JpegSupport.h"
#include "graphics/codecs/PngMessages.h"
#include "platform/files/FileSystem.h"
#include "storage/Common.h"

#include <jerror.h>

namespace ImageLib {

namespace {

// --- PNG ---

struct PngWriteJob {
    // Borrowed pointers: WritePng owns the image, the file and the name string, and all three must
    // outlive RunPngWrite.
    const Image* image;
    Platform::AtomicFile* file;
    const char* name;
};

// Hands libpng's finished bytes to the temporary file. png_error does not return; it goes through
// PngErrorToTrace back to the setjmp in RunPngWrite.
void PngWriteToFile(png_structp png, png_bytep data, size_t length)
{
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    if (!job->file->Write(data, length))
        png_error(png, "Write Error");
}

// Left empty because the AtomicFile is completed by Commit in Finish. Passing null instead would
// make libpng install its default flush, which treats the I/O pointer as a FILE*.
void PngFlush(png_structp)
{
}

bool RunPngWrite(PngWriteJob& job)
{
    // The name travels as the error pointer, so the trace callbacks can label their messages with
    // it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, const_cast<char*>(job.name),
                                              PngErrorToTrace, PngWarningToTrace);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Control comes back here with a non-zero value when a libpng call below fails. Both png and
    // info are set before this point and not changed until they are destroyed, so their values are
    // still defined after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &job, PngWriteToFile, PngFlush);

    const png_uint_32 width = static_cast<png_uint_32>(job.image->GetWidth());
    const png_uint_32 height = static_cast<png_uint_32>(job.image->GetHeight());
    // The sBIT chunk records that all eight bits of each channel are meaningful.
    png_color_8 significantBits {};
    significantBits.red = 8;
    significantBits.green = 8;
    significantBits.blue = 8;
    significantBits.alpha = 8;
    png_set_sBIT(png, info, &significantBits);
    // The words' bytes B, G, R, A go out as R, G, B, A.
    png_set_bgr(png);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint32_t* bits = job.image->GetBits();
    // Rows are packed without padding, so row y starts at word y * width. For a width of 100, row
    // 2 starts at word 200. The size_t cast keeps the product from wrapping at 32 bits.
    for (png_uint_32 y = 0; y < height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(bits + static_cast<size_t>(y) * width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// --- JPEG ---

constexpr size_t kDestinationBufferSize = 4096;

// The library sees only pub; the callbacks cast cinfo->dest back to reach the file and the buffer.
struct JpegFileDestination {
    jpeg_destination_mgr pub;   // first, so the library's pointer is ours
    Platform::AtomicFile* file;
    JOCTET* buffer;
};

// jpeg_start_compress calls this before any output, so the buffer starts out empty.
void InitDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<JpegFileDestination*>(cinfo->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kDestinationBufferSize;
}

// The library calls this when the buffer is full. Returning TRUE says the data has been taken;
// FALSE would ask the library to suspend. ERREXIT leaves through JpegErrorExit and does not come
// back.
boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<JpegFileDestination*>(cinfo->dest);
    // The whole buffer, whatever free_in_buffer says.
    if (!destination->file->Write(destination->buffer, kDestinationBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kDestinationBufferSize;
    return TRUE;
}

// jpeg_finish_compress calls this last to write the partly filled buffer. A jump to the error path
// skips it, and the temporary file is then not committed.
void TermDestination(j_compress_ptr cinfo)
{
    auto* destination = reinterpret_cast<JpegFileDestination*>(cinfo->dest);
    // With 4000 of the 4096 bytes still free, the last 96 are written.
    const size_t count = kDestinationBufferSize - destination->pub.free_in_buffer;
    if (count > 0 && !destination->file->Write(destination->buffer, count))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Must run after jpeg_create_compress, which sets up cinfo->mem, and before jpeg_start_compress,
// which calls init_destination. Both blocks come from the permanent pool, so jpeg_destroy_compress
// frees them on success and on error alike.
void AttachDestination(j_compress_ptr cinfo, Platform::AtomicFile* file)
{
    const auto common = reinterpret_cast<j_common_ptr>(cinfo);
    auto* destination = static_cast<JpegFileDestination*>(
        (*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegFileDestination)));
    destination->buffer =
        static_cast<JOCTET*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, kDestinationBufferSize));
    destination->file = file;
    destination->pub.init_destination = InitDestination;
    destination->pub.empty_output_buffer = EmptyOutputBuffer;
    destination->pub.term_destination = TermDestination;
    cinfo->dest = &destination->pub;
}

// What the library changes lives here, in the caller's frame.
struct JpegWriteJob {
    const Image* image;
    Platform::AtomicFile* file;
    const char* name;
    int quality;
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
};

// Sets up the compressor, feeds it one RGB row at a time and returns false if any library call
// jumped.
bool RunJpegWrite(JpegWriteJob& job)
{
    jpeg_compress_struct& cinfo = job.cinfo;
    // Zeroed before the error exit is armed: if jpeg_create_compress itself fails,
    // jpeg_destroy_compress finds a null memory manager and has nothing to free.
    std::memset(&cinfo, 0, sizeof cinfo);
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    cinfo.err = SetUpJpegErrors(job.errors, job.name);
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    const JDIMENSION width = static_cast<JDIMENSION>(job.image->GetWidth());
    cinfo.image_width = width;
    cinfo.image_height = static_cast<JDIMENSION>(job.image->GetHeight());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after,
    // because the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    AttachDestination(&cinfo, job.file);
    jpeg_start_compress(&cinfo, TRUE);

    // One row of width * 3 samples, reused for every scanline and released with the image pool.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 3, 1);
    const uint32_t* bits = job.image->GetBits();
    // jpeg_write_scanlines advances next_scanline, which serves as both loop counter and source
    // row index.
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* in = bits + static_cast<size_t>(cinfo.next_scanline) * width;
        JSAMPLE* out = row[0];
        for (JDIMENSION x = 0; x < width; ++x, out += 3) {
            // The top byte, alpha, is dropped: 0x80112233 gives the samples 0x11, 0x22, 0x33.
            out[0] = static_cast<JSAMPLE>(in[x] >> 16);
            out[1] = static_cast<JSAMPLE>(in[x] >> 8);
            out[2] = static_cast<JSAMPLE>(in[x]);
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

std::unique_ptr<Platform::AtomicFile> CreateTarget(const std::string& name)
{
    std::unique_ptr<Platform::AtomicFile> file = Platform::AtomicFile::Create(name);
    if (!file)
        Glim::DebugPrintf("ImageLib: %s can not be created\n", name.c_str());
    return file;
}

bool Finish(Platform::AtomicFile& file, bool written, const std::string& name)
{
    // Commit runs only after a complete write, and a failed Commit is reported the same way as a
    // failed write.
    if (written && file.Commit())
        return true;
    // The temporary goes with the AtomicFile; the target was never touched.
    Glim::DebugPrintf("ImageLib: %s could not be written\n", name.c_str());
    return false;
}

} // namespace

bool WritePng(std::string_view fileName, const Image& image)
{
    const std::string name(fileName);
    std::unique_ptr<Platform::AtomicFile> file = CreateTarget(name);
    if (!file)
        return false;
    PngWriteJob job { &image, file.get(), name.c_str() };
    const bool written = RunPngWrite(job);
    return Finish(*file, written, name);
}

bool WriteJpeg(std::string_view fileName, const Image& image, int quality)
{
    const std::string name(fileName);
    std::unique_ptr<Platform::AtomicFile> file = CreateTarget(name);
    if (!file)
        return false;
    // On the heap, so its contents stay defined after a longjmp into RunJpegWrite.
    auto job = std::make_unique<JpegWriteJob>();
    job->image = &image;
    job->file = file.get();
    job->name = name.c_str();
    // Clamped to the library's range of 1 to 100: 0 becomes 1 and 150 becomes 100.
    job->quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
    const bool written = RunJpegWrite(*job);
    return Finish(*file, written, name);
}

} // namespace ImageLib
