#include "game/StartData.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "engine/layout/hxLayoutManager.h"
#include "game/Difficulty.h"
#include "game/Login.h"
#include "game/Menu.h"
#include "gameplay/InGameMenu.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"
#include "storage/XmlDocument.h"

namespace Game {

namespace {

namespace Store = Glim::GroupFileStore;

// The screens a new player must pass to reach the first scene, in the order
// met: without one of them the start goes through its logos to a screen of
// nothing, or Play does nothing.
constexpr const char* kNeeded[] = {
    TMenu::kLayout, TLogin::kLayout, TDifficulty::kLayout, TMenu::kLoadingLayout, TInGameMenu::kLayout,
};

bool ReadsAsLayout(const char* name)
{
    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, name))
        return false;
    const TiXmlElement* root = document.RootElement();
    return root != nullptr && std::strcmp(root->Value(), "WidgetLayout") == 0;
}

// Whether any data file lies in a folder of the program folder: the program
// and what lies beside it are no game data.
bool AnyDataFile()
{
    for (int i = 0; i < Store::GetEntryCount(); ++i)
        if (const Store::Entry* entry = Store::GetEntry(i);
            entry != nullptr && !entry->deleted && entry->name.find('\\') != std::string::npos)
            return true;
    return false;
}

} // namespace

std::optional<std::string> CheckStartData()
{
    const char* fault = nullptr;
    for (const char* needed : kNeeded)
        if (!ReadsAsLayout(needed)) {
            fault = needed;
            break;
        }
    if (fault == nullptr)
        return std::nullopt;
    std::string folder = Glim::ShownPath(Store::GetBaseFolder());
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string needed = Glim::ShownPath(Store::SpelledName(fault));
    std::vector<const Store::GroupFile*> skipped;
    size_t unreadable = 0;
    for (int i = 0; i < Store::GetGroupCount(); ++i)
        if (const Store::GroupFile* pack = Store::GetGroup(i); pack != nullptr && !pack->skipped.empty()) {
            skipped.push_back(pack);
            unreadable += pack->unreadable ? 1 : 0;
        }
    const std::string start = "The game cannot start: ";
    if (!skipped.empty()) {
        const Store::GroupFile& first = *skipped.front();
        const std::string shown = Glim::ShownPath(first.path);
        const std::string why = " (" + first.skipped + ")";
        if (skipped.size() == 1)
            return start + "its data pack " + shown + (first.unreadable ? " cannot be read" : " is damaged") + why + ".";
        const char* fate = unreadable == skipped.size() ? " cannot be read"
                           : unreadable == 0           ? " are damaged"
                                                       : " are damaged or cannot be read";
        return start + std::to_string(skipped.size()) + " of its data packs in " + folder + fate + ", among them " +
               shown + why + ".";
    }
    // There but of no use: the words a layout's fault gets in play.
    if (const std::string fate = hxUnshownReason(fault); fate != "is missing")
        return start + "its file " + needed + " in " + folder + " " + fate + ".";
    if (Store::GetGroupCount() == 0 && !AnyDataFile())
        return start + "no game data was found in " + folder + " (no .grp pack and no " + needed + ").";
    return start + "its data in " + folder + " is incomplete (" + needed + " is missing).";
}

} // namespace Game
