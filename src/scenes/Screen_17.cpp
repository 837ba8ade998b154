#include "scenes/Screen_17.h"

#include <tinyxml.h>

#include <array>
#include <optional>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_17;

constexpr TGameState kStart = 9;
constexpr TGameState kShop = 27;
constexpr TGameState kCaptiveRoom = 32;

constexpr const char* kAfterStart = "screen\\screen_17\\zoom_2\\z2_after_start.xml";
constexpr const char* kNote = "screen\\screen_17\\zoom_2\\z2_note.xml";
constexpr const char* kClothespin = "screen\\screen_17\\zoom_2\\z2_click_clothespin.xml";
constexpr const char* kFlapsAll = "screen\\screen_17\\zoom_2\\z2_flap_oll.xml";
constexpr const char* kNoteAll = "screen\\screen_17\\zoom_2\\z2_note_oll.xml";

constexpr std::array<const char*, TScreen_17::kStirs> kStirAnimations{{
    "screen\\screen_17\\zoom_2\\z2_ladle_1.xml",
    "screen\\screen_17\\zoom_2\\z2_ladle_2.xml",
    "screen\\screen_17\\zoom_2\\z2_ladle_3.xml",
}};
constexpr std::array<const char*, TScreen_17::kStirs> kStirMessages{{
    "Ugh! I don't need onion.",
    "Brannoc doesn't know how to cook!",
    "Here it's! But it's so wet that I can see nothing on this scheme.",
}};
constexpr std::array<const char*, TScreen_17::kFlaps> kFlapOpen{{
    "screen\\screen_17\\zoom_2\\z2_flap1_open.xml",
    "screen\\screen_17\\zoom_2\\z2_flap2_open.xml",
    "screen\\screen_17\\zoom_2\\z2_flap3_open.xml",
}};
constexpr std::array<const char*, TScreen_17::kFlaps> kFlapClose{{
    "screen\\screen_17\\zoom_2\\z2_flap1_close.xml",
    "screen\\screen_17\\zoom_2\\z2_flap2_close.xml",
    "screen\\screen_17\\zoom_2\\z2_flap3_close.xml",
}};
constexpr std::array<const char*, TScreen_17::kFlaps> kFlapTargets{{
    "z2_Target_flap1",
    "z2_Target_flap2",
    "z2_Target_flap3",
}};
constexpr std::array<const char*, TScreen_17::kFlaps> kFlapAttributes{{"m_bZ2Flap0", "m_bZ2Flap1", "m_bZ2Flap2"}};

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 3> kCloseUps{{
    {"screen\\screen_17\\zoom_1\\layout.xml", 1, 110, 286, nullptr},  // a view
    {"screen\\screen_17\\zoom_2\\layout.xml", 1, 430, 300, nullptr},  // the pan of soup
    {"screen\\screen_17\\zoom_3\\layout.xml", 1, 920, 300, nullptr},  // a view
}};

constexpr std::array<TTargetRow, 10> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"z2_ladle", kCursorHand},
    {"z2_Target_pan", kCursorAction},
    {"z2_Target_clothespin", kCursorAction},
    {"z2_Target_flap1", kCursorAction},
    {"z2_Target_flap2", kCursorAction},
    {"z2_Target_flap3", kCursorAction},
}};

constexpr std::array<TExitRow, 1> kExits{{{"Target_Back", kCaptiveRoom}}};

constexpr std::array<TItemRow, 1> kTesterItems{{{"inventory_train", "Train"}}};

constexpr std::array<const char*, 1> kLoops{{"screen\\screen_17\\zoom_2\\z2_loop_fog.xml"}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_17_1", 1171},
    {"screen\\Trailer_17_Isadel_2", 1172},
}};

// --- The click table ------------------------------------------------------------

// The exits and the close-up entries are the frame's; the pan with another
// item held does nothing.
constexpr std::array<TClickRow<T>, 6> kClicks{{
    {"z2_ladle", kAny, &T::OnLadle},
    {"z2_Target_pan", kNothing, &T::OnPanEmptyHanded},
    {"z2_Target_pan", "z2_ladle", &T::OnStir},
    {"z2_paper_1", kAny, &T::OnWetPaper},
    {"z2_Target_clothespin", kAny, &T::OnClothespin},
    {"z2_Target_flap*", kAny, &T::OnFlap},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The flaps are bound between these two tables, in their place.
constexpr std::array<M, 6> kMembersBeforeFlaps{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Int("m_iLadleUsed", &T::m_iLadleUsed, 0, TScreen_17::kStirs),
    M::Bool("m_bZ2AfterStartPlayed", &T::m_bZ2AfterStartPlayed),
    M::Bool("m_bPaperClicked", &T::m_bPaperClicked),
}};
constexpr std::array<M, 1> kMembersAfterFlaps{{
    M::Bool("m_bZ2Paper3Taken", &T::m_bZ2Paper3Taken),
}};

// The flap animations are not saved: the load sets each flap by its flag.
constexpr std::array<TAnimationRow<T>, 7> kAnimations{{
    {kAfterStart, "z2_after_start", &T::OnAfterStartEnd},
    {kStirAnimations[0], "z2_ladle_1"},
    {kStirAnimations[1], "z2_ladle_2"},
    {kStirAnimations[2], "z2_ladle_3"},
    {kNote, "z2_note", &T::OnNoteOrFlapsEnd},
    {kFlapsAll, "z2_flap_oll", &T::OnNoteOrFlapsEnd},
    {kNoteAll, "z2_note_oll"},
}};

} // namespace

TScreen_17::TScreen_17()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembersBeforeFlaps);
    for (size_t i = 0; i < m_bZ2Flap.size(); ++i)
        BindBool(kFlapAttributes[i], &m_bZ2Flap[i]);
    BindMembers(this, kMembersAfterFlaps);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

bool TScreen_17::AllFlapsOpen() const
{
    return !m_bZ2Flap[0] && !m_bZ2Flap[1] && !m_bZ2Flap[2];
}

// --- Close-up 2: its first opening ------------------------------------------------------

void TScreen_17::OnZoomChanged(int k, bool open)
{
    if (k != 2 || !open || m_bZ2AfterStartPlayed)
        return;
    m_bZ2AfterStartPlayed = true;
    (void)Play(kAfterStart, hxMakeFunctor(this, &T::OnAfterStartEnd));
}

void TScreen_17::OnAfterStartEnd(hxWidgetEvent*)
{
    ShowMessage("I see a part of scheme in the hot soup.");
}

// --- The ladle and the soup ------------------------------------------------------------

// The ladle is a part of the scene, carried on the pointer at its own size.
void TScreen_17::OnLadle(hxWidget* clicked)
{
    App().m_Cursor.AttachItem(clicked, 2, false);
}

void TScreen_17::OnPanEmptyHanded(hxWidget*)
{
    ShowMessage("");
}

void TScreen_17::OnStir(hxWidget*)
{
    // Three stirs: a pan still listed after the third asks for no fourth.
    if (m_iLadleUsed >= kStirs)
        return;
    ++m_iLadleUsed;
    (void)Play(kStirAnimations[static_cast<size_t>(m_iLadleUsed - 1)]);
    GameApp& app = App();
    app.m_Cursor.CancelFailFeedback();
    if (m_iLadleUsed >= kStirs) {
        app.m_Cursor.AttachItem(nullptr, 0, true);
        RemoveTargetObject("z2_Target_pan");
        AddTargetObject("z2_paper_1", kCursorHand);
    }
    RefreshSceneWidgets();
    ShowMessage(kStirMessages[static_cast<size_t>(m_iLadleUsed - 1)]);
}

void TScreen_17::OnWetPaper(hxWidget*)
{
    m_bPaperClicked = true;
    (void)Play(kNote, hxMakeFunctor(this, &T::OnNoteOrFlapsEnd));
    RemoveTargetObject("z2_paper_1");
}

void TScreen_17::OnClothespin(hxWidget*)
{
    (void)Play(kClothespin);
    if (m_bPaperClicked)
        ShowMessage("I need to dry paper somehow.");
}

// --- The flaps -------------------------------------------------------------------------

void TScreen_17::FlipFlap(int n)
{
    bool& closed = m_bZ2Flap[static_cast<size_t>(n - 1)];
    closed = !closed;
    (void)Play(closed ? kFlapClose[static_cast<size_t>(n - 1)] : kFlapOpen[static_cast<size_t>(n - 1)]);
}

void TScreen_17::OnFlap(hxWidget* clicked)
{
    // Only the three flaps: another number names no flag.
    const std::optional<int> n = NumberAfter(clicked->GetName(), "z2_Target_flap", 1, kFlaps);
    if (!n)
        return;
    FlipFlap(*n);
    if (*n != 3)
        FlipFlap(3);
    if (!AllFlapsOpen())
        return;
    (void)Play(kFlapsAll, hxMakeFunctor(this, &T::OnNoteOrFlapsEnd));
    for (const char* target : kFlapTargets)
        RemoveTargetObject(target);
    BeginEnding();
}

// Whichever of the note and the flaps ends last dries the paper; the paper
// is listed once.
void TScreen_17::OnNoteOrFlapsEnd(hxWidgetEvent*)
{
    if (!AllFlapsOpen() || !m_bPaperClicked)
        return;
    (void)Play(kNoteAll);
    AddPickableObject("inventory_draught_part_01", hxGetItemName("Draught Part"), "z2_paper_3", "", true, false);
}

// --- Items taken -------------------------------------------------------------------------

void TScreen_17::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "z2_paper_3") {
        m_bZ2Paper3Taken = true;
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, record);
}

// --- Every frame: the ladle's highlight ------------------------------------------------------

void TScreen_17::UpdateScene()
{
    hxWidget* held = m_pCursor != nullptr ? m_pCursor->GetAttachedItem() : nullptr;
    if (m_iLadleUsed >= kStirs || (held != nullptr && held->GetName() == "z2_ladle"))
        SetWidget("z2_ladle_sh", "Color", "0");
    else if (m_bZoom2)
        SetWidget("z2_ladle_sh", "Color", "0xFFffFFff");
}

// --- Hints and work ----------------------------------------------------------------------------

// Close-up 2 holds the kitchen's one chain, all there to do: the ladle
// stirred into the pan three times, the wet paper taken out, the flaps
// opened, the dried paper taken.
bool TScreen_17::HasOwnWork()
{
    return !m_bZ2Paper3Taken;
}

std::optional<bool> TScreen_17::HintInZoom(int k)
{
    if (k != 2 || m_bZ2Paper3Taken)
        return std::nullopt;
    if (m_iLadleUsed < kStirs) {
        if (Held() == "z2_ladle") {
            PointHintAt("z2_Target_pan");
        } else {
            PointHintAt("z2_ladle");
            DragHintTo("z2_Target_pan");
        }
        return true;
    }
    if (!m_bPaperClicked) {
        PointHintAt("z2_paper_1");
        return true;
    }
    // A flap's click opens it (flaps 1 and 2 turn flap 3 too): the first
    // closed one leads to all open.
    for (int n = 1; n <= kFlaps; ++n) {
        if (m_bZ2Flap[static_cast<size_t>(n - 1)]) {
            PointHintAt("z2_Target_flap" + std::to_string(n));
            return true;
        }
    }
    // The paper dries; then it is a pickable the hint finds first.
    return true;
}

std::optional<bool> TScreen_17::HintInScene()
{
    if (HasOwnWork() && IsTarget("Target_zoom_2")) {
        PointHintAt("Target_zoom_2");
        return false;
    }
    return std::nullopt;
}

void TScreen_17::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kShop);
}

void TScreen_17::CollectReachableScenes(std::vector<int>& sceneIds)
{
    WalkReachable(sceneIds, {kStart});
}

// --- Save and load ----------------------------------------------------------------------------

void TScreen_17::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    m_uMissingFlaps = 0;
    if (const TiXmlElement* inner = outer != nullptr ? outer->FirstChildElement(kInfo.innerElement) : nullptr) {
        for (size_t i = 0; i < kFlapAttributes.size(); ++i)
            if (inner->Attribute(kFlapAttributes[i]) == nullptr)
                m_uMissingFlaps |= 1u << i;
    }
    TScene::ReadState(outer, flagsOnly);
    KeepMissingFlapsClosed();
}

void TScreen_17::KeepMissingFlapsClosed()
{
    // A missing flag reads false, which would open the flap: it stays as
    // the constructor made it, closed.
    for (size_t i = 0; i < m_bZ2Flap.size(); ++i)
        if ((m_uMissingFlaps & (1u << i)) != 0)
            m_bZ2Flap[i] = true;
}

void TScreen_17::AfterLoad()
{
    KeepMissingFlapsClosed();
    if (g_pAnimationManager == nullptr)
        return;
    for (size_t i = 0; i < m_bZ2Flap.size(); ++i)
        if (hxAnimationContainer* flap = g_pAnimationManager->GetAnimation(m_bZ2Flap[i] ? kFlapClose[i] : kFlapOpen[i]))
            flap->SeekToEnd();
}
