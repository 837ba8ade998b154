#pragma once

// Scene 7, the watchmaker's workshop, behind the door of scene 6. Close-up 1
// is the bed: the wrench on it, the sheet thrown back, the straps cut with
// the sharp sword, the mattress, the spring under it and the note. Close-up
// 4 is the window: the claw hammer pulls the nail of the blind (the casket
// behind it), the windowsill handle fits the winch and turns it, and the
// first closing after the turn lowers the parrot cage, close-up 2: the
// corkscrew, the cage door the parrot pendant opens, the cracker the parrot
// takes for its crystal heart. Close-up 3 has no zone; only a save that left
// it open shows it. The owl on the cabinet shows how far the clock-hands
// lock (the scene's sub-screen) has come.
//
// The watchmaker's story: he takes the chronometer, asks for his blueprint
// and the time-stop mineral, sends the player through four hidden-object
// pictures laid over the room, one after each of his repair trailers, and
// hands the chronometer back upgraded. Its stages live in m_iCurState: 1,
// 3, 5 and 7 a picture running, 2, 4 and 6 the repair between two pictures,
// 8 the pictures done, 9 the chronometer handed back. A trailer's playing
// flag is set when it starts and its played flag when its end step has
// run; one left half-played by leaving the room starts again on return.
//
// Its tables and handlers are in Screen_07.cpp, in the order a player meets
// them. Main thread.

#include <array>
#include <optional>
#include <vector>

#include "scenes/Scene.h"

class TScreen_07 : public TScene {
public:
    static constexpr TSceneInfo kInfo{
        .state = 19,
        .sourceFile = "Screen_07.cpp",
        .kind = TSceneKind::Main,
        // The cage's and the watchmaker's loops start before the load (its
        // saved states win); the room's other loops after it.
        .steps = TEnterSteps::LoopsBeforeLoad,
        .element = "Screen_07State",
        .innerElement = "Screen_07State",
        .layout = "screen\\screen_07\\layout.xml",
        .fallback = 17,
        .ambience = 3,
        // The music changes only when a trailer starts.
        .music = 0,
        .task = nullptr,
        .lastStage = 9,
    };
    static constexpr int kTrailers = 11;

    TScreen_07();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    bool MakeHintSteps() override;
    // The running picture's objects are all found: the pictures are hidden
    // and the next repair trailer plays.
    void FinishHiddenObjectMode() override;

    // --- The upgrade story. ---
    // Trailer n from its start, the HUD sliding out.
    void PlayDialogue(int n);
    // The end action of every trailer: each started and not finished one
    // gets its played flag and its end step, in index order.
    void OnTrailerFinished(hxWidgetEvent* event);
    void StartPicture1() { StartPicture(1); }
    void StartPicture2() { StartPicture(2); }
    void StartPicture3() { StartPicture(3); }
    void StartPicture4() { StartPicture(4); }
    void CollectReachableScenes(std::vector<int>& sceneIds) override;

    // --- End actions. ---
    void OnNoteFound(hxWidgetEvent* event);
    void OnCrackerGiven(hxWidgetEvent* event);
    void OnHandleTurned(hxWidgetEvent* event);
    // The newest open task in the new-task banner.
    void OnNewestTask(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnLock(hxWidget* clicked);
    void OnSheet(hxWidget* clicked);
    void OnNoteZone(hxWidget* clicked);
    void OnSword(hxWidget* clicked);
    void OnCageDoor(hxWidget* clicked);
    void OnPendant(hxWidget* clicked);
    void OnParrot(hxWidget* clicked);
    void OnCracker(hxWidget* clicked);
    void OnCage(hxWidget* clicked);
    void OnNail(hxWidget* clicked);
    void OnHammer(hxWidget* clicked);
    void OnHandle(hxWidget* clicked);
    void OnFitHandle(hxWidget* clicked);
    // The watchmaker's rows and the chronometer's hand-back: the upgrade
    // story's.
    void OnWatchmaker(hxWidget* clicked);
    void OnHandBack(hxWidget* clicked);

    // Members, each its save attribute; the zoom flags are the base's.
    bool m_bTrailerPlayed[kTrailers] = {};
    bool m_bClawHammerUsed = false;
    bool m_bCrackerUsed = false;
    bool m_bZ1ClickClicked = false;
    bool m_bSharpSwordUsed = false;
    bool m_bMattressTaken = false;
    bool m_bNoteBigTaken = false;
    bool m_bZ1ClickNoteClicked = false;
    bool m_bSpringTaken = false;
    bool m_bAdjustableWrenchTaken = false;  // either wrench
    bool m_bNoteUsed = false;               // saved; no step sets it
    bool m_bCasketTaken = false;
    bool m_bZ4HandleClicked = false;
    bool m_bWindowsillHandleUsed = false;
    bool m_bCageGoDownPlayed = false;
    bool m_bParrotPendantUsed = false;
    bool m_bCorkscrewTaken = false;
    bool m_bCrystalTaken = false;
    bool m_bTrailerPlaying[kTrailers] = {};

protected:
    void AddEnterRecords() override;
    void OnEntered() override;
    void OnEnterEnd() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void OnZoomChanged(int k, bool open) override;

    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenSubScreens(std::vector<TGameState>& states) override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    // Picture n (1..4) laid over the room and its search started.
    void StartPicture(int n);
    // Trailer i's end step, after its flag and the refresh.
    void TrailerEndStep(int i);
    // A hidden-object picture is running (stages 1, 3, 5, 7).
    bool IsPictureRunning() const;
    // Scene 6's talk is over: the watchmaker is in his workshop.
    static bool IsWatchmakerHome();
    // What the main view's hint sees left in close-ups 1, 2 and 4.
    bool HasWorkInZoom1() const;
    bool HasWorkInZoom2() const;
    bool HasWorkInZoom4() const;
    // Close-up 4 is shown: its closing may lower the cage (the enter
    // sequence's closing of a close-up not shown does not).
    bool m_bZoom4Shown = false;
};
