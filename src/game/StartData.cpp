#include "game/StartData.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "game/Menu.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"
#include "storage/XmlDocument.h"

namespace Game {

namespace {

namespace Store = Glim::GroupFileStore;

// The main menu: the first screen that answers the player. Without it the
// start goes through its logos to a screen of nothing.
constexpr const char* kNeeded = TMenu::kLayout;

bool ReadsAsLayout(const char* name)
{
    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, name))
        return false;
    const TiXmlElement* root = document.RootElement();
    return root != nullptr && std::strcmp(root->Value(), "WidgetLayout") == 0;
}

} // namespace

std::optional<std::string> CheckStartData()
{
    if (ReadsAsLayout(kNeeded))
        return std::nullopt;
    std::string folder = Glim::ShownPath(Store::GetBaseFolder());
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string needed = Glim::ShownPath(kNeeded);
    std::vector<const Store::GroupFile*> skipped;
    for (int i = 0; i < Store::GetGroupCount(); ++i)
        if (const Store::GroupFile* pack = Store::GetGroup(i); pack != nullptr && !pack->skipped.empty())
            skipped.push_back(pack);
    const std::string start = "The game cannot start: ";
    if (!skipped.empty()) {
        const std::string first = Glim::ShownPath(skipped.front()->path);
        const std::string why = " (" + skipped.front()->skipped + ")";
        if (skipped.size() == 1)
            return start + "its data pack " + first + " is damaged" + why + ".";
        return start + std::to_string(skipped.size()) + " of its data packs in " + folder +
               " are damaged, among them " + first + why + ".";
    }
    if (Store::FindEntry(kNeeded) >= 0)
        return start + "its data in " + folder + " is damaged (" + needed + " cannot be read).";
    if (Store::GetGroupCount() == 0)
        return start + "no game data was found in " + folder + " (no .grp pack and no " + needed + ").";
    return start + "its data in " + folder + " is incomplete (" + needed + " is missing).";
}

} // namespace Game
