// The element "Inventory" of the save document. A save is outside input:
// every attribute is checked before it is used.

#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/Inventory.h"
#include "gameplay/InventoryLocal.h"
#include "storage/TextConversion.h"

using namespace InventoryLocal;

namespace {

// More than the game has items; longer than any of their names. A save
// holds no more, so that what is written back stays small.
constexpr size_t kMaxSavedItems = 128;
constexpr size_t kMaxItemNameBytes = 128;

std::string StageAttribute(size_t index)
{
    return "mInvComplexList" + std::to_string(index) + "_m_iCurStage";
}

} // namespace

void TInventory::Save()
{
    TAppServices* app = TAppServices::Get();
    TiXmlElement* root = app != nullptr ? app->SaveRoot() : nullptr;
    if (root == nullptr)
        return;
    hxXmlRemoveChild(root, "Inventory");
    auto* element = new TiXmlElement("Inventory");
    root->LinkEndChild(element);
    element->SetAttribute("version", 1);
    element->SetAttribute("m_bInvLocked", m_bInvLocked ? "1" : "0");
    for (const t_inventory_item& item : m_Items) {
        auto* object = new TiXmlElement("Object");
        object->SetAttribute("displayName", hxAnsiToUtf8(item.displayName));
        object->SetAttribute("inventoryWidgetName", item.inventoryWidgetName);
        object->SetAttribute("bCloseInventory", item.bCloseInventory ? 1 : 0);
        element->LinkEndChild(object);
    }
    // A use whose animation has not ended is written as done: its item is
    // already gone from the bar.
    for (size_t i = 0; i < mInvComplexList.size(); ++i)
        element->SetAttribute(StageAttribute(i), mInvComplexList[i]->SavedStage());
}

size_t TInventory::Load()
{
    hxSetLayoutSetProperty(LayoutSet(kItemLayout), "Visible", "0", 0);
    m_Items.clear();
    TAppServices* app = TAppServices::Get();
    TiXmlElement* root = app != nullptr ? app->SaveRoot() : nullptr;
    const TiXmlElement* element = root != nullptr ? root->FirstChildElement("Inventory") : nullptr;
    if (element == nullptr)
        return 0;
    // Absent, the lock stays as it is.
    if (element->Attribute("m_bInvLocked") != nullptr)
        (void)hxXmlGetBool(element, "m_bInvLocked", &m_bInvLocked);

    hxLayoutSet* itemSet = LayoutSet(kItemLayout);
    // Names restored so far: a save of thousands of items loads in one pass.
    std::unordered_set<std::string> held;
    size_t dropped = 0;
    for (const TiXmlElement* object = element->FirstChildElement("Object");
         object != nullptr && m_Items.size() < kMaxSavedItems; object = object->NextSiblingElement("Object")) {
        const char* widgetName = object->Attribute("inventoryWidgetName");
        const char* utf8 = object->Attribute("displayName");
        // Only a name the template holds is an item: any other would be
        // given to the widget of a layout loaded later (a menu's button)
        // and taken over by the bar.
        bool usable = widgetName != nullptr && std::strlen(widgetName) <= kMaxItemNameBytes &&
                      (utf8 == nullptr || std::strlen(utf8) <= kMaxItemNameBytes) && IsTemplateItem(widgetName);
        // A live widget of that name that is not the bar's stays its own.
        if (usable) {
            if (hxWidget* existing = Find(widgetName))
                usable = itemSet != nullptr && itemSet->count(existing) != 0;
        }
        if (!usable || !held.insert(widgetName).second) {
            ++dropped;
            continue;
        }
        const std::string displayName = g_Localization.GetString(hxUtf8ToAnsi(utf8 != nullptr ? utf8 : ""));
        int closeInventory = 0;
        (void)hxXmlGetInt(object, "bCloseInventory", &closeInventory);
        EnsureItemWidget(widgetName);
        m_Items.push_back({displayName, widgetName, closeInventory != 0, 1});
        itemSet = LayoutSet(kItemLayout);
    }
    for (size_t i = 0; i < mInvComplexList.size(); ++i) {
        const std::string name = StageAttribute(i);
        if (element->Attribute(name.c_str()) == nullptr)
            continue;
        int stage = 0;
        (void)hxXmlGetInt(element, name.c_str(), &stage);
        mInvComplexList[i]->SetStage(stage);
    }
    if (m_bInvLocked)
        OpenInventory();
    return dropped;
}
