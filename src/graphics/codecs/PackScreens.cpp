/*
 * Walks the scanned screen tree and sends each file down one of two paths: images go through the
 * decoder and the JPEG and PNG writers, the rest through a plain byte copy. Both paths write
 * through an atomic file, so a failed item leaves no partial output. Failures are gathered into
 * one result while the loop carries on.
 */
#include "graphics/codecs/PackScreens.h"

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/codecs/ImageLib.h"
#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/PackTools.h"
#include "storage/StringUtil.h"

namespace Glim::GroupFileStore {

namespace {

constexpr std::string_view kScreenFolder = "SCREEN\\";
constexpr int kOpaqueQuality = 90;
constexpr int kTranslucentQuality = 96;

// Copies in 64 KiB blocks. Every early return drops the AtomicFile without a Commit, so the target
// keeps its old state.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::unique_ptr<Platform::File> in = Platform::File::Open(from, Platform::OpenMode::Read);
    if (!in)
        return false;
    std::unique_ptr<Platform::AtomicFile> out = Platform::AtomicFile::Create(to);
    if (!out)
        return false;
    std::vector<uint8_t> buffer(size_t { 1 } << 16);
    for (;;) {
        const size_t count = in->Read(buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (!out->Write(buffer.data(), count))
            return false;
    }
    // A short read before the end would leave a short copy.
    return in->Tell() == in->Size() && out->Commit();
}

// True as soon as one pixel has an alpha below 255; an image without pixels counts as opaque.
bool HasTranslucency(const ImageLib::Image& image)
{
    const uint32_t* bits = image.GetBits();
    const size_t count = image.GetPixelCount();
    for (size_t i = 0; i < count; ++i) {
        if ((bits[i] >> 24) < 255)
            return true;
    }
    return false;
}

// `destination` without ".PNG" and what follows it.
bool PackImage(const std::string& name, const std::string& destinationBase)
{
    std::unique_ptr<ImageLib::Image> image = ImageLib::GetImage(name, true);
    if (!image) {
        NoticePrintf("Error: image %s can not be loaded\n", ShownPath(name).c_str());
        return false;
    }
    const std::string jpegName = destinationBase + ".JPG";
    if (!HasTranslucency(*image)) {
        if (ImageLib::WriteJpeg(jpegName, *image, kOpaqueQuality))
            return true;
        NoticePrintf("Error: file %s can not be written\n", ShownPath(jpegName).c_str());
        return false;
    }
    // The colours must be written before the loop below overwrites them in place. The JPEG writer
    // ignores alpha, so the words can be passed as they are.
    if (!ImageLib::WriteJpeg(jpegName, *image, kTranslucentQuality)) {
        NoticePrintf("Error: file %s can not be written\n", ShownPath(jpegName).c_str());
        return false;
    }
    // Each pixel becomes an opaque grey whose level is its old alpha: 0x80112233 turns into
    // 0xFF808080, since 0x80 * 0x010101 is 0x808080.
    uint32_t* bits = image->GetBits();
    const size_t count = image->GetPixelCount();
    for (size_t i = 0; i < count; ++i)
        bits[i] = 0xFF000000u | (bits[i] >> 24) * 0x010101u;
    const std::string alphaName = destinationBase + "_.PNG";
    if (!ImageLib::WritePng(alphaName, *image)) {
        NoticePrintf("Error: file %s can not be written\n", ShownPath(alphaName).c_str());
        return false;
    }
    return true;
}

} // namespace

bool PackScreens(std::string_view outputFolder)
{
    std::vector<ScanRecord> scan;
    ScanFolder(scan, "screen\\*.*", true);

    // An empty folder stays empty, so the destinations are then relative to the current folder; a
    // separator is added only when none is there.
    std::string outputPrefix(outputFolder);
    if (!outputPrefix.empty() && outputPrefix.back() != '\\' && outputPrefix.back() != '/')
        outputPrefix += '\\';

    bool allPacked = true;
    for (const ScanRecord& record : scan) {
        std::fputs(record.name.c_str(), stdout);
        std::fputc('\n', stdout);
        if (!record.name.starts_with(kScreenFolder))
            continue;   // the scan names only what lies below "screen\"

        const std::string destination = outputPrefix + record.name.substr(kScreenFolder.size());
        // Without a backslash find_last_of gives npos, and adding 1 wraps it to 0, the start of
        // the string.
        const size_t fileStart = destination.find_last_of('\\') + 1;
        // Searching from the file name on keeps a folder such as "A.PNG\" from making its files
        // look like images. The match is case-sensitive.
        const size_t pngAt = destination.find(".PNG", fileStart);
        MakeFileFolders(destination);

        if (pngAt != std::string::npos) {
            // PackImage stands on the left of && so that it still runs after an earlier failure.
            allPacked = PackImage(record.name, destination.substr(0, pngAt)) && allPacked;
        } else if (!CopyFile(record.path, destination)) {
            NoticePrintf("Error: file %s can not be copied\n", ShownPath(record.name).c_str());
            allPacked = false;
        }
    }
    std::fflush(stdout);
    return allPacked;
}

} // namespace Glim::GroupFileStore
