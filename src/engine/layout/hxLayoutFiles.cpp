// Layout files: reading a file into widgets and layout sets, and writing
// every registered widget back. A layout file is outside input: whatever is
// wrong with it, the load deletes only the widgets it created itself and
// reports failure, so a damaged dialog layout never drops the running scene.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "engine/layout/hxDocumentCache.h"
#include "engine/hxEngine.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/Common.h"
#include "storage/XmlDocument.h"

namespace {

constexpr const char* kRawDataPrefix = "ZZZRAWData";
constexpr size_t kRawDataPrefixLength = 10;
constexpr unsigned kMaxRawDataIndex = 65535;
// The layout path of widgets made by LoadWidget (the inventory's items).
constexpr const char* kInventoryLayout = "screen\\inventory\\layout.xml";

// The root "WidgetLayout" at document level, or null.
const TiXmlElement* FindRoot(const TiXmlDocument& document)
{
    return document.FirstChildElement("WidgetLayout");
}

// The index of a raw-data element: the decimal digits after the first ten
// characters of its name, 0 when none follow; nullopt when anything but
// digits follows or the index exceeds 65535 (a huge index would grow a
// widget's raw data without bound).
std::optional<int> RawDataIndex(std::string_view elementName)
{
    if (elementName.size() < kRawDataPrefixLength)
        return std::nullopt;
    unsigned index = 0;
    for (char c : elementName.substr(kRawDataPrefixLength)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + static_cast<unsigned>(c - '0');
        if (index > kMaxRawDataIndex)
            return std::nullopt;
    }
    return static_cast<int>(index);
}

bool IsScreenClass(const char* className)
{
    return className != nullptr && std::strcmp(className, "Screen") == 0;
}

} // namespace

void hxLayoutManager::DeleteSetWidgets(const hxLayoutSet& set)
{
    const Glim::HoverBatch hover(m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr);
    std::vector<std::string> names;
    names.reserve(set.size());
    for (hxWidget* widget : set) {
        if (widget != nullptr)
            names.push_back(widget->GetName());
    }
    for (const std::string& name : names) {
        if (FindWidget(name.c_str()) != nullptr)
            DeleteWidget(name.c_str());
    }
}

bool hxLayoutManager::LoadWidgetElement(const TiXmlElement* element, hxLayoutSet* set, bool overwriteScreen,
                                        const char* layoutPath)
{
    if (element == nullptr)
        return false;
    const char* className = element->Attribute("class");
    const char* name = element->Attribute("name");
    if (className == nullptr || name == nullptr)
        return false;
    if (!hxIsWidgetClass(className)) {
        Platform::RecordMiss("class", className);
        return false;
    }
    hxWidget* parent = nullptr;
    if (const char* parentName = element->Attribute("parent"))
        parent = FindWidget(parentName);

    hxWidget* widget = FindWidget(name);
    if (widget == nullptr) {
        widget = CreateWidget(className, name, parent, layoutPath);
        if (widget == nullptr)
            return false;
        if (set != nullptr)
            set->insert(widget);
    }
    int flag = 0;
    if (hxXmlGetInt(element, "editorHidden", &flag) != nullptr)
        widget->SetEditorHidden(flag != 0);
    if (hxXmlGetInt(element, "editorFrozen", &flag) != nullptr)
        widget->SetEditorFrozen(flag != 0);

    // A property of the widget named "Screen" loaded over a running screen
    // changes only the overlay.
    const bool onlyOverlay = !overwriteScreen && std::strcmp(name, "Screen") == 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* value = child->Attribute("value");
        if (value == nullptr)
            return false;
        const std::string_view property = child->ValueStr();
        if (property.find(kRawDataPrefix) != std::string_view::npos) {
            std::optional<int> index = RawDataIndex(property);
            if (!index)
                return false;
            widget->SetRawData(*index, value);
        } else if (!onlyOverlay || property.find("OverlayColor") != std::string_view::npos) {
            widget->SetProperty(child->Value(), value, 0);
        }
    }
    return true;
}

void hxLayoutManager::MoveStrangerAside(const char* name, const std::string& layoutPath, const hxLayoutSet& created,
                                        std::vector<MovedAside>& moved)
{
    hxWidget* holder = FindWidget(name);
    if (holder == nullptr || created.count(holder) != 0 || IsScreenClass(holder->GetClassName()))
        return;
    const auto own = m_LayoutSets.find(layoutPath);
    if (own != m_LayoutSets.end() && own->second.count(holder) != 0)
        return;
    const auto other = std::find_if(m_LayoutSets.begin(), m_LayoutSets.end(),
                                    [holder](const auto& entry) { return entry.second.count(holder) != 0; });
    if (other == m_LayoutSets.end())
        return;
    std::string aside;
    for (int n = 1; aside.empty() || FindWidget(aside.c_str()) != nullptr; ++n)
        aside = std::string(name) + "~" + std::to_string(n);
    Glim::DebugPrintf("LoadLayout(%s): \"%s\" was held by a widget of %s, which is hidden and renamed \"%s\"\n",
                      layoutPath.c_str(), name, other->first.c_str(), aside.c_str());
    MovedAside entry{name, aside, ""};
    holder->GetProperty("Visible", entry.visible);
    holder->SetProperty("Visible", "0", 0);
    RenameWidget(name, aside.c_str());
    moved.push_back(std::move(entry));
}

bool hxLayoutManager::LoadLayout(const char* path, bool overwriteScreen)
{
    if (path == nullptr)
        return false;
    const double start = hxGameTime();
    const std::string layoutPath(path);

    // In editor mode the file is parsed anew so that the editor's changes
    // are seen; otherwise the document cache serves it.
    std::unique_ptr<TiXmlDocument> fresh;
    const TiXmlDocument* document = nullptr;
    if (m_bEditorMode) {
        fresh = std::make_unique<TiXmlDocument>();
        if (!Glim::LoadXmlDocument(*fresh, layoutPath))
            return false;
        document = fresh.get();
    } else if (g_pDocumentCache != nullptr) {
        document = g_pDocumentCache->GetDocument(layoutPath);
    }
    if (document == nullptr)
        return false;
    const TiXmlElement* root = FindRoot(*document);
    if (root == nullptr || root->Attribute("version") == nullptr) {
        Glim::DebugPrintf("LoadLayout(%s): no WidgetLayout root with a version\n", path);
        return false;
    }

    // Every widget made and placed would look for the one under the mouse
    // again; the load looks once, when it is done (or has failed).
    const Glim::HoverBatch hover(m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr);

    // Pass 1 makes the "Screen" widgets, pass 2 the others, so that a widget
    // without a parent finds "Screen" wherever it stands in the file. In
    // pass 2 a widget whose parent is made by a later element of the file
    // waits for it: a saved file lists widgets by name, not parents first.
    hxLayoutSet created;
    std::vector<MovedAside> moved;
    auto load = [&](const TiXmlElement* element) {
        const char* className = element->Attribute("class");
        const char* name = element->Attribute("name");
        if (className != nullptr && name != nullptr && hxIsWidgetClass(className))
            MoveStrangerAside(name, layoutPath, created, moved);
        if (className != nullptr && LoadWidgetElement(element, &created, overwriteScreen, path))
            return true;
        Glim::DebugPrintf("LoadLayout(%s): bad Widget element \"%s\" (row %d)\n", path,
                          name != nullptr ? name : "", element->Row());
        DeleteSetWidgets(created);
        // The widgets moved aside get their names back.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            if (hxWidget* widget = FindWidget(it->aside.c_str())) {
                RenameWidget(it->aside.c_str(), it->name.c_str());
                widget->SetProperty("Visible", it->visible.c_str(), 0);
            }
        }
        return false;
    };
    std::vector<const TiXmlElement*> pending;
    std::multiset<std::string_view> waiting;
    for (const TiXmlElement* element = root->FirstChildElement("Widget"); element != nullptr;
         element = element->NextSiblingElement("Widget")) {
        const char* className = element->Attribute("class");
        if (className != nullptr && IsScreenClass(className)) {
            if (!load(element))
                return false;
            continue;
        }
        pending.push_back(element);
        if (const char* name = element->Attribute("name"))
            waiting.insert(name);
    }
    while (!pending.empty()) {
        std::vector<const TiXmlElement*> later;
        for (const TiXmlElement* element : pending) {
            const char* parent = element->Attribute("parent");
            const char* name = element->Attribute("name");
            const bool parentLater = parent != nullptr && FindWidget(parent) == nullptr &&
                                     waiting.count(parent) > (name != nullptr && std::strcmp(name, parent) == 0);
            if (parentLater) {
                later.push_back(element);
                continue;
            }
            if (!load(element))
                return false;
            if (name != nullptr)
                waiting.erase(waiting.find(name));
        }
        if (later.size() == pending.size()) {
            // Parents that wait for each other: load them as they stand.
            for (const TiXmlElement* element : later) {
                if (!load(element))
                    return false;
            }
            break;
        }
        pending = std::move(later);
    }

    // A file loaded again adds what it created to its first set.
    hxLayoutSet& set = OpenLayoutSet(layoutPath);
    set.insert(created.begin(), created.end());
    m_LoadSerials[layoutPath] = ++m_iLastLoadSerial;
    ApplyAllPositions();
    const float seconds = static_cast<float>(hxGameTime() - start);
    Glim::DebugPrintf("LoadLayout(%s) took %s s\n", path, hxFormatFloatShort(seconds).c_str());
    // The one place a layout starts taking the mouse, whatever loads it.
    if (const hxWays* ways = m_bEditorMode ? nullptr : hxLayoutWays::Find(layoutPath)) {
        const hxWays judged = *ways;
        if (!KeepIfUsable(path, judged)) {
            // It goes as a file that failed: what it moved aside is back.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                if (hxWidget* widget = FindWidget(it->aside.c_str())) {
                    RenameWidget(it->aside.c_str(), it->name.c_str());
                    widget->SetProperty("Visible", it->visible.c_str(), 0);
                }
            }
            return false;
        }
    }
    return true;
}

bool hxLayoutManager::LoadWidget(const TiXmlDocument& document, std::string name)
{
    const double start = hxGameTime();
    const TiXmlElement* root = FindRoot(document);
    if (root == nullptr || root->Attribute("version") == nullptr)
        return false;
    for (const TiXmlElement* element = root->FirstChildElement("Widget"); element != nullptr;
         element = element->NextSiblingElement("Widget")) {
        const char* elementName = element->Attribute("name");
        if (name != (elementName != nullptr ? elementName : ""))
            continue;
        hxLayoutSet scratch;
        if (!LoadWidgetElement(element, &scratch, false, kInventoryLayout)) {
            DeleteSetWidgets(scratch);
            return false;
        }
        if (hxWidget* widget = FindWidget(name.c_str()))
            widget->ApplyPosition();
        break;
    }
    const float seconds = static_cast<float>(hxGameTime() - start);
    Glim::DebugPrintf("Load widget(%s) took %s s\n", kInventoryLayout, hxFormatFloatShort(seconds).c_str());
    return true;
}

void hxLayoutManager::ListLayoutWidgets(const char* path, std::vector<std::string>* names)
{
    if (path == nullptr || names == nullptr || g_pDocumentCache == nullptr)
        return;
    const TiXmlDocument* document = g_pDocumentCache->GetDocument(path);
    const TiXmlElement* root = document != nullptr ? FindRoot(*document) : nullptr;
    if (root == nullptr || root->Attribute("version") == nullptr)
        return;
    for (const TiXmlElement* element = root->FirstChildElement("Widget"); element != nullptr;
         element = element->NextSiblingElement("Widget")) {
        const char* className = element->Attribute("class");
        const char* name = element->Attribute("name");
        if (className != nullptr && !IsScreenClass(className) && name != nullptr)
            names->push_back(name);
    }
}

bool hxLayoutManager::SaveLayout(const char* path)
{
    if (path == nullptr)
        return false;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("WidgetLayout");
    root->SetAttribute("version", 1);
    document.LinkEndChild(root);

    std::string text;
    for (const auto& [name, widget] : m_Widgets) {
        auto* element = new TiXmlElement("Widget");
        element->SetAttribute("class", widget->GetClassName());
        element->SetAttribute("name", name);
        element->SetAttribute("editorHidden", widget->IsEditorHidden() ? 1 : 0);
        element->SetAttribute("editorFrozen", widget->IsEditorFrozen() ? 1 : 0);
        if (hxWidget* parent = widget->GetParent())
            element->SetAttribute("parent", parent->GetName());
        root->LinkEndChild(element);

        const int count = widget->GetPropertyCount();
        for (int i = 0; i < count; ++i) {
            text.clear();
            widget->GetPropertyAt(i, text);
            auto* property = new TiXmlElement(widget->GetPropertyName(i));
            property->SetAttribute("value", text);
            element->LinkEndChild(property);
        }
        const int rawCount = widget->GetRawDataCount();
        for (int i = 0; i < rawCount; ++i) {
            auto* raw = new TiXmlElement(kRawDataPrefix + std::to_string(i));
            raw->SetAttribute("value", widget->GetRawData(i));
            element->LinkEndChild(raw);
        }
    }
    return Glim::SaveXmlDocument(document, path);
}
