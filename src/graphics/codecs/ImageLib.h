#pragma once

// The image-file layer: turns an image file of the data folders (loose or in
// a group pack, read through the file store) into a plain array of 32-bit
// pixels 0xAARRGGBB, rows from the top. Readers for TGA, JPEG, PNG, GIF and
// JPEG-2000 sit behind GetImage; two writers put an image back on disk.
//
// Files are untrusted: a damaged or unsupported file gives null and a line in
// the debug trace, never a crash. Images are at most kMaxImageSide pixels a
// side and kMaxImagePixels pixels in all.
//
// Threads: any thread may read images at once (each call opens its own store
// handle). AlphaOnlyColor is one process-wide value; callers that change it
// around a load must not let such loads overlap.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace ImageLib {

inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t { 1 } << 27;

// True when width x height is a size an image may have (both at least 1).
bool IsValidImageSize(int64_t width, int64_t height);

class Image {
public:
    // A cleared (all zero) image; null for a size outside the limits or when
    // memory runs out.
    static std::unique_ptr<Image> Create(int32_t width, int32_t height);
    virtual ~Image();

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    size_t GetPixelCount() const { return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight); }
    // width x height words, rows from the top, each directly after the last.
    uint32_t* GetBits() { return mBits.get(); }
    const uint32_t* GetBits() const { return mBits.get(); }

private:
    Image() = default;
    struct FreeDeleter {
        void operator()(uint32_t* bits) const { std::free(bits); }
    };
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::unique_ptr<uint32_t[], FreeDeleter> mBits;
};

// The colour (0xRRGGBB) of an image that exists only as an alpha image.
extern std::atomic<uint32_t> AlphaOnlyColor;

// Reads `name` (relative to the store's base folder, or a full path below
// it), with or without an extension. With an extension only the reader of
// that extension is tried (".tga", ".jpg", ".png", ".gif", ".j2k", ".jp2",
// any case; any other extension yields null); without one they are tried in
// that order and the first image found wins. With `lookForAlpha`, a grey
// companion "_name" (or, failing that, "name_") gives the alpha channel: its
// blue byte becomes the alpha of each pixel when the sizes match, is dropped
// when they differ, and alone it makes an image of AlphaOnlyColor.
// Null when no image could be read.
std::unique_ptr<Image> GetImage(std::string_view name, bool lookForAlpha);

// One reader each; `name` includes the extension. Null when the store has no
// such file or it cannot be decoded.
std::unique_ptr<Image> ReadTgaFile(std::string_view name);
std::unique_ptr<Image> ReadJpegFile(std::string_view name);
std::unique_ptr<Image> ReadPngFile(std::string_view name);
std::unique_ptr<Image> ReadGifFile(std::string_view name);
// JPEG-2000 codestream (".j2k") or JP2 file (".jp2"), told apart by content.
// Null at once while the codec is not loaded.
std::unique_ptr<Image> ReadJpeg2000File(std::string_view name);

// The JPEG-2000 codec is the system's OpenJPEG library, loaded at run time.
// The application loads it at start and unloads it at shutdown; without it
// JPEG-2000 files simply do not load. Load returns whether the codec is
// usable (already loaded counts); a library that lacks an entry point or is
// older than version 2 is unloaded again at once.
bool LoadJpeg2000Codec();
void UnloadJpeg2000Codec();

// Writers. The file at `fileName` (a path used as given, not a store name)
// is created or replaced whole: the bytes go to a temporary file that is
// renamed over the target only once complete, so a failed write leaves no
// file behind and an existing one untouched. False on any failure.
// PNG: 8-bit RGBA, alpha kept.
[[nodiscard]] bool WritePng(std::string_view fileName, const Image& image);
// JPEG: RGB, alpha dropped; `quality` on libjpeg's scale, clamped to 1..100.
[[nodiscard]] bool WriteJpeg(std::string_view fileName, const Image& image, int quality);

} // namespace ImageLib
