#pragma once

// Scene 9, the riverside: the arrival cut-scene on the first visit; close-up
// 1 (a weed cut twice with the dagger over an old necklace, a cover over a
// gas outlet, a tube for the outlet, the empty flask filled there, a ball
// bearing whose seven scattered balls go back in); close-up 2 (the book
// lock the sun opens, the empty flask inside); the net cut-scene, after
// which the dagger frees the player; the way to the cylinder puzzle.
//
// Its tables and handlers are in Screen_09.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_09 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 23,
        .sourceFile = "Screen_09.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_09State",
        .innerElement = "Screen_09State",
        .layout = "screen\\screen_09\\layout.xml",
        .fallback = 21,
        .ambience = 14,
        .lastStage = 1,
    };

    TScreen_09();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The cut-scenes' ends. ---
    void OnArrivalTrailerEnd(hxWidgetEvent* event);
    void OnNetTrailerEnd(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnSunOnLock(hxWidget* clicked);
    void OnDaggerOnWeed(hxWidget* clicked);
    void OnCover(hxWidget* clicked);
    void OnPickUp(hxWidget* clicked);
    void OnTubeOnOutlet(hxWidget* clicked);
    void OnFlaskOnOutlet(hxWidget* clicked);
    void OnBallOnBearing(hxWidget* clicked);
    void OnDaggerOnNet(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bSunUsed = false;
    bool m_bEmptyFlaskTaken = false;
    int m_iDaggerUsed = 0;          // cuts in the weed, 0..2
    bool m_bOldNecklaceTaken = false;
    bool m_bTubeUsed = false;
    bool m_bZ1AniOpenUsed = false;
    bool m_bEmptyFlaskUsed = false;
    bool m_bGasFlaskTaken = false;
    int m_iBallFlagsUsed = 0;       // bit n: ball n is in the bearing (n = 1..7)
    int m_iBallCntUsed = 0;         // balls in the bearing, 0..7
    bool m_bBearingBallsTaken = false;
    bool m_bTrailer2Playing = false;
    bool m_bTrailer2Played = false;
    bool m_bDaggerUsed = false;

    // Left for another scene after the arrival: the net is due when the
    // player is back (the way to the main menu, and so a save and Play,
    // keeps the moment as it was). A way on begun is as good as taken: a
    // save during its fade-out lands where it leads, and must find the net
    // due.
    void Leave() override;

protected:
    void OnWayOnBegins() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void AfterLoad() override;

    bool MakeHintSteps() override;
    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // Music, the cut-scene's sound, trailer `index` from its start, the bar
    // out.
    void StartCutScene(size_t index, std::unique_ptr<ThxFunctorBase> end);
    // Values a save may bring that the scene cannot take read as the
    // defaults; the ball count follows the ball bits.
    void CheckLoadedValues();
    bool NetReady() const { return m_bTrailer2Played && !m_bDaggerUsed; }
    void MarkNetDue();
    // Work left in close-up k, as the hint's way to it and the work query
    // see it.
    bool HasCloseUpWork(int k) const;
};
