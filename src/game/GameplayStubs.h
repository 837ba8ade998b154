#pragma once

// Stand-ins for the gameplay objects, dialogs and trailers the application
// owns, until their own classes exist. Each offers the operations the shell
// calls, doing the little the shell depends on (the cursor loads its layout,
// the trailer moves on to its next state), and traces its making and its end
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

// A story phrase sequence; stand-alone trailers end by setting their next
// state.
class TTrailer {
public:
    TTrailer(std::string folder, int number, TGameState nextState, bool standAlone, std::string endSound,
             int endMusic, std::string endVoice);
    void Reset() {}
    // The stand-in has no phrases: it ends at its first update.
    void Start() { m_bRunning = true; }
    void Update();
    void End();

    std::string m_sFolder;
    int m_iNumber;
    TGameState m_iNextState;
    bool m_bRunning = false;

private:
    TStubLife m_Life{"TTrailer"};
};

