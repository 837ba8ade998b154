#pragma once

// The part of OpenJPEG's public C interface (library soname 7, version 2.x)
// that the JPEG-2000 reader uses, declared here because only the run-time
// library is installed. Everything is resolved by name with Platform::Module.
// The records below mirror the library's public structures field for field;
// parameter records are filled by the library alone, so an over-sized,
// zeroed buffer stands in for them.

#include <cstddef>
#include <cstdint>

namespace ImageLib::OpenJpeg {

using Bool = int32_t;

enum CodecFormat : int32_t {
    kCodecJ2k = 0,
    kCodecJp2 = 2,
};

enum ColorSpace : int32_t {
    kColorUnknown = -1,
    kColorUnspecified = 0,
    kColorSrgb = 1,
    kColorGray = 2,
    kColorSycc = 3,
    kColorEycc = 4,
    kColorCmyk = 5,
};

struct ImageComponent {
    uint32_t dx;
    uint32_t dy;
    uint32_t w;
    uint32_t h;
    uint32_t x0;
    uint32_t y0;
    uint32_t prec;
    uint32_t bpp;   // obsolete in the library, still present
    uint32_t sgnd;
    uint32_t resnoDecoded;
    uint32_t factor;
    int32_t* data;
    uint16_t alpha;
};

struct ImageRecord {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
    uint32_t numcomps;
    ColorSpace colorSpace;
    ImageComponent* comps;
    uint8_t* iccProfileBuf;
    uint32_t iccProfileLen;
};

// Parameters of opj_image_create.
struct ComponentParameters {
    uint32_t dx;
    uint32_t dy;
    uint32_t w;
    uint32_t h;
    uint32_t x0;
    uint32_t y0;
    uint32_t prec;
    uint32_t bpp;
    uint32_t sgnd;
};

// Room for the library's decoder and encoder parameter records.
inline constexpr size_t kParameterBufferSize = 256 * 1024;

using Codec = void;
using Stream = void;
using MessageCallback = void(const char* message, void* clientData);
using StreamRead = size_t(void* buffer, size_t count, void* userData);   // (size_t)-1 at the end
using StreamWrite = size_t(void* buffer, size_t count, void* userData);
using StreamSkip = int64_t(int64_t count, void* userData);
using StreamSeek = Bool(int64_t position, void* userData);
using StreamFree = void(void* userData);

// Decoding.
using VersionFn = const char*();
using CreateDecompressFn = Codec*(CodecFormat format);
using SetDefaultDecoderParametersFn = void(void* parameters);
using SetupDecoderFn = Bool(Codec* codec, void* parameters);
using SetMessageHandlerFn = Bool(Codec* codec, MessageCallback* callback, void* clientData);
using StreamCreateFn = Stream*(size_t bufferSize, Bool isInput);
using StreamDestroyFn = void(Stream* stream);
using StreamSetReadFunctionFn = void(Stream* stream, StreamRead* function);
using StreamSetWriteFunctionFn = void(Stream* stream, StreamWrite* function);
using StreamSetSkipFunctionFn = void(Stream* stream, StreamSkip* function);
using StreamSetSeekFunctionFn = void(Stream* stream, StreamSeek* function);
using StreamSetUserDataFn = void(Stream* stream, void* data, StreamFree* function);
using StreamSetUserDataLengthFn = void(Stream* stream, uint64_t length);
using ReadHeaderFn = Bool(Stream* stream, Codec* codec, ImageRecord** image);
using DecodeFn = Bool(Codec* codec, Stream* stream, ImageRecord* image);
using EndDecompressFn = Bool(Codec* codec, Stream* stream);
using DestroyCodecFn = void(Codec* codec);
using ImageDestroyFn = void(ImageRecord* image);

// Encoding (tests make their JPEG-2000 files with these).
using CreateCompressFn = Codec*(CodecFormat format);
using SetDefaultEncoderParametersFn = void(void* parameters);
using SetupEncoderFn = Bool(Codec* codec, void* parameters, ImageRecord* image);
using ImageCreateFn = ImageRecord*(uint32_t componentCount, ComponentParameters* parameters, ColorSpace colorSpace);
using StartCompressFn = Bool(Codec* codec, ImageRecord* image, Stream* stream);
using EncodeFn = Bool(Codec* codec, Stream* stream);
using EndCompressFn = Bool(Codec* codec, Stream* stream);

inline constexpr const char* kLibraryName = "libopenjp2.so.7";

} // namespace ImageLib::OpenJpeg
