#include "game/StartData.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "game/Difficulty.h"
#include "game/Login.h"
#include "game/Menu.h"
#include "gameplay/InGameMenu.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"

namespace Game {

namespace {

namespace Store = Glim::GroupFileStore;

// The screens a new player must pass to reach the first scene, in the order
// met, each loaded as its opener loads it: without one of them the start
// goes through its logos to a screen of nothing, or Play does nothing. The
// main menu stays loaded beneath the welcome and the difficulty, as in
// play. A new player leaves the main menu by Play, the welcome and the
// difficulty by their OK; each is judged as its opener lays it, from the
// opener's own lists.
struct TNeeded {
    const char* layout;
    bool overwriteScreen;
    // "Layer" of a page, or null.
    const char* layer;
    std::vector<std::string> waysOn;
    // The animations played as it appears, the widgets hidden as it opens.
    std::vector<std::string> openings;
    std::vector<std::string> hidden;
    bool stays;
};

std::vector<TNeeded> Needed()
{
    return {
        {TMenu::kLayout, true, nullptr, {TMenu::kPlayButton}, TMenu::Openings(),
         std::vector<std::string>(std::begin(TMenu::kIntroOverlay), std::end(TMenu::kIntroOverlay)), true},
        {TLogin::kLayout, true, "12", TLogin::WaysOnIn(TLogin::kModeWelcome), {},
         TLogin::HiddenIn(TLogin::kModeWelcome), false},
        {TDifficulty::kLayout, false, "12", {TDifficulty::kOkButton}, {}, {}, false},
        {TMenu::kLoadingLayout, true, nullptr, {}, {}, {}, false},
        {TInGameMenu::kLayout, false, nullptr, {}, {}, {}, false},
    };
}

// The first start screen that cannot serve, why, and the words for it.
struct TFault {
    const char* layout;
    hxUnshownCause cause;
    std::string fate;
};

// Each start screen read and judged by the game's own layout reader and the
// judge of its pages, on the application's widget tree before any window:
// the engine runs for the check alone when it is not running yet. The
// callbacks the ways on name are asked of the registry the game plays
// with: every one the game has is registered once the application is made.
std::optional<TFault> FindStartScreenFault(Glim::GlimAppBase& app)
{
    const bool ownEngine = g_pLayoutManager == nullptr;
    if (ownEngine)
        hxInitEngine(&app, false);
    hxLayoutManager& layouts = *g_pLayoutManager;
    const bool ownScreen = layouts.FindWidget("Screen") == nullptr;
    if (ownScreen)
        (void)layouts.CreateWidget("Screen", "Screen", nullptr, "");
    std::optional<TFault> fault;
    std::vector<const char*> loaded;
    for (const TNeeded& needed : Needed()) {
        // A screen the running game shows is judged as it stands; a missing
        // one is told by the start's sentence, not as a reader's miss.
        const bool before = layouts.GetLayoutSet(needed.layout) != nullptr;
        std::optional<hxUnshownCause> cause;
        if (before) {
            cause = layouts.Unusable(needed.layout, needed.waysOn, needed.openings, needed.hidden);
        } else if (Store::FindEntry(needed.layout) < 0 || !layouts.LoadLayout(needed.layout, needed.overwriteScreen)) {
            cause = hxUnshownCause::NotLoaded;
        } else {
            loaded.push_back(needed.layout);
            if (needed.layer != nullptr)
                hxSetLayoutSetProperty(layouts.GetLayoutSet(needed.layout), "Layer", needed.layer, 0);
            cause = layouts.Unusable(needed.layout, needed.waysOn, needed.openings, needed.hidden);
        }
        if (cause) {
            fault = TFault{needed.layout, *cause, hxUnshownReason(needed.layout, *cause)};
            break;
        }
        // What the check laid and stays beneath the next lies as the player
        // has it then.
        if (needed.stays && !before)
            for (const std::string& name : needed.hidden)
                if (hxWidget* widget = layouts.FindWidget(name.c_str()))
                    widget->SetProperty("Visible", "0", 0);
        if (!needed.stays && !before) {
            layouts.UnloadLayout(needed.layout);
            loaded.pop_back();
        }
    }
    for (auto layout = loaded.rbegin(); layout != loaded.rend(); ++layout)
        layouts.UnloadLayout(*layout);
    if (ownScreen)
        layouts.DeleteWidget("Screen");
    if (ownEngine) {
        hxShutdownEngine();
        app.ProcessDeferredDeletes();
    }
    return fault;
}

// Whether any data file lies in a folder of the program folder: the program
// and what lies beside it are no game data.
bool AnyDataFile()
{
    for (int i = 0; i < Store::GetEntryCount(); ++i)
        if (const Store::Entry* entry = Store::GetEntry(i);
            entry != nullptr && !entry->deleted && entry->name.find('\\') != std::string::npos)
            return true;
    return false;
}

} // namespace

std::optional<std::string> CheckStartData(Glim::GlimAppBase& app)
{
    const std::optional<TFault> found = FindStartScreenFault(app);
    if (!found)
        return std::nullopt;
    const char* fault = found->layout;
    std::string folder = Glim::ShownPath(Store::GetBaseFolder());
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string needed = Glim::ShownPath(Store::SpelledName(fault));
    std::vector<const Store::GroupFile*> skipped;
    size_t unreadable = 0;
    for (int i = 0; i < Store::GetGroupCount(); ++i)
        if (const Store::GroupFile* pack = Store::GetGroup(i); pack != nullptr && !pack->skipped.empty()) {
            skipped.push_back(pack);
            unreadable += pack->unreadable ? 1 : 0;
        }
    const std::string start = "The game cannot start: ";
    if (!skipped.empty()) {
        const Store::GroupFile& first = *skipped.front();
        const std::string shown = Glim::ShownPath(first.path);
        const std::string why = " (" + first.skipped + ")";
        if (skipped.size() == 1)
            return start + "its data pack " + shown + (first.unreadable ? " cannot be read" : " is damaged") + why + ".";
        const char* fate = unreadable == skipped.size() ? " cannot be read"
                           : unreadable == 0           ? " are damaged"
                                                       : " are damaged or cannot be read";
        return start + std::to_string(skipped.size()) + " of its data packs in " + folder + fate + ", among them " +
               shown + why + ".";
    }
    // There but of no use: the words a layout's fault gets in play.
    if (const std::string& fate = found->fate; fate != "is missing")
        return start + "its file " + needed + " in " + folder + " " + fate + ".";
    if (Store::GetGroupCount() == 0 && !AnyDataFile())
        return start + "no game data was found in " + folder + " (no .grp pack and no " + needed + ").";
    return start + "its data in " + folder + " is incomplete (" + needed + " is missing).";
}

} // namespace Game
