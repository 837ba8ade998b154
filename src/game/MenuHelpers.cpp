/*
 * Gives menu code null-tolerant access to layouts, widgets and sound effects: with no layout
 * manager, application or sound manager, a call does nothing or returns false or null. The layout
 * functions work through g_pLayoutManager. The sound functions first look at the shared
 * g_SoundRecorder, which takes the call in place of the sound manager while it is set.
 */
#include "game/MenuHelpers.h"

#include <cstdio>

#include "audio/SoundEffectManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "platform/system/GameClock.h"

namespace Game {

namespace {

SoundRecorder g_SoundRecorder;

} // namespace

bool LoadDialogLayout(const char* path)
{
    if (g_pLayoutManager == nullptr || !g_pLayoutManager->LoadLayout(path, true))
        return false;
    hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(path), "Layer", "12", 0);
    return true;
}

bool IsLayoutLoaded(const char* path)
{
    return g_pLayoutManager != nullptr && g_pLayoutManager->GetLayoutSet(path) != nullptr;
}

void UnloadLayout(const char* path)
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(path);
}

hxWidget* FindWidget(const char* name)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name) : nullptr;
}

void SetWidgetProperty(const char* name, const char* property, const char* text, int flags)
{
    if (hxWidget* widget = FindWidget(name))
        widget->SetProperty(property, text, flags);
}

void UpdateLayoutFade(float& fadeStart, const char* layout, float duration)
{
    if (fadeStart == 0.0f || !IsLayoutLoaded(layout))
        return;
    const float t = static_cast<float>(hxGameTime());
    hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout);
    if (t < fadeStart + duration) {
        // Runs from 0 at the start to just under 1. With start 10, duration 0.5 and t 10.25 it is
        // 0.5, so 127.5 is cut to 127 and the colour reads "0x7fFFFFFF".
        float alpha = (t - fadeStart) / duration;
        // A start later than the current game time gives a negative value, which must not reach
        // the unsigned cast below.
        if (alpha < 0.0f)
            alpha = 0.0f;
        char color[16];
        std::snprintf(color, sizeof color, "0x%02xFFFFFF", static_cast<unsigned>(alpha * 255.0f) & 0xFFu);
        hxSetLayoutSetProperty(set, "AnimColor", color, 0);
        return;
    }
    hxSetLayoutSetProperty(set, "AnimColor", "0xFFFFFFFF", 0);
    fadeStart = 0.0f;
}

void PlaySoundEffect(std::string_view name)
{
    if (g_SoundRecorder) {
        g_SoundRecorder(name, true);
        return;
    }
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->PlaySound(name, false);
}

void StopSoundEffect(std::string_view name)
{
    if (g_SoundRecorder) {
        g_SoundRecorder(name, false);
        return;
    }
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->StopSound(name);
}

void PlayLoopingSoundEffect(std::string_view name, int category)
{
    if (g_SoundRecorder) {
        // The joined string lives only for this call, so a recorder that keeps the name has to
        // copy it.
        g_SoundRecorder("loop " + std::string(name), true);
        return;
    }
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->m_pSoundEffects) {
        app->m_pSoundEffects->SetCategory(name, category);
        app->m_pSoundEffects->PlaySound(name, true);
    }
}

void SetSoundRecorder(SoundRecorder recorder)
{
    // An empty function tests false in the sound functions, so passing one turns real playback
    // back on.
    g_SoundRecorder = std::move(recorder);
}

} // namespace Game
