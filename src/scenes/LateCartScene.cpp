/*
 * Runs the puzzle in close-up 2 as a chain of four flags: canine used, cart gone, door opened,
 * shard taken. The click table sends a click to a handler, which plays an animation and, when its
 * step is due, sets the next flag. HasOwnWork and both hint methods read the same flags, so a
 * change to the chain has to be made in the handlers and in those conditions together. What
 * differs between scenes comes in through the constructor's row.
 */
#include "scenes/LateCartScene.h"

#include "engine/localisation/hxLocalization.h"
#include "game/GameApp.h"
#include "gameplay/Inventory.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TLateCartScene;

// The z2_ names recur in the click table, the RemoveTargetObject calls and the hints; a rename
// must reach them all.
constexpr std::array<TTargetRow, 8> kTargets{{
    {"Target_Back", kCursorBack},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_zoom_3", kCursorZoom},
    {"Target_zoom_4", kCursorZoom},
    {"z2_Target_click_door", kCursorAction},
    {"z2_Target_USE", kCursorAction},
    {"z2_Target_cart", kCursorAction},
}};

// A held item no row names does nothing on the cart.
constexpr std::array<TClickRow<T>, 4> kClicks{{
    {"z2_Target_click_door", kAny, &T::OnDoor},
    {"z2_Target_USE", kAny, &T::OnWheel},
    {"z2_Target_cart", "inventory_canine", &T::OnCanine},
    {"z2_Target_cart", kNothing, &T::OnCart},
}};

using M = TMemberRow<T>;
constexpr std::array<M, 8> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bZoom4", &T::m_bZoom4),
    M::Bool("m_bCartGoAwayPlayed", &T::m_bCartGoAwayPlayed),
    M::Bool("m_bZ2OpenDoorClicked", &T::m_bZ2OpenDoorClicked),
    M::Bool("m_bCanineUsed", &T::m_bCanineUsed),
    M::Bool("m_bZ2ChronometerTaken", &T::m_bZ2ChronometerTaken),
}};

} // namespace

TLateCartScene::TLateCartScene(const TLateCartRow& row)
    : TLateScene(row.info, {.closeUps = row.closeUps, .targets = kTargets, .exits = row.exits, .trailers = row.trailers}),
      m_sZoom2Folder(row.zoom2Folder)
{
    BindMembers(this, kMembers);
    BindClicks(this, kClicks);
}

void TLateCartScene::OnEntered()
{
    (void)Play(Zoom2("z2_loop.xml").c_str());
}

void TLateCartScene::OnDoor(hxWidget*)
{
    // Until OnCart has set this flag, a click on the door changes no state and can be repeated.
    if (!m_bCartGoAwayPlayed) {
        (void)Play(Zoom2("z2_click_door.xml").c_str());
        return;
    }
    m_bZ2OpenDoorClicked = true;
    (void)Play(Zoom2("z2_open_door.xml").c_str());
    ShowMessage("A-ha! Another part of chronometer!");
    AddPickableObject("inventory_chronometer_shard_5", hxGetItemName("Chronometer Shard 5"), "z2_chronometer",
                      "z2_Particle_chronometer", true, false);
    // Takes the door out of play, since a second pass through this branch would add the shard
    // again.
    RemoveTargetObject("z2_Target_click_door");
    RefreshSceneWidgets();
}

void TLateCartScene::OnWheel(hxWidget*)
{
    (void)Play(Zoom2("z2_click_wheel.xml").c_str());
}

void TLateCartScene::OnCanine(hxWidget*)
{
    m_bCanineUsed = true;
    (void)Play(Zoom2("z2_use_fang.xml").c_str());
    // With the canine used up, a later click with nothing held goes to OnCart, which now finds
    // m_bCanineUsed set.
    App().ConsumeInventoryItem("inventory_canine");
    RefreshSceneWidgets();
}

void TLateCartScene::OnCart(hxWidget*)
{
    if (!m_bCanineUsed) {
        (void)Play(Zoom2("z2_click_cart.xml").c_str());
        ShowMessage("I'd better fixate the wheel with something if I want to move the cart aside.");
        return;
    }
    m_bCartGoAwayPlayed = true;
    (void)Play(Zoom2("z2_cart_go_away.xml").c_str());
    RemoveTargetObject("z2_Target_cart");
    RemoveTargetObject("z2_Target_USE");
    RefreshSceneWidgets();
}

void TLateCartScene::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    if (record.widgetName == "z2_chronometer") {
        // Set before the calls below, so HasOwnWork is already false there: with all four flags
        // true, each of its terms fails.
        m_bZ2ChronometerTaken = true;
        CloseUpEmptied(2);
        RefreshSceneWidgets();
    }
    TLateScene::PickableTaken(widget, record);
}

// --- Hints and work ----------------------------------------------------------------------------

bool TLateCartScene::HasOwnWork()
{
    // Each term is one step that can be done now. With the canine neither used nor held, all four
    // are false.
    return (!m_bCanineUsed && HasItem("inventory_canine")) || (m_bCanineUsed && !m_bCartGoAwayPlayed) ||
           (m_bCartGoAwayPlayed && !m_bZ2OpenDoorClicked) || (m_bZ2OpenDoorClicked && !m_bZ2ChronometerTaken);
}

std::optional<bool> TLateCartScene::HintInZoom(int k)
{
    if (k != 2)
        return std::nullopt;
    // Two steps share this target: putting the canine in, then moving the cart.
    if ((!m_bCanineUsed && HasItem("inventory_canine")) || (m_bCanineUsed && !m_bCartGoAwayPlayed)) {
        PointHintAt("z2_Target_cart");
        return true;
    }
    if (m_bCartGoAwayPlayed && !m_bZ2OpenDoorClicked) {
        PointHintAt("z2_Target_click_door");
        return true;
    }
    // The shard lies there: the pickable rule points at it.
    if (m_bZ2OpenDoorClicked && !m_bZ2ChronometerTaken)
        return true;
    return std::nullopt;
}

std::optional<bool> TLateCartScene::HintInScene()
{
    if (HasOwnWork() && IsTarget("Target_zoom_2")) {
        PointHintAt("Target_zoom_2");
        return false;
    }
    return std::nullopt;
}
