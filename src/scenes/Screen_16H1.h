#pragma once

// The toys search behind scene 16: twelve toys, each broken into two
// halves hidden in the picture. A half clicked and then its other half join
// into the whole toy, which becomes a findable object of the list. Once all
// twelve are found the search is over; the only way out leads back to
// scene 16.
//
// Its tables and handlers are in Screen_16H1.cpp. Main thread.

#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_16H1 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 35,
        .sourceFile = "Screen_16H1.cpp",
        .kind = TSceneKind::HiddenObject,
        // The tester gets the tutorial only; the loops' place does not show.
        .steps = TEnterSteps::LoopsBeforeLoad,
        .element = "Screen_16H1State",
        .innerElement = "Screen_16H1State",
        .layout = "screen\\screen_16_h1\\layout.xml",
        .parent = 34,
        .fallback = 27,
        .ambience = 1,
        .music = 18,
        .lastStage = 1,
    };
    static constexpr int kToys = 12;

    TScreen_16H1();

    // The base's refresh, then the highlight of the selected half.
    void RefreshHalves() { RefreshSceneWidgets(); }
    // The half clicked first ("h1_i_train_01"); empty when none.
    const std::string& SelectedHalf() const { return m_sSelectedHalf; }

    // --- The base's slots with the screen's own rules. ---
    void FinishHiddenObjectMode() override;
    bool MakeHintSteps() override;
    void GoBack() override;

    // --- The way back. ---
    void ReturnToScene16(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnBack(hxWidget* clicked);
    void OnHalf(hxWidget* clicked);

protected:
    void AddEnterRecords() override;
    void OnEntered() override;
    void OnEnterEnd() override;
    void RefreshScene() override;
    void AfterLoad() override;
    bool HasOwnWork() override;

private:
    void LeaveToScene16();

    // Not saved: it lasts while the program runs.
    std::string m_sSelectedHalf;
};
