/*
 * Works out the save path and uses it in two ways: GetSaveFolder makes the folders on demand and
 * returns the path, while CheckSaveFolder only looks at what is there and returns a sentence if
 * something must stop the start. The check walks from the data home down to the save folder, then
 * goes through the .ini and .xml entries in it. Whatever it finds wrong goes to Refusal, which
 * words the cause and a matching fix. SavePath gives both the same three levels. Calls share just
 * two flags, and the hold must be set before GetSaveFolder runs if a refused start is to leave no
 * folder.
 */
#include "game/SaveFolder.h"

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"
#include "platform/system/Trace.h"

namespace Game {

namespace {

// Set by the first failed creation and not cleared again, so repeated calls to GetSaveFolder do
// not fill the trace with the same notice.
std::atomic<bool> g_bCreationFailureTraced{false};
std::atomic<bool> g_bCreationHeld{false};

// Makes the folder and every missing folder above it.
bool MakeFolders(const std::string& path)
{
    // The search starts at 1 to pass over the leading '/', which would otherwise give an empty
    // name. "/home/u/.local/share" makes "/home", "/home/u" and "/home/u/.local" here and the full
    // path after the loop. Results on the way are dropped: the last call alone decides success.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        (void)Platform::MakeFolder(path.substr(0, slash));
    return Platform::MakeFolder(path);
}

// The three levels from the top down, each without a final '/'; callers append it where they need
// it.
struct SaveFolderPath {
    std::string home;
    std::string maker;
    std::string product;
};

SaveFolderPath SavePath()
{
    std::string home = Platform::GetDataHomeFolder();
    // "/data/share//" becomes "/data/share", so that joined paths hold single slashes and
    // CheckSaveFolder can cut off the last part to find the parent. A lone "/" is kept.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    const std::string maker = home + "/Lanternfold";
    return {home, maker, maker + "/Velmora Survey"};
}

// Only the letters of `name` are folded, so `ending` must be given in lower case. For "GAME.INI"
// and ".ini" the comparison starts at index 8 - 4 = 4, the dot.
bool EndsWithNoCase(const std::string& name, std::string_view ending)
{
    if (name.size() < ending.size())
        return false;
    for (size_t i = 0; i < ending.size(); ++i) {
        char c = name[name.size() - ending.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// Where the thing that stops the start stands.
enum class Spot { SaveFolder, FolderAbove, File };

// The sentence that stops the start: which path, what is wrong with it, and
// a fix for that cause. `others` counts further files found wrong.
std::string Refusal(Spot spot, const std::string& path, const Platform::PathCheck& check,
                    const std::string& saveFolder, int others)
{
    const char* what = spot == Spot::SaveFolder    ? "its save folder"
                       : spot == Spot::FolderAbove ? "the folder above its saves"
                                                   : "its file";
    // Kept apart from `path`, which the fixes below quote inside shell commands and which must
    // stay free of the added count. With `others` at 2 the sentence reads "(and 2 more files
    // there)".
    std::string named = path;
    if (others > 0)
        named += " (and " + std::to_string(others) + (others == 1 ? " more file there)" : " more files there)");
    std::string problem;
    std::string fix;
    const char* wanted = spot == Spot::File ? "file" : "folder";
    if (check.state == Platform::PathState::BrokenLink) {
        // What must come back is the target, not a new folder in its place.
        problem = "is a link to " + check.target +
                  ", which is not there (a disk not mounted, or moved or removed); the game would not find your "
                  "progress there";
        fix = "Bring back " + check.target + " (mount the disk it lies on, or put the " + wanted + " back there)";
    } else if (check.state == Platform::PathState::Special) {
        const std::string standing =
            check.link.empty() ? check.what : "a link to " + check.target + ", " + check.what;
        problem = "is " + standing + ", not a " + wanted + "; the game would not find your progress there";
        // `what` comes with its article, as the sentence above needs it; substr(2) drops the two
        // characters of "a " so that it can follow "the". For a link the fix removes the link
        // itself and leaves its target alone.
        fix = check.link.empty() ? "Move aside the " + check.what.substr(2) + " that stands where the game keeps its " +
                                       wanted + " (for example: mv \"" + path + "\" \"" + path + ".aside\")"
                                 : "Remove the link (for example: rm \"" + path + "\")";
    } else if (check.state == Platform::PathState::WrongKind) {
        problem = spot == Spot::File ? "is a folder, not a file; the game would not find your progress there"
                                     : "is not a folder; the game would not find your progress there";
        fix = std::string("Move aside the ") + (spot == Spot::File ? "folder" : "file") +
              " that stands where the game keeps its " + (spot == Spot::File ? "file" : "folder") +
              " (for example: mv \"" + path + "\" \"" + path + ".aside\")";
    } else if (check.state == Platform::PathState::LinkLoop) {
        problem = "is a link that leads round in a loop (" + check.reason +
                  "); the game would not find your progress there";
        fix = "Remove the link (for example: rm \"" + path + "\")";
    } else {
        // Takes every state not named above, Shut and Unreachable among them. The fix then depends
        // on ownedByUser, so the caller must have it filled in for the path that is named.
        problem = "cannot be read (" + check.reason +
                  "); the game would not find your progress and would write over it";
        // The user's own folder or file shut by its mode opens again by a
        // mode; one left to another owner (a start under sudo) by its owner.
        if (check.ownedByUser)
            fix = spot == Spot::File ? "Let yourself read it again (for example: chmod u+rw \"" + path + "\")"
                                     : "Let yourself into it again (for example: chmod u+rwx \"" + path + "\")";
        else
            fix = "Make the folder yours again (for example: sudo chown -R \"$USER\" \"" +
                  (spot == Spot::File ? saveFolder : path) + "\")";
    }
    return "The game cannot start: " + std::string(what) + " " + named + " " + problem + ". Nothing was changed. " +
           fix + " and start the game again.";
}

} // namespace

std::string GetSaveFolder()
{
    const SaveFolderPath path = SavePath();
    // The path is the same with or without the hold; only the making is skipped.
    if (g_bCreationHeld)
        return path.product + "/";
    // The data home itself may be missing on a fresh account.
    const bool made = MakeFolders(path.home) && Platform::MakeFolder(path.maker) && Platform::MakeFolder(path.product);
    // The exchange is reached only after a failure, so a success does not use up the one notice.
    // The && chain above stops at the first level that cannot be made.
    if (!made && !g_bCreationFailureTraced.exchange(true))
        Platform::WriteNotice("Error: cannot create the save folder " + path.product + "\n");
    return path.product + "/";
}

void HoldSaveFolderCreation(bool held)
{
    g_bCreationHeld = held;
}

std::optional<std::string> CheckSaveFolder()
{
    const SaveFolderPath path = SavePath();
    // Each folder of the way must let the user in, the save folder be read
    // as well. One not there holds no saves.
    const std::string folders[] = {path.home, path.maker, path.product};
    // Declared outside the loop because the listing below reuses it: by then it holds the save
    // folder's own check, and its ownedByUser still picks the right fix if the listing fails.
    Platform::PathCheck folderCheck;
    for (size_t i = 0; i < std::size(folders); ++i) {
        const std::string& folder = folders[i];
        const bool isSaveFolder = i + 1 == std::size(folders);
        folderCheck =
            Platform::CheckPath(folder, isSaveFolder ? Platform::PathUse::ListFolder : Platform::PathUse::EnterFolder);
        // With one level missing, nothing below it can exist either, so there are no saves to
        // protect and the start may go on.
        if (folderCheck.state == Platform::PathState::Missing)
            return std::nullopt;
        if (folderCheck.state == Platform::PathState::Usable)
            continue;
        if (folderCheck.state == Platform::PathState::BrokenLink) {
            // The link may stand on the data home's own way (~/.local).
            const Spot spot = folderCheck.link == path.product ? Spot::SaveFolder : Spot::FolderAbove;
            return Refusal(spot, folderCheck.link, folderCheck, path.product, 0);
        }
        // The folder's own state could not be learnt, so its parent is named instead:
        // "/home/u/.local/share" gives "/home/u/.local". The lower bound of 1 keeps "/" for a
        // folder directly under the root.
        if (folderCheck.state == Platform::PathState::Unreachable) {
            // Only the data home's own parent is not looked at on the way.
            const std::string above = folder.substr(0, std::max<size_t>(folder.rfind('/'), 1));
            // The fix is for the parent, so the owner must be the parent's and not the one
            // reported for the folder that could not be looked at.
            folderCheck.ownedByUser = Platform::CheckPath(above, Platform::PathUse::EnterFolder).ownedByUser;
            return Refusal(Spot::FolderAbove, above, folderCheck, path.product, 0);
        }
        return Refusal(isSaveFolder ? Spot::SaveFolder : Spot::FolderAbove, folder, folderCheck, path.product, 0);
    }
    const std::optional<std::vector<Platform::FolderEntry>> entries = Platform::ListFolder(path.product);
    if (!entries) {
        // The folder may vanish between the check and the listing; that counts as no saves, like a
        // folder missing from the start.
        if (Platform::LastListMissedTheFolder())
            return std::nullopt;
        folderCheck.state = Platform::PathState::Shut;
        folderCheck.reason = Platform::LastListFailure();
        return Refusal(Spot::SaveFolder, path.product, folderCheck, path.product, 0);
    }
    std::string file;
    Platform::PathCheck fileCheck;
    int others = 0;
    for (const Platform::FolderEntry& entry : *entries) {
        // Other files in the folder, such as screenshots, do not stop the start.
        if (!EndsWithNoCase(entry.name, ".ini") && !EndsWithNoCase(entry.name, ".xml"))
            continue;
        const std::string candidate = path.product + "/" + entry.name;
        const Platform::PathCheck check = Platform::CheckPath(candidate, Platform::PathUse::ReadFile);
        // An entry that has gone since the listing is no obstacle.
        if (check.state == Platform::PathState::Missing || check.state == Platform::PathState::Usable)
            continue;
        // The first bad file is named and the rest only counted, so three bad files give one path
        // and `others` at 2.
        if (file.empty()) {
            file = candidate;
            fileCheck = check;
        } else {
            ++others;
        }
    }
    if (file.empty())
        return std::nullopt;
    return Refusal(Spot::File, file, fileCheck, path.product, others);
}

} // namespace Game
