/*
 * Builds a group pack from the files that the masks in group.cfg select. MakeGroup reads the masks
 * line by line, lets ScanFolder append its matches to one shared list, and hands that list to
 * WriteGroupPack in the order found. ScanFolder splits a mask into folder and file mask, resolves
 * the folder on disk, filters its listing and calls itself for sub-folders. A folder that cannot
 * be resolved or listed adds nothing and raises no message, while an unreadable configuration or a
 * failed write makes MakeGroup return false.
 */
#include "storage/PackTools.h"

#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "storage/StringUtil.h"

#include <optional>

namespace Glim::GroupFileStore {

namespace {

struct MaskPath {
    std::string folder;   // ends in '\', or empty for the base folder
    std::string mask;
};

MaskPath SplitMaskPath(std::string_view maskPath)
{
    const size_t slash = maskPath.rfind('\\');
    if (slash == std::string_view::npos)
        return { {}, std::string(maskPath) };
    // A lone leading '\' names the base folder itself.
    std::string folder = slash == 0 ? std::string() : std::string(maskPath.substr(0, slash + 1));
    return { std::move(folder), std::string(maskPath.substr(slash + 1)) };
}

// Directory-search matching: without regard to case, and a mask ending in
// ".*" also matches names without an extension, so "*.*" matches every name.
bool MaskMatches(std::string_view upperMask, std::string_view name)
{
    // Only the name is upper-cased here; the caller must pass the mask already in upper case, or
    // its letters never match.
    const std::string upperName = StringToUpper(name);
    if (WildcardMatch(upperMask, upperName))
        return true;
    // With "READ.*" the name "READ" fails the first test for want of a dot, then matches once the
    // last two characters are cut from the mask.
    return upperMask.ends_with(".*") && upperName.find('.') == std::string::npos &&
        WildcardMatch(upperMask.substr(0, upperMask.size() - 2), upperName);
}

std::optional<std::string> FolderOnDisk(std::string_view folder)
{
    // The base folder is returned as it stands, so ScanFolder, which appends file names directly,
    // relies on it ending in a separator.
    const std::string& base = GetBaseFolder();
    if (folder.empty())
        return base.empty() ? std::string("./") : base;
    std::optional<std::string> path = Platform::ResolveBelow(base, folder);
    if (path)
        *path += '/';
    return path;
}

// Completes the sentence "file NAME ..." in MakeGroup's message, so each text must read on from a
// file name.
const char* FailureText(WritePackResult::Failure failure)
{
    switch (failure) {
    case WritePackResult::Failure::InvalidName:
        return "has a name a pack cannot hold";
    case WritePackResult::Failure::SourceUnreadable:
        return "can not be opened";
    case WritePackResult::Failure::TooLarge:
        return "would make the pack pass 4 GiB";
    default:
        return "can not be packed";
    }
}

} // namespace

void ScanFolder(std::vector<ScanRecord>& list, std::string_view maskPath, bool recursive)
{
    // As a C string the folder would be shorter than the one checked.
    if (Platform::HasNulByte(maskPath))
        return;
    const MaskPath split = SplitMaskPath(maskPath);
    const std::string upperMask = StringToUpper(split.mask);
    const std::optional<std::string> folder = FolderOnDisk(split.folder);
    if (!folder)
        return;
    const auto listing = Platform::ListFolder(*folder);
    if (!listing)
        return;
    for (const Platform::FolderEntry& item : *listing) {
        // A '\' inside a Linux file name would read as a folder separator.
        if (item.name.find('\\') != std::string::npos || !MaskMatches(upperMask, item.name))
            continue;
        // What a save killed mid-write left behind is no data file.
        if (!item.isFolder && Platform::IsTemporaryFileName(item.name))
            continue;
        if (item.isFolder) {
            if (recursive && !item.isLink && item.name.front() != '.')
                ScanFolder(list, split.folder + item.name + "\\" + split.mask, true);
            continue;
        }
        // The path keeps the case found on disk so the file can be opened; only the pack name is
        // upper-cased. Nothing checks for duplicates, so overlapping masks list a file twice.
        list.push_back({ *folder + item.name, StringToUpper(split.folder + item.name),
            static_cast<uint32_t>(item.size), Platform::FileTimeSeconds32(item.lastWrite) });
    }
}

bool MakeGroup(std::string_view packPath)
{
    std::optional<std::string> configPath = Platform::ResolveBelow(GetBaseFolder(), "group.cfg");
    std::unique_ptr<Platform::File> config =
        configPath ? Platform::File::Open(*configPath, Platform::OpenMode::Read) : nullptr;
    if (!config) {
        NoticePrintf("Error: file group.cfg can not be opened\n");
        return false;
    }
    std::vector<ScanRecord> scan;
    for (int lineNumber = 1;; ++lineNumber) {
        std::string line = ReadLineFromFd(*config);
        // Tested before blanks are normalised: a line of blanks alone does not end the list, it
        // just yields an empty mask and is skipped below.
        if (line.empty())
            break;
        if (Platform::HasNulByte(line)) {
            NoticePrintf("Error: line %d of group.cfg holds a NUL byte\n", lineNumber);
            return false;
        }
        NormalizeBlanks(line);
        std::string mask;
        std::string option;
        GetWord(line, mask, 0);
        GetWord(line, option, 1);
        if (!mask.empty())
            ScanFolder(scan, mask, option.starts_with('r'));
    }
    config.reset();

    std::vector<PackInput> inputs;
    inputs.reserve(scan.size());
    // The strings are moved out, so the scan records must not be used after this loop.
    for (ScanRecord& record : scan)
        inputs.push_back({ std::move(record.name), record.timeStamp, std::move(record.path) });
    const WritePackResult result = WriteGroupPack(packPath, inputs);
    if (result.Ok())
        return true;
    // An empty name means the failure concerns the pack as a whole, not one input file.
    if (result.name.empty())
        NoticePrintf("Error: pack %s %s\n", ShownPath(packPath).c_str(),
            result.failure == WritePackResult::Failure::TooLarge ? "would pass 4 GiB" : "can not be written");
    else
        NoticePrintf("Error: file %s %s\n", result.name.c_str(), FailureText(result.failure));
    return false;
}

} // namespace Glim::GroupFileStore
