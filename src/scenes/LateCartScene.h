#pragma once

// The body of the three late cart-and-door scenes (18, 21 and 24): four
// close-ups, all content in close-up 2, where a wheel, a cart blocking a
// door and a chronometer shard behind the door wait. Each scene is a class
// of its own that differs only by its row (folders, element, state, the
// way back, trailers). Main thread.

#include <array>
#include <optional>
#include <string>

#include "scenes/LateScene.h"

// What one cart scene has of its own. The strings and arrays outlive the
// object (a class's constexpr row).
struct TLateCartRow {
    TSceneInfo info;
    std::array<TCloseUp, 4> closeUps;
    std::array<TExitRow, 1> exits;  // "Target_Back" and its state
    std::array<TTrailerRow, 2> trailers;
    const char* zoom2Folder;  // "screen\\screen_18\\zoom_2\\"
};

class TLateCartScene : public TLateScene {
public:
    explicit TLateCartScene(const TLateCartRow& row);

    void PickableTaken(hxWidget* widget, t_pickable_object record) override;

    // --- The click table's handlers (close-up 2). ---
    void OnDoor(hxWidget* clicked);
    void OnWheel(hxWidget* clicked);
    void OnCanine(hxWidget* clicked);
    void OnCart(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bCartGoAwayPlayed = false;
    bool m_bZ2OpenDoorClicked = false;
    bool m_bCanineUsed = false;
    bool m_bZ2ChronometerTaken = false;

protected:
    void OnEntered() override;
    // Close-up 2's chain: the canine on the wheel, the cart rolled aside,
    // the door opened, the shard taken.
    bool HasOwnWork() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;

private:
    std::string Zoom2(const char* file) const { return m_sZoom2Folder + file; }

    std::string m_sZoom2Folder;
};
