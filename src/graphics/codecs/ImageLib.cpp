/*
 * Finds and loads an image by name, and can merge a second grey image into it as alpha. GetImage
 * asks ReadAnyFormat for the picture and then for its companion; ReadAnyFormat picks readers from
 * a table by extension. ReadThroughStore gives a reader its path to the data: it opens the store
 * file, wraps the handle in a StoreSource and runs the decoder on it. Pixels live in an Image made
 * by Image::Create, which enforces the size limits. AlphaOnlyColor is the shared state, read only
 * when the companion exists alone.
 */
#include "graphics/codecs/ImageLib.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "graphics/codecs/ImageLibLocal.h"
#include "storage/Common.h"

namespace ImageLib {

namespace Store = Glim::GroupFileStore;

std::atomic<uint32_t> AlphaOnlyColor { 0xFFFFFF };

bool IsValidImageSize(int64_t width, int64_t height)
{
    // The sides are checked before the product, so the product cannot overflow. The pixel limit
    // still bites within the side limit: 16384 x 8192 is exactly allowed, 16384 x 16384 is not.
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
        width * height <= kMaxImagePixels;
}

std::unique_ptr<Image> Image::Create(int32_t width, int32_t height)
{
    if (!IsValidImageSize(width, height))
        return nullptr;
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image)
        return nullptr;
    // calloc: large arrays come as fresh zero pages, which a reader that
    // fails early never touches.
    auto* bits = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height),
                                                    sizeof(uint32_t)));
    if (!bits)
        return nullptr;
    // The memory comes from calloc, so it must be released by FreeDeleter's free and not by
    // delete[].
    image->mBits.reset(bits);
    image->mWidth = width;
    image->mHeight = height;
    return image;
}

Image::~Image() = default;

size_t MemorySource::Read(void* buffer, size_t count)
{
    // Relies on m_position never passing the end; otherwise the unsigned subtraction would wrap to
    // a huge count. At the end it delivers 0.
    const size_t delivered = std::min(count, m_bytes.size() - m_position);
    // An empty source may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (delivered > 0)
        std::memcpy(buffer, m_bytes.data() + m_position, delivered);
    m_position += delivered;
    return delivered;
}

size_t StoreSource::Read(void* buffer, size_t count)
{
    return Store::Read(buffer, m_handle, count);
}

uint64_t StoreSource::Size() const
{
    return Store::Size(m_handle);
}

uint64_t StoreSource::Tell() const
{
    return Store::Tell(m_handle);
}

void StoreSource::Seek(uint64_t position)
{
    // A position past the end lands on the end, which also keeps a huge unsigned value from
    // turning negative in the cast.
    Store::Seek(m_handle, static_cast<int64_t>(std::min(position, Size())), 0);
}

void ReportBadImage(std::string_view name, const char* what)
{
    // The precision argument bounds the print, as a string_view need not end in a zero byte.
    Glim::DebugPrintf("ImageLib: %.*s: %s\n", static_cast<int>(name.size()), name.data(), what);
}

std::unique_ptr<Image> ReadThroughStore(std::string_view name, bool loadIntoMemory, Decoder decoder)
{
    Store::HandlePtr handle = Store::Open(Store::RelativeName(name));
    if (!handle)
        return nullptr;
    if (loadIntoMemory)
        Store::LoadIntoMemory(handle.get());
    // The source only borrows the handle, which closes when this function returns, so a decoder
    // must not keep the source beyond its call.
    StoreSource source(handle.get());
    return decoder(source, name);
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only, independent of the locale. The size test must come first because
    // std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Position of the last separator ('\' or '/'), or -1.
int64_t LastSeparator(std::string_view name)
{
    const size_t position = name.find_last_of("\\/");
    return position == std::string_view::npos ? -1 : static_cast<int64_t>(position);
}

struct ReaderEntry {
    std::string_view extension;
    std::unique_ptr<Image> (*reader)(std::string_view name);
};

// The order matters: a name without an extension takes the first hit.
constexpr ReaderEntry kReaders[] = {
    { ".tga", ReadTgaFile },
    { ".jpg", ReadJpegFile },
    { ".png", ReadPngFile },
    { ".gif", ReadGifFile },
    { ".j2k", ReadJpeg2000File },
    { ".jp2", ReadJpeg2000File },
};

std::unique_ptr<Image> ReadAnyFormat(std::string_view name)
{
    const size_t dot = name.rfind('.');
    // A dot counts only after the last separator, so "v1.2/logo" has no extension.
    const bool hasExtension = dot != std::string_view::npos && static_cast<int64_t>(dot) > LastSeparator(name);
    const std::string_view extension = hasExtension ? name.substr(dot) : std::string_view();
    const std::string_view base = hasExtension ? name.substr(0, dot) : name;

    for (const ReaderEntry& entry : kReaders) {
        // An unknown extension skips every entry and ends in null.
        if (!extension.empty() && !EqualNoCase(extension, entry.extension))
            continue;
        // The name is rebuilt with the table's lower-case extension: "logo.TGA" is opened as
        // "logo.tga".
        std::string fullName(base);
        fullName += entry.extension;
        // A file that fails to decode counts as a miss, so for a name without an extension the
        // next format is tried.
        if (std::unique_ptr<Image> image = entry.reader(fullName))
            return image;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Image> GetImage(std::string_view name, bool lookForAlpha)
{
    std::unique_ptr<Image> image = ReadAnyFormat(name);
    if (!lookForAlpha)
        return image;

    // Without a separator this is -1 + 1 = 0, the whole name. "ui/logo.png" leads to the companion
    // "ui/_logo.png".
    const size_t filePart = static_cast<size_t>(LastSeparator(name) + 1);
    std::string alphaName(name.substr(0, filePart));
    alphaName += '_';
    alphaName += name.substr(filePart);
    std::unique_ptr<Image> alpha = ReadAnyFormat(alphaName);
    if (!alpha) {
        // Only names given without an extension can match this form.
        std::string trailing(name);
        trailing += '_';
        alpha = ReadAnyFormat(trailing);
    }
    if (!alpha)
        return image;

    if (image) {
        // A companion of another size is dropped: the image keeps its own alpha.
        if (image->GetWidth() == alpha->GetWidth() && image->GetHeight() == alpha->GetHeight()) {
            uint32_t* bits = image->GetBits();
            const uint32_t* alphaBits = alpha->GetBits();
            const size_t count = image->GetPixelCount();
            for (size_t i = 0; i < count; ++i)
                bits[i] = (bits[i] & 0x00FFFFFFu) | (alphaBits[i] << 24);
        }
        return image;
    }

    // Loaded once so that every pixel gets the same colour, and masked so that a stray top byte
    // cannot mix with the alpha.
    const uint32_t color = AlphaOnlyColor.load() & 0x00FFFFFFu;
    uint32_t* bits = alpha->GetBits();
    const size_t count = alpha->GetPixelCount();
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] << 24) | color;
    return alpha;
}

} // namespace ImageLib
