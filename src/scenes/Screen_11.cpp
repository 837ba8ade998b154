/*
 * Runs the shop scene from constant tables and the handlers they name. The base scene takes the
 * plain tables, and the constructor binds those that point at members of this class. A click
 * reaches its handler through the click table; the handler sets a saved flag, plays an animation
 * and drops a target that is used up. Where the next step has to wait for a movement, the
 * animation's end action carries it on. The refresher, the hints and the work queries keep no
 * state of their own but derive their answers from those flags, the target list and the inventory,
 * so a handler must set its flag before it refreshes.
 */
#include "scenes/Screen_11.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

using T = TScreen_11;

// These are game states, not scene numbers: the shop itself is state 27. Hint code that needs a
// scene id converts with GetSceneIdOfState.
constexpr TGameState kStart = 9;
constexpr TGameState kPark = 13;
constexpr TGameState kBombRoom = 28;

// The way on to scene 12 shows the cursor of a way out.
constexpr int kCursorWayOn = 5;

// Each of these paths is used both in the animation table and in a Play call, and some also in
// IsPlaying. They must stay the same string, because IsPlaying looks an animation up by its file.
constexpr const char* kAfterStart = "screen\\screen_11\\ani_after_start.xml";
constexpr const char* kUseC = "screen\\screen_11\\use_C.xml";
constexpr const char* kAniArrow = "screen\\screen_11\\ani_arrow.xml";
constexpr const char* kMetalBird = "screen\\screen_11\\zoom_1\\z1_metal_bird.xml";
constexpr const char* kOpen = "screen\\screen_11\\zoom_2\\z2_open.xml";
constexpr const char* kUseHackSaw = "screen\\screen_11\\zoom_2\\z2_use_hack-saw.xml";
constexpr const char* kUseMetalBird = "screen\\screen_11\\zoom_2\\z2_use_metal_bird.xml";
constexpr const char* kRightWing = "screen\\screen_11\\zoom_2\\z2_right_wing.xml";
constexpr const char* kLeftWing = "screen\\screen_11\\zoom_2\\z2_left_wing.xml";
constexpr const char* kUseCupid = "screen\\screen_11\\zoom_3\\z3_use_cupid.xml";
constexpr const char* kUseArrow = "screen\\screen_11\\zoom_3\\z3_use_arrow.xml";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 3> kCloseUps{{
    {"screen\\screen_11\\zoom_1\\layout.xml", 1, 630, 480, nullptr},   // the mechanical-bird display
    {"screen\\screen_11\\zoom_2\\layout.xml", 1, 100, 220, nullptr},   // the bird silhouette
    {"screen\\screen_11\\zoom_3\\layout.xml", 1, 960, 440, kUseArrow}, // Cupid; not while he shoots
}};

// The targets a fresh scene starts with. The wings, the feather and the way to scene 12 are left
// out on purpose: OnMetalBird, OnWingAnimationEnd and OnArrow add them when their step is reached.
constexpr std::array<TTargetRow, 31> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_SA_b", kCursorAction},
    {"z1_Target_use_b", kCursorArrow},
    {"z1_L01", kCursorAction},
    {"z1_L02", kCursorAction},
    {"z1_L03", kCursorAction},
    {"z1_L04", kCursorAction},
    {"z1_L05", kCursorAction},
    {"z1_L06", kCursorAction},
    {"z1_L07", kCursorAction},
    {"z1_L08", kCursorAction},
    {"z1_L09", kCursorAction},
    {"z1_L10", kCursorAction},
    {"z1_L11", kCursorAction},
    {"z1_L12", kCursorAction},
    {"z1_L13", kCursorAction},
    {"z1_L14", kCursorAction},
    {"z1_b01", kCursorAction},
    {"z1_b02", kCursorAction},
    {"z1_b03", kCursorAction},
    {"z1_b04", kCursorAction},
    {"z1_b05", kCursorAction},
    {"z1_b06", kCursorAction},
    {"z1_b07", kCursorAction},
    {"z1_b08", kCursorAction},
    {"z2_Target_use_metal_bird", kCursorAction},
    {"z2_Target_use_hack-saw", kCursorAction},
    {"z3_Target_use_Cupid", kCursorAction},
}};

// The way to scene 12 has its row from the start, but its target is added only by OnArrow, so
// there is nothing to click before then.
constexpr std::array<TExitRow, 2> kExits{{
    {"Target_Back", kPark},
    {"Target_screen_12", kBombRoom, true},
}};

// Only the arrow lies here from the start. The metal bird, the wooden bee and the pistol are added
// by handlers with AddPickableObject once the player has earned them.
constexpr std::array<TPickableRow, 1> kPickables{{{"inventory_arrow", "Arrow", "z2_arrow", ""}}};

constexpr std::array<TItemRow, 5> kTesterItems{{
    {"inventory_nippers", "Nippers"},
    {"inventory_hack-saw", "Hack Saw"},
    {"inventory_metal_bird", "Metal Bird"},
    {"inventory_cupid", "Cupid"},
    {"inventory_arrow", "Arrow"},
}};

constexpr std::array<const char*, 3> kLoops{{
    "screen\\screen_11\\loop_effect.xml",
    "screen\\screen_11\\loop.xml",
    "screen\\screen_11\\zoom_3\\z3_loop.xml",
}};

constexpr std::array<TTrailerRow, 2> kTrailers{{
    {"screen\\Trailer_11_1", 1111},
    {"screen\\Trailer_11_Isadel_2", 1112},
}};

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 1> kMessages{{
    {"z1_Target_use_b", kAny, "The mechanical bird is missing some parts. Maybe I could find them nearby?"},
}};

// The exits and the close-up entries are the frame's; a held item no row
// names does nothing.
constexpr std::array<TClickRow<T>, 14> kClicks{{
    {"z1_L*", kAny, &T::OnPiece},
    {"z1_b*", kAny, &T::OnButton},
    {"z2_Target_use_hack-saw", kNothing, &T::OnBeeHandle},
    {"z2_Target_use_hack-saw", "inventory_hack-saw", &T::OnHackSaw},
    {"z2_Target_use_metal_bird", kNothing, &T::OnSilhouette},
    {"z2_Target_use_metal_bird", "inventory_metal_bird", &T::OnMetalBird},
    {"z2_Target_right_wing", kAny, &T::OnRightWing},
    {"z2_Target_left_wing", kAny, &T::OnLeftWing},
    {"z2_Target_feather", kAny, &T::OnFeather},
    {"z3_Target_use_Cupid", kNothing, &T::OnEmptyStand},
    {"z3_Target_use_Cupid", "inventory_cupid", &T::OnCupid},
    {"z3_Target_use_Cupid", "inventory_arrow", &T::OnArrow},
    {"Target_SA_b", kNothing, &T::OnFrozenZone},
    {"Target_SA_b", kHeldChronometer, &T::OnChronometer},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// The flags of pieces and buttons count from 0 while their widgets count from 1: the press of
// "z1_b08" is saved as "m_bZ1BPlayed7". The feather counter is the one number and carries its
// range, 0 to 3.
constexpr std::array<M, 37> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bMetalBirdTaken", &T::m_bMetalBirdTaken),
    M::Bool("m_bZ1LPlayed0", &T::m_bZ1LPlayed0),
    M::Bool("m_bZ1LPlayed1", &T::m_bZ1LPlayed1),
    M::Bool("m_bZ1LPlayed2", &T::m_bZ1LPlayed2),
    M::Bool("m_bZ1LPlayed3", &T::m_bZ1LPlayed3),
    M::Bool("m_bZ1LPlayed4", &T::m_bZ1LPlayed4),
    M::Bool("m_bZ1LPlayed5", &T::m_bZ1LPlayed5),
    M::Bool("m_bZ1LPlayed6", &T::m_bZ1LPlayed6),
    M::Bool("m_bZ1LPlayed7", &T::m_bZ1LPlayed7),
    M::Bool("m_bZ1LPlayed8", &T::m_bZ1LPlayed8),
    M::Bool("m_bZ1LPlayed9", &T::m_bZ1LPlayed9),
    M::Bool("m_bZ1LPlayed10", &T::m_bZ1LPlayed10),
    M::Bool("m_bZ1LPlayed11", &T::m_bZ1LPlayed11),
    M::Bool("m_bZ1LPlayed12", &T::m_bZ1LPlayed12),
    M::Bool("m_bZ1LPlayed13", &T::m_bZ1LPlayed13),
    M::Bool("m_bZ1BPlayed0", &T::m_bZ1BPlayed0),
    M::Bool("m_bZ1BPlayed1", &T::m_bZ1BPlayed1),
    M::Bool("m_bZ1BPlayed2", &T::m_bZ1BPlayed2),
    M::Bool("m_bZ1BPlayed3", &T::m_bZ1BPlayed3),
    M::Bool("m_bZ1BPlayed4", &T::m_bZ1BPlayed4),
    M::Bool("m_bZ1BPlayed5", &T::m_bZ1BPlayed5),
    M::Bool("m_bZ1BPlayed6", &T::m_bZ1BPlayed6),
    M::Bool("m_bZ1BPlayed7", &T::m_bZ1BPlayed7),
    M::Bool("m_bBeeHandleTaken", &T::m_bBeeHandleTaken),
    M::Bool("m_bUniformKeyTaken", &T::m_bUniformKeyTaken),
    M::Bool("m_bHackSawUsed", &T::m_bHackSawUsed),
    M::Bool("m_bMetalBirdUsed", &T::m_bMetalBirdUsed),
    M::Bool("m_bRightWingClicked", &T::m_bRightWingClicked),
    M::Bool("m_bLeftWingClicked", &T::m_bLeftWingClicked),
    M::Int("m_iFeatherClicked", &T::m_iFeatherClicked, 0, 3),
    M::Bool("m_bCupidUsed", &T::m_bCupidUsed),
    M::Bool("m_bArrowUsed", &T::m_bArrowUsed),
    M::Bool("m_bArrowTaken", &T::m_bArrowTaken),
    M::Bool("m_bSAUsed", &T::m_bSAUsed),
}};

// Saved in this order; "z2_open" is restored after the wings.
constexpr std::array<TAnimationRow<T>, 36> kAnimations{{
    {kAfterStart, "ani_after_start"},
    {kUseC, "use_C"},
    {kAniArrow, "ani_arrow"},
    {"screen\\screen_11\\zoom_1\\z1_L01.xml", "z1_L1"},
    {"screen\\screen_11\\zoom_1\\z1_L02.xml", "z1_L2"},
    {"screen\\screen_11\\zoom_1\\z1_L03.xml", "z1_L3"},
    {"screen\\screen_11\\zoom_1\\z1_L04.xml", "z1_L4"},
    {"screen\\screen_11\\zoom_1\\z1_L05.xml", "z1_L5"},
    {"screen\\screen_11\\zoom_1\\z1_L06.xml", "z1_L6"},
    {"screen\\screen_11\\zoom_1\\z1_L07.xml", "z1_L7"},
    {"screen\\screen_11\\zoom_1\\z1_L08.xml", "z1_L8"},
    {"screen\\screen_11\\zoom_1\\z1_L09.xml", "z1_L9"},
    {"screen\\screen_11\\zoom_1\\z1_L10.xml", "z1_L10"},
    {"screen\\screen_11\\zoom_1\\z1_L11.xml", "z1_L11"},
    {"screen\\screen_11\\zoom_1\\z1_L12.xml", "z1_L12"},
    {"screen\\screen_11\\zoom_1\\z1_L13.xml", "z1_L13"},
    {"screen\\screen_11\\zoom_1\\z1_L14.xml", "z1_L14"},
    {"screen\\screen_11\\zoom_1\\z1_b01.xml", "z1_b1", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b02.xml", "z1_b2", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b03.xml", "z1_b3", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b04.xml", "z1_b4", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b05.xml", "z1_b5", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b06.xml", "z1_b6", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b07.xml", "z1_b7", &T::OnButtonAnimationEnd},
    {"screen\\screen_11\\zoom_1\\z1_b08.xml", "z1_b8", &T::OnButtonAnimationEnd},
    {kMetalBird, "z1_metal_bird"},
    {"screen\\screen_11\\zoom_2\\z2_f1.xml", "z2_f1"},
    {"screen\\screen_11\\zoom_2\\z2_f2.xml", "z2_f2"},
    {"screen\\screen_11\\zoom_2\\z2_f3.xml", "z2_f3"},
    {kOpen, "z2_open", nullptr, "z2_left_wing"},
    {kUseHackSaw, "z2_use_hack-saw", &T::OnHackSawAnimationEnd},
    {kUseMetalBird, "z2_use_metal_bird"},
    {kRightWing, "z2_right_wing", &T::OnWingAnimationEnd},
    {kLeftWing, "z2_left_wing", &T::OnWingAnimationEnd},
    {kUseCupid, "z3_use_cupid"},
    {kUseArrow, "z3_use_arrow", &T::OnArrowAnimationEnd},
}};

// Entry n - 1 belongs to piece n, so the order must follow the widget numbers. PieceFlag(7) reads
// entry 6, which is m_bZ1LPlayed6.
constexpr std::array<bool T::*, TScreen_11::kPieces> kPieceFlags{{
    &T::m_bZ1LPlayed0, &T::m_bZ1LPlayed1, &T::m_bZ1LPlayed2, &T::m_bZ1LPlayed3,
    &T::m_bZ1LPlayed4, &T::m_bZ1LPlayed5, &T::m_bZ1LPlayed6, &T::m_bZ1LPlayed7,
    &T::m_bZ1LPlayed8, &T::m_bZ1LPlayed9, &T::m_bZ1LPlayed10, &T::m_bZ1LPlayed11,
    &T::m_bZ1LPlayed12, &T::m_bZ1LPlayed13,
}};
// Same order rule as for the pieces. Here a swapped entry would also mislead the hint, which
// points at the first button whose flag is unset.
constexpr std::array<bool T::*, TScreen_11::kButtons> kButtonFlags{{
    &T::m_bZ1BPlayed0, &T::m_bZ1BPlayed1, &T::m_bZ1BPlayed2, &T::m_bZ1BPlayed3,
    &T::m_bZ1BPlayed4, &T::m_bZ1BPlayed5, &T::m_bZ1BPlayed6, &T::m_bZ1BPlayed7,
}};

// A missing manager and an animation the manager does not know both read as not playing, so
// callers need no check of their own.
bool IsPlaying(const char* file)
{
    const hxAnimationContainer* animation = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(file) : nullptr;
    return animation != nullptr && animation->IsPlaying();
}

// "z1_L07" for ("L", 7); its animation "screen\screen_11\zoom_1\z1_L07.xml".
std::string DisplayWidget(const char* kind, int n)
{
    // Two padded digits match the widget names in the target table. The longest name made here,
    // such as "z1_L14", needs 7 bytes with its terminator, and a longer one would be cut off
    // rather than overrun the buffer.
    char name[16];
    std::snprintf(name, sizeof name, "z1_%s%02d", kind, n);
    return name;
}

// File names keep the padded number while the names in the animation table do not: "z1_L07.xml"
// stands there as "z1_L7".
std::string DisplayAnimation(const char* kind, int n)
{
    return "screen\\screen_11\\zoom_1\\" + DisplayWidget(kind, n) + ".xml";
}

} // namespace

TScreen_11::TScreen_11()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .trailers = kTrailers})
{
    // These three tables hold pointers to members of TScreen_11, so they are bound together with
    // the object here and not passed to the base constructor with the rest.
    BindMembers(this, kMembers);
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
}

// n must lie in 1 to kPieces; the index is not checked here. OnPiece keeps to this by taking its
// number from NumberAfter with the same bounds.
bool& TScreen_11::PieceFlag(int n)
{
    return this->*kPieceFlags[static_cast<size_t>(n - 1)];
}

// n must lie in 1 to kButtons, unchecked as for the pieces. OnButton gets it from a bounded
// NumberAfter, and the hint's loop runs over just that range.
bool& TScreen_11::ButtonFlag(int n)
{
    return this->*kButtonFlags[static_cast<size_t>(n - 1)];
}

// Reads the flags through the table because ButtonFlag hands out a writable reference and cannot
// be called from a const method. A flag is set at the click, so this turns true with the eighth
// press, while that button may still be moving.
bool TScreen_11::AllButtonsPressed() const
{
    for (int n = 1; n <= kButtons; ++n)
        if (!(this->*kButtonFlags[static_cast<size_t>(n - 1)]))
            return false;
    return true;
}

bool TScreen_11::MoveSolves() const
{
    // The bird is still to come as long as z1_Target_use_b is listed, since OnButtonAnimationEnd
    // removes it when it gives the bird. With all eight pressed, one button animation still
    // running is enough to bring it.
    if (AllButtonsPressed() && IsTarget("z1_Target_use_b"))
        for (int n = 1; n <= kButtons; ++n)
            if (IsPlaying(DisplayAnimation("b", n).c_str()))
                return true;
    // The same wait for the silhouette: both wings are clicked, at least one still moves, and
    // neither a feather click nor the feather target shows that it has opened already.
    return m_bRightWingClicked && m_bLeftWingClicked && m_iFeatherClicked == 0 && !IsTarget("z2_Target_feather") &&
           (IsPlaying(kRightWing) || IsPlaying(kLeftWing));
}

// --- The first visit --------------------------------------------------------------

void TScreen_11::OnFadeIn()
{
    // The opening belongs to stage 0 alone; on later visits the fade-in does nothing more here.
    if (m_iCurState != 0)
        return;
    // The HUD stays hidden until OnOpeningAnimationEnd brings it back, so the two calls must
    // remain a pair.
    App().m_Inventory.HideHud();
    Sound("SE_s11_ani_after_start");
    (void)Play(kAfterStart, hxMakeFunctor(this, &T::OnOpeningAnimationEnd));
    // Set when the opening starts, not when it ends, so another fade-in during the animation does
    // not start it a second time.
    m_iCurState = 1;
}

void TScreen_11::OnOpeningAnimationEnd(hxWidgetEvent*)
{
    App().m_Inventory.ShowHudAtOnce();
}

// --- The frozen corner ----------------------------------------------------------------

void TScreen_11::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

void TScreen_11::OnChronometer(hxWidget*)
{
    GameApp& app = App();
    // Ends the scene's first hint and its share of HasOwnWork, both of which look at this flag
    // before the close-ups.
    m_bSAUsed = true;
    app.m_Cursor.CancelFailFeedback();
    // The chronometer is not used up like the inventory items of the close-ups: there is no
    // ConsumeInventoryItem here, the cursor is just given no item.
    app.m_Cursor.AttachItem(nullptr, 0, true);
    Sound("SE_s11_use_c");
    (void)Play(kUseC);
    RemoveTargetObject("Target_SA_b");
    RefreshSceneWidgets();
}

// --- Close-up 1: the display's pieces and buttons, the metal bird --------------------

void TScreen_11::OnPiece(hxWidget* clicked)
{
    // Only the display's own pieces: a number past them names no flag.
    const std::string name = clicked->GetName();
    const std::optional<int> n = NumberAfter(name, "z1_L", 1, kPieces);
    if (!n)
        return;
    Sound("SE_s11z1_l");
    // The pieces are decoration: their flags are kept for the save, but the bird, the hints and
    // the work checks of this scene do not ask for them.
    PieceFlag(*n) = true;
    (void)Play(DisplayAnimation("L", *n).c_str());
    RefreshSceneWidgets();
    // Taking the target away makes each piece a single click; the same holds for the buttons.
    RemoveTargetObject(name);
}

void TScreen_11::OnButton(hxWidget* clicked)
{
    const std::string name = clicked->GetName();
    const std::optional<int> n = NumberAfter(name, "z1_b", 1, kButtons);
    if (!n)
        return;
    Sound("SE_s11z1_b");
    // Must be set before the animation ends, because OnButtonAnimationEnd decides by the flags
    // whether this was the last button.
    ButtonFlag(*n) = true;
    (void)Play(DisplayAnimation("b", *n).c_str(), hxMakeFunctor(this, &T::OnButtonAnimationEnd));
    RefreshSceneWidgets();
    RemoveTargetObject(name);
}

void TScreen_11::OnButtonAnimationEnd(hxWidgetEvent*)
{
    // The flags count presses, not finished animations. If button 8 is clicked while button 7
    // still moves, the end of button 7 already finds all eight set and gives the bird.
    if (!AllButtonsPressed())
        return;
    // Every end after the eighth press gives the bird again; it is listed
    // once.
    Sound("SE_s11z1_metal_bird");
    // With this target goes the message about missing parts, and MoveSolves stops reporting the
    // bird as on its way.
    RemoveTargetObject("z1_Target_use_b");
    (void)Play(kMetalBird);
    // A press can end after its close-up has closed: the bird then waits
    // out of view until the close-up opens.
    AddPickableObject("inventory_metal_bird", hxGetItemName("Metal Bird"), "z1_metal_bird", "", true, !m_bZoom1);
}

// --- Close-up 2: the silhouette, the bee handle, the arrow -----------------------------

void TScreen_11::OnBeeHandle(hxWidget*)
{
    ShowMessage("Somebody tried to saw this off?");
    (void)Play("screen\\screen_11\\zoom_2\\z2_click_bee.xml");
}

void TScreen_11::OnHackSaw(hxWidget*)
{
    Sound("SE_s11z2_use_hack-saw");
    // Marks the saw as used at the click, while the bee follows only when the animation ends.
    // Between the two, m_bBeeHandleTaken is still false, so the close-up is not yet done.
    m_bHackSawUsed = true;
    (void)Play(kUseHackSaw, hxMakeFunctor(this, &T::OnHackSawAnimationEnd));
    App().ConsumeInventoryItem("inventory_hack-saw");
    RemoveTargetObject("z2_Target_use_hack-saw");
    RefreshSceneWidgets();
}

void TScreen_11::OnHackSawAnimationEnd(hxWidgetEvent*)
{
    // The bee goes straight into the bar.
    m_bBeeHandleTaken = true;
    // The bee has to be listed before it can be taken by its widget name in the next step.
    // PickableTaken has no branch for "z2_bee_handle", which is why the flag is set in this
    // handler.
    AddPickableObject("inventory_wooden_bee", hxGetItemName("Wooden Bee"), "z2_bee_handle", "z2_Particle_bee_handle",
                      true, false);
    TakePickableObject("z2_bee_handle");
    RefreshSceneWidgets();
    CheckCloseUp2Done();
}

void TScreen_11::OnSilhouette(hxWidget*)
{
    ShowMessage("A bird silhouette? How interesting.");
    (void)Play("screen\\screen_11\\zoom_2\\z2_click_metal_bird.xml");
}

void TScreen_11::OnMetalBird(hxWidget*)
{
    Sound("SE_s11z2_use_metal_bird");
    m_bMetalBirdUsed = true;
    (void)Play(kUseMetalBird);
    App().ConsumeInventoryItem("inventory_metal_bird");
    RemoveTargetObject("z2_Target_use_metal_bird");
    RefreshSceneWidgets();
    // The wings become clickable only with the bird in place, and in either order.
    AddTargetObject("z2_Target_left_wing", kCursorAction);
    AddTargetObject("z2_Target_right_wing", kCursorAction);
    ShowMessage("It doesn't match completely. Maybe I could fix this?");
}

void TScreen_11::OnRightWing(hxWidget*)
{
    Sound("SE_s11z2_right_wing");
    // The wing counts as clicked at once, so the other may be clicked while this one still moves;
    // OnWingAnimationEnd sorts out which end is the last.
    m_bRightWingClicked = true;
    (void)Play(kRightWing, hxMakeFunctor(this, &T::OnWingAnimationEnd));
    RemoveTargetObject("z2_Target_right_wing");
    RefreshSceneWidgets();
}

void TScreen_11::OnLeftWing(hxWidget*)
{
    Sound("SE_s11z2_left_wing");
    m_bLeftWingClicked = true;
    (void)Play(kLeftWing, hxMakeFunctor(this, &T::OnWingAnimationEnd));
    RemoveTargetObject("z2_Target_left_wing");
    RefreshSceneWidgets();
}

void TScreen_11::OnWingAnimationEnd(hxWidgetEvent*)
{
    // Both wings end here. Say the right wing is clicked, then the left while the right still
    // moves: the right wing's end finds the left one playing and returns, and the left wing's end
    // opens the silhouette. This relies on an animation no longer counting as playing when its own
    // end action runs; otherwise the last end would return as well.
    if (!m_bRightWingClicked || !m_bLeftWingClicked)
        return;
    // The silhouette opens once: after the last wing's animation, and never
    // again over a feather already shown or clicked.
    if (IsPlaying(kRightWing) || IsPlaying(kLeftWing) || m_iFeatherClicked != 0 || IsTarget("z2_Target_feather"))
        return;
    Sound("SE_s11z2_open");
    (void)Play(kOpen);
    // Besides taking clicks, this target marks the silhouette as open while the feather counter is
    // still 0. OnWingAnimationEnd and MoveSolves both read it that way.
    AddTargetObject("z2_Target_feather", kCursorAction);
}

void TScreen_11::OnFeather(hxWidget*)
{
    // Three clicks: a stale feather target only finishes what the third
    // did, without a fourth animation.
    if (m_iFeatherClicked >= 3) {
        UncoverPistol();
        return;
    }
    // Counted before the file name is built, so the clicks play z2_f1, z2_f2 and z2_f3 in turn,
    // and the counter never passes 3.
    ++m_iFeatherClicked;
    const std::string file = "screen\\screen_11\\zoom_2\\z2_f" + std::to_string(m_iFeatherClicked) + ".xml";
    (void)Play(file.c_str());
    // The pistol is listed right at the third click, without waiting for the last feather
    // animation.
    if (m_iFeatherClicked >= 3)
        UncoverPistol();
}

void TScreen_11::UncoverPistol()
{
    RemoveTargetObject("z2_Target_feather");
    // The flag and the widget speak of a uniform key, but the item is the second dueling pistol;
    // m_bUniformKeyTaken means that the pistol has been taken. The check keeps a late call from
    // OnFeather from offering it again.
    if (!m_bUniformKeyTaken)
        AddPickableObject("inventory_dueling_pistol_2", hxGetItemName("Dueling Pistol 2"), "z2_uniform_key_2", "",
                          true, false);
}

void TScreen_11::CheckCloseUp2Done()
{
    // Bee, pistol and arrow can come in any order, so each place that sets one of these flags
    // calls this afterwards. A call made before its flag is set would miss the case where that
    // item is the last.
    if (m_bBeeHandleTaken && m_bUniformKeyTaken && m_bArrowTaken)
        CloseUpEmptied(2);
}

// --- Close-up 3: Cupid and his arrow ---------------------------------------------------

void TScreen_11::OnEmptyStand(hxWidget*)
{
    // Also answers an empty-handed click once Cupid is in place, because the stand remains a
    // target until the arrow is used.
    ShowMessage("Something is missing here.");
    (void)Play("screen\\screen_11\\zoom_3\\z3_click.xml");
}

void TScreen_11::OnCupid(hxWidget*)
{
    Sound("SE_s11z3_use_cupid");
    m_bCupidUsed = true;
    (void)Play(kUseCupid);
    App().ConsumeInventoryItem("inventory_cupid");
    // The stand stays a target: the arrow goes there next.
    RefreshSceneWidgets();
}

void TScreen_11::OnArrow(hxWidget*)
{
    // The click table matches the held item only, so the arrow can arrive before Cupid. Returning
    // here, ahead of ConsumeInventoryItem, leaves it with the player.
    if (!m_bCupidUsed)
        return;
    Sound("SE_s11z3_use_arrow");
    // Beyond close-up 3, this flag makes scene 12 a neighbour to open and lets the hint point at
    // the way there.
    m_bArrowUsed = true;
    (void)Play(kUseArrow, hxMakeFunctor(this, &T::OnArrowAnimationEnd));
    App().ConsumeInventoryItem("inventory_arrow");
    RemoveTargetObject("z3_Target_use_Cupid");
    RefreshSceneWidgets();
    // The way on is open from the click, whereas the close-up is reported as emptied only when the
    // shot has ended.
    AddTargetObject("Target_screen_12", kCursorWayOn);
}

void TScreen_11::OnArrowAnimationEnd(hxWidgetEvent*)
{
    Sound("SE_s11_ani_arrow");
    (void)Play(kAniArrow);
    CloseUpEmptied(3);
}

// --- Items taken -------------------------------------------------------------------------

void TScreen_11::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // In each branch the flag comes first, then the report on the close-up, then the refresh, as
    // the sparkles are worked out from the flags. The bird alone empties close-up 1; the pistol
    // and the arrow each share close-up 2 with two other things.
    const std::string& name = record.widgetName;
    if (name == "z1_metal_bird") {
        m_bMetalBirdTaken = true;
        CloseUpEmptied(1);
        RefreshSceneWidgets();
    } else if (name == "z2_uniform_key_2") {
        m_bUniformKeyTaken = true;
        CheckCloseUp2Done();
        RefreshSceneWidgets();
    } else if (name == "z2_arrow") {
        m_bArrowTaken = true;
        CheckCloseUp2Done();
        RefreshSceneWidgets();
    }
    // The base gets each item, including one that has no branch above, and sees the flags already
    // set.
    TScene::PickableTaken(widget, record);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_11::RefreshScene()
{
    // The sparkles follow what is left in a close-up, not what the player can do now. Close-up 3
    // goes on sparkling while Cupid is still to be found, although HasCloseUpWork(3) is false
    // then.
    ShowWidget("Particle_zoom_1", !m_bMetalBirdTaken);
    ShowWidget("Particle_zoom_2", !(m_bBeeHandleTaken && m_bUniformKeyTaken && m_bArrowTaken));
    ShowWidget("Particle_zoom_3", !m_bArrowUsed);
    // The display in the window, whatever the sparkles.
    ShowWidget("shop1", !m_bMetalBirdTaken);
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_11::HasCloseUpWork(int k)
{
    switch (k) {
    case 1:
        // Needs no item, so close-up 1 counts as work from the first visit until the bird is
        // taken.
        return !AllButtonsPressed() || !m_bMetalBirdTaken;
    case 2:
        // A step that needs an item counts only while the item is held. With the arrow taken and
        // neither metal bird nor hack saw used or held, there is no work here. HintInZoom goes
        // through the same conditions one by one, so a change here has to be made there too.
        return !m_bArrowTaken || (!m_bMetalBirdUsed && HasItem("inventory_metal_bird")) ||
               (m_bMetalBirdUsed && (!m_bRightWingClicked || !m_bLeftWingClicked)) ||
               (m_bRightWingClicked && m_bLeftWingClicked && m_iFeatherClicked < 3) ||
               (m_iFeatherClicked >= 3 && !m_bUniformKeyTaken) || (!m_bHackSawUsed && HasItem("inventory_hack-saw"));
    case 3:
        // The arrow on its own is no work before Cupid stands, since OnArrow would turn it away.
        return (!m_bCupidUsed && HasItem("inventory_cupid")) ||
               (m_bCupidUsed && !m_bArrowUsed && HasItem("inventory_arrow"));
    default:
        return false;
    }
}

bool TScreen_11::MakeHintSteps()
{
    // The frame's steps, except that of the ways on only scene 12 is
    // pointed at; scene 3 gets the last step.
    if (HintComplexItem())
        return true;
    // Things to pick up are pointed at only while m_iChronoChannel is negative; otherwise the
    // search goes straight on to the close-ups.
    if (m_iChronoChannel < 0 && HintPickableObject())
        return true;
    // An empty optional means that this step has nothing to show and the search goes on; either
    // value ends it and is passed on as the result.
    if (const std::optional<bool> result = HintOpenCloseUp())
        return *result;
    if (const std::optional<bool> result = HintInScene())
        return *result;
    if (HintReadyComplexItem())
        return false;
    // Before the arrow is used the target does not exist, so the flag is asked first, and then
    // whether there is work to be found from scene 12.
    if (m_bArrowUsed && HasWorkFrom(SceneId(), GetSceneIdOfState(kBombRoom))) {
        PointHintAt("Target_screen_12");
        return false;
    }
    HintFallback();
    return false;
}

std::optional<bool> TScreen_11::HintInZoom(int k)
{
    const char* point = nullptr;
    bool workLeft = false;
    if (k == 1) {
        // Points at the lowest button not yet pressed: with 1, 2 and 4 pressed, the hint shows
        // "z1_b03".
        for (int n = 1; n <= kButtons; ++n) {
            if (!ButtonFlag(n)) {
                PointHintAt(DisplayWidget("b", n));
                return true;
            }
        }
        // All buttons are pressed and only the bird is left to take. The hint then ends with true
        // but without pointing at a target, as it does below for the arrow and the pistol.
        workLeft = !m_bMetalBirdTaken;
    } else if (k == 2) {
        // The first condition that holds wins, so the order is the order of advice: the arrow that
        // needs no item, then bird, wings, feather and pistol, and the saw last.
        if (!m_bArrowTaken)
            workLeft = true;
        else if (!m_bMetalBirdUsed && HasItem("inventory_metal_bird"))
            point = "z2_Target_use_metal_bird";
        else if (m_bMetalBirdUsed && !m_bRightWingClicked)
            point = "z2_Target_right_wing";
        else if (m_bMetalBirdUsed && !m_bLeftWingClicked)
            point = "z2_Target_left_wing";
        else if (m_bRightWingClicked && m_bLeftWingClicked && m_iFeatherClicked < 3)
            point = "z2_Target_feather";
        else if (m_iFeatherClicked >= 3 && !m_bUniformKeyTaken)
            workLeft = true;
        else if (!m_bHackSawUsed && HasItem("inventory_hack-saw"))
            point = "z2_Target_use_hack-saw";
    } else if (k == 3) {
        // One check serves both steps, because Cupid and the arrow go to the same target.
        if (HasCloseUpWork(3))
            point = "z3_Target_use_Cupid";
    }
    if (point != nullptr)
        PointHintAt(point);
    if (point != nullptr || workLeft)
        return true;
    return std::nullopt;
}

std::optional<bool> TScreen_11::HintInScene()
{
    // The frozen corner comes before any close-up: the hint leads from the menu button to the
    // corner until the chronometer has been used.
    if (!m_bSAUsed) {
        PointHintAt("GAMEMENU_L_SS_button");
        DragHintTo("Target_SA_b");
        return true;
    }
    for (int k = 1; k <= 3; ++k) {
        // The lowest-numbered close-up with work is chosen. If 2 and 3 both have some, the hint
        // points at "Target_zoom_2".
        if (HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    return std::nullopt;
}

bool TScreen_11::HasOwnWork()
{
    // Tests the same conditions as HintInScene, so the scene reports work exactly when that method
    // has a step to show. Keep the two in line.
    return !m_bSAUsed || HasCloseUpWork(1) || HasCloseUpWork(2) || HasCloseUpWork(3);
}

void TScreen_11::OpenNeighbours(std::vector<TGameState>& states)
{
    // Scene 12 counts as a neighbour only once the arrow has opened the way; the way back is there
    // from the start.
    if (m_bArrowUsed)
        states.push_back(kBombRoom);
    states.push_back(kPark);
}

void TScreen_11::CollectReachableScenes(std::vector<int>& sceneIds)
{
    // The walk goes on from the start, which reaches the neighbours.
    if (std::find(sceneIds.begin(), sceneIds.end(), SceneId()) == sceneIds.end())
        sceneIds.push_back(SceneId());
    // If the start state has no screen, or its screen no hidden-object game, the walk ends here
    // with just this scene's id in the list.
    TGameScreen* start = App().GetSceneOfState(kStart);
    if (THiddenObjectGame* scene = start != nullptr ? start->GetHiddenObjectGame() : nullptr)
        scene->CollectReachableScenes(sceneIds);
}

// --- Save and load ----------------------------------------------------------------------------

void TScreen_11::ReadState(TiXmlElement* outer, bool flagsOnly)
{
    // The stage is checked after the base has read the state, so that the check sees the loaded
    // value. A stage of 5, for example, becomes 0, and the opening plays again at the next
    // fade-in.
    TScene::ReadState(outer, flagsOnly);
    // Stage 0 plays the opening, 1 is every later visit.
    if (m_iCurState < 0 || m_iCurState > 1)
        m_iCurState = 0;
}
