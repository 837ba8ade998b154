#include "game/Menu.h"

#include "engine/hxAnimationManager.h"
#include "engine/hxLayoutManager.h"
#include "engine/hxRegisterCallback.h"
#include "game/GameApp.h"
#include "platform/Trace.h"

TMenu::TMenu()
{
    hxRegisterCallback::Register("MenuExit", hxMakeFunctor(this, &TMenu::OnMenuExit));
}

TMenu::~TMenu()
{
    hxRegisterCallback::Unregister("MenuExit");
}

void TMenu::Enter()
{
    if (g_pLayoutManager == nullptr)
        return;
    g_pLayoutManager->UnloadAll();
    GameApp::GetCursor()->LoadCursorLayout();
    if (GameApp* app = GameApp::Get())
        app->m_HintWindow.LoadLayout();
    if (g_pLayoutManager->LoadLayout(kLayout, true))
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(kLayout), "Layer", "12", 0);
}

void TMenu::Leave()
{
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->StopAll();
}

void TMenu::SaveProfile()
{
    Platform::WriteDebugOutput("stand-in: TMenu::SaveProfile\n");
    m_Login.SaveLastPlayer();
    std::string path;
    m_Login.GetSavePath(path);
    GameApp* app = GameApp::Get();
    if (app != nullptr && !path.empty())
        (void)app->Save(path.c_str());
}

void TMenu::OnMenuExit(hxWidgetEvent*)
{
    if (GameApp* app = GameApp::Get())
        app->SetState(STATE_EXIT, false);
}
