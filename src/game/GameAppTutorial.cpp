// GameApp's tutorial: the 18 steps, showing the next step that fits, marking
// and dismissing steps. The pop-up is the tutorial window's. Main thread.

#include <string>
#include <utility>

#include "engine/localisation/hxLocalization.h"
#include "game/GameApp.h"
#include "game/SceneMembers.h"
#include "game/ShellTables.h"

namespace {

// The messages are GameApp.cpp's: section "gameapp_msg".
constexpr const char* kKeyFile = "GameApp.cpp";

// Tests against the fixed step count, not against the filled list, so a caller that indexes
// m_TutorialSteps must check its size as well.
bool IsStepIndex(int index)
{
    return index >= 0 && index < GameApp::kTutorialStepCount;
}

} // namespace

// May run again: the list is emptied and filled in row order, so a row's position is the index the
// other methods use. It leaves the tutorial not started, and ShowTutorialStep does nothing until
// m_bTutorialStarted is set.
void GameApp::BuildTutorialSteps()
{
    m_bTutorialStarted = false;
    m_iPendingTutorialStep = -1;
    m_iCurrentTutorialStep = -1;
    m_TutorialSteps.clear();
    m_TutorialSteps.reserve(kTutorialStepRows.size());
    for (const TTutorialStepRow& row : kTutorialStepRows) {
        t_tutorial_step step;
        step.m_sTarget = row.target;
        step.m_sSecondTarget = row.secondTarget;
        step.m_sText = hxGetMsg(kKeyFile, row.text);
        // The four characters \n\n; the text widget shows them as breaks.
        if (row.textAfterBreak != nullptr)
            step.m_sText += "\\n\\n" + hxGetMsg(kKeyFile, row.textAfterBreak);
        step.m_iShowState = row.showState;
        m_TutorialSteps.push_back(std::move(step));
    }
}

// A negative index asks for the first step in order that is neither done nor dismissed, fits the
// state and has its target. An index of 0 or more tries that one step alone and does not ask about
// its target.
void GameApp::ShowTutorialStep(int index)
{
    // An index past the steps names no step: the step shown stays.
    if (!m_bTutorialStarted || index >= static_cast<int>(m_TutorialSteps.size()))
        return;
    // The old pop-up goes before the search, so when no step fits, the window stays closed and no
    // step is current.
    m_iCurrentTutorialStep = -1;
    m_TutorialWindow.Close();

    // A show state of 0 fits whatever state the game is in.
    const auto fitsState = [this](const t_tutorial_step& step) {
        return step.m_iShowState == 0 || step.m_iShowState == m_iState;
    };
    int shown = -1;
    if (index < 0) {
        for (int i = 0; i < static_cast<int>(m_TutorialSteps.size()); ++i) {
            const t_tutorial_step& step = m_TutorialSteps[static_cast<size_t>(i)];
            if (!step.m_bDismissed && !step.m_bDone && fitsState(step) && IsTutorialTargetAvailable(i)) {
                shown = i;
                break;
            }
        }
    } else {
        const t_tutorial_step& step = m_TutorialSteps[static_cast<size_t>(index)];
        if (!step.m_bDismissed && !step.m_bDone && fitsState(step))
            shown = index;
    }
    if (shown < 0)
        return;
    m_iCurrentTutorialStep = shown;
    const t_tutorial_step& step = m_TutorialSteps[static_cast<size_t>(shown)];
    m_TutorialWindow.ShowStep(nullptr, step.m_sText, step.m_sTarget, step.m_sSecondTarget, false);
}

// Works whichever step is on screen: with step 3 shown, completing 16 marks 16 and closes the
// pop-up, while step 3 stays unmarked and can be shown later.
void GameApp::CompleteTutorialStep(int index)
{
    if (!IsStepIndex(index) || static_cast<size_t>(index) >= m_TutorialSteps.size())
        return;
    m_TutorialSteps[static_cast<size_t>(index)].m_bDone = true;
    m_iCurrentTutorialStep = -1;
    if (m_TutorialWindow.m_bTutorialVisible)
        m_TutorialWindow.Close();
}

void GameApp::DismissTutorialStep()
{
    const int index = m_iCurrentTutorialStep;
    if (index >= 0 && static_cast<size_t>(index) < m_TutorialSteps.size())
        m_TutorialSteps[static_cast<size_t>(index)].m_bDismissed = true;
    m_iCurrentTutorialStep = -1;
    m_TutorialWindow.Close();
}

bool GameApp::IsTutorialStep1Done() const
{
    return m_TutorialSteps.size() > 1 && m_TutorialSteps[1].m_bDone;
}

bool GameApp::IsTutorialStep1Dismissed() const
{
    return m_TutorialSteps.size() > 1 && m_TutorialSteps[1].m_bDismissed;
}

bool GameApp::IsTutorialTargetAvailable(int index)
{
    if (!IsStepIndex(index))
        return false;
    switch (index) {
    case 6:
        return m_Inventory.HasItem("inventory_key");
    case 7:
        return !GetSceneMember<bool>("Screen_01.m_bKeyUsed");
    case 14:
        return GetSceneMember<bool>("Screen_02.m_bMapTaken");
    default:
        return true;
    }
}

void GameApp::OnComplexItemOpened(const std::string& itemName)
{
    // Completing comes first because it clears the current step and closes the window; the other
    // way round it would take step 17 off the screen again.
    CompleteTutorialStep(16);
    if (itemName == "inventory_box")
        ShowTutorialStep(17);
}
