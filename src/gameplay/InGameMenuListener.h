#pragma once

// The third base of every scene class; the in-game menu's page operations
// reach the scene through it. Main thread.
class TInGameMenuListener {
public:
    // Tells the application's menu, so that it never calls a scene gone.
    virtual ~TInGameMenuListener();
    // The player leaves the game from the fast menu: the scene fades out,
    // saves the profile and goes to the main menu.
    virtual void LeaveToMainMenu() {}
};
