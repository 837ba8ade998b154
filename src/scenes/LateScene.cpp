/*
 * Replaces the base scene's lookup of open ways with fixed routes for the work query, the
 * reachability walk and the hint. Each list of scene ids is passed on by reference, and that
 * shared list stops the recursion.
 */
#include "scenes/LateScene.h"

#include <algorithm>
#include <optional>

#include "game/GameApp.h"
#include "game/GameState.h"

namespace {

constexpr TGameState kStart = 9;
constexpr TGameState kShop = 27;

} // namespace

bool TLateScene::HasSomethingToDo(std::vector<int>& visited, int flags)
{
    if (std::find(visited.begin(), visited.end(), SceneId()) != visited.end())
        return false;
    // Listed before any neighbour is asked, so one that asks back gets false instead of recursing
    // forever.
    visited.push_back(SceneId());
    if (HasOwnWork())
        return true;
    // Bit 2 allows asking neighbours: flags 1 stops here, 3 goes on.
    if ((flags & 2) == 0)
        return false;
    TGameScreen* screen = App().GetSceneOfState(kShop);
    THiddenObjectGame* shop = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    return shop != nullptr && shop->HasSomethingToDo(visited, flags);
}

void TLateScene::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kStart});
}

bool TLateScene::MakeHintSteps()
{
    // The frame's pattern without ways on: the only neighbour asked, scene
    // 11, has no exit here, so its last step follows this scene's own.
    if (HintComplexItem())
        return true;
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    // An empty result means undecided, also after a finished close-up was closed, so the next step
    // runs.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}
