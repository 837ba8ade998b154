/*
 * Turns the enter and leave events of map icons into short scale animations built in code. The
 * constructor ties callback names to the handlers, and an enter or leave handler hands the event's
 * sender on to PlayIconScale. That plays a new container over the icon, whose finish arrives in
 * OnIconAnimationDone and unloads it. The counter and the pointer to the newest container are the
 * state shared between these steps.
 */
#include "gameplay/Map.h"

#include <memory>
#include <string>

#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/MenuLocal.h"

namespace {

constexpr MenuLocal::CallbackEntry<TMap> kCallbacks[] = {
    {"map_icon_mouse_enter", &TMap::OnIconMouseEnter},
    {"map_icon_mouse_leave", &TMap::OnIconMouseLeave},
    {"map_icon_mouse_up", &TMap::OnNothing},
    {"map_close_button_mouse_enter", &TMap::OnNothing},
    {"map_close_button_mouse_leave", &TMap::OnCloseButtonMouseLeave},
};

constexpr int kScaleProperty = 3;  // float
constexpr int kHoverFrames = 10;

} // namespace

TMap::TMap()
{
    MenuLocal::RegisterCallbacks(this, kCallbacks);
}

TMap::~TMap()
{
    // The registered functors hold this object's address, so their names must be gone before it
    // is.
    MenuLocal::UnregisterCallbacks(kCallbacks);
}

void TMap::OnIconMouseEnter(hxWidgetEvent* event)
{
    if (event != nullptr)
        PlayIconGrow(event->sender);
}

void TMap::OnIconMouseLeave(hxWidgetEvent* event)
{
    if (event != nullptr)
        PlayIconShrink(event->sender);
}

void TMap::OnCloseButtonMouseLeave(hxWidgetEvent*)
{
    if (TAppServices* app = TAppServices::Get())
        app->Cursor().SetKind(1);
}

void TMap::PlayIconGrow(hxWidget* widget)
{
    PlayIconScale(widget, "0.95", "1.0");
}

void TMap::PlayIconShrink(hxWidget* widget)
{
    PlayIconScale(widget, "1.0", "0.95");
}

void TMap::PlayIconScale(hxWidget* widget, const char* from, const char* to)
{
    if (widget == nullptr || g_pAnimationManager == nullptr)
        return;
    // Counted before the name is made, so the first container is "1". A fresh name for each hover
    // gives a leave that overlaps an enter its own container.
    ++m_iIconAnimationCounter;
    const std::string name = std::to_string(m_iIconAnimationCounter);
    hxAnimationContainer* animation = g_pAnimationManager->CreateAnimation(name.c_str());
    m_pIconAnimation = animation;
    if (animation == nullptr)
        return;
    const std::string widgetName = widget->GetName();
    animation->AddKey("Scale", widgetName.c_str(), kScaleProperty, hxController_Linear, 0, from);
    animation->AddKey("Scale", widgetName.c_str(), kScaleProperty, hxController_Linear, kHoverFrames, to);
    animation->PlayRange(0, kHoverFrames, false, hxMakeFunctor(this, &TMap::OnIconAnimationDone));
}

void TMap::OnIconAnimationDone(hxWidgetEvent* event)
{
    if (event == nullptr || event->animation == nullptr || g_pAnimationManager == nullptr)
        return;
    // With containers 1 and 2 overlapping, the end of 1 leaves the pointer on 2; either way the
    // finished one is unloaded.
    if (event->animation == m_pIconAnimation)
        m_pIconAnimation = nullptr;
    g_pAnimationManager->Unload(event->animation);
}
