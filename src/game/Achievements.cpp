/*
 * Holds the two dialogs' logic and the profile words behind them, each a set of bits indexed by an
 * achievement, morphing or piece number. Marking something sets its bit in a GameApp member and
 * writes the whole word to the profile. The dialogs then read most of these words back when they
 * refresh, so the write has to come before the refresh. Each dialog registers named callbacks on
 * construction, opens its layout in Show, fades it in from Update and unloads it on close. In the
 * collectibles dialog a piece travels from the layout to the cursor and then to its numbered
 * target.
 */
#include "game/Achievements.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/Options.h"
#include "game/SceneMembers.h"
#include "platform/system/GameClock.h"
#include "storage/IniStore.h"

namespace {

// The lengths noted beside these prefixes are passed as literals to NumberAfter in OnInsertPlace,
// so a change to either string needs the matching literal changed too.
constexpr const char* kPiecePrefix = "COLLECTIBLE_u_icon";        // 18 characters
constexpr const char* kTargetPrefix = "COLLECTIBLE_Target_icon";  // 23 characters
constexpr int kAchievementCount = 31;
constexpr int kPopupCount = 31;

// Goes to the profile on every call and keeps nothing. With no current profile the answer is 0,
// which callers see as an empty set of flags.
int ReadProfileInt(const char* key)
{
    const std::string profile = Game::CurrentProfilePath();
    if (profile.empty())
        return 0;
    return Glim::IniStore::GetInt("Game", key, 0, profile);
}

// Two 32-bit words as one unsigned set.
uint64_t JoinWords(int low, int high)
{
    // Both halves pass through uint32_t first, because widening a negative int directly would
    // sign-extend it. With low = -1 and high = 0 the result is 0x00000000FFFFFFFF; without the
    // cast the upper 32 bits would be set as well.
    return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}

void SetVisible(const std::string& name, bool visible)
{
    Game::SetWidgetProperty(name.c_str(), "Visible", visible ? "1" : "0");
}

// Keeps each name next to the registration so the destructor can hand the same list to
// UnregisterAll. The functors are bound to the dialog object and must not outlive it.
void RegisterAll(std::vector<std::string>& names, const char* name, std::unique_ptr<ThxFunctorBase> functor)
{
    hxRegisterCallback::Register(name, std::move(functor));
    names.emplace_back(name);
}

void UnregisterAll(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        hxRegisterCallback::Unregister(name);
}

// Sets or tests bit n (0..63) of a pair of words.
bool SetBitOfPair(int& low, int& high, int n)
{
    if (n < 0 || n >= 64)
        return false;
    int& word = n < 32 ? low : high;
    // The shift is done on an unsigned value so that bit 31 is an ordinary bit. For n = 40 the
    // high word is chosen and 40 & 31 = 8, so its bit 8 is set.
    word = static_cast<int>(static_cast<uint32_t>(word) | (1u << (n & 31)));
    return true;
}

// The page numbers the extras give the two dialogs' layouts.
constexpr int kExtrasAchievementsPage = 5;
constexpr int kExtrasCollectiblesPage = 6;

// A close of a dialog's layout that the extras show as their page: the
// extras close it as their Back does, so the home page comes back whole and
// their page stays in step with what is loaded.
bool ClosedByExtras(int page)
{
    // True means the extras have done the closing, and the caller must return without its own
    // sound and unload. Without an application or a menu the answer is false and the dialog closes
    // itself.
    GameApp* app = GameApp::Get();
    TMenu* menu = app != nullptr ? app->GetMenu() : nullptr;
    return menu != nullptr && menu->m_Extras.ClosePage(page);
}

} // namespace

namespace Game {

// Reading stops at the first character that is not a digit: "COLLECTIBLE_Target_icon12" with
// prefix 23 gives 12, and so would the same name with letters after the 12.
int NumberAfter(const std::string& name, size_t prefix)
{
    if (name.size() <= prefix || name[prefix] < '0' || name[prefix] > '9')
        return -1;
    long long value = 0;
    // Clamping at every digit keeps value * 10 far inside long long, however many digits the name
    // has.
    for (size_t i = prefix; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (name[i] - '0'), INT_MAX);
    return static_cast<int>(value);
}

void UpdateClockFade(float& fadeStart, const char* layout)
{
    // A zero start means no fade is running. While the layout is not loaded the start is kept.
    if (fadeStart == 0.0f || !IsLayoutLoaded(layout))
        return;
    const double now = hxClockTime();
    const double start = static_cast<double>(fadeStart);
    hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout);
    if (now < start + 0.3) {
        // The start was rounded to float and can lie slightly after the current double time, so a
        // negative alpha is raised to 0 before it is formatted as hex. Halfway, at 0.15 s, alpha
        // is about 0.5 and the colour becomes 0x7fFFFFFF.
        const double alpha = std::max(0.0, (now - start) * 3.3333333);
        char color[16];
        std::snprintf(color, sizeof color, "0x%02xFFFFFF", std::min(255, static_cast<int>(alpha * 255.0)));
        hxSetLayoutSetProperty(set, "AnimColor", color, 0);
        return;
    }
    // The last step writes full opacity explicitly, since no frame is sure to land exactly on 0.3
    // s, then clears the start so later calls return at once.
    hxSetLayoutSetProperty(set, "AnimColor", "0xFFFFFFFF", 0);
    fadeStart = 0.0f;
}

void PlayAnimationLooping(const char* name)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name))
        animation->Play(nullptr, true);
}

void PlayAnimationOnce(const char* name)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name))
        animation->Play(nullptr, false);
}

} // namespace Game

// ---------------------------------------------------------------------------
// The words of GameApp.

int GameApp::ReadAchievementFlags() const
{
    return ReadProfileInt("Data1");
}

int GameApp::ReadMorphingFlags() const
{
    return ReadProfileInt("m_iMorphingFlags");
}

int GameApp::ReadCharacterFlags() const
{
    return ReadProfileInt("m_iCharacterFlags");
}

uint64_t GameApp::ReadCollectibleFlags() const
{
    return JoinWords(ReadProfileInt("m_iCollectibleFlags0"), ReadProfileInt("m_iCollectibleFlags1"));
}

uint64_t GameApp::ReadCollectibleSetFlags() const
{
    return JoinWords(ReadProfileInt("m_iCollectibleSetFlags0"), ReadProfileInt("m_iCollectibleSetFlags1"));
}

// Shows a popup for each newly earned bit, then merges the bits and saves the word. Bits already
// held bring up no popup, and when none is new the popups on screen are left alone.
void GameApp::UnlockAchievements(int bits)
{
    // Keeps the requested bits that are not yet held, and drops bit 0 because popups are numbered
    // from 1. With flags 2 and bits 6, fresh is 4, so popup 2 alone appears.
    const uint32_t fresh = static_cast<uint32_t>(bits) & ~static_cast<uint32_t>(m_iAchievementFlags) & 0xFFFFFFFEu;
    if (fresh != 0) {
        // Probes only: nothing is loaded to be cleared.
        for (int i = 1; i <= kPopupCount; ++i) {
            const std::string number = std::to_string(i);
            Game::UnloadLayout(("screen\\AchievementReached\\layout" + number + ".xml").c_str());
            if (g_pAnimationManager != nullptr) {
                const std::string show = "screen\\AchievementReached\\show" + number + ".xml";
                if (hxAnimationContainer* animation = g_pAnimationManager->Find(show.c_str()))
                    animation->Stop();
            }
        }
        // Popups earned in one call stand side by side in ascending order: for bits 2 and 5,
        // layout2 gets OffsetLeft "0.00" and layout5 gets "150.00".
        double offset = 0.0;
        for (int i = 1; i <= kAchievementCount; ++i) {
            if ((fresh & (1u << i)) == 0)
                continue;
            const std::string number = std::to_string(i);
            const std::string layout = "screen\\AchievementReached\\layout" + number + ".xml";
            Game::PlaySoundEffect("SE_new_achievement");
            if (g_pLayoutManager != nullptr && g_pLayoutManager->LoadLayout(layout.c_str(), false)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", offset);
                hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(layout.c_str());
                hxSetLayoutSetProperty(set, "OffsetLeft", text, 0);
                hxSetLayoutSetProperty(set, "OffsetTop", "0.0", 0);
            }
            Game::PlayAnimationOnce(("screen\\AchievementReached\\show" + number + ".xml").c_str());
            offset += 150.0;
        }
    }
    // This must follow the computation of fresh, which compares against the old flags. The word is
    // written even when nothing was new.
    m_iAchievementFlags |= bits;
    (void)Game::WriteProfileKey("Data1", std::to_string(m_iAchievementFlags));
}

// Tests the words in memory, unlike ReadCollectibleFlags, which goes to the profile. Numbers
// outside 0 to 63 count as not found.
bool GameApp::IsCollectibleFound(int n) const
{
    if (n < 0 || n >= 64)
        return false;
    const uint32_t word = static_cast<uint32_t>(n < 32 ? m_iCollectibleFlags0 : m_iCollectibleFlags1);
    return (word & (1u << (n & 31))) != 0;
}

void GameApp::SetCollectibleFound(int n)
{
    // An n outside 0 to 63 changes nothing and writes nothing. Otherwise both words are saved,
    // whichever one changed.
    if (!SetBitOfPair(m_iCollectibleFlags0, m_iCollectibleFlags1, n))
        return;
    (void)Game::WriteProfileKey("m_iCollectibleFlags0", std::to_string(m_iCollectibleFlags0));
    (void)Game::WriteProfileKey("m_iCollectibleFlags1", std::to_string(m_iCollectibleFlags1));
}

void GameApp::SetCollectibleSetFound(int n)
{
    if (!SetBitOfPair(m_iCollectibleSetFlags0, m_iCollectibleSetFlags1, n))
        return;
    (void)Game::WriteProfileKey("m_iCollectibleSetFlags0", std::to_string(m_iCollectibleSetFlags0));
    (void)Game::WriteProfileKey("m_iCollectibleSetFlags1", std::to_string(m_iCollectibleSetFlags1));
}

void GameApp::SetMorphingFound(int n)
{
    // A negative n would leave a negative remainder below, and shifting by a negative count is
    // undefined.
    if (n < 0)
        return;
    m_iMorphingFlags = static_cast<int>(static_cast<uint32_t>(m_iMorphingFlags) | (1u << (n % 32)));
    (void)Game::WriteProfileKey("m_iMorphingFlags", std::to_string(m_iMorphingFlags));
}

// ---------------------------------------------------------------------------
// The achievements dialog.

TDlgAchieve::TDlgAchieve()
{
    RegisterAll(m_RegisteredNames, "DlgAchieveClose", hxMakeFunctor(this, &TDlgAchieve::OnClose));
    // Judged by its close whoever opens it: the heads-up menu or the extras.
    hxLayoutWays::Set(kLayout, hxWays{{"DlgAchieve_close"}, {}, {}, {}, "12"}, this);
}

TDlgAchieve::~TDlgAchieve()
{
    // The constructor's steps are undone in reverse order, with this naming the same owner that
    // was given to Set.
    hxLayoutWays::Remove(kLayout, this);
    UnregisterAll(m_RegisteredNames);
}

void TDlgAchieve::Show()
{
    // When the page does not open, the fade start and the shown flag stay as they were. The steps
    // below need the loaded layout, because Refresh writes to its widgets.
    if (!hxOpenPage(kLayout, false, "12"))
        return;
    m_fFadeStart = static_cast<float>(hxClockTime());
    m_bShown = true;
    Game::PlayAnimationLooping("screen\\dlg_achievements\\ani_fon.xml");
    Game::PlayAnimationLooping("screen\\dlg_achievements\\ani_morphing.xml");
    Refresh();
}

void TDlgAchieve::Update()
{
    Game::UpdateClockFade(m_fFadeStart, kLayout);
}

void TDlgAchieve::Refresh()
{
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    // Achievement and morphing bits come from the profile, while the two counters further down are
    // read from the application's members.
    const uint32_t achievements = static_cast<uint32_t>(app->ReadAchievementFlags());
    const uint32_t morphing = static_cast<uint32_t>(app->ReadMorphingFlags());
    for (int i = 1; i <= 31; ++i) {
        const std::string number = std::to_string(i);
        SetVisible("ACHIEVEMENT_icon" + number, (achievements & (1u << i)) != 0);
        SetVisible("ACHIEVEMENT_m_" + number, (morphing & (1u << i)) != 0);
    }
    // These two icons are shown whatever their bits say, so the lines must stay after the loop,
    // which would otherwise hide them again.
    SetVisible("ACHIEVEMENT_icon10", true);
    SetVisible("ACHIEVEMENT_icon14", true);
    Game::SetWidgetProperty("ACHIEVEMENT_counter_01", "Text", std::to_string(app->m_iAchievementMGNoSkip).c_str());
    Game::SetWidgetProperty("ACHIEVEMENT_counter_02", "Text", std::to_string(app->m_iAchievementHONoHint).c_str());
    Game::SetWidgetProperty("ACHIEVEMENT_counter_01_text", "Text", "/ 10");
    Game::SetWidgetProperty("ACHIEVEMENT_counter_02_text", "Text", "/ 10");
    SetVisible("ACHIEVEMENT_animal_01", GetSceneMember<int>("Screen_01.m_iCurState") >= 2);
    SetVisible("ACHIEVEMENT_animal_02", GetSceneMember<int>("Screen_02.m_iCurState") >= 2);
    SetVisible("ACHIEVEMENT_animal_03", GetSceneMember<bool>("Screen_07.m_bCrackerUsed"));
}

void TDlgAchieve::OnClose(hxWidgetEvent*)
{
    if (ClosedByExtras(kExtrasAchievementsPage))
        return;
    Game::PlaySoundEffect("SE_CLICK_MENU");
    Game::UnloadLayout(kLayout);
    m_bShown = false;
}

// ---------------------------------------------------------------------------
// The collectibles dialog.

void ReleaseCollectiblePiece()
{
    TGameCursor* cursor = GameApp::GetCursor();
    if (cursor == nullptr)
        return;
    // Anything on the cursor whose name lacks the loose piece prefix is left there, so closing
    // this dialog does not drop an item picked up elsewhere.
    hxWidget* held = cursor->GetAttachedItem();
    if (held == nullptr || held->GetName().find(kPiecePrefix) == std::string::npos)
        return;
    cursor->CancelFailFeedback();
    cursor->AttachItem(nullptr, 0, true);
}

TDlgCollect::TDlgCollect()
{
    RegisterAll(m_RegisteredNames, "DlgCollectClose", hxMakeFunctor(this, &TDlgCollect::OnClose));
    RegisterAll(m_RegisteredNames, "DlgCollectTakeItem", hxMakeFunctor(this, &TDlgCollect::OnTakeItem));
    RegisterAll(m_RegisteredNames, "DlgCollectTakeItemEnter", hxMakeFunctor(this, &TDlgCollect::OnTakeItemEnter));
    RegisterAll(m_RegisteredNames, "DlgCollectTakeItemLeave", hxMakeFunctor(this, &TDlgCollect::OnTakeItemLeave));
    RegisterAll(m_RegisteredNames, "DlgCollectInsertPlace", hxMakeFunctor(this, &TDlgCollect::OnInsertPlace));
    hxLayoutWays::Set(kLayout, hxWays{{"DlgCollect_close"}, {}, {}, {}, "12"}, this);
}

TDlgCollect::~TDlgCollect()
{
    hxLayoutWays::Remove(kLayout, this);
    UnregisterAll(m_RegisteredNames);
}

void TDlgCollect::Show()
{
    if (!hxOpenPage(kLayout, false, "12"))
        return;
    m_fFadeStart = static_cast<float>(hxClockTime());
    Game::PlayAnimationLooping("screen\\dlg_collectibles\\COLLECTIBLE_loop_cloud.xml");
    Game::PlayAnimationLooping("screen\\dlg_collectibles\\ani_fon.xml");
    Refresh();
    m_bShown = true;
}

void TDlgCollect::Update()
{
    Game::UpdateClockFade(m_fFadeStart, kLayout);
}

// Draws each number in one of three states. Take piece 5: not found, its loose piece is hidden;
// found, the loose piece shows and the target accepts clicks; placed, the icon is coloured, the
// loose piece is hidden and the target ignores clicks.
void TDlgCollect::Refresh()
{
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    // The placed set is read from the profile and the found bits from memory, so a placement has
    // to be saved before this runs.
    const uint64_t placedSet = app->ReadCollectibleSetFlags();
    for (int i = 1; i <= 64; ++i) {
        const std::string number = std::to_string(i);
        // The set has bits 0 to 63 and shifting a 64-bit value by 64 is undefined, so number 64 is
        // treated as not placed without a shift.
        const bool placed = i < 64 && (placedSet >> i & 1u) != 0;
        Game::SetWidgetProperty(("COLLECTIBLE_icon" + number).c_str(), "Color", placed ? "0xFFffFFff" : "0");
        SetVisible(kPiecePrefix + number, app->IsCollectibleFound(i) && !placed);
        Game::SetWidgetProperty((kTargetPrefix + number).c_str(), "IgnoreMouseClicks", placed ? "1" : "0");
    }
}

void TDlgCollect::OnTakeItemEnter(hxWidgetEvent*)
{
    if (TGameCursor* cursor = GameApp::GetCursor())
        cursor->SetKind(15);
}

void TDlgCollect::OnTakeItemLeave(hxWidgetEvent*)
{
    if (TGameCursor* cursor = GameApp::GetCursor())
        cursor->SetKind(1);
}

// Puts the clicked widget itself on the cursor, which from then on points into this layout; that
// is why OnClose releases it before unloading.
void TDlgCollect::OnTakeItem(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr)
        return;
    if (event->sender->GetName().find(kPiecePrefix) == std::string::npos)
        return;
    // A click elsewhere in the dialog must not give the piece back: it stays
    // on the pointer until its place takes it or the dialog closes.
    if (TGameCursor* cursor = GameApp::GetCursor())
        cursor->AttachItem(event->sender, TCursorInterface::kKeepUntilPlaced, false);
}

void TDlgCollect::OnInsertPlace(hxWidgetEvent* event)
{
    if (event == nullptr || event->sender == nullptr)
        return;
    const std::string target = event->sender->GetName();
    if (target.find(kTargetPrefix) == std::string::npos)
        return;
    const int n = Game::NumberAfter(target, 23);
    GameApp* app = GameApp::Get();
    TGameCursor* cursor = GameApp::GetCursor();
    if (app == nullptr || cursor == nullptr)
        return;
    hxWidget* held = cursor->GetAttachedItem();
    // A click on a target with an empty cursor explains itself with a hint, while a wrong piece is
    // refused silently below and stays on the cursor.
    if (held == nullptr) {
        app->m_HintWindow.ShowText(hxGetMsg("DlgCollect.cpp", "Stained-glass window misses some parts."), "0xFFFFFFFF");
        return;
    }
    const std::string piece = held->GetName();
    // The check for n < 0 matters because two names without digits would both give -1 and pass as
    // a match. Piece 7 fits target 7 alone.
    if (piece.find(kPiecePrefix) == std::string::npos || n < 0 || Game::NumberAfter(piece, 18) != n)
        return;
    Game::PlaySoundEffect("SE_HOFound");
    // Saving comes before Refresh, which reads the placed set back from the profile. The piece
    // also leaves the cursor first, so Refresh hides a widget that is no longer being carried.
    app->SetCollectibleSetFound(n);
    cursor->CancelFailFeedback();
    cursor->AttachItem(nullptr, 0, true);
    Refresh();
}

void TDlgCollect::OnClose(hxWidgetEvent*)
{
    if (ClosedByExtras(kExtrasCollectiblesPage))
        return;
    Game::PlaySoundEffect("SE_CLICK_MENU");
    // The release has to precede the unload, while the held widget still exists.
    ReleaseCollectiblePiece();
    Game::UnloadLayout(kLayout);
    m_bShown = false;
}
