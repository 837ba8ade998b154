// The screens' messages come from their own file's section: with the same
// key translated in another section that stands first in the table, the
// hint window still shows the own section's translation.

#include "ServicesTestSupport.h"

#include <functional>

#include "engine/core/hxRegisterCallback.h"
#include "game/ShellTables.h"

namespace MessageSectionsCases {

using ServicesTest::ServicesFixture;

// Each test builds a localization table with two rows for one key, a decoy from a foreign section
// first and the right section second, and installs it in g_Localization before the text is asked
// for. A lookup by key alone that stops at the first match would give "falsch", so "richtig"
// proves that the section was compared too.
class MessageSections : public ServicesFixture {
protected:
    static hxLocEntry Entry(const char* key, const char* section, const char* german)
    {
        // Slot 0 repeats the key, while slot 2 holds the translation that a table with m_iLanguage
        // 2 hands out.
        hxLocEntry entry;
        entry[kLocKeySlot] = key;
        entry[hxLocLanguageSlot(0)] = key;
        entry[hxLocLanguageSlot(2)] = german;
        entry[kLocSectionSlot] = section;
        return entry;
    }
};

TEST_F(MessageSections, EachScreenFindsItsTextInItsOwnSection)
{
    struct Case {
        const char* section;
        const char* text;
        std::function<void(GameApp&)> show;
    };
    const Case cases[] = {
        {"gameapp_msg", "Time is frozen there and everything stopped motionless.",
         [](GameApp& app) { app.ShowTimeFrozenMessage(); }},
        {"menu_msg", "Each scene contains a hidden heart-medallion. Find them all.",
         [](GameApp&) { hxRegisterCallback::Run("EXTRAS_Button_CollectibleInfo", nullptr); }},
        {"dlgsece_msg", "Please play all the chapters of the Main Story to unlock the BONUS chapter.",
         [](GameApp& app) { app.GetMenu()->m_DlgSECE.OnBonus(nullptr); }},
        {"hintmanager_msg", "Hint and skip function is blocked in professional mode...",
         [](GameApp& app) {
             // The hint time has to be set before the call, so that the request is answered with
             // the blocked message.
             app.GetMenu()->m_Difficulty.m_fHintTime = 1000.0f;
             app.m_HintManager.OnGameMenuGetHint(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        hxLocalization table;
        table.AppendEntry(Entry(c.text, "login_msg", "falsch"));
        table.AppendEntry(Entry(c.text, c.section, "richtig"));
        table.m_iLanguage = 2;
        g_Localization = std::move(table);

        c.show(*m_app);
        EXPECT_EQ(CountInTrace("hint window: richtig (0xFFFFFFFF)"), 1);
        EXPECT_EQ(CountInTrace("hint window: falsch"), 0);
        // The trace is emptied so that the next case can again expect exactly one "richtig".
        m_trace.Clear();
    }
}

// The tutorial's steps take their texts from the application's section too.
TEST_F(MessageSections, TutorialStepsReadTheApplicationsSection)
{
    const char* first = kTutorialStepRows[0].text;
    hxLocalization table;
    table.AppendEntry(Entry(first, "menu_msg", "falsch"));
    table.AppendEntry(Entry(first, "gameapp_msg", "richtig"));
    table.m_iLanguage = 2;
    g_Localization = std::move(table);
    // The steps keep their text in m_sText when they are built, so the table must be installed
    // first.
    m_app->BuildTutorialSteps();
    EXPECT_EQ(m_app->m_TutorialSteps[0].m_sText, "richtig");
}

} // namespace
