/*
 * Runs one placeholder screen for all scene states. Enter rebuilds the screen from nothing: old
 * layouts out, shared menu and widgets in, then the scene's own layout, the shared objects, the
 * sample records and last the saved effects. Saving and loading meet in one element of the save
 * document, named after the class. Leaving goes through a fade-out whose end action saves the
 * profile and switches to the main menu. CreateSceneObject picks the class for a state.
 */
#include "game/SceneStubs.h"

#include <string>

#include <tinyxml.h>

#include "audio/SoundEffectManager.h"
#include "engine/ThxFunctor.h"
#include "engine/hxAnimationContainer.h"
#include "engine/hxAnimationManager.h"
#include "engine/hxHelpers.h"
#include "engine/hxLayoutManager.h"
#include "engine/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"

namespace {

constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

} // namespace

// The + 1 skips the leading 'T' of the class name, so `className` must not be empty. The resulting
// element name is the key to saved data: renaming a class would orphan what was saved under the
// old name.
TSceneStub::TSceneStub(const char* className, TGameState state)
    : m_iState(state), m_sStateElement(std::string(className + 1) + "State"), m_Life(className)
{
}

void TSceneStub::Enter()
{
    if (g_pLayoutManager == nullptr)
        return;
    // Comes before any loading below, since it would take the new layouts away as well.
    g_pLayoutManager->UnloadAll();
    GameApp::GetHiddenObjectsListPic()->Clear();
    GameApp::GetCursor()->LoadCursorLayout();
    // The heads-up menu goes in before the placeholder's own layout, as in
    // every scene: it lies on its own layer above the scene either way.
    if (GameApp* app = GameApp::Get()) {
        app->m_InGameMenu.LoadGameMenuLayout();
        app->m_InGameMenu.SetListener(this);
        app->m_HintWindow.LoadLayout();
    }
    // The list, the hint manager and the inventory belong to the application and outlive the
    // scene, while their layouts were unloaded above; each has to set up its widgets again on
    // every entry.
    GameApp::GetHiddenObjectsList()->RefreshItems();
    GameApp::GetHintManager()->InitHintWidgets();
    GameApp::GetInventory()->RestoreItemWidgets();
    (void)g_pLayoutManager->LoadLayout(kLayout, true);
    // The title widget is part of the layout just loaded, so this cannot move above it. A layout
    // without the widget simply shows no state name.
    if (hxWidget* title = g_pLayoutManager->FindWidget("PlaceholderTitle"))
        title->SetProperty("Text", std::string(GetStateName(m_iState)).c_str(), 0);
    // The hint manager's effects play over the scene; their layouts must be
    // there before the first one.
    TEffectsManager::LoadEffects();

    // From here on the scene base works with the application's shared objects, not with copies of
    // its own.
    SetHiddenObjectsList(GameApp::GetHiddenObjectsList());
    SetInventory(GameApp::GetInventory());
    SetCursor(GameApp::GetCursor());
    SetHintManager(GameApp::GetHintManager());
    // One of each: an item to take, an object to carry onto its zone with a
    // stencil shown meanwhile, a plain target.
    AddPickableObject("inventory_key", "Key", "PlaceholderPickable", "", true, false);
    AddUsableObject("PlaceholderZone", "PlaceholderItem", true, 2, false, false);
    // Uses the same "PlaceholderItem" as the usable object above; the shared name ties the stencil
    // to it.
    AddStencilObject("PlaceholderItem", "PlaceholderStencil");
    AddTargetObject("PlaceholderTarget", 2);
    // The effects' saved state is loaded only after their layouts and the scene's records are in
    // place.
    LoadSceneState(false);
    RefreshWidgets();
}

void TSceneStub::SaveScreenState()
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    if (root == nullptr)
        return;
    // The old element goes first, so that repeated saves leave exactly one. Otherwise
    // LoadSceneState, which takes the first match, would keep reading the oldest save.
    hxXmlRemoveChild(root, m_sStateElement.c_str());
    auto* element = new TiXmlElement(m_sStateElement.c_str());
    // The document owns the element from here on and frees it, so it must not be deleted here.
    root->LinkEndChild(element);
    TEffectsManager::Save(element);
}

void TSceneStub::LoadSceneState(bool stateOnly)
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    TiXmlElement* element = root != nullptr ? root->FirstChildElement(m_sStateElement.c_str()) : nullptr;
    GameApp* app = GameApp::Get();
    // A scene not saved before has no element and keeps its fresh state. With `stateOnly` nothing
    // is loaded, because the element holds nothing but the effects.
    if (element == nullptr || stateOnly || app == nullptr)
        return;
    TEffectsManager::Load(&app->m_EffectsManager, element);
}

void TSceneStub::LeaveToMainMenu()
{
    // Without the fade-out's data the end action runs at once.
    (void)hxPlayAnimation(kFadeOut, hxMakeFunctor(this, &TSceneStub::OnLeaveFadeOutDone), false);
}

void TSceneStub::OnLeaveFadeOutDone(hxWidgetEvent*)
{
    // A missing manager or animation counts as a finished fade, so the way to the menu stays open
    // without the fade-out's data.
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    // The profile is saved before the state changes, while this scene is still the one being left.
    if (TMenu* menu = app->GetMenu())
        menu->SaveProfile();
    app->SetState(STATE_MAIN_MENU, false);
}

bool TSceneStub::OnMouseDown(int x, int y, int button, int clicks)
{
    // The scene gets the click first; the inventory sees only what the scene did not take, and the
    // result tells the caller whether either used it.
    if (OnSceneMouseDown(x, y, false))
        return true;
    return m_pInventory != nullptr && m_pInventory->HandleMouseDown(x, y, button, clicks);
}

void TSceneStub::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // Both ends are included, which gives twelve ids. They are appended, so whatever the caller's
    // vector already holds stays in it.
    for (int id = 101; id <= 112; ++id)
        sceneIds.push_back(id);
}

void TSceneStub::HintRecharged()
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->PlaySound("SE_HINT_AVAILABLE", false);
}

// Each case number must equal the state the class passes to its TSceneStub constructor, as
// TScreen_01 passes 9: the title, GetScreenId and this switch would otherwise disagree about which
// scene is open.
std::unique_ptr<TGameScreen> CreateSceneObject(TGameState state)
{
    switch (state) {
    case 9:
        return std::make_unique<TScreen_01>();
    case 10:
        return std::make_unique<TScreen_01P1>();
    case 11:
        return std::make_unique<TScreen_01H1>();
    case 12:
        return std::make_unique<TScreen_02>();
    case 13:
        return std::make_unique<TScreen_03>();
    case 14:
        return std::make_unique<TScreen_03P1>();
    case 15:
        return std::make_unique<TScreen_04>();
    case 16:
        return std::make_unique<TScreen_05>();
    case 17:
        return std::make_unique<TScreen_06>();
    case 18:
        return std::make_unique<TScreen_06P1>();
    case 19:
        return std::make_unique<TScreen_07>();
    case 20:
        return std::make_unique<TScreen_07P1>();
    case 21:
        return std::make_unique<TScreen_08>();
    case 22:
        return std::make_unique<TScreen_08P1>();
    case 23:
        return std::make_unique<TScreen_09>();
    case 24:
        return std::make_unique<TScreen_09P1>();
    case 25:
        return std::make_unique<TScreen_10>();
    case 26:
        return std::make_unique<TScreen_10P1>();
    case 27:
        return std::make_unique<TScreen_11>();
    case 28:
        return std::make_unique<TScreen_12>();
    case 29:
        return std::make_unique<TScreen_13>();
    case 30:
        // The number in a class name does not give the state: TScreen_130 is state 30, between
        // TScreen_13 at 29 and TScreen_14 at 31, and the P and H classes take states of their own.
        return std::make_unique<TScreen_130>();
    case 31:
        return std::make_unique<TScreen_14>();
    case 32:
        return std::make_unique<TScreen_15>();
    case 33:
        return std::make_unique<TScreen_15P1>();
    case 34:
        return std::make_unique<TScreen_16>();
    case 35:
        return std::make_unique<TScreen_16H1>();
    case 36:
        return std::make_unique<TScreen_16P1>();
    case 37:
        return std::make_unique<TScreen_16P2>();
    case 38:
        return std::make_unique<TScreen_17>();
    case 39:
        return std::make_unique<TScreen_18>();
    case 40:
        return std::make_unique<TScreen_19>();
    case 41:
        return std::make_unique<TScreen_20>();
    case 42:
        return std::make_unique<TScreen_21>();
    case 43:
        return std::make_unique<TScreen_22>();
    case 44:
        return std::make_unique<TScreen_23>();
    case 45:
        return std::make_unique<TScreen_24>();
    default:
        return nullptr;
    }
}
