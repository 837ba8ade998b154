#pragma once

// Stand-ins for the gameplay objects and dialogs the application owns, until
// their own classes exist. Each offers the operations the shell calls, doing
// the little the shell depends on (the cursor loads its layout), and traces
// its making and its end
// ("stub: built <class>", "stub: freed <class>"), so that a run shows every
// object made and freed once. Main thread.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TiXmlElement;

namespace Glim {
class Graphics;
}

#include "engine/ThxFunctor.h"
#include "game/EffectsManager.h"
#include "game/GameCursor.h"
#include "game/GameState.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/HintInterface.h"
#include "gameplay/HintManager.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Map.h"
#include "gameplay/TaskWindow.h"
#include "gameplay/TutorialWindow.h"
#include "gameplay/Inventory.h"
#include "gameplay/InventoryInterface.h"
#include "gameplay/ZoomScreenFrame.h"

class hxWidget;

// Traces the life of one stand-in.
class TStubLife {
public:
    explicit TStubLife(const char* className);
    ~TStubLife();
    TStubLife(const TStubLife&) = delete;
    TStubLife& operator=(const TStubLife&) = delete;

private:
    const char* m_pClassName;
};

// Drives the frames of playing video widgets.
class TVideoPlayer {
public:
    void Update() {}

private:
    TStubLife m_Life{"TVideoPlayer"};
};

