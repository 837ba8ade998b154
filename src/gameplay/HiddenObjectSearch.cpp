// The scene base's hidden-object searches: entries and instances, the click,
// the fly-out to the list or the inventory, the end of a search.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/HintWindow.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"

namespace {

constexpr const char* kTailLayout = "screen\\particles\\tail\\layout.xml";
// The widget pulses in place up to this frame; from here on it travels along the curve.
constexpr int kPulseEnd = 35;
// Frames an inventory flight gets after landing, to fade the widget out; a flight to the list has
// none.
constexpr int kFadeFrames = 10;
// The tail container plays this many frames past the end of the flight, so it outlasts the
// widget's own animation.
constexpr int kTailExtra = 30;

constexpr int kTypeInt = 1;
constexpr int kTypeColour = 2;
constexpr int kTypeFloat = 3;

std::string Int(int value)
{
    return std::to_string(value);
}

std::string Float(float value)
{
    // "%g" drops trailing zeros and keeps at most six significant digits, so 0.5 becomes "0.5" and
    // 1 becomes "1".
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Keys on one widget's tracks of a container.
struct Keys {
    hxAnimationContainer* container;
    // Borrowed text: the string it points into must live as long as this object.
    // FlyOutHiddenObject keeps the widget's name in a local for that span.
    const char* widget;
    void Add(const char* property, int type, int frame, const std::string& value) const
    {
        container->AddKey(property, widget, type, hxController_Linear, frame, value.c_str());
    }
};

bool ClickPenaltyActive()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr && app->Cursor().IsClickPenaltyActive();
}

// Every counted object of the search is found or on its way.
bool AllTaken(const std::vector<t_hidden_object>& entries, const std::function<bool(const std::string&)>& flying)
{
    // Without this test the loop below would report a search with no entries as done.
    if (entries.empty())
        return false;
    for (const t_hidden_object& entry : entries) {
        // Names that start with '*' are left out of the count, here and in
        // CheckHiddenObjectSearchEnd. The two tests must stay alike, or the ending could begin for
        // a search that is not over.
        if (!entry.displayName.empty() && entry.displayName[0] == '*')
            continue;
        // An object in flight counts as taken, so the ending can begin while the last one is still
        // in the air.
        for (int i = 0; i < entry.count && i < t_hidden_object::kMaxInstances; ++i)
            if (!entry.instances[i].bFound && !flying(entry.instances[i].flyAnimation))
                return false;
    }
    return true;
}

} // namespace

// --- The end of a search or puzzle --------------------------------------------------

std::string THiddenObjectGame::EndingName() const
{
    // Begin, end and query all build the name here and so mean the same change; the instance
    // number keeps it apart from another scene's.
    return "ending|" + std::to_string(m_iInstance);
}

void THiddenObjectGame::BeginEnding()
{
    // The lambda holds a bare this, so the scene has to outlive the change. A search can get here
    // twice, at the click that takes the last object and again when every counted one has landed,
    // both times under one name.
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->BeginChange(EndingName(), hxChangeOrder_Scene, [this] { return EndingRuns(); });
}

bool THiddenObjectGame::IsEnding() const
{
    return g_pLayoutManager != nullptr && g_pLayoutManager->IsChanging(EndingName());
}

// A pending found animation, the open found window or one of BaseEndings still playing is enough
// to keep the ending running.
bool THiddenObjectGame::EndingRuns()
{
    TAppServices* app = TAppServices::Get();
    if (IsFoundAnimationPending() || (app != nullptr && app->FoundWindow().IsShown()))
        return true;
    for (const std::string& file : BaseEndings())
        if (hxIsAnimationPlaying(file.c_str()))
            return true;
    return false;
}

// Entries are keyed by display name: the first call for a name creates the entry and sets its sort
// order, a later one adds an instance and its sortOrder is ignored.
void THiddenObjectGame::AddHiddenObject(const std::string& displayName, const std::string& widgetName,
                                        int sortOrder, const std::string& invWidgetName, bool accessible,
                                        bool visible, bool found, bool hasDependency)
{
    auto it = std::find_if(m_HiddenObjects.begin(), m_HiddenObjects.end(),
                           [&](const t_hidden_object& entry) { return entry.displayName == displayName; });
    if (it == m_HiddenObjects.end()) {
        m_HiddenObjects.emplace_back();
        it = m_HiddenObjects.end() - 1;
        it->displayName = displayName;
        it->sortOrder = sortOrder;
    }
    // The instance array has a fixed size, so a surplus instance is dropped silently.
    if (it->count >= t_hidden_object::kMaxInstances)
        return;
    t_hidden_object::Instance& instance = it->instances[it->count];
    instance = t_hidden_object::Instance{};
    // A widget that cannot be found leaves an empty name, which ClickHiddenObject turns away; the
    // instance still raises the count.
    instance.widget = Widget(widgetName) != nullptr ? widgetName : std::string();
    instance.inventoryWidget = invWidgetName;
    instance.bAccesible = accessible;
    instance.bVisible = visible;
    instance.bFound = found;
    instance.bHasDependency = hasDependency;
    ++it->count;
}

// Maps a draw r of 1 to 32767 onto an index, with 0 treated like 1. For 12 entries r = 16384 gives
// 12 * 16383 / 32767 = 5 and r = 32767 gives 11. The result stays below the entry count because
// the draw is at most 32766; a larger r would break that.
size_t THiddenObjectGame::RandomEntryIndex(size_t entries, int r)
{
    const unsigned draw = r > 0 ? static_cast<unsigned>(r - 1) : 0u;
    return static_cast<size_t>(static_cast<unsigned>(entries) * draw / 32767u);
}

void THiddenObjectGame::KeepRandomHiddenObjects(int keep)
{
    // A negative keep leaves the list as it is, and zero removes everything.
    while (keep >= 0 && m_HiddenObjects.size() > static_cast<size_t>(keep)) {
        const size_t index = RandomEntryIndex(m_HiddenObjects.size(), Platform::NextRandom());
        const t_hidden_object& entry = m_HiddenObjects[index];
        // The callbacks go first: once the entry is erased, the reference to it is dead and its
        // widget names are gone.
        for (int i = 0; i < entry.count; ++i)
            if (hxWidget* widget = Widget(entry.instances[i].widget))
                widget->SetProperty("OnClickCallback", "", 0);
        m_HiddenObjects.erase(m_HiddenObjects.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void THiddenObjectGame::SwapHiddenObjectEntries()
{
    // The swaps use fixed indices up to 11, so they need exactly twelve entries; a list of another
    // size keeps its order.
    if (m_HiddenObjects.size() != 12)
        return;
    std::swap(m_HiddenObjects[2], m_HiddenObjects[11]);
    std::swap(m_HiddenObjects[5], m_HiddenObjects[10]);
    std::swap(m_HiddenObjects[7], m_HiddenObjects[9]);
}

void THiddenObjectGame::StartHiddenObjectSearch()
{
    // The next search begun is where the last one's end leads: it ends
    // there, whatever that end still plays beside it.
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->EndChange(EndingName());
    RefreshWidgets();
    // Emptied before the entries go in, because the text list's AddObjectToFind appends to what is
    // there.
    if (m_pHiddenObjectsList != nullptr)
        m_pHiddenObjectsList->ResetList();
    if (hxWidget* central = Widget("gamemenu_centraltext"))
        central->SetProperty("Text", "", 0);
    // The list is told the dependency of the first instance alone; an entry with no instances
    // counts as having none.
    if (m_pHiddenObjectsList != nullptr)
        for (const t_hidden_object& entry : m_HiddenObjects)
            m_pHiddenObjectsList->AddObjectToFind(entry.displayName, entry.sortOrder, entry.count,
                                                  entry.count > 0 && entry.instances[0].bHasDependency);
    // CheckHiddenObjectSearchEnd returns at once while this flag is set, so a new search must
    // start with it cleared.
    bGameEndCalled = false;
    m_fAchievementTimeGameStart = static_cast<float>(hxGameTime());
    m_bAchievementHintIsNotUsed = true;
    m_bAchievementSkipIsNotUsed = true;
    m_iAchievementBits = 0;
}

// The point a flight to the list heads for in place of the object's own line. Both values at 0
// switch it off, see FlyOutHiddenObject.
void THiddenObjectGame::SetDefaultFlyOutPoint()
{
    flyOut_x = 160;
    flyOut_y = 410;
}

// Stops at the first instance with this widget, whereas ClearHiddenObjectDependency goes through
// them all. The test for an empty name keeps instances without a widget from matching.
void THiddenObjectGame::MakeHiddenObjectAccessible(const std::string& widgetName)
{
    for (t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count; ++i)
            if (!widgetName.empty() && entry.instances[i].widget == widgetName) {
                entry.instances[i].bAccesible = true;
                return;
            }
}

void THiddenObjectGame::ClearHiddenObjectDependency(const std::string& widgetName)
{
    std::string displayName;
    for (t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count; ++i)
            if (!widgetName.empty() && entry.instances[i].widget == widgetName) {
                entry.instances[i].bHasDependency = false;
                // If several entries share the widget, the list hears of the first one's name
                // alone.
                if (displayName.empty())
                    displayName = entry.displayName;
            }
    if (m_pHiddenObjectsList != nullptr)
        m_pHiddenObjectsList->SetHasDependency(displayName, false);
    RefreshWidgets();
    // The text list's SetHasDependency merely stores the flag; the line gets its new colour and
    // font from this call.
    if (m_pHiddenObjectsList != nullptr)
        m_pHiddenObjectsList->UpdateList(this);
}

// Names are appended without a check for duplicates, and RefreshWidgets runs after the last one is
// in.
void THiddenObjectGame::HideHiddenObjects()
{
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count; ++i)
            if (!entry.instances[i].widget.empty())
                m_HideObjects.push_back(entry.instances[i].widget);
    RefreshWidgets();
}

// Takes a search apart. Callbacks and visibility are undone and flights unloaded while the lists
// still name the widgets, and then the lists are cleared. The flags choose among the other lists;
// the hidden objects go in any case.
void THiddenObjectGame::ResetHiddenObjects(bool clearTargets, bool clearHideList, bool clearStencils,
                                           bool clearCallbacks)
{
    if (hxWidget* screen = Widget("Screen"))
        screen->SetProperty("Scale", "1.0", 0);
    // Without clearCallbacks this method leaves target callbacks and hidden widgets alone, even if
    // their lists are cleared below.
    if (clearCallbacks) {
        for (const t_hidden_object& entry : m_HiddenObjects)
            for (int i = 0; i < entry.count; ++i)
                if (hxWidget* widget = Widget(entry.instances[i].widget); widget != nullptr &&
                                                                         !IsForeignWidget(entry.instances[i].widget))
                    widget->SetProperty("OnClickCallback", "", 0);
        if (clearTargets)
            for (const t_target_object& target : m_TargetObjects)
                SetCallbacks(target.widgetName, "", "", "");
        if (clearHideList)
            for (const std::string& name : m_HideObjects)
                SetRecordVisible(name, true);
    }
    // Flights are found by name: one whose container is gone (a leave
    // freed every animation) is simply forgotten.
    for (t_hidden_object& entry : m_HiddenObjects) {
        for (int i = 0; i < entry.count; ++i) {
            t_hidden_object::Instance& instance = entry.instances[i];
            if (hxAnimationContainer* fly = FindFlight(instance.flyAnimation))
                g_pAnimationManager->Unload(fly);
            instance.flyAnimation.clear();
            if (hxAnimationContainer* tail = FindFlight(instance.tailAnimation))
                g_pAnimationManager->Unload(tail);
            instance.tailAnimation.clear();
            // Preset 0 means that none was loaded or that OnTailFinished has already released it.
            if (instance.tailPreset != 0 && g_pLayoutManager != nullptr)
                g_pLayoutManager->UnloadParticlePreset(instance.tailPreset);
            instance.tailPreset = 0;
        }
    }
    m_HiddenObjects.clear();
    if (clearTargets)
        m_TargetObjects.clear();
    if (clearHideList)
        m_HideObjects.clear();
    if (clearStencils)
        m_StencilObjects.clear();
    if (m_pHiddenObjectsList != nullptr) {
        m_pHiddenObjectsList->ResetList();
        m_pHiddenObjectsList->SetSmallNumber(m_bListSmallNumber);
        m_pHiddenObjectsList->SetSecondFlag(m_bListSecondFlag);
    }
    bGameEndCalled = false;
}

// An unknown name gives 0, the same answer as an entry with nothing found yet.
int THiddenObjectGame::CountFoundInstances(const std::string& displayName) const
{
    for (const t_hidden_object& entry : m_HiddenObjects) {
        if (entry.displayName != displayName)
            continue;
        int found = 0;
        for (int i = 0; i < entry.count; ++i)
            found += entry.instances[i].bFound ? 1 : 0;
        return found;
    }
    return 0;
}

void THiddenObjectGame::OnClick(hxWidgetEvent* event)
{
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (widget == nullptr)
        return;
    const std::string name = widget->GetName();
    // A click on an object already found or still in flight is dealt with before the penalty test:
    // it clears the click record and goes no further.
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count; ++i) {
            const t_hidden_object::Instance& instance = entry.instances[i];
            if (instance.widget == name && (instance.bFound || FindFlight(instance.flyAnimation) != nullptr)) {
                ClearClickRecord();
                return;
            }
        }
    // During a click penalty or with a carried widget the click is dropped, and the click record
    // stays as it is.
    if (ClickPenaltyActive() || CarriedWidget() != nullptr)
        return;
    ClearClickRecord();
    ClickHiddenObject(name);
}

// Each enter sets a kind, so kind 15 from one object goes back to 1 when the next widget has no
// matching instance or the event has no sender.
void THiddenObjectGame::OnMouseEnter(hxWidgetEvent* event)
{
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    const std::string name = widget != nullptr ? widget->GetName() : std::string();
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count; ++i)
            if (!name.empty() && entry.instances[i].widget == name && entry.instances[i].bHandCursor) {
                SetKind(15);
                return;
            }
    SetKind(1);
}

void THiddenObjectGame::ClickHiddenObject(const std::string& name)
{
    if (name.empty())
        return;
    const float limit = static_cast<float>(hxClockTime() + 0.1);
    // Cuts the list from the first time below now + 0.1 to its end, whatever follows. At clock 20
    // a list of 20.5, 19 and 20.3 keeps 20.5 alone.
    auto first = std::find_if(m_ClickTimes.begin(), m_ClickTimes.end(), [&](float t) { return t < limit; });
    m_ClickTimes.erase(first, m_ClickTimes.end());
    SpareHook24(name);
    hxWidget* widget = Widget(name);
    if (widget == nullptr)
        return;
    for (size_t e = 0; e < m_HiddenObjects.size(); ++e) {
        t_hidden_object& entry = m_HiddenObjects[e];
        for (int i = 0; i < entry.count; ++i) {
            t_hidden_object::Instance& instance = entry.instances[i];
            if (instance.widget != name)
                continue;
            // An instance that is not accessible passes the click to SpareHook16, and no flight
            // starts.
            if (!instance.bAccesible) {
                SpareHook16(widget);
                return;
            }
            if (m_pHintManager != nullptr) {
                // Centre of the widget, with the half width cut to whole pixels: Left 100 and
                // Width 51 give 100 + 25 = 125.
                const int x = static_cast<int>(widget->GetFloat("Left") + static_cast<float>(widget->GetInt("Width") / 2));
                const int y = static_cast<int>(widget->GetFloat("Top") + static_cast<float>(widget->GetInt("Height") / 2));
                m_pHintManager->ShowFoundEffectAt(x, y, 0);
            }
            TAppServices* app = TAppServices::Get();
            if (app != nullptr && app->SoundEffects() != nullptr) {
                app->SoundEffects()->StopSound("SE_CLICK_FAIL");
                app->SoundEffects()->StopSound("SE_CLICK_HO");
            }
            PlaySound("SE_CLICK_HO");
            // Cleared before the flight starts, so a second call for this widget ends at
            // SpareHook16 and cannot start another flight.
            instance.bAccesible = false;
            SetVisible(name + "_sh", false);
            FlyOutHiddenObject(e, i);
            // Asked after FlyOutHiddenObject, because the new flight has to exist under its name
            // to count as taken.
            if (AllTaken(m_HiddenObjects, [](const std::string& flight) { return FindFlight(flight) != nullptr; }))
                BeginEnding();
            return;
        }
    }
}

THiddenObjectGame::FlightPlan THiddenObjectGame::PlanFlight(float left, float top, int width, int height, int targetX,
                                                            int targetY)
{
    FlightPlan plan;
    plan.t = 1.0f;
    // The object shrinks to fit 100 by 100 and is never enlarged: 200 by 80 gives min(0.5, 1.25,
    // 1) = 0.5. A size of zero keeps 1 and avoids the division.
    if (width > 0 && height > 0)
        plan.t = std::min({100.0f / static_cast<float>(width), 100.0f / static_cast<float>(height), 1.0f});
    // Top left corner that puts the shrunk object's centre on the target: target 160, width 200
    // and t 0.5 give 160 - 50 = 110.
    plan.tx = static_cast<float>(targetX - static_cast<int>(static_cast<float>(width) * plan.t * 0.5f));
    plan.ty = static_cast<float>(targetY - static_cast<int>(static_cast<float>(height) * plan.t * 0.5f));
    const float dx = plan.tx - left;
    const float dy = plan.ty - top;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Distances under about 105 pixels all count as 105, so B is at least 35 + 7 = 42 and the
    // division for L0 never meets zero.
    plan.B = static_cast<int>(std::max(d * 0.6666667f, 70.0f) * 0.1f + 35.0f);
    plan.L0 = 5.0f / static_cast<float>(plan.B - 35);
    int m = kPulseEnd;
    float step = plan.L0;
    float sum = 0.0f;
    // Each step is 1.5 times the last, so the object speeds up. Over 300 pixels B is 55 and L0 is
    // 5 / 20 = 0.25; the steps 0.375, 0.5625 and 0.84375 pass 1 at the third, so M is 35 + 15 =
    // 50.
    do {
        step *= 1.5f;
        m += 5;
        sum += step;
    } while (sum < 1.0f);
    plan.M = m;
    // The clamp comes before the bend below, so the bent points may leave 0 to 700 again.
    plan.x1 = std::clamp(left + dx * 0.33f, 0.0f, 700.0f);
    plan.x2 = std::clamp(left + dx * 0.66f, 0.0f, 700.0f);
    plan.y1 = top + dy * 0.33f;
    plan.y2 = top + dy * 0.66f;
    // No bend for a flight that does not move: the direction is undefined.
    if (d > 0.0f) {
        const float nx = dx / d;
        const float ny = dy / d;
        // The offset stands at right angles to the flight, its sign chosen so that oy is never
        // positive and the curve bends towards smaller Top. A flight of 300 straight to the right
        // moves both control points by 150 that way; one straight down bends to the left.
        const float ox = nx > 0.0f ? ny : -ny;
        const float oy = nx > 0.0f ? -nx : nx;
        plan.x1 += d * 0.5f * ox;
        plan.x2 += d * 0.5f * ox;
        plan.y1 += d * 0.5f * oy;
        plan.y2 += d * 0.5f * oy;
    }
    return plan;
}

// Cubic curve from the start at s = 0 to the target at s = 1, pulled aside by the two middle
// points. At s = 0.5 the four points weigh 1/8, 3/8, 3/8 and 1/8.
void THiddenObjectGame::BezierPoint(float left, float top, float x1, float y1, float x2, float y2, float tx, float ty,
                                    float s, float& x, float& y)
{
    const float u = 1.0f - s;
    x = u * u * u * left + 3.0f * s * u * u * x1 + 3.0f * s * s * u * x2 + s * s * s * tx;
    y = u * u * u * top + 3.0f * s * u * u * y1 + 3.0f * s * s * u * y2 + s * s * s * ty;
}

// Builds and starts the widget's flight and its particle tail. The entry index is checked here;
// the instance index must already be below the entry's count.
void THiddenObjectGame::FlyOutHiddenObject(size_t entryIndex, int instanceIndex)
{
    if (entryIndex >= m_HiddenObjects.size() || g_pAnimationManager == nullptr)
        return;
    t_hidden_object& entry = m_HiddenObjects[entryIndex];
    t_hidden_object::Instance& instance = entry.instances[instanceIndex];
    hxWidget* widget = Widget(instance.widget);
    if (widget == nullptr)
        return;
    const bool toInventory = !instance.inventoryWidget.empty();
    int targetX = 0;
    int targetY = 0;
    if (TAppServices* app = TAppServices::Get()) {
        // The lists answer 0, 0 for a name they cannot place, and then the picture list is asked
        // after the text list.
        app->HiddenObjectsList().GetItemPosition(entry.displayName, targetX, targetY);
        if (targetX == 0 && targetY == 0)
            app->HiddenObjectsListPic().GetItemPosition(entry.displayName, targetX, targetY);
    }
    // A fixed fly-out point overrides the list position, but not for an inventory flight.
    if (!toInventory && (flyOut_x != 0 || flyOut_y != 0)) {
        targetX = flyOut_x;
        targetY = flyOut_y;
    }
    inventory_flyOut_x = targetX;
    inventory_flyOut_y = targetY;

    widget->SetProperty("OnClickCallback", "", 0);
    widget->SetProperty("zOrder", toInventory ? "140" : "110", 0);
    const std::string name = widget->GetName();
    const std::string flyName = name + "|flyout";
    const std::string tailName = "p_" + name + "|flyout";
    hxAnimationContainer* fly = g_pAnimationManager->CreateAnimation(flyName.c_str());
    hxAnimationContainer* tail = g_pAnimationManager->CreateAnimation(tailName.c_str());
    if (fly == nullptr || tail == nullptr)
        return;
    // Stored after both containers exist, because the end callbacks and FindFlight go by these
    // names.
    instance.flyAnimation = flyName;
    instance.tailAnimation = tailName;

    const int W = widget->GetInt("Width");
    const int H = widget->GetInt("Height");
    const float left = widget->GetFloat("Left");
    const float top = widget->GetFloat("Top");
    const FlightPlan plan = PlanFlight(left, top, W, H, targetX, targetY);
    const int M = plan.M;

    const Keys keys{fly, name.c_str()};
    // Two pulses to 130 percent, at frames 8 and 26, then the shrinking to plan.t by frame M. A
    // width of 100 runs 100, 130, 100, 130, 100 before it shrinks.
    keys.Add("Width", kTypeInt, 0, Int(W));
    keys.Add("Width", kTypeInt, 8, Int(W * 130 / 100));
    keys.Add("Width", kTypeInt, 17, Int(W));
    keys.Add("Width", kTypeInt, 26, Int(W * 130 / 100));
    keys.Add("Width", kTypeInt, 35, Int(W));
    keys.Add("Width", kTypeInt, M, Int(static_cast<int>(static_cast<float>(W) * plan.t)));
    keys.Add("Height", kTypeInt, 0, Int(H));
    keys.Add("Height", kTypeInt, 8, Int(H * 130 / 100));
    keys.Add("Height", kTypeInt, 17, Int(H));
    keys.Add("Height", kTypeInt, 26, Int(H * 130 / 100));
    keys.Add("Height", kTypeInt, 35, Int(H));
    keys.Add("Height", kTypeInt, M, Int(static_cast<int>(static_cast<float>(H) * plan.t)));
    std::string scale;
    widget->GetProperty("Scale", scale);
    keys.Add("Scale", kTypeFloat, 0, scale);
    keys.Add("Scale", kTypeFloat, 35, scale);
    keys.Add("Scale", kTypeFloat, M, Float(plan.t));
    // Half the growth is taken off Left and Top to hold the centre still: width 100 grows by 30,
    // so Left drops by 15. Frame 35 has no key here because the first turn of the curve loop sets
    // it.
    keys.Add("Left", kTypeInt, 0, Int(static_cast<int>(left)));
    keys.Add("Left", kTypeInt, 8, Int(static_cast<int>(left - static_cast<float>(W * 15 / 100))));
    keys.Add("Left", kTypeInt, 17, Int(static_cast<int>(left)));
    keys.Add("Left", kTypeInt, 26, Int(static_cast<int>(left - static_cast<float>(W * 15 / 100))));
    keys.Add("Top", kTypeInt, 0, Int(static_cast<int>(top)));
    keys.Add("Top", kTypeInt, 8, Int(static_cast<int>(top - static_cast<float>(H * 15 / 100))));
    keys.Add("Top", kTypeInt, 17, Int(static_cast<int>(top)));
    keys.Add("Top", kTypeInt, 26, Int(static_cast<int>(top - static_cast<float>(H * 15 / 100))));

    const int preset = g_pLayoutManager != nullptr ? g_pLayoutManager->LoadParticlePreset(kTailLayout) : 0;
    instance.tailPreset = preset;
    // With preset 0 the keys are skipped, and the tail container still plays and reports its end.
    auto tailKey = [&](const char* property, float value, int frame) {
        if (preset != 0)
            g_pLayoutManager->AddParticlePresetKey(property, Int(static_cast<int>(value)).c_str(), preset, tail, frame);
    };
    const float centreX = left + static_cast<float>(W / 2);
    const float centreY = top + static_cast<float>(H / 2);
    tailKey("SourceX", centreX, 0);
    tailKey("SourceX", centreX, 35);
    tailKey("SourceY", centreY, 0);
    tailKey("SourceY", centreY, 35);

    float s = 0.0f;
    float step = plan.L0;
    // Walks the steps PlanFlight added up, so s stays below 1 in here. With M = 50 the keys fall
    // at 35, 40 and 45 with s = 0, 0.375 and 0.9375, and the lines after the loop land exactly on
    // the target. A change to the stride or the factor must be made in both places.
    for (int f = kPulseEnd; f < M; f += 5) {
        step *= 1.5f;
        float x = 0.0f;
        float y = 0.0f;
        BezierPoint(left, top, plan.x1, plan.y1, plan.x2, plan.y2, plan.tx, plan.ty, s, x, y);
        keys.Add("Left", kTypeInt, f, Int(static_cast<int>(x)));
        keys.Add("Top", kTypeInt, f, Int(static_cast<int>(y)));
        // Follows the centre of the shrinking widget: width 200, t 0.5 and s 0.375 add 200 *
        // 0.8125 * 0.5 = 81.25 to x.
        tailKey("SourceX", static_cast<float>(W) * (s * plan.t + (1.0f - s)) * 0.5f + x, f);
        tailKey("SourceY", static_cast<float>(H) * (s * plan.t + (1.0f - s)) * 0.5f + y, f);
        s += step;
    }
    keys.Add("Left", kTypeInt, M, Int(static_cast<int>(plan.tx)));
    keys.Add("Top", kTypeInt, M, Int(static_cast<int>(plan.ty)));
    tailKey("SourceX", static_cast<float>(W) * plan.t * 0.5f + plan.tx, M);
    tailKey("SourceY", static_cast<float>(H) * plan.t * 0.5f + plan.ty, M);
    if (toInventory) {
        std::string current;
        widget->GetProperty("Color", current);
        const auto colour = static_cast<unsigned>(std::strtoul(current.c_str(), nullptr, 0));
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", colour);
        keys.Add("Color", kTypeColour, 0, text);
        // Holds the colour until landing; without this key the fade would stretch over the whole
        // flight. From there 0xffffffff goes to 0x00ffffff, losing its alpha alone.
        keys.Add("Color", kTypeColour, M, text);
        std::snprintf(text, sizeof text, "0x%08x", colour & 0x00FFFFFFu);
        keys.Add("Color", kTypeColour, M + kFadeFrames, text);
    }
    const int extra = toInventory ? kFadeFrames : 0;
    // With M = 50 an inventory flight ends at 60 and its tail at 90, so the object is marked found
    // while the tail still plays.
    fly->PlayRange(0, M + extra, false, hxMakeFunctor(this, &THiddenObjectGame::OnFlyOutFinished));
    tail->PlayRange(0, M + kTailExtra + extra, false, hxMakeFunctor(this, &THiddenObjectGame::OnTailFinished));
}

void THiddenObjectGame::OnFlyOutFinished(hxWidgetEvent* event)
{
    hxAnimationContainer* finished = event != nullptr ? event->animation : nullptr;
    // The name is read from the container, so the comparisons come before its Unload.
    const char* finishedName = finished != nullptr ? finished->GetName() : nullptr;
    if (finishedName == nullptr)
        return;
    for (size_t e = 0; e < m_HiddenObjects.size(); ++e) {
        t_hidden_object& entry = m_HiddenObjects[e];
        for (int i = 0; i < entry.count; ++i) {
            t_hidden_object::Instance& instance = entry.instances[i];
            if (instance.flyAnimation != finishedName)
                continue;
            instance.flyAnimation.clear();
            g_pAnimationManager->Unload(finished);
            PlaySound("SE_ho_cross");
            // Comes last because it can end the search; the entry is not touched afterwards.
            MarkHiddenObjectFound(e, i, entry.displayName);
            return;
        }
    }
    // A flight that matches no instance is handed on with its container still loaded.
    FinishExtraFlight(finished, finishedName);
}

// Releases the tail's container and preset. The search's progress does not depend on it; that is
// OnFlyOutFinished's part.
void THiddenObjectGame::OnTailFinished(hxWidgetEvent* event)
{
    hxAnimationContainer* finished = event != nullptr ? event->animation : nullptr;
    const char* finishedName = finished != nullptr ? finished->GetName() : nullptr;
    if (finishedName == nullptr)
        return;
    for (t_hidden_object& entry : m_HiddenObjects) {
        for (int i = 0; i < entry.count; ++i) {
            t_hidden_object::Instance& instance = entry.instances[i];
            if (instance.tailAnimation != finishedName)
                continue;
            instance.tailAnimation.clear();
            g_pAnimationManager->Unload(finished);
            if (g_pLayoutManager != nullptr)
                g_pLayoutManager->UnloadParticlePreset(instance.tailPreset);
            instance.tailPreset = 0;
            return;
        }
    }
    FinishExtraTail(finished, finishedName);
}

void THiddenObjectGame::MarkHiddenObjectFound(size_t entryIndex, int instanceIndex, const std::string& displayName)
{
    if (displayName.empty() || entryIndex >= m_HiddenObjects.size())
        return;
    const float now = static_cast<float>(hxGameTime());
    // Added before the counting, so the present find is one of those counted. Finds at 12, 13.5
    // and 14.8 seconds make three within 3 seconds and unlock 0x2.
    m_FoundTimes.push_back(now);
    auto within = [&](float seconds) {
        return std::count_if(m_FoundTimes.begin(), m_FoundTimes.end(),
                             [&](float t) { return t >= now - seconds && t <= now; });
    };
    if (within(10.0f) >= 10)
        UnlockAchievements(0x8);
    if (within(5.0f) >= 5)
        UnlockAchievements(0x4);
    if (within(3.0f) >= 3)
        UnlockAchievements(0x2);
    t_hidden_object::Instance& instance = m_HiddenObjects[entryIndex].instances[instanceIndex];
    // Set before the list update and the end check, since both count this flag.
    instance.bFound = true;
    // Copies stay valid should one of the calls below change m_HiddenObjects.
    const std::string widgetName = instance.widget;
    const std::string inventoryWidget = instance.inventoryWidget;
    RefreshWidgets();
    if (m_pHiddenObjectsList != nullptr)
        m_pHiddenObjectsList->UpdateItem(displayName, CountFoundInstances(displayName));
    SpareHook26(widgetName);
    if (!inventoryWidget.empty()) {
        if (m_pInventory != nullptr)
            m_pInventory->AddItem(displayName, inventoryWidget, 0, true, true);
        SpareHook27(Widget(widgetName), inventoryWidget);
    }
    // Last, since displayName may refer into the entry itself and must not be read once the search
    // has ended.
    CheckHiddenObjectSearchEnd();
}

// Stricter than AllTaken: an object in flight is not found yet, so the mode finishes when the last
// counted one lands.
void THiddenObjectGame::CheckHiddenObjectSearchEnd()
{
    if (bGameEndCalled || m_HiddenObjects.empty())
        return;
    for (const t_hidden_object& entry : m_HiddenObjects) {
        if (!entry.displayName.empty() && entry.displayName[0] == '*')
            continue;
        for (int i = 0; i < entry.count; ++i)
            if (!entry.instances[i].bFound)
                return;
    }
    BeginEnding();
    FinishHiddenObjectMode();
}
