#pragma once

// Scene 5, the frozen explosion: a street stopped in the moment a barrel
// blew up, Teodor caught in the blast inside a time bubble. The stages:
// 0 frozen, 1 echo search (channel 0), 2 echoes found and Teodor caught,
// waiting for the watchmaker, 3 reverse-time game (channel 1), 4 the shield
// to move and the time to release, 5 released: the chronometer part, zoom 2
// and the five shards remain, and the fifth shard's repair returns the
// player to scene 4. Zoom 1 holds a wheel the screwdriver unscrews (the
// valve behind it; taking it shows the shield); zoom 2 the broken
// chronometer with the igniter and the socket for the shards.
//
// Its tables and handlers are in Screen_05.cpp, in the order a player
// meets them. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "scenes/Scene.h"

class TScreen_05 : public TScene {
public:
    static constexpr const char* kEchoTask =
        "Find all moving things that were not present on the location, so called echoes of the past. "
        "They are disturbing the normal flow of time.";
    static constexpr const char* kReverseTask =
        "To reverse time back click on moving things to reverse their transformation.";
    static constexpr TSceneInfo kInfo{
        .state = 16,
        .sourceFile = "Screen_05.cpp",
        .kind = TSceneKind::Main,
        .steps = TEnterSteps::LoopsAfterLoad,
        .element = "Screen_05State",
        .innerElement = "Screen_05State",
        .layout = "screen\\screen_05\\layout.xml",
        .fallback = 15,
        .ambience = 1,
        .music = 22,
        .task = kEchoTask,
        .lastStage = 5,
    };
    static constexpr int kTrailers = 4;
    static constexpr int kShards = 5;

    TScreen_05();

    // --- The base's slots with the scene's own rules. ---
    void PickableTaken(hxWidget* widget, t_pickable_object record) override;
    void OnChronoClose(hxWidgetEvent* event) override;
    void UseChronometer(int channel) override;
    bool MakeHintSteps() override;
    void CollectReachableScenes(std::vector<int>& sceneIds) override;
    bool IsSubScreen() override { return m_iCurState == 1 || m_iCurState == 3; }
    void GoBack() override;
    int GetChronoEffectMode() override;

    // --- The stage machine. ---
    void StartEchoSearch();
    void StartReverseTime();
    void PlayTrailer(int n);
    void OnTrailerFinished(hxWidgetEvent* event);
    void OnChannelComplete(hxWidgetEvent* event);
    void OnUseCFinished(hxWidgetEvent* event);
    void OnUseRCFinished(hxWidgetEvent* event);
    void OnShieldFinished(hxWidgetEvent* event);
    void OnUse2CFinished(hxWidgetEvent* event);
    void OnCh3Finished(hxWidgetEvent* event);
    void OnFerrisArrived(hxWidgetEvent* event);
    void OnShardPlaced(hxWidgetEvent* event);
    void OnChronometerRepaired(hxWidgetEvent* event);
    // A shard's animation restored from a save: its message, then what a
    // placed shard's end does.
    void OnZoneShrunk1(hxWidgetEvent* event);
    void OnZoneShrunk2(hxWidgetEvent* event);

    // --- The click table's handlers. ---
    void OnZone2Entry(hxWidget* clicked);
    void OnWheel(hxWidget* clicked);
    void OnScrewdriverOnWheel(hxWidget* clicked);
    void OnShardOnSocket(hxWidget* clicked);
    void OnFrozenZone(hxWidget* clicked);
    void OnChronometerOnZone(hxWidget* clicked);
    void OnChronometerOnTeodor(hxWidget* clicked);
    void OnReleaseZone(hxWidget* clicked);
    void OnChronometerOnRelease(hxWidget* clicked);
    void OnShield(hxWidget* clicked);

    // Members, each its save attribute. The trailers' start and end flags
    // are saved one attribute each ("m_bTrailerPlaying0" ...).
    bool m_bScrewDriverUsed = false;
    bool m_bTrailerPlaying0 = false;
    bool m_bTrailerPlaying1 = false;
    bool m_bTrailerPlaying2 = false;
    bool m_bTrailerPlaying3 = false;
    bool m_bTrailerPlayed0 = false;
    bool m_bTrailerPlayed1 = false;
    bool m_bTrailerPlayed2 = false;
    bool m_bTrailerPlayed3 = false;
    bool m_bChronoBrought = false;  // set by scene 4's way in; not saved
    bool m_bShieldClicked = false;
    int m_iChronometerShardUsed = 0;
    bool m_bOnceVisited = false;
    bool m_bPartChronometerTaken = false;
    bool m_bLeatherGloveTaken = false;  // the valve taken (the save's name)
    bool m_bFerrisPlayed = false;
    bool m_bIgniterTaken = false;

    bool& TrailerPlaying(int n);
    bool& TrailerPlayed(int n);

protected:
    void AddEnterRecords() override;
    void OnEnterEnd() override;
    void RefreshScene() override;
    void OnFadeIn() override;
    void OnZoomChanged(int k, bool open) override;

    std::optional<bool> HintInZoom(int k) override;
    std::optional<bool> HintInScene() override;
    bool HasOwnWork() override;
    void OpenNeighbours(std::vector<TGameState>& states) override;

private:
    void Drop();
    void StartChannel(int index);
    bool HasShard() const;
    bool ChannelComplete(int index) const;
    // The first of items 1 to 4 of the open channel not found; 0 when all are.
    int FirstMissingItem() const;
    bool WatchmakerWaiting() const;
    void StartFerris();
};
