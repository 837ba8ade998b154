#pragma once

// The lost-and-found office behind scene 1: two hidden-object searches on
// one picture. In the first, eleven of the twelve objects each free a
// picture piece; the pieces go into a puzzle box, whose opening frees the
// twelfth object, a part of the gate's lock. Its reward shown, the lamp
// burns out and the screen returns to the platform. A light bulb fitted
// into the lamp starts the second search, whose reward is the leather
// glove.
//
// Its tables and handlers are in Screen_01H1.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_01H1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 11,
        .sourceFile = "Screen_01H1.cpp",
        .kind = TSceneKind::HiddenObject,
        .steps = TEnterSteps::LoopsBeforeLoad,
        .element = "Screen_01H1State",
        .innerElement = "Screen_01H1State",
        .layout = "screen\\screen_01_h1\\layout.xml",
        .parent = 9,
        .fallback = 9,
        .ambience = 1,
        .music = 18,
        .lastStage = 4,
    };
    // Bit p (1..11) of the two piece words; bit 0 is always set, so a word
    // of kAllPieces holds all eleven.
    static constexpr int kPieces = 11;
    static constexpr int kAllPieces = 4095;

    TScreen_01H1();

    // --- The searches. ---
    void SetUpFirstSearch();
    void SetUpSecondSearch();
    // The base's refresh, then the lamp, the pieces and the box.
    void RefreshSearchWidgets() { RefreshSceneWidgets(); }

    // --- The base's slots with the screen's own rules. ---
    void OnClick(hxWidgetEvent* event) override;
    void UsableItemApplied(t_usable_object record) override;
    void FinishHiddenObjectMode() override;
    bool MakeHintSteps() override;
    void GoBack() override;
    void DebugKeyAction() override;
    void ReadState(TiXmlElement* outer, bool flagsOnly) override;

    // --- The pieces and the box. ---
    void OnPieceAnimationFinished(hxWidgetEvent* event);
    void OpenPuzzleBox();

    // --- The way back. ---
    void GoToScene01(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnBack(hxWidget* clicked);
    void OnBulbInLamp(hxWidget* clicked);
    void OnPiece(hxWidget* clicked);
    void OnBird(hxWidget* clicked);
    void OnNumber2(hxWidget* clicked);

    // Members, each its save attribute.
    bool m_bOnceVisited = false;
    int m_iHO1Flags = 1;
    int m_iHO1PFlags = 1;
    bool m_bBirdClicked = false;
    bool m_bHammerUsed = false;
    bool m_bN2Clicked = false;
    bool m_bGlassesUsed = false;
    bool m_bBrushUsed = false;

protected:
    // The last piece flies into the box: it opens when the piece lands.
    bool MoveSolves() const override;
    void OnEntered() override;
    void OnEnterEnd() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    // Each search's reward closed: its end goes on to the return.
    void OnFoundBoxClosed(int reward) override;
    void AfterLoad() override;
    bool HasOwnWork() override;

private:
    // Leaving while the reward window shows would cut its end off and leave
    // the window marked open: the ways out wait for its button.
    bool IsRewardShown() const;
    void LeaveToPlatform(bool force);
    // Bits 0..11 of the piece words, bit 0 set: what a save may not spoil.
    void KeepPieceBits();
    // Accessible, its dependency gone, and the list told.
    void FreeObject(const char* widget);
    // The first piece found and not yet in the box; none when there is none.
    std::optional<int> FirstLoosePiece() const;
};
