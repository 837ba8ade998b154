/*
 * Holds constant data only, which other code walks or looks up. Every text and id is a pointer to
 * a string literal, so it lives as long as the program and must not be freed. The array sizes are
 * written out by hand: a row too many fails to compile, but a row too few compiles and leaves a
 * zeroed row with null pointers at the end, so change the size together with the rows. Since the
 * texts serve as localisation keys, rewording one here also means changing its key in the table.
 */
#pragma once

// The fixed tables of the application's services: the tutorial steps, the
// composite items, the travel dialog's place names and the open tasks' texts.
// Texts are the English keys of the localisation table.

#include <array>

// The two optional fields mark absence differently: secondTarget is an empty string when there is
// none, textAfterBreak is a null pointer. Test the latter before reading it.
struct TTutorialStepRow {
    int showState;  // 0 = any state
    const char* target;
    const char* secondTarget;
    const char* text;
    // When set, the step's text is the localised `text`, the four
    // characters \n\n, and the localised `textAfterBreak`.
    const char* textAfterBreak;
};

// Rows are not sorted by showState, and a target does not identify a row:
// "GAMEMENU_R_HINTSKIP_button" appears once with state 10 and once with state 13. The butterfly
// row, index 11 from zero, is the one that sets textAfterBreak; its two parts are separate keys
// and are localised one by one before being joined.
inline constexpr std::array<TTutorialStepRow, 18> kTutorialStepRows{{
    {9, "Target_click_tutorial", "", "Select the Morvane. Nudge him to talk.", nullptr},
    {9, "Target_Hand", "", "This chronometer could unfreeze time. Take this gift of Morvane.", nullptr},
    {9, "GAMEMENU_L_SS_button", "Target_SA", "Touch the zone of time freeze with your chronometer.", nullptr},
    {9, "C_Target_item_4", "CHRONO_BODY",
     "You have to find things obviously frozen in the middle of the motion. Note that when you find one your "
     "chronometer charges.",
     nullptr},
    {9, "Target_zoom_1", "",
     "Your cursor will change into a magnifying glass when there's something you can zoom in on. Touch the lantern "
     "on station keeper house to take a closer look at it.",
     nullptr},
    {9, "z1_box_close", "",
     "You may interact with objects. Pick it up and store in your inventory to use it later. Note how your cursor "
     "changes.",
     nullptr},
    {9, "Target_use_key", "inventory_key",
     "To use a tool from your inventory - (1) take it, (2) move it to where you want to use it and (3) put it there.",
     nullptr},
    {9, "Target_h1", "", "Note the special sparkles. Touch the office for Hidden Object puzzle.", nullptr},
    {11, "h1_u_hammer", "h1_Target_u_hammer",
     "There is a list of items at the bottom of the screen. You must find everything on the list. Items indicated "
     "with yellow need additional effort to find. Touch the hammer and break the piggy bank.",
     nullptr},
    {11, "h1_i_coin", "", "Now you can collect the item. Touch the coin to pick it up.", nullptr},
    {11, "h1_P11", "",
     "Some interactions are more complex. To open a puzzle-box you'd have to find all puzzles. Touch the puzzle.",
     nullptr},
    {9, "a_bfly_01_b", "", "Find in every scene", "Each scene contains a hidden butterfly. Find them all."},
    {10, "GAMEMENU_R_HINTSKIP_button", "",
     "Mini-Games are puzzles you have to solve in order to move forward in the game. If it is too hard to solve a "
     "mini game for you, you can wait for the Skip button to charge up and skip it.",
     nullptr},
    {13, "GAMEMENU_R_HINTSKIP_button", "",
     "If you get stuck or don't know what to do next take advantage of HINT it will show you what to do next. But "
     "it'll need some time to charge again.",
     nullptr},
    {12, "GAMEMENU_L_MAP_button", "", "Use map to fast travel between locations.", nullptr},
    {13, "GAMEMENU_lock_closed", "",
     "Touch the bottom of the screen to open the inventory. If you want the panel to stay on-screen, close the lock.",
     nullptr},
    {0, "inventory_box", "",
     "You've found a complex item - note the plus sign on it. To get a closer look - touch it in your inventory.",
     nullptr},
    {0, "complex_zone1_click", "",
     "Sometimes you can apply inventory items to plus items or interact with them. Touch the box.", nullptr},
}};

// The name cannot be derived from the id, which is why both are stored: "inventory_plate" is shown
// as "Chronometer Shard" and "inventory_train" as "Machinist".
struct TComplexItemRow {
    const char* inventoryId;
    const char* nameKey;  // section "inventory"
};

// Ids must be kept letter for letter, including the mix of underscore and hyphen in
// "inventory_broken_gas-jet". "inventory_box" is also a target in kTutorialStepRows, so renaming
// it means changing both tables.
inline constexpr std::array<TComplexItemRow, 9> kComplexItemRows{{
    {"inventory_torn_bellows", "Bellows"},
    {"inventory_broken_sign", "Broken Sign"},
    {"inventory_plate", "Chronometer Shard"},
    {"inventory_bottle", "Wine"},
    {"inventory_box", "Lock Mechanism"},
    {"inventory_casket", "Needle & Thread"},
    {"inventory_broken_gas-jet", "Gas Jet"},
    {"inventory_gun_cartridge", "Armed Clip"},
    {"inventory_train", "Machinist"},
}};

struct TPlaceNameRow {
    int sceneId;  // a main scene's id
    const char* name;
};

// The ids run from 101 to 112 without a gap, so a row's index is its id less 101: 105, "City
// Square", is at index 4. Keep that order when adding a place. An id outside the range has no name
// here.
inline constexpr std::array<TPlaceNameRow, 12> kPlaceNameRows{{
    {101, "Train Station"},
    {102, "City Street"},
    {103, "River Walkway"},
    {104, "Main Square"},
    {105, "City Square"},
    {106, "Ferris's House"},
    {107, "Ferris's Workshop"},
    {108, "Watermill"},
    {109, "Watermill Backyard"},
    {110, "Cellar"},
    {111, "Park"},
    {112, "Mine"},
}};

// The open tasks in the order they are tested; their conditions are code
// (GameAppItems.cpp), one per row.
inline constexpr std::array<const char*, 10> kOpenTaskTexts{{
    "Find Teodor.",
    "Unlock the town gates.",
    "Save Ferris from falling onto the sword.",
    "Follow the thief's accomplice.",
    "Find a way to reverse time.",
    "Save Teodor from the exploding barrel.",
    "Help Ferris upgrade the Chronometer.",
    "Repair Teodor's Chronometer.",
    "Investigate the old mill.",
    "Follow Vantrels.",
}};

inline constexpr const char* kTimeFrozenText = "Time is frozen there and everything stopped motionless.";
// The doubled backslashes are escapes; the string itself holds single ones, as in
// screen\dlg_teleport\layout.xml.
inline constexpr const char* kTeleportLayout = "screen\\dlg_teleport\\layout.xml";
