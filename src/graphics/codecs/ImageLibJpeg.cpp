// JPEG through libjpeg, streaming from the source through a 4 KiB buffer.
// Grey and RGB output only: CMYK and YCCK files are refused. A file that
// ends early still decodes: the source supplies an end-of-image marker and
// the library finishes with a warning.

#include <cstring>
#include <string>

#include "graphics/codecs/ImageLibLocal.h"
#include "graphics/codecs/JpegSupport.h"

#include <jerror.h>

namespace ImageLib {

namespace {

constexpr size_t kSourceBufferSize = 4096;
// A progressive file may hold any number of scans, each a pass over the
// whole coefficient buffer; real encoders use about ten.
constexpr int kMaxScans = 1000;
// Working memory the library may take for one image (coefficient buffers
// of a progressive file at the size limit fit).
constexpr long kMaxWorkingMemory = 1L << 30;

struct JpegStoreSource {
    jpeg_source_mgr pub;   // first, so the library's pointer is ours
    ByteSource* source;
    JOCTET* buffer;
    boolean startOfFile;
};

void InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<JpegStoreSource*>(cinfo->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<JpegStoreSource*>(cinfo->src);
    size_t count = source->source->Read(source->buffer, kSourceBufferSize);
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    source->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    while (static_cast<size_t>(count) > source->bytes_in_buffer) {
        count -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr)
{
}

void AttachSource(j_decompress_ptr cinfo, ByteSource* byteSource)
{
    auto* source = static_cast<JpegStoreSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStoreSource)));
    source->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
    source->source = byteSource;
    source->startOfFile = TRUE;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo->src = &source->pub;
}

void LimitScans(j_common_ptr cinfo)
{
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompressor->input_scan_number > kMaxScans)
        JpegRefuse(cinfo, "JPEG holds too many scans");
}

// Everything the library changes lives here, in the caller's frame, so
// nothing of the frame that calls setjmp changes between setjmp and a jump.
struct JpegReadJob {
    ByteSource* source;
    const char* name;
    std::unique_ptr<Image>* result;   // owned by the caller
    const char* refusal;
    jpeg_decompress_struct cinfo;
    JpegErrorManager errors;
    jpeg_progress_mgr progress;
};

// Returns normally in every case: no longjmp passes through here.
bool AllocateImage(JpegReadJob& job, JDIMENSION width, JDIMENSION height)
{
    if (!IsValidImageSize(width, height))
        return false;
    *job.result = Image::Create(static_cast<int32_t>(width), static_cast<int32_t>(height));
    return *job.result != nullptr;
}

uint32_t* ImageBits(JpegReadJob& job)
{
    return (*job.result)->GetBits();
}

// Holds the setjmp frame: nothing here has a destructor.
bool RunJpegDecode(JpegReadJob& job)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    // Cleared first, so that destroying after an early error finds no pool.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = SetUpJpegErrors(job.errors, job.name);
    if (setjmp(job.errors.jump)) {
        job.refusal = job.errors.refusal;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    job.progress = {};
    job.progress.progress_monitor = LimitScans;
    cinfo.progress = &job.progress;
    AttachSource(&cinfo, job.source);
    jpeg_read_header(&cinfo, TRUE);

    const j_common_ptr common = reinterpret_cast<j_common_ptr>(&cinfo);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        JpegRefuse(common, "CMYK JPEG files are not supported");
    if (!IsValidImageSize(cinfo.image_width, cinfo.image_height))
        JpegRefuse(common, "JPEG size out of range");
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    if (components != 1 && components != 3)
        JpegRefuse(common, "JPEG output is neither grey nor RGB");
    if (!AllocateImage(job, cinfo.output_width, cinfo.output_height))
        JpegRefuse(common, "JPEG size out of range");

    const JDIMENSION width = cinfo.output_width;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(common, JPOOL_IMAGE, width * static_cast<JDIMENSION>(components), 1);
    uint32_t* bits = ImageBits(job);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t* out = bits + static_cast<size_t>(cinfo.output_scanline) * width;
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1)
            JpegRefuse(common, "JPEG scanline missing");
        const JSAMPLE* in = row[0];
        if (components == 1) {
            for (JDIMENSION x = 0; x < width; ++x)
                out[x] = 0xFF000000u | in[x] * 0x010101u;
        } else {
            for (JDIMENSION x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | (uint32_t { in[0] } << 16) | (uint32_t { in[1] } << 8) | in[2];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

std::unique_ptr<Image> DecodeJpeg(ByteSource& source, std::string_view name)
{
    const std::string label(name);
    std::unique_ptr<Image> image;
    auto job = std::make_unique<JpegReadJob>();
    job->source = &source;
    job->name = label.c_str();
    job->result = &image;
    job->refusal = nullptr;
    if (!RunJpegDecode(*job)) {
        if (job->refusal)
            ReportBadImage(name, job->refusal);
        return nullptr;
    }
    return image;
}

std::unique_ptr<Image> ReadJpegFile(std::string_view name)
{
    return ReadThroughStore(name, false, DecodeJpeg);
}

} // namespace ImageLib
