/*
 * Translates a state number into its name, scene id, map scene number and scene name, and turns
 * scene ids and scene names back into states. The constant tables work by position: names are
 * indexed by the state itself, the two scene tables by the state minus the first scene state.
 * Lookups from a state check the range and read one entry, while the reverse lookups scan upward
 * and return the first match. Scene names are cut from the state names, so a change there alters
 * both directions.
 */
#include "game/GameState.h"

#include <array>

namespace {

// The empty entry fills slot 46 and keeps STATE_EXIT at index 47; without it the name would answer
// for 46.
constexpr std::array<std::string_view, 48> kStateNames = {
    "STATE_NONE", "STATE_INIT", "STATE_OAKMERE_LOGO", "STATE_LANTERNFOLD_LOGO", "STATE_MAIN_MENU",
    "STATE_LF_TO_MM", "STATE_TRAILER1", "STATE_TRAILER2", "STATE_TRAILER3", "STATE_SCREEN_01",
    "STATE_SCREEN_01P1", "STATE_SCREEN_01H1", "STATE_SCREEN_02", "STATE_SCREEN_03", "STATE_SCREEN_03P1",
    "STATE_SCREEN_04", "STATE_SCREEN_05", "STATE_SCREEN_06", "STATE_SCREEN_06P1", "STATE_SCREEN_07",
    "STATE_SCREEN_07P1", "STATE_SCREEN_08", "STATE_SCREEN_08P1", "STATE_SCREEN_09", "STATE_SCREEN_09P1",
    "STATE_SCREEN_10", "STATE_SCREEN_10P1", "STATE_SCREEN_11", "STATE_SCREEN_12", "STATE_SCREEN_13",
    "STATE_SCREEN_130", "STATE_SCREEN_14", "STATE_SCREEN_15", "STATE_SCREEN_15P1", "STATE_SCREEN_16",
    "STATE_SCREEN_16H1", "STATE_SCREEN_16P1", "STATE_SCREEN_16P2", "STATE_SCREEN_17", "STATE_SCREEN_18",
    "STATE_SCREEN_19", "STATE_SCREEN_20", "STATE_SCREEN_21", "STATE_SCREEN_22", "STATE_SCREEN_23",
    "STATE_SCREEN_24", "", "STATE_EXIT",
};

// Scene id of each scene state, indexed by state - 9.
constexpr std::array<int, kSceneCount> kSceneIds = {
    101, 1011, 1012, 102, 103, 1031, 104, 105, 106, 1061,   // states 9-18
    107, 1071, 108, 1081, 109, 1091, 110, 1101, 111, 112,   // states 19-28
    113, 1130, 114, 115, 1151, 116, 1161, 1162, 1163, 117,  // states 29-38
    118, 119, 120, 121, 122, 123, 124,                      // states 39-45
};

// Map scene number of each scene state, indexed by state - 9.
constexpr std::array<int, kSceneCount> kMapScenes = {
    1, 1, 1, 2, 3, 3, 4, 5, 6, 6,          // states 9-18
    7, 7, 8, 8, 9, 9, 10, 10, 11, 12,      // states 19-28
    13, 130, 14, 15, 15, 16, 16, 16, 16, 17,  // states 29-38
    18, 19, 20, 21, 22, 23, 24,            // states 39-45
};

} // namespace

std::string_view GetStateName(TGameState state)
{
    // The test is made on the signed value, because the cast would turn a negative state into a
    // huge index.
    if (state < 0 || state >= static_cast<int>(kStateNames.size()))
        return {};
    return kStateNames[static_cast<size_t>(state)];
}

TGameState GetStateOfSceneId(int sceneId)
{
    for (size_t i = 0; i < kSceneIds.size(); ++i) {
        // Id 102 is found at index 3 and gives 9 + 3 = 12, which is STATE_SCREEN_02.
        if (kSceneIds[i] == sceneId)
            return kFirstSceneState + static_cast<int>(i);
    }
    return STATE_NONE;
}

int GetSceneIdOfState(TGameState state)
{
    return IsSceneState(state) ? kSceneIds[static_cast<size_t>(state - kFirstSceneState)] : 0;
}

int GetMapSceneOfState(TGameState state)
{
    return IsSceneState(state) ? kMapScenes[static_cast<size_t>(state - kFirstSceneState)] : 1;
}

std::string GetSceneNameOfState(TGameState state)
{
    if (!IsSceneState(state))
        return {};
    // "STATE_SCREEN_01P1" -> "Screen_01P1".
    constexpr std::string_view kPrefix = "STATE_SCREEN_";
    // substr throws when its start lies past the end, so the scene check must come first:
    // "STATE_INIT" is shorter than the 13-character prefix.
    return "Screen_" + std::string(GetStateName(state).substr(kPrefix.size()));
}

TGameState GetStateOfSceneName(std::string_view name)
{
    for (TGameState state = kFirstSceneState; state <= kLastSceneState; ++state) {
        if (GetSceneNameOfState(state) == name)
            return state;
    }
    return STATE_NONE;
}
