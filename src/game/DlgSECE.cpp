/*
 * Shows how far the main story has got and whether the bonus chapter is open, and turns the
 * panel's buttons into calls on the menu, the hint window or the yes/no box. Show opens the page,
 * stamps the slide-in and fills the widgets through Refresh; Close stamps the slide-out but leaves
 * the page loaded. Update, called per frame, moves the panel by the clock and unloads the layout
 * when the slide-out has run.
 */
#include "game/DlgSECE.h"

#include <algorithm>
#include <cstdio>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "game/Options.h"
#include "platform/system/GameClock.h"

namespace {

// Indexed by the progress number, 0 to 13; ProgressFraction gives 1.0 for a number outside that.
// Progress 5 gives 0.25, which Refresh shows as 25% and a bar 96.25 wide.
constexpr float kFractions[] = {0.0f, 0.04f, 0.08f, 0.12f, 0.16f, 0.25f, 0.36f,
                                0.42f, 0.5f, 0.58f, 0.67f, 0.75f, 0.86f, 0.92f};
constexpr float kBarWidth = 385.0f;
constexpr float kSlideSeconds = 0.2f;
constexpr float kSlideDistance = -1280.0f;
constexpr const char* kWhite = "0xFFFFFFFF";

void ShowHint(const char* text)
{
    if (GameApp* app = GameApp::Get())
        app->m_HintWindow.ShowText(hxGetMsg("DlgSECE.cpp", text), kWhite);
}

void SetOffset(const char* text)
{
    if (g_pLayoutManager != nullptr)
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(TDlgSECE::kLayout), "OffsetLeft", text, 0);
}

void SetOffset(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    SetOffset(text);
}

} // namespace

TDlgSECE::TDlgSECE(TMenu* menu) : m_pMenu(menu)
{
    auto add = [this](const char* name, std::unique_ptr<ThxFunctorBase> functor) {
        // The functors point to this panel, so the destructor unregisters by the names recorded
        // here.
        hxRegisterCallback::Register(name, std::move(functor));
        m_RegisteredNames.emplace_back(name);
    };
    add("SECE_Normal", hxMakeFunctor(this, &TDlgSECE::OnNormal));
    add("SECE_Bonus", hxMakeFunctor(this, &TDlgSECE::OnBonus));
    add("SECE_UnlockCE", hxMakeFunctor(this, &TDlgSECE::OnUnlockCE));
    add("SECE_NORMAL_RESET", hxMakeFunctor(this, &TDlgSECE::OnNormalReset));
    add("SECE_BONUS_RESET", hxMakeFunctor(this, &TDlgSECE::OnBonusReset));
}

TDlgSECE::~TDlgSECE()
{
    for (const std::string& name : m_RegisteredNames)
        hxRegisterCallback::Unregister(name);
}

float TDlgSECE::ProgressFraction(int progress)
{
    return progress >= 0 && progress < static_cast<int>(std::size(kFractions)) ? kFractions[progress] : 1.0f;
}

void TDlgSECE::Show()
{
    // The main menu's back button beneath closes it.
    if (!hxOpenPage(kLayout, true, "12", {"MENU_BackButton"}))
        return;
    m_fSlideInStart = static_cast<float>(hxClockTime());
    // Cancels a slide-out that was still running; otherwise Update would go on with it and unload
    // the page just opened.
    m_fSlideOutStart = 0.0f;
    Refresh();
    // Puts the panel at its start offset, off to the left, without waiting for the next per-frame
    // call.
    Update();
}

void TDlgSECE::Refresh()
{
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    int progress = 0;
    app->ReadProgressId(progress);
    const bool open = app->IsBonusChapterUnlocked();
    const float fraction = ProgressFraction(progress);

    char text[64];
    // Progress 0 and 1 share image 0; from 2 on it is image 4.
    std::snprintf(text, sizeof text, "screen\\DLG_SECE\\%d", progress >= 2 ? 4 : 0);
    Game::SetWidgetProperty("SECE_state", "Image", text);
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(fraction) * 100.0);
    Game::SetWidgetProperty("SECE_percent", "Text", text, 1);
    if (hxWidget* bar = Game::FindWidget("SECE_progress_bar"))
        bar->SetFloat("Width", fraction * kBarWidth, 0);
    Game::SetWidgetProperty("SECE_lock", "Visible", open ? "0" : "1");
    Game::SetWidgetProperty("SECE_BONUS_Text", "Visible", open ? "1" : "0");
    Game::SetWidgetProperty("SECE_BONUS_RESET", "Visible", open ? "1" : "0");
    Game::SetWidgetProperty("SECE_Bonus_Chapter_s_glow", "Visible", open ? "1" : "0");
    Game::SetWidgetProperty("SECE_CE_dark", "Visible", open ? "0" : "1");

    Game::SetWidgetProperty("SECE_UNLOCK_ALL", "Visible", app->IsTesterProfile(1) ? "1" : "0");
}

void TDlgSECE::Close()
{
    // A second press during the slide-out would restart its clock and play the sound again.
    if (m_fSlideOutStart != 0.0f)
        return;
    if (g_pAnimationManager != nullptr) {
        if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(kToMenu))
            animation->Play(nullptr, false);
    }
    Game::PlaySoundEffect("SE_CLICK_MENU");
    m_fSlideOutStart = static_cast<float>(hxClockTime());
}

// When Close comes during the slide-in, both blocks run and the slide-out sets its offset last, so
// its position is the one that stays.
void TDlgSECE::Update()
{
    if ((m_fSlideInStart == 0.0f && m_fSlideOutStart == 0.0f) || !Game::IsLayoutLoaded(kLayout))
        return;
    const double now = hxClockTime();
    if (m_fSlideInStart != 0.0f) {
        const double start = static_cast<double>(m_fSlideInStart);
        if (now < start + kSlideSeconds) {
            // 5.0 is 1 / kSlideSeconds. At 0.05 s k is 0.25 and the offset -960; the slide-out at
            // the same point stands at -320. The start was rounded to float and can lie just after
            // now, so k is held at 0 or above.
            const float k = static_cast<float>(std::max(0.0, (now - start) * 5.0));
            SetOffset((1.0f - k) * kSlideDistance);
        } else {
            SetOffset("0");
            m_fSlideInStart = 0.0f;
        }
    }
    if (m_fSlideOutStart != 0.0f) {
        const double start = static_cast<double>(m_fSlideOutStart);
        if (now < start + kSlideSeconds) {
            const float k = static_cast<float>(std::max(0.0, (now - start) * 5.0));
            SetOffset(k * kSlideDistance);
        } else {
            SetOffset("-1280");
            m_fSlideOutStart = 0.0f;
            // The layout has to stay loaded until here, since the offsets are set on its layout
            // set.
            Game::UnloadLayout(kLayout);
        }
    }
}

void TDlgSECE::OnNormal(hxWidgetEvent*)
{
    if (m_pMenu != nullptr)
        m_pMenu->StartMainStory();
}

void TDlgSECE::OnBonus(hxWidgetEvent*)
{
    GameApp* app = GameApp::Get();
    if (app != nullptr && app->IsBonusChapterUnlocked()) {
        if (m_pMenu != nullptr)
            m_pMenu->StartBonusChapter();
        return;
    }
    ShowHint("Please play all the chapters of the Main Story to unlock the BONUS chapter.");
}

// Sets the profile key and these two widgets alone; the others that depend on the bonus chapter
// wait for the next Refresh.
void TDlgSECE::OnUnlockCE(hxWidgetEvent*)
{
    (void)Game::WriteProfileKey("CEUnlocked", "1");
    Game::SetWidgetProperty("SECE_Target_BONUS", "HoverAnimation", kHoverCE);
    Game::SetWidgetProperty("SECE_lock", "Visible", "0");
}

void TDlgSECE::OnNormalReset(hxWidgetEvent*)
{
    // No gets a null functor, as there is nothing to do for it. The Yes functor is bound to this
    // panel, which must therefore outlive the open question.
    if (GameApp* app = GameApp::Get())
        app->m_DlgYesNo.Show(TDlgYN::kKindOther, hxTranslate("Do you want to reset your game progress in Main Story?"),
                             hxMakeFunctor(this, &TDlgSECE::ResetMainStory), nullptr);
}

void TDlgSECE::OnBonusReset(hxWidgetEvent*)
{
    if (GameApp* app = GameApp::Get())
        app->m_DlgYesNo.Show(TDlgYN::kKindOther,
                             hxTranslate("Do you want to reset your game progress in Bonus Chapter?"),
                             hxMakeFunctor(this, &TDlgSECE::ResetBonusChapter), nullptr);
}

void TDlgSECE::ResetMainStory(hxWidgetEvent*)
{
    ShowHint("Your progress in game Main Story was reset, you may start from the very beginning.");
    GameApp* app = GameApp::Get();
    if (app == nullptr || m_pMenu == nullptr)
        return;
    // ClearSaveFile takes no campaign argument, so the campaign is chosen before the call.
    m_pMenu->GetLogin().SetCampaign(false);
    app->ClearSaveFile();
}

void TDlgSECE::ResetBonusChapter(hxWidgetEvent*)
{
    ShowHint("Your progress in Bonus Chapter was reset, you may start from the very beginning.");
    GameApp* app = GameApp::Get();
    // The unlock state is asked again here, so a locked bonus chapter neither becomes the campaign
    // nor leads to a cleared save.
    if (app == nullptr || m_pMenu == nullptr || !app->IsBonusChapterUnlocked())
        return;
    m_pMenu->GetLogin().SetCampaign(true);
    app->ClearSaveFile();
}
