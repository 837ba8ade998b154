/*
 * Runs one scene: its clicks, four close-ups, trailers, hints and save. Constant tables tie zone
 * names, saved members and animations to methods, and the constructor hands them to the TScene
 * base. A typical click handler sets a saved flag or count and plays an animation, whose end
 * function starts whatever follows. The same flags decide what RefreshScene shows, which hint
 * comes next and what a reload takes up again. The code wheels work differently: a press moves a
 * saved target, and UpdateScene rolls springs towards it and opens the drawer once they rest on
 * the code.
 */
#include "scenes/Screen_12.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/GameState.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_12;

// kShop is the scene's one neighbour and the target of both exits, the plain one and the one after
// the leave trailer. kStart only seeds the walk in CollectReachableScenes.
constexpr TGameState kStart = 9;
constexpr TGameState kShop = 27;

// Indexes into kTrailers, so these numbers and the order of its rows change together.
constexpr size_t kArrivalTrailer = 0;
constexpr size_t kStoneTrailer = 1;
constexpr size_t kRewindTrailer = 2;
constexpr size_t kLeaveTrailer = 3;

// The drawer opens on the code the villain tells, 9652, as the wheels
// show it.
constexpr std::array<int, TScreen_12::kWheels> kCodeDigits{{9, 6, 5, 2}};
// Positions only grow from where each wheel starts. A saved one far past
// any play is taken back by whole turns of nine, keeping its digit.
constexpr std::array<float, TScreen_12::kWheels> kWheelStart{{2.0f, 8.0f, 5.0f, 4.0f}};
// The bound lies far below 16777216, past which a float no longer holds every whole number and the
// 1 added by a press could be lost.
constexpr double kWheelFar = 9000.0;
// The wheels carry 1 to 9 and no 0, so a full turn is nine steps.
constexpr int kDigits = 9;
// The constructor derives the damping from this: 2 * sqrt(100) = 20. Changing the stiffness alone
// keeps the wheels from swinging.
constexpr float kWheelStiffness = 100.0f;
constexpr float kWheelEpsilon = 0.1f;
// A wheel further than this from its target still rolls.
constexpr float kWheelRolling = 0.01f;
// The longest step the wheels take in one update.
constexpr double kWheelMaxStep = 0.1;
// Six frames of the wheel's strip a digit, the digit's own the sixth.
constexpr float kFramesPerDigit = 6.0f;
// Position 0 rests on frame 5, position 1 on 11 and position 8 on 53. Position 9 gives 59, which
// is 54 frames, one full turn, after position 0.
constexpr float kDigitFrame = 5.0f;
// Widget names count from 1 while wheels are indexed from 0, so entry 0 is z3_tsifri_stol_1. The
// click zones below pair up the same way, and OnCodeWheel relies on it when it turns the number in
// a zone's name into an index.
constexpr std::array<const char*, TScreen_12::kWheels> kWheelStrips{
    {"z3_tsifri_stol_1", "z3_tsifri_stol_2", "z3_tsifri_stol_3", "z3_tsifri_stol_4"}};
constexpr std::array<const char*, TScreen_12::kWheels> kWheelZones{
    {"z3_Target_cod_1", "z3_Target_cod_2", "z3_Target_cod_3", "z3_Target_cod_4"}};
// The sticks and the bit each sets once gathered.
constexpr int kAllSticks = 2 | 4 | 8;
// OnInBox reaches this count with its third take. It is also the upper bound of the saved count in
// kMembers.
constexpr int kDrawerEmptied = 3;

// kAnimations spells some of these paths out again instead of using the constant, for example
// bang.xml and z3_open_box.xml. A path changed here has to be changed there too, or the row no
// longer names the animation that Play starts.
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
constexpr const char* kZ3OpenBox = "screen\\screen_12\\zoom_3\\z3_open_box.xml";
constexpr const char* kZ3ClickCod = "screen\\screen_12\\zoom_3\\z3_click_cod.xml";
constexpr const char* kZ3CodOll = "screen\\screen_12\\zoom_3\\z3_cod_oll.xml";
constexpr const char* kZ3Detonator = "screen\\screen_12\\zoom_3\\z3_detonator.xml";
constexpr const char* kZ3NoteOpen = "screen\\screen_12\\zoom_3\\z3_note_open.xml";
constexpr const char* kZ3NoteClose = "screen\\screen_12\\zoom_3\\z3_note_close.xml";
constexpr const char* kZ3Rope = "screen\\screen_12\\zoom_3\\z3_rope.xml";
constexpr const char* kZ3BBox = "screen\\screen_12\\zoom_3\\z3_B_box.xml";
constexpr const char* kZ3DynamiteOll = "screen\\screen_12\\zoom_3\\z3_dynamite_oll.xml";
constexpr const char* kZ3RopeDynamite = "screen\\screen_12\\zoom_3\\z3_rope_dynamite.xml";
constexpr const char* kZ3DetonatorCh = "screen\\screen_12\\zoom_3\\z3_detonator_ch.xml";
constexpr const char* kZ3WireR = "screen\\screen_12\\zoom_3\\z3_wire_R.xml";
constexpr const char* kZ3WireLClick = "screen\\screen_12\\zoom_3\\z3_wire_L_click.xml";
constexpr const char* kZ3DetonatorFin = "screen\\screen_12\\zoom_3\\z3_detonator_fin.xml";
constexpr const char* kZ3InvCh = "screen\\screen_12\\zoom_3\\z3_inv_ch.xml";
constexpr std::array<const char*, 3> kZ3Sticks{{"screen\\screen_12\\zoom_3\\z3_dynamite1.xml",
                                                "screen\\screen_12\\zoom_3\\z3_dynamite2.xml",
                                                "screen\\screen_12\\zoom_3\\z3_dynamite3.xml"}};
constexpr const char* kZ4UseDynamite = "screen\\screen_12\\zoom_4\\z4_use_dynamite.xml";
constexpr const char* kChUseDynamite = "screen\\screen_12\\ch_use_dynamite.xml";
constexpr const char* kBang = "screen\\screen_12\\bang.xml";
constexpr const char* kZ4Ch1 = "screen\\screen_12\\zoom_4\\z4_ch1.xml";
constexpr const char* kZ4ClickTooth = "screen\\screen_12\\zoom_4\\z4_click_tooth.xml";
constexpr const char* kZ4UseHammer = "screen\\screen_12\\zoom_4\\z4_use_hammer.xml";
constexpr const char* kZ4UseC = "screen\\screen_12\\zoom_4\\z4_use_C.xml";
constexpr const char* kEchoLayout = "screen\\screen_12\\chrono_z4\\layout.xml";
constexpr const char* kSearchTask = "Find broken things to revert time back.";

constexpr const char* kTimeDistortion = "I feel time distortion here...";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 4> kCloseUps{{
    {"screen\\screen_12\\zoom_1\\layout.xml", 1, 696, 359, nullptr},         // the man knocked out
    {"screen\\screen_12\\zoom_2\\layout.xml", 1, 482, 482, nullptr},         // the mine cart, the door
    {"screen\\screen_12\\zoom_3\\layout.xml", 1, 960, 450, nullptr},         // the table, the drawer
    {"screen\\screen_12\\zoom_4\\layout.xml", 1, 260, 330, kZ4UseDynamite},  // the stone; not while the fuse burns
}};

// Vantrel6, Target_dinamit and z4_Target_TOOTH are not listed here: OnRewindTrailerEnd,
// OnPlaceDynamite and OnHammer add them when their step comes.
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
constexpr std::array<TClickRow<T>, 35> kClicks{{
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
    {"z3_Target_info", kAny, &T::OnTableInfo},
    {"z3_Target_dynamite", kAny, &T::OnLooseSticks},
    {"z3_box_b", kAny, &T::OnSmallBox},
    {"z3_dynamite1", kAny, &T::OnStick},
    {"z3_dynamite2", kAny, &T::OnStick},
    {"z3_dynamite3", kAny, &T::OnStick},
    {"z3_Target_box", kAny, &T::OnLockedDrawer},
    {"z3_Target_box2", kAny, &T::OnSecondBox},
    {"z3_Target_cod_*", kAny, &T::OnCodeWheel},
    {"z3_Target_in_box", kAny, &T::OnInBox},
    {"z3_Target_note", kAny, &T::OnNote},
    {"z3_Target_wire_R", kAny, &T::OnRightWire},
    {"z3_Target_wire_L", kAny, &T::OnLeftWire},
    {"z3_Target_wire_L2", kAny, &T::OnDetonatorWire},
    {"z4_Target_use_dynamite", kNothing, &T::OnStoneBareHanded},
    {"z4_Target_use_dynamite", "inventory_dynamite", &T::OnPlaceDynamite},
    {"Target_dinamit", kAny, &T::OnFire},
    {"z4_Target_SA_b", kNothing, &T::OnBubbleBareHanded},
    {"z4_Target_SA_b", kHeldChronometer, &T::OnSearch},
    {"z4_Target_use_TOOTH", kNothing, &T::OnToothBareHanded},
    {"z4_Target_use_TOOTH", "inventory_claw_hammer", &T::OnHammer},
    {"z4_Target_TOOTH", kAny, &T::OnTooth},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The strings are the names in the save, so renaming one cuts existing saves off from that value.
// The wheel entries begin with m_i although the members are floats named m_f. m_bLeaving has no
// row and is reset in OnEntered.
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
    // The sticks' bits and the wheels' positions are checked on a load
    // (TakeOverWheels).
    M::Int("m_iZ3Dynamite", &T::m_iZ3Dynamite),
    M::Float("m_iZ3Code0", &T::m_fZ3Code0),
    M::Float("m_iZ3Code1", &T::m_fZ3Code1),
    M::Float("m_iZ3Code2", &T::m_fZ3Code2),
    M::Float("m_iZ3Code3", &T::m_fZ3Code3),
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
    {kZ3WireR, "z3_wire_R", &T::OnWireEnd},
    {kZ3DetonatorFin, "z3_detonator_fin", &T::OnWireEnd},
    {"screen\\screen_12\\zoom_3\\z3_B_box.xml", "z3_B_box"},
    {kZ3Sticks[0], "z3_dynamite1", &T::OnStickEnd},
    {kZ3Sticks[1], "z3_dynamite2", &T::OnStickEnd},
    {kZ3Sticks[2], "z3_dynamite3", &T::OnStickEnd},
    {kZ3CodOll, "z3_cod_oll", &T::OnBoxOpened},
    {"screen\\screen_12\\zoom_3\\z3_detonator.xml", "z3_detonator"},
    {"screen\\screen_12\\zoom_3\\z3_note_open.xml", "z3_note_open"},
    {kZ3Rope, "z3_rope", &T::OnBundleOrRopeEnd},
    {kZ3DynamiteOll, "z3_dynamite_oll", &T::OnBundleOrRopeEnd},
    {kZ3RopeDynamite, "z3_rope_dynamite", &T::OnBundleTiedEnd},
    {"screen\\screen_12\\zoom_3\\z3_detonator_ch.xml", "z3_detonator_ch"},
    {"screen\\screen_12\\zoom_3\\z3_inv_ch.xml", "z3_inv_ch"},
    {kZ4UseDynamite, "z4_use_dynamite", &T::OnDynamitePlacedEnd},
    {"screen\\screen_12\\zoom_4\\z4_use_hammer.xml", "z4_use_hammer"},
    {"screen\\screen_12\\zoom_4\\z4_ch1.xml", "z4_ch1"},
    {"screen\\screen_12\\zoom_4\\z4_use_C.xml", "z4_use_C"},
}};

// Where each wheel rolls to: the saved members.
constexpr std::array<float T::*, TScreen_12::kWheels> kWheelTargets{
    {&T::m_fZ3Code0, &T::m_fZ3Code1, &T::m_fZ3Code2, &T::m_fZ3Code3}};

} // namespace

// The base takes the tables that are plain data. The Bind calls in the body pass those whose rows
// hold pointers to members, which need this object to act on.
TScreen_12::TScreen_12()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    BindMembers(this, kMembers);
    // A row's end function is the same one the handler passes to Play, so an animation restored
    // from a save still leads on to the next step. Change the row and the Play call together.
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // The search lies over close-up 4.
    AddChronoChannel("screen\\screen_12\\chrono_z4\\", {"", "", ""}, hxMakeFunctor(this, &T::OnEchoesFound), 4);
    // Critically damped: each wheel settles on its digit without
    // swinging past it.
    for (int wheel = 0; wheel < kWheels; ++wheel) {
        hxSpring& spring = m_Wheels[static_cast<size_t>(wheel)];
        spring.stiffness = kWheelStiffness;
        spring.damping = 2.0f * std::sqrt(kWheelStiffness);
        spring.positionEpsilon = kWheelEpsilon;
        // Value and target start equal, so nothing rolls before a press. TakeOverWheels does the
        // same for positions that come from a save.
        spring.value = spring.target = CodeTarget(wheel);
    }
}

// Without an inventory the answer is no, so the hint and work conditions that ask for an item
// simply drop out.
bool TScreen_12::HasItem(const char* item) const
{
    return m_pInventory != nullptr && m_pInventory->HasItem(item);
}

// Gives a reference to the saved member itself: writing through it changes what the next save
// holds. The index is not checked and must lie between 0 and 3.
float& TScreen_12::CodeTarget(int wheel)
{
    return this->*kWheelTargets[static_cast<size_t>(wheel)];
}

float TScreen_12::CodeTarget(int wheel) const
{
    return this->*kWheelTargets[static_cast<size_t>(wheel)];
}

// Reads where the wheel stands now, not where it is rolling to, and answers 1 for a wheel that
// does not exist.
int TScreen_12::GetCodeDigit(int wheel) const
{
    if (wheel < 0 || wheel >= kWheels)
        return 1;
    return DigitAt(m_Wheels[static_cast<size_t>(wheel)].value);
}

// Turns a position into the digit nearest to it. The position may lie any number of turns on and
// may sit between two digits.
int TScreen_12::DigitAt(double position)
{
    // Position 0 shows 1, position 8 shows 9, position 9 shows 1 again.
    if (!std::isfinite(position))
        return 1;
    // Adding a half before the floor rounds to the nearest step: 8.4 becomes 8 and shows 9, while
    // 8.6 becomes 9 and shows 1.
    const double n = std::floor(position + 0.5);
    const int digit = static_cast<int>(std::fmod(n, kDigits)) + 1;
    // fmod keeps the sign of its first argument, so a negative position needs one turn added: -1
    // gives -1 + 1 = 0 and then 9.
    return digit <= 0 ? digit + kDigits : digit;
}

// Answers before the animations are over. OnStick sets a stick's bit at the click, so all three
// bits with a stick still playing mean that the last one has just been taken.
bool TScreen_12::MoveSolves() const
{
    // The press that sets the last wheel's target on the code solves: the
    // wheels roll there, and nothing can turn one on past it meanwhile.
    return (m_iZ3Dynamite == kAllSticks && AnyPlaying(kZ3Sticks)) || (!m_bZ3OpenBoxPlayed && TargetsShowCode());
}

// Asks the wheels as they stand, so the answer can be true for a moment while one rolls through a
// digit. UpdateScene therefore also checks that they are at rest.
bool TScreen_12::ShowsCode() const
{
    for (int wheel = 0; wheel < kWheels; ++wheel)
        if (GetCodeDigit(wheel) != kCodeDigits[static_cast<size_t>(wheel)])
            return false;
    return true;
}

// Asks the saved targets instead, which change at the press. This is true as soon as the last
// needed press is made, before the wheels get there.
bool TScreen_12::TargetsShowCode() const
{
    for (int wheel = 0; wheel < kWheels; ++wheel)
        if (DigitAt(CodeTarget(wheel)) != kCodeDigits[static_cast<size_t>(wheel)])
            return false;
    return true;
}

// True from the opening of the search until its last item is found. Both hint methods for close-up
// 4 use it, and the first test keeps them quiet while no channel is open.
bool TScreen_12::EchoSearchOpen() const
{
    return m_iChronoChannel >= 0 && !m_ChronoChannels.empty() &&
           m_ChronoChannels[0].iItemFoundCount < m_ChronoChannels[0].iItemTotalCount;
}

// --- Trailers -------------------------------------------------------------------------

void TScreen_12::StartTrailer(size_t index, std::unique_ptr<ThxFunctorBase> end)
{
    // TrailerEnded is the counterpart: it sets the music to 1 and shows the HUD again. Each of the
    // four end functions calls it first.
    SetMusic(19);
    // The pointer is used unchecked, so the index must be one of the rows of kTrailers.
    TTrailer* trailer = Trailer(index);
    // A trailer may have run before in this object: the leave trailer plays again whenever the
    // scene is left with close-up 3 empty.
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
    // The flag is still true when a leave ends and no save holds it. Without this reset OnBack
    // would ignore every click on the next visit.
    m_bLeaving = false;
}

// A trailer's Playing flag is set when it starts and stays set, and its Played flag follows at the
// end. Playing without Played therefore means that the trailer was cut short, and it starts again
// with the same end function, so the steps after it are not lost.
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
        // Needed here as well as in StartLeaving, since the flag is not saved: Back would
        // otherwise answer during the resumed trailer.
        m_bLeaving = true;
        StartTrailer(kLeaveTrailer, hxMakeFunctor(this, &T::OnLeaveTrailerEnd));
        RefreshSceneWidgets();
    }
}

void TScreen_12::OnArrivalTrailerEnd(hxWidgetEvent*)
{
    TrailerEnded();
    // Later visits skip the arrival trailer by this value.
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
    // This also releases the hint for the code: HasCloseUpWork and HintInZoom bring it up only
    // after this trailer, when the villain can be asked.
    m_bTrailer3Played = true;
    RefreshSceneWidgets();
    (void)Play(kCh2);
    (void)Play(kZ3Ch1);
    // Keeps the zone from being listed a second time if it is there already.
    if (!IsTarget("Vantrel6"))
        AddTargetObject("Vantrel6", kCursorAction);
}

void TScreen_12::OnLeaveTrailerEnd(hxWidgetEvent*)
{
    TrailerEnded();
    m_bTrailer4Played = true;
    RefreshSceneWidgets();
    // m_bLeaving stays true, so a click on Back while the scene is going away does nothing.
    ReturnIn(0.0f, kShop);
}

// --- The way back -----------------------------------------------------------------------

void TScreen_12::OnBack(hxWidget*)
{
    // The click row for Target_Back accepts any held item, so the test for an empty hand has to
    // stand here.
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
    // Set before the trailer starts, so that a save made during its first run resumes it in
    // OnFadeIn.
    m_bTrailer4Playing = true;
    StartTrailer(kLeaveTrailer, hxMakeFunctor(this, &T::OnLeaveTrailerEnd));
}

// --- The stone and the man on guard ------------------------------------------------------

void TScreen_12::OnStone(hxWidget*)
{
    // The stone hangs on the cursor and does not go through the inventory. The click row for
    // OnThrow expects it under the widget's name, wall_stone.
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
    // The cursor's answer to a failed use stays armed for a held item, so it is cancelled before
    // the stone is taken off the cursor.
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    // The flag stays set for good and so doubles as the mark that the stone was thrown.
    // RefreshScene hides the stone by it, and HintInScene and HasOwnWork stop asking for the
    // throw.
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

// With the body clicked first, the count runs from 1 to 2 with z1_click2 and from 2 to 3 with
// z1_click3, which offers the handcuffs. A click here while the count is 0 takes the second path
// at once: the count becomes 1 and the handcuffs are offered straight away.
void TScreen_12::OnGuardHand(hxWidget*)
{
    if (m_iZ1ClickCnt == 1) {
        m_iZ1ClickCnt = 2;
        (void)Play(kZ1Click2);
        return;
    }
    Sound("SE_s12z1_click2");
    // Held at 3, the upper bound of the saved range, however often the hand is clicked.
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

// Both names must match before the handcuffs count. Other records change nothing here and go
// straight on to the base.
void TScreen_12::UsableItemApplied(t_usable_object record)
{
    if (record.widgetName == "z1_handcuffs" && record.onWidgetName == "z1_Target_head") {
        Sound("SE_s12z1_handcuffs");
        // Set before the refresh, which by this flag hides Target_zoom_1 and shows Target_SA in
        // its place.
        m_bHandcuffsUsed = true;
        (void)Play(kZ1Handcuffs, hxMakeFunctor(this, &T::OnHandcuffsEnd));
        RefreshSceneWidgets();
    }
    // Comes last because the record is moved away: its names can't be relied on after this.
    TScene::UsableItemApplied(std::move(record));
}

void TScreen_12::OnHandcuffsEnd(hxWidgetEvent*)
{
    // Called from the animation's end and not from UsableItemApplied, so the animation runs out
    // before the close-up counts as empty.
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
    // The bubble is marked as used now, while m_bTrailer3Playing waits for the end of the
    // animation. A save made in between relies on the use_c row of kAnimations, which names
    // OnTimeBubbleEnd, to reach the trailer.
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
    // The door stays shut until OnCart has moved the cart. The zone is kept, so the player can try
    // again.
    if (!m_bCartGoAwayPlayed) {
        (void)Play(kZ2ClickDoor);
        return;
    }
    Sound("SE_s12z2_open_door");
    m_bZ2OpenDoorClicked = true;
    (void)Play(kZ2OpenDoor);
    ShowMessage("A-ha! Another part of chronometer!");
    // PickableTaken knows the shard by its widget name, z2_chronometer, and then empties close-up
    // 2. A new name has to be changed in both places.
    AddPickableObject("inventory_chronometer_shard_5", hxGetItemName("Chronometer Shard 5"), "z2_chronometer",
                      "z2_Particle_chronometer", true, false);
    RemoveTargetObject("z2_Target_click_door");
    RefreshSceneWidgets();
}

void TScreen_12::OnWheel(hxWidget*)
{
    Sound("SE_s12z2_click_wheel");
    // OnCart asks only for the canine, so a wheel that was never turned does not block the cart.
    // The flag takes the step out of the hints.
    m_bZ2UseClicked = true;
    (void)Play(kZ2ClickWheel);
    RemoveTargetObject("z2_Target_USE");
    RefreshSceneWidgets();
}

void TScreen_12::OnCanine(hxWidget*)
{
    Sound("SE_s12z2_use_fang");
    // This is what lets OnCart move the cart. It is set before the item is consumed, the same
    // order as in OnHammer.
    m_bCanineUsed = true;
    (void)Play(kZ2UseFang);
    App().ConsumeInventoryItem("inventory_canine");
    RefreshSceneWidgets();
}

void TScreen_12::OnCart(hxWidget*)
{
    // The click row sends a held canine to OnCanine and only an empty hand here, so this branch is
    // the try without anything in the wheel.
    if (!m_bCanineUsed) {
        (void)Play(kZ2ClickCart);
        ShowMessage("I'd better fixate the wheel with something if I want to move the cart aside.");
        return;
    }
    Sound("SE_s12z2_cart_go_away");
    m_bCartGoAwayPlayed = true;
    (void)Play(kZ2CartGoAway);
    RemoveTargetObject("z2_Target_cart");
    // The wheel's zone goes along with the cart, whether OnWheel has run or not.
    RemoveTargetObject("z2_Target_USE");
    RefreshSceneWidgets();
}

// --- Close-up 3: the code wheels --------------------------------------------------------------

void TScreen_12::OnCodeWheel(hxWidget* clicked)
{
    // The click row matches z3_Target_cod_ with any ending. A name without a number from 1 to 4
    // gives no value and the click is dropped, which keeps the index below in range.
    const std::optional<int> n = NumberAfter(clicked->GetName(), "z3_Target_cod_", 1, kWheels);
    if (!n)
        return;
    // Each press adds one step to the saved target even while the wheel still rolls, so two quick
    // presses count as two. From the positions in kWheelStart, which show 3, 9, 6 and 5, the code
    // 9652 takes 6, 6, 8 and 6 presses.
    Sound("SE_s12z3_code");
    // The wheel rolls there in the following updates.
    CodeTarget(*n - 1) += 1.0f;
    RefreshSceneWidgets();
}

void TScreen_12::UpdateScene()
{
    // An update 0.016 seconds after the last one steps the springs by 0.016, one that comes after
    // a pause of 5 seconds by 0.1. The cap also covers a first update whose clock mark is still
    // old.
    const double now = hxGameTime();
    // A clock set back gives no step back.
    const float step = static_cast<float>(std::clamp(now - m_fClockMark, 0.0, kWheelMaxStep));
    // The mark moves to the present even when the step was cut, so the rest of a long pause is
    // dropped and not caught up later.
    m_fClockMark = now;
    // Once the drawer is open the wheels are done. Without this return, wheels resting on the code
    // would call OpenDrawer again in every update.
    if (m_bZ3OpenBoxPlayed)
        return;
    bool moving = false;
    for (int wheel = 0; wheel < kWheels; ++wheel) {
        hxSpring& spring = m_Wheels[static_cast<size_t>(wheel)];
        // Copied from the saved member in every update, so a press needs to change nothing but
        // that member.
        spring.target = CodeTarget(wheel);
        // Judged before the springs step, so that the update in which a wheel comes to rest is
        // still drawn.
        moving = moving || std::fabs(spring.value - spring.target) > kWheelRolling;
    }
    for (hxSpring& spring : m_Wheels)
        spring.Update(step);
    if (moving)
        RefreshWheels();
    // The code counts as the wheels stand: a digit a wheel rolls through
    // on its way to the next opens nothing, and what opened the drawer is
    // what a reload shows.
    const bool rolling = std::any_of(m_Wheels.begin(), m_Wheels.end(), [](const hxSpring& spring) {
        return std::fabs(spring.value - spring.target) > kWheelRolling;
    });
    // For example, the first wheel rolling from position 7 to 9 passes position 8, which shows the
    // 9 of the code, and must not open the drawer there.
    if (!rolling && ShowsCode())
        OpenDrawer(true);
}

// Draws the springs' values and not the targets, so a wheel halfway between positions 2 and 3
// stands on frame 2.5 * 6 + 5 = 20, between the resting frames 17 and 23. A strip that is not
// found is passed over.
void TScreen_12::RefreshWheels()
{
    for (size_t wheel = 0; wheel < kWheelStrips.size(); ++wheel)
        if (hxWidget* strip = SceneWidget(kWheelStrips[wheel]))
            strip->SetFloat("TileAnimFrameIndex", m_Wheels[wheel].value * kFramesPerDigit + kDigitFrame, 0);
}

// Called with the sound when the wheels rest on the code, and without it from OnBoxOpened, after
// the second box has played its own animation.
void TScreen_12::OpenDrawer(bool sound)
{
    // The drawer opened by its second box has no press of the wheels to
    // begin the end with.
    BeginEnding();
    // From here on UpdateScene leaves the wheels alone and OnInBox begins to answer.
    m_bZ3OpenBoxPlayed = true;
    if (sound)
        Sound("SE_s12z3_open_box");
    (void)Play(kZ3OpenBox);
    // A later press would move a saved target off the code while nothing rolls after it any more,
    // so the zones go.
    for (const char* zone : kWheelZones)
        RemoveTargetObject(zone);
    AddTargetObject("z3_Target_in_box", kCursorAction);
}

// Saved positions as the wheels can hold them; the wheels stand on them.
void TScreen_12::TakeOverWheels()
{
    for (int wheel = 0; wheel < kWheels; ++wheel) {
        float& target = CodeTarget(wheel);
        const float start = kWheelStart[static_cast<size_t>(wheel)];
        // A NaN fails every comparison and would slip through the range tests, so finiteness is
        // asked first. A value below the start can't come from presses, which only add.
        if (!std::isfinite(target) || target < start) {
            target = start;
        } else if (target > kWheelFar) {
            // Only whole turns are removed: 9005 becomes 8991 + fmod(14, 9) = 8996, and both show
            // 6. The result stays at 9000 or below, so a second pass leaves it alone.
            const double base = kWheelFar - kDigits;
            target = static_cast<float>(base + std::fmod(static_cast<double>(target) - base, kDigits));
        }
        // The wheel stands on its target without speed. One that was saved in mid-roll is at rest
        // after the load, and if the code is set the next update can open the drawer.
        hxSpring& spring = m_Wheels[static_cast<size_t>(wheel)];
        spring.value = spring.target = target;
        spring.velocity = 0.0f;
    }
    // Drops bits that belong to no stick, since OnStickEnd and MoveSolves compare the whole
    // number: 15 would never equal 14.
    m_iZ3Dynamite &= kAllSticks;
}

// --- Close-up 3: the drawer -------------------------------------------------------------------

void TScreen_12::OnLockedDrawer(hxWidget*)
{
    Sound("SE_s12z3_click_cod");
    (void)Play(kZ3ClickCod);
    ShowMessage("It's locked and I don't know the code...");
}

void TScreen_12::OnSecondBox(hxWidget*)
{
    // The flag is set at the click, but the drawer opens only when the animation ends and calls
    // OnBoxOpened.
    m_bZ3Box2Clicked = true;
    (void)Play(kZ3CodOll, hxMakeFunctor(this, &T::OnBoxOpened));
    RemoveTargetObject("z3_Target_box2");
}

void TScreen_12::OnBoxOpened(hxWidgetEvent*)
{
    OpenDrawer(false);
}

void TScreen_12::OnInBox(hxWidget*)
{
    // The zone is listed from the first visit: the locked drawer gives
    // nothing.
    if (!m_bZ3OpenBoxPlayed)
        return;
    // One thing a click: first the detonator, then the note, then the rope together with the
    // shard. The count moves at the click and does not wait for the animation, so the next click
    // already means the next thing.
    switch (m_iZ3BoxClicked) {
    case 0:
        (void)Play(kZ3Detonator);
        m_iZ3BoxClicked = 1;
        break;
    case 1:
        (void)Play(kZ3NoteOpen);
        m_iZ3BoxClicked = 2;
        break;
    case 2:
        (void)Play(kZ3Rope, hxMakeFunctor(this, &T::OnBundleOrRopeEnd));
        // The shard is one of the two items that PickableTaken needs before it empties close-up 3.
        // The other is the finished dynamite from OnWireEnd.
        AddPickableObject("inventory_chronometer_shard_4", hxGetItemName("Chronometer Shard 4"),
                          "z3_chronometer_shard", "", true, false);
        RemoveTargetObject("z3_Target_in_box");
        m_iZ3BoxClicked = kDrawerEmptied;
        break;
    default:
        // Only counted; a load reads it back as emptied.
        if (m_iZ3BoxClicked < std::numeric_limits<int>::max())
            ++m_iZ3BoxClicked;
        break;
    }
    RefreshSceneWidgets();
}

void TScreen_12::OnNote(hxWidget*)
{
    (void)Play(kZ3NoteClose);
}

// --- Close-up 3: the dynamite and the wires ---------------------------------------------------

void TScreen_12::OnTableInfo(hxWidget*)
{
    ShowMessage("It seems Vantrels made bombs here...");
}

void TScreen_12::OnLooseSticks(hxWidget*)
{
    ShowMessage("Checkers are not tied....");
}

void TScreen_12::OnSmallBox(hxWidget*)
{
    Sound("SE_s12z3_b_box");
    // HintInZoom points at this box before the sticks, unless all three have been taken already.
    m_bZ3BoxBClicked = true;
    (void)Play(kZ3BBox);
    RemoveTargetObject("z3_box_b");
    RefreshSceneWidgets();
}

void TScreen_12::OnStick(hxWidget* clicked)
{
    // One number serves for both the bit and the array: z3_dynamite2 sets 1 << 2 = 4 and plays
    // kZ3Sticks[1].
    const std::optional<int> stick = NumberAfter(clicked->GetName(), "z3_dynamite", 1, 3);
    if (!stick)
        return;
    // Sticks 1 and 3 give 2 | 8 = 10, and stick 2 then completes 14, in whatever order they are
    // taken. Setting a bit twice changes nothing.
    m_iZ3Dynamite |= 1 << *stick;
    (void)Play(kZ3Sticks[static_cast<size_t>(*stick - 1)], hxMakeFunctor(this, &T::OnStickEnd));
    RemoveTargetObject(clicked->GetName());
}

void TScreen_12::OnStickEnd(hxWidgetEvent*)
{
    // Each stick's animation ends here. With a bit still missing there is nothing to put together
    // yet.
    if (m_iZ3Dynamite != kAllSticks)
        return;
    Sound("SE_s12z3_dynamite_oll");
    (void)Play(kZ3DynamiteOll, hxMakeFunctor(this, &T::OnBundleOrRopeEnd));
}

// Whichever comes last, the gathered sticks or the rope, ties the bundle.
void TScreen_12::OnBundleOrRopeEnd(hxWidgetEvent*)
{
    if (m_iZ3BoxClicked >= 2 && m_iZ3Dynamite == kAllSticks)
        (void)Play(kZ3RopeDynamite, hxMakeFunctor(this, &T::OnBundleTiedEnd));
}

void TScreen_12::OnBundleTiedEnd(hxWidgetEvent*)
{
    (void)Play(kZ3DetonatorCh);
}

void TScreen_12::OnRightWire(hxWidget*)
{
    Sound("SE_s12z3_wire_r");
    m_bWireRClicked = true;
    (void)Play(kZ3WireR, hxMakeFunctor(this, &T::OnWireEnd));
    RemoveTargetObject("z3_Target_wire_R");
}

void TScreen_12::OnLeftWire(hxWidget*)
{
    // Answers only while nothing has been taken from the drawer. Once the detonator is out and the
    // count is 1, a click here does nothing.
    if (m_iZ3BoxClicked != 0)
        return;
    (void)Play(kZ3WireLClick);
    ShowMessage("It seems something is missing here...");
}

void TScreen_12::OnDetonatorWire(hxWidget*)
{
    m_bWireL2Clicked = true;
    (void)Play(kZ3DetonatorFin, hxMakeFunctor(this, &T::OnWireEnd));
    RemoveTargetObject("z3_Target_wire_L2");
}

void TScreen_12::OnWireEnd(hxWidgetEvent*)
{
    // The wires can be done in either order. Their flags are set at the click, so whichever
    // animation ends after both clicks carries on from here.
    if (!m_bWireRClicked || !m_bWireL2Clicked)
        return;
    (void)Play(kZ3InvCh);
    // Both wires ending late call this twice: the bundle is listed once.
    AddPickableObject("inventory_dynamite", hxGetItemName("Dynamite"), "z3_inv_dynamite", "", true, false);
}

// --- Close-up 4: the stone, the blast and the canine ----------------------------------------

void TScreen_12::OnStoneBareHanded(hxWidget*)
{
    ShowMessage("There's something behind the stone but I can't moved it away with bare hands.");
}

void TScreen_12::OnPlaceDynamite(hxWidget*)
{
    Sound("SE_s12z4_use_dynamite");
    // RefreshScene shows Particle_dynamite from this flag until OnFire sets m_bDynamiteClicked,
    // and HintInScene uses the same pair of flags to point at Target_dinamit.
    m_bDynamiteUsed = true;
    (void)Play(kZ4UseDynamite, hxMakeFunctor(this, &T::OnDynamitePlacedEnd));
    App().ConsumeInventoryItem("inventory_dynamite");
    RemoveTargetObject("z4_Target_use_dynamite");
    RefreshSceneWidgets();
    AddTargetObject("Target_dinamit", kCursorAction);
}

void TScreen_12::OnDynamitePlacedEnd(hxWidgetEvent*)
{
    (void)Play(kChUseDynamite);
    // Back to the scene, where the dynamite is fired; the tooth and the
    // bubble keep the entry.
    CloseUpTail(4);
}

void TScreen_12::OnFire(hxWidget*)
{
    Sound("SE_s12_bang");
    // Ends the span that OnPlaceDynamite began and releases the hint for the hammer. Two
    // animations start together, bang in the scene and z4_ch1 in close-up 4.
    m_bDynamiteClicked = true;
    (void)Play(kBang);
    (void)Play(kZ4Ch1);
    RemoveTargetObject("Target_dinamit");
    RefreshSceneWidgets();
}

void TScreen_12::OnToothBareHanded(hxWidget*)
{
    ShowMessage("What are strong canine.");
    (void)Play(kZ4ClickTooth);
}

void TScreen_12::OnHammer(hxWidget*)
{
    Sound("SE_s12z4_use_hammer");
    // Set first: the consume counts this use as done.
    m_bClawHammerUsed = true;
    (void)Play(kZ4UseHammer);
    App().ConsumeInventoryItem("inventory_claw_hammer");
    // The zone that takes the hammer gives way to z4_Target_TOOTH, whose click leads to OnTooth.
    RemoveTargetObject("z4_Target_use_TOOTH");
    AddTargetObject("z4_Target_TOOTH", kCursorHand);
    RefreshSceneWidgets();
}

void TScreen_12::OnTooth(hxWidget*)
{
    // Set here because PickableTaken has no branch for z4_TOOTH.
    m_bToothTaken = true;
    // Listed and taken in one go, so the canine goes the way of the other pickables without a
    // second click. It has to be listed before TakePickableObject can name it.
    AddPickableObject("inventory_canine", hxGetItemName("Canine"), "z4_TOOTH", "", true, false);
    TakePickableObject("z4_TOOTH");
    RemoveTargetObject("z4_Target_TOOTH");
    CloseUpEmptied(4);
    RefreshSceneWidgets();
}

// --- Close-up 4's time bubble ---------------------------------------------------------------

void TScreen_12::OnBubbleBareHanded(hxWidget*)
{
    ShowMessage("");
}

void TScreen_12::OnSearch(hxWidget*)
{
    GameApp& app = App();
    SetMusic(24);
    SetAmbience(1);
    m_RandomEvents.Clear();
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    // The channel is opened before LayerEchoSearch, which does nothing as long as the layout set
    // can't be found.
    OpenChronoChannel(0);
    LayerEchoSearch();
    SetTask(kSearchTask);
    RefreshSceneWidgets();
}

// The search lies over close-up 4, on the zoom frame's layer.
void TScreen_12::LayerEchoSearch()
{
    // kMembers has no row for the layer, so AfterLoad calls this again when a search was saved
    // open.
    if (g_pLayoutManager == nullptr)
        return;
    if (auto* set = g_pLayoutManager->GetLayoutSet(kEchoLayout))
        hxSetLayoutSetProperty(set, "Layer", "10", 0);
}

void TScreen_12::OnEchoesFound(hxWidgetEvent*)
{
    Sound("SE_s1_energy");
}

// Never the scene's own bubble: m_bSSUsed stays with "Target_SA".
void TScreen_12::UseChronometer(int)
{
    (void)Play(kZ4UseC);
    // The channel number passed in is not used, since the constructor adds only one channel. With
    // the zone gone the bubble can't be clicked for another search.
    RemoveTargetObject("z4_Target_SA_b");
    SetTask("");
}

// The close button waits until the channel rests: closed during the last
// echo's or the end animation, the end would apply to no channel and the
// complete channel could never open again.
void TScreen_12::OnChronoClose(hxWidgetEvent* event)
{
    if (!IsChronoChannelFinished())
        return;
    TScene::OnChronoClose(event);
    SetTask("");
    RefreshSceneWidgets();
}

// A search saved open keeps its task over the entry's empty one.
void TScreen_12::OnEnterEnd()
{
    // 0 is the index of the only channel. A value below 0 means that no search is open.
    if (m_iChronoChannel == 0)
        SetTask(kSearchTask);
}

void TScreen_12::AfterLoad()
{
    TakeOverWheels();
    if (m_iChronoChannel == 0)
        LayerEchoSearch();
}

// --- Items taken -------------------------------------------------------------------------

void TScreen_12::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // Items are told apart by the widget names given to AddPickableObject in OnDoor, OnInBox and
    // OnWireEnd.
    if (record.widgetName == "z2_chronometer") {
        m_bZ2ChronometerTaken = true;
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    } else if (record.widgetName == "z3_chronometer_shard" || record.widgetName == "z3_inv_dynamite") {
        (record.widgetName == "z3_inv_dynamite" ? m_bZ3InvDynamiteTaken : m_bZ3ChronometerTaken) = true;
        // The second of the two empties close-up 3.
        if (m_bZ3ChronometerTaken && m_bZ3InvDynamiteTaken)
            CloseUpEmptied(3);
        RefreshSceneWidgets();
    }
    TScene::PickableTaken(widget, std::move(record));
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_12::RefreshScene()
{
    // Works from the saved flags and the wheels alone, so it can run after any step and shows the
    // same after a load.
    ShowWidget("Particle_dynamite", m_bDynamiteUsed && !m_bDynamiteClicked);
    ShowWidget("Particle_stone", !m_bTrailer2Playing);
    ShowWidget("Particle_zoom_1", !m_bHandcuffsUsed);
    ShowWidget("Particle_zoom_2", !m_bZ2ChronometerTaken);
    ShowWidget("Particle_zoom_3", !(m_bZ3ChronometerTaken && m_bZ3InvDynamiteTaken));
    ShowWidget("Particle_zoom_4", !m_bToothTaken);
    // The stone is only ever hidden here and never shown, so a refresh while it hangs on the
    // cursor leaves the widget as it is.
    if (m_bTrailer2Playing)
        ShowWidget("wall_stone", false);
    // The time bubble shows once the man can no longer see it used.
    ShowWidget("Target_zoom_1", !m_bHandcuffsUsed);
    ShowWidget("Target_SA", m_bHandcuffsUsed);
    RefreshWheels();
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_12::HasCloseUpWork(int k)
{
    // HintInZoom walks through closely related conditions in the order of the steps. A new step
    // belongs in both: here it keeps the entry worth pointing at, there it says where to click.
    switch (k) {
    case 1:
        // The handcuffs end it, whichever stir offered them: at the first
        // stir the count stays at 1.
        return !m_bHandcuffsUsed;
    case 2:
        // The wheel turns only while the cart stands before the door.
        return (!m_bZ2UseClicked && !m_bCartGoAwayPlayed) || (!m_bCanineUsed && HasItem("inventory_canine")) ||
               (m_bCanineUsed && !m_bCartGoAwayPlayed) || (m_bCartGoAwayPlayed && !m_bZ2OpenDoorClicked) ||
               (m_bZ2OpenDoorClicked && !m_bZ2ChronometerTaken);
    case 3: {
        // The small box is work only for the sticks it frees.
        const bool sticks = (m_iZ3Dynamite & kAllSticks) != kAllSticks;
        // The code is work only while the drawer is locked.
        return !m_bWireRClicked || sticks || (!m_bZ3OpenBoxPlayed && m_bTrailer3Played && !ShowsCode()) ||
               (ShowsCode() && m_iZ3BoxClicked < 2) || m_iZ3BoxClicked < 3 || !m_bZ3ChronometerTaken ||
               !m_bWireL2Clicked || (m_bWireRClicked && m_bWireL2Clicked && !m_bZ3InvDynamiteTaken);
    }
    case 4:
        // Dynamite and hammer count only once they are in the inventory, so the hints do not lead
        // here before the player can use them.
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
    // Items lying ready come before other steps, but not while a search is open, when the hint
    // should go to the search.
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    // An empty optional means that no step was found and the next source is asked. A value ends
    // the chain and is returned as it is, even when it is false.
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
        if (m_bHandcuffsUsed)
            return std::nullopt;
        // Follows the counts of the two click handlers: 0 asks for the body, 1 and 2 for the hand,
        // and 3 for dragging the handcuffs.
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
        if (!m_bZ2UseClicked && !m_bCartGoAwayPlayed) {
            PointHintAt("z2_Target_USE");
            return true;
        }
        // Both steps are clicks on the cart, first with the canine in hand and then, once it is
        // set, with an empty hand.
        if ((!m_bCanineUsed && HasItem("inventory_canine")) || (m_bCanineUsed && !m_bCartGoAwayPlayed)) {
            PointHintAt("z2_Target_cart");
            return true;
        }
        if (m_bCartGoAwayPlayed && !m_bZ2OpenDoorClicked) {
            PointHintAt("z2_Target_click_door");
            return true;
        }
        // Nothing is pointed at: the step left is to pick up the shard, and MakeHintSteps asks
        // HintPickableObject for that earlier.
        if (m_bZ2OpenDoorClicked && !m_bZ2ChronometerTaken)
            return true;
        return std::nullopt;
    case 3:
        if (!m_bWireRClicked) {
            PointHintAt("z3_Target_wire_R");
            return true;
        }
        if (!m_bZ3BoxBClicked && (m_iZ3Dynamite & kAllSticks) != kAllSticks) {
            PointHintAt("z3_box_b");
            return true;
        }
        for (int stick = 1; stick <= 3; ++stick) {
            if ((m_iZ3Dynamite & (1 << stick)) == 0) {
                PointHintAt("z3_dynamite" + std::to_string(stick));
                return true;
            }
        }
        // The same test as in HasCloseUpWork. It waits for the rewind trailer because the villain,
        // who tells the code, can be asked only after it.
        if (!m_bZ3OpenBoxPlayed && m_bTrailer3Played && !ShowsCode()) {
            ShowMessage("The right code 9652.");
            return true;
        }
        // The drawer's steps wait for it to open.
        if (m_bZ3OpenBoxPlayed && m_iZ3BoxClicked < kDrawerEmptied) {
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
            // The drag goes from the button to Target_SA, the scene's bubble, and not to
            // z4_Target_SA_b, the bubble of this close-up.
            PointHintAt("GAMEMENU_L_SS_button");
            DragHintTo("Target_SA");
            return true;
        }
        if (EchoSearchOpen()) {
            // Bit n marks item n, counted from 1. With flags 2 | 8 = 10, items 1 and 3 are found
            // and the hint goes to C_Target_item_2.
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
        // The first close-up with work wins, in the order 1 to 4. The result is false here and
        // true for the steps above, because this points only at the way in and not at the step
        // itself.
        if (HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

// Tests the same conditions as HintInScene. One added to only one of them would leave work without
// a hint, or a hint where no work is reported.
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
    // The base reads the members first, and the corrections below then work on what it has read,
    // for a read of the flags alone too. A second TakeOverWheels finds its own results in range
    // and changes no position.
    TScene::ReadState(outer, flagsOnly);
    // A full load took them over before its refresh.
    TakeOverWheels();
    // Stage 0 plays the arrival, 1 is every later visit.
    if (m_iCurState < 0 || m_iCurState > 1)
        m_iCurState = 0;
}
