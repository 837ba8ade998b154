#pragma once

// The body of the four late scenes that hold only their views (19, 20, 22
// and 23): two or three close-ups to open and close and the way back;
// nothing is picked up, used or said. Each scene is a class of its own
// that differs only by its row. Main thread.

#include <array>

#include "scenes/LateScene.h"

struct TLateViewRow {
    TSceneInfo info;
    std::array<TCloseUp, 3> closeUps;
    size_t closeUpCount;  // 2 or 3
    // Scene 20 also lists a fourth close-up entry and the cart targets,
    // which answer nothing.
    bool deadCartTargets;
    std::array<TExitRow, 1> exits;  // "Target_Back" and its state
    std::array<TTrailerRow, 2> trailers;
};

class TLateViewScene : public TLateScene {
public:
    explicit TLateViewScene(const TLateViewRow& row);
};
