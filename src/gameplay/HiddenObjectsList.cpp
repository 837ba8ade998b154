/*
 * Shows what is still to be found, as lines of text or as pictures, and stores both lists in the
 * save. The text list fills numbered line widgets from an array of entries; the picture list keeps
 * a map by name and sets each picture's visibility from its counts. Entries go in when a search
 * starts, counts change as objects are found, and the position calls give a flight its target. A
 * picture has to be registered with AddItem before AddObjectToFind can show it, and one shared end
 * time makes the pictures fade in one after another.
 */
#include "gameplay/HiddenObjectsList.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxSetVisible.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/TextConversion.h"

namespace {

constexpr const char* kColourNormal = "0xfffef4a6";
constexpr const char* kColourDependency = "0xffffe100";
constexpr const char* kColourDone = "0x9f50515e";
constexpr const char* kFontNormal = "FONTS\\GeorgiaGrad16.txt";
constexpr const char* kFontDependency = "FONTS\\GeorgiaGrad16y.txt";
constexpr const char* kCentralText = "gamemenu_centraltext";
// Serves both as the key for the translation and as the pattern whose %d FormatLine fills.
constexpr const char* kDifferencesText = "Find %d differences in the pictures";

// A saved leading-frames count above this is not believed (30 s).
constexpr int kMaxLeadingFrames = 900;
// Upper limit for the waiting time read from a save, so a damaged value cannot hold back new
// pictures for longer than 30 seconds.
constexpr int kMaxAppearMs = 30000;
// Entries believed of a saved picture list.
constexpr int kMaxSavedEntries = 1000;

hxWidget* Probe(const std::string& name)
{
    if (g_pLayoutManager == nullptr || name.empty())
        return nullptr;
    return g_pLayoutManager->FindWidget(name.c_str());
}

// The widget a list entry names; a missing one is recorded once.
hxWidget* Required(const std::string& name)
{
    hxWidget* widget = Probe(name);
    if (widget == nullptr && !name.empty())
        Platform::RecordMiss("widget", name);
    return widget;
}

// Accepts a null widget, so callers can pass on the result of a failed search without testing it.
void Set(hxWidget* widget, const char* property, const std::string& value)
{
    if (widget != nullptr)
        widget->SetProperty(property, value.c_str(), 0);
}

void Grey(hxWidget* line)
{
    Set(line, "Color", kColourDone);
    Set(line, "FontName", kFontNormal);
}

void Normal(hxWidget* line, bool dependency)
{
    Set(line, "Color", dependency ? kColourDependency : kColourNormal);
    Set(line, "FontName", dependency ? kFontDependency : kFontNormal);
}

// Asked for every line every frame: the name is built without the heap.
hxWidget* NumberedLine(std::string_view prefix, int i)
{
    if (g_pLayoutManager == nullptr)
        return nullptr;
    // The longest prefix has 12 characters and line numbers have at most two digits, so 32 bytes
    // are ample. The end given to to_chars leaves one byte for the terminator; a much longer
    // prefix would need a larger buffer.
    char name[32];
    std::copy(prefix.begin(), prefix.end(), name);
    *std::to_chars(name + prefix.size(), name + sizeof name - 1, i).ptr = '\0';
    return g_pLayoutManager->FindWidget(name);
}

hxWidget* LargeLine(int i)
{
    return NumberedLine("HOList_BItem", i);
}

hxWidget* NormalLine(int i)
{
    return NumberedLine("HOList_Item", i);
}

// Unlike Set this needs a real widget, so callers test for null first.
void Centre(hxWidget* widget, int& x, int& y)
{
    x = widget->GetInt("Left") + widget->GetInt("Width") / 2;
    y = widget->GetInt("Top") + widget->GetInt("Height") / 2;
}

int IntAttribute(const TiXmlElement* element, const char* name)
{
    // A missing attribute leaves the 0, which callers take as the default.
    int value = 0;
    (void)hxXmlGetInt(element, name, &value);
    return value;
}

bool BoolAttribute(const TiXmlElement* element, const char* name)
{
    bool value = false;
    (void)hxXmlGetBool(element, name, &value);
    return value;
}

std::string TextAttribute(const TiXmlElement* element, const char* name)
{
    // Accepts a null element, which lets Load ask for the name of a Widget child that may be
    // absent.
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

// Signed difference of two wrapping millisecond ticks.
int32_t TicksUntil(uint32_t end, uint32_t now)
{
    // The unsigned subtraction wraps and the cast restores the sign: end 5 and now 0xfffffffb give
    // 10. This holds while the two lie less than 2^31 milliseconds apart, about 24 days.
    return static_cast<int32_t>(end - now);
}

// The game's clock in milliseconds, wrapping like a tick count: the
// machine's time, but stepped with the updates in a recorded or replayed
// run, where the list's appearing must keep the recorded pace.
uint32_t ClockMilliseconds()
{
    // Goes through 64 bits because the narrowing to 32 bits then wraps, whereas a direct cast from
    // a large floating value would be undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(std::llround(hxClockTime() * 1000.0)));
}

} // namespace

// --- Text list -----------------------------------------------------------------

hxWidget* THiddenObjectsList::GetLineWidget(int line) const
{
    // Lines count from 1, while m_Entries counts from 0; the callers do the shift.
    return m_bSmallNumber ? LargeLine(line) : NormalLine(line);
}

// Writes name, found and count as "key(1/3)", or the bare name in the plain and names-only modes.
// Two special names further down replace that text.
void THiddenObjectsList::FormatLine(hxWidget* line, const std::string& name, int count, int found)
{
    std::string text;
    if (!name.empty())
        text = m_bPlainText ? name : name + "(" + std::to_string(found) + "/" + std::to_string(count) + ")";
    if (m_bNamesOnly)
        text = name;
    // This entry leaves its own line blank and reports in the central text instead. With count 5
    // and found 2 the %d becomes 3; with none left the message is empty.
    if (name == "#difference") {
        text.clear();
        if (hxWidget* central = Probe(kCentralText)) {
            const int left = count - found;
            std::string message;
            if (left >= 1) {
                const std::string format = hxTranslate(kDifferencesText);
                // The translation is data: only its first %d is filled.
                const size_t at = format.find("%d");
                message = at == std::string::npos
                              ? format
                              : format.substr(0, at) + std::to_string(left) + format.substr(at + 2);
            }
            Set(central, "Text", message);
        }
    } else if (name == "6") {
        text = "666";
        // Greys at the first find, whatever the count is.
        if (found > 0)
            Grey(line);
    }
    Set(line, "Text", text);
}

void THiddenObjectsList::AddObjectToFind(const std::string& name, int sortOrder, int count, bool hasDependency)
{
    // The list has twelve lines; more entries have nowhere to go.
    if (usedCount >= kMaxEntries)
        return;
    // Raised first, so the new count is also the number of the new line, and the entry goes to
    // index usedCount - 1.
    ++usedCount;
    hxWidget* line = GetLineWidget(usedCount);
    // A single object shows its name without a count, and a name starting with '*' gets a blank
    // line but keeps its entry.
    if (count == 1 || m_bPlainText)
        Set(line, "Text", !name.empty() && name[0] == '*' ? std::string() : name);
    else
        FormatLine(line, name, count, 0);
    Normal(line, hasDependency);
    m_Entries[usedCount - 1] = {name, sortOrder, count, 0, hasDependency};
    Set(line, "StrikeOut", "0");
}

void THiddenObjectsList::UpdateItem(const std::string& name, int found)
{
    // Entries beyond the lines on show are not searched, so their found count stays as it was.
    const int lines = std::min(LineCount(), usedCount);
    for (int i = 1; i <= lines; ++i) {
        Entry& entry = m_Entries[i - 1];
        if (entry.name != name)
            continue;
        hxWidget* line = GetLineWidget(i);
        if (found == entry.count)
            Grey(line);
        // A single object has no count in its text, so the grey colour is the whole change.
        if (entry.count > 1)
            FormatLine(line, entry.name, entry.count, found);
        entry.found = found;
        return;
    }
}

// Blanks both sets of lines and drops all entries, then shows the set that the present flag asks
// for.
void THiddenObjectsList::RefreshItems()
{
    for (int i = 1; i <= kMaxEntries; ++i) {
        if (i <= kSmallLines)
            Set(LargeLine(i), "Text", "");
        Set(NormalLine(i), "Text", "");
        m_Entries[i - 1] = Entry{};
    }
    usedCount = 0;
    SetSmallNumber(m_bSmallNumber);
}

// One of the two sets is visible at a time. Both are set to ignore the mouse, hidden or not.
void THiddenObjectsList::SetSmallNumber(bool flag)
{
    m_bSmallNumber = flag;
    for (int i = 1; i <= kMaxEntries; ++i) {
        if (i <= kSmallLines) {
            hxWidget* large = LargeLine(i);
            Set(large, "Visible", flag ? "1" : "0");
            Set(large, "IgnoreMouseClicks", "1");
        }
        hxWidget* normal = NormalLine(i);
        Set(normal, "Visible", flag ? "0" : "1");
        Set(normal, "IgnoreMouseClicks", "1");
    }
}

// Reads the found counts afresh from the scene, which repairs a list that has fallen behind.
// Without a scene each count is taken as 0 and the lines go back to unfound.
void THiddenObjectsList::UpdateList(THiddenObjectGame* scene)
{
    const int lines = std::min(LineCount(), usedCount);
    for (int i = 1; i <= lines; ++i) {
        hxWidget* line = GetLineWidget(i);
        if (line == nullptr)
            continue;
        Entry& entry = m_Entries[i - 1];
        entry.found = scene != nullptr ? scene->CountFoundInstances(entry.name) : 0;
        if (entry.count > entry.found)
            Normal(line, entry.hasDependency);
        else
            Grey(line);
        if (entry.count > 1)
            FormatLine(line, entry.name, entry.count, entry.found);
    }
}

// Stores the flag without repainting; the colour and font follow at the next UpdateList.
void THiddenObjectsList::SetHasDependency(const std::string& name, bool flag)
{
    const int lines = std::min(LineCount(), usedCount);
    for (int i = 1; i <= lines; ++i)
        if (m_Entries[i - 1].name == name)
            m_Entries[i - 1].hasDependency = flag;
}

// 0, 0 stands for no position, both for an unknown name and for a missing line widget.
// FlyOutHiddenObject relies on that to ask the picture list next.
void THiddenObjectsList::GetItemPosition(const std::string& name, int& x, int& y)
{
    x = 0;
    y = 0;
    const int lines = std::min(LineCount(), usedCount);
    for (int i = 1; i <= lines; ++i) {
        if (m_Entries[i - 1].name != name)
            continue;
        if (hxWidget* line = GetLineWidget(i))
            Centre(line, x, y);
        return;
    }
}

void THiddenObjectsList::HideLines()
{
    for (int i = 1; i <= kMaxEntries; ++i) {
        if (i <= kSmallLines)
            hxSetVisible(LargeLine(i), false);
        hxSetVisible(NormalLine(i), false);
    }
}

// Undoes HideLines by showing the set that m_bSmallNumber selects, not both.
void THiddenObjectsList::ShowLines()
{
    for (int i = 1; i <= kMaxEntries; ++i) {
        if (i <= kSmallLines)
            hxSetVisible(LargeLine(i), m_bSmallNumber);
        hxSetVisible(NormalLine(i), !m_bSmallNumber);
    }
}

void THiddenObjectsList::Save(TiXmlElement* parent)
{
    if (parent == nullptr)
        return;
    auto* element = new TiXmlElement("HiddenObjectsList");
    // LinkEndChild hands the new element to the parent, which deletes it; nothing here may free
    // it.
    parent->LinkEndChild(element);
    element->SetAttribute("version", 1);
    element->SetAttribute("usedCount", usedCount);
    element->SetAttribute("m_bSmallNumber", m_bSmallNumber ? "1" : "0");
    for (int i = 0; i < usedCount; ++i) {
        const Entry& entry = m_Entries[i];
        auto* item = new TiXmlElement("Item");
        item->SetAttribute("displayName", hxAnsiToUtf8(entry.name));
        item->SetAttribute("sortOrder", entry.sortOrder);
        item->SetAttribute("count", entry.count);
        item->SetAttribute("numFound", entry.found);
        item->SetAttribute("m_bHasDependency", entry.hasDependency ? "1" : "0");
        element->LinkEndChild(item);
    }
}

void THiddenObjectsList::Load(TiXmlElement* parent)
{
    // Runs before the test for the element, so a save without this list leaves it empty rather
    // than as it was.
    RefreshItems();
    TiXmlElement* element = parent != nullptr ? parent->FirstChildElement("HiddenObjectsList") : nullptr;
    if (element == nullptr)
        return;
    // Bounds the items read by the declared number and by the twelve lines there are.
    const int declared = std::clamp(IntAttribute(element, "usedCount"), 0, kMaxEntries);
    // Stored without changing which lines show.
    m_bSmallNumber = BoolAttribute(element, "m_bSmallNumber");
    int read = 0;
    for (TiXmlElement* item = element->FirstChildElement("Item"); item != nullptr && read < declared;
         item = item->NextSiblingElement("Item"), ++read) {
        const std::string name = hxUtf8ToAnsi(TextAttribute(item, "displayName"));
        const int count = IntAttribute(item, "count");
        const int found = IntAttribute(item, "numFound");
        // Adding starts the entry with found at 0, so a saved count is put in afterwards and greys
        // the line if it is complete. The flag stored above has to come first, because it decides
        // which line widgets are filled.
        AddObjectToFind(name, IntAttribute(item, "sortOrder"), count, BoolAttribute(item, "m_bHasDependency"));
        if (found > 0)
            UpdateItem(name, found);
    }
}

// --- Picture list ---------------------------------------------------------------

THiddenObjectsListPic::THiddenObjectsListPic() : AnimationEndTime(ClockMilliseconds()) {}

void THiddenObjectsListPic::AddItem(const std::string& widgetName, const std::string& displayName, int count)
{
    // The first entry for a display name stays; a repeated call changes neither its widget nor its
    // count.
    if (m_Entries.count(displayName) != 0)
        return;
    Entry entry;
    entry.count = count;
    entry.widget = widgetName;
    m_Entries.emplace(displayName, std::move(entry));
}

void THiddenObjectsListPic::AddObjectToFind(const std::string& name, int, int, bool)
{
    bListVisible = true;
    UpdateList(nullptr);
    // The frames left of the running fades become this one's lead, so pictures queue up. Two added
    // at the same moment get leads of 0 and 10 frames, and the second is done at frame 20.
    StartAppear(name, GetRemainingAppearFrames(), true);
}

void THiddenObjectsListPic::UpdateItem(const std::string& name, int found)
{
    auto it = m_Entries.find(name);
    if (it == m_Entries.end())
        return;
    it->second.found = found;
    UpdateList(nullptr);
}

// Hides the pictures but keeps their entries for the next search, whereas Clear drops the entries
// and leaves the widgets untouched.
void THiddenObjectsListPic::ResetList()
{
    bListVisible = false;
    UpdateList(nullptr);
}

void THiddenObjectsListPic::UpdateList(THiddenObjectGame*)
{
    // A picture shows while the list is visible and its count is not reached, so it vanishes with
    // the last find.
    for (const auto& [name, entry] : m_Entries)
        Set(Probe(entry.widget), "Visible", bListVisible && entry.found != entry.count ? "1" : "0");
}

void THiddenObjectsListPic::Clear()
{
    bListVisible = false;
    m_Entries.clear();
}

void THiddenObjectsListPic::GetItemPosition(const std::string& name, int& x, int& y)
{
    x = 0;
    y = 0;
    auto it = m_Entries.find(name);
    if (it == m_Entries.end())
        return;
    if (hxWidget* widget = Probe(it->second.widget))
        Centre(widget, x, y);
}

int THiddenObjectsListPic::GetRemainingAppearFrames() const
{
    const int32_t left = TicksUntil(AnimationEndTime, ClockMilliseconds());
    // Part of a frame is cut off, and an end already past gives 0.
    return left > 0 ? static_cast<int>(left / static_cast<int32_t>(kFrameMs)) : 0;
}

// Keeps the picture transparent for leadingFrames and then fades it in over kFadeFrames. A name
// without an entry or a widget that is missing ends it without a change.
void THiddenObjectsListPic::StartAppear(const std::string& displayName, int leadingFrames, bool play)
{
    auto it = m_Entries.find(displayName);
    if (it == m_Entries.end() || g_pAnimationManager == nullptr)
        return;
    Entry& entry = it->second;
    hxWidget* widget = Required(entry.widget);
    if (widget == nullptr)
        return;
    const int last = leadingFrames + kFadeFrames;
    const std::string name = widget->GetName() + "|ListAppear";
    hxAnimationContainer* animation = g_pAnimationManager->Find(name.c_str());
    if (animation != nullptr)
        animation->PlayRange(0, last, false);
    else
        animation = g_pAnimationManager->CreateAnimation(name.c_str());
    if (animation == nullptr)
        return;
    entry.appearAnimation = name;
    entry.leadingFrames = leadingFrames;
    const char* track = entry.widget.c_str();
    animation->AddKey("Color", track, 2, hxController_Linear, 0, "0x00ffffff");
    // With no lead this key would fall on frame 0, where one has just been set.
    if (leadingFrames != 0)
        animation->AddKey("Color", track, 2, hxController_Linear, leadingFrames, "0x00ffffff");
    animation->AddKey("Color", track, 2, hxController_Linear, last, "0xffffffff");
    // The next picture's lead is measured from this end, so it moves on with each call.
    AnimationEndTime = ClockMilliseconds() + static_cast<uint32_t>(last) * kFrameMs;
    if (play)
        animation->PlayRange(0, last, false);
}

void THiddenObjectsListPic::Save(TiXmlElement* parent)
{
    if (parent == nullptr)
        return;
    auto* element = new TiXmlElement("HiddenObjectsListPic");
    parent->LinkEndChild(element);
    element->SetAttribute("version", 1);
    element->SetAttribute("bListVisible", bListVisible ? "1" : "0");
    const int32_t left = TicksUntil(AnimationEndTime, ClockMilliseconds());
    // Saved as milliseconds still to go, because the clock's own value means nothing in a later
    // run.
    element->SetAttribute("AnimationEndTime", left > 0 ? static_cast<int>(left) : 0);
    for (const auto& [name, entry] : m_Entries) {
        auto* item = new TiXmlElement("Item");
        item->SetAttribute("displayName", hxAnsiToUtf8(name));
        item->SetAttribute("count", entry.count);
        item->SetAttribute("numFound", entry.found);
        item->SetAttribute("LeadingFramesCount", entry.leadingFrames);
        auto* widget = new TiXmlElement("Widget");
        widget->SetAttribute("name", entry.widget);
        item->LinkEndChild(widget);
        // An entry never shown has no animation to write.
        if (hxAnimationContainer* animation = g_pAnimationManager != nullptr && !entry.appearAnimation.empty()
                                                  ? g_pAnimationManager->Find(entry.appearAnimation.c_str())
                                                  : nullptr)
            animation->SaveState(item, "AppearAnimation");
        element->LinkEndChild(item);
    }
}

void THiddenObjectsListPic::Load(TiXmlElement* parent)
{
    // Before Clear, because the entries hold the names by which the animations are found.
    if (g_pAnimationManager != nullptr)
        for (const auto& [name, entry] : m_Entries)
            if (!entry.appearAnimation.empty())
                g_pAnimationManager->Unload(g_pAnimationManager->Find(entry.appearAnimation.c_str()));
    Clear();
    TiXmlElement* element = parent != nullptr ? parent->FirstChildElement("HiddenObjectsListPic") : nullptr;
    if (element == nullptr)
        return;
    bListVisible = BoolAttribute(element, "bListVisible");
    const int wait = std::clamp(IntAttribute(element, "AnimationEndTime"), 0, kMaxAppearMs);
    int read = 0;
    for (TiXmlElement* item = element->FirstChildElement("Item"); item != nullptr && read < kMaxSavedEntries;
         item = item->NextSiblingElement("Item"), ++read) {
        const std::string name = hxUtf8ToAnsi(TextAttribute(item, "displayName"));
        const std::string widgetName = TextAttribute(item->FirstChildElement("Widget"), "name");
        AddItem(widgetName, name, IntAttribute(item, "count"));
        // For a name that occurs twice this is the first item's entry: its widget and count stay,
        // while the found count is overwritten.
        Entry& entry = m_Entries[name];
        entry.found = IntAttribute(item, "numFound");
        const int leading = std::clamp(IntAttribute(item, "LeadingFramesCount"), 0, kMaxLeadingFrames);
        hxWidget* widget = Required(entry.widget);
        if (widget == nullptr)
            continue;
        // Makes the picture opaque as a starting point; the animation restored below takes over
        // the colour.
        widget->SetProperty("Color", "0xffffffff", 0);
        // Builds the container and its keys without asking for play, so that LoadState has
        // something to put the saved state into.
        StartAppear(name, leading, false);
        if (hxAnimationContainer* animation = g_pAnimationManager != nullptr && !entry.appearAnimation.empty()
                                                  ? g_pAnimationManager->Find(entry.appearAnimation.c_str())
                                                  : nullptr)
            animation->LoadState("AppearAnimation", item, nullptr);
    }
    // After the entries: each one's StartAppear sets the end anew, and the
    // saved end is what a save at once writes again.
    AnimationEndTime = ClockMilliseconds() + static_cast<uint32_t>(wait);
    // Visibility depends on the found counts, so it is set once all entries have been read.
    UpdateList(nullptr);
}
