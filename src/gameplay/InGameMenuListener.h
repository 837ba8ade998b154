#pragma once

// The third base of every scene class; the in-game menu's page operations
// reach the scene through it. Main thread.
class TInGameMenuListener {
public:
    virtual ~TInGameMenuListener() = default;
};
