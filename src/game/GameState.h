#pragma once

// The numbered states of the game and the tables over them: state names,
// scene ids (the "-screen" start and the travel dialog) and the map's scene
// numbers.

#include <string>
#include <string_view>

// 0 to 45 and 47; 46 is unused.
using TGameState = int;

inline constexpr TGameState STATE_NONE = 0;
inline constexpr TGameState STATE_INIT = 1;
inline constexpr TGameState STATE_OAKMERE_LOGO = 2;
inline constexpr TGameState STATE_LANTERNFOLD_LOGO = 3;
inline constexpr TGameState STATE_MAIN_MENU = 4;
inline constexpr TGameState STATE_LF_TO_MM = 5;
inline constexpr TGameState STATE_TRAILER1 = 6;
inline constexpr TGameState STATE_TRAILER2 = 7;
inline constexpr TGameState STATE_TRAILER3 = 8;
inline constexpr TGameState STATE_SCREEN_01 = 9;
inline constexpr TGameState STATE_SCREEN_02 = 12;
inline constexpr TGameState STATE_SCREEN_24 = 45;
inline constexpr TGameState STATE_EXIT = 47;

inline constexpr int kFirstSceneState = STATE_SCREEN_01;
inline constexpr int kLastSceneState = STATE_SCREEN_24;
inline constexpr int kSceneCount = kLastSceneState - kFirstSceneState + 1;  // 37

inline constexpr bool IsSceneState(TGameState state)
{
    return state >= kFirstSceneState && state <= kLastSceneState;
}

// "STATE_..." for 0 to 45 and 47, "" for any other number.
std::string_view GetStateName(TGameState state);
// The state of a scene id, 0 for an id that names no scene.
TGameState GetStateOfSceneId(int sceneId);
// The scene id of a scene state, 0 for any other state.
int GetSceneIdOfState(TGameState state);
// The map's scene number of a state (1 for every non-map state).
int GetMapSceneOfState(TGameState state);
// The scene name of a scene state, its class name without the "T"
// ("Screen_01P1" for state 10); "" for any other state.
std::string GetSceneNameOfState(TGameState state);
// The state of a scene name, exact in letter case; 0 for any other name.
TGameState GetStateOfSceneName(std::string_view name);
