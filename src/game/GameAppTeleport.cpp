// GameApp's travel dialog, frozen-time message and tester keys. Main thread.

#include <cstdio>
#include <string>

#include "engine/core/hxEditorMessage.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxMessageHub.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/ShellTables.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"

namespace {

// The messages are GameApp.cpp's: section "gameapp_msg".
constexpr const char* kKeyFile = "GameApp.cpp";

constexpr int kKeyTab = 9;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyH = 72;
constexpr int kKeyS = 83;

void SetText(const char* widgetName, const char* property, const std::string& value)
{
    if (hxWidget* widget = g_pLayoutManager->FindWidget(widgetName))
        widget->SetProperty(property, value.c_str(), 0);
}

} // namespace

void GameApp::ShowTeleportDialog(int id)
{
    if (g_pLayoutManager == nullptr)
        return;
    // A sub-screen shows its main scene's picture and name.
    const int scene = id < 1000 ? id : id / 10;
    if (!g_pLayoutManager->LoadPage(kTeleportLayout, false, {}, {"T_ok", "T_cancel"}))
        return;

    // The remainder keeps the two digits for any id, negative ones included.
    const int number = ((scene % 100) + 100) % 100;
    char picture[64];
    std::snprintf(picture, sizeof picture, "screen\\dlg_teleport\\screen_%02d", number);
    SetText("T_image", "Image", picture);

    std::string place;
    for (const TPlaceNameRow& row : kPlaceNameRows) {
        if (row.sceneId == scene)
            place = hxGetMsg(kKeyFile, row.name);
    }
    SetText("T_name", "Text", place);
    SetText("T_Teleport_code", "Text", std::to_string(id));
}

void GameApp::OnTeleportOk(hxWidgetEvent*)
{
    if (g_pLayoutManager == nullptr)
        return;
    std::string code;
    if (hxWidget* widget = g_pLayoutManager->FindWidget("T_Teleport_code"))
        widget->GetProperty("Text", code);
    // The clicked button is deleted by the unload below and by the new
    // screen's entry; the layout manager defers the deletion past this
    // handler.
    (void)GoToScreenById(hxParseDecimal(code.c_str()));
    g_pLayoutManager->UnloadLayout(kTeleportLayout);
}

void GameApp::OnTeleportCancel(hxWidgetEvent*)
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(kTeleportLayout);
}

void GameApp::ShowTimeFrozenMessage()
{
    m_HintWindow.ShowText(hxGetMsg(kKeyFile, kTimeFrozenText), "0xFFFFFFFF");
}

void GameApp::ReadTesterProfiles()
{
    m_sTesterProfile1 = "wintermoths";
    m_sTesterProfile2 = "kolbrand";
    if (!Glim::GroupFileStore::IsInitialised())
        return;
    const std::string path = Glim::GroupFileStore::GetBaseFolder() + "game.ini";
    Glim::IniStore::Forget(path);
    m_sTesterProfile1 = Glim::IniStore::GetString("Game", "TesterProfile1", m_sTesterProfile1, path);
    m_sTesterProfile2 = Glim::IniStore::GetString("Game", "TesterProfile2", m_sTesterProfile2, path);
}

bool GameApp::IsTesterProfile(int which) const
{
    const std::string& tester = which == 1 ? m_sTesterProfile1 : which == 2 ? m_sTesterProfile2 : std::string();
    if (tester.empty() || !m_pMenu)
        return false;
    std::string player;
    m_pMenu->GetLogin().GetName(player);
    return player == tester;
}

bool GameApp::KeyDownHook(int key, bool ctrl, bool alt)
{
    // Escape, Return and Space close the credits as their back does; the
    // key goes no further. Alt+Return stays the switch to full screen.
    if (!alt && (key == kKeyEscape || key == kKeyReturn || key == kKeySpace) && CloseCreditsOnTop())
        return true;
    if (g_pLayoutManager != nullptr) {
        hxMsgKey message;
        message.key = key;
        message.first = ctrl ? 1 : 0;
        message.second = alt ? 1 : 0;
        (void)hxSendMessage(&message, hxDeliverEveryone, nullptr);
    }
    if ((IsTesterProfile(1) || IsTesterProfile(2)) && m_pCurrentScreen != nullptr && m_iState != STATE_MAIN_MENU) {
        switch (key) {
        case kKeyTab:
            m_bDebugOverlay = !m_bDebugOverlay;
            break;
        case kKeySpace:
            m_pCurrentScreen->DebugKeyAction();
            break;
        case kKeyH:
            m_HintManager.DebugHint();
            break;
        case kKeyS:
            m_HintManager.DebugSkip();
            break;
        default:
            break;
        }
    }
    // The key goes on to the widgets in every case.
    return false;
}
