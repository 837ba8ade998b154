#include "scenes/Screen_16H1.h"

#include <array>
#include <optional>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_16H1;

constexpr TGameState kSolarRoom = 34;

constexpr const char* kBalloonLoop = "screen\\screen_16_h1\\h1_loop_balloon.xml";

// --- What the screen loads and lists on entry -----------------------------------------

// A toy: its widget stem (halves stem + "_01" and "_02", highlights with
// "_L" appended, the whole toy stem + "_oll"), its name's key and the
// animation that joins its halves.
struct TToyRow {
    const char* stem;
    const char* name;
    const char* joining;
};

constexpr std::array<TToyRow, T::kToys> kToyRows{{
    {"h1_i_train", "Train", "screen\\screen_16_h1\\train.xml"},
    {"h1_i_dressed_doll", "Dressed Doll", "screen\\screen_16_h1\\dressed_doll.xml"},
    {"h1_i_bird_in_a_cage", "Bird in a Cage", "screen\\screen_16_h1\\bird_in_a_cage.xml"},
    {"h1_i_chariot_with_the_coachman", "Chariot with the Coachman",
     "screen\\screen_16_h1\\chariot_with_the_coachman.xml"},
    {"h1_i_darts_with_dart", "Darts with Dart", "screen\\screen_16_h1\\darts_with_dart.xml"},
    {"h1_i_balloon_with_basket", "Balloon with Basket", "screen\\screen_16_h1\\balloon_with_basket.xml"},
    {"h1_i_baran_with_chopsticks", "Baran with Chopsticks", "screen\\screen_16_h1\\baran_with_chopsticks.xml"},
    {"h1_i_ladybug", "Ladybug", "screen\\screen_16_h1\\ladybug.xml"},
    {"h1_i_bow_and_arrow", "Bow and Arrow", "screen\\screen_16_h1\\bow_and_arrow.xml"},
    {"h1_i_open_lock", "Open Lock", "screen\\screen_16_h1\\open_lock.xml"},
    {"h1_i_bow_and_violin", "Bow and Violin", "screen\\screen_16_h1\\bow_and_violin.xml"},
    {"h1_i_mirror_and_comb", "Mirror and Comb", "screen\\screen_16_h1\\mirror_and_comb.xml"},
}};

// The balloon's basket sways until the balloon is whole.
constexpr size_t kBalloon = 5;

constexpr std::array<TItemRow, 1> kTesterItems{{{"inventory_light_bulb", "Light Bulb"}}};

constexpr std::array<const char*, 4> kLoops{{
    kBalloonLoop,
    "screen\\screen_16_h1\\h1_loop_garland.xml",
    "screen\\screen_16_h1\\h1_loop_light.xml",
    "screen\\screen_16_h1\\h1_loop_mill.xml",
}};

// --- The click table ---------------------------------------------------------------------

constexpr std::array<TClickRow<T>, 2> kClicks{{
    {"Target_Back", kAny, &T::OnBack},
    {"h1_i_*", kAny, &T::OnHalf},
}};

// The toy one of whose halves the widget is, with the half's number (1 or
// 2); none for any other name.
struct THalf {
    size_t toy;
    int half;
};
std::optional<THalf> HalfOf(const std::string& widget)
{
    for (size_t t = 0; t < kToyRows.size(); ++t) {
        const std::string stem = kToyRows[t].stem;
        if (widget == stem + "_01")
            return THalf{t, 1};
        if (widget == stem + "_02")
            return THalf{t, 2};
    }
    return std::nullopt;
}

} // namespace

TScreen_16H1::TScreen_16H1() : TScene(kInfo, {.testerItems = kTesterItems, .loops = kLoops})
{
    BindClicks(this, kClicks);
}

// --- Entering -------------------------------------------------------------------------------

// The way back, the halves, then the list's twelve toys, each waiting for
// its halves; marked waiting while the player's options show sparkles.
void TScreen_16H1::AddEnterRecords()
{
    AddTargetObject("Target_Back", kCursorBack);
    for (const TToyRow& toy : kToyRows) {
        AddTargetObject(std::string(toy.stem) + "_01", kCursorArrow);
        AddTargetObject(std::string(toy.stem) + "_02", kCursorArrow);
    }
    const bool dependency = (GetDifficultyOptions() & kOptionSparkles) != 0;
    for (const TToyRow& toy : kToyRows)
        AddHiddenObject(FileString(toy.name), std::string(toy.stem) + "_oll", 0, "", false, true, false, dependency);
}

void TScreen_16H1::OnEntered()
{
    if (IsTesterProfile())
        App().m_bTutorialStarted = true;
}

void TScreen_16H1::OnEnterEnd()
{
    App().ShowTutorialStep(-1);
}

// --- The halves ------------------------------------------------------------------------------

void TScreen_16H1::OnHalf(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    const std::optional<THalf> half = HalfOf(name);
    if (!half)
        return;
    if (m_sSelectedHalf.empty()) {
        m_sSelectedHalf = name;
    } else if (const std::optional<THalf> first = HalfOf(m_sSelectedHalf); first && first->toy == half->toy) {
        // The same half again is no pair: the selection waits for the other.
        if (first->half != half->half) {
            const TToyRow& toy = kToyRows[half->toy];
            if (half->toy == kBalloon)
                StopAnimation(kBalloonLoop);
            (void)Play(toy.joining);
            const std::string whole = std::string(toy.stem) + "_oll";
            MakeHiddenObjectAccessible(whole);
            ClearHiddenObjectDependency(whole);
            // Joined for good: its halves take no second join.
            RemoveTargetObject(std::string(toy.stem) + "_01");
            RemoveTargetObject(std::string(toy.stem) + "_02");
            m_sSelectedHalf.clear();
        }
    } else {
        m_sSelectedHalf.clear();
    }
    RefreshHalves();
}

void TScreen_16H1::RefreshScene()
{
    for (const TToyRow& toy : kToyRows) {
        for (const char* half : {"_01", "_02"}) {
            const std::string widget = std::string(toy.stem) + half;
            ShowWidget(widget + "_L", widget == m_sSelectedHalf);
        }
    }
}

// A toy joined on an earlier visit looks as its joining left it: the
// halves faded and the whole toy up (found, the base hides it). The joining
// is not saved; the halves no longer being targets is.
void TScreen_16H1::AfterLoad()
{
    if (g_pAnimationManager == nullptr)
        return;
    for (size_t t = 0; t < kToyRows.size(); ++t) {
        const TToyRow& toy = kToyRows[t];
        const std::string stem = toy.stem;
        if (IsTarget(stem + "_01") || IsTarget(stem + "_02"))
            continue;
        if (t == kBalloon)
            StopAnimation(kBalloonLoop);
        if (hxAnimationContainer* joining = g_pAnimationManager->GetAnimation(toy.joining);
            joining != nullptr && !joining->IsPlaying())
            joining->SeekToEnd();
    }
}

// Every toy found: the list goes and the search is over.
void TScreen_16H1::FinishHiddenObjectMode()
{
    TScene::FinishHiddenObjectMode();
    m_iCurState = 1;
}

// --- The way back -----------------------------------------------------------------------------

void TScreen_16H1::LeaveToScene16()
{
    ChangeScreen(hxMakeFunctor(this, &T::ReturnToScene16), "", false, kSolarRoom);
    m_fLeaveTime = 0.0f;
}

void TScreen_16H1::ReturnToScene16(hxWidgetEvent*)
{
    m_fLeaveTime = 0.0f;
    App().SetState(kSolarRoom, false);
}

void TScreen_16H1::OnBack(hxWidget*)
{
    LeaveToScene16();
}

void TScreen_16H1::GoBack()
{
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    Sound("SE_CLICK_CHANGESCREEN");
    LeaveToScene16();
}

// --- Hints and work ----------------------------------------------------------------------------

// While toys are left the hint is spent on nothing; once the search is over,
// a composite ready to finish, else scene 11's last step, the charge kept.
bool TScreen_16H1::MakeHintSteps()
{
    if (HintComplexItem())
        return true;
    if (m_iCurState == 0)
        return true;
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}

bool TScreen_16H1::HasOwnWork()
{
    return m_iCurState == 0;
}
