#pragma once

// The in-game achievements and collectibles dialogs. Both read the player's
// words from the profile (what the profile holds, not the memory of the
// running game) and live as long as the main menu. Main thread.

#include <string>
#include <vector>

#include "framework/widgets/Listeners.h"

struct hxWidgetEvent;

namespace Game {

// The number written after the first `prefix` characters of a widget name,
// read with saturation at INT_MAX (no digits: -1).
int NumberAfter(const std::string& name, size_t prefix);
// One frame of the dialogs' clock fade-in over 0.3 s.
void UpdateClockFade(float& fadeStart, const char* layout);
void PlayAnimationLooping(const char* name);
void PlayAnimationOnce(const char* name);

} // namespace Game

class TDlgAchieve : public Glim::SliderListener, public Glim::CheckboxListener {
public:
    static constexpr const char* kLayout = "screen\\dlg_achievements\\layout.xml";

    // Registers "DlgAchieveClose".
    TDlgAchieve();
    ~TDlgAchieve() override;
    TDlgAchieve(const TDlgAchieve&) = delete;
    TDlgAchieve& operator=(const TDlgAchieve&) = delete;

    virtual void Spare() {}
    virtual void Show();
    void Update();
    void Refresh();
    void OnClose(hxWidgetEvent* event);

    float m_fFadeStart = 0.0f;   // clock time of Show; 0 when no fade runs
    bool m_bShown = false;

private:
    std::vector<std::string> m_RegisteredNames;
};

class TDlgCollect : public Glim::SliderListener, public Glim::CheckboxListener {
public:
    static constexpr const char* kLayout = "screen\\dlg_collectibles\\layout.xml";

    // Registers the dialog's five names.
    TDlgCollect();
    ~TDlgCollect() override;
    TDlgCollect(const TDlgCollect&) = delete;
    TDlgCollect& operator=(const TDlgCollect&) = delete;

    virtual void Spare() {}
    virtual void Show();
    void Update();
    // Colours the placed pieces, shows the loose ones found and not placed,
    // and makes the targets of placed pieces ignore clicks.
    static void Refresh();
    void OnClose(hxWidgetEvent* event);
    void OnTakeItem(hxWidgetEvent* event);
    void OnTakeItemEnter(hxWidgetEvent* event);
    void OnTakeItemLeave(hxWidgetEvent* event);
    void OnInsertPlace(hxWidgetEvent* event);

    float m_fFadeStart = 0.0f;
    bool m_bShown = false;

private:
    std::vector<std::string> m_RegisteredNames;
};

// A loose piece of the collectibles layout on the pointer goes back to the
// layout before the layout is unloaded: the cursor must never carry a
// widget that is about to be freed.
void ReleaseCollectiblePiece();
