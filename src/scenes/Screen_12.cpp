#include "scenes/Screen_12.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/hxLocalization.h"
#include "engine/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_12;

constexpr TGameState kStart = 9;
constexpr TGameState kShop = 27;

constexpr size_t kArrivalTrailer = 0;
constexpr size_t kStoneTrailer = 1;
constexpr size_t kRewindTrailer = 2;
constexpr size_t kLeaveTrailer = 3;

// The wheels of the drawer's lock show 9652 as these digits.
constexpr std::array<int, TScreen_12::kWheels> kCodeDigits{{9, 6, 5, 2}};
// Positions only grow from where each wheel starts; far past any play.
constexpr std::array<float, TScreen_12::kWheels> kWheelStart{{2.0f, 8.0f, 5.0f, 4.0f}};
constexpr float kWheelFar = 1.0e6f;

constexpr const char* kUseC = "screen\\screen_12\\use_c.xml";
constexpr const char* kCh1 = "screen\\screen_12\\ch1.xml";
constexpr const char* kCh2 = "screen\\screen_12\\ch2.xml";
constexpr const char* kZ3Ch1 = "screen\\screen_12\\zoom_3\\z3_ch1.xml";
constexpr const char* kZ1Click1 = "screen\\screen_12\\zoom_1\\z1_click1.xml";
constexpr const char* kZ1Click2 = "screen\\screen_12\\zoom_1\\z1_click2.xml";
constexpr const char* kZ1Click3 = "screen\\screen_12\\zoom_1\\z1_click3.xml";
constexpr const char* kZ1Handcuffs = "screen\\screen_12\\zoom_1\\z1_handcuffs.xml";
constexpr const char* kZ2ClickDoor = "screen\\screen_12\\zoom_2\\z2_click_door.xml";
constexpr const char* kZ2OpenDoor = "screen\\screen_12\\zoom_2\\z2_open_door.xml";
constexpr const char* kZ2ClickWheel = "screen\\screen_12\\zoom_2\\z2_click_wheel.xml";
constexpr const char* kZ2ClickCart = "screen\\screen_12\\zoom_2\\z2_click_cart.xml";
constexpr const char* kZ2CartGoAway = "screen\\screen_12\\zoom_2\\z2_cart_go_away.xml";
constexpr const char* kZ2UseFang = "screen\\screen_12\\zoom_2\\z2_use_fang.xml";
constexpr const char* kZ4UseDynamite = "screen\\screen_12\\zoom_4\\z4_use_dynamite.xml";

constexpr const char* kTimeDistortion = "I feel time distortion here...";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 4> kCloseUps{{
    {"screen\\screen_12\\zoom_1\\layout.xml", 1, 696, 359, nullptr},         // the man knocked out
    {"screen\\screen_12\\zoom_2\\layout.xml", 1, 482, 482, nullptr},         // the mine cart, the door
    {"screen\\screen_12\\zoom_3\\layout.xml", 1, 960, 450, nullptr},         // the table, the drawer
    {"screen\\screen_12\\zoom_4\\layout.xml", 1, 260, 330, kZ4UseDynamite},  // the stone; not while the fuse burns
}};

constexpr std::array<TTargetRow, 33> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_stone", kCursorHand},
    {"Target_SA", kCursorAction},
    {"Target_use_stone", kCursorAction},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_zoom_4", kCursorZoom},
    {"z1_Target_1", kCursorAction},
    {"z1_Target_2", kCursorAction},
    {"z2_Target_click_door", kCursorAction},
    {"z2_Target_USE", kCursorAction},
    {"z2_Target_cart", kCursorAction},
    {"z3_Target_info", kCursorAction},
    {"z3_Target_wire_R", kCursorAction},
    {"z3_Target_wire_L", kCursorAction},
    {"z3_Target_wire_L2", kCursorAction},
    {"z3_Target_dynamite", kCursorAction},
    {"z3_box_b", kCursorAction},
    {"z3_dynamite1", kCursorAction},
    {"z3_dynamite2", kCursorAction},
    {"z3_dynamite3", kCursorAction},
    {"z3_Target_box", kCursorAction},
    {"z3_Target_box2", kCursorAction},
    {"z3_Target_cod_1", kCursorAction},
    {"z3_Target_cod_2", kCursorAction},
    {"z3_Target_cod_3", kCursorAction},
    {"z3_Target_cod_4", kCursorAction},
    {"z3_Target_in_box", kCursorAction},
    {"z3_Target_note", kCursorAction},
    {"z4_Target_use_dynamite", kCursorAction},
    {"z4_Target_use_TOOTH", kCursorAction},
    {"z4_Target_SA_b", kCursorAction},
}};

constexpr std::array<TItemRow, 2> kTesterItems{{
    {"inventory_dynamite", "Dynamite"},
    {"inventory_claw_hammer", "Claw Hammer"},
}};

constexpr std::array<const char*, 7> kLoops{{
    "screen\\screen_12\\loop_light.xml",
    "screen\\screen_12\\loop_zona.xml",
    "screen\\screen_12\\zoom_2\\z2_loop.xml",
    "screen\\screen_12\\zoom_3\\z3_loop.xml",
    "screen\\screen_12\\zoom_4\\z4_loop_light.xml",
    "screen\\screen_12\\zoom_4\\z4_loop_effect.xml",
    "screen\\screen_12\\zoom_4\\z4_loop_lianas.xml",
}};

// Trailers 3 and 4 share a folder.
constexpr std::array<TTrailerRow, 4> kTrailers{{
    {"screen\\Trailer_12_1", 1121},
    {"screen\\Trailer_12_2", 1122},
    {"screen\\Trailer_12_3", 1123},
    {"screen\\Trailer_12_3", 1124},
}};

// --- The click table ------------------------------------------------------------

// The close-up entries are the frame's; a held item no row names does
// nothing (the cursor's own answer stays armed).
constexpr std::array<TClickRow<T>, 13> kClicks{{
    {"Target_Back", kAny, &T::OnBack},
    {"z1_Target_1", kAny, &T::OnGuardBody},
    {"z1_Target_2", kAny, &T::OnGuardHand},
    {"z2_Target_click_door", kAny, &T::OnDoor},
    {"z2_Target_USE", kAny, &T::OnWheel},
    {"z2_Target_cart", "inventory_canine", &T::OnCanine},
    {"z2_Target_cart", kNothing, &T::OnCart},
    {"Target_stone", kNothing, &T::OnStone},
    {"Target_use_stone", kNothing, &T::OnThrowAtNothing},
    {"Target_use_stone", "wall_stone", &T::OnThrow},
    {"Target_SA", kNothing, &T::OnFrozenZone},
    {"Target_SA", kHeldChronometer, &T::OnChronometer},
    {"Vantrel6", kAny, &T::OnVillain},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
constexpr std::array<M, 35> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bCartGoAwayPlayed", &T::m_bCartGoAwayPlayed),
    M::Bool("m_bZ2OpenDoorClicked", &T::m_bZ2OpenDoorClicked),
    M::Bool("m_bCanineUsed", &T::m_bCanineUsed),
    M::Bool("m_bZ2ChronometerTaken", &T::m_bZ2ChronometerTaken),
    M::Int("m_iZ1ClickCnt", &T::m_iZ1ClickCnt, 0, 3),
    M::Bool("m_bHandcuffsUsed", &T::m_bHandcuffsUsed),
    M::Int("m_iZ3Dynamite", &T::m_iZ3Dynamite, 0, 14),
    M::Float("m_iZ3Code0", &T::m_fZ3Code0, kWheelStart[0], kWheelFar),
    M::Float("m_iZ3Code1", &T::m_fZ3Code1, kWheelStart[1], kWheelFar),
    M::Float("m_iZ3Code2", &T::m_fZ3Code2, kWheelStart[2], kWheelFar),
    M::Float("m_iZ3Code3", &T::m_fZ3Code3, kWheelStart[3], kWheelFar),
    M::Bool("m_bWireRClicked", &T::m_bWireRClicked),
    M::Bool("m_bZ3BoxBClicked", &T::m_bZ3BoxBClicked),
    M::Bool("m_bZ3OpenBoxPlayed", &T::m_bZ3OpenBoxPlayed),
    M::Int("m_iZ3BoxClicked", &T::m_iZ3BoxClicked, 0, 3),
    M::Bool("m_bZ3ChronometerTaken", &T::m_bZ3ChronometerTaken),
    M::Bool("m_bZ3InvDynamiteTaken", &T::m_bZ3InvDynamiteTaken),
    M::Bool("m_bWireL2Clicked", &T::m_bWireL2Clicked),
    M::Bool("m_bZ3Box2Clicked", &T::m_bZ3Box2Clicked),
    M::Bool("m_bZ2UseClicked", &T::m_bZ2UseClicked),
    M::Bool("m_bDynamiteUsed", &T::m_bDynamiteUsed),
    M::Bool("m_bClawHammerUsed", &T::m_bClawHammerUsed),
    M::Bool("m_bTrailer2Playing", &T::m_bTrailer2Playing),
    M::Bool("m_bTrailer2Played", &T::m_bTrailer2Played),
    M::Bool("m_bTrailer3Playing", &T::m_bTrailer3Playing),
    M::Bool("m_bTrailer3Played", &T::m_bTrailer3Played),
    M::Bool("m_bTrailer4Playing", &T::m_bTrailer4Playing),
    M::Bool("m_bTrailer4Played", &T::m_bTrailer4Played),
    M::Bool("m_bSSUsed", &T::m_bSSUsed),
    M::Bool("m_bDynamiteClicked", &T::m_bDynamiteClicked),
    M::Bool("m_bToothTaken", &T::m_bToothTaken),
}};

// Saved in this order; "use_c" is restored after "bang" and "ch1", so that
// a save taken during the time bubble has its freed villain in place.
constexpr std::array<TAnimationRow<T>, 34> kAnimations{{
    {kUseC, "use_c", &T::OnTimeBubbleEnd, "ch1"},
    {"screen\\screen_12\\bang.xml", "bang"},
    {kCh1, "ch1", &T::OnCh1End},
    {kCh2, "ch2"},
    {"screen\\screen_12\\ch_use_dynamite.xml", "ch_use_dynamite"},
    {kZ1Click1, "z1_click1"},
    {kZ1Click2, "z1_click2"},
    {kZ1Click3, "z1_click3", &T::OnGuardClickEnd},
    {kZ1Handcuffs, "z1_handcuffs", &T::OnHandcuffsEnd},
    {kZ2OpenDoor, "z2_open_door"},
    {kZ2ClickWheel, "z2_click_wheel"},
    {kZ2CartGoAway, "z2_cart_go_away"},
    {kZ2UseFang, "z2_use_fang"},
    {"screen\\screen_12\\zoom_3\\z3_ch2.xml", "z3_ch2"},
    {kZ3Ch1, "z3_ch1"},
    {"screen\\screen_12\\zoom_3\\z3_open_box.xml", "z3_open_box"},
    {"screen\\screen_12\\zoom_3\\z3_wire_R.xml", "z3_wire_R"},
    {"screen\\screen_12\\zoom_3\\z3_detonator_fin.xml", "z3_detonator_fin"},
    {"screen\\screen_12\\zoom_3\\z3_B_box.xml", "z3_B_box"},
    {"screen\\screen_12\\zoom_3\\z3_dynamite1.xml", "z3_dynamite1"},
    {"screen\\screen_12\\zoom_3\\z3_dynamite2.xml", "z3_dynamite2"},
    {"screen\\screen_12\\zoom_3\\z3_dynamite3.xml", "z3_dynamite3"},
    {"screen\\screen_12\\zoom_3\\z3_cod_oll.xml", "z3_cod_oll"},
    {"screen\\screen_12\\zoom_3\\z3_detonator.xml", "z3_detonator"},
    {"screen\\screen_12\\zoom_3\\z3_note_open.xml", "z3_note_open"},
    {"screen\\screen_12\\zoom_3\\z3_rope.xml", "z3_rope"},
    {"screen\\screen_12\\zoom_3\\z3_dynamite_oll.xml", "z3_dynamite_oll"},
    {"screen\\screen_12\\zoom_3\\z3_rope_dynamite.xml", "z3_rope_dynamite"},
    {"screen\\screen_12\\zoom_3\\z3_detonator_ch.xml", "z3_detonator_ch"},
    {"screen\\screen_12\\zoom_3\\z3_inv_ch.xml", "z3_inv_ch"},
    {kZ4UseDynamite, "z4_use_dynamite"},
    {"screen\\screen_12\\zoom_4\\z4_use_hammer.xml", "z4_use_hammer"},
    {"screen\\screen_12\\zoom_4\\z4_ch1.xml", "z4_ch1"},
    {"screen\\screen_12\\zoom_4\\z4_use_C.xml", "z4_use_C"},
}};

} // namespace

TScreen_12::TScreen_12()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    AddChronoChannel("screen\\screen_12\\chrono_z4\\", {"", "", ""}, hxMakeFunctor(this, &T::OnEchoesFound));
}

bool TScreen_12::HasItem(const char* item) const
{
    return m_pInventory != nullptr && m_pInventory->HasItem(item);
}

float TScreen_12::CodeTarget(int wheel) const
{
    switch (wheel) {
    case 0:
        return m_fZ3Code0;
    case 1:
        return m_fZ3Code1;
    case 2:
        return m_fZ3Code2;
    default:
        return m_fZ3Code3;
    }
}

int TScreen_12::GetCodeDigit(int wheel) const
{
    // Position 0 shows 1, position 8 shows 9, position 9 shows 1 again.
    const long n = static_cast<long>(std::floor(CodeTarget(wheel) + 0.5f));
    const int digit = static_cast<int>(n % 9) + 1;
    return digit <= 0 ? digit + 9 : digit;
}

bool TScreen_12::ShowsCode() const
{
    for (int wheel = 0; wheel < kWheels; ++wheel)
        if (GetCodeDigit(wheel) != kCodeDigits[static_cast<size_t>(wheel)])
            return false;
    return true;
}

bool TScreen_12::EchoSearchOpen() const
{
    return m_iChronoChannel >= 0 && !m_ChronoChannels.empty() &&
           m_ChronoChannels[0].iItemFoundCount < m_ChronoChannels[0].iItemTotalCount;
}

// --- Trailers -------------------------------------------------------------------------

void TScreen_12::StartTrailer(size_t index, std::unique_ptr<ThxFunctorBase> end)
{
    SetMusic(19);
    TTrailer* trailer = Trailer(index);
    trailer->Reset();
    trailer->Start(std::move(end));
    // Trailers 3 and 4 share one layout: its skip button skips the one
    // that runs.
    if (hxWidget* skip = SceneWidget("TrailerSkip"))
        skip->SetProperty("OnClickCallback", ("TrailerSkipBtn" + std::to_string(trailer->m_iId)).c_str(), 0);
    App().m_Inventory.HideHud();
}

void TScreen_12::TrailerEnded()
{
    SetMusic(1);
    App().m_Inventory.ShowHudAtOnce();
}

void TScreen_12::OnEntered()
{
    m_bLeaving = false;
}

void TScreen_12::OnFadeIn()
{
    // One trailer at a time: a save could hold more than one unfinished.
    if (m_iCurState == 0) {
        StartTrailer(kArrivalTrailer, hxMakeFunctor(this, &T::OnArrivalTrailerEnd));
    } else if (m_bTrailer2Playing && !m_bTrailer2Played) {
        StartTrailer(kStoneTrailer, hxMakeFunctor(this, &T::OnStoneTrailerEnd));
        RefreshSceneWidgets();
    } else if (m_bTrailer3Playing && !m_bTrailer3Played) {
        StartTrailer(kRewindTrailer, hxMakeFunctor(this, &T::OnRewindTrailerEnd));
        RefreshSceneWidgets();
    } else if (m_bTrailer4Playing && !m_bTrailer4Played) {
        m_bLeaving = true;
        StartTrailer(kLeaveTrailer, hxMakeFunctor(this, &T::OnLeaveTrailerEnd));
        RefreshSceneWidgets();
    }
}

void TScreen_12::OnArrivalTrailerEnd(hxWidgetEvent*)
{
    TrailerEnded();
    m_iCurState = 1;
    RefreshSceneWidgets();
}

void TScreen_12::OnStoneTrailerEnd(hxWidgetEvent*)
{
    TrailerEnded();
    m_bTrailer2Played = true;
    RefreshSceneWidgets();
    (void)Play(kCh1, hxMakeFunctor(this, &T::OnCh1End));
}

void TScreen_12::OnCh1End(hxWidgetEvent*)
{
    ShowMessage("It looks like chronometer allowed for Vantrel to be in frozen time zone.");
}

void TScreen_12::OnRewindTrailerEnd(hxWidgetEvent*)
{
    TrailerEnded();
    m_bTrailer3Played = true;
    RefreshSceneWidgets();
    (void)Play(kCh2);
    (void)Play(kZ3Ch1);
    if (!IsTarget("Vantrel6"))
        AddTargetObject("Vantrel6", kCursorAction);
}

void TScreen_12::OnLeaveTrailerEnd(hxWidgetEvent*)
{
    TrailerEnded();
    m_bTrailer4Played = true;
    RefreshSceneWidgets();
    Exit(kShop, "", false, true);
}

// --- The way back -----------------------------------------------------------------------

void TScreen_12::OnBack(hxWidget*)
{
    if (!Held().empty() || m_bLeaving)
        return;
    if (m_bZ3ChronometerTaken && m_bZ3InvDynamiteTaken) {
        // Every time close-up 3 is empty: the leave has its trailer.
        StartLeaving();
        return;
    }
    Exit(kShop);
}

void TScreen_12::StartLeaving()
{
    m_bLeaving = true;
    m_bTrailer4Playing = true;
    StartTrailer(kLeaveTrailer, hxMakeFunctor(this, &T::OnLeaveTrailerEnd));
}

// --- The stone and the man on guard ------------------------------------------------------

void TScreen_12::OnStone(hxWidget*)
{
    if (hxWidget* stone = SceneWidget("wall_stone"))
        App().m_Cursor.AttachItem(stone, 2, false);
}

void TScreen_12::OnThrowAtNothing(hxWidget*)
{
    ShowMessage("He is armed but he doesn't see me. I need be accurate.");
}

void TScreen_12::OnThrow(hxWidget*)
{
    GameApp& app = App();
    Sound("SE_s12_wall_stone");
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    m_bTrailer2Playing = true;
    StartTrailer(kStoneTrailer, hxMakeFunctor(this, &T::OnStoneTrailerEnd));
    // Both ends of the throw go: the man is down.
    RemoveTargetObject("Target_use_stone");
    RemoveTargetObject("Target_stone");
    RefreshSceneWidgets();
}

// --- Close-up 1: the man knocked out ------------------------------------------------------

void TScreen_12::OnGuardBody(hxWidget*)
{
    // Only the first click counts; later ones show him stir again.
    if (m_iZ1ClickCnt == 0)
        m_iZ1ClickCnt = 1;
    (void)Play(kZ1Click1);
}

void TScreen_12::OnGuardHand(hxWidget*)
{
    if (m_iZ1ClickCnt == 1) {
        m_iZ1ClickCnt = 2;
        (void)Play(kZ1Click2);
        return;
    }
    Sound("SE_s12z1_click2");
    m_iZ1ClickCnt = std::min(m_iZ1ClickCnt + 1, 3);
    (void)Play(kZ1Click3, hxMakeFunctor(this, &T::OnGuardClickEnd));
    // Listed once (the list keeps one record a name); a stir after the
    // handcuffs went on makes no new zone of his head.
    if (!m_bHandcuffsUsed)
        AddUsableObject("z1_Target_head", "z1_handcuffs", true, kCursorHand, false, false);
}

void TScreen_12::OnGuardClickEnd(hxWidgetEvent*)
{
    ShowMessage("It's safely with gun.");
}

void TScreen_12::UsableItemApplied(t_usable_object record)
{
    if (record.widgetName == "z1_handcuffs" && record.onWidgetName == "z1_Target_head") {
        Sound("SE_s12z1_handcuffs");
        m_bHandcuffsUsed = true;
        (void)Play(kZ1Handcuffs, hxMakeFunctor(this, &T::OnHandcuffsEnd));
        RefreshSceneWidgets();
    }
    TScene::UsableItemApplied(std::move(record));
}

void TScreen_12::OnHandcuffsEnd(hxWidgetEvent*)
{
    CloseUpEmptied(1);
}

// --- The time bubble and the villain -------------------------------------------------------

void TScreen_12::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

void TScreen_12::OnChronometer(hxWidget*)
{
    // Used up here, as every time bubble takes it: no failure answer after.
    GameApp& app = App();
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    m_bSSUsed = true;
    (void)Play(kUseC, hxMakeFunctor(this, &T::OnTimeBubbleEnd));
    RemoveTargetObject("Target_SA");
    RefreshSceneWidgets();
}

void TScreen_12::OnTimeBubbleEnd(hxWidgetEvent*)
{
    m_bTrailer3Playing = true;
    StartTrailer(kRewindTrailer, hxMakeFunctor(this, &T::OnRewindTrailerEnd));
}

void TScreen_12::OnVillain(hxWidget*)
{
    ShowMessage("The right code for the table drawer is 9652.");
}

// --- Close-up 2: the mine cart and the door ----------------------------------------------

void TScreen_12::OnDoor(hxWidget*)
{
    if (!m_bCartGoAwayPlayed) {
        (void)Play(kZ2ClickDoor);
        return;
    }
    Sound("SE_s12z2_open_door");
    m_bZ2OpenDoorClicked = true;
    (void)Play(kZ2OpenDoor);
    ShowMessage("A-ha! Another part of chronometer!");
    AddPickableObject("inventory_chronometer_shard_5", hxGetItemName("Chronometer Shard 5"), "z2_chronometer",
                      "z2_Particle_chronometer", true, false);
    RemoveTargetObject("z2_Target_click_door");
    RefreshSceneWidgets();
}

void TScreen_12::OnWheel(hxWidget*)
{
    Sound("SE_s12z2_click_wheel");
    m_bZ2UseClicked = true;
    (void)Play(kZ2ClickWheel);
    RemoveTargetObject("z2_Target_USE");
    RefreshSceneWidgets();
}

void TScreen_12::OnCanine(hxWidget*)
{
    Sound("SE_s12z2_use_fang");
    m_bCanineUsed = true;
    (void)Play(kZ2UseFang);
    App().ConsumeInventoryItem("inventory_canine");
    RefreshSceneWidgets();
}

void TScreen_12::OnCart(hxWidget*)
{
    if (!m_bCanineUsed) {
        (void)Play(kZ2ClickCart);
        ShowMessage("I'd better fixate the wheel with something if I want to move the cart aside.");
        return;
    }
    Sound("SE_s12z2_cart_go_away");
    m_bCartGoAwayPlayed = true;
    (void)Play(kZ2CartGoAway);
    RemoveTargetObject("z2_Target_cart");
    RemoveTargetObject("z2_Target_USE");
    RefreshSceneWidgets();
}

// --- Close-up 4's time bubble ---------------------------------------------------------------

void TScreen_12::OnEchoesFound(hxWidgetEvent*)
{
    // Close-up 4's own steps follow the echoes; the channel then applies
    // the chronometer.
}

// --- Items taken -------------------------------------------------------------------------

void TScreen_12::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "z2_chronometer") {
        m_bZ2ChronometerTaken = true;
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, std::move(record));
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_12::RefreshScene()
{
    ShowWidget("Particle_dynamite", m_bDynamiteUsed && !m_bDynamiteClicked);
    ShowWidget("Particle_stone", !m_bTrailer2Playing);
    ShowWidget("Particle_zoom_1", !m_bHandcuffsUsed);
    ShowWidget("Particle_zoom_2", !m_bZ2ChronometerTaken);
    ShowWidget("Particle_zoom_3", !(m_bZ3ChronometerTaken && m_bZ3InvDynamiteTaken));
    ShowWidget("Particle_zoom_4", !m_bToothTaken);
    if (m_bTrailer2Playing)
        ShowWidget("wall_stone", false);
    // The time bubble shows once the man can no longer see it used.
    ShowWidget("Target_zoom_1", !m_bHandcuffsUsed);
    ShowWidget("Target_SA", m_bHandcuffsUsed);
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_12::HasCloseUpWork(int k)
{
    switch (k) {
    case 1:
        return m_iZ1ClickCnt < 3 || !m_bHandcuffsUsed;
    case 2:
        return !m_bZ2UseClicked || (!m_bCanineUsed && HasItem("inventory_canine")) ||
               (m_bCanineUsed && !m_bCartGoAwayPlayed) || (m_bCartGoAwayPlayed && !m_bZ2OpenDoorClicked) ||
               (m_bZ2OpenDoorClicked && !m_bZ2ChronometerTaken);
    case 3: {
        const bool sticks = (m_iZ3Dynamite & 2) == 0 || (m_iZ3Dynamite & 4) == 0 || (m_iZ3Dynamite & 8) == 0;
        return !m_bWireRClicked || !m_bZ3BoxBClicked || sticks || (m_bTrailer3Played && !ShowsCode()) ||
               (ShowsCode() && m_iZ3BoxClicked < 2) || m_iZ3BoxClicked < 3 || !m_bZ3ChronometerTaken ||
               !m_bWireL2Clicked || (m_bWireRClicked && m_bWireL2Clicked && !m_bZ3InvDynamiteTaken);
    }
    case 4:
        return (!m_bDynamiteUsed && HasItem("inventory_dynamite")) || (m_bDynamiteUsed && !m_bSSUsed) ||
               EchoSearchOpen() || (m_bDynamiteClicked && !m_bClawHammerUsed && HasItem("inventory_claw_hammer")) ||
               (m_bClawHammerUsed && !m_bToothTaken);
    default:
        return false;
    }
}

bool TScreen_12::MakeHintSteps()
{
    // The frame's chain without the ways on: the last step is the shop's.
    if (HintComplexItem())
        return true;
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    HintFallback();
    return false;
}

std::optional<bool> TScreen_12::HintInZoom(int k)
{
    switch (k) {
    case 1:
        if (m_iZ1ClickCnt == 0) {
            PointHintAt("z1_Target_1");
            return true;
        }
        if (m_iZ1ClickCnt < 3) {
            PointHintAt("z1_Target_2");
            return true;
        }
        if (!m_bHandcuffsUsed) {
            PointHintAt("z1_handcuffs");
            DragHintTo("z1_Target_head");
            return true;
        }
        return std::nullopt;
    case 2:
        if (!m_bZ2UseClicked) {
            PointHintAt("z2_Target_USE");
            return true;
        }
        if ((!m_bCanineUsed && HasItem("inventory_canine")) || (m_bCanineUsed && !m_bCartGoAwayPlayed)) {
            PointHintAt("z2_Target_cart");
            return true;
        }
        if (m_bCartGoAwayPlayed && !m_bZ2OpenDoorClicked) {
            PointHintAt("z2_Target_click_door");
            return true;
        }
        if (m_bZ2OpenDoorClicked && !m_bZ2ChronometerTaken)
            return true;
        return std::nullopt;
    case 3:
        if (!m_bWireRClicked) {
            PointHintAt("z3_Target_wire_R");
            return true;
        }
        if (!m_bZ3BoxBClicked) {
            PointHintAt("z3_box_b");
            return true;
        }
        for (int stick = 1; stick <= 3; ++stick) {
            if ((m_iZ3Dynamite & (1 << stick)) == 0) {
                PointHintAt("z3_dynamite" + std::to_string(stick));
                return true;
            }
        }
        if (m_bTrailer3Played && !ShowsCode()) {
            ShowMessage("The right code 9652.");
            return true;
        }
        if ((ShowsCode() && m_iZ3BoxClicked < 2) || m_iZ3BoxClicked < 3) {
            PointHintAt("z3_Target_in_box");
            return true;
        }
        if (!m_bZ3ChronometerTaken)
            return true;
        if (!m_bWireL2Clicked) {
            PointHintAt("z3_Target_wire_L2");
            return true;
        }
        if (m_bWireRClicked && m_bWireL2Clicked && !m_bZ3InvDynamiteTaken)
            return true;
        return std::nullopt;
    case 4:
        if (!m_bDynamiteUsed && HasItem("inventory_dynamite")) {
            PointHintAt("z4_Target_use_dynamite");
            return true;
        }
        if (m_bDynamiteUsed && !m_bSSUsed) {
            ShowMessage(kTimeDistortion);
            PointHintAt("GAMEMENU_L_SS_button");
            DragHintTo("Target_SA");
            return true;
        }
        if (EchoSearchOpen()) {
            const int found = m_ChronoChannels[0].iItemFoundFlags;
            for (int n = 1; n <= 4; ++n) {
                if ((found & (1 << n)) == 0) {
                    DragHintTo("C_Target_item_" + std::to_string(n));
                    return true;
                }
            }
        }
        if (m_bDynamiteClicked && !m_bClawHammerUsed && HasItem("inventory_claw_hammer")) {
            PointHintAt("z4_Target_use_TOOTH");
            return true;
        }
        if (m_bClawHammerUsed && !m_bToothTaken) {
            PointHintAt("z4_Target_TOOTH");
            return true;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<bool> TScreen_12::HintInScene()
{
    if (!m_bTrailer2Playing) {
        PointHintAt("Target_stone");
        DragHintTo("Target_use_stone");
        return true;
    }
    if (m_bHandcuffsUsed && !m_bSSUsed) {
        ShowMessage(kTimeDistortion);
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_SA");
        return true;
    }
    if (m_bDynamiteUsed && !m_bDynamiteClicked) {
        PointHintAt("Target_dinamit");
        return true;
    }
    // The way back is never pointed at.
    for (int k = 1; k <= 4; ++k) {
        if (HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

bool TScreen_12::HasOwnWork()
{
    return !m_bTrailer2Playing || (m_bHandcuffsUsed && !m_bSSUsed) || (m_bDynamiteUsed && !m_bDynamiteClicked) ||
           HasCloseUpWork(1) || HasCloseUpWork(2) || HasCloseUpWork(3) || HasCloseUpWork(4);
}

void TScreen_12::OpenNeighbours(std::vector<TGameState>& states)
{
    states.push_back(kShop);
}

void TScreen_12::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // The walk goes on from the start, which reaches the neighbours.
    WalkReachable(sceneIds, {kStart});
}

// --- Save and load ----------------------------------------------------------------------------

void TScreen_12::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    TScene::ReadState(outer, flagsOnly);
    // Stage 0 plays the arrival, 1 is every later visit.
    if (m_iCurState < 0 || m_iCurState > 1)
        m_iCurState = 0;
}
