#pragma once

// What the late scenes 18 to 24 share beyond the frame: no work of their
// own (only scene 11 is asked), the walk going on from the start, and a
// hint that closes the open close-up before scene 11's fallback. Main
// thread.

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
