// The scene base's collectibles and morphing objects: records, clicks and
// the fly-outs to their HUD counters.

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"

namespace {

constexpr const char* kCollectTail = "screen\\particles\\tail_collect\\layout.xml";
constexpr const char* kMorphingTail = "screen\\particles\\tail_morphing\\layout.xml";
constexpr const char* kMorphingOut = "screen\\GameMenu\\morphing_out.xml";
// Key frames of the fly-outs: the widget reaches its counter at kPathFrames. A collectible's
// animation runs on for four more steps of 15 frames, 45 + 4 * 15 = 105, which carry the heart's
// blink.
constexpr int kPathFrames = 45;
constexpr int kCollectEnd = 105;
constexpr int kTailEnd = 60;

// Both click handlers ask this first and drop the click while the cursor's penalty lasts. Without
// an application there is no penalty and clicks go through.
bool ClickPenaltyActive()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr && app->Cursor().IsClickPenaltyActive();
}

std::string Int(int value)
{
    return std::to_string(value);
}

} // namespace

void THiddenObjectGame::UnlockAchievements(int bits)
{
    if (TAppServices* app = TAppServices::Get())
        app->UnlockAchievements(bits);
}

// Without an application nothing is recorded, but the caller's fly-out still goes on.
void THiddenObjectGame::SetCollectibleFound(int id)
{
    if (TAppServices* app = TAppServices::Get())
        app->SetCollectibleFound(id);
}

void THiddenObjectGame::SetMorphingFound(int id)
{
    if (TAppServices* app = TAppServices::Get())
        app->SetMorphingFound(id);
}

// Registers a collectible only if both its own widget and its fly-out widget exist. The first
// record of a widget name wins: adding the same name again changes neither its id nor its flags
// and does not set the callbacks again.
void THiddenObjectGame::AddCollectObject(const std::string& widgetName, const std::string& widgetNameFlyOut,
                                         int collectId, bool visible, bool hidden)
{
    if (Widget(widgetName) == nullptr || Widget(widgetNameFlyOut) == nullptr)
        return;
    for (const t_collect_object& record : m_CollectObjects)
        if (record.widgetName == widgetName)
            return;
    t_collect_object record;
    record.widgetName = widgetName;
    record.widgetNameFlyOut = widgetNameFlyOut;
    record.collect_id = collectId;
    record.bVisible = visible;
    record.bHidden = hidden;
    m_CollectObjects.push_back(record);
    SetCallbacks(widgetName, m_CallbackNames[kCollectClick], m_CallbackNames[kCollectMouseEnter],
                 m_CallbackNames[kCollectMouseLeave]);
    RefreshCursorUnderMouse();
    RefreshWidgets();
}

// All four widgets must exist, otherwise no record is made. The target widget takes the clicks and
// its name is the record's identity, so a second call with the same target name is ignored,
// whatever its other arguments.
void THiddenObjectGame::AddMorphingObject(const std::string& wflyName, const std::string& targetName,
                                          const std::string& w1Name, const std::string& w2Name, int morphId,
                                          bool visible, bool hidden)
{
    if (Widget(targetName) == nullptr || Widget(w1Name) == nullptr || Widget(w2Name) == nullptr ||
        Widget(wflyName) == nullptr)
        return;
    for (const t_morphing_object& record : m_MorphingObjects)
        if (record.targetName == targetName)
            return;
    t_morphing_object record;
    record.targetName = targetName;
    record.w1Name = w1Name;
    record.w2Name = w2Name;
    record.wflyName = wflyName;
    record.bVisible = visible;
    record.bHidden = hidden;
    record.morph_id = morphId;
    m_MorphingObjects.push_back(record);
    SetCallbacks(targetName, m_CallbackNames[kMorphingClick], m_CallbackNames[kMorphingMouseEnter],
                 m_CallbackNames[kMorphingMouseLeave]);
    RefreshCursorUnderMouse();
    RefreshWidgets();
}

// Sets only bHidden and leaves bVisible alone; an unknown name changes nothing. FinishExtraFlight
// calls this once the fly-out has landed.
void THiddenObjectGame::HideCollectObject(const std::string& widgetName)
{
    for (t_collect_object& record : m_CollectObjects)
        if (record.widgetName == widgetName) {
            record.bHidden = true;
            RefreshWidgets();
            return;
        }
}

void THiddenObjectGame::HideMorphingObject(const std::string& targetName)
{
    for (t_morphing_object& record : m_MorphingObjects)
        if (record.targetName == targetName) {
            record.bHidden = true;
            RefreshWidgets();
            return;
        }
}

// Undoes HideMorphingObject but not a find: a found object keeps bVisible false, so
// HasMorphingObjectLeft still does not count it after this call.
void THiddenObjectGame::ShowMorphingObject(const std::string& targetName)
{
    for (t_morphing_object& record : m_MorphingObjects)
        if (record.targetName == targetName) {
            record.bHidden = false;
            RefreshWidgets();
            return;
        }
}

// An object counts as left while it is neither found (bVisible false) nor hidden (bHidden true).
// Finding clears bVisible at the click, so an object still flying to its counter is already not
// counted.
bool THiddenObjectGame::HasMorphingObjectLeft() const
{
    return std::any_of(m_MorphingObjects.begin(), m_MorphingObjects.end(),
                       [](const t_morphing_object& record) { return record.bVisible && !record.bHidden; });
}

// Asks FindFlight about each record's animation name, which FlyExtra fills in and
// FinishExtraFlight clears again.
bool THiddenObjectGame::IsMorphingFlyOutPending() const
{
    return std::any_of(m_MorphingObjects.begin(), m_MorphingObjects.end(),
                       [](const t_morphing_object& record) { return FindFlight(record.flyAnimation) != nullptr; });
}

// Hands the clicked widget and its record to CollectObjectFound. A click during the penalty is
// dropped before the sound, and the record stays as it was.
void THiddenObjectGame::OnCollectObjectClick(hxWidgetEvent* event)
{
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (ClickPenaltyActive() || widget == nullptr)
        return;
    RestartSound("SE_CLICK_PICKABLE");
    const std::string name = widget->GetName();
    // By index: the override may add records.
    for (size_t i = 0; i < m_CollectObjects.size(); ++i)
        if (m_CollectObjects[i].widgetName == name)
            CollectObjectFound(widget, m_CollectObjects[i]);
}

void THiddenObjectGame::OnMorphingObjectClick(hxWidgetEvent* event)
{
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (ClickPenaltyActive() || widget == nullptr)
        return;
    RestartSound("SE_CLICK_PICKABLE");
    const std::string name = widget->GetName();
    // Goes by index and reads the size again on each pass, as with the collectibles, so records
    // added during the call do not break the loop.
    for (size_t i = 0; i < m_MorphingObjects.size(); ++i)
        if (m_MorphingObjects[i].targetName == name)
            MorphingObjectFound(widget, m_MorphingObjects[i]);
}

// Takes the record by value, so the caller's vector may grow without spoiling it. The listed
// record is then looked up again by widget name, because the flight's names and the found flag
// must be written to the one in the vector.
void THiddenObjectGame::CollectObjectFound(hxWidget* widget, t_collect_object record)
{
    SetCollectibleFound(record.collect_id);
    if (widget != nullptr)
        widget->SetProperty("Visible", "0", 0);
    for (t_collect_object& listed : m_CollectObjects) {
        if (listed.widgetName != record.widgetName)
            continue;
        hxWidget* fly = Widget(listed.widgetNameFlyOut);
        if (fly != nullptr) {
            fly->SetProperty("Visible", "1", 0);
            // Full colour again, because a flight ends with the widget's colour at 0x00ffFFff.
            fly->SetProperty("Color", "0xFFffFFff", 0);
            FlyOutCollectObject(fly, listed);
        }
        // Set even when there is no fly-out widget or the flight could not start: the find itself
        // does not depend on the animation.
        listed.bVisible = false;
        return;
    }
}

// Works like CollectObjectFound, but also turns off the two widgets w1Name and w2Name, so that
// only the fly-out widget remains to be seen.
void THiddenObjectGame::MorphingObjectFound(hxWidget* widget, t_morphing_object record)
{
    SetMorphingFound(record.morph_id);
    if (widget != nullptr)
        widget->SetProperty("Visible", "0", 0);
    for (t_morphing_object& listed : m_MorphingObjects) {
        if (listed.targetName != record.targetName)
            continue;
        hxWidget* fly = Widget(listed.wflyName);
        if (fly != nullptr) {
            fly->SetProperty("Visible", "1", 0);
            fly->SetProperty("Color", "0xFFffFFff", 0);
        }
        // Both go before the flight starts, and also when there is no widget to fly.
        SetRecordVisible(listed.w1Name, false);
        SetRecordVisible(listed.w2Name, false);
        if (fly != nullptr)
            FlyOutMorphingObject(fly, listed);
        listed.bVisible = false;
        return;
    }
}

namespace {

// The shared path of both extras' fly-outs. Returns false when the
// containers could not be made.
bool FlyExtra(hxWidget* widget, float targetX, float targetY, const char* tailLayout, std::string& flyName,
              std::string& tailName, int& preset, bool heart, THiddenObjectGame* scene,
              void (THiddenObjectGame::*onFly)(hxWidgetEvent*), void (THiddenObjectGame::*onTail)(hxWidgetEvent*))
{
    // Builds two animations, one moving, shrinking and fading the widget and one moving the
    // particle tail along with it, then plays both. Their names and the preset go into the
    // caller's record through the references. Without the managers it returns before touching the
    // widget.
    if (g_pAnimationManager == nullptr || g_pLayoutManager == nullptr)
        return false;
    const std::string name = widget->GetName();
    widget->SetProperty("Layer", "0", 0);
    g_pLayoutManager->DetachWidget(name);
    // The widget is on its way out, so a click on it in flight must not reach a handler.
    widget->SetProperty("OnClickCallback", "", 0);
    std::string zOrder;
    // The old order is read before 240 replaces it, because the key at frame 10 needs it.
    widget->GetProperty("zOrder", zOrder);
    widget->SetProperty("zOrder", "240", 0);
    hxAnimationContainer* fly = g_pAnimationManager->CreateAnimation((name + "|flyout").c_str());
    hxAnimationContainer* tail = g_pAnimationManager->CreateAnimation(("p_" + name + "|flyout").c_str());
    if (fly == nullptr || tail == nullptr)
        return false;
    // Stored before the animations play, since FinishExtraFlight and FinishExtraTail find the
    // record by these names. After the early return above, the record's names and preset are
    // unchanged.
    flyName = name + "|flyout";
    tailName = "p_" + name + "|flyout";
    const int W = widget->GetInt("Width");
    const int H = widget->GetInt("Height");
    const float left = widget->GetFloat("Left");
    const float top = widget->GetFloat("Top");
    // The scale that fits the widget into 100 by 100 and never enlarges it. A 200 by 100 widget
    // gets min(0.5, 1, 1) = 0.5 and ends as 100 by 50. A widget without a size keeps 1, which also
    // avoids dividing by zero.
    float t = 1.0f;
    if (W > 0 && H > 0)
        t = std::min({100.0f / static_cast<float>(W), 100.0f / static_cast<float>(H), 1.0f});
    // The target is where the centre of the shrunken widget lands, so half its final size comes
    // off. For the 200 by 100 widget and a targetX of 993 that is 993 - 50 = 943, and a targetY of
    // 636 gives 636 - 25 = 611.
    const float tx = targetX - static_cast<float>(static_cast<int>(static_cast<float>(W) * t * 0.5f));
    const float ty = targetY - static_cast<float>(static_cast<int>(static_cast<float>(H) * t * 0.5f));
    // Control points of the curve: both lie 100 above the start, and sideways they go right from
    // the left part of the screen and left from the rest. A start at (200, 400) gives (300, 300)
    // and (500, 300).
    const float y1 = top - 100.0f;
    const float x1 = left < 512.0f ? left + 100.0f : left - 100.0f;
    const float x2 = left < 512.0f ? left + 300.0f : left - 300.0f;
    auto key = [&](const char* property, int type, int frame, const std::string& value) {
        fly->AddKey(property, name.c_str(), type, hxController_Linear, frame, value.c_str());
    };
    std::string scale;
    widget->GetProperty("Scale", scale);
    char text[32];
    key("Width", 1, 0, Int(W));
    key("Width", 1, kPathFrames, Int(static_cast<int>(static_cast<float>(W) * t)));
    key("Height", 1, 0, Int(H));
    key("Height", 1, kPathFrames, Int(static_cast<int>(static_cast<float>(H) * t)));
    key("Scale", 3, 0, scale);
    std::snprintf(text, sizeof text, "%g", static_cast<double>(t));
    key("Scale", 3, kPathFrames, text);
    // The colour stays full until frame 30 and fades during the last 15 frames of the path.
    key("Color", 2, 30, "0xFFffFFff");
    key("Color", 2, kPathFrames, "0x00ffFFff");
    // Two keys one frame apart make the order jump to 254 instead of sliding there through the
    // values between.
    key("zOrder", 1, 10, zOrder);
    key("zOrder", 1, 11, "254");
    preset = g_pLayoutManager->LoadParticlePreset(tailLayout);
    // Does nothing when the preset did not load (0): the widget then flies without particles,
    // while the tail animation still plays and reports its end. Values are cut to whole numbers.
    auto tailKey = [&](const char* property, float value, int frame) {
        if (preset != 0)
            g_pLayoutManager->AddParticlePresetKey(property, Int(static_cast<int>(value)).c_str(), preset, tail,
                                                   frame);
    };
    tailKey("SourceX", left + static_cast<float>(W / 2), 0);
    tailKey("SourceY", top + static_cast<float>(H / 2), 0);
    // Samples the curve every 5 frames, from 0 to 40; the linear keys join the samples with
    // straight pieces. Frame 45 is keyed after the loop from the target itself, so the end does
    // not depend on the curve's rounding.
    for (int f = 0; f < kPathFrames; f += 5) {
        const float s = static_cast<float>(f) / static_cast<float>(kPathFrames);
        float x = 0.0f;
        float y = 0.0f;
        THiddenObjectGame::BezierPoint(left, top, x1, y1, x2, y1, tx, ty, s, x, y);
        key("Left", 1, f, Int(static_cast<int>(x)));
        key("Top", 1, f, Int(static_cast<int>(y)));
        // Keeps the source at the centre of the shrinking widget. The factor s * t + (1 - s) goes
        // from 1 to t in step with the linear Width keys: with W = 200 and t = 0.5, frame 15 gives
        // 0.833, a width of about 167, so the source lies about 83 right of x.
        tailKey("SourceX", static_cast<float>(W) * (s * t + (1.0f - s)) * 0.5f + x, f);
        tailKey("SourceY", static_cast<float>(H) * (s * t + (1.0f - s)) * 0.5f + y, f);
    }
    key("Left", 1, kPathFrames, Int(static_cast<int>(tx)));
    key("Top", 1, kPathFrames, Int(static_cast<int>(ty)));
    tailKey("SourceX", static_cast<float>(W) * t * 0.5f + tx, kPathFrames);
    tailKey("SourceY", static_cast<float>(H) * t * 0.5f + ty, kPathFrames);
    // The birth speed is keyed to 0 on arrival, and the tail plays on to kTailEnd, which leaves 15
    // frames after the last new particles.
    if (preset != 0)
        g_pLayoutManager->AddParticlePresetKey("ParticleBirthSpeed", "0", preset, tail, kPathFrames);
    // The heart's colour alternates every 15 frames: 0x00ffFFff at 45, 75 and 105, 0xffffFFff at
    // 60 and 90. It lights up twice and ends unlit. These keys sit in the flight's own animation,
    // so a collectible's flight finishes at 105, not on arrival.
    if (heart) {
        const char* heartName = "GAMEMENU_heart_bright";
        for (int f = kPathFrames; f <= kCollectEnd; f += 15)
            fly->AddKey("Color", heartName, 2, hxController_Linear, f,
                        ((f - kPathFrames) / 15) % 2 == 0 ? "0x00ffFFff" : "0xffffFFff");
    }
    fly->PlayRange(0, heart ? kCollectEnd : kPathFrames, false, hxMakeFunctor(scene, onFly));
    tail->PlayRange(0, kTailEnd, false, hxMakeFunctor(scene, onTail));
    return true;
}

} // namespace

// Flies to the collectibles' counter with the heart's blink. The record must be the one in
// m_CollectObjects, not a copy, because the finish handlers search that vector for the names
// written here.
void THiddenObjectGame::FlyOutCollectObject(hxWidget* widget, t_collect_object& record)
{
    if (widget == nullptr)
        return;
    (void)FlyExtra(widget, 993.0f, 636.0f, kCollectTail, record.flyAnimation, record.tailAnimation,
                   record.tailPreset, true, this, &THiddenObjectGame::OnFlyOutFinished,
                   &THiddenObjectGame::OnTailFinished);
}

void THiddenObjectGame::FlyOutMorphingObject(hxWidget* widget, t_morphing_object& record)
{
    if (widget == nullptr)
        return;
    (void)FlyExtra(widget, 933.0f, 116.0f, kMorphingTail, record.flyAnimation, record.tailAnimation,
                   record.tailPreset, false, this, &THiddenObjectGame::OnFlyOutFinished,
                   &THiddenObjectGame::OnTailFinished);
}

// Ends the flight of whichever record holds this animation name, collectibles first; a name held
// by neither list does nothing. The name is cleared before the container is unloaded, so no record
// refers to an animation that is gone.
void THiddenObjectGame::FinishExtraFlight(hxAnimationContainer* finished, const std::string& name)
{
    for (t_collect_object& record : m_CollectObjects) {
        if (record.flyAnimation != name)
            continue;
        record.flyAnimation.clear();
        g_pAnimationManager->Unload(finished);
        HideCollectObject(record.widgetName);
        RefreshWidgets();
        return;
    }
    for (t_morphing_object& record : m_MorphingObjects) {
        if (record.flyAnimation != name)
            continue;
        record.flyAnimation.clear();
        g_pAnimationManager->Unload(finished);
        HideMorphingObject(record.targetName);
        RefreshWidgets();
        // Plays the closing animation once no morphing object of the scene is left to find; it is
        // skipped when it cannot be had.
        if (!HasMorphingObjectLeft())
            if (hxAnimationContainer* out = g_pAnimationManager->GetAnimation(kMorphingOut))
                out->Play(nullptr, false);
        PlaySound("SE_new_achievement");
        return;
    }
}

// Separate from FinishExtraFlight because the two end at different times: the tail's 60 frames
// outlast a morphing object's flight (45) but end before a collectible's (105). Each clears only
// its own fields of the record.
void THiddenObjectGame::FinishExtraTail(hxAnimationContainer* finished, const std::string& name)
{
    auto finish = [&](std::string& tail, int& preset) {
        tail.clear();
        g_pAnimationManager->Unload(finished);
        if (g_pLayoutManager != nullptr)
            g_pLayoutManager->UnloadParticlePreset(preset);
        // Zero means no preset, so the record does not keep the number of one already unloaded.
        preset = 0;
        RefreshWidgets();
    };
    for (t_collect_object& record : m_CollectObjects)
        if (record.tailAnimation == name) {
            finish(record.tailAnimation, record.tailPreset);
            return;
        }
    for (t_morphing_object& record : m_MorphingObjects)
        if (record.tailAnimation == name) {
            finish(record.tailAnimation, record.tailPreset);
            return;
        }
}
