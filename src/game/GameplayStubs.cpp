#include "game/GameplayStubs.h"
#include "gameplay/HiddenObjectGame.h"

#include <utility>

#include "engine/ThxFunctor.h"
#include "engine/hxLayoutManager.h"
#include "engine/hxWidget.h"
#include "game/GameApp.h"
#include "platform/GameClock.h"
#include "platform/Trace.h"

// Keeps the pointer, not a copy: the name must outlive this object, as the destructor prints it.
TStubLife::TStubLife(const char* className) : m_pClassName(className)
{
    Platform::WriteDebugOutput(std::string("stub: built ") + m_pClassName + "\n");
}

TStubLife::~TStubLife()
{
    Platform::WriteDebugOutput(std::string("stub: freed ") + m_pClassName + "\n");
}

bool THiddenObjectGame::IsTesterProfile()
{
    const GameApp* app = GameApp::Get();
    return app != nullptr && app->IsTesterProfile(2);
}

