#include "game/StartData.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <optional>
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
// A new player's welcome and difficulty must also be left by their OK.
struct TNeeded {
    const char* layout;
    const char* wayOn;
};
constexpr TNeeded kNeeded[] = {
    {TMenu::kLayout, nullptr},
    {TLogin::kLayout, TLogin::kOkButton},
    {TDifficulty::kLayout, TDifficulty::kOkButton},
    {TMenu::kLoadingLayout, nullptr},
    {TInGameMenu::kLayout, nullptr},
};

constexpr int kContentWidth = 1024;
constexpr int kContentHeight = 768;

// A property's text in a layout's "Widget" element, or null.
const char* PropertyText(const TiXmlElement& widget, const char* property)
{
    const TiXmlElement* element = widget.FirstChildElement(property);
    return element != nullptr ? element->Attribute("value") : nullptr;
}

double PropertyNumber(const TiXmlElement& widget, const char* property, double absent)
{
    const char* text = PropertyText(widget, property);
    return text != nullptr ? std::strtod(text, nullptr) : absent;
}

const TiXmlElement* FindWidgetElement(const TiXmlElement& root, const char* name)
{
    for (const TiXmlElement* element = root.FirstChildElement("Widget"); element != nullptr;
         element = element->NextSiblingElement("Widget"))
        if (const char* own = element->Attribute("name"); own != nullptr && std::strcmp(own, name) == 0)
            return element;
    return nullptr;
}

// What the file says of the widget `name` before the game touches it: it
// is there, shown with the parents the file gives it, takes the mouse and
// lies on the part of the screen every screen shows (the layouts' 1024 x
// 768). A size the file leaves to the picture counts as one.
bool PressableInData(const TiXmlElement& root, const char* name)
{
    const TiXmlElement* widget = FindWidgetElement(root, name);
    if (widget == nullptr || PropertyNumber(*widget, "IgnoreMouseClicks", 0.0) != 0.0)
        return false;
    double left = 0.0;
    double top = 0.0;
    // A parent chain that loops ends where it started.
    const TiXmlElement* node = widget;
    for (int depth = 0; node != nullptr && depth < 64; ++depth) {
        if (PropertyNumber(*node, "Visible", 1.0) == 0.0)
            return false;
        left += PropertyNumber(*node, "Left", 0.0);
        top += PropertyNumber(*node, "Top", 0.0);
        const char* parent = node->Attribute("parent");
        node = parent != nullptr ? FindWidgetElement(root, parent) : nullptr;
        if (node == widget)
            break;
    }
    return hxLiesOnScreen(left, top, PropertyNumber(*widget, "Width", 1.0), PropertyNumber(*widget, "Height", 1.0),
                          kContentWidth, kContentHeight);
}

// Why a screen the start needs cannot serve: NotLoaded when it does not
// read as a layout, Empty when it holds no widget, NothingToPress when its
// way on (`wayOn`, may be null) cannot be pressed; nothing when it serves.
std::optional<hxUnshownCause> StartScreenFault(const char* name, const char* wayOn)
{
    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, name))
        return hxUnshownCause::NotLoaded;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "WidgetLayout") != 0)
        return hxUnshownCause::NotLoaded;
    if (root->FirstChildElement("Widget") == nullptr)
        return hxUnshownCause::Empty;
    if (wayOn != nullptr && !PressableInData(*root, wayOn))
        return hxUnshownCause::NothingToPress;
    return std::nullopt;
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
    std::optional<hxUnshownCause> cause;
    for (const TNeeded& needed : kNeeded)
        if ((cause = StartScreenFault(needed.layout, needed.wayOn))) {
            fault = needed.layout;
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
    if (const std::string fate = hxUnshownReason(fault, *cause); fate != "is missing")
        return start + "its file " + needed + " in " + folder + " " + fate + ".";
    if (Store::GetGroupCount() == 0 && !AnyDataFile())
        return start + "no game data was found in " + folder + " (no .grp pack and no " + needed + ").";
    return start + "its data in " + folder + " is incomplete (" + needed + " is missing).";
}

} // namespace Game
