/*
 * Supplies the behaviour a screen inherits when it overrides nothing: mouse presses return false,
 * queries give null, zero or an empty slot, and the hooks do nothing. Leave is the one default
 * with work to do, and it relies on the derived screen for the saving.
 */
#include "game/GameScreen.h"

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameApp.h"

bool TGameScreen::OnMouseDown(int, int, int, int)
{
    return false;
}

bool TGameScreen::OnMouseUp(int, int, int, int)
{
    return false;
}

void TGameScreen::OnMouseMove(int, int) {}

THiddenObjectGame* TGameScreen::GetHiddenObjectGame()
{
    return nullptr;
}

void TGameScreen::Leave()
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->StopAllLooping();
    // Runs the derived screen's version, as the base declares it pure virtual, and comes before
    // StopAll so the save precedes that stop.
    SaveScreenState();
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->StopAll();
    // Particle presets come with the effect widgets; none is loaded yet.
}

void TGameScreen::GoBack() {}

bool TGameScreen::IsSubScreen()
{
    return false;
}

void TGameScreen::OnFadeInFinished(int) {}

int TGameScreen::GetScreenId()
{
    return 0;
}

void TGameScreen::MakeHint() {}

void TGameScreen::SpareHook15(int) {}

void TGameScreen::DrawScreenOverlay(Glim::Graphics*) {}

void TGameScreen::DebugKeyAction() {}

int TGameScreen::GetChronoEffectMode()
{
    return 0;
}

TMemberSlot TGameScreen::FindMember(std::string_view)
{
    return {};
}
