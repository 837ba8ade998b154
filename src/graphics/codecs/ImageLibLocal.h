#pragma once

// Inside the image-file layer: the byte sources the decoders read from and
// the decoders themselves, so that tests and fuzz targets can feed them
// bytes from memory. Not for other layers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "graphics/codecs/ImageLib.h"
#include "storage/GroupFileStore.h"

namespace ImageLib {

// Sequential input with the few random-access operations JPEG-2000 needs.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes delivered; fewer than asked only at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual uint64_t Size() const = 0;
    virtual uint64_t Tell() const = 0;
    // Clamped to 0 .. Size().
    virtual void Seek(uint64_t position) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    size_t Read(void* buffer, size_t count) override;
    uint64_t Size() const override { return m_bytes.size(); }
    uint64_t Tell() const override { return m_position; }
    void Seek(uint64_t position) override { m_position = position < m_bytes.size() ? position : m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};

class StoreSource final : public ByteSource {
public:
    explicit StoreSource(Glim::GroupFileStore::Handle* handle) : m_handle(handle) {}
    size_t Read(void* buffer, size_t count) override;
    uint64_t Size() const override;
    uint64_t Tell() const override;
    void Seek(uint64_t position) override;

private:
    Glim::GroupFileStore::Handle* m_handle;
};

// `name` only labels the trace lines of a bad file.
std::unique_ptr<Image> DecodeTga(ByteSource& source, std::string_view name);
std::unique_ptr<Image> DecodeJpeg(ByteSource& source, std::string_view name);
std::unique_ptr<Image> DecodePng(ByteSource& source, std::string_view name);
std::unique_ptr<Image> DecodeGif(ByteSource& source, std::string_view name);
// Null while the codec is not loaded.
std::unique_ptr<Image> DecodeJpeg2000(ByteSource& source, std::string_view name);

using Decoder = std::unique_ptr<Image> (*)(ByteSource& source, std::string_view name);

// Opens `name` through the store (a full path below the base folder is
// reduced to the store's form) and decodes it. A name the store does not
// hold gives null without a trace line. `loadIntoMemory` for the readers
// that read in small pieces.
std::unique_ptr<Image> ReadThroughStore(std::string_view name, bool loadIntoMemory, Decoder decoder);

// One trace line "ImageLib: <name>: <what>".
void ReportBadImage(std::string_view name, const char* what);

} // namespace ImageLib
