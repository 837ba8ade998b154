#pragma once

// The game's built-in table of named sound effects: one row per effect,
// turned into the sound-effect manager's records at start. Paths are
// relative to "sounds\", as the table spells them (the record lower-cases
// them).

#include <cstddef>
#include <span>
#include <string_view>

struct TSoundEffectRow {
    std::string_view id;     // "SE_..." name game code plays the effect by
    std::string_view path;   // file under "sounds\"
    float volume;            // the effect's own volume
    int category;            // volume category: 0 effects, 1 music, 2 voice, 3 ambience
    int pauseGroup;          // 0, or 2 for sounds timed by the real clock
};

inline constexpr size_t kSoundEffectRowCount = 304;

// The rows in table order. Static data; any thread.
std::span<const TSoundEffectRow, kSoundEffectRowCount> SoundEffectRows();
