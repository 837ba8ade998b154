#pragma once

// The game menu's round hint and skip button: the hint asked of the current
// scene and shown by two particle paths flying from the button, the skip of
// a puzzle run through a named callback, both recharging over the times of
// the player's difficulty; the "nicely" and "found" effects; its element
// "HintManager" in the save document.
//
// Times are game seconds (hxGameTime). Widgets and animations are looked up
// by name at each use, so a layout or file unloaded meanwhile is simply
// missed. The hint maker is borrowed (the current scene clears itself when
// it is freed). Main thread.

#include <string>

#include "gameplay/HintInterface.h"

struct hxWidgetEvent;

class THintManager : public THintInterface {
public:
    static constexpr const char* kButton = "GAMEMENU_R_HINTSKIP_button";
    static constexpr const char* kParticleLayout = "screen\\Particles\\Hint\\layout.xml";
    static constexpr const char* kAnimLevel = "screen\\GameMenu\\animations\\hint.xml";
    static constexpr const char* kAnimDown = "screen\\GameMenu\\animations\\hint_down.xml";
    static constexpr const char* kAnimGlowLoop = "screen\\GameMenu\\animations\\hint_glow_loop.xml";
    static constexpr const char* kAnimLoop = "screen\\GameMenu\\animations\\hint_loop.xml";
    static constexpr const char* kProfessionalText = "Hint and skip function is blocked in professional mode...";

    THintManager();
    // Unregisters the two callback names Init registered.
    ~THintManager() override;
    THintManager(const THintManager&) = delete;
    THintManager& operator=(const THintManager&) = delete;

    void Reset();
    // Registers "OnGameMenuGetHint" and "GAMEMENU_R_RESET_button_CLICK".
    void Init();

    // --- THintInterface ---
    void SetHintMaker(THintMakerInterface* maker) override { m_pHintMaker = maker; }
    THintMakerInterface* GetHintMaker() const override { return m_pHintMaker; }
    void InitHintWidgets() override;
    void ShowHintText(const std::string& text) override;
    void HintAtWidgetByName(const std::string& name) override;
    void HintAtWidget(hxWidget* widget) override;
    void HintAt(int x, int y, int layer) override;
    void HintDragToWidgetByName(const std::string& name) override;
    void HintDragToWidget(hxWidget* widget) override;
    void HintDragTo(int x, int y, int layer) override;
    void ShowNicelyEffectByName(const std::string& name) override;
    void ShowNicelyEffectAtWidget(hxWidget* widget) override;
    void ShowNicelyEffectAt(int x, int y, int layer) override;
    void ShowFoundEffectAt(int x, int y, int layer) override;
    void Update() override;
    void RestartRecharge() override;

    // The button's callback.
    void OnGameMenuGetHint(hxWidgetEvent* event);
    void OnResetButton(hxWidgetEvent* event);
    // The game menu's layout was loaded: a charged hint shows full.
    void ShowChargedButton();
    // Tester keys: a hint regardless of the recharge; the skip at once.
    void DebugHint();
    void DebugSkip();

    // `elapsed`: seconds of recharge already done, as saved by the puzzle.
    void StartSkipMode(const std::string& callbackName, double elapsed);
    void LeaveSkipMode();
    // Seconds of skip recharge done (the recharge time once charged); 0
    // outside skip mode.
    double GetSkipElapsed() const;

    void Save();
    void Load();

    // The start of a particle path aimed at (x, y): the button's centre,
    // moved at most 300 units towards the target; the target itself
    // without the button.
    void GetLaunchPoint(float x, float y, float& outX, float& outY);

    bool IsHintCharged() const { return !m_bHintRecharging; }
    bool IsSkipCharged() const { return !m_bSkipRecharging; }

    // Members, in the save document's terms.
    float m_HintTarget[2] = {0.0f, 0.0f};
    float m_DragTarget[2] = {0.0f, 0.0f};
    double m_fLastHintUse = 0.0;  // meaningful while m_bHintRecharging
    bool m_bHintRecharging = false;
    THintMakerInterface* m_pHintMaker = nullptr;
    double m_fHintStartTime = 0.0;  // 0: the path never started
    double m_fDragStartTime = 0.0;
    bool m_bSkipMode = false;
    double m_fSkipStartTime = 0.0;  // meaningful while m_bSkipRecharging
    bool m_bSkipRecharging = false;
    std::string m_CallBackName;
    double m_fHintFlightTime = 1.4;
    double m_fDragFlightTime = 1.4;
    bool m_bHintAvailable = true;
    // Counted tester requests, read by the key tests.
    int m_iDebugHints = 0;
    int m_iDebugSkips = 0;

private:
    void StartPath(int path, int x, int y);
    void UpdatePath(int path);
    void UseButton();
    void RunSkip();
    bool m_bRegistered = false;
};

// Recharge ratio 0..1 of `start` after `now`; a time that is not above 0
// (or not a number) is charged at once.
double HintRechargeRatio(double now, double start, double rechargeTime);
