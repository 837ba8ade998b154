/*
 * Shows a tutorial step as framed text with a skip button and up to two arrows, and keeps the
 * frame off the widgets it talks about where there is room. ShowStep loads the layout and measures
 * how far the label and the button lie from the frame; Update then sets the arrows and the frame,
 * and carries both along by those offsets. Close clears the targets and plays the closing
 * animation, whose end unloads the layout and runs the stored callback. Skipping disables the
 * window first and then closes it.
 */
#include "gameplay/TutorialWindow.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/Inventory.h"
#include "platform/system/GameClock.h"

namespace {

constexpr const char* kSkipCallback = "TUT_SKIP";
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The HUD's bottom panel, behind the inventory, the list and the task line.
constexpr const char* kHudBar = "GAMEMENU_inventory_panel";

hxWidget* Find(const std::string& name)
{
    if (g_pLayoutManager == nullptr || name.empty())
        return nullptr;
    return g_pLayoutManager->FindWidget(name.c_str());
}

hxAnimationContainer* Anim(const char* name)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(name) : nullptr;
}

void SetNumber(hxWidget* widget, const char* property, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    widget->SetProperty(property, text, 0);
}

void SetWhole(hxWidget* widget, const char* property, int value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d", value);
    widget->SetProperty(property, text, 0);
}

// Whole-number truncation that stays defined for any double.
int Truncate(double value)
{
    // The negated test also catches NaN, which becomes 0; anything else that fails it becomes the
    // smallest int, spelt as a subtraction because 2147483648 does not fit an int.
    if (!(value > -2147483648.0))
        return value != value ? 0 : -2147483647 - 1;
    if (value > 2147483647.0)
        return 2147483647;
    return static_cast<int>(value);
}

} // namespace

TTutorialWindow::TTutorialWindow()
{
    hxRegisterCallback::Register(kSkipCallback, hxMakeFunctor(this, &TTutorialWindow::OnSkip));
    hxLayoutWays::Set(kLayout, hxWays{{"tut_skip"}, {}, {}, {}, "12"}, this);
}

TTutorialWindow::~TTutorialWindow()
{
    hxLayoutWays::Remove(kLayout, this);
    hxRegisterCallback::Unregister(kSkipCallback);
    // The closing animation must not call back into a freed window.
    if (g_pAnimationManager != nullptr) {
        if (hxAnimationContainer* end = g_pAnimationManager->Find(kAnimEnd))
            end->Stop();
    }
}

void TTutorialWindow::ShowStep(std::unique_ptr<ThxFunctorBase> onClose, const std::string& text,
                               const std::string& targetName1, const std::string& targetName2, bool hideSkip)
{
    if (m_bDisabled) {
        if (onClose)
            onClose->Call(nullptr);
        return;
    }
    m_pOnClose = std::move(onClose);
    m_bOpened = true;
    if (g_pLayoutManager != nullptr && g_pLayoutManager->LoadLayout(kLayout, false)) {
        hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(kLayout);
        hxSetLayoutSetProperty(set, "Layer", "12", 0);
        if (hxWidget* label = Find("tut_text"))
            label->SetProperty("Text", text.c_str(), 0);
        hxSetLayoutSetProperty(set, "Color", "0", 0);
    }
    // A closing animation left from the step before would, on finishing, unload the layout loaded
    // above and run the new onClose.
    if (g_pAnimationManager != nullptr) {
        if (hxAnimationContainer* end = g_pAnimationManager->Find(kAnimEnd))
            end->Stop();
    }
    if (hxAnimationContainer* begin = Anim(kAnimBegin))
        begin->Play(nullptr, false);
    hxWidget* frame = Find("tut_frame");
    hxWidget* label = Find("tut_text");
    hxWidget* skip = Find("tut_skip");
    // Distances are kept because Update moves the frame. With the frame at Left 100 and the label
    // at 140, a frame put at 300 takes the label to 340.
    if (frame != nullptr && label != nullptr) {
        m_fTextOffsetX = static_cast<float>(label->GetInt("Left") - frame->GetInt("Left"));
        m_fTextOffsetY = static_cast<float>(label->GetInt("Top") - frame->GetInt("Top"));
    }
    if (frame != nullptr && skip != nullptr) {
        m_fSkipOffsetX = static_cast<float>(skip->GetInt("Left") - frame->GetInt("Left"));
        m_fSkipOffsetY = static_cast<float>(skip->GetInt("Top") - frame->GetInt("Top"));
    }
    if (hideSkip && skip != nullptr)
        skip->SetProperty("Visible", "0", 0);
    m_TargetName1 = targetName1;
    m_TargetName2 = targetName2;
    m_bTutorialVisible = true;
}

void TTutorialWindow::Close()
{
    ++m_iCloseCount;
    // With both names empty, Update hides the arrows and returns before it places the frame, so
    // the frame stays put while the closing animation runs.
    m_TargetName1.clear();
    m_TargetName2.clear();
    m_bTutorialVisible = false;
    // Without the animation its finish handler is called directly; otherwise the layout would stay
    // loaded and onClose would not run.
    if (hxAnimationContainer* end = Anim(kAnimEnd))
        end->Play(hxMakeFunctor(this, &TTutorialWindow::OnCloseAnimationEnd), false);
    else
        OnCloseAnimationEnd(nullptr);
}

void TTutorialWindow::OnCloseAnimationEnd(hxWidgetEvent*)
{
    // Unloaded before the callback runs: a next step shown from there loads the layout again, and
    // a later unload would take it away.
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(kLayout);
    // Taken out first: the callback may show the next step.
    std::unique_ptr<ThxFunctorBase> onClose = std::move(m_pOnClose);
    if (onClose)
        onClose->Call(nullptr);
    if (TAppServices* app = TAppServices::Get())
        app->Inventory().OpenInventory();
    m_bOpened = false;
}

void TTutorialWindow::OnSkip(hxWidgetEvent*)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound("SE_CLICK_MENU", false);
    // Set before Close, so that if onClose asks for the next step, ShowStep only runs that step's
    // callback and the tutorial passes unseen until the window is enabled again.
    m_bDisabled = true;
    Close();
}

void TTutorialWindow::Update()
{
    if (hxIsEditorMode())
        return;
    hxWidget* frame = Find("tut_frame");
    const int frameWidth = frame != nullptr ? frame->GetInt("Width") : 0;
    const int frameHeight = frame != nullptr ? frame->GetInt("Height") : 0;
    // Top left corners for the frame, one beside each target that gets an arrow. They are packed:
    // a second target on its own uses places[0].
    double places[2][2] = {};
    int placeCount = 0;
    const std::string* targets[2] = {&m_TargetName1, &m_TargetName2};
    for (int k = 0; k < 2; ++k) {
        hxWidget* arrow = Find("tut_arrow" + std::to_string(k + 1));
        if (arrow == nullptr)
            continue;
        hxWidget* target = Find(*targets[k]);
        if (target == nullptr) {
            arrow->SetProperty("Visible", "0", 0);
            continue;
        }
        const int tx = target->GetInt("Left") + target->GetInt("Width") / 2;
        const int ty = target->GetInt("Top") + target->GetInt("Height") / 2;
        arrow->SetProperty("Visible", "1", 0);
        const int arrowWidth = arrow->GetInt("Width");
        const int arrowHeight = arrow->GetInt("Height");
        // The arrow's tip relative to its centre, with y counted upwards. PointerX 10 on an arrow
        // 64 wide gives px = -22.
        const double px = arrow->GetInt("PointerX") - arrowWidth / 2;
        const double py = arrowHeight / 2 - arrow->GetInt("PointerY");
        const bool left = tx < kScreenWidth / 2;
        const bool upper = ty < kScreenHeight / 2;
        // One angle for each quarter of the screen: the cosine is negative on the left half, the
        // sine negative in the lower half, and their sizes stay near 0.866 and 0.5.
        const int rotation = left ? (upper ? -210 : 210) : (upper ? 30 : -30);
        const double theta = rotation * std::numbers::pi / 180.0;
        const double c = std::cos(theta);
        const double n = std::sin(theta);
        // So side is about 173 and lift about 75 in every quarter, and the frame goes towards the
        // middle of the screen: for a target centred at (200, 100) its corner lands near (373,
        // 175).
        const double side = 200.0 * std::abs(c);
        const double lift = 150.0 * std::abs(n);
        places[placeCount][0] = Truncate(left ? tx + side : tx - frameWidth - side);
        places[placeCount][1] = Truncate(upper ? ty + lift : ty - frameHeight - lift);
        ++placeCount;
        SetWhole(arrow, "Rotate", rotation);
        // Swings between -4 and -2, which keeps the tip 40 to 80 pixels from the target's centre,
        // on the frame's side; one swing takes about 6.3 game seconds.
        const double s = std::sin(hxGameTime()) - 3.0;
        // x and y are the arrow's centre: the wanted tip position less the tip's offset turned by
        // theta. The signs differ for y because the screen counts it downwards.
        const double x = tx + 20.0 * c * s - (c * px - n * py);
        const double y = ty - 20.0 * n * s + (n * px + c * py);
        SetNumber(arrow, "Left", x - arrowWidth / 2);
        SetNumber(arrow, "Top", y - arrowHeight / 2);
    }
    if (frame == nullptr || Find(m_TargetName1) == nullptr)
        return;
    // The usual place first; then, should it cover a target or the HUD's
    // bar (the task line, the list, the inventory), the other side of the
    // line between two places, then each place beside a single target.
    std::vector<std::pair<int, int>> candidates;
    if (placeCount == 1) {
        candidates.emplace_back(static_cast<int>(places[0][0]), static_cast<int>(places[0][1]));
    } else if (placeCount == 2) {
        const double mx = Truncate((places[0][0] + places[1][0]) * 0.5);
        const double my = Truncate((places[0][1] + places[1][1]) * 0.5);
        double dx = places[1][0] - places[0][0];
        double dy = places[1][1] - places[0][1];
        const double length = std::sqrt(dx * dx + dy * dy);
        // Coinciding places have no direction; dx and dy then stay 0 and both side candidates fall
        // on the midpoint, without a division by zero.
        if (length > 0.0001) {
            dx /= length;
            dy /= length;
        }
        // 300 pixels from the midpoint, square to the line between the places. For (100, 100) and
        // (500, 100) the two are (300, 400) and (300, -200), before the clamp below.
        candidates.emplace_back(Truncate(mx - dy * 300.0), Truncate(my + dx * 300.0));
        candidates.emplace_back(Truncate(mx + dy * 300.0), Truncate(my - dx * 300.0));
        for (int k = 0; k < 2; ++k)
            candidates.emplace_back(static_cast<int>(places[k][0]), static_cast<int>(places[k][1]));
    } else {
        candidates.emplace_back(0, 0);
    }
    for (std::pair<int, int>& place : candidates) {
        // The upper bound is applied last, so a frame wider than the screen gets a negative Left.
        // Clamping comes before the overlap test because it can push a place onto a target.
        place.first = std::min(std::max(place.first, 0), kScreenWidth - frameWidth);
        place.second = std::min(std::max(place.second, 0), kScreenHeight - frameHeight);
    }
    std::vector<hxWidget*> clearOf;
    for (const std::string* name : targets)
        if (hxWidget* target = Find(*name))
            clearOf.push_back(target);
    const size_t targetCount = clearOf.size();
    if (hxWidget* bar = Find(kHudBar))
        clearOf.push_back(bar);
    const auto covers = [&](const std::pair<int, int>& place, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            hxWidget* widget = clearOf[i];
            const int left = widget->GetInt("Left");
            const int top = widget->GetInt("Top");
            if (place.first < left + widget->GetInt("Width") && left < place.first + frameWidth &&
                place.second < top + widget->GetInt("Height") && top < place.second + frameHeight)
                return true;
        }
        return false;
    };
    std::pair<int, int> chosen = candidates.front();
    bool found = false;
    // The first round wants the targets and the bar clear; the second gives up the bar. If every
    // place still covers a target, the first candidate stands.
    for (const size_t count : {clearOf.size(), targetCount}) {
        for (const std::pair<int, int>& place : candidates) {
            if (!covers(place, count)) {
                chosen = place;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    const int d = chosen.first;
    const int e = chosen.second;
    SetWhole(frame, "Left", d);
    SetWhole(frame, "Top", e);
    if (hxWidget* label = Find("tut_text")) {
        SetWhole(label, "Left", Truncate(d + m_fTextOffsetX));
        SetWhole(label, "Top", Truncate(e + m_fTextOffsetY));
    }
    if (hxWidget* skip = Find("tut_skip")) {
        SetWhole(skip, "Left", Truncate(d + m_fSkipOffsetX));
        SetWhole(skip, "Top", Truncate(e + m_fSkipOffsetY));
    }
}

void TTutorialWindow::Save(TiXmlElement* parent)
{
    if (parent == nullptr)
        return;
    // Load reads the first such element, so one left from an earlier save would win over the new
    // one.
    while (TiXmlElement* old = parent->FirstChildElement("TutorialWindow"))
        parent->RemoveChild(old);
    TiXmlElement element("TutorialWindow");
    element.SetAttribute("version", 1);
    element.SetAttribute("m_bOpened", m_bOpened ? 1 : 0);
    element.SetAttribute("m_bDisabled", m_bDisabled ? 1 : 0);
    element.SetAttribute("m_bTutorialVisible", m_bTutorialVisible ? 1 : 0);
    parent->InsertEndChild(element);
}

void TTutorialWindow::Load(TiXmlElement* parent)
{
    const TiXmlElement* element = parent != nullptr ? parent->FirstChildElement("TutorialWindow") : nullptr;
    if (element == nullptr)
        return;
    // An attribute that is absent or not a number leaves its flag alone. Only flags come back: the
    // text, the targets and the callback are not saved.
    int flag = 0;
    if (element->QueryIntAttribute("m_bOpened", &flag) == TIXML_SUCCESS)
        m_bOpened = flag != 0;
    if (element->QueryIntAttribute("m_bDisabled", &flag) == TIXML_SUCCESS)
        m_bDisabled = flag != 0;
    if (element->QueryIntAttribute("m_bTutorialVisible", &flag) == TIXML_SUCCESS)
        m_bTutorialVisible = flag != 0;
}
