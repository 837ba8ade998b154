/*
 * Supplies the dialog files and the lookups that tests of the play road and its dialogs share. The
 * fixture writes small layouts and animations into the program folder, so a dialog opened by a
 * click finds the widget names it and the tests use. The helpers then work on both sides of the
 * running menu: they set the player, write or read Ann's profile on disk, and hand out the live
 * widgets and dialogs. What was shown as a hint is read from the trace, which grows until a test
 * clears it.
 */
#pragma once

// The menu fixture with the layouts of the options, difficulty, credits and
// campaign-chooser dialogs, the play fade-out and the credits loop, and a
// current player "Ann" with helpers for her profile and saves.

#include "MenuTestSupport.h"

#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Slider.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "storage/IniStore.h"

namespace PlayRoadTest {

using GameTest::LayoutText;
using GameTest::W;

// A derived fixture still has to call SetPlayer, as nothing here sets the current player.
class DialogFixture : public MenuTest::MenuFixture {
protected:
    // Writes through m_program and leaves the folder argument unused. A widget that a test clicks
    // or looks up must be named in these lists.
    void PrepareProgramFolder(const std::filesystem::path&) override
    {
        m_program.Write("screen/Options/layout.xml",
                        LayoutText({{"Slider", "options_music_slider"}, {"Slider", "options_sfx_slider"},
                                    {"Slider", "options_env_slider"}, {"Slider", "options_vo_slider"},
                                    {"CheckBox", "options_checkbox_muteall"},
                                    {"CheckBox", "options_checkbox_fullscreen"},
                                    {"CheckBox", "options_checkbox_customcursor"}, {"TextLabel", "OptionsOK"},
                                    GameTest::WayOn("TextLabel", "options_button_ok")}));
        m_program.Write("screen/credits/layout.xml",
                        LayoutText({{"TextLabel", "CREDITS_text"}, GameTest::WayOn("TextLabel", "CREDITS_button_back")}));
        m_program.Write("screen/credits/loop.xml", GameTest::AnimationOf("CREDITS_text", 730));
        std::vector<W> difficulty = {{"TextLabel", "difficulty_text"},
                                     {"TextLabel", "difficulty_OK"},
                                     {"Slider", "difficulty_slider_HINT"},
                                     {"Slider", "difficulty_slider_SKIP"},
                                     {"TextLabel", "difficulty_slider_HINT_text"},
                                     {"TextLabel", "difficulty_slider_SKIP_text"},
                                     {"TextLabel", "difficulty_slider_HINT_back"}};
        // The numbers run on across both name forms: 4 gives "difficulty_checkbox_4", 5 gives
        // "difficulty_checkbox_OPTION_5".
        for (int n = 1; n <= 10; ++n)
            difficulty.push_back({"CheckBox", n <= 4 ? "difficulty_checkbox_" + std::to_string(n)
                                                     : "difficulty_checkbox_OPTION_" + std::to_string(n)});
        // In front of the rest, which lies where it does.
        difficulty.push_back(GameTest::WayOn("TextLabel", "difficulty_button_ok"));
        m_program.Write("screen/Difficulty/layout.xml", LayoutText(difficulty));
        m_program.Write("screen/DLG_SECE/layout.xml",
                        LayoutText({{"Bitmap", "SECE_state"}, {"TextLabel", "SECE_percent"},
                                    {"TextLabel", "SECE_progress_bar"}, {"TextLabel", "SECE_lock"},
                                    {"TextLabel", "SECE_BONUS_Text"}, {"TextLabel", "SECE_BONUS_RESET"},
                                    {"TextLabel", "SECE_Bonus_Chapter_s_glow"}, {"TextLabel", "SECE_CE_dark"},
                                    {"TextLabel", "SECE_UNLOCK_ALL"}, {"Bitmap", "SECE_Target_BONUS"}}));
        // These 30 frames set how long a test has to wait after Play; PlayRoad's RunFadeOut runs
        // 40 and so outlasts them.
        m_program.Write("screen/mainmenu/fadeout.xml", GameTest::AnimationOf("LOGO", 30));
        m_program.Write("screen/mainmenu/sece_to_menu.xml", GameTest::AnimationOf("LOGO", 6));
    }

    // An empty name stands for no current player.
    void SetPlayer(const std::string& name) { Menu().GetLogin().SetName(name); }
    // Fixed to Ann: after SetPlayer with another name, the profile helpers still read and write
    // her file.
    std::string ProfilePath() const { return Game::GetSaveFolder() + "Ann.ini"; }
    void WriteProfile(const std::string& text) { WriteSaveFile("Ann.ini", text); }
    // A key as the disk holds it; "(none)" when absent.
    std::string ProfileKey(const char* key)
    {
        // Without this the store could answer from memory, and a value that was not saved would
        // pass.
        Glim::IniStore::Forget(ProfilePath());
        return Glim::IniStore::GetString("Game", key, "(none)", ProfilePath());
    }
    // Null for a missing widget and for one that is no slider, so a test should check it before
    // use.
    Glim::Slider* SliderOf(const char* name)
    {
        hxWidget* widget = Find(name);
        return widget != nullptr ? dynamic_cast<Glim::Slider*>(widget->GetGlimWidget()) : nullptr;
    }
    Glim::Checkbox* BoxOf(const std::string& name)
    {
        hxWidget* widget = Find(name.c_str());
        return widget != nullptr ? dynamic_cast<Glim::Checkbox*>(widget->GetGlimWidget()) : nullptr;
    }
    // The hint-window texts shown so far (the stand-in traces them).
    bool HintShown(const std::string& text) const
    {
        // Finds the text anywhere in the trace, so the start of a hint is enough, and one shown
        // earlier still counts until the trace is cleared.
        return m_trace.Text().find("hint window: " + text) != std::string::npos;
    }
    // These three return references into the running menu, so a change made through them acts on
    // the live dialogs.
    TOptions& Options() { return Menu().m_Options; }
    TDifficulty& Difficulty() { return Menu().m_Difficulty; }
    TDlgSECE& Chooser() { return Menu().m_DlgSECE; }
};

} // namespace PlayRoadTest
