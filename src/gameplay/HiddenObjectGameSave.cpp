// The scene base's state in the save document: achievement timing on the
// scene's element and its records in the child "HiddenObjectGame". Saves are
// untrusted: counts are bounded by the elements present and by the lists'
// own limits.

#include <tinyxml.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/Inventory.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/TextConversion.h"

namespace {

// Records believed of one saved list.
constexpr int kMaxRecords = 1000;
// SaveState and LoadState clamp to this same bound, so a duration written here comes back without
// a second cut.
constexpr int kMaxElapsedSeconds = THiddenObjectGame::kMaxAchievementSeconds;

// The result of hxXmlGetInt is dropped on purpose: when it stores nothing, value keeps its 0. A
// count of 0 reads no records and a flag of 0 is false, so callers need no error path.
int IntOf(const TiXmlElement* element, const char* name)
{
    int value = 0;
    (void)hxXmlGetInt(element, name, &value);
    return value;
}

// Takes an integer other than 0 as true, so it reads both forms SaveState writes: the text of Flag
// and the plain 1 or 0 of the SubObject attributes.
bool FlagOf(const TiXmlElement* element, const char* name)
{
    return IntOf(element, name) != 0;
}

// Attribute gives null when the attribute is absent, and a std::string must not be built from
// null. A null element or a missing attribute therefore both give an empty string.
std::string TextOf(const TiXmlElement* element, const char* name)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

const char* Flag(bool value)
{
    return value ? "1" : "0";
}

// LinkEndChild hands the new element to the parent, which deletes it with the rest of the
// document. The returned pointer is for filling in attributes and must not be deleted by the
// caller.
TiXmlElement* Child(TiXmlElement* parent, const char* name)
{
    auto* child = new TiXmlElement(name);
    parent->LinkEndChild(child);
    return child;
}

// Calls `each` for at most kMaxRecords children named `name`.
template <typename Each>
void ForChildren(TiXmlElement* parent, const char* name, Each each)
{
    // Counts the children handed to the callback, including those it then refuses, so a long run
    // of refused records also stops at kMaxRecords. Children of other names are passed over
    // without counting. The callback must leave its child linked, since the next sibling is read
    // from it afterwards.
    int read = 0;
    for (TiXmlElement* child = parent->FirstChildElement(name); child != nullptr && read < kMaxRecords;
         child = child->NextSiblingElement(name), ++read)
        each(child);
}

} // namespace

// Writes in the layout LoadState expects: timing on the scene's own element, the rest in one
// child. Each list has its own element name, so the order between lists does not matter to the
// load, while the order within a list is kept. Nothing in the scene is changed.
void THiddenObjectGame::SaveState(TiXmlElement* element)
{
    if (element == nullptr)
        return;
    // Stores the time spent, not the moment of the start, because the clock may stand elsewhere
    // when the save is loaded. With a start of 100.0 and a game time of 160.7 it writes 60. A
    // start of 0 means no timing and writes 0. The clamp comes before the cast, as converting a
    // double beyond the range of int is undefined, and it turns a start later than now into 0.
    const int elapsed = m_fAchievementTimeGameStart != 0.0f
                            ? static_cast<int>(std::clamp(hxGameTime() - static_cast<double>(m_fAchievementTimeGameStart),
                                                          0.0, static_cast<double>(kMaxElapsedSeconds)))
                            : 0;
    element->SetAttribute("m_fAchievementTimeGameStart", elapsed);
    element->SetAttribute("m_bAchievementHintIsNotUsed", Flag(m_bAchievementHintIsNotUsed));
    element->SetAttribute("m_bAchievementSkipIsNotUsed", Flag(m_bAchievementSkipIsNotUsed));

    // LoadState finds this child by name; without it a full load restores no records beyond the
    // ways out.
    TiXmlElement* game = Child(element, "HiddenObjectGame");
    game->SetAttribute("flyOut_x", flyOut_x);
    game->SetAttribute("flyOut_y", flyOut_y);
    game->SetAttribute("inventory_flyOut_x", inventory_flyOut_x);
    game->SetAttribute("inventory_flyOut_y", inventory_flyOut_y);
    game->SetAttribute("bGameEndCalled", Flag(bGameEndCalled));
    game->SetAttribute("m_iCurState", m_iCurState);
    for (const t_hidden_object& entry : m_HiddenObjects) {
        TiXmlElement* object = Child(game, "HiddenObject");
        object->SetAttribute("count", entry.count);
        // Converted here and converted back in LoadHiddenObjects. The two must stay a pair,
        // because instances are grouped into their entry by comparing this name.
        object->SetAttribute("displayName", hxAnsiToUtf8(entry.displayName));
        object->SetAttribute("sortOrder", entry.sortOrder);
        // Writes the slots in use and not the whole array: a count of 3 writes instances 0 to 2.
        // The load relies on as many SubObject children as the count states.
        for (int i = 0; i < entry.count; ++i) {
            const t_hidden_object::Instance& instance = entry.instances[i];
            TiXmlElement* sub = Child(object, "SubObject");
            sub->SetAttribute("Widget", instance.widget);
            sub->SetAttribute("InventoryWidget", instance.inventoryWidget);
            sub->SetAttribute("bAccesible", instance.bAccesible ? 1 : 0);
            sub->SetAttribute("bVisible", instance.bVisible ? 1 : 0);
            sub->SetAttribute("bFound", instance.bFound ? 1 : 0);
            sub->SetAttribute("bHasDependency", instance.bHasDependency ? 1 : 0);
            sub->SetAttribute("bHandCursor", instance.bHandCursor ? 1 : 0);
            // A flight is saved while its container still exists. The mere presence of the
            // "Animation" child later tells the load to start the flight again, so it must not be
            // written for an object at rest. The tail is nested inside the check because it is
            // restored as part of its flight.
            if (const hxAnimationContainer* fly = FindFlight(instance.flyAnimation)) {
                fly->SaveState(sub, "Animation");
                if (const hxAnimationContainer* tail = FindFlight(instance.tailAnimation))
                    tail->SaveState(sub, "PAnimation");
            }
        }
    }
    // The ways out are among these targets too; on load their saved cursor kind gives way to the
    // one in m_WaysOut.
    for (const t_target_object& target : m_TargetObjects) {
        TiXmlElement* child = Child(game, "TargetObject");
        child->SetAttribute("Widget", target.widgetName);
        child->SetAttribute("Cursor", target.cursorKind);
    }
    for (const std::string& name : m_HideObjects)
        Child(game, "HideObject")->SetAttribute("Widget", name);
    for (const t_stencil_object& stencil : m_StencilObjects) {
        TiXmlElement* child = Child(game, "StencilObject");
        child->SetAttribute("InventoryWidget", stencil.inventoryWidgetName);
        child->SetAttribute("Widget", stencil.widgetName);
    }
    for (const t_pickable_object& pickable : m_PickableObjects) {
        TiXmlElement* child = Child(game, "PickableObject");
        child->SetAttribute("widgetName", pickable.widgetName);
        child->SetAttribute("invWidgetName", pickable.invWidgetName);
        child->SetAttribute("invName", hxAnsiToUtf8(pickable.invName));
        child->SetAttribute("particleName", pickable.particleName);
        child->SetAttribute("bVisible", Flag(pickable.bVisible));
        child->SetAttribute("bHidden", Flag(pickable.bHidden));
    }
    for (const t_usable_object& usable : m_UsableObjects) {
        TiXmlElement* child = Child(game, "UsableObject");
        child->SetAttribute("widgetName", usable.widgetName);
        child->SetAttribute("onWidgetName", usable.onWidgetName);
        child->SetAttribute("bVisible", Flag(usable.bVisible));
        child->SetAttribute("bHidden", Flag(usable.bHidden));
        child->SetAttribute("bTargetHidden", Flag(usable.bTargetHidden));
        child->SetAttribute("cursor_kind", usable.cursor_kind);
    }
    for (const t_collect_object& collect : m_CollectObjects) {
        TiXmlElement* child = Child(game, "CollectObject");
        child->SetAttribute("widgetName", collect.widgetName);
        child->SetAttribute("widgetNameFlyOut", collect.widgetNameFlyOut);
        child->SetAttribute("collect_id", collect.collect_id);
        child->SetAttribute("bVisible", Flag(collect.bVisible));
        child->SetAttribute("bHidden", Flag(collect.bHidden));
    }
    for (const t_morphing_object& morphing : m_MorphingObjects) {
        TiXmlElement* child = Child(game, "MorphingObject");
        child->SetAttribute("targetName", morphing.targetName);
        child->SetAttribute("w1Name", morphing.w1Name);
        child->SetAttribute("w2Name", morphing.w2Name);
        child->SetAttribute("wflyName", morphing.wflyName);
        child->SetAttribute("morph_id", morphing.morph_id);
        child->SetAttribute("bVisible", Flag(morphing.bVisible));
        child->SetAttribute("bHidden", Flag(morphing.bHidden));
    }
    // An index into m_ChronoChannels, or -1 when no channel is open.
    game->SetAttribute("m_iChronoChannel", m_iChronoChannel);
    SaveChronoState(game);
    for (size_t i = 0; i < m_ChronoChannels.size(); ++i) {
        const t_chrono_channel& channel = m_ChronoChannels[i];
        // The index is part of the element name, "ChronoObject0", "ChronoObject1" and so on,
        // because the load matches counters to channels the scene has already built. Reordering a
        // scene's channels would give old saves' counters to the wrong ones.
        TiXmlElement* child = Child(game, ("ChronoObject" + std::to_string(i)).c_str());
        child->SetAttribute("iItemFoundFlags", channel.iItemFoundFlags);
        child->SetAttribute("iItemFoundCount", channel.iItemFoundCount);
        child->SetAttribute("iItemTotalCount", channel.iItemTotalCount);
    }
}

// The pointer leads into m_WaysOut and holds until that vector changes. Null means the widget is
// no way out.
const t_target_object* THiddenObjectGame::FindWayOut(const std::string& widgetName) const
{
    for (const t_target_object& way : m_WaysOut)
        if (way.widgetName == widgetName)
            return &way;
    return nullptr;
}

// Asks the application's inventory and not m_pInventory, being static. Without an application no
// name passes, so saved pickables are dropped then.
bool THiddenObjectGame::IsBarItem(const std::string& name)
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr && app->Inventory().IsTemplateItem(name);
}

// A name with no live widget passes, since IsForeignWidget is false for it: records of a close-up
// that is not loaded must survive the restore. The check is thus about widgets alive at the moment
// of loading.
bool THiddenObjectGame::MayName(const std::string& widgetName) const
{
    return FindWayOut(widgetName) == nullptr && !IsForeignWidget(widgetName);
}

// Rebuilds the entries through AddHiddenObject, one saved instance at a time, and starts again the
// flights that were in the air. Instances whose flight cannot be started are put into landed as
// entry and instance indices; the caller must mark them found once the restore is over.
void THiddenObjectGame::LoadHiddenObjects(TiXmlElement* game, std::vector<std::pair<size_t, int>>& landed)
{
    ForChildren(game, "HiddenObject", [&](TiXmlElement* object) {
        const std::string displayName = hxUtf8ToAnsi(TextOf(object, "displayName"));
        const int sortOrder = IntOf(object, "sortOrder");
        // The smaller of the count and the children present decides: a count of 80 is cut to 50,
        // one of -1 to 0, and a count of 10 with two SubObject children reads two.
        const int declared = std::clamp(IntOf(object, "count"), 0, t_hidden_object::kMaxInstances);
        int read = 0;
        // A refused instance still uses up one of the declared places, as continue also runs the
        // increment.
        for (TiXmlElement* sub = object->FirstChildElement("SubObject"); sub != nullptr && read < declared;
             sub = sub->NextSiblingElement("SubObject"), ++read) {
            // Searched afresh on each call, since adding an instance may grow m_HiddenObjects and
            // leave earlier iterators dangling.
            auto entryOf = [&]() {
                return std::find_if(m_HiddenObjects.begin(), m_HiddenObjects.end(),
                                    [&](const t_hidden_object& e) { return e.displayName == displayName; });
            };
            const std::string widget = TextOf(sub, "Widget");
            if (!MayName(widget))
                continue;
            auto before = entryOf();
            // Kept as a number because the iterator may not outlive the call below. An unchanged
            // count afterwards shows that nothing was added: a full entry stays at 50, while a new
            // one goes from 0 to 1.
            const int countBefore = before != m_HiddenObjects.end() ? before->count : 0;
            AddHiddenObject(displayName, widget, sortOrder, TextOf(sub, "InventoryWidget"),
                            FlagOf(sub, "bAccesible"), FlagOf(sub, "bVisible"), FlagOf(sub, "bFound"),
                            FlagOf(sub, "bHasDependency"));
            auto entry = entryOf();
            // Not added (an entry already full): nothing to fly.
            if (entry == m_HiddenObjects.end() || entry->count == countBefore ||
                sub->FirstChildElement("Animation") == nullptr)
                continue;
            // From here on the entry is known by index, which can also be stored in landed; an
            // iterator would be lost when a later entry is added.
            const size_t e = static_cast<size_t>(entry - m_HiddenObjects.begin());
            // The instance just added is the last in use: a count of 3 makes it index 2.
            const int i = entry->count - 1;
            // The flight is first started as if the object had just been clicked, which creates
            // and registers its containers. Only then is there something for the saved animation
            // state to be put into.
            FlyOutHiddenObject(e, i);
            t_hidden_object::Instance& instance = m_HiddenObjects[e].instances[i];
            hxAnimationContainer* fly = FindFlight(instance.flyAnimation);
            if (fly == nullptr) {
                // No widget to fly: it lands when the restore ends, or the
                // search could never end.
                landed.emplace_back(e, i);
                continue;
            }
            // The finish functor goes in together with the state, so that the restored flight ends
            // in OnFlyOutFinished like a fresh one.
            fly->LoadState("Animation", sub, hxMakeFunctor(this, &THiddenObjectGame::OnFlyOutFinished));
            if (hxAnimationContainer* tail = FindFlight(instance.tailAnimation))
                tail->LoadState("PAnimation", sub, hxMakeFunctor(this, &THiddenObjectGame::OnTailFinished));
        }
    });
}

// Works in two modes. With stateOnly it takes the timing, the state number, the open channel's
// index and the echo counters, and leaves the record lists and widgets alone. Otherwise it unbinds
// and empties the lists, rebuilds them from the save, adds the ways out and refreshes the widgets
// once at the end.
void THiddenObjectGame::LoadState(TiXmlElement* element, bool stateOnly)
{
    if (element == nullptr)
        return;
    const int elapsed = std::clamp(IntOf(element, "m_fAchievementTimeGameStart"), 0, kMaxElapsedSeconds);
    m_fAchievementTimeGameStart = static_cast<float>(elapsed);
    if (elapsed != 0) {
        // The start rounded to a float can lie a hair after the loaded
        // time, which a save at once would write a second short (or at 0,
        // which means no timing): it goes back to the float before.
        const double now = hxGameTime();
        // Turns the duration back into a start on the present clock. At 100.0 with 60 elapsed the
        // start is 40. At 10.0 it is -50, and a negative start is valid. At exactly 60.0 it would
        // be 0, which means no timing, so the loop moves it to the next float below.
        float start = static_cast<float>(now - elapsed);
        while (start == 0.0f || now - static_cast<double>(start) < elapsed)
            start = std::nextafter(start, -std::numeric_limits<float>::infinity());
        m_fAchievementTimeGameStart = start;
    }
    (void)hxXmlGetBool(element, "m_bAchievementHintIsNotUsed", &m_bAchievementHintIsNotUsed);
    (void)hxXmlGetBool(element, "m_bAchievementSkipIsNotUsed", &m_bAchievementSkipIsNotUsed);

    TiXmlElement* game = element->FirstChildElement("HiddenObjectGame");
    if (stateOnly) {
        if (game == nullptr)
            return;
        m_iCurState = IntOf(game, "m_iCurState");
        const int channel = IntOf(game, "m_iChronoChannel");
        // The sign is tested before the cast, which would make a negative index a huge one. With
        // two channels 0 and 1 are kept, and 2 or more becomes -1, no open channel.
        m_iChronoChannel = channel >= 0 && static_cast<size_t>(channel) < m_ChronoChannels.size() ? channel : -1;
        for (size_t i = 0; i < m_ChronoChannels.size(); ++i) {
            const TiXmlElement* counters = game->FirstChildElement(("ChronoObject" + std::to_string(i)).c_str());
            if (counters == nullptr)
                continue;
            // The total is the channel's own, as its scene built it: another
            // one would end the search before its echoes, or never.
            t_chrono_channel& target = m_ChronoChannels[i];
            // The count follows the flags: one read apart from them could
            // refuse every echo as found and leave the channel never complete.
            const unsigned echoes = ((2u << target.iItemTotalCount) - 1u) & ~1u;
            // With a total of 4 the mask is 31 without bit 0, so 30, the bits of echoes 1 to 4.
            // Saved flags of 47 become 14: echoes 1, 2 and 3 are found, bits 0 and 5 are dropped,
            // and the count below is 3.
            const unsigned found = static_cast<unsigned>(IntOf(counters, "iItemFoundFlags")) & echoes;
            target.iItemFoundFlags = static_cast<int>(found);
            target.iItemFoundCount = std::popcount(found);
        }
        return;
    }

    // Has to run while the lists are still full: the records hold the widgets' names, and once
    // they are cleared nothing here tells which widgets to unbind. The loops below keep the same
    // order, callbacks first and then the list.
    ClearHiddenObjectCallbacks(true, true);
    m_HiddenObjects.clear();
    m_HideObjects.clear();
    for (const t_target_object& target : m_TargetObjects)
        SetCallbacks(target.widgetName, "", "", "");
    m_TargetObjects.clear();
    for (const t_pickable_object& pickable : m_PickableObjects)
        SetCallbacks(pickable.widgetName, "", "", "");
    m_PickableObjects.clear();
    m_StencilObjects.clear();
    for (const t_usable_object& usable : m_UsableObjects)
        SetCallbacks(usable.widgetName, "", "", "");
    m_UsableObjects.clear();
    m_CollectObjects.clear();
    // The callbacks are taken off targetName, the widget that receives the clicks, not off the two
    // pictures or the flying one.
    for (const t_morphing_object& morphing : m_MorphingObjects)
        SetCallbacks(morphing.targetName, "", "", "");
    m_MorphingObjects.clear();
    // A save without records still leaves the player a way to go: the ways out become the scene's
    // targets.
    if (game == nullptr) {
        for (const t_target_object& way : m_WaysOut)
            AddTargetObject(way.widgetName, way.cursorKind);
        RefreshWidgets();
        return;
    }

    flyOut_x = IntOf(game, "flyOut_x");
    flyOut_y = IntOf(game, "flyOut_y");
    inventory_flyOut_x = IntOf(game, "inventory_flyOut_x");
    inventory_flyOut_y = IntOf(game, "inventory_flyOut_y");
    m_iCurState = IntOf(game, "m_iCurState");
    bGameEndCalled = FlagOf(game, "bGameEndCalled");

    // Stays set while the lists are only partly filled, so that the Add calls do not refresh
    // widgets from half the records.
    m_bRestoring = true;
    std::vector<std::pair<size_t, int>> landed;
    LoadHiddenObjects(game, landed);
    // Records naming what is not the scene's to name are refused, as a
    // whole; a way out keeps its own cursor kind.
    const auto mayName = [this](std::initializer_list<std::string> names) {
        // One refused name is enough to drop the record, so a morphing object needs all four of
        // its names accepted.
        return std::all_of(names.begin(), names.end(), [this](const std::string& name) { return MayName(name); });
    };
    ForChildren(game, "TargetObject", [&](TiXmlElement* child) {
        const std::string widget = TextOf(child, "Widget");
        // The way out has to be asked for first, because MayName refuses its widget and the target
        // would be lost.
        if (const t_target_object* way = FindWayOut(widget))
            AddTargetObject(widget, way->cursorKind);
        else if (mayName({widget}))
            AddTargetObject(widget, IntOf(child, "Cursor"));
    });
    ForChildren(game, "HideObject", [&](TiXmlElement* child) {
        if (const std::string widget = TextOf(child, "Widget"); mayName({widget}))
            m_HideObjects.push_back(widget);
    });
    ForChildren(game, "StencilObject", [&](TiXmlElement* child) {
        if (const std::string widget = TextOf(child, "Widget"); mayName({widget}))
            AddStencilObject(TextOf(child, "InventoryWidget"), widget);
    });
    ForChildren(game, "PickableObject", [&](TiXmlElement* child) {
        const std::string widget = TextOf(child, "widgetName");
        const std::string particle = TextOf(child, "particleName");
        const std::string item = TextOf(child, "invWidgetName");
        if (!mayName({widget, particle}))
            return;
        // The item it gives is one the bar can make; any other name would
        // be a widget of some layout flown into the bar.
        if (!IsBarItem(item)) {
            Platform::WriteDebugOutput("THiddenObjectGame: the saved pickable \"" + widget + "\" gives \"" + item +
                                       "\", no item of the bar: the record was dropped\n");
            return;
        }
        // The item comes first here and the widget third, unlike the order of the fields in the
        // record. All four are strings, so a swap would compile unnoticed.
        AddPickableObject(item, hxUtf8ToAnsi(TextOf(child, "invName")), widget, particle, FlagOf(child, "bVisible"),
                          FlagOf(child, "bHidden"));
    });
    ForChildren(game, "CollectObject", [&](TiXmlElement* child) {
        const std::string widget = TextOf(child, "widgetName");
        const std::string flyOut = TextOf(child, "widgetNameFlyOut");
        if (mayName({widget, flyOut}))
            AddCollectObject(widget, flyOut, IntOf(child, "collect_id"), FlagOf(child, "bVisible"),
                             FlagOf(child, "bHidden"));
    });
    // As with the pickables, the argument order differs from the record's: the flying widget
    // first, then the target.
    ForChildren(game, "MorphingObject", [&](TiXmlElement* child) {
        const std::string fly = TextOf(child, "wflyName");
        const std::string target = TextOf(child, "targetName");
        const std::string first = TextOf(child, "w1Name");
        const std::string second = TextOf(child, "w2Name");
        if (mayName({fly, target, first, second}))
            AddMorphingObject(fly, target, first, second, IntOf(child, "morph_id"), FlagOf(child, "bVisible"),
                              FlagOf(child, "bHidden"));
    });
    ForChildren(game, "UsableObject", [&](TiXmlElement* child) {
        // In a usable record widgetName is the carried item and onWidgetName its zone, while both
        // add functions take the zone first.
        const std::string target = TextOf(child, "onWidgetName");
        const std::string item = TextOf(child, "widgetName");
        if (!mayName({target, item}))
            return;
        // An applied usable gave its zone up; the zones the scene still has
        // are the saved targets.
        const bool visible = FlagOf(child, "bVisible");
        const int cursorKind = IntOf(child, "cursor_kind");
        const bool hidden = FlagOf(child, "bHidden");
        const bool targetHidden = FlagOf(child, "bTargetHidden");
        // bVisible false stands for a usable already applied. It is listed without its zone, since
        // adding the zone again would make a spent target clickable.
        if (visible)
            AddUsableObject(target, item, visible, cursorKind, hidden, targetHidden);
        else
            ListUsableObject(target, item, visible, cursorKind, hidden, targetHidden);
    });
    // Done after the saved records and from the scene's own list, so a way out that the save
    // leaves out is there as well.
    for (const t_target_object& way : m_WaysOut)
        AddTargetObject(way.widgetName, way.cursorKind);
    // Falls before the landed objects are marked, so that refreshes asked for by the marking are
    // no longer held back.
    m_bRestoring = false;
    // Each pair is checked again just before use, so it does no harm if marking an earlier one has
    // shortened the list or already marked this instance. landed is local, so the loop itself is
    // not disturbed by what the marking does.
    for (const auto& [e, i] : landed)
        if (e < m_HiddenObjects.size() && !m_HiddenObjects[e].instances[i].bFound)
            MarkHiddenObjectFound(e, i, m_HiddenObjects[e].displayName);
    LoadChronoState(game);
    // Makes up for the refreshes held back during the restore, now that the lists are complete.
    RefreshCursorUnderMouse();
    RefreshWidgets();
}
