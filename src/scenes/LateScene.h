#pragma once

// What the late scenes 18 to 24 share beyond the frame: the work of their
// own (the cart scenes' close-up 2; the views have none), then scene 11
// asked as the only neighbour; the walk going on from the start; and a
// hint that points at their own work, else closes the open close-up before
// scene 11's fallback. Main thread.

#include <vector>

#include "scenes/Scene.h"

class TLateScene : public TScene {
public:
    using TScene::TScene;

    bool HasSomethingToDo(std::vector<int>& visited, int flags) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

protected:
    bool MakeHintSteps() override;
};
