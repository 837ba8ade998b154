/*
 * Keeps one maker per scene state in a fixed table, indexed by the state's distance from
 * kFirstSceneState. IsSceneState is tested before each indexing, so a state out of range never
 * touches the array.
 */
#include "game/SceneFactory.h"

#include <array>

#include "game/GameScreen.h"

namespace {

std::array<TSceneMaker, kSceneCount>& Makers()
{
    // Built on first use, with every maker null.
    static std::array<TSceneMaker, kSceneCount> makers{};
    return makers;
}

} // namespace

void RegisterSceneClass(TGameState state, TSceneMaker maker)
{
    if (IsSceneState(state))
        Makers()[static_cast<size_t>(state - kFirstSceneState)] = maker;
}

void ClearSceneClasses()
{
    Makers().fill(nullptr);
}

bool HasSceneClass(TGameState state)
{
    return IsSceneState(state) && Makers()[static_cast<size_t>(state - kFirstSceneState)] != nullptr;
}

std::unique_ptr<TGameScreen> CreateSceneObject(TGameState state)
{
    const TSceneMaker maker = IsSceneState(state) ? Makers()[static_cast<size_t>(state - kFirstSceneState)] : nullptr;
    return maker != nullptr ? maker() : nullptr;
}
