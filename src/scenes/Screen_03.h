#pragma once

// Scene 3, the park with the watermill: the way back to the street, the
// ways on to the fruit-scales street, into the watermill and through the
// park gate, the suitcase close-up and four close-ups: the park gate (a
// chain and a lock with two half-rose sockets), the popcorn stand (its door
// locked from inside, the corn hiding a button), the watermill door (a box
// under a cover with the mill's fan, a nameplate nailed over the stick that
// bars the door) and a rusty lantern whose catch holds a handle (opened
// only from a saved open state).
//
// Its tables and handlers are in Screen_03.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_03 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 13,
        .sourceFile = "Screen_03.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_03State",
        .innerElement = "Screen_03State",
        .layout = "screen\\screen_03\\layout.xml",
        .fallback = 12,
        .ambience = 11,
        .lastStage = 1,
    };

    TScreen_03();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    // Close-ups 1 to 3 at once; the lantern's is left as it is.
    void CloseAllZooms() override;
    bool MakeHintSteps() override;

    // --- Story end actions. ---
    void OnArrivalFinished(hxWidgetEvent* event);
    void OnRosePlaced(hxWidgetEvent* event);
    void OnNailPulled(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnHandlePressed(hxWidget* clicked);
    void OnOilOnRust(hxWidget* clicked);
    void OnLamp(hxWidget* clicked);
    void OnHandleTaken(hxWidget* clicked);
    void OnLockedStand(hxWidget* clicked);
    void OnFeruleOnStand(hxWidget* clicked);
    void OnScrewdriverOnStand(hxWidget* clicked);
    void OnGasJetOnCorn(hxWidget* clicked);
    void OnGateLock(hxWidget* clicked);
    void OnGasJetOnChain(hxWidget* clicked);
    void OnHalfRose(hxWidget* clicked);
    void OnBox(hxWidget* clicked);
    void OnButtonOnBox(hxWidget* clicked);
    void OnNameplate(hxWidget* clicked);
    void OnPullNails(hxWidget* clicked);
    void OnFan(hxWidget* clicked);
    void OnMillDoor(hxWidget* clicked);
    void OnFanOnMill(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bZ1GasJetUsed = false;
    bool m_bZ2GasJetUsed = false;
    int m_iClawHammerUsed = 0;  // nails pulled, 0..2
    bool m_bLampClicked = false;
    bool m_bCatchTaken = false;
    bool m_bOilUsed = false;
    bool m_bPinUsed = false;
    bool m_bButtonTaken = false;
    bool m_bChiselTaken = false;
    bool m_bHalfRose1Used = false;
    bool m_bHalfRose2Used = false;
    bool m_bZ1DoorOpened = false;
    bool m_bElephantButtonUsed = false;
    bool m_bOpenCoverClicked = false;
    bool m_bZ3MillUsed = false;
    bool m_bFeruleTaken = false;
    bool m_bZ3OpenDoorPlayed = false;
    bool m_bAniVantrelPlayed = false;

protected:
    // Both half roses on the gate: it opens when the later one's animation
    // ends.
    bool MoveSolves() const override;
    void OnEntered() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    // The park's ambience waits for the arrival.
    bool AmbienceAllowed() const override { return m_iCurState >= 1; }

    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // The first open step of close-up k (1 to 3) as the hint and the work
    // query see it: the widget the hint points at ("" for none) and the
    // widget a drag ends on; null when nothing is left to do there.
    const char* CloseUpStep(int k, const char** drag = nullptr) const;
    // The ways the hint offers, in its order: the suitcase, the gate, the
    // fruit-scales street, the watermill.
    bool HintNeighbours();
    bool IsNailPullPlaying() const;
};
