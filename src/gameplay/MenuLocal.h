#pragma once

// Internal to src/gameplay: the lookups the in-game menu's sources (menu,
// journal and guide pages, map page, map icons) share, and their tables of
// named callbacks. Main thread. Before the engine starts and after it ends
// every lookup finds nothing and every action does nothing.

#include <memory>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/Inventory.h"

namespace MenuLocal {

inline hxWidget* Find(const char* name)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name) : nullptr;
}

// The animation, loaded from its file when not yet known.
inline hxAnimationContainer* Anim(const char* name)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(name) : nullptr;
}

// The current screen's scene object, when the current screen is a scene.
inline THiddenObjectGame* CurrentScene()
{
    TAppServices* app = TAppServices::Get();
    TGameScreen* screen = app != nullptr ? app->GetCurrentScreen() : nullptr;
    return screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
}

// The inventory bar opens again when the player pinned it open.
inline void ReopenPinnedBar()
{
    TAppServices* app = TAppServices::Get();
    TInventory* inventory = app != nullptr ? &app->Inventory() : nullptr;
    if (inventory != nullptr && inventory->IsLocked())
        inventory->OpenInventory();
}

// Plays the sound effect once; `restart` stops it first, so that a second
// page turn starts it again.
inline void PlaySound(const char* name, bool restart = false)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr || app->SoundEffects() == nullptr)
        return;
    if (restart)
        app->SoundEffects()->StopSound(name);
    app->SoundEffects()->PlaySound(name, false);
}

// A callback name and the member of `Owner` it runs.
template <class Owner>
struct CallbackEntry {
    const char* name;
    void (Owner::*handler)(hxWidgetEvent*);
};

template <class Owner, size_t N>
void RegisterCallbacks(Owner* owner, const CallbackEntry<Owner> (&table)[N])
{
    for (const CallbackEntry<Owner>& entry : table)
        hxRegisterCallback::Register(entry.name, std::make_unique<ThxFunctor<Owner>>(owner, entry.handler));
}

template <class Owner, size_t N>
void UnregisterCallbacks(const CallbackEntry<Owner> (&table)[N])
{
    for (const CallbackEntry<Owner>& entry : table)
        hxRegisterCallback::Unregister(entry.name);
}

} // namespace MenuLocal
