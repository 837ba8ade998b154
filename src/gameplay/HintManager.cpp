/*
 * Runs the game menu button that gives a hint or skips a puzzle, and the two particle paths that
 * fly from it to a target. A click arrives through a registered callback, asks the hint maker for
 * a hint or runs the stored skip callback, and then starts the recharge. Hint requests only store
 * a target, a start and a flight time; Update turns elapsed game time into widget positions and
 * the charge level. Hint and skip keep separate start times, and m_bSkipMode chooses which one the
 * button shows. Saves hold elapsed seconds, which Load sets against the current clock.
 */
#include "gameplay/HintManager.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HintMakerInterface.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"

namespace {

constexpr const char* kGetHintCallback = "OnGameMenuGetHint";
constexpr const char* kResetCallback = "GAMEMENU_R_RESET_button_CLICK";
constexpr double kLaunchRadius = 300.0;
constexpr double kFullFlight = 1260.0;
constexpr double kFullFlightTime = 1.4;
// Seconds the glow stays at full strength after the flight has ended.
constexpr double kGlowHold = 2.0;
// A recharge time above this many seconds turns the button off: a click then only shows a message.
constexpr float kProfessionalLimit = 999.0f;

// The first name doubles as a probe: Update touches the hint and skip faces only when this widget
// exists.
const char* const kHintFace[] = {"GAMEMENU_R_HINT_ani", "GAMEMENU_R_HINT_ani2", "GAMEMENU_R_HINT_text",
                                 "GAMEMENU_R_HINT_text_glow"};
const char* const kSkipFace[] = {"GAMEMENU_R_SKIP_ani", "GAMEMENU_R_SKIP_ani2", "GAMEMENU_R_SKIP_text",
                                 "GAMEMENU_R_SKIP_text_glow"};
const char* const kResetWidgets[] = {"GAMEMENU_R_RESET_button", "GAMEMENU_R_RESET_text",
                                     "GAMEMENU_R_RESET_text_glow"};

hxWidget* Find(const char* name)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name) : nullptr;
}

// For widgets that are expected to be there, as a failed lookup is recorded. Find stays silent,
// which suits the lookups Update repeats while the menu may be absent.
hxWidget* FindOrMiss(const char* name)
{
    hxWidget* widget = Find(name);
    if (widget == nullptr)
        Platform::RecordMiss("widget", name);
    return widget;
}

void Set(hxWidget* widget, const char* property, const char* text)
{
    widget->SetProperty(property, text, 0);
}

void SetFloat(hxWidget* widget, const char* property, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    widget->SetProperty(property, text, 0);
}

// "0x%x" of an alpha byte over white; unsigned, as A << 24 does not fit int.
void SetAlphaColor(hxWidget* widget, double factor)
{
    // A factor of 0.5 gives 127.5, cut to 127 or 0x7f, and so the text "0x7fffffff".
    double a = factor * 255.0;
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    if (!(a > 0.0))
        a = 0.0;
    if (a > 255.0)
        a = 255.0;
    const uint32_t word = (static_cast<uint32_t>(a) << 24) + 0xffffffu;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", static_cast<unsigned>(word));
    widget->SetProperty("Color", text, 0);
}

// The button's animations act on the game menu's widgets: without its
// button there is nothing to animate, and no file is asked for.
hxAnimationContainer* Anim(const char* name)
{
    if (g_pAnimationManager == nullptr || Find(THintManager::kButton) == nullptr)
        return nullptr;
    return g_pAnimationManager->GetAnimation(name);
}

// Looks the animation up with Find instead of GetAnimation, and an absent one counts as not
// playing.
bool AnimPlaying(const char* name)
{
    hxAnimationContainer* anim = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(name) : nullptr;
    return anim != nullptr && anim->IsPlaying();
}

void PlayAnim(const char* name, bool loop)
{
    if (hxAnimationContainer* anim = Anim(name))
        anim->Play(nullptr, loop);
}

void StopAnim(const char* name)
{
    if (hxAnimationContainer* anim = Anim(name))
        anim->Stop();
}

// Maps a ratio of 0 to 1 onto frames 0 to 100. The cast cuts the fraction, so 0.999 still shows
// frame 99 and frame 100 means fully charged.
void SetLevel(double ratio)
{
    if (hxAnimationContainer* anim = Anim(THintManager::kAnimLevel))
        anim->SetFrame(static_cast<int>(ratio * 100.0), 0, true);
}

void PlaySound(const char* name)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound(name, false);
}

void ShowWhiteText(const std::string& text)
{
    if (TAppServices* app = TAppServices::Get())
        app->HintWindow().ShowText(text, "0xFFFFFFFF");
}

float HintTime()
{
    return TAppServices::GetHintRechargeTime();
}

float SkipTime()
{
    return TAppServices::GetSkipRechargeTime();
}

// The line and glow widgets of the two paths (index path - 1).
const char* const kPathLine[] = {"particle1_hint_line", "particle2_hint_line"};
const char* const kPathGlow[] = {"particle1_hint_round", "particle2_hint_round"};

// Centre of a widget in whole units, as the scenes' hint points are.
void WidgetCentre(hxWidget* widget, int& x, int& y)
{
    x = static_cast<int>(widget->GetLeft() + static_cast<float>(widget->GetWidth() / 2));
    y = static_cast<int>(widget->GetTop() + static_cast<float>(widget->GetHeight() / 2));
}

} // namespace

// Returns the charged share, held within 0 to 1: with a start at 100, a recharge time of 60 and
// the clock at 130 it is 0.5. A recharge time that is zero, negative or NaN counts as charged,
// which also keeps the division valid. A start later than now gives 0.
double HintRechargeRatio(double now, double start, double rechargeTime)
{
    if (!(rechargeTime > 0.0))
        return 1.0;
    const double ratio = (now - start) / rechargeTime;
    if (!(ratio > 0.0))
        return 0.0;
    return ratio < 1.0 ? ratio : 1.0;
}

THintManager::THintManager()
{
    Reset();
}

THintManager::~THintManager()
{
    // The registered functors hold this object's pointer, so they must be gone before the object
    // is.
    if (m_bRegistered) {
        hxRegisterCallback::Unregister(kGetHintCallback);
        hxRegisterCallback::Unregister(kResetCallback);
    }
}

// Forgets the hint maker and makes a hint available at once. Skip mode, its callback, the paths
// and the callback registration are left as they are.
void THintManager::Reset()
{
    m_pHintMaker = nullptr;
    m_fLastHintUse = 0.0;
    m_bHintRecharging = false;
    m_bHintAvailable = true;
}

void THintManager::Init()
{
    // Makes a repeated call harmless: each callback is registered once, and the destructor removes
    // it once.
    if (m_bRegistered)
        return;
    hxRegisterCallback::Register(kGetHintCallback, hxMakeFunctor(this, &THintManager::OnGameMenuGetHint));
    hxRegisterCallback::Register(kResetCallback, hxMakeFunctor(this, &THintManager::OnResetButton));
    m_bRegistered = true;
}

void THintManager::OnResetButton(hxWidgetEvent*)
{
    if (m_pHintMaker != nullptr)
        m_pHintMaker->SpareHook2();
}

void THintManager::InitHintWidgets()
{
    if (hxWidget* text = FindOrMiss("hint_text")) {
        Set(text, "zOrder", "254");
        // Both widgets ignore the mouse so that they do not take clicks meant for what lies
        // beneath them.
        Set(text, "IgnoreMouseClicks", "1");
        Set(text, "Text", "");
    }
    if (hxWidget* top = FindOrMiss("hint_top")) {
        Set(top, "zOrder", "253");
        Set(top, "Visible", "0");
        Set(top, "IgnoreMouseClicks", "1");
    }
}

void THintManager::ShowHintText(const std::string& text)
{
    ShowWhiteText(text);
}

// An unknown name yields null, which HintAtWidget ignores: no path starts and no miss is recorded.
void THintManager::HintAtWidgetByName(const std::string& name)
{
    HintAtWidget(Find(name.c_str()));
}

void THintManager::HintAtWidget(hxWidget* widget)
{
    if (widget == nullptr)
        return;
    int x = 0;
    int y = 0;
    WidgetCentre(widget, x, y);
    HintAt(x, y, widget->GetInt("Layer"));
}

void THintManager::HintAt(int x, int y, int)
{
    StartPath(1, x, y);
}

void THintManager::HintDragToWidgetByName(const std::string& name)
{
    HintDragToWidget(Find(name.c_str()));
}

void THintManager::HintDragToWidget(hxWidget* widget)
{
    if (widget == nullptr)
        return;
    int x = 0;
    int y = 0;
    WidgetCentre(widget, x, y);
    HintDragTo(x, y, widget->GetInt("Layer"));
}

void THintManager::HintDragTo(int x, int y, int)
{
    StartPath(2, x, y);
}

void THintManager::ShowNicelyEffectByName(const std::string& name)
{
    if (hxWidget* widget = FindOrMiss(name.c_str()))
        ShowNicelyEffectAtWidget(widget);
}

void THintManager::ShowNicelyEffectAtWidget(hxWidget* widget)
{
    if (widget == nullptr)
        return;
    int x = 0;
    int y = 0;
    WidgetCentre(widget, x, y);
    ShowNicelyEffectAt(x, y, widget->GetInt("Layer"));
}

void THintManager::ShowNicelyEffectAt(int x, int y, int layer)
{
    if (TAppServices* app = TAppServices::Get())
        app->PlayEffect(2, x, y, 128, layer);
}

void THintManager::ShowFoundEffectAt(int x, int y, int layer)
{
    if (TAppServices* app = TAppServices::Get())
        app->PlayEffect(0, x, y, 241, layer);
}

// Finds where a flight begins: on a circle of kLaunchRadius around the button's centre, in the
// direction of the target. With the centre at (0, 0) and a target at (600, 800) the distance is
// 1000, so the launch point is (180, 240).
void THintManager::GetLaunchPoint(float x, float y, float& outX, float& outY)
{
    // The target itself is the fallback. Without a button, or with a target inside the circle, the
    // launch point stays there and the flight has zero length.
    outX = x;
    outY = y;
    hxWidget* button = FindOrMiss(kButton);
    if (button == nullptr)
        return;
    const double cx = button->GetFloat("Left") + button->GetFloat("Width") * 0.5;
    const double cy = button->GetFloat("Top") + button->GetFloat("Height") * 0.5;
    double dx = x - cx;
    double dy = y - cy;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (!(distance > kLaunchRadius))
        return;
    if (distance > 0.0001) {
        dx /= distance;
        dy /= distance;
    }
    outX = static_cast<float>(cx + dx * kLaunchRadius);
    outY = static_cast<float>(cy + dy * kLaunchRadius);
}

// Path 1 is the hint and path 2 the drag target. Each has one target and one start time, so a new
// request replaces a flight still under way on the same path.
void THintManager::StartPath(int path, int x, int y)
{
    float* target = path == 1 ? m_HintTarget : m_DragTarget;
    target[0] = static_cast<float>(x);
    target[1] = static_cast<float>(y);
    // The result can be ignored because UpdatePath returns early when it finds no line widget.
    if (g_pLayoutManager != nullptr)
        (void)g_pLayoutManager->LoadLayout(kParticleLayout, false);
    const double now = hxGameTime();
    float lx = 0.0f;
    float ly = 0.0f;
    GetLaunchPoint(target[0], target[1], lx, ly);
    const double dx = target[0] - lx;
    const double dy = target[1] - ly;
    // Time grows with the square root of the distance, so short flights do not end too abruptly. A
    // distance of 1260 takes 1.4 seconds; a quarter of that, 315, takes half as long, 0.7 seconds.
    const double flight = std::sqrt(std::sqrt(dx * dx + dy * dy) / kFullFlight) * kFullFlightTime;
    if (path == 1) {
        m_fHintStartTime = now;
        m_fHintFlightTime = flight;
    } else {
        m_fDragStartTime = now;
        m_fDragFlightTime = flight;
    }
}

// Places the line and glow widgets of one path from the time elapsed since StartPath. It keeps no
// progress of its own, so uneven or skipped updates do not make the flight drift.
void THintManager::UpdatePath(int path)
{
    hxWidget* line = Find(kPathLine[path - 1]);
    if (line == nullptr)
        return;
    hxWidget* glow = Find(kPathGlow[path - 1]);
    const float* target = path == 1 ? m_HintTarget : m_DragTarget;
    const double start = path == 1 ? m_fHintStartTime : m_fDragStartTime;
    const double flight = path == 1 ? m_fHintFlightTime : m_fDragFlightTime;
    const double now = hxGameTime();
    // A start of 0 means the path was never started. A path started at this very instant also
    // waits until the clock has moved on.
    if (start == 0.0 || !(start < now)) {
        if (glow != nullptr) {
            Set(line, "Visible", "0");
            Set(glow, "Visible", "0");
        }
        return;
    }
    const double e = now - start;
    if (e < flight) {
        const double t = e / flight;
        float lx = 0.0f;
        float ly = 0.0f;
        // The launch point is worked out anew on each update, so it follows the button if that
        // moves, while the flight time stays as StartPath set it.
        GetLaunchPoint(target[0], target[1], lx, ly);
        Set(line, "Visible", "1");
        Set(line, "Layer", "12");
        // Left and Top are edges, so half the size is taken off to keep the widget's centre on the
        // path.
        SetFloat(line, "Left", lx + (target[0] - lx) * t - line->GetFloat("Width") * 0.5);
        SetFloat(line, "Top", ly + (target[1] - ly) * t - line->GetFloat("Height") * 0.5);
        const hxVector2 direction{target[0] - lx, target[1] - ly};
        SetFloat(line, "Rotate", -90.0 - hxAngle2(direction));
        SetFloat(line, "TileAnimFrameIndex", t * 32.0);
        // The line fades over the last fifth of the flight: at t = 0.9 the factor is 1 - 0.1 * 5 =
        // 0.5, and it reaches 0 on arrival.
        if (t < 0.8)
            Set(line, "Color", "0xFFFFFFFF");
        else
            SetAlphaColor(line, 1.0 - (t - 0.8) * 5.0);
    } else {
        Set(line, "Visible", "0");
    }
    if (glow == nullptr)
        return;
    // For a flight of 1.4 seconds the glow is hidden until 1.12, fades in until 1.4, holds until
    // 3.4 and is gone by 3.9 seconds.
    if (e < 0.8 * flight) {
        Set(glow, "Visible", "0");
        return;
    }
    // A zero flight has no fade-in: the glow is full at once.
    const double r = flight > 0.0 ? std::max(0.0, (e - 0.8 * flight) / (0.2 * flight)) : 2.0;
    if (r <= 1.0) {
        SetAlphaColor(glow, r);
    } else if (e <= flight + kGlowHold) {
        Set(glow, "Color", "0xFFFFFFFF");
    } else {
        const double fade = 1.0 - (e - (flight + kGlowHold)) * 2.0;
        // Once faded out, the glow widget still counts as visible and is placed on every update;
        // the zero colour is what hides it.
        if (fade < 0.0)
            Set(glow, "Color", "0x0");
        else
            SetAlphaColor(glow, fade);
    }
    Set(glow, "Layer", "12");
    Set(glow, "Visible", "1");
    SetFloat(glow, "Left", target[0] - glow->GetFloat("Width") * 0.5);
    SetFloat(glow, "Top", target[1] - glow->GetFloat("Height") * 0.5);
    SetFloat(glow, "TileAnimFrameIndex", (e - 0.7 * flight + 1000.0) * 6.0);
}

// Moves both paths, then advances the recharge of the current mode, then sets which button widgets
// show. The hint recharge is not looked at in skip mode, but it is measured from m_fLastHintUse,
// so time spent there still counts once that mode ends.
void THintManager::Update()
{
    UpdatePath(1);
    UpdatePath(2);
    const double now = hxGameTime();
    if (m_bSkipMode) {
        if (m_bSkipRecharging) {
            const double r = HintRechargeRatio(now, m_fSkipStartTime, SkipTime());
            // The level is left alone while the kAnimDown animation runs. The ratio comes from the
            // clock, so the first level set afterwards is already right.
            if (!AnimPlaying(kAnimDown))
                SetLevel(r);
            // Clearing the flag makes this happen once per recharge; otherwise the loop animation
            // would be started again on each update.
            if (r >= 1.0) {
                m_bSkipRecharging = false;
                m_fSkipStartTime = 0.0;
                PlayAnim(kAnimLoop, true);
            }
        }
    } else if (m_bHintRecharging) {
        const double r = HintRechargeRatio(now, m_fLastHintUse, HintTime());
        if (!AnimPlaying(kAnimDown))
            SetLevel(r);
        if (r >= 1.0) {
            // The state is settled before HintRecharged is called, so a hint maker that answers
            // with RestartRecharge does not have its new recharge wiped out here.
            m_bHintAvailable = true;
            m_bHintRecharging = false;
            m_fLastHintUse = 0.0;
            if (m_pHintMaker != nullptr)
                m_pHintMaker->HintRecharged();
            PlayAnim(kAnimGlowLoop, true);
        }
    }
    // Hint and skip faces are switched as opposites, so just one set shows at a time.
    if (Find(kHintFace[0]) != nullptr) {
        for (const char* name : kHintFace)
            if (hxWidget* widget = Find(name))
                Set(widget, "Visible", m_bSkipMode ? "0" : "1");
        for (const char* name : kSkipFace)
            if (hxWidget* widget = Find(name))
                Set(widget, "Visible", m_bSkipMode ? "1" : "0");
    }
    const bool showReset = m_pHintMaker != nullptr && m_pHintMaker->SpareFlag3();
    for (const char* name : kResetWidgets)
        if (hxWidget* widget = Find(name))
            Set(widget, "Visible", showReset ? "1" : "0");
}

// Starts the hint charge from zero and ends skip mode. Unlike UseButton it plays no animation and
// does not change m_bHintAvailable.
void THintManager::RestartRecharge()
{
    m_fLastHintUse = hxGameTime();
    m_bHintRecharging = true;
    m_bSkipMode = false;
}

// Runs after a skip as well as after a hint, so a skip uses up the hint charge too.
void THintManager::UseButton()
{
    StopAnim(kAnimGlowLoop);
    PlayAnim(kAnimDown, false);
    m_bHintAvailable = false;
    m_fLastHintUse = hxGameTime();
    m_bHintRecharging = true;
}

void THintManager::RunSkip()
{
    hxRegisterCallback::Run(m_CallBackName, nullptr);
}

// Decides what a click does, in this order: refuse while something else has the player's
// attention, report a button that is turned off, run the skip, or ask for a hint.
void THintManager::OnGameMenuGetHint(hxWidgetEvent*)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return;
    // No hint is given while an item hangs on the cursor or the journal or guide is open; the
    // click is dropped without a message.
    if (app->Cursor().GetAttachedItem() != nullptr || app->InGameMenu().IsJournalOpen() ||
        app->InGameMenu().IsGuideOpen())
        return;
    // Each mode is tested against its own recharge time, so hints can be turned off while skipping
    // still works, and the other way round.
    if ((!m_bSkipMode && HintTime() > kProfessionalLimit) || (m_bSkipMode && SkipTime() > kProfessionalLimit)) {
        ShowWhiteText(hxGetMsg("HintManager.cpp", kProfessionalText));
        return;
    }
    if (m_bSkipMode) {
        // The flag is cleared only in Update, so the ratio is taken afresh: a click that comes
        // after the recharge is full but before the next update still counts.
        if (m_bSkipRecharging && HintRechargeRatio(hxGameTime(), m_fSkipStartTime, SkipTime()) < 1.0)
            return;
        // The callback may leave skip mode or change the screen; the button
        // is used all the same.
        const std::string callback = m_CallBackName;
        // Runs from a copy of the name, since the callback may lead to StartSkipMode, which
        // replaces m_CallBackName while the name is still in use.
        hxRegisterCallback::Run(callback, nullptr);
        PlaySound("SE_HINT_USED");
        UseButton();
        return;
    }
    if (!m_bHintAvailable || m_pHintMaker == nullptr)
        return;
    PlaySound("SE_HINT_USED");
    // When no hint could be given the charge is kept and the player can try again, though the
    // sound has already played.
    if (!m_pHintMaker->MakeHint())
        return;
    // MakeHint runs scene code that may have changed or cleared the hint maker, so the pointer is
    // tested again.
    if (m_pHintMaker != nullptr)
        m_pHintMaker->HintUsed();
    UseButton();
}

void THintManager::ShowChargedButton()
{
    if (m_bHintRecharging)
        return;
    SetLevel(1.0);
    PlayAnim(kAnimLoop, true);
}

// Gives a hint whatever the charge and leaves the recharge untouched. The counter goes up even
// when no hint maker is set.
void THintManager::DebugHint()
{
    ++m_iDebugHints;
    if (m_pHintMaker == nullptr)
        return;
    PlaySound("SE_HINT_USED");
    if (m_pHintMaker->MakeHint() && m_pHintMaker != nullptr)
        m_pHintMaker->HintUsed();
}

void THintManager::DebugSkip()
{
    ++m_iDebugSkips;
    if (m_bSkipMode)
        RunSkip();
}

// `elapsed` is how many seconds of the recharge are already done. At game time 500 an elapsed 20
// puts the start at 480, which is a third of a 60 second recharge.
void THintManager::StartSkipMode(const std::string& callbackName, double elapsed)
{
    m_bSkipMode = true;
    // Negative values and NaN both fail this test and start the recharge from zero.
    if (!(elapsed >= 0.0))
        elapsed = 0.0;
    m_fSkipStartTime = hxGameTime() - elapsed;
    // Set even when `elapsed` covers the whole recharge; the next Update then finds the ratio at 1
    // and finishes it in the usual way.
    m_bSkipRecharging = true;
    m_CallBackName = callbackName;
}

void THintManager::LeaveSkipMode()
{
    m_bSkipMode = false;
    // The button shows the hint charge again. A hint still recharging needs nothing here, since
    // the next Update sets its level.
    if (!m_bHintRecharging || HintRechargeRatio(hxGameTime(), m_fLastHintUse, HintTime()) >= 1.0)
        SetLevel(1.0);
}

// Gives a value that StartSkipMode can take back later to go on with the same recharge.
double THintManager::GetSkipElapsed() const
{
    if (!m_bSkipMode)
        return 0.0;
    // A finished recharge has had its start time cleared, so the full recharge time is reported
    // instead, which StartSkipMode turns back into a full charge.
    if (!m_bSkipRecharging) {
        const double time = SkipTime();
        return time > 0.0 && std::isfinite(time) ? time : 0.0;
    }
    return hxGameTime() - m_fSkipStartTime;
}

void THintManager::Save()
{
    TAppServices* app = TAppServices::Get();
    TiXmlElement* root = app != nullptr ? app->SaveRoot() : nullptr;
    if (root == nullptr)
        return;
    // Removes each earlier element first, so the save holds one and Load's FirstChildElement finds
    // the newest.
    while (TiXmlElement* old = root->FirstChildElement("HintManager"))
        root->RemoveChild(old);
    TiXmlElement element("HintManager");
    const double now = hxGameTime();
    // The attribute is left out when no recharge runs, and Load takes its absence as charged.
    // Whole seconds are stored: 12.9 is saved as 12, so a load loses less than one second of
    // charge.
    if (m_bHintRecharging)
        element.SetAttribute("m_fLastHintUse", static_cast<int>(std::max(0.0, now - m_fLastHintUse)));
    element.SetAttribute("m_bSkipMode", m_bSkipMode ? "1" : "0");
    // Load reads a 0 here as no skip recharge running.
    element.SetAttribute("m_fSkipStartTime",
                         m_bSkipRecharging ? static_cast<int>(std::max(0.0, now - m_fSkipStartTime)) : 0);
    element.SetAttribute("m_CallBackName", m_CallBackName);
    element.SetAttribute("m_bHintAvailable", m_bHintAvailable ? "1" : "0");
    // TinyXML inserts a clone, so the local element may go out of scope afterwards.
    root->InsertEndChild(element);
}

namespace {

// A saved count of seconds, clamped to 0..limit; false when absent or not
// a number.
bool ReadSeconds(const TiXmlElement* element, const char* name, double limit, double& out)
{
    double value = 0.0;
    if (element->QueryDoubleAttribute(name, &value) != TIXML_SUCCESS || !std::isfinite(value))
        return false;
    if (value < 0.0)
        value = 0.0;
    // A negative limit would mean no upper bound; the calls below pass zero or more. With a limit
    // of 60 a saved 90 becomes 60, which is simply a full charge.
    if (limit >= 0.0 && value > limit)
        value = limit;
    out = value;
    return true;
}

// The most seconds a save may say the last puzzle's skip has recharged
// while no puzzle is on: its recharge is never finished there.
constexpr double kMaxIdleSkipSeconds = 1 << 23;

} // namespace

// Must run after the puzzle, if any, has called StartSkipMode, because the saved skip state is
// matched against the mode and callback set there. Without a saved element the current state stays
// as it is.
void THintManager::Load()
{
    TAppServices* app = TAppServices::Get();
    TiXmlElement* root = app != nullptr ? app->SaveRoot() : nullptr;
    const TiXmlElement* element = root != nullptr ? root->FirstChildElement("HintManager") : nullptr;
    if (element == nullptr)
        return;
    const double now = hxGameTime();
    double used = 0.0;
    const double hintTime = HintTime();
    if (ReadSeconds(element, "m_fLastHintUse", hintTime > 0.0 ? hintTime : 0.0, used)) {
        // The saved seconds are taken off the current clock, so the recharge goes on from where it
        // stood. If it was already full, the next Update completes it.
        m_fLastHintUse = now - used;
        m_bHintRecharging = true;
    } else {
        m_fLastHintUse = 0.0;
        m_bHintRecharging = false;
        SetLevel(1.0);
    }
    int available = 1;
    // Without a readable attribute the current availability is kept; the initial 1 is not applied.
    if (element->QueryIntAttribute("m_bHintAvailable", &available) == TIXML_SUCCESS)
        m_bHintAvailable = available != 0;
    // The entered puzzle has set the skip mode and its callback; a saved
    // name only brings back the recharge of that same puzzle.
    const char* name = element->Attribute("m_CallBackName");
    int savedSkipMode = 0;
    (void)element->QueryIntAttribute("m_bSkipMode", &savedSkipMode);
    if (m_bSkipMode && savedSkipMode != 0 && name != nullptr && m_CallBackName == name) {
        const double skipTime = SkipTime();
        double done = 0.0;
        // If the value is absent or not a number, the recharge that StartSkipMode began stays in
        // force.
        if (ReadSeconds(element, "m_fSkipStartTime", skipTime > 0.0 ? skipTime : 0.0, done)) {
            if (done == 0.0) {
                m_bSkipRecharging = false;
                m_fSkipStartTime = 0.0;
            } else {
                m_fSkipStartTime = now - done;
                m_bSkipRecharging = true;
            }
        }
    } else if (!m_bSkipMode) {
        // Out of a puzzle, the last one's callback and skip recharge only
        // wait for the next puzzle's StartSkipMode, which replaces them:
        // they are kept as saved, so that the save is written again the same.
        m_CallBackName = name != nullptr ? name : "";
        double done = 0.0;
        // Both an unreadable value and 0 mean no recharge, and the start time then goes back to 0.
        m_bSkipRecharging = ReadSeconds(element, "m_fSkipStartTime", kMaxIdleSkipSeconds, done) && done != 0.0;
        m_fSkipStartTime = m_bSkipRecharging ? now - done : 0.0;
    }
}
