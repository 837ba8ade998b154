// Particle presets: one layout file of particle sources instantiated any
// number of times, each instance under its own widget names and in its own
// layout set, so that several copies of an effect run at once.

#include <cctype>
#include <cstring>
#include <string>

#include <tinyxml.h>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/widgets/hxWidget.h"
#include "storage/Common.h"
#include "storage/XmlDocument.h"

namespace {

constexpr const char* kPresetPrefix = "PARTICLE_";
constexpr const char* kParticleClass = "Particle Source";

// PresetKey(3) gives "PARTICLE_3". That string is both the layout set's name and the start of its
// widgets' names, so loading, unloading and keying must all build it here.
std::string PresetKey(int n)
{
    return kPresetPrefix + std::to_string(n);
}

// Ignores case: "Screen" and "SCREEN" match, "screen2" does not. The length is compared first, so
// the loop cannot read past the end of a shorter name.
bool IsScreenName(const char* name)
{
    static constexpr char kScreen[] = "screen";
    if (std::strlen(name) != sizeof(kScreen) - 1)
        return false;
    for (size_t i = 0; i < sizeof(kScreen) - 1; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != kScreen[i])
            return false;
    }
    return true;
}

} // namespace

// Returns the new preset's number, or 0 on failure. The methods below that take a number ignore 0
// and less, so a failed result can be passed on to them.
int hxLayoutManager::LoadParticlePreset(const char* path)
{
    if (path == nullptr)
        return 0;
    Glim::DebugPrintf("fileName = %s %d\n", path, m_iNextPreset);

    // Always read anew: the document cache serves ordinary layouts.
    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, path))
        return 0;
    const TiXmlElement* root = document.FirstChildElement("WidgetLayout");
    if (root == nullptr || root->Attribute("version") == nullptr)
        return 0;

    const int n = m_iNextPreset;
    const std::string key = PresetKey(n);
    // Collects the widgets made so far apart from m_LayoutSets, so a half-loaded preset is not
    // registered under its key.
    hxLayoutSet created;
    // A bad file takes back only what it made: the running scene's widgets
    // stay, and the number is not used up.
    auto fail = [&]() {
        Glim::DebugPrintf("LoadParticlePreset(%s): bad Widget element\n", path);
        DeleteSetWidgets(created);
        return 0;
    };
    // Counts only the widgets created, so skipped elements leave no gap. With n = 3, particle
    // sources A and B around a skipped element become "PARTICLE_3_1_A" and "PARTICLE_3_2_B".
    int k = 1;
    for (const TiXmlElement* element = root->FirstChildElement("Widget"); element != nullptr;
         element = element->NextSiblingElement("Widget")) {
        const char* name = element->Attribute("name");
        const char* className = element->Attribute("class");
        if (name == nullptr || className == nullptr)
            return fail();
        if (std::strcmp(className, kParticleClass) != 0)
            continue;
        hxWidget* parent = nullptr;
        if (const char* parentName = element->Attribute("parent"))
            parent = FindWidget(parentName);
        if (IsScreenName(name))
            continue;
        const std::string widgetName = key + "_" + std::to_string(k) + "_" + name;
        hxWidget* widget = CreateWidget(kParticleClass, widgetName.c_str(), parent, "");
        if (widget == nullptr)
            return fail();
        ++k;
        // Recorded before its properties are read, so that a failure below deletes this widget as
        // well.
        created.insert(widget);
        int flag = 0;
        if (hxXmlGetInt(element, "editorHidden", &flag) != nullptr)
            widget->SetEditorHidden(flag != 0);
        if (hxXmlGetInt(element, "editorFrozen", &flag) != nullptr)
            widget->SetEditorFrozen(flag != 0);
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            const char* value = child->Attribute("value");
            if (value == nullptr)
                return fail();
            widget->SetProperty(child->Value(), value, 0);
        }
    }
    // Registration and the step to the next number come only after every element has loaded, as no
    // failure exit follows.
    OpenLayoutSet(key).insert(created.begin(), created.end());
    ++m_iNextPreset;
    return n;
}

void hxLayoutManager::UnloadParticlePreset(int n)
{
    if (n <= 0)
        return;
    const std::string key = PresetKey(n);
    hxLayoutSet* set = GetLayoutSet(key.c_str());
    if (set == nullptr)
        return;
    // Deletion works from a copy, so changes it makes to the registered set cannot disturb the set
    // being walked. The key is then looked up afresh, because the entry may be gone by that time.
    const hxLayoutSet widgets = *set;
    DeleteSetWidgets(widgets);
    auto it = m_LayoutSets.find(key);
    if (it != m_LayoutSets.end())
        m_LayoutSets.erase(it);
}

void hxLayoutManager::UnloadParticlePresets()
{
    // Each round starts again from the beginning, since deleting widgets may change the map and
    // invalidate an iterator. A round either removes one matching set or finds none left and
    // returns.
    for (;;) {
        auto it = m_LayoutSets.begin();
        while (it != m_LayoutSets.end() && it->first.find(kPresetPrefix) == std::string::npos)
            ++it;
        if (it == m_LayoutSets.end())
            return;
        const std::string key = it->first;
        const hxLayoutSet widgets = it->second;
        DeleteSetWidgets(widgets);
        auto again = m_LayoutSets.find(key);
        if (again != m_LayoutSets.end())
            m_LayoutSets.erase(again);
    }
}

// Gives every widget of preset n the same key at the same frame, as an integer property with
// linear control. An unknown preset adds nothing.
void hxLayoutManager::AddParticlePresetKey(const char* property, const char* value, int n,
                                           hxAnimationContainer* container, int frame)
{
    if (container == nullptr || property == nullptr || value == nullptr || n <= 0)
        return;
    hxLayoutSet* set = GetLayoutSet(PresetKey(n).c_str());
    if (set == nullptr)
        return;
    for (hxWidget* widget : *set) {
        if (widget == nullptr)
            continue;
        const std::string name = widget->GetName();
        container->AddKey(property, name.c_str(), hxPropertyType_Integer, hxController_Linear, frame, value);
    }
}
