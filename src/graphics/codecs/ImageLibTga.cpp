// TGA: uncompressed 32-bit true colour with the origin at the top left, the
// layout the game's own tools write. Anything else is refused.

#include <bit>

#include "graphics/codecs/ImageLibLocal.h"

namespace ImageLib {

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTypeTrueColor = 2;
// 8 alpha bits, first row at the top.
constexpr uint8_t kDescriptorTopLeftAlpha8 = 0x28;

uint16_t ReadU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

} // namespace

// The file's B, G, R, A bytes are the pixel word's layout on this machine.
static_assert(std::endian::native == std::endian::little);

std::unique_ptr<Image> DecodeTga(ByteSource& source, std::string_view name)
{
    uint8_t header[kHeaderSize];
    if (source.Read(header, kHeaderSize) != kHeaderSize) {
        ReportBadImage(name, "TGA header cut short");
        return nullptr;
    }
    const uint8_t idLength = header[0];
    const uint8_t colorMapType = header[1];
    const uint8_t imageType = header[2];
    const int32_t width = ReadU16(header + 12);
    const int32_t height = ReadU16(header + 14);
    const uint8_t bitsPerPixel = header[16];
    const uint8_t descriptor = header[17];

    if (imageType != kTypeTrueColor || colorMapType != 0) {
        ReportBadImage(name, "TGA is not uncompressed true colour");
        return nullptr;
    }
    if (bitsPerPixel != 32 || descriptor != kDescriptorTopLeftAlpha8) {
        ReportBadImage(name, "TGA is not 32-bit with 8 alpha bits and its origin at the top left");
        return nullptr;
    }
    std::unique_ptr<Image> image = Image::Create(width, height);
    if (!image) {
        ReportBadImage(name, "TGA size out of range");
        return nullptr;
    }
    source.Seek(kHeaderSize + idLength);
    // A file cut short leaves the rest of the pixels clear.
    source.Read(image->GetBits(), image->GetPixelCount() * sizeof(uint32_t));
    return image;
}

std::unique_ptr<Image> ReadTgaFile(std::string_view name)
{
    return ReadThroughStore(name, true, DecodeTga);
}

} // namespace ImageLib
