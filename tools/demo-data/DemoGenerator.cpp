/*
 * Turns a manifest into files on disk and, on request, into one group pack. Generate checks and
 * makes the output folder, removes an earlier pack, then runs WriteAll and, if asked, Pack, which
 * reads back the files WriteAll made and so must come second. All steps share one GenerateResult:
 * the first failure puts its text there and ends the run, and what was written by then stays on
 * disk.
 */
#include "demo-data/DemoGenerator.h"

#include <algorithm>
#include <set>

#include "demo-data/DemoWriters.h"
#include "platform/files/FileSystem.h"
#include "storage/GroupPack.h"

namespace DemoData {

namespace {

// Changes ASCII letters only, whatever the locale. It serves as a comparison key: "Key.png" and
// "key.png" count as one picture, and the file keeps the first spelling.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Returns false so that a caller can record the error and leave in one statement.
bool Fail(GenerateResult& result, std::string error)
{
    result.error = std::move(error);
    result.ok = false;
    return false;
}

bool WriteAll(const Manifest& manifest, const std::string& root, GenerateResult& result)
{
    // Made before any file, so a missing face ends the run with nothing written.
    auto painter = LabelPainter::Create();
    if (!painter)
        return Fail(result, "no face to draw labels with (fonts-dejavu-core)");
    std::string error;
    std::string disk;
    // Puts the platform path of `name` into the shared `disk`, so it has to run right before the
    // writer that uses it; the && in the loops keeps that order.
    auto prepare = [&](const std::string& name) {
        if (PrepareFile(root, name, disk))
            return true;
        error = name + ": bad file name, or its folder cannot be made";
        return false;
    };

    for (const LayoutSpec& layout : manifest.layouts) {
        if (!prepare(layout.path) || !WriteLayout(disk, layout, error))
            return Fail(result, error);
    }
    for (const AnimationSpec& animation : manifest.animations) {
        if (!prepare(animation.path) || !WriteAnimation(disk, animation, error))
            return Fail(result, error);
    }
    std::set<std::string> images;   // the first widget to name a picture draws it
    for (const ImageSpec& image : manifest.images) {
        if (!images.insert(Lower(image.path)).second)
            continue;
        if (!prepare(image.path) || !WriteLabelImage(disk, image, *painter, error))
            return Fail(result, error);
    }
    // Fonts and videos go to their writers with the root and not a prepared path, so `prepare`
    // plays no part for them.
    for (const FontSpec& font : manifest.fonts) {
        if (!WriteFont(root, font, error))
            return Fail(result, error);
    }
    for (const SoundSpec& sound : manifest.sounds) {
        if (!prepare(sound.path) || !WriteSound(disk, sound, error))
            return Fail(result, error);
    }
    for (const VideoSpec& video : manifest.videos) {
        if (!WriteVideo(root, video, *painter, error))
            return Fail(result, error);
    }
    for (const FileSpec& file : manifest.files) {
        if (!prepare(file.path) || !WritePlaceholder(disk, file, error))
            return Fail(result, error);
    }
    if (!WriteIniFiles(root, manifest.iniLines, error))
        return Fail(result, error);
    if (!WriteTextFiles(root, manifest.textLines, error))
        return Fail(result, error);
    if (!manifest.texts.empty() && !WriteLocalisation(root, manifest.texts, error))
        return Fail(result, error);
    return true;
}

bool Pack(const std::string& root, GenerateResult& result)
{
    std::vector<Glim::GroupFileStore::PackInput> inputs;
    inputs.reserve(result.files.size());
    for (const std::string& name : result.files)
        inputs.push_back({name, kPackTimeStamp, root + "/" + DiskName(name)});
    const auto written = Glim::GroupFileStore::WriteGroupPack(root + "/" + kPackName, inputs);
    // Leaves before any loose copy is removed, so a failed pack costs no files.
    if (!written.Ok())
        return Fail(result, std::string(kPackName) + ": cannot write the pack (at " + written.name + ")");

    // Loose copies below sub-folders go; the program folder's own files stay.
    std::set<std::string> folders;
    for (const std::string& name : result.files) {
        const std::string disk = DiskName(name);
        const size_t slash = disk.rfind('/');
        if (slash == std::string::npos)
            continue;
        Platform::RemoveFile(root + "/" + disk);
        // Collects every folder above the file: "screen/menu/a.xml" gives "screen/menu", then
        // "screen". The test for at > 0 keeps at - 1 from wrapping round.
        for (size_t at = slash; at != std::string::npos && at > 0; at = disk.rfind('/', at - 1))
            folders.insert(disk.substr(0, at));
    }
    // Deepest first; a folder that holds anything else stays.
    std::vector<std::string> ordered(folders.begin(), folders.end());
    // A folder's path is always longer than its parent's, so sorting by length is enough to empty
    // children before parents.
    std::sort(ordered.begin(), ordered.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : ordered)
        Platform::RemoveFolder(root + "/" + folder);
    return true;
}

} // namespace

GenerateResult Generate(const Manifest& manifest, const std::string& outFolder, bool pack)
{
    GenerateResult result;
    // Filled before anything is written, so after a failure the list names files that may not
    // exist.
    result.files = ManifestFiles(manifest);
    if (outFolder.empty() || outFolder.front() != '/') {
        Fail(result, "the output folder must be an absolute path");
        return result;
    }
    // The folder and any missing folders above it.
    bool made = true;
    // Starts at 1 to skip the leading slash: for "/a/b/c" it makes "/a" and "/a/b", and the check
    // below makes the last one.
    for (size_t slash = outFolder.find('/', 1); made && slash != std::string::npos; slash = outFolder.find('/', slash + 1))
        made = Platform::MakeFolder(outFolder.substr(0, slash));
    if (!made || !Platform::MakeFolder(outFolder)) {
        Fail(result, outFolder + ": cannot make the output folder");
        return result;
    }
    // An earlier pack would serve stale copies beside a loose folder.
    Platform::RemoveFile(outFolder + "/" + kPackName);
    // Thousands of files that can be made again: none waits for the disk.
    struct QuickWrites {
        // Switches the setting and keeps the old value in one step; the destructor puts it back on
        // every way out, after Pack as well.
        const bool before = Platform::SetDurableWrites(false);
        ~QuickWrites() { Platform::SetDurableWrites(before); }
    } quick;
    if (!WriteAll(manifest, outFolder, result))
        return result;
    if (pack && !Pack(outFolder, result))
        return result;
    // The only place that sets success, reached when every step asked for has worked.
    result.ok = true;
    return result;
}

} // namespace DemoData
