// The built-in sound-effect table: its size, unique ids, the path rule of the
// later rows with the rows that keep their own paths, and a few spot rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "audio/SoundEffectTable.h"

namespace SoundEffectTableCases {

// Used to compare ids without regard to case. The lambda takes its argument as unsigned char
// because std::tolower is undefined for negative values other than EOF, which a plain char above
// 127 can become.
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Scans the table from the front and compares with case, so the first exact match wins and an
// unknown id gives null. The pointer refers to the row itself, so the rows behind
// SoundEffectRows() have to outlive the call.
const TSoundEffectRow* FindRow(std::string_view id)
{
    for (const TSoundEffectRow& row : SoundEffectRows())
        if (row.id == id)
            return &row;
    return nullptr;
}

TEST(SoundEffectTable, HoldsThreeHundredFourUniqueIds)
{
    // Holds the ids in lower case, so two ids that differ only in case, such as "SE_WIND" and
    // "SE_wind", would fall together and leave fewer than 304 entries.
    std::set<std::string> lowered;
    for (const TSoundEffectRow& row : SoundEffectRows()) {
        EXPECT_TRUE(row.id.starts_with("SE_")) << row.id;
        lowered.insert(Lower(row.id));
        EXPECT_GE(row.volume, 0.1f) << row.id;
        EXPECT_LE(row.volume, 1.0f) << row.id;
        EXPECT_TRUE(row.pauseGroup == 0 || row.pauseGroup == 2) << row.id;
    }
    EXPECT_EQ(SoundEffectRows().size(), 304u);
    EXPECT_EQ(lowered.size(), 304u);
}

// From "SE_intro1_sfx" (row 52) on, every path is "QVR2\" + id less "SE_" +
// ".ogg"; the rows before it keep paths of their own in four folders.
TEST(SoundEffectTable, LaterRowsFollowThePathRule)
{
    const auto rows = SoundEffectRows();
    // Indexes count from 0, so row 52 is rows[51]. This is an ASSERT because the loop below uses
    // 51 as the border between the two kinds of path.
    ASSERT_EQ(rows[51].id, "SE_intro1_sfx");
    for (size_t i = 0; i < rows.size(); ++i) {
        const TSoundEffectRow& row = rows[i];
        // substr(3) cuts off "SE_", so "SE_s1_cat" gives "QVR2\s1_cat.ogg". An id shorter than
        // three characters would make substr throw.
        const std::string rule = "QVR2\\" + std::string(row.id.substr(3)) + ".ogg";
        if (i >= 51) {
            EXPECT_EQ(row.path, rule) << row.id;
        } else {
            EXPECT_NE(row.path, rule) << row.id;
            const bool ownFolder = row.path.starts_with("objects\\") || row.path.starts_with("click\\") ||
                                   row.path.starts_with("menu\\") || row.path.starts_with("amb\\");
            EXPECT_TRUE(ownFolder) << row.path;
        }
    }
}

TEST(SoundEffectTable, SpotRows)
{
    struct Case {
        std::string_view id;
        std::string_view path;
        float volume;
        int category;
        int pauseGroup;
    };
    const Case cases[] = {
        {"SE_DEMON_KILLED", "objects\\demon_killed.ogg", 1.0f, 0, 0},
        {"SE_CLICK_MENU", "click\\_click.wav", 1.0f, 0, 2},
        {"SE_CLICK_PICKABLE", "click\\takeobj.wav", 0.35f, 0, 2},
        {"SE_CLICK_USABLE", "click\\btn_down.wav", 1.0f, 0, 2},
        {"SE_CLICK_MAINMENU", "click\\btn_down.wav", 1.0f, 0, 2},
        {"SE_HINT_USED", "menu\\_HintUsed.ogg", 0.6f, 0, 0},
        {"SE_WIND", "amb\\wind_noise.ogg", 0.1f, 3, 0},
        {"SE_STEPS", "objects\\steps.ogg", 0.5f, 3, 0},
        {"SE_SUCCESS2", "menu\\success2.ogg", 0.6f, 0, 0},
        {"SE_FEAR_MONSTER5", "objects\\fear_monster5.ogg", 1.0f, 3, 0},
        {"SE_journal_open", "objects\\journal_open.ogg", 0.5f, 0, 0},
        {"SE_s1_cat", "QVR2\\s1_cat.ogg", 0.8f, 0, 0},
        {"SE_s1_steam2", "QVR2\\s1_steam2.ogg", 0.1f, 0, 0},
        {"SE_s8_stingers_character_enter_mill", "QVR2\\s8_stingers_character_enter_mill.ogg", 0.5f, 0, 0},
        {"SE_s10_stepfly", "QVR2\\s10_stepfly.ogg", 0.3f, 0, 0},
        {"SE_s3z1_use_gas-jet", "QVR2\\s3z1_use_gas-jet.ogg", 1.0f, 0, 0},
        {"SE_s12z4_use_hammer", "QVR2\\s12z4_use_hammer.ogg", 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const TSoundEffectRow* row = FindRow(c.id);
        // Has to stop the test here, since the checks below go through the pointer.
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->path, c.path) << c.id;
        EXPECT_FLOAT_EQ(row->volume, c.volume) << c.id;
        EXPECT_EQ(row->category, c.category) << c.id;
        EXPECT_EQ(row->pauseGroup, c.pauseGroup) << c.id;
    }
    EXPECT_EQ(FindRow("SE_NOT_A_SOUND"), nullptr);
    // The row exists as "SE_CLICK_MENU", so this miss shows that the lookup respects case.
    EXPECT_EQ(FindRow("se_click_menu"), nullptr);
}

// The options screen's test sounds each sound at the volume they let the
// player set; the clicks and "SE_options_music" run on the real clock.
TEST(SoundEffectTable, CategoriesAndPauseGroups)
{
    const struct {
        std::string_view id;
        int category;
        int pauseGroup;
    } options[] = {
        {"SE_options_music", 1, 2},
        {"SE_options_sfx", 0, 0},
        {"SE_options_env", 3, 0},
        {"SE_options_vo", 2, 0},
    };
    // The four rows carry categories 1, 0, 3 and 2, so each category from 0 to 3 is covered once.
    for (const auto& option : options) {
        const TSoundEffectRow* row = FindRow(option.id);
        ASSERT_NE(row, nullptr) << option.id;
        EXPECT_EQ(row->category, option.category) << option.id;
        EXPECT_EQ(row->pauseGroup, option.pauseGroup) << option.id;
    }

    // Rows 3 to 10, 19, 20 and "SE_options_music" use pause group 2; rows 23
    // to 31 and 35 to 50 category 3 (besides "SE_options_env").
    const auto rows = SoundEffectRows();
    // These sets hold row numbers counted from 1, as in the comment above, not indexes.
    std::set<size_t> group2{3, 4, 5, 6, 7, 8, 9, 10, 19, 20, 56};
    std::set<size_t> category3{58};
    for (size_t row = 23; row <= 31; ++row)
        category3.insert(row);
    for (size_t row = 35; row <= 50; ++row)
        category3.insert(row);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Turns the index into a row number: rows[55] is row 56. Looking up i itself would shift
        // every expectation by one row.
        const size_t row = i + 1;
        EXPECT_EQ(rows[i].pauseGroup, group2.count(row) ? 2 : 0) << rows[i].id;
        // The check inside can expect only 3 or 0, so these two rows are left out. Row 56,
        // "SE_options_music", has category 1 and is checked by id above.
        if (row != 56 && row != 59) {
            EXPECT_EQ(rows[i].category, category3.count(row) ? 3 : 0) << rows[i].id;
        }
    }
}

}  // namespace
