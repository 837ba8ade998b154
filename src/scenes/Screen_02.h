#pragma once

// Scene 2, the clock-shop street in front of the watchmaker's shop: the
// street's cut-scene on the first visit and its follow-ups; the echo search
// that frees the doves and opens the flower pots; four close-ups (the shop
// door with its pin and keyhole, the six thorny flowers with the shop key,
// the bellows and the street map, the small locked door with its lock, the
// cobweb and the letter that starts the second cut-scene, the casket and
// the oil place); the shop door opened with the key leads to the
// watchmaker's house.
//
// Its tables and handlers are in Screen_02.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenes/Scene.h"

class TScreen_02 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 12,
        .sourceFile = "Screen_02.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_02State",
        .innerElement = "Screen_02State",
        .layout = "screen\\screen_02\\layout.xml",
        .fallback = 9,
        .ambience = 11,
        .task = "Find all moving things that were not present on the location, so called echoes of the past. "
                "They are disturbing the normal flow of time.",
        .lastStage = 2,
    };

    TScreen_02();

    int GetChronoEffectMode() override { return m_iCurState == 0 ? 1 : 0; }

    // The flower a target's name stands for ("z2_F" and 1..6); none for any
    // other name.
    static std::optional<int> FlowerOf(std::string_view widget);

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void OnChronoClose(hxWidgetEvent* event) override;
    void UseChronometer(int channel) override;
    bool MakeHintSteps() override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- Story end actions. ---
    void OnTrailer1Finished(hxWidgetEvent* event);
    void OnTrailer2Finished(hxWidgetEvent* event);
    void OnMapAnimationFinished(hxWidgetEvent* event);
    void OnChronometerStoryFinished(hxWidgetEvent* event);
    void OnChronoEnergy(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnPin(hxWidget* clicked);
    void OnKeyOnDoor(hxWidget* clicked);
    void OnLockedDoor(hxWidget* clicked);
    void OnFlowerWithGlove(hxWidget* clicked);
    void OnChronometerOnZone(hxWidget* clicked);
    void OnFrozenZone(hxWidget* clicked);
    void OnSecretDoor(hxWidget* clicked);
    void OnHourHand(hxWidget* clicked);
    void OnLock(hxWidget* clicked);
    void OnLetter(hxWidget* clicked);
    void OnPanelClose(hxWidget* clicked);
    void OnWeb(hxWidget* clicked);
    void OnNote(hxWidget* clicked);
    void OnOilPlace(hxWidget* clicked);
    void OnOilcanIn(hxWidget* clicked);
    void OnValveIn(hxWidget* clicked);
    void OnValveTurned(hxWidget* clicked);
    void OnMap(hxWidget* clicked);

    // Members, each its save attribute.
    int m_iLeatherGloveUsed = 0;
    // A new game has it; a save without the attribute reads it false.
    bool m_bMapTaken = true;
    bool m_bTrailer1Played = false;
    bool m_bTrailer1Playing = false;  // started; never cleared
    bool m_bTrailer2Playing = false;  // started; never cleared
    bool m_bTrailer2Played = false;
    bool m_bFerrissHouseKeyUsed = false;
    bool m_bPinTaken = false;
    bool m_bFerrissKeyTaken = false;
    bool m_bBellowsTaken = false;
    bool m_bHourHandUsed = false;
    int m_iLockClicked = 0;
    bool m_bZ3DoorOpened = false;
    bool m_bLetterClicked = false;
    bool m_bDoorHandleTaken = false;
    bool m_bFeatherDusterUsed = false;
    bool m_bEmptyOilcanUsed = false;
    bool m_bOilOllTaken = false;
    bool m_bCasketButtonsTaken = false;
    bool m_bZ4NoteClicked = false;
    bool m_bNoteTaken = false;
    bool m_bValveClicked = false;
    bool m_bValveUsed = false;
    // The cut-scene's follow-ups: 0 none yet, 1 the map's tutorial step,
    // 2 the message.
    int m_iAfterTrailer1Shown = 0;

protected:
    void OnEntered() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void UpdateScene() override;
    bool AmbienceAllowed() const override { return m_bTrailer1Played; }

    void BeforeHint() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    void StartTrailer(size_t index, void (TScreen_02::*end)(hxWidgetEvent*));
    bool AreEchoesFound() const;
    // The first of echoes 1 to 4 not found; 0 when all are.
    int FirstMissingEcho() const;
    // Both the can and the valve are in the oil place.
    bool IsOilPlaceFull() const { return m_bEmptyOilcanUsed && m_bValveUsed; }
    // Work left in close-up k as the scene-level hint and the work query
    // see it.
    bool HasCloseUpWork(int k) const;
    // The neighbour of `state` has work (its work query, this scene
    // already walked); when so, the hint points at the exit.
    bool HintNeighbour(TGameState state);
};
