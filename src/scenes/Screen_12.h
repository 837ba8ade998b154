#pragma once

// Scene 12, the bomb maker's place behind the shop: an armed man on guard
// whom a stone from the wall knocks out (trailer 2) and close-up 1
// handcuffs; the frozen villain freed by the chronometer (trailer 3), who
// then tells the drawer's code; close-up 2, the mine cart with its wheel,
// the canine that fixes it and the door behind it with the fifth shard;
// close-up 3, the table with the coded drawer and the dynamite; close-up
// 4, the stone the dynamite blows open and the canine behind it. Trailer 1
// on the first arrival, trailer 4 on leaving with close-up 3 emptied.
//
// Its tables and handlers are in Screen_12.cpp, in the order a player
// meets them. Main thread.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/GameClock.h"
#include "scenes/Scene.h"

class TScreen_12 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 28,
        .sourceFile = "Screen_12.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_12State",
        .innerElement = "Screen_12State",
        .layout = "screen\\screen_12\\layout.xml",
        .fallback = 27,
        .ambience = 6,
        .lastStage = 1,
        .ownStageCheck = true,
    };
    static constexpr int kWheels = 4;

    TScreen_12();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void UsableItemApplied(t_usable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;
    void UseChronometer(int channel) override;
    void OnChronoClose(hxWidgetEvent* event) override;

    // The digit wheel i (0..3) of the drawer's lock shows, 1..9, from the
    // position it has rolled to.
    int GetCodeDigit(int wheel) const;
    // The wheels show the code the villain tells.
    bool ShowsCode() const;
    // The wheels roll to the code: they show it once they stand.
    bool TargetsShowCode() const;

    // --- Trailer and animation ends. ---
    void OnArrivalTrailerEnd(hxWidgetEvent* event);
    void OnStoneTrailerEnd(hxWidgetEvent* event);
    void OnRewindTrailerEnd(hxWidgetEvent* event);
    void OnLeaveTrailerEnd(hxWidgetEvent* event);
    void OnCh1End(hxWidgetEvent* event);
    void OnTimeBubbleEnd(hxWidgetEvent* event);
    void OnGuardClickEnd(hxWidgetEvent* event);
    void OnHandcuffsEnd(hxWidgetEvent* event);
    // All three echoes of close-up 4's time bubble found.
    void OnEchoesFound(hxWidgetEvent* event);
    // Close-up 3: the drawer opened by the second box, a stick gathered,
    // the bundle gathered or the rope taken, the bundle tied, a wire
    // connected.
    void OnBoxOpened(hxWidgetEvent* event);
    void OnStickEnd(hxWidgetEvent* event);
    void OnBundleOrRopeEnd(hxWidgetEvent* event);
    void OnBundleTiedEnd(hxWidgetEvent* event);
    void OnWireEnd(hxWidgetEvent* event);
    // Close-up 4: the dynamite placed at the stone.
    void OnDynamitePlacedEnd(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnBack(hxWidget* clicked);
    void OnGuardBody(hxWidget* clicked);
    void OnGuardHand(hxWidget* clicked);
    void OnDoor(hxWidget* clicked);
    void OnWheel(hxWidget* clicked);
    void OnCanine(hxWidget* clicked);
    void OnCart(hxWidget* clicked);
    void OnStone(hxWidget* clicked);
    void OnThrowAtNothing(hxWidget* clicked);
    void OnThrow(hxWidget* clicked);
    void OnFrozenZone(hxWidget* clicked);
    void OnChronometer(hxWidget* clicked);
    void OnVillain(hxWidget* clicked);
    void OnTableInfo(hxWidget* clicked);
    void OnLooseSticks(hxWidget* clicked);
    void OnSmallBox(hxWidget* clicked);
    void OnStick(hxWidget* clicked);
    void OnLockedDrawer(hxWidget* clicked);
    void OnSecondBox(hxWidget* clicked);
    void OnCodeWheel(hxWidget* clicked);
    void OnInBox(hxWidget* clicked);
    void OnNote(hxWidget* clicked);
    void OnRightWire(hxWidget* clicked);
    void OnLeftWire(hxWidget* clicked);
    void OnDetonatorWire(hxWidget* clicked);
    void OnStoneBareHanded(hxWidget* clicked);
    void OnPlaceDynamite(hxWidget* clicked);
    void OnFire(hxWidget* clicked);
    void OnBubbleBareHanded(hxWidget* clicked);
    void OnSearch(hxWidget* clicked);
    void OnToothBareHanded(hxWidget* clicked);
    void OnHammer(hxWidget* clicked);
    void OnTooth(hxWidget* clicked);

    // The drawer's code wheels (not saved: their targets are the members
    // m_fZ3Code0..3, which the wheels roll to).
    std::array<hxSpring, kWheels> m_Wheels;

    // Members, each its save attribute (the wheels' targets under
    // "m_iZ3Code0".."m_iZ3Code3", positions in digit steps).
    bool m_bCartGoAwayPlayed = false;
    bool m_bZ2OpenDoorClicked = false;
    bool m_bCanineUsed = false;
    bool m_bZ2ChronometerTaken = false;
    int m_iZ1ClickCnt = 0;  // 0..3; 3 once the handcuffs are offered
    bool m_bHandcuffsUsed = false;
    int m_iZ3Dynamite = 0;  // sticks gathered: bits 2, 4, 8
    float m_fZ3Code0 = 2.0f;
    float m_fZ3Code1 = 8.0f;
    float m_fZ3Code2 = 5.0f;
    float m_fZ3Code3 = 4.0f;
    bool m_bWireRClicked = false;
    bool m_bZ3BoxBClicked = false;
    bool m_bZ3OpenBoxPlayed = false;
    int m_iZ3BoxClicked = 0;
    bool m_bZ3ChronometerTaken = false;
    bool m_bZ3InvDynamiteTaken = false;
    bool m_bWireL2Clicked = false;
    bool m_bZ3Box2Clicked = false;
    bool m_bZ2UseClicked = false;
    bool m_bDynamiteUsed = false;
    bool m_bClawHammerUsed = false;
    bool m_bTrailer2Playing = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;
    bool m_bTrailer4Playing = false;
    bool m_bTrailer4Played = false;
    bool m_bSSUsed = false;
    bool m_bDynamiteClicked = false;
    bool m_bToothTaken = false;

protected:
    void OnEntered() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;
    void UpdateScene() override;
    void AfterLoad() override;
    void OnEnterEnd() override;
    // The last stick flies to the bundle, which is tied when it lands; the
    // last wheel turned onto the code rolls there and opens the drawer.
    bool MoveSolves() const override;

private:
    bool HasItem(const char* item) const;
    float& CodeTarget(int wheel);
    float CodeTarget(int wheel) const;
    // The digit a wheel shows at a position.
    static int DigitAt(double position);
    // Saved targets checked and taken over: the wheels stand on them.
    void TakeOverWheels();
    void RefreshWheels();
    // The drawer opens: by the code (with its sound) or the second box.
    void OpenDrawer(bool sound);
    // "Layer" 10 on the echo search's layout.
    void LayerEchoSearch();
    // Music 19, the trailer from its start with `end`, the bar away.
    void StartTrailer(size_t index, std::unique_ptr<ThxFunctorBase> end);
    // Music 1, the bar back at once, a refresh: every trailer's end.
    void TrailerEnded();
    void StartLeaving();
    // Work left in close-up k, as the hint's entries and the work query
    // see it.
    bool HasCloseUpWork(int k);
    bool EchoSearchOpen() const;

    // Trailer 4 runs or its leave fades out: the way back is taken.
    bool m_bLeaving = false;
    // The game time of the wheels' last update.
    double m_fClockMark = 0.0;
};
