#include "scenes/LateScene.h"

#include <algorithm>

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
    visited.push_back(SceneId());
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
    // Nothing here is pointed at: an open composite or a lying shard, else
    // the open close-up closed, then a composite to finish or scene 11.
    if (HintComplexItem())
        return true;
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    (void)HintOpenCloseUp();
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}
