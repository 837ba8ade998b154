#include "scenes/Scene.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <cmath>
#include <cstdio>
#include <span>
#include <utility>

#include "audio/SoundEffectManager.h"
#include "framework/SoundServices.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/EffectsManager.h"
#include "game/GameApp.h"
#include "gameplay/HintWindow.h"
#include "gameplay/TaskWindow.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "scenes/ScenesLocal.h"
#include "storage/TextConversion.h"

void TGoToState::Call(hxWidgetEvent*)
{
    if (GameApp* app = GameApp::Get())
        app->SetState(m_iState, false);
}

namespace {

constexpr const char* kWhite = "0xFFFFFFFF";

// The animations scenes played with an end action, by file: what a screen
// change may cut off. One scene is current at a time.
std::vector<std::string>& PendingEnds()
{
    static std::vector<std::string> files;
    return files;
}

// The one-shot animations the current scene played, by file, with the
// update in which each was played last: what an ending that began in that
// update or before it waits for.
std::map<std::string, int, Glim::GroupFileStore::NameKeyLess>& PlayedOnce()
{
    static std::map<std::string, int, Glim::GroupFileStore::NameKeyLess> files;
    return files;
}

int UpdateNow()
{
    return GameApp::Get() != nullptr ? GameApp::GetUpdateCount() : 0;
}

// Ends that start ends: a chain longer than this is a loop.
constexpr int kMostEndingRounds = 32;

// The saved one-shot animations the current entry restored while they
// played, by file, until its fade-in has ended. A scene's entry plays what
// its flags say has not ended yet, and a play of one of these takes it over
// where the save left it instead of starting it again: what a save read
// back shows, and writes again, is what was saved.
std::vector<const char*>& Resuming()
{
    static std::vector<const char*> files;
    return files;
}

// The restored animation `file` names, taken off the list, while it still
// plays as restored; null otherwise.
hxAnimationContainer* TakeResumed(const char* file)
{
    std::vector<const char*>& resuming = Resuming();
    hxAnimationContainer* wanted = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file) : nullptr;
    if (wanted == nullptr)
        return nullptr;
    for (auto it = resuming.begin(); it != resuming.end(); ++it) {
        if (g_pAnimationManager->Find(*it) != wanted)
            continue;
        resuming.erase(it);
        return wanted->IsPlaying() && !wanted->loop ? wanted : nullptr;
    }
    return nullptr;
}

// The scene's entry is saying its lines: the entry itself, the end of its
// fade-in, and the ends of the animations they start.
bool& SayingEntryLines()
{
    static bool saying = false;
    return saying;
}

class TEntryLines {
public:
    TEntryLines() : m_bWas(std::exchange(SayingEntryLines(), true)) {}
    ~TEntryLines() { SayingEntryLines() = m_bWas; }
    TEntryLines(const TEntryLines&) = delete;
    TEntryLines& operator=(const TEntryLines&) = delete;

private:
    bool m_bWas;
};

// The end of an animation the entry started says the entry's lines.
class TEntryEnd : public ThxFunctorBase {
public:
    explicit TEntryEnd(std::unique_ptr<ThxFunctorBase> end) : m_pEnd(std::move(end)) {}
    void Call(hxWidgetEvent* event) override
    {
        const TEntryLines entry;
        m_pEnd->Call(event);
    }

private:
    std::unique_ptr<ThxFunctorBase> m_pEnd;
};

} // namespace

GameApp& TScene::App()
{
    return *GameApp::Get();
}

bool TScene::HasItem(const char* item)
{
    return GameApp::Get() != nullptr && App().m_Inventory.HasItem(item);
}

TScene::TScene(const TSceneInfo& info, const TSceneTables& tables) : m_Info(info), m_Tables(tables)
{
    for (const TTrailerRow& row : m_Tables.trailers)
        m_Trailers.push_back(
            std::make_unique<TTrailer>(row.id, false, row.endSound, row.endMusic, row.endVoice, row.folder, STATE_NONE));
    void (TScene::*closers[kMaxCloseUps])(hxWidgetEvent*) = {&TScene::OnZoom1Close, &TScene::OnZoom2Close,
                                                             &TScene::OnZoom3Close, &TScene::OnZoom4Close,
                                                             &TScene::OnZoom5Close};
    const size_t closeUps = std::min<size_t>(m_Tables.closeUps.size(), kMaxCloseUps);
    for (size_t k = 1; k <= closeUps; ++k)
        RegisterCallback(CloseCallbackName(static_cast<int>(k)), hxMakeFunctor(this, closers[k - 1]));
    if (m_Tables.puzzle != nullptr)
        RegisterCallback(m_Tables.puzzle->skipCallback, hxMakeFunctor(this, &TScene::OnSkip));
    // What a save may name, and what it cannot take away: the way back of
    // a sub-screen, and of a main scene whose targets list one.
    if (*m_Info.layout != '\0')
        m_RecordLayouts.emplace_back(m_Info.layout);
    for (const TCloseUp& closeUp : m_Tables.closeUps)
        m_RecordLayouts.emplace_back(closeUp.layout);
    if (m_Info.kind != TSceneKind::Main)
        m_WaysOut.push_back({kCursorBack, "Target_Back"});
    for (const TTargetRow& target : m_Tables.targets)
        if (m_Info.kind == TSceneKind::Main && std::string_view(target.widget) == "Target_Back")
            m_WaysOut.push_back({target.cursorKind, target.widget});
}

std::vector<TSavedMember> TScene::SavedMembers() const
{
    std::vector<TSavedMember> saved;
    for (const BoundMember& member : m_Members)
        if (member.saved)
            saved.push_back({member.name, member.type, member.low, member.high});
    return saved;
}

TScene::~TScene()
{
    for (const std::string& name : m_Registered)
        hxRegisterCallback::Unregister(name);
}

void TScene::RegisterCallback(const std::string& name, std::unique_ptr<ThxFunctorBase> functor)
{
    hxRegisterCallback::Register(name, std::move(functor));
    m_Registered.push_back(name);
}

std::string TScene::SceneName() const
{
    std::string name = m_Info.sourceFile;
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string TScene::CloseCallbackName(int k) const
{
    // "Screen_09" -> "S09_ZOOM1_CLOSE"; "Screen_130" -> "S130_ZOOM1_CLOSE".
    const std::string name = SceneName();
    const size_t underscore = name.find('_');
    const std::string number = underscore == std::string::npos ? name : name.substr(underscore + 1);
    return "S" + number + "_ZOOM" + std::to_string(k) + "_CLOSE";
}

// ---------------------------------------------------------------------------
// Helpers

hxWidget* TScene::SceneWidget(const std::string& name)
{
    hxWidget* widget = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name.c_str()) : nullptr;
    if (widget == nullptr)
        Platform::RecordMiss("widget", name);
    return widget;
}

void TScene::SetWidget(const std::string& name, const char* property, const std::string& value)
{
    if (hxWidget* widget = SceneWidget(name))
        widget->SetProperty(property, value.c_str(), 0);
}

std::optional<int> TScene::NumberAfter(std::string_view name, std::string_view prefix, int low, int high)
{
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' ||
        digits.front() == '+')
        return std::nullopt;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::string TScene::Msg(std::string_view english) const
{
    return hxGetMsg(m_Info.sourceFile, english);
}

std::string TScene::FileString(std::string_view english) const
{
    return hxGetFileString(m_Info.sourceFile, english);
}

void TScene::ShowMessage(std::string_view english)
{
    if (m_bFinishingEndings)
        m_sHeldMessage = english;
    else
        Say(english, SayingEntryLines());
}

void TScene::Say(std::string_view english, bool entry)
{
    // The ending's words stay their time, also those the entry is about to
    // show again: what else the scene says meanwhile (its entry's line, a
    // line of its own) follows them. A press of the player's closes them
    // before the message it brings.
    const bool ofTheEnding = IsEnding() && !entry;
    if (!ofTheEnding && (EndWordsShown() || (m_SavedEnding && !m_SavedEnding->words.empty()))) {
        m_sWaitingMessage = english;
        m_bWaitingIsEntry = entry;
        return;
    }
    THintWindow& box = App().m_HintWindow;
    box.ShowText(Msg(english), kWhite);
    m_LastWords = SaidWords{box.HintBoxText, box.HintBoxTime, UpdateNow(), entry};
    if (ofTheEnding)
        m_EndWords = m_LastWords;
    else
        m_EndWords.reset();
}

bool TScene::EndWordsLeft() const
{
    return m_EndWords && hxGameTime() < m_EndWords->shownAt + THintWindow::kShowSeconds;
}

bool TScene::EndWordsShown() const
{
    const THintWindow& box = App().m_HintWindow;
    return EndWordsLeft() && box.HintBoxTime == m_EndWords->shownAt && box.HintBoxText == m_EndWords->text;
}

void TScene::DropEndWords()
{
    m_EndWords.reset();
    m_LastWords.reset();
    m_EndBanner.reset();
    m_LastBanner.reset();
    m_sWaitingMessage.clear();
}

void TScene::SetTask(std::string_view english) const
{
    if (!m_bFinishingEndings)
        App().m_InGameMenu.SetFinalAction(english.empty() ? std::string() : Msg(english));
}

void TScene::ShowNewTask(float dx, float dy)
{
    if (m_bFinishingEndings) {
        m_bHeldNewTask = true;
        m_fHeldNewTaskX = dx;
        m_fHeldNewTaskY = dy;
        return;
    }
    TTaskWindow& window = App().m_TaskWindow;
    window.ShowNewTask(App().GetOpenTasks(), false, dx, dy);
    if (!window.IsOpen())
        return;
    // A banner the end shows stays its time as the end's words do.
    m_LastBanner = ShownBanner{dx, dy, window.m_fOpenTime, UpdateNow()};
    if (IsEnding())
        m_EndBanner = m_LastBanner;
    else
        m_EndBanner.reset();
}

bool TScene::EndBannerLeft() const
{
    return m_EndBanner && hxGameTime() < m_EndBanner->shownAt + TTaskWindow::kShowSeconds;
}

hxAnimationContainer* TScene::Play(const char* file, std::unique_ptr<ThxFunctorBase> end, bool loop)
{
    const bool ending = end != nullptr && !loop && std::string_view(file) != kFadeOut &&
                        std::string_view(file) != kFadeIn;
    hxAnimationContainer* animation = loop ? nullptr : TakeResumed(file);
    if (animation != nullptr) {
        animation->onFinish = std::move(end);
    } else {
        if (end != nullptr && SayingEntryLines())
            end = std::make_unique<TEntryEnd>(std::move(end));
        animation = hxPlayAnimation(file, std::move(end), loop);
    }
    if (animation != nullptr && !loop && std::string_view(file) != kFadeOut && std::string_view(file) != kFadeIn)
        PlayedOnce()[file] = UpdateNow();
    std::vector<std::string>& pending = PendingEnds();
    if (ending && animation != nullptr && std::find(pending.begin(), pending.end(), file) == pending.end())
        pending.emplace_back(file);
    return animation;
}

void TScene::Sound(const char* name, bool loop)
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->PlaySound(name, loop);
}

void TScene::SoundFrom(const char* name, double seconds)
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->PlaySoundFrom(name, false, seconds);
}

void TScene::StopSoundEffect(const char* name)
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->StopSound(name);
}

std::string TScene::Held()
{
    hxWidget* held = CarriedWidget();
    return held != nullptr ? held->GetName() : std::string();
}

TZoomScreenFrame* TScene::Frame(int k) const
{
    const bool second = k >= 1 && static_cast<size_t>(k) <= m_Tables.closeUps.size() &&
                        m_Tables.closeUps[static_cast<size_t>(k - 1)].frame == 2;
    return second ? App().m_pMiniZoomFrame.get() : App().m_pZoomFrame.get();
}

TTrailer* TScene::Trailer(size_t index) const
{
    return index < m_Trailers.size() ? m_Trailers[index].get() : nullptr;
}

const char* TScene::ExitWidgetTo(TGameState state) const
{
    for (const TExitRow& exit : m_Tables.exits)
        if (exit.state == state)
            return exit.widget;
    return nullptr;
}

bool TScene::IsTarget(std::string_view widget) const
{
    return std::any_of(m_TargetObjects.begin(), m_TargetObjects.end(),
                       [widget](const t_target_object& target) { return target.widgetName == widget; });
}

void TScene::StopAnimation(const char* file)
{
    (void)TakeResumed(file);
    if (hxAnimationContainer* animation = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file) : nullptr)
        animation->Stop();
}

bool TScene::AnyPlaying(std::span<const char* const> files)
{
    return std::any_of(files.begin(), files.end(), [](const char* file) { return hxIsAnimationPlaying(file); });
}

void TScene::SetLayoutProperty(const char* layout, const char* property, const char* value)
{
    const hxLayoutSet* set = g_pLayoutManager != nullptr ? g_pLayoutManager->GetLayoutSet(layout) : nullptr;
    if (set == nullptr) {
        Platform::RecordMiss("layout", layout);
        return;
    }
    for (hxWidget* widget : *set)
        widget->SetProperty(property, value, 0);
}

void TScene::SetMusic(int track)
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pMusicPlayer && track > 0)
        (void)app->m_pMusicPlayer->SetTrack(static_cast<uint16_t>(track));
}

void TScene::SetAmbience(int track)
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pAmbientPlayer && track > 0)
        app->m_pAmbientPlayer->SetTrack(static_cast<uint16_t>(track));
}

int TScene::StageOf(TGameState state)
{
    TGameScreen* screen = GameApp::Get() != nullptr ? App().GetSceneOfState(state) : nullptr;
    const THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    return scene != nullptr ? scene->m_iCurState : 0;
}

void TScene::AnnounceAchievements(TGameState state)
{
    TGameScreen* screen = GameApp::Get() != nullptr ? App().GetSceneOfState(state) : nullptr;
    THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
    if (scene == nullptr || scene->m_iAchievementBits <= 0)
        return;
    App().UnlockAchievements(scene->m_iAchievementBits);
    scene->m_iAchievementBits = 0;
    // Its element, written when it was left, holds them no more.
    if (const auto* other = dynamic_cast<const TScene*>(screen)) {
        TiXmlElement* root = GameApp::GetSaveRoot();
        TiXmlElement* outer = root != nullptr ? root->FirstChildElement(other->m_Info.element) : nullptr;
        if (TiXmlElement* inner = outer != nullptr ? outer->FirstChildElement(other->m_Info.innerElement) : nullptr)
            inner->RemoveAttribute("m_iAchievementBits");
    }
}

void TScene::CloseUpEmptied(int k)
{
    CloseUpTail(k);
    RemoveTargetObject("Target_zoom_" + std::to_string(k));
}

void TScene::CloseUpTail(int k)
{
    if (k >= 1 && k <= kMaxCloseUps)
        m_ClosingZooms |= 1u << k;
    Frame(k)->PlayTail();
}

void TScene::PointHintAt(const std::string& widget) const
{
    if (hxWidget* found = SceneWidget(widget); found != nullptr && m_pHintManager != nullptr)
        m_pHintManager->HintAtWidget(found);
}

void TScene::DragHintTo(const std::string& widget) const
{
    if (hxWidget* found = SceneWidget(widget); found != nullptr && m_pHintManager != nullptr)
        m_pHintManager->HintDragToWidget(found);
}

void TScene::AddChronoChannel(const char* folder, std::vector<std::string> sounds,
                              std::unique_ptr<ThxFunctorBase> allFound, int closeUp)
{
    const int echoes = static_cast<int>(sounds.size());
    m_ChannelCloseUps.push_back(closeUp);
    m_ChronoChannels.emplace_back(folder, echoes, std::move(allFound),
                                  hxMakeFunctor(this, &TScene::ApplyChronometer), std::move(sounds));
}

// ---------------------------------------------------------------------------
// Enter

void TScene::Enter()
{
    if (g_pLayoutManager == nullptr)
        return;
    const TEntryLines entry;
    GameApp& app = App();
    m_iWayOnTo = 0;
    g_pLayoutManager->UnloadAll();
    app.m_HiddenObjectsListPic.Clear();
    app.m_Cursor.LoadCursorLayout();
    app.m_InGameMenu.LoadGameMenuLayout();
    app.m_InGameMenu.SetListener(this);
    app.m_HintWindow.LoadLayout();
    app.m_HiddenObjectsList.RefreshItems();
    app.m_HintManager.InitHintWidgets();
    app.m_Inventory.RestoreItemWidgets();
    // Every screen starts with the heads-up display shown; a scene whose
    // phase keeps it away hides it in its own steps below.
    app.m_Inventory.ShowHudAtOnce();
    PendingEnds().clear();
    PlayedOnce().clear();
    app.m_pMiniZoomFrame->Reset();
    app.m_pZoomFrame->Reset();
    m_sUnshownLayout.clear();
    if (m_Info.kind == TSceneKind::Puzzle)
        EnterPuzzle();
    else
        EnterMain();
    // The application tells the player and leaves for the main menu.
    if (!m_sUnshownLayout.empty())
        return;
    // A cut-scene the save left running goes on from its frame.
    HoldMouseDuringCutScenes();
    ResumeEnding();
}

bool TScene::LoadOwnLayout(const char* path)
{
    // A scene of no layout (a stand-in) has nothing to lose.
    if (*path == '\0')
        return true;
    if (!g_pLayoutManager->LoadLayout(path, true)) {
        Platform::RecordMiss("layout", path);
        g_pLayoutManager->TellUnshown(path);
        m_sUnshownLayout = path;
        return false;
    }
    // One that loads with nothing in it shows as little.
    if (const std::optional<hxUnshownCause> cause = g_pLayoutManager->Unusable(path, std::vector<std::string>{})) {
        g_pLayoutManager->TellUnshown(path, *cause);
        m_sUnshownLayout = path;
        return false;
    }
    return true;
}

void TScene::EnterMain()
{
    GameApp& app = App();
    // Without its picture or a close-up's the scene has nothing to show or
    // press, or a way on the story needs: it is not entered, before its
    // saved state is read.
    if (!LoadOwnLayout(m_Info.layout))
        return;
    for (const TCloseUp& closeUp : m_Tables.closeUps) {
        if (!LoadOwnLayout(closeUp.layout))
            return;
    }
    for (const TCloseUp& closeUp : m_Tables.closeUps)
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(closeUp.layout), "Layer",
                               closeUp.frame == 2 ? "11" : "10", 0);
    app.m_pZoomFrame->SetLayer(10);
    app.m_pMiniZoomFrame->SetLayer(11);
    TEffectsManager::LoadEffects();
    SetHiddenObjectsList(&app.m_HiddenObjectsList);
    SetInventory(&app.m_Inventory);
    SetCursor(&app.m_Cursor);
    SetHintManager(&app.m_HintManager);
    ResetHiddenObjects(true, true, true, false);
    app.m_HiddenObjectsList.SetSmallNumber(false);
    AddTableRecords();
    StartHiddenObjectSearch();
    for (const TItemRow& item : m_Tables.testerItems)
        TesterAddItem(hxGetItemName(item.displayName), item.inventoryId);
    for (int k = 1; k <= static_cast<int>(m_Tables.closeUps.size()); ++k)
        ShowZoom(k, false, false);
    if (m_Info.steps == TEnterSteps::LoopsBeforeLoad)
        StartLoops();
    LoadSceneState(false);
    // One close-up is open at a time: the first saved open reopens, and a
    // later one saved open too is closed, not left marked open unseen. An
    // echo search covers what it opened over, close-ups' ways out included:
    // under a search running only its own close-up was open.
    const int searchCloseUp = m_iChronoChannel >= 0 && static_cast<size_t>(m_iChronoChannel) < m_ChannelCloseUps.size()
                                  ? m_ChannelCloseUps[static_cast<size_t>(m_iChronoChannel)]
                                  : -1;
    bool reopened = false;
    for (int k = 1; k <= static_cast<int>(m_Tables.closeUps.size()); ++k) {
        if (!IsZoomOpen(k))
            continue;
        if (reopened || (searchCloseUp >= 0 && k != searchCloseUp)) {
            *ZoomFlag(k) = false;
            continue;
        }
        SwitchZoom(k, true, false, false);
        reopened = true;
    }
    if (m_Info.steps == TEnterSteps::LoopsAfterLoad && IsTesterProfile()) {
        if (m_Info.testerChronometer)
            app.m_bSSPresent = true;
        app.m_bTutorialStarted = true;
    }
    OnEntered();
    if (m_Info.steps == TEnterSteps::LoopsAfterLoad)
        StartLoops();
    if (AmbienceAllowed()) {
        SetAmbience(m_Info.ambience);
        SetMusic(m_Info.music);
    }
    StartFadeIn();
    SetTask(m_iCurState == 1 && m_Info.task != nullptr ? m_Info.task : "");
    StartSoundsAndEvents();
    OnEnterEnd();
    RefreshAll();
}

void TScene::EnterPuzzle()
{
    GameApp& app = App();
    TEffectsManager::LoadEffects();
    if (!LoadOwnLayout(m_Info.layout))
        return;
    SetHiddenObjectsList(&app.m_HiddenObjectsListPic);
    SetInventory(&app.m_Inventory);
    SetCursor(&app.m_Cursor);
    SetHintManager(&app.m_HintManager);
    ResetHiddenObjects(true, true, true, false);
    AddTableRecords();
    LoadSceneState(false);
    if (IsInstructionStage()) {
        SetTask(m_Info.task != nullptr ? m_Info.task : "");
        app.m_HintManager.StartSkipMode(m_Tables.puzzle != nullptr ? m_Tables.puzzle->skipCallback : "",
                                        m_fSkipPassedTime);
    } else {
        SetTask("");
    }
    UpdateScreen();
    for (const TItemRow& item : m_Tables.testerItems)
        TesterAddItem(hxGetItemName(item.displayName), item.inventoryId);
    OnEntered();
    StartSoundsAndEvents();
    if (app.m_pAmbientPlayer)
        app.m_pAmbientPlayer->SetTrack(static_cast<uint16_t>(m_Info.ambience > 0 ? m_Info.ambience : 1));
    if (app.m_pMusicPlayer)
        (void)app.m_pMusicPlayer->SetTrack(static_cast<uint16_t>(m_Info.music > 0 ? m_Info.music : 5));
    StartLoops();
    StartFadeIn();
    OnEnterEnd();
    RefreshAll();
}

void TScene::AddTableRecords()
{
    // A puzzle's way back comes first; its table lists its zones.
    if (m_Info.kind == TSceneKind::Puzzle)
        AddTargetObject("Target_Back", kCursorBack);
    for (const TTargetRow& target : m_Tables.targets)
        AddTargetObject(target.widget, target.cursorKind);
    for (const TPickableRow& pickable : m_Tables.pickables)
        AddPickableObject(pickable.inventoryId, hxGetItemName(pickable.displayName), pickable.widget,
                          pickable.particle, true, false);
    for (const TUsableRow& usable : m_Tables.usables)
        AddUsableObject(usable.target, usable.item, true, usable.cursorKind, false, false);
    for (const TCollectRow& collect : m_Tables.collects)
        AddCollectObject(collect.widget, collect.flyOut, collect.id, true, false);
    AddEnterRecords();
}

void TScene::StartLoops()
{
    for (const char* loop : m_Tables.loops)
        (void)Play(loop, nullptr, true);
}

void TScene::StartFadeIn()
{
    (void)Play(kFadeIn, hxMakeFunctor(this, &TScene::OnFadeInEnd));
}

void TScene::StartSoundsAndEvents()
{
    for (const char* sound : m_Tables.loopSounds)
        Sound(sound, true);
    m_RandomEvents.Clear();
    if (AmbienceAllowed())
        StartRandomEvents();
}

void TScene::StartRandomEvents()
{
    m_RandomEvents.Clear();
    if (!m_Tables.randomEvents.empty()) {
        std::string names[3];
        for (size_t i = 0; i < 3; ++i)
            names[i] = m_Tables.randomEvents[std::min(i, m_Tables.randomEvents.size() - 1)];
        m_RandomEvents.AddEvent(names);
    }
    m_RandomEvents.ScheduleAll();
}

void TScene::StartAmbience()
{
    SetAmbience(m_Info.ambience);
    StartRandomEvents();
}

void TScene::OnFadeInEnd(hxWidgetEvent*)
{
    OnFadeInFinished(0);
}

void TScene::OnFadeInFinished(int event)
{
    const TEntryLines entry;
    OnFadeIn();
    // What the entry did not play again plays on as it is; later plays
    // start over.
    Resuming().clear();
    // Back in the scene: what its endings said on the way out.
    if (const std::string held = std::exchange(m_sHeldMessage, std::string()); !held.empty())
        ShowMessage(held);
    if (std::exchange(m_bHeldNewTask, false))
        ShowNewTask(m_fHeldNewTaskX, m_fHeldNewTaskY);
    TGameScreen::OnFadeInFinished(event);
}

// ---------------------------------------------------------------------------
// Update, input, leave

void TScene::UpdateScreen()
{
    // First: the fade-in's end, which starts a cut-scene, ran in the
    // animations' turn just before.
    HoldMouseDuringCutScenes();
    Update();
    m_RandomEvents.Update();
    for (const std::unique_ptr<TTrailer>& trailer : m_Trailers)
        trailer->Update();
    if (!m_sWaitingMessage.empty() && !EndWordsShown() && !m_SavedEnding)
        Say(std::exchange(m_sWaitingMessage, std::string()), m_bWaitingIsEntry);
    if (m_fLeaveTime != 0.0f && hxGameTime() > m_fLeaveTime && ReturnMayFire()) {
        m_fLeaveTime = 0.0f;
        m_bReturning = true;
        // What the end said stays with the scene.
        App().m_HintWindow.ShowText("", kWhite);
        DropEndWords();
        ChangeScreen(hxMakeFunctor(this, &TScene::OnReturnFadeOutDone), "",
                     m_Tables.puzzle == nullptr || m_Tables.puzzle->returnForce);
    }
    UpdateScene();
}

bool TScene::ReturnMayFire() const
{
    // A page over the scene (the fast menu a lost focus opened, a dialog),
    // even one a close-up's flight has since covered, keeps the return,
    // which would otherwise take the screen from under it; so does the
    // scene appearing, and the way to the main menu, which saves it for
    // the next Play.
    if (g_pLayoutManager != nullptr && g_pLayoutManager->IsPageOpen())
        return false;
    return !m_bLeavingToMenu && !hxIsAnimationPlaying(kFadeIn);
}

bool TScene::OnMouseDown(int x, int y, int button, int clicks)
{
    if (OnSceneMouseDown(x, y, false))
        return true;
    return m_pInventory != nullptr && m_pInventory->HandleMouseDown(x, y, button, clicks);
}

void TScene::HoldMouseDuringCutScenes()
{
    if (g_pLayoutManager == nullptr)
        return;
    // A scene's own cut-scene lies where an embedded trailer's layout does:
    // over the scene, its close-ups, the heads-up menu and the task and
    // tutorial windows, under the pages, the boxes, the hint window and the
    // pointer. Its change ends by itself once its animation has stopped,
    // however it ended.
    auto holdWhilePlaying = [](const char* animation, std::span<const char* const> live) {
        if (hxIsAnimationPlaying(animation))
            hxBeginChangeWhilePlaying(animation, hxChangeOrder_Scene,
                                      std::vector<std::string>(live.begin(), live.end()));
    };
    for (const TCutSceneRow& cut : m_Tables.cutScenes)
        holdWhilePlaying(cut.animation, cut.live);
    // A scene appearing takes no click: the end of its fade-in may start a
    // cut-scene or a trailer over what the click would act on (the cellar's
    // way back before the fall, the riverside's close-up under its
    // arrival), and which one only that end knows. Where one starts, it
    // takes the mouse over in the same update.
    holdWhilePlaying(kFadeIn, {});
}

void TScene::Leave()
{
    FinishCutEndings();
    // An ending belongs to the visit it runs in: the element the leave
    // writes holds none, and the next entry runs an update at once and
    // must not find a return due. The save the change of state wrote
    // before (the profile on disk, left for the main menu) keeps it: the
    // next Play goes on with it.
    m_fLeaveTime = 0.0f;
    m_bReturning = false;
    m_iReturnTo = 0;
    m_bLeavingToMenu = false;
    m_iWayOnTo = 0;
    m_iFoundBox = 0;
    DropEndWords();
    m_bBeingLeft = true;
    Resuming().clear();
    TGameScreen::Leave();
    m_bBeingLeft = false;
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadParticlePresets();
}

void TScene::FinishCutEndings()
{
    if (m_bFinishingEndings)
        return;
    m_bFinishingEndings = true;
    FinishMoves();
    for (int round = 0; round < kMostEndingRounds; ++round) {
        bool ran = false;
        std::vector<std::string> files = std::move(PendingEnds());
        PendingEnds().clear();
        // The base's own: the echo searches and the found objects' flights.
        for (std::string& file : BaseEndings())
            files.push_back(std::move(file));
        // A saved animation restored on entry plays on with its end too.
        for (const BoundAnimation& saved : m_Animations)
            if (saved.end)
                files.emplace_back(saved.file);
        for (const std::string& file : files) {
            hxAnimationContainer* animation =
                g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file.c_str()) : nullptr;
            if (animation == nullptr || !animation->IsPlaying() || animation->loop || !animation->onFinish)
                continue;
            // As the tick ends it: the last frame shown, then the action.
            std::unique_ptr<ThxFunctorBase> finish = std::move(animation->onFinish);
            animation->SetFrame(animation->endFrame, 0, true);
            animation->Stop();
            hxWidgetEvent event;
            event.animation = animation;
            finish->Call(&event);
            ran = true;
        }
        for (const std::unique_ptr<TTrailer>& trailer : m_Trailers) {
            if (trailer->IsRunning()) {
                trailer->Cut();
                ran = true;
            }
        }
        if (!ran)
            break;
    }
    PendingEnds().clear();
    m_bFinishingEndings = false;
}

void TScene::OnClick(hxWidgetEvent* event)
{
    // An event that names no widget is no click on a hidden object.
    if (event != nullptr && event->sender != nullptr)
        THiddenObjectGame::OnClick(event);
}

void TScene::HintRecharged()
{
    Sound("SE_HINT_AVAILABLE");
}

TMemberSlot TScene::FindMember(std::string_view name)
{
    for (const BoundMember& member : m_Members) {
        if (member.name == name)
            return {member.type, member.address};
    }
    return FindBaseSceneMember(*this, name);
}

void TScene::FinishHiddenObjectMode()
{
    HideHiddenObjects();
    if (m_Info.kind == TSceneKind::Puzzle) {
        ResetHiddenObjects(false, false, false, true);
        RefreshWidgets();
    } else {
        ResetHiddenObjects(false, false, false, false);
    }
}

// ---------------------------------------------------------------------------
// Clicks and exits

bool TScene::WidgetMatches(const char* pattern, const std::string& name)
{
    const std::string_view text(pattern);
    if (!text.empty() && text.back() == '*')
        return name.compare(0, text.size() - 1, text.substr(0, text.size() - 1)) == 0;
    return name == text;
}

bool TScene::HeldMatches(const char* held)
{
    if (held == kAny)
        return true;
    const std::string name = Held();
    if (std::string_view(held) == kSomething)
        return !name.empty();
    return name == held;
}

void TScene::TargetClicked(hxWidget* widget)
{
    DispatchTarget(widget);
    AfterMove();
}

void TScene::UsableItemApplied(t_usable_object record)
{
    THiddenObjectGame::UsableItemApplied(std::move(record));
    AfterMove();
}

void TScene::AfterMove()
{
    if (!IsEnding() && MoveSolves())
        BeginEnding();
}

void TScene::DispatchTarget(hxWidget* widget)
{
    if (widget == nullptr)
        return;
    const std::string name = widget->GetName();
    for (const BoundClick& click : m_Clicks) {
        if (WidgetMatches(click.widget, name) && HeldMatches(click.held)) {
            click.handler(widget);
            return;
        }
    }
    for (const TMessageRow& message : m_Tables.messages) {
        if (WidgetMatches(message.widget, name) && HeldMatches(message.held)) {
            ShowMessage(message.text);
            return;
        }
    }
    for (const TExitRow& exit : m_Tables.exits) {
        if (name == exit.widget) {
            Exit(exit.state, exit.passName ? name : std::string());
            return;
        }
    }
    if (m_Info.kind == TSceneKind::Puzzle && name == "Target_Back") {
        Exit(m_Info.parent, "", false, true);
        m_fSkipPassedTime = static_cast<float>(App().m_HintManager.GetSkipElapsed());
        DropPendingReturn();
        return;
    }
    if (const std::optional<int> k = NumberAfter(name, "Target_zoom_", 1, static_cast<int>(m_Tables.closeUps.size()))) {
        ShowZoom(*k, true, true);
        return;
    }
    OnOtherTarget(widget);
}

void TScene::Exit(TGameState state, const std::string& widget, bool force, bool anyHeld)
{
    // An end run while the scene is left leads nowhere: the player's
    // change goes on.
    if (m_bFinishingEndings)
        return;
    if (!anyHeld && CarriedWidget() != nullptr)
        return;
    ChangeScreen(std::make_unique<TGoToState>(state), widget, force, state);
}

TGameState TScene::ReturnState() const
{
    if (m_Tables.puzzle != nullptr && m_Tables.puzzle->returnState != 0)
        return m_Tables.puzzle->returnState;
    return m_Info.parent;
}

void TScene::GoBack()
{
    if (m_Info.kind != TSceneKind::Puzzle)
        return;
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    m_fSkipPassedTime = static_cast<float>(App().m_HintManager.GetSkipElapsed());
    Sound("SE_CLICK_CHANGESCREEN");
    Exit(m_Info.parent, "", false, true);
    DropPendingReturn();
}

void TScene::DropPendingReturn()
{
    // The player's way out wins: the timed return, forced, would overtake
    // its fade-out and lead where the puzzle's reward leads.
    m_fLeaveTime = 0.0f;
}

void TScene::LeaveToMainMenu()
{
    m_bLeavingToMenu = true;
    // The way out every way out takes, forced: a fade-out under way (a
    // timed return, a travel) leads to the menu instead. A timed return
    // still pending waits through it and is saved: the next Play goes on
    // with it.
    FadeOutTo(hxMakeFunctor(this, &TScene::OnLeaveFadeOutDone), true);
}

void TScene::OnReturnFadeOutDone(hxWidgetEvent*)
{
    // Done: the saves the change of state writes keep no return.
    m_bReturning = false;
    App().SetState(m_iReturnTo != 0 ? m_iReturnTo : ReturnState(), false);
}

void TScene::OnLeaveFadeOutDone(hxWidgetEvent*)
{
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    // The change of state writes the profile before the scene is left, as
    // a quit does: whatever the scene still had to show (an end's
    // animations, cut-scene, found box, words and return) comes back with
    // Play, which loads that profile.
    App().SetState(STATE_MAIN_MENU, false);
}

// ---------------------------------------------------------------------------
// The puzzle frame

bool TScene::IsInstructionStage() const
{
    return m_Tables.puzzle != nullptr && m_iCurState >= m_Tables.puzzle->instructionFrom &&
           m_iCurState <= m_Tables.puzzle->instructionTo;
}

void TScene::OnSkip(hxWidgetEvent*)
{
    m_bAchievementSkipIsNotUsed = false;
    if (m_Tables.puzzle == nullptr || m_Tables.puzzle->refreshOnSkip)
        RefreshWidgets();
    // The skip is the last move: its end holds from this press, also where
    // the puzzle shows itself solved at once, while the button sinks.
    BeginEnding();
    m_iSkipFrom = UpdateNow();
    SolvePuzzle();
}

void TScene::PuzzleSolved(int solvedStage)
{
    GameApp& app = App();
    SetTask("");
    if (app.m_pSoundEffects)
        app.m_pSoundEffects->PlayRandomSuccess();
    app.m_HintManager.LeaveSkipMode();
    m_iCurState = solvedStage;
    CountSolvedPuzzle();
    BeginEnding();
}

void TScene::StartReturn()
{
    ReturnIn(m_Tables.puzzle != nullptr ? m_Tables.puzzle->returnDelay : 0.0f);
}

void TScene::ReturnIn(float seconds, TGameState to)
{
    m_iReturnTo = to;
    // 0 means "none pending": a return due at once still needs a time.
    m_fLeaveTime = std::max(static_cast<float>(hxGameTime()) + seconds, 1e-3f);
    // Until the return's fade-out takes over.
    BeginEnding();
}

bool TScene::EndingRuns()
{
    // A solving move under way (one the scene drives frame by frame too).
    if (THiddenObjectGame::EndingRuns() || m_fLeaveTime != 0.0f || MoveSolves())
        return true;
    // The skip button the end began with sinks (it starts after the skip).
    if (m_iSkipFrom >= m_iEndingFrom && hxIsAnimationPlaying(THintManager::kAnimDown))
        return true;
    for (const std::unique_ptr<TTrailer>& trailer : m_Trailers)
        if (trailer->IsRunning())
            return true;
    // What the scene played in the update the ending began or since: the
    // moves that ended the search or solved the puzzle are its too.
    for (const auto& [file, update] : PlayedOnce())
        if (update >= m_iEndingFrom && hxIsAnimationPlaying(file.c_str()))
            return true;
    return false;
}

void TScene::BeginEnding()
{
    if (!IsEnding()) {
        m_iEndingFrom = UpdateNow();
        // What the move that begins it said.
        if (m_LastWords && !m_LastWords->entry && m_LastWords->update == m_iEndingFrom)
            m_EndWords = m_LastWords;
        if (m_LastBanner && m_LastBanner->update == m_iEndingFrom)
            m_EndBanner = m_LastBanner;
    }
    THiddenObjectGame::BeginEnding();
}

void TScene::ShowFoundBox(int reward)
{
    if (reward < 1 || static_cast<size_t>(reward) > m_Tables.rewards.size())
        return;
    const TItemRow& row = m_Tables.rewards[static_cast<size_t>(reward - 1)];
    m_iFoundBox = reward;
    BeginEnding();
    App().m_FoundWindow.Show({{row.inventoryId, hxGetItemName(row.displayName)}},
                             hxMakeFunctor(this, &TScene::OnFoundBoxOk));
}

void TScene::OnFoundBoxOk(hxWidgetEvent*)
{
    OnFoundBoxClosed(std::exchange(m_iFoundBox, 0));
}

// ---------------------------------------------------------------------------
// Close-ups

bool* TScene::ZoomFlag(int k)
{
    switch (k) {
    case 1:
        return &m_bZoom1;
    case 2:
        return &m_bZoom2;
    case 3:
        return &m_bZoom3;
    case 4:
        return &m_bZoom4;
    case 5:
        return &m_bZoom5;
    default:
        return nullptr;
    }
}

bool TScene::IsClosingZoomFlag(const void* address)
{
    for (int k = 1; k <= kMaxCloseUps; ++k)
        if ((m_ClosingZooms & (1u << k)) != 0 && address == ZoomFlag(k))
            return true;
    return false;
}

bool TScene::IsZoomOpen(int k) const
{
    switch (k) {
    case 1:
        return m_bZoom1;
    case 2:
        return m_bZoom2;
    case 3:
        return m_bZoom3;
    case 4:
        return m_bZoom4;
    case 5:
        return m_bZoom5;
    default:
        return false;
    }
}

void TScene::SetLayoutVisible(const char* layout, bool visible)
{
    if (g_pLayoutManager != nullptr)
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(layout), "Visible", visible ? "1" : "0", 0);
}

void TScene::SwitchZoom(int k, bool open, bool animated, bool busyBlocks)
{
    bool* flag = ZoomFlag(k);
    if (flag == nullptr || static_cast<size_t>(k) > m_Tables.closeUps.size())
        return;
    const TCloseUp& closeUp = m_Tables.closeUps[static_cast<size_t>(k - 1)];
    TZoomScreenFrame* frame = Frame(k);
    if (animated && frame->IsAnimating())
        return;
    if (busyBlocks && closeUp.busyAnimation != nullptr && g_pAnimationManager != nullptr) {
        const hxAnimationContainer* busy = g_pAnimationManager->Find(closeUp.busyAnimation);
        if (busy != nullptr && busy->IsPlaying())
            return;
    }
    *flag = open;
    m_ClosingZooms &= ~(1u << k);
    const std::string prefix = "z" + std::to_string(k) + "_";
    const auto inCloseUp = [&prefix](const std::string& widget) { return widget.compare(0, prefix.size(), prefix) == 0; };
    if (open) {
        if (animated) {
            frame->SetAppearOrigin(closeUp.originX, closeUp.originY);
            frame->SetContentLayout(closeUp.layout);
            frame->ZoomIn(closeUp.frame != 2);
        } else {
            SetLayoutVisible(closeUp.layout, true);
            frame->Show();
        }
        frame->SetCloseCallback(CloseCallbackName(k));
        for (const t_pickable_object& pickable : std::vector<t_pickable_object>(m_PickableObjects))
            if (inCloseUp(pickable.widgetName))
                ShowPickableObject(pickable.widgetName);
        for (const t_usable_object& usable : std::vector<t_usable_object>(m_UsableObjects))
            if (inCloseUp(usable.widgetName))
                ShowUsableObject(usable.widgetName);
    } else {
        if (animated) {
            frame->SetAppearOrigin(closeUp.originX, closeUp.originY);
            frame->SetContentLayout(closeUp.layout);
            frame->ZoomOut(closeUp.frame != 2);
        } else {
            SetLayoutVisible(closeUp.layout, false);
            frame->Hide();
        }
        frame->SetCloseCallback("");
        for (const t_pickable_object& pickable : std::vector<t_pickable_object>(m_PickableObjects))
            if (inCloseUp(pickable.widgetName))
                HidePickableObject(pickable.widgetName);
        for (const t_usable_object& usable : std::vector<t_usable_object>(m_UsableObjects))
            if (inCloseUp(usable.widgetName))
                HideUsableObject(usable.widgetName);
    }
    OnZoomChanged(k, open);
    RefreshAll();
    if (m_pCursor != nullptr)
        m_pCursor->SetKind(1);
}

void TScene::CloseAllZooms()
{
    for (int k = 1; k <= static_cast<int>(m_Tables.closeUps.size()); ++k)
        ShowZoom(k, false, false);
}

// ---------------------------------------------------------------------------
// Refresh

void TScene::RefreshAll()
{
    RefreshWidgets();
    RefreshScene();
    // The refreshers show what is left to find in a close-up whether it is
    // open or not; a closed one shows nothing (one flying shut keeps its
    // pieces until it lands).
    for (int k = 1; k <= static_cast<int>(m_Tables.closeUps.size()); ++k) {
        const bool* open = ZoomFlag(k);
        const TCloseUp& closeUp = m_Tables.closeUps[static_cast<size_t>(k - 1)];
        const TZoomScreenFrame* frame = Frame(k);
        if (open == nullptr || *open
            || (frame != nullptr && frame->IsAnimating() && frame->GetContentLayout() == closeUp.layout))
            continue;
        SetLayoutVisible(closeUp.layout, false);
    }
    if ((GetDifficultyOptions() & kOptionSparkles) != 0 || g_pLayoutManager == nullptr)
        return;
    // Sparkles off: no sparkle of the scene shows, whatever the progress.
    const auto hide = [](const char* layout) {
        const hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout);
        if (set == nullptr)
            return;
        for (hxWidget* widget : *set)
            if (widget->GetName().rfind("Particle_", 0) == 0)
                widget->SetProperty("Visible", "0", 0);
    };
    hide(m_Info.layout);
    for (const TCloseUp& closeUp : m_Tables.closeUps)
        hide(closeUp.layout);
}

// ---------------------------------------------------------------------------
// Save and load

namespace {

void SetNumber(TiXmlElement* element, const char* name, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    element->SetAttribute(name, text);
}

// The achievement bits a scene's searches and puzzles earn.
constexpr int kAchievementBitsMask = 0x7FF0;

// Whole seconds toward zero; a value beyond int is not believed.
int Truncated(float value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f)
        return 0;
    return static_cast<int>(value);
}

} // namespace

void TScene::SaveScreenState()
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    if (root == nullptr)
        return;
    hxXmlRemoveChild(root, m_Info.element);
    auto* outer = new TiXmlElement(m_Info.element);
    root->LinkEndChild(outer);
    WriteState(outer);
    GameApp& app = App();
    app.m_HiddenObjectsList.Save(outer);
    app.m_HiddenObjectsListPic.Save(outer);
    TEffectsManager::Save(outer);
    app.m_InGameMenu.Save(outer);
    app.m_HintWindow.Save(outer);
}

void TScene::WriteState(TiXmlElement* outer)
{
    auto* inner = new TiXmlElement(m_Info.innerElement);
    outer->LinkEndChild(inner);
    SetNumber(inner, "version", 1);
    if (m_Info.kind == TSceneKind::Puzzle)
        SetNumber(inner, "m_fSkipPassedTime", Truncated(m_fSkipPassedTime));
    for (const BoundMember& member : m_Members) {
        if (!member.saved)
            continue;
        switch (member.type) {
        case TMemberType::Bool:
            inner->SetAttribute(member.name,
                                *static_cast<bool*>(member.address) && !IsClosingZoomFlag(member.address) ? "1" : "0");
            break;
        case TMemberType::Int:
            SetNumber(inner, member.name, *static_cast<int*>(member.address));
            break;
        case TMemberType::Float:
            SetNumber(inner, member.name, Truncated(*static_cast<float*>(member.address)));
            break;
        }
    }
    if (g_pAnimationManager != nullptr) {
        for (const BoundAnimation& animation : m_Animations)
            if (hxAnimationContainer* container = g_pAnimationManager->GetAnimation(animation.file))
                container->SaveState(inner, animation.element);
    }
    SaveState(inner);
    // Earned and not yet announced (the scene it leads to announces them
    // on its entry): a save made in between keeps them.
    if (m_iAchievementBits > 0)
        SetNumber(inner, "m_iAchievementBits", m_iAchievementBits);
    WriteEnding(inner);
}

void TScene::LoadSceneState(bool flagsOnly)
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    TiXmlElement* outer = root != nullptr ? root->FirstChildElement(m_Info.element) : nullptr;
    if (outer == nullptr)
        return;
    ReadState(outer, flagsOnly);
    if (flagsOnly)
        return;
    GameApp& app = App();
    app.m_InGameMenu.Load(outer);
    app.m_HiddenObjectsList.Load(outer);
    app.m_HiddenObjectsListPic.Load(outer);
    TEffectsManager::Load(&app.m_EffectsManager, outer);
    app.m_HintWindow.Load(outer);
}

void TScene::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TiXmlElement* inner = outer->FirstChildElement(m_Info.innerElement);
    if (inner == nullptr)
        return;
    LoadState(inner, flagsOnly);
    int bits = 0;
    (void)hxXmlGetInt(inner, "m_iAchievementBits", &bits);
    m_iAchievementBits = bits & kAchievementBitsMask;
    // A stage the scene does not have would leave it where no click of the
    // player's leads: no way on, or a phase whose widgets never show.
    if (!m_Info.ownStageCheck)
        m_iCurState = std::clamp(m_iCurState, 0, m_Info.lastStage);
    const auto clamp = [](float value, float low, float high) {
        if (high == kSkipRange && low == 0.0f)
            return std::clamp(value, 0.0f, GameApp::GetSkipRechargeTime());
        return low < high ? std::clamp(value, low, high) : value;
    };
    if (m_Info.kind == TSceneKind::Puzzle) {
        float skip = 0.0f;
        (void)hxXmlGetFloat(inner, "m_fSkipPassedTime", &skip);
        skip = std::clamp(skip, 0.0f, std::max(GameApp::GetSkipRechargeTime(), 0.0f));
        // The element keeps whole seconds; the time held since the screen
        // was left knows the fraction and stays when the two agree.
        if (Truncated(m_fSkipPassedTime) != Truncated(skip))
            m_fSkipPassedTime = skip;
    }
    // A missing attribute reads false or 0, as the save accessors give it.
    for (const BoundMember& member : m_Members) {
        if (!member.saved)
            continue;
        switch (member.type) {
        case TMemberType::Bool:
            (void)hxXmlGetBool(inner, member.name, static_cast<bool*>(member.address));
            break;
        case TMemberType::Int: {
            int value = 0;
            (void)hxXmlGetInt(inner, member.name, &value);
            if (member.low < member.high)
                value = std::clamp(value, static_cast<int>(member.low), static_cast<int>(member.high));
            *static_cast<int*>(member.address) = value;
            break;
        }
        case TMemberType::Float: {
            float value = 0.0f;
            (void)hxXmlGetFloat(inner, member.name, &value);
            *static_cast<float*>(member.address) = clamp(value, member.low, member.high);
            break;
        }
        }
    }
    if (flagsOnly)
        return;
    ReadEnding(inner);
    Resuming().clear();
    if (g_pAnimationManager != nullptr) {
        const auto restore = [inner](const BoundAnimation& animation) {
            hxAnimationContainer* container = g_pAnimationManager->GetAnimation(animation.file);
            if (container == nullptr)
                return;
            container->LoadState(animation.element, inner, animation.end ? animation.end() : nullptr);
            if (container->IsPlaying() && !container->loop)
                Resuming().push_back(animation.file);
        };
        for (const BoundAnimation& animation : m_Animations) {
            if (animation.restoreAfter != nullptr)
                continue;
            restore(animation);
            for (const BoundAnimation& later : m_Animations)
                if (later.restoreAfter != nullptr && std::string_view(later.restoreAfter) == animation.element)
                    restore(later);
        }
    }
    AfterLoad();
    if (m_Info.kind == TSceneKind::Puzzle)
        RefreshWidgets();
    else
        RefreshAll();
}

// ---------------------------------------------------------------------------
// An ending across a save

namespace {

constexpr const char* kEndingElement = "Ending";
// A return's delay and the words' time on screen, as a load believes them.
constexpr float kLongestReturn = 60.0f;
constexpr double kLongestWords = 10.0;

std::string Seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

void TScene::WriteEnding(TiXmlElement* inner) const
{
    const bool running = IsEnding() || m_fLeaveTime != 0.0f || m_bReturning || m_iFoundBox != 0;
    // The words outlast the rest of the ending: a press of the player's
    // may have closed them, but a way out takes nothing of their time.
    const bool said = EndWordsLeft() || EndBannerLeft();
    if (m_bBeingLeft || (!running && !said))
        return;
    auto* ending = new TiXmlElement(kEndingElement);
    inner->LinkEndChild(ending);
    if (!running)
        SetNumber(ending, "ended", 1);
    if (m_fLeaveTime != 0.0f || m_bReturning) {
        ending->SetAttribute("return", Seconds(m_bReturning ? 0.0 : std::max(m_fLeaveTime - hxGameTime(), 0.0)));
        if (m_iReturnTo != 0)
            SetNumber(ending, "returnTo", m_iReturnTo);
    }
    if (m_iFoundBox != 0)
        SetNumber(ending, "foundBox", m_iFoundBox);
    if (EndWordsLeft()) {
        ending->SetAttribute("words", hxAnsiToUtf8(m_EndWords->text));
        ending->SetAttribute("wordsShown", Seconds(std::max(hxGameTime() - m_EndWords->shownAt, 0.0)));
    }
    if (EndBannerLeft()) {
        ending->SetAttribute("taskX", Seconds(m_EndBanner->dx));
        ending->SetAttribute("taskY", Seconds(m_EndBanner->dy));
        ending->SetAttribute("taskShown", Seconds(std::max(hxGameTime() - m_EndBanner->shownAt, 0.0)));
    }
}

void TScene::ReadEnding(const TiXmlElement* inner)
{
    m_SavedEnding.reset();
    const TiXmlElement* element = inner->FirstChildElement(kEndingElement);
    if (element == nullptr)
        return;
    SavedEnding saved;
    int ended = 0;
    (void)hxXmlGetInt(element, "ended", &ended);
    saved.ended = ended != 0;
    float seconds = 0.0f;
    if (element->Attribute("return") != nullptr) {
        (void)hxXmlGetFloat(element, "return", &seconds);
        saved.returnIn = std::clamp(seconds, 0.0f, kLongestReturn);
        int to = 0;
        (void)hxXmlGetInt(element, "returnTo", &to);
        saved.returnTo = IsSceneState(to) ? to : 0;
    }
    int reward = 0;
    (void)hxXmlGetInt(element, "foundBox", &reward);
    saved.foundBox = reward >= 1 && static_cast<size_t>(reward) <= m_Tables.rewards.size() ? reward : 0;
    if (const char* words = element->Attribute("words")) {
        saved.words = hxUtf8ToAnsi(words);
        seconds = 0.0f;
        (void)hxXmlGetFloat(element, "wordsShown", &seconds);
        saved.wordsShown = std::clamp(static_cast<double>(seconds), 0.0, kLongestWords);
    }
    if (element->Attribute("taskShown") != nullptr) {
        // Offsets within the picture's width, as the scenes give them.
        float x = 0.0f;
        float y = 0.0f;
        (void)hxXmlGetFloat(element, "taskX", &x);
        (void)hxXmlGetFloat(element, "taskY", &y);
        const auto within = [](float value) {
            return std::isfinite(value) ? std::clamp(value, -1024.0f, 1024.0f) : 0.0f;
        };
        saved.banner = std::pair{within(x), within(y)};
        seconds = 0.0f;
        (void)hxXmlGetFloat(element, "taskShown", &seconds);
        saved.bannerShown =
            std::isfinite(seconds) ? std::clamp(static_cast<double>(seconds), 0.0, TTaskWindow::kShowSeconds) : 0.0;
    }
    m_SavedEnding = std::move(saved);
}

void TScene::ResumeEnding()
{
    const std::optional<SavedEnding> saved = std::exchange(m_SavedEnding, std::nullopt);
    // A solving move the save caught plays on as a saved animation.
    if (MoveSolves())
        BeginEnding();
    if (!saved)
        return;
    // What the entry restored playing is the end's, as it was before; an
    // ending saved over but for its words holds nothing more.
    if (!saved->ended) {
        BeginEnding();
        for (const char* file : Resuming())
            PlayedOnce()[file] = UpdateNow();
    }
    if (saved->foundBox != 0)
        ShowFoundBox(saved->foundBox);
    if (!saved->words.empty()) {
        THintWindow& box = App().m_HintWindow;
        box.ShowText(saved->words, kWhite, saved->wordsShown);
        m_EndWords = SaidWords{box.HintBoxText, box.HintBoxTime, UpdateNow()};
    }
    if (saved->banner) {
        TTaskWindow& window = App().m_TaskWindow;
        window.ShowNewTask(App().GetOpenTasks(), false, saved->banner->first, saved->banner->second,
                           saved->bannerShown);
        if (window.IsOpen())
            m_EndBanner = ShownBanner{saved->banner->first, saved->banner->second, window.m_fOpenTime, UpdateNow()};
    }
    if (saved->returnIn)
        ReturnIn(*saved->returnIn, saved->returnTo);
}

// ---------------------------------------------------------------------------
// Hints and the work query

bool TScene::HintComplexItem()
{
    return App().m_Inventory.HintOpenComplexItem();
}

std::optional<bool> TScene::HintOpenCloseUp()
{
    for (int k = 1; k <= static_cast<int>(m_Tables.closeUps.size()); ++k) {
        if (!IsZoomOpen(k))
            continue;
        if (const std::optional<bool> result = HintInZoom(k))
            return result;
        // Nothing left there: closed, and the main view is looked at.
        ShowZoom(k, false, true);
        return std::nullopt;
    }
    return std::nullopt;
}

bool TScene::HintReadyComplexItem()
{
    TInventory& inventory = App().m_Inventory;
    const std::string ready = inventory.FindReadyComplexItem();
    if (ready.empty())
        return false;
    (void)inventory.OpenComplexItem(ready);
    return true;
}

bool TScene::HintWayToWork()
{
    std::vector<TGameState> ways;
    OpenSubScreens(ways);
    OpenNeighbours(ways);
    for (TGameState state : ways) {
        // A way the work query walks but no exit of this scene takes (a
        // neighbour reached through another scene) has nothing to point at.
        const char* exit = ExitWidgetTo(state);
        if (exit == nullptr || !HasWorkFrom(SceneId(), GetSceneIdOfState(state)))
            continue;
        if (hxWidget* widget = SceneWidget(exit); widget != nullptr && m_pHintManager != nullptr)
            m_pHintManager->HintAtWidget(widget);
        return true;
    }
    return false;
}

void TScene::HintFallback()
{
    if (m_Info.fallback == 0)
        return;
    TGameScreen* screen = App().GetSceneOfState(m_Info.fallback);
    if (THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr)
        scene->ShowFallbackHint();
}

bool TScene::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    BeforeHint();
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    if (HintWayToWork())
        return false;
    HintFallback();
    return false;
}

bool TScene::HasSomethingToDo(std::vector<int>& walk, int flags)
{
    if (std::find(walk.begin(), walk.end(), SceneId()) != walk.end())
        return false;
    walk.push_back(SceneId());
    if (HasOwnWork())
        return true;
    std::vector<TGameState> ways;
    if ((flags & 1) != 0 && m_Info.kind == TSceneKind::Main)
        OpenSubScreens(ways);
    if ((flags & 2) != 0 && m_Info.kind == TSceneKind::Main)
        OpenNeighbours(ways);
    for (TGameState state : ways) {
        TGameScreen* screen = App().GetSceneOfState(state);
        THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
        if (scene != nullptr && scene->HasSomethingToDo(walk, flags))
            return true;
    }
    return false;
}

void TScene::WalkReachable(std::vector<int>& sceneIds, const std::vector<TGameState>& ways)
{
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) != sceneIds.end())
        return;
    sceneIds.push_back(SceneId());
    for (TGameState state : ways) {
        TGameScreen* screen = App().GetSceneOfState(state);
        if (THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr)
            scene->CollectReachableScenes(sceneIds);
    }
}

void TScene::CollectReachableScenes(std::vector<int>& sceneIds)
{
    if (m_Info.kind != TSceneKind::Main) {
        TGameScreen* parent = App().GetSceneOfState(m_Info.parent);
        if (THiddenObjectGame* scene = parent != nullptr ? parent->GetHiddenObjectGame() : nullptr)
            scene->CollectReachableScenes(sceneIds);
        return;
    }
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) != sceneIds.end())
        return;
    sceneIds.push_back(SceneId());
    std::vector<TGameState> ways;
    OpenSubScreens(ways);
    OpenNeighbours(ways);
    for (TGameState state : ways) {
        if (state == m_Info.state)
            continue;
        TGameScreen* screen = App().GetSceneOfState(state);
        THiddenObjectGame* scene = screen != nullptr ? screen->GetHiddenObjectGame() : nullptr;
        if (scene == nullptr)
            continue;
        const int id = GetSceneIdOfState(state);
        // A sub-screen forwards the walk to its parent: it is listed here,
        // so that the last resort's travel offer can lead straight into a
        // puzzle whose work is open (its parent, asked with flag 0, would
        // not show that work).
        if (screen->IsSubScreen()) {
            if (std::find(sceneIds.begin(), sceneIds.end(), id) == sceneIds.end())
                sceneIds.push_back(id);
            continue;
        }
        scene->CollectReachableScenes(sceneIds);
    }
}
