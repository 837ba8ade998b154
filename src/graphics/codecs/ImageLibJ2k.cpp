// JPEG-2000 through the system's OpenJPEG, loaded at run time. Without it
// JPEG-2000 files do not load. The result is always opaque.
//
// Threads: the codec is one shared record. A decode holds its own reference,
// so unloading while another thread decodes only drops the library once
// that decode has finished.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/codecs/ImageLibLocal.h"
#include "graphics/codecs/OpenJpegApi.h"
#include "platform/system/Module.h"
#include "storage/Common.h"

namespace ImageLib {

namespace {

namespace Opj = OpenJpeg;

// The loaded library together with the entry points taken from it. The function pointers are valid
// only while module stays loaded, so they are reached through a shared reference to the whole
// record and never copied out on their own.
struct Jpeg2000Codec {
    std::unique_ptr<Platform::Module> module;
    Opj::VersionFn* version = nullptr;
    Opj::CreateDecompressFn* createDecompress = nullptr;
    Opj::SetDefaultDecoderParametersFn* setDefaultDecoderParameters = nullptr;
    Opj::SetupDecoderFn* setupDecoder = nullptr;
    Opj::SetMessageHandlerFn* setErrorHandler = nullptr;
    Opj::StreamCreateFn* streamCreate = nullptr;
    Opj::StreamDestroyFn* streamDestroy = nullptr;
    Opj::StreamSetReadFunctionFn* streamSetReadFunction = nullptr;
    Opj::StreamSetSkipFunctionFn* streamSetSkipFunction = nullptr;
    Opj::StreamSetSeekFunctionFn* streamSetSeekFunction = nullptr;
    Opj::StreamSetUserDataFn* streamSetUserData = nullptr;
    Opj::StreamSetUserDataLengthFn* streamSetUserDataLength = nullptr;
    Opj::ReadHeaderFn* readHeader = nullptr;
    Opj::DecodeFn* decode = nullptr;
    Opj::EndDecompressFn* endDecompress = nullptr;
    Opj::DestroyCodecFn* destroyCodec = nullptr;
    Opj::ImageDestroyFn* imageDestroy = nullptr;
};

// Guards the gCodec pointer only. The record behind it is const once published, so decoding
// threads call through it without taking the lock.
std::mutex gCodecLock;
std::shared_ptr<const Jpeg2000Codec> gCodec;

// Stores the entry point in target and reports whether it was found. A missing name is traced
// here, so the caller only has to stop.
template<typename Function>
bool Resolve(const Platform::Module& module, const char* name, Function*& target)
{
    target = module.Find<Function>(name);
    if (!target)
        Glim::DebugPrintf("ImageLib: %s lacks %s; JPEG-2000 files will not load\n", module.GetPath().c_str(), name);
    return target != nullptr;
}

// Copies the shared pointer under the lock. The caller then owns a reference that a later
// UnloadJpeg2000Codec cannot take away; null means no codec is loaded.
std::shared_ptr<const Jpeg2000Codec> CurrentCodec()
{
    std::lock_guard guard(gCodecLock);
    return gCodec;
}

// --- Stream callbacks on a ByteSource ---

size_t StreamRead(void* buffer, size_t count, void* userData)
{
    // ByteSource signals the end with 0 bytes, whereas OpenJPEG expects (size_t)-1 there. A short
    // but non-empty read is passed on as it is.
    const size_t delivered = static_cast<ByteSource*>(userData)->Read(buffer, count);
    return delivered == 0 ? static_cast<size_t>(-1) : delivered;
}

// Moves relative to the current position, stopping at either end of the source. With 100 bytes in
// all and the position at 90, a skip of 20 leaves the source at 100 and returns -1, because only
// 10 could be skipped; a skip of 10 returns 10.
int64_t StreamSkip(int64_t count, void* userData)
{
    auto* source = static_cast<ByteSource*>(userData);
    const int64_t position = static_cast<int64_t>(source->Tell());
    const int64_t size = static_cast<int64_t>(source->Size());
    // The forward case compares count with the bytes left instead of adding first, so a huge count
    // cannot overflow the sum.
    const int64_t target = count < 0 ? std::max<int64_t>(0, position + count)
                                     : position + std::min(count, size - position);
    source->Seek(static_cast<uint64_t>(target));
    if (target - position != count)
        return -1;
    return count;
}

Opj::Bool StreamSeek(int64_t position, void* userData)
{
    auto* source = static_cast<ByteSource*>(userData);
    // The sign is tested before the cast, since a negative position would turn into a huge
    // unsigned one. Seeking exactly to the end is allowed.
    if (position < 0 || static_cast<uint64_t>(position) > source->Size())
        return 0;
    source->Seek(static_cast<uint64_t>(position));
    return 1;
}

void LogCodecError(const char* message, void* clientData)
{
    // The format has no newline of its own because OpenJPEG ends its messages with one.
    Glim::DebugPrintf("ImageLib: %s: OpenJPEG: %s", static_cast<const char*>(clientData), message);
}

// --- Conversion ---

// One component's sample as 8 bits.
struct SampleScale {
    int32_t offset;   // brings signed samples to 0 .. max
    int32_t max;
    int shift;        // for precisions above 8
};

// Expects a component that passed ComponentUsable: with a precision of 1 to 16 the shifts are
// defined and max is at least 1. Signed 12-bit samples give offset 2048, max 4095 and shift 4, so
// -2048 becomes 0 and 2047 becomes 4095.
SampleScale ScaleOf(const Opj::ImageComponent& component)
{
    SampleScale scale {};
    scale.offset = component.sgnd ? (1 << (component.prec - 1)) : 0;
    scale.max = static_cast<int32_t>((int64_t { 1 } << component.prec) - 1);
    scale.shift = component.prec > 8 ? static_cast<int>(component.prec) - 8 : 0;
    return scale;
}

uint32_t To8Bits(int32_t sample, const SampleScale& scale)
{
    // The sum is taken in 64 bits so that an extreme sample cannot overflow before it is clamped
    // to 0 .. max.
    int64_t value = int64_t { sample } + scale.offset;
    value = value < 0 ? 0 : value > scale.max ? scale.max : value;
    // Deep samples keep their top 8 bits: 4095 at 12 bits gives 4095 >> 4 = 255. Samples of 8 bits
    // or fewer are stretched to the full range instead: 7 at 4 bits gives 7 * 255 / 15 = 119.
    if (scale.shift > 0)
        return static_cast<uint32_t>(value >> scale.shift);
    return static_cast<uint32_t>(value * 255 / scale.max);
}

// Requires one sample for each pixel of the image, which lets the conversion loops use the same
// index for samples and pixels. The precision range is what ScaleOf and To8Bits rely on.
bool ComponentUsable(const Opj::ImageComponent& component, uint32_t width, uint32_t height)
{
    return component.data && component.dx == 1 && component.dy == 1 && component.w == width &&
        component.h == height && component.prec >= 1 && component.prec <= 16;
}

// Owns the OpenJPEG objects of one decode and frees those that were created, whichever return is
// taken. It only refers to the codec, so the caller's shared reference must outlive it.
struct CodecParts {
    const Jpeg2000Codec& codec;
    Opj::Codec* decoder = nullptr;
    Opj::Stream* stream = nullptr;
    Opj::ImageRecord* image = nullptr;

    ~CodecParts()
    {
        if (image)
            codec.imageDestroy(image);
        if (decoder)
            codec.destroyCodec(decoder);
        if (stream)
            codec.streamDestroy(stream);
    }
};

const uint8_t kJp2Signature[12] = { 0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A };
const uint8_t kCodestreamStart[4] = { 0xFF, 0x4F, 0xFF, 0x51 };

} // namespace

bool LoadJpeg2000Codec()
{
    // Held through the whole load, so two threads calling at once cannot both load the library;
    // the second finds gCodec set.
    std::lock_guard guard(gCodecLock);
    if (gCodec)
        return true;
    const std::optional<std::string> path = Platform::FindSystemLibrary(OpenJpeg::kLibraryName);
    if (!path)
        return false;
    // Filled in privately and published only at the end. Any earlier return destroys the record,
    // and the module with it, leaving gCodec null so that a later call tries again.
    auto codec = std::make_shared<Jpeg2000Codec>();
    codec->module = Platform::Module::Load(*path);
    if (!codec->module)
        return false;
    const Platform::Module& module = *codec->module;
    // The chain stops at the first missing name, so at most one is traced.
    const bool resolved = Resolve(module, "opj_version", codec->version) &&
        Resolve(module, "opj_create_decompress", codec->createDecompress) &&
        Resolve(module, "opj_set_default_decoder_parameters", codec->setDefaultDecoderParameters) &&
        Resolve(module, "opj_setup_decoder", codec->setupDecoder) &&
        Resolve(module, "opj_set_error_handler", codec->setErrorHandler) &&
        Resolve(module, "opj_stream_create", codec->streamCreate) &&
        Resolve(module, "opj_stream_destroy", codec->streamDestroy) &&
        Resolve(module, "opj_stream_set_read_function", codec->streamSetReadFunction) &&
        Resolve(module, "opj_stream_set_skip_function", codec->streamSetSkipFunction) &&
        Resolve(module, "opj_stream_set_seek_function", codec->streamSetSeekFunction) &&
        Resolve(module, "opj_stream_set_user_data", codec->streamSetUserData) &&
        Resolve(module, "opj_stream_set_user_data_length", codec->streamSetUserDataLength) &&
        Resolve(module, "opj_read_header", codec->readHeader) &&
        Resolve(module, "opj_decode", codec->decode) &&
        Resolve(module, "opj_end_decompress", codec->endDecompress) &&
        Resolve(module, "opj_destroy_codec", codec->destroyCodec) &&
        Resolve(module, "opj_image_destroy", codec->imageDestroy);
    if (!resolved)
        return false;
    // The records declared in OpenJpegApi.h are those of version 2.
    const char* version = codec->version();
    // The tests run left to right, so the second character is read only after the first proved to
    // be a digit; an empty string is refused without reading past its end. "2.5.0" passes, "1.5.2"
    // fails on its first character.
    if (!version || version[0] < '2' || version[0] > '9' || version[1] != '.') {
        Glim::DebugPrintf("ImageLib: %s has version %s; JPEG-2000 files will not load\n", path->c_str(),
                          version ? version : "?");
        return false;
    }
    gCodec = std::move(codec);
    return true;
}

void UnloadJpeg2000Codec()
{
    std::lock_guard guard(gCodecLock);
    // Drops only the shared reference. LoadJpeg2000Codec may be called again afterwards and starts
    // afresh.
    gCodec.reset();
}

std::unique_ptr<Image> DecodeJpeg2000(ByteSource& source, std::string_view name)
{
    // Declared before parts, and so destroyed after it: the cleanup in CodecParts still calls into
    // the library.
    const std::shared_ptr<const Jpeg2000Codec> codec = CurrentCodec();
    if (!codec)
        return nullptr;

    uint8_t start[12] = {};
    const size_t startLength = source.Read(start, sizeof start);
    // The format check consumed the first bytes, and OpenJPEG must see the file from its
    // beginning.
    source.Seek(0);
    Opj::CodecFormat format;
    if (startLength == sizeof start && std::memcmp(start, kJp2Signature, sizeof kJp2Signature) == 0) {
        format = Opj::kCodecJp2;
    } else if (startLength >= 4 && std::memcmp(start, kCodestreamStart, sizeof kCodestreamStart) == 0) {
        format = Opj::kCodecJ2k;
    } else {
        ReportBadImage(name, "not a JPEG-2000 file");
        return nullptr;
    }

    // A NUL-terminated copy, since a string_view need not end in one. The error handler keeps the
    // pointer, so the copy is declared before parts and outlives the decoder.
    const std::string label(name);
    CodecParts parts { *codec };
    parts.decoder = codec->createDecompress(format);
    if (!parts.decoder)
        return nullptr;
    codec->setErrorHandler(parts.decoder, LogCodecError, const_cast<char*>(label.c_str()));
    // Raw storage for the library's parameter record, which is passed on without being looked
    // into. The uint64_t elements give it 8-byte alignment.
    std::vector<uint64_t> parameters(Opj::kParameterBufferSize / sizeof(uint64_t));
    codec->setDefaultDecoderParameters(parameters.data());
    if (!codec->setupDecoder(parts.decoder, parameters.data()))
        return nullptr;

    // A 64 KiB buffer; the 1 makes it an input stream.
    parts.stream = codec->streamCreate(64 * 1024, 1);
    if (!parts.stream)
        return nullptr;
    codec->streamSetReadFunction(parts.stream, StreamRead);
    codec->streamSetSkipFunction(parts.stream, StreamSkip);
    codec->streamSetSeekFunction(parts.stream, StreamSeek);
    // The null is the function that would free the user data: the source belongs to the caller and
    // must survive the stream.
    codec->streamSetUserData(parts.stream, &source, nullptr);
    codec->streamSetUserDataLength(parts.stream, source.Size());

    if (!codec->readHeader(parts.stream, parts.decoder, &parts.image) || !parts.image) {
        ReportBadImage(name, "JPEG-2000 header unreadable");
        return nullptr;
    }
    const Opj::ImageRecord& header = *parts.image;
    // The corners are unsigned, so their order is checked before any subtraction: x0 = 100 and x1
    // = 740 give a width of 640, while swapped corners would wrap round. Checking here refuses an
    // oversized image before its samples are decoded.
    if (header.x1 <= header.x0 || header.y1 <= header.y0 ||
        !IsValidImageSize(int64_t { header.x1 } - header.x0, int64_t { header.y1 } - header.y0)) {
        ReportBadImage(name, "JPEG-2000 size out of range");
        return nullptr;
    }
    // No colour conversion is done below, so spaces whose components are not grey or RGB are
    // refused. An unspecified space is let through and judged by its component count alone.
    if (header.colorSpace == Opj::kColorSycc || header.colorSpace == Opj::kColorEycc ||
        header.colorSpace == Opj::kColorCmyk) {
        ReportBadImage(name, "JPEG-2000 colour space not supported");
        return nullptr;
    }
    if (!codec->decode(parts.decoder, parts.stream, parts.image) ||
        !codec->endDecompress(parts.decoder, parts.stream)) {
        ReportBadImage(name, "JPEG-2000 data could not be decoded");
        return nullptr;
    }

    const Opj::ImageRecord& decoded = *parts.image;
    const uint32_t width = decoded.x1 - decoded.x0;
    const uint32_t height = decoded.y1 - decoded.y0;
    // Grey (with or without alpha) or RGB (alpha, if any, is dropped).
    const uint32_t colorCount = decoded.numcomps >= 3 ? 3 : 1;
    // Must come before comps is indexed. Two components count as grey with the second ignored.
    if (decoded.numcomps < 1 || decoded.numcomps > 16384 || !decoded.comps) {
        ReportBadImage(name, "JPEG-2000 image has no usable components");
        return nullptr;
    }
    // Only the components that are used get checked, so an odd alpha channel does not refuse the
    // file.
    for (uint32_t c = 0; c < colorCount; ++c) {
        if (!ComponentUsable(decoded.comps[c], width, height)) {
            ReportBadImage(name, "JPEG-2000 components are subsampled or out of range");
            return nullptr;
        }
    }
    std::unique_ptr<Image> image = Image::Create(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!image) {
        ReportBadImage(name, "JPEG-2000 size out of range");
        return nullptr;
    }
    uint32_t* bits = image->GetBits();
    const size_t count = image->GetPixelCount();
    // Multiplying by 0x010101 copies the grey byte into all three colour channels: 0x80 becomes
    // 0x808080, and the opaque alpha makes it 0xFF808080.
    if (colorCount == 1) {
        const Opj::ImageComponent& grey = decoded.comps[0];
        const SampleScale scale = ScaleOf(grey);
        for (size_t i = 0; i < count; ++i)
            bits[i] = 0xFF000000u | To8Bits(grey.data[i], scale) * 0x010101u;
    } else {
        const Opj::ImageComponent* rgb = decoded.comps;
        // Each channel has its own scale because precisions may differ: with 5-bit red and 6-bit
        // green, 31 and 63 both become 255.
        const SampleScale red = ScaleOf(rgb[0]);
        const SampleScale green = ScaleOf(rgb[1]);
        const SampleScale blue = ScaleOf(rgb[2]);
        for (size_t i = 0; i < count; ++i)
            bits[i] = 0xFF000000u | (To8Bits(rgb[0].data[i], red) << 16) | (To8Bits(rgb[1].data[i], green) << 8) |
                To8Bits(rgb[2].data[i], blue);
    }
    return image;
}

std::unique_ptr<Image> ReadJpeg2000File(std::string_view name)
{
    // Avoids opening the file when nothing could decode it. DecodeJpeg2000 takes its own reference
    // later and returns null if the codec was unloaded in between.
    if (!CurrentCodec())
        return nullptr;
    return ReadThroughStore(name, false, DecodeJpeg2000);
}

} // namespace ImageLib
