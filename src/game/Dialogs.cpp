#include "game/Dialogs.h"

#include <string>
#include <vector>

#include "engine/core/hxRegisterCallback.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/widgets/Widget.h"
#include "game/MenuHelpers.h"
#include "platform/system/GameClock.h"

namespace {

constexpr float kFadeSeconds = 0.5f;

// Loads the box, starts its fade and shows the text; false when its layout
// does not load or none of its buttons can be pressed.
bool OpenBox(const char* layout, const std::vector<std::string>& buttons, const char* textWidget,
             const std::string& text, float& fadeStart)
{
    if (!hxOpenPage(layout, true, "12", {}, buttons))
        return false;
    fadeStart = static_cast<float>(hxGameTime());
    Game::SetWidgetProperty(textWidget, "Text", text.c_str(), 1);
    return true;
}

// A box that cannot be shown asks nothing: its asker goes on with the
// answer that changes least (OK, No), and the other answers are dropped.
void GoOnWithout(std::unique_ptr<ThxFunctorBase> answer)
{
    if (answer)
        answer->Call(nullptr);
}

// A button: the box closes, then the button's functor runs. The functor is
// taken out of the box first: it may show the box again, which replaces the
// box's functors while this one still runs.
void PressButton(const char* layout, std::unique_ptr<ThxFunctorBase>& slot)
{
    Game::PlaySoundEffect("SE_CLICK_MENU");
    Game::UnloadLayout(layout);
    std::unique_ptr<ThxFunctorBase> functor = std::move(slot);
    if (functor)
        functor->Call(nullptr);
}

} // namespace

// ---------------------------------------------------------------------------

TDlgOK::TDlgOK()
{
    hxRegisterCallback::Register("OK_button", hxMakeFunctor(this, &TDlgOK::OnButton));
}

TDlgOK::~TDlgOK()
{
    hxRegisterCallback::Unregister("OK_button");
}

void TDlgOK::Show(const std::string& text, std::unique_ptr<ThxFunctorBase> onOk)
{
    m_pOnOk = std::move(onOk);
    if (!OpenBox(kLayout, {"OK_button"}, "OK_Text", text, m_fFadeStart)) {
        GoOnWithout(std::move(m_pOnOk));
        return;
    }
    UpdateFade();
}

void TDlgOK::UpdateFade()
{
    Game::UpdateLayoutFade(m_fFadeStart, kLayout, kFadeSeconds);
}

void TDlgOK::OnButton(hxWidgetEvent*)
{
    PressButton(kLayout, m_pOnOk);
}

// ---------------------------------------------------------------------------

TDlgYN::TDlgYN()
{
    hxRegisterCallback::Register("YN_Yes", hxMakeFunctor(this, &TDlgYN::OnYes));
    hxRegisterCallback::Register("YN_No", hxMakeFunctor(this, &TDlgYN::OnNo));
}

TDlgYN::~TDlgYN()
{
    // A second application in the process registers its own box; names left
    // behind would keep this dead object's functors first.
    hxRegisterCallback::Unregister("YN_Yes");
    hxRegisterCallback::Unregister("YN_No");
}

void TDlgYN::Show(int kind, const std::string& text, std::unique_ptr<ThxFunctorBase> onYes,
                  std::unique_ptr<ThxFunctorBase> onNo)
{
    m_iKind = kind;
    m_pOnYes = std::move(onYes);
    m_pOnNo = std::move(onNo);
    if (!OpenBox(kLayout, {"YN_Yes", "YN_No"}, "YN_Text", text, m_fFadeStart)) {
        // The Exit question unasked would leave Exit doing nothing: the
        // game ends, as its Yes does.
        if (kind == kKindExit) {
            m_pOnNo.reset();
            GoOnWithout(std::move(m_pOnYes));
            return;
        }
        m_pOnYes.reset();
        GoOnWithout(std::move(m_pOnNo));
        return;
    }
    if (hxWidget* back = Game::FindWidget("YN_Back1")) {
        // Shown without the hover check a "Visible" write runs; marked first,
        // so that it is drawn.
        Glim::Widget* glim = back->GetGlimWidget();
        glim->MarkDirty();
        glim->m_bVisible = true;
    }
    if (hxWidget* widget = Game::FindWidget("YN_TextDelPlr"))
        widget->SetInt("Visible", kind == kKindDeletePlayer ? 1 : 0, 0);
    if (hxWidget* widget = Game::FindWidget("YN_TextExit"))
        widget->SetInt("Visible", kind == kKindExit ? 1 : 0, 0);
    if (kind == kKindOther) {
        if (hxWidget* widget = Game::FindWidget("YN_Text"))
            widget->SetInt("Top", 270, 0);
    }
    UpdateFade();
}

void TDlgYN::UpdateFade()
{
    Game::UpdateLayoutFade(m_fFadeStart, kLayout, kFadeSeconds);
}

void TDlgYN::OnYes(hxWidgetEvent*)
{
    PressButton(kLayout, m_pOnYes);
}

void TDlgYN::OnNo(hxWidgetEvent*)
{
    PressButton(kLayout, m_pOnNo);
}

// ---------------------------------------------------------------------------

TDlgTYN::TDlgTYN()
{
    hxRegisterCallback::Register("TYN_Yes", hxMakeFunctor(this, &TDlgTYN::OnYes));
    hxRegisterCallback::Register("TYN_No", hxMakeFunctor(this, &TDlgTYN::OnNo));
    hxRegisterCallback::Register("TYN_Spec", hxMakeFunctor(this, &TDlgTYN::OnSpecial));
}

TDlgTYN::~TDlgTYN()
{
    hxRegisterCallback::Unregister("TYN_Yes");
    hxRegisterCallback::Unregister("TYN_No");
    hxRegisterCallback::Unregister("TYN_Spec");
}

void TDlgTYN::Show(const std::string& text, std::unique_ptr<ThxFunctorBase> onYes,
                   std::unique_ptr<ThxFunctorBase> onNo, std::unique_ptr<ThxFunctorBase> onSpecial)
{
    m_pOnYes = std::move(onYes);
    m_pOnNo = std::move(onNo);
    m_pOnSpecial = std::move(onSpecial);
    if (!OpenBox(kLayout, {"TYN_Yes", "TYN_No", "TYN_Spec"}, "YN_Text", text, m_fFadeStart)) {
        m_pOnYes.reset();
        m_pOnSpecial.reset();
        GoOnWithout(std::move(m_pOnNo));
        return;
    }
    UpdateFade();
}

void TDlgTYN::UpdateFade()
{
    Game::UpdateLayoutFade(m_fFadeStart, kLayout, kFadeSeconds);
}

void TDlgTYN::OnYes(hxWidgetEvent*)
{
    PressButton(kLayout, m_pOnYes);
}

void TDlgTYN::OnNo(hxWidgetEvent*)
{
    PressButton(kLayout, m_pOnNo);
}

void TDlgTYN::OnSpecial(hxWidgetEvent*)
{
    PressButton(kLayout, m_pOnSpecial);
}
