#pragma once

// A whole file mapped read-only into memory. Pages are read only when
// touched, so mapping a large file that is mostly never read costs nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace Platform {

class MappedFile {
public:
    // Null when the file cannot be opened or mapped. An empty file maps to an
    // empty span.
    static std::unique_ptr<MappedFile> Open(std::string_view path);
    ~MappedFile();

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Valid while the object lives. The size is the file's size at Open; if
    // another process shortens the file afterwards, touching the lost pages
    // faults, so map only files the program itself owns.
    std::span<const uint8_t> Bytes() const { return { m_address, m_size }; }

private:
    MappedFile(const uint8_t* address, size_t size) : m_address(address), m_size(size) {}
    const uint8_t* m_address;
    size_t m_size;
};

} // namespace Platform
