#include "platform/files/MappedFile.h"

#include "platform/files/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

std::unique_ptr<MappedFile> MappedFile::Open(std::string_view path)
{
    std::string native = NativePath(path);
    int descriptor;
    do {
        // Non-blocking: a pipe in the file's place must not stall the open.
        descriptor = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    const auto size = static_cast<size_t>(info.st_size);
    const uint8_t* address = nullptr;
    if (size > 0) {
        void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (view == MAP_FAILED) {
            close(descriptor);
            return nullptr;
        }
        address = static_cast<const uint8_t*>(view);
    }
    // The mapping keeps the file alive; the descriptor is not needed.
    close(descriptor);
    return std::unique_ptr<MappedFile>(new MappedFile(address, size));
}

MappedFile::~MappedFile()
{
    if (m_address)
        munmap(const_cast<uint8_t*>(m_address), m_size);
}

} // namespace Platform
