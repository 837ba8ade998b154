/*
 * Shows a one-line hint and a found item in two overlay windows, keeping their state in the
 * objects and writing it out to widgets. For the hint, ShowText records the text and its start
 * time, ApplyVisibility copies text and visibility to the widgets, and UpdateFrame or a press
 * through Update leads to Close. For the found item, Show stores the callback and opens the page,
 * Update fades it in over several frames, and OnOk unloads it, runs the callback and opens the
 * inventory. In both windows a start time of 0 means there is nothing left to time.
 */
#include "gameplay/HintWindow.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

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
#include "platform/system/Trace.h"

namespace {

constexpr const char* kTutorialBack = "TutorialBackCallback";
constexpr const char* kHintMapClick = "OnHintMapClick";
constexpr const char* kFoundOk = "SOF_OK";
// Game seconds, compared with HintBoxTime.
constexpr double kPressGuardSeconds = 0.1;
// Clock seconds. THOFoundWindow::Update multiplies by 2.0, the inverse of this value, so the two
// must change together.
constexpr double kFoundFadeSeconds = 0.5;

class TNothing : public ThxFunctorBase {
public:
    void Call(hxWidgetEvent*) override {}
};

hxWidget* Find(const char* name)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name) : nullptr;
}

hxAnimationContainer* Anim(const char* name)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(name) : nullptr;
}

void PlaySound(const char* name)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound(name, false);
}

bool LoadOverlay(const char* path)
{
    if (g_pLayoutManager == nullptr || !g_pLayoutManager->LoadLayout(path, false))
        return false;
    hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(path), "Layer", "12", 0);
    return true;
}

} // namespace

// --- Hint window ------------------------------------------------------------------

THintWindow::THintWindow()
{
    hxRegisterCallback::Register(kTutorialBack, std::make_unique<TNothing>());
    hxRegisterCallback::Register(kHintMapClick, std::make_unique<TNothing>());
}

THintWindow::~THintWindow()
{
    hxRegisterCallback::Unregister(kTutorialBack);
    hxRegisterCallback::Unregister(kHintMapClick);
}

// Freshly loaded widgets carry the visibility of their layout file, so the state held in memory is
// put over it.
void THintWindow::LoadLayout()
{
    (void)LoadOverlay(kLayout);
    ApplyVisibility();
}

void THintWindow::ShowText(const std::string& text, const std::string& color, double shownFor)
{
    if (hxWidget* label = Find("hint_text"))
        label->SetProperty("AnimColor", color.c_str(), 0);
    if (!text.empty()) {
        // Testers and headless runs follow the remarks on the debug output.
        Platform::WriteDebugOutput("hint window: " + text + " (" + color + ")\n");
        bHintBoxVisible = true;
        HintBoxText = text;
        // 0 means no text pending; a text shown again soon after the clock
        // started was shown before it, and keeps only its time left.
        HintBoxTime = hxGameTime() - shownFor;
        // At game time 4 with shownFor 4 the difference is exactly 0, which would read as nothing
        // pending and the text would never time out. A millisecond below 0 keeps it pending.
        if (HintBoxTime == 0.0)
            HintBoxTime = -1e-3;
    } else {
        bHintBoxVisible = false;
    }
    // A closing still running from the previous text would end in OnCloseAnimationEnd and clear
    // the visible flag of the new one.
    if (g_pAnimationManager != nullptr) {
        if (hxAnimationContainer* closing = g_pAnimationManager->Find(kAnimTopB))
            closing->Stop();
    }
    if (hxAnimationContainer* opening = Anim(kAnimTop)) {
        // The opening runs on the clock time, so it moves even while game time is paused; the time
        // the text stays up still counts game time.
        opening->UseRealClock();
        opening->Play(nullptr, false);
    }
    ApplyVisibility();
}

void THintWindow::ApplyVisibility()
{
    const char* visible = bHintBoxVisible ? "1" : "0";
    if (hxWidget* label = Find("hint_text")) {
        label->SetProperty("Visible", visible, 0);
        if (bHintBoxVisible)
            label->SetProperty("Text", HintBoxText.c_str(), 0);
    }
    if (hxWidget* box = Find("hint_top"))
        box->SetProperty("Visible", visible, 0);
}

void THintWindow::UpdateFrame()
{
    if (hxIsEditorMode())
        return;
    if (HintBoxTime != 0.0 && hxGameTime() > HintBoxTime + kShowSeconds)
        Close();
    if (HintBoxTime == 0.0 && bHintBoxVisible) {
        bHintBoxVisible = false;
        ApplyVisibility();
    }
}

void THintWindow::Update()
{
    // The press that brings up a text is too early to close it as well. A text shown again with
    // shownFor above 0.1 can be closed at once.
    if (HintBoxTime != 0.0 && hxGameTime() > HintBoxTime + kPressGuardSeconds)
        Close();
}

void THintWindow::Close()
{
    // Zeroed before the animation starts, so that neither a further press nor the time limit
    // closes the same text twice. HintBoxText stays, but GetShowTime already returns 0.
    HintBoxTime = 0.0;
    hxAnimationContainer* closing = Anim(kAnimTopB);
    if (closing != nullptr)
        closing->Play(hxMakeFunctor(this, &THintWindow::OnCloseAnimationEnd), false);
    else
        OnCloseAnimationEnd(nullptr);
}

void THintWindow::Clear()
{
    if (g_pAnimationManager != nullptr)
        for (const char* name : {kAnimTop, kAnimTopB})
            if (hxAnimationContainer* animation = g_pAnimationManager->Find(name))
                animation->Stop();
    bHintBoxVisible = false;
    HintBoxText.clear();
    HintBoxTime = 0.0;
    ApplyVisibility();
}

void THintWindow::OnCloseAnimationEnd(hxWidgetEvent*)
{
    bHintBoxVisible = false;
}

void THintWindow::Save(TiXmlElement* parent)
{
    // Only what a load reads back: a loaded game shows the box as it is in
    // memory, so its text, time and animations are not kept. Saves that
    // hold them still load.
    if (parent == nullptr)
        return;
    TiXmlElement element("HintWindow");
    element.SetAttribute("version", 1);
    parent->InsertEndChild(element);
}

void THintWindow::Load(TiXmlElement* parent)
{
    const TiXmlElement* element = parent != nullptr ? parent->FirstChildElement("HintWindow") : nullptr;
    if (element == nullptr)
        return;
    ApplyVisibility();
}

// --- Found window ------------------------------------------------------------------

THOFoundWindow::THOFoundWindow()
{
    hxRegisterCallback::Register(kFoundOk, hxMakeFunctor(this, &THOFoundWindow::OnOk));
}

// The registered handler is bound to this object, so it has to be removed before the object goes.
THOFoundWindow::~THOFoundWindow()
{
    hxRegisterCallback::Unregister(kFoundOk);
}

void THOFoundWindow::Show(const std::vector<Item>& items, std::unique_ptr<ThxFunctorBase> onClose)
{
    m_pOnClose = std::move(onClose);
    // A box that cannot be shown has no OK to wait for: the end goes on
    // as after its OK.
    if (!hxOpenPage(kLayout, false, "12", {}, {"sof_ok"})) {
        OnOk(nullptr);
        return;
    }
    m_fShowTime = hxClockTime();
    PlaySound("SE_HOFound");
    hxWidget* place = Find("sof_item1");
    if (items.empty()) {
        if (place != nullptr)
            place->SetProperty("Visible", "0", 0);
    } else {
        const Item& item = items.front();
        hxWidget* picture = Find(item.first.c_str());
        if (picture == nullptr) {
            if (TAppServices* app = TAppServices::Get()) {
                // An item's widget may not exist yet; the inventory is asked for it and the lookup
                // repeated. If that also finds nothing, the picture and text places keep what the
                // layout gave them.
                app->Inventory().EnsureItemWidget(item.first);
                picture = Find(item.first.c_str());
            }
        }
        if (picture != nullptr) {
            std::string image;
            picture->GetProperty("Image", image);
            if (place != nullptr) {
                place->SetProperty("Visible", "1", 0);
                place->SetProperty("Image", image.c_str(), 0);
            }
            if (hxWidget* text = Find("sof_item_text"))
                text->SetProperty("Text", item.second.c_str(), 0);
        }
    }
    m_bVisible = true;
    // Applies the first fade step now, so the page starts near transparent instead of appearing
    // whole until the next frame's Update.
    Update();
}

void THOFoundWindow::Update()
{
    if (m_fShowTime == 0.0 || g_pLayoutManager == nullptr)
        return;
    hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(kLayout);
    if (set == nullptr)
        return;
    const double now = hxClockTime();
    if (now < m_fShowTime + kFoundFadeSeconds) {
        double a = (now - m_fShowTime) * 2.0;
        // A clock reading before the start would make the alpha negative, and a negative number
        // prints as more than two hex digits.
        if (a < 0.0)
            a = 0.0;
        char color[16];
        // Alpha goes in the top two digits: 0.25 s after the start a is 0.5, 127 after truncation,
        // giving 0x7fFFFFFF.
        std::snprintf(color, sizeof(color), "0x%02xFFFFFF", static_cast<unsigned>(static_cast<int>(a * 255.0)));
        hxSetLayoutSetProperty(set, "AnimColor", color, 0);
    } else {
        hxSetLayoutSetProperty(set, "AnimColor", "0xFFFFFFFF", 0);
        m_fShowTime = 0.0;
    }
}

void THOFoundWindow::OnOk(hxWidgetEvent*)
{
    // The flag and the layout are settled before the callback runs, so a Show called from it is
    // not undone here.
    m_bVisible = false;
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(kLayout);
    // Taken out first: the callback may show the window again.
    std::unique_ptr<ThxFunctorBase> onClose = std::move(m_pOnClose);
    if (onClose)
        onClose->Call(nullptr);
    if (TAppServices* app = TAppServices::Get())
        app->Inventory().OpenInventory();
}
