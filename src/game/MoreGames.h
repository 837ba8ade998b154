#pragma once

// The more-games page of the main menu: two buttons that open web pages
// named in the program folder's "game.ini" and a way back. Each button
// closes the page before the browser is asked. Owned by the menu. Main
// thread.

#include <string>
#include <vector>

#include "framework/widgets/Listeners.h"

struct hxWidgetEvent;

class TMoreGames : public Glim::SliderListener, public Glim::CheckboxListener {
public:
    static constexpr const char* kLayout = "screen\\More_Games\\layout.xml";
    static constexpr const char* kLoop = "screen\\More_Games\\loop_light.xml";

    // Registers the page's three names.
    TMoreGames();
    ~TMoreGames() override;
    TMoreGames(const TMoreGames&) = delete;
    TMoreGames& operator=(const TMoreGames&) = delete;

    virtual void Show();
    // Per frame: the fade-in over 0.3 s of clock time.
    void UpdateFade();

    void OnExit(hxWidgetEvent* event);
    void OnWebQvr(hxWidgetEvent* event);
    void OnWebNrx(hxWidgetEvent* event);

    float m_fFadeStart = 0.0f;   // clock time of Show; 0 when no fade runs

private:
    // Closes the page, then opens the address under `key` of section "Game"
    // of the program folder's "game.ini" (refused unless http or https).
    void OpenWebPage(const char* key);
    std::vector<std::string> m_RegisteredNames;
};
