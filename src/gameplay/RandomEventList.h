#pragma once

// Ambient sound effects of a scene at random intervals of game time: each
// entry names a few alternative effects and fires one of them, chosen at
// random, every 6 to 12 seconds. Nothing fires while the game is paused, as
// the game time stands still. Main thread.

#include <string>
#include <vector>

struct t_random_event {
    std::vector<std::string> names;
    float nextTime = 0.0f;     // game seconds
    float minInterval = 6.0f;  // seconds
    float maxInterval = 12.0f;
    float extraDelay = 0.0f;   // added to the first interval only
};

class TRandomEventList {
public:
    TRandomEventList() = default;

    void Clear();
    // One entry over the three effect names; it fires at the first Update
    // unless ScheduleAll has set its time first.
    void AddEvent(const std::string (&names)[3]);
    // Every entry's first firing: now + minimum + extra delay + a random
    // share of the interval range.
    void ScheduleAll();
    // Fires every entry whose time has passed: one of its names at random,
    // then the next time (the name is drawn first, then the interval).
    void Update();

    const std::vector<t_random_event>& GetEvents() const { return m_Events; }

private:
    std::vector<t_random_event> m_Events;
};
