#pragma once

// The three small boxes of the game: a message with OK (TDlgOK), a yes/no
// question (TDlgYN) and the tutorial's question with a third choice
// (TDlgTYN). Each is one layout on layer 12 over the current screen. A
// caller never waits: it hands one functor per button to Show, and the box
// calls the pressed button's functor after it has closed. A functor may
// show its own box again. A box whose layout does not load, or none of
// whose buttons can be pressed on the screen, is not shown: Show calls the
// functor of OK, or of No, at once, and drops the others; the Exit
// question calls its Yes, so that Exit still ends the game.
//
// Ownership: a box owns the functors of its last Show. The application owns
// one box of each class for the whole run. Main thread.

#include <memory>
#include <string>

#include "engine/core/ThxFunctor.h"

class TDlgOK {
public:
    static constexpr const char* kLayout = "screen\\OK\\layout.xml";

    // Registers "OK_button".
    TDlgOK();
    virtual ~TDlgOK();
    TDlgOK(const TDlgOK&) = delete;
    TDlgOK& operator=(const TDlgOK&) = delete;

    virtual void Show(const std::string& text, std::unique_ptr<ThxFunctorBase> onOk);
    virtual void Spare() {}
    // Per frame: the 0.5 s fade-in on the game time.
    void UpdateFade();

    float m_fFadeStart = 0.0f;
    std::unique_ptr<ThxFunctorBase> m_pOnOk;

private:
    void OnButton(hxWidgetEvent* event);
};

class TDlgYN {
public:
    static constexpr const char* kLayout = "screen\\YesNo\\layout.xml";
    static constexpr int kKindDeletePlayer = 0;
    static constexpr int kKindExit = 1;
    static constexpr int kKindOther = 2;

    // Registers "YN_Yes" and "YN_No".
    TDlgYN();
    virtual ~TDlgYN();
    TDlgYN(const TDlgYN&) = delete;
    TDlgYN& operator=(const TDlgYN&) = delete;

    virtual void Show(int kind, const std::string& text, std::unique_ptr<ThxFunctorBase> onYes,
                      std::unique_ptr<ThxFunctorBase> onNo);
    virtual void Spare() {}
    void UpdateFade();

    float m_fFadeStart = 0.0f;
    int m_iKind = kKindOther;
    std::unique_ptr<ThxFunctorBase> m_pOnYes;
    std::unique_ptr<ThxFunctorBase> m_pOnNo;

private:
    void OnYes(hxWidgetEvent* event);
    void OnNo(hxWidgetEvent* event);
};

class TDlgTYN {
public:
    static constexpr const char* kLayout = "screen\\dlg_TutorialYesNo\\layout.xml";

    // Registers "TYN_Yes", "TYN_No" and "TYN_Spec".
    TDlgTYN();
    virtual ~TDlgTYN();
    TDlgTYN(const TDlgTYN&) = delete;
    TDlgTYN& operator=(const TDlgTYN&) = delete;

    virtual void Show(const std::string& text, std::unique_ptr<ThxFunctorBase> onYes,
                      std::unique_ptr<ThxFunctorBase> onNo, std::unique_ptr<ThxFunctorBase> onSpecial);
    virtual void Spare() {}
    void UpdateFade();

    float m_fFadeStart = 0.0f;
    std::unique_ptr<ThxFunctorBase> m_pOnYes;
    std::unique_ptr<ThxFunctorBase> m_pOnNo;
    std::unique_ptr<ThxFunctorBase> m_pOnSpecial;

private:
    void OnYes(hxWidgetEvent* event);
    void OnNo(hxWidgetEvent* event);
    void OnSpecial(hxWidgetEvent* event);
};
