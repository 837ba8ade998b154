/*
 * Turns one row of data into a scene: the constructor cuts the row and the shared target list into
 * the tables the base class takes, then binds the close-up flags. Clicks, hints and saving then
 * run in the base classes from those tables and flags.
 */
#include "scenes/LateViewScene.h"

#include <algorithm>

#include "scenes/ScenesLocal.h"

namespace {

using T = TLateViewScene;

// Every scene lists a prefix: scene 22 the first three, 19 and 23 four,
// scene 20 all of them.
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

// The save element: the flag of every close-up the scene has.
using M = TMemberRow<T>;
constexpr std::array<M, 3> kThreeZooms{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
}};
constexpr std::array<M, 2> kTwoZooms{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
}};

// The close-ups are a view into the row, not a copy, so the row must outlive the scene.
TSceneTables ViewTables(const TLateViewRow& row)
{
    const size_t closeUps = std::min(row.closeUpCount, row.closeUps.size());
    // The way back plus one zoom target per close-up: 2 close-ups give 3 targets, 3 give 4.
    const size_t targets = row.deadCartTargets ? kTargets.size() : 1 + closeUps;
    return {.closeUps = std::span<const TCloseUp>(row.closeUps).first(closeUps),
            .targets = std::span<const TTargetRow>(kTargets).first(targets),
            .exits = row.exits,
            .trailers = row.trailers};
}

} // namespace

TLateViewScene::TLateViewScene(const TLateViewRow& row)
    : TLateScene(row.info, ViewTables(row))
{
    // With two close-ups the third flag stays unbound and out of the save.
    if (row.closeUpCount >= 3)
        BindMembers(this, kThreeZooms);
    else
        BindMembers(this, kTwoZooms);
}
