/*
 * Shows tasks either as a list or as a banner and takes them away again after a time, at a press
 * or at once. ShowNewTask loads the layout afresh, fills its texts and notes the opening time;
 * Update and AutoClose compare that time with the game clock and call Close. Close only starts the
 * closing animations, and their finish runs OnClosed, which unloads both layouts. A new window
 * must therefore stop any running close before it loads.
 */
#include "gameplay/TaskWindow.h"

#include <memory>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "platform/system/GameClock.h"

namespace {

constexpr const char* kBack = "OnTaskBackClick";
constexpr const char* kOpen[] = {"screen\\dlg_tasks\\tasks_open.xml", "screen\\dlg_tasks\\tasks_open_b2.xml",
                                 "screen\\dlg_tasks\\tasks_open_b3.xml"};
constexpr const char* kClose[] = {"screen\\dlg_tasks\\tasks_close.xml", "screen\\dlg_tasks\\tasks_close_b2.xml",
                                  "screen\\dlg_tasks\\tasks_close_b3.xml"};
constexpr const char* kBannerOpen = "screen\\dlg_tasks\\newtask_open.xml";
constexpr const char* kBannerClose = "screen\\dlg_tasks\\newtask_close.xml";

hxWidget* Find(const char* name)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name) : nullptr;
}

hxAnimationContainer* Anim(const char* name)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(name) : nullptr;
}

void Stop(const char* name)
{
    if (g_pAnimationManager != nullptr)
        if (hxAnimationContainer* animation = g_pAnimationManager->Find(name))
            animation->Stop();
}

void PlaySound(const char* name)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound(name, false);
}

// Only where a new window is loaded: a close still running would unload it
// at its end, while a window that is not replaced must still close.
void StopCloses()
{
    for (const char* name : kClose)
        Stop(name);
    Stop(kBannerClose);
}

// Unloaded first: a layout loaded again over itself keeps its moved
// widgets.
void LoadFresh(const char* path)
{
    // The layer is set only after a successful load, as the layout set belongs to the layout just
    // loaded.
    if (g_pLayoutManager == nullptr)
        return;
    g_pLayoutManager->UnloadLayout(path);
    if (g_pLayoutManager->LoadLayout(path, true))
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(path), "Layer", "12", 0);
}

// The widget must not be null. The offset is added to the current position, so a second move
// without a fresh load would add up: Left 100 moved twice by 20 ends at 140.
void Move(hxWidget* widget, float dx, float dy)
{
    widget->SetProperty("Left", std::to_string(widget->GetFloat("Left") + dx).c_str(), 0);
    widget->SetProperty("Top", std::to_string(widget->GetFloat("Top") + dy).c_str(), 0);
}

} // namespace

TTaskWindow::TTaskWindow()
{
    // The back button runs OnClosed directly, so it unloads the window without a closing
    // animation.
    hxRegisterCallback::Register(kBack, std::make_unique<ThxFunctor<TTaskWindow>>(this, &TTaskWindow::OnClosed));
    // Both forms are left by their back, which the press runs.
    hxLayoutWays::Set(kListLayout, hxWays{{"tasks_back"}, {}, {}, {}, "12"}, this);
    hxLayoutWays::Set(kBannerLayout, hxWays{{"newtask_back"}, {}, {}, {}, "12"}, this);
}

TTaskWindow::~TTaskWindow()
{
    hxLayoutWays::Remove(kListLayout, this);
    hxLayoutWays::Remove(kBannerLayout, this);
    hxRegisterCallback::Unregister(kBack);
}

void TTaskWindow::ShowNewTask(const std::vector<std::string>& tasks, bool showAll, float dx, float dy,
                              double shownFor)
{
    if (tasks.empty())
        return;
    if (showAll) {
        StopCloses();
        m_iShownCount = static_cast<int>(tasks.size());
        m_bOpen = true;
        m_sShownText = tasks.back();
        m_fOpenTime = hxGameTime();
        LoadFresh(kListLayout);
        const char* texts[] = {"tasks_Text", "tasks_Text2", "tasks_Text3"};
        // Tasks past the third get no text, and a text widget the layout lacks is skipped.
        for (size_t i = 0; i < 3 && i < tasks.size(); ++i)
            if (hxWidget* widget = Find(texts[i]))
                widget->SetProperty("Text", tasks[i].c_str(), 0);
        // The list shown before may have had another number of tasks and so another opening
        // animation; all three are stopped before one is chosen.
        for (const char* name : kOpen)
            Stop(name);
        // More than three show the first three, in the frame the close uses.
        const int opening = m_iShownCount < 3 ? m_iShownCount : 3;
        // Five tasks give opening 3 and so the last entry of kOpen; the early return on an empty
        // list keeps the index from going below 0.
        if (hxAnimationContainer* animation = Anim(kOpen[opening - 1]))
            animation->Play(nullptr, false);
        PlaySound("SE_menu_newtask");
        return;
    }

    // Only the banner depends on this option bit. Without it the call changes nothing, and a
    // window already open stays as it is.
    if ((TAppServices::GetDifficultyOptions() & 0x20) == 0)
        return;
    m_iShownCount = 1;
    m_sShownText = tasks.back();
    if (m_sShownText.empty()) {
        m_bOpen = false;
    } else {
        // The opening time is set back by the time already shown: at game time 2 with shownFor 7
        // it becomes -5, and the 10 s limit falls at 5, 3 s from now. At game time 4 with shownFor
        // 4 it would be exactly 0, so it is moved to -0.001.
        m_bOpen = true;
        // 0 means no close pending: a banner shown again soon after the
        // clock started keeps its time left all the same.
        m_fOpenTime = hxGameTime() - shownFor;
        if (m_fOpenTime == 0.0)
            m_fOpenTime = -1e-3;
        StopCloses();
        LoadFresh(kBannerLayout);
        if (hxWidget* text = Find("newtask_Text1")) {
            text->SetProperty("Text", m_sShownText.c_str(), 0);
            Move(text, dx, dy);
        }
        for (const char* name : {"newtask_label", "newtask_back"})
            if (hxWidget* widget = Find(name))
                Move(widget, dx, dy);
        PlaySound("SE_menu_newtask");
    }
    if (hxAnimationContainer* animation = Anim(kBannerOpen))
        animation->Play(nullptr, false);
}

void TTaskWindow::Close()
{
    // After the back button m_fOpenTime is still set, so Update may yet call here; this test ends
    // such a call.
    if (!m_bOpen)
        return;
    // Picks the closing that matches the opening: 1 task gives index 0, 2 give 1, and 3 or more
    // give 2.
    const int index = m_iShownCount <= 1 ? 0 : (m_iShownCount == 2 ? 1 : 2);
    // Both closings are started, whichever form is shown, and the finish of either unloads both
    // layouts.
    if (hxAnimationContainer* animation = Anim(kClose[index]))
        animation->Play(std::make_unique<ThxFunctor<TTaskWindow>>(this, &TTaskWindow::OnClosed), false);
    if (hxAnimationContainer* animation = Anim(kBannerClose))
        animation->Play(std::make_unique<ThxFunctor<TTaskWindow>>(this, &TTaskWindow::OnClosed), false);
    // Cleared while the animation still runs, so IsOpen is already false and a further press or
    // frame does not start the closing again.
    m_bOpen = false;
    m_fOpenTime = 0.0;
}

void TTaskWindow::Clear()
{
    // Stopped first, so that no earlier close reaches its end later and unloads a window opened
    // meanwhile.
    StopCloses();
    m_bOpen = false;
    m_fOpenTime = 0.0;
    OnClosed(nullptr);
}

void TTaskWindow::AutoClose()
{
    // A press in the first second is ignored: opened at 20, the window stays at 20.5 and closes at
    // 21.5. A banner shown with shownFor above 1 can be pressed away at once.
    if (m_fOpenTime != 0.0 && hxGameTime() > m_fOpenTime + 1.0)
        Close();
}

void TTaskWindow::Update()
{
    // In the editor the window has no time limit.
    if (!hxIsEditorMode() && m_fOpenTime != 0.0 && hxGameTime() > m_fOpenTime + kShowSeconds)
        Close();
}

void TTaskWindow::OnClosed(hxWidgetEvent*)
{
    // Also called with a null event by Clear, so the event must stay unused.
    m_bOpen = false;
    if (g_pLayoutManager != nullptr) {
        g_pLayoutManager->UnloadLayout(kListLayout);
        g_pLayoutManager->UnloadLayout(kBannerLayout);
    }
}
