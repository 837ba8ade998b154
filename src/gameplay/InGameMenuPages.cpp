// The journal and the guide, two pages of the in-game menu. The journal
// shows one page layout per found task ("screen\Journal\<folder>\"); the
// guide shows numbered pages with up to four close-ups in the guide's zoom
// frame. Main thread.

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HiddenObjectGame.h"
#include "gameplay/HintWindow.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/MenuLocal.h"
#include "gameplay/ZoomScreenFrame.h"

namespace {

using MenuLocal::Anim;
using MenuLocal::CurrentScene;
using MenuLocal::Find;
using MenuLocal::PlaySound;
using MenuLocal::ReopenPinnedBar;

// OpenJournal plays the first of these and quietens the last two; OnJournalClosed plays the
// second.
constexpr const char* kBook = "screen\\GameMenu\\animations\\book.xml";
constexpr const char* kBookClose = "screen\\GameMenu\\animations\\book_close.xml";
constexpr const char* kBookRenew = "screen\\GameMenu\\animations\\book_renew.xml";
constexpr const char* kBookLoop = "screen\\GameMenu\\animations\\book_loop.xml";

// The guide page each chapter button opens, by chapter number.
constexpr int kGuideChapters[] = {1, 2, 8, 13, 19, 24, 30, 35, 47, 40, 42, 50, 52, 59};
// Zooms count from 1 to this number. The callback names and the unloading in UnloadGuidePage both
// take their range from here, so the buttons registered and the layouts released agree.
constexpr int kGuideZooms = 4;
// The buttons that close a journal or guide page.
constexpr const char* kJournalClose = "journal_close";
constexpr const char* kGuideClose = "guide_close";

// One table serves both registering and unregistering, so a row added here is also taken back. The
// journal's and the guide's buttons share the enter and exit handlers, which change nothing but
// the cursor.
constexpr MenuLocal::CallbackEntry<TInGameMenu> kPageCallbacks[] = {
    {"OnMenuBookButtonClick", &TInGameMenu::OnBookClick},
    {"OnMenuBookButtonCloseClick", &TInGameMenu::OnBookCloseClick},
    {"JOURNAL_RIGHT", &TInGameMenu::OnJournalRight},
    {"JOURNAL_LEFT", &TInGameMenu::OnJournalLeft},
    {"OnMenuBookButtonRealEnter", &TInGameMenu::OnBookRealEnter},
    {"OnMenuBookButtonRealLeave", &TInGameMenu::OnBookRealLeave},
    {"OnMenuBookButtonEnter", &TInGameMenu::OnPageButtonEnter},
    {"OnMenuGuideButtonEnter", &TInGameMenu::OnPageButtonEnter},
    {"OnMenuBookButtonExit", &TInGameMenu::OnPageButtonExit},
    {"OnMenuGuideButtonExit", &TInGameMenu::OnPageButtonExit},
    {"GAMEMENU_L_GUIDE_button_CLICK", &TInGameMenu::OnGuideClick},
    {"OnMenuGuideButtonCloseClick", &TInGameMenu::OnGuideCloseClick},
    {"GUIDE_RIGHT", &TInGameMenu::OnGuideRight},
    {"GUIDE_LEFT", &TInGameMenu::OnGuideLeft},
};

// A callback that calls a menu operation with a fixed number: a guide page
// or a zoom.
class TNumberedCallback final : public ThxFunctorBase {
public:
    using Member = void (TInGameMenu::*)(int);
    // The number is fixed at registration, which lets one member serve many buttons instead of
    // needing a handler for each.
    TNumberedCallback(TInGameMenu* menu, Member member, int number)
        : m_pMenu(menu), m_pMember(member), m_iNumber(number)
    {
    }
    // The event is ignored: the stored number alone says which page or zoom is meant.
    void Call(hxWidgetEvent*) override { (m_pMenu->*m_pMember)(m_iNumber); }

private:
    // Borrowed, not owned. The menu has to outlive the registration, so UnregisterPageCallbacks
    // must run before the menu goes.
    TInGameMenu* m_pMenu;
    Member m_pMember;
    int m_iNumber;
};

// One row of the numbered list: the name the layouts call, the operation, and the number handed to
// it.
struct NumberedCallback {
    std::string name;
    TNumberedCallback::Member member;
    int number;
};

// "GUIDE_PAGE0", the chapters and the zooms.
std::vector<NumberedCallback> NumberedCallbacks()
{
    // Built anew on each call, for registering and for unregistering alike. With fourteen chapters
    // and four zooms it holds 1 + 14 + 8 = 23 entries.
    std::vector<NumberedCallback> callbacks;
    callbacks.push_back({"GUIDE_PAGE0", &TInGameMenu::ShowGuidePage, 0});
    // Chapter names count from 0 and follow the table's order: "GUIDE_CHAPTER_2" opens page 8. The
    // pages need not ascend, since chapter 8 opens page 47 and chapter 9 page 40.
    for (size_t i = 0; i < std::size(kGuideChapters); ++i)
        callbacks.push_back({"GUIDE_CHAPTER_" + std::to_string(i), &TInGameMenu::ShowGuidePage, kGuideChapters[i]});
    // Each zoom gets an opening and a closing name. OpenGuideZoom hands the closing name to the
    // zoom frame, so the spelling here and there must match.
    for (int k = 1; k <= kGuideZooms; ++k) {
        callbacks.push_back({"GUIDEOPEN_ZOOM" + std::to_string(k), &TInGameMenu::OpenGuideZoom, k});
        callbacks.push_back({"GUIDECLOSE_ZOOM" + std::to_string(k), &TInGameMenu::CloseGuideZoom, k});
    }
    return callbacks;
}

// The widgets whose click toggles the journal (the heads-up book): a
// journal page lies over them and leaves them its way out.
std::vector<std::string> BookButtons()
{
    std::vector<std::string> names;
    if (g_pLayoutManager == nullptr)
        return names;
    // Goes by what a widget does when clicked, not by its name, so a new book button in a layout
    // is picked up without a change here.
    for (const auto& [name, widget] : g_pLayoutManager->GetWidgets()) {
        // Starts empty for each widget, so nothing of the previous widget's callback can carry
        // over.
        std::string callback;
        widget->GetProperty("OnClickCallback", callback);
        if (callback == "OnMenuBookButtonClick")
            names.push_back(name);
    }
    return names;
}

void Unload(const std::string& path)
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(path.c_str());
}

// Returns a copy of the list as it stands now, or an empty one without the services. The journal's
// methods ask again each time and fit their stored index to the answer, since the list may differ
// from the one the index was chosen in.
std::vector<std::string> PageList()
{
    const TAppServices* app = TAppServices::Get();
    return app != nullptr ? app->GetFoundTaskPages() : std::vector<std::string>();
}

bool IsFound(const std::string& name)
{
    const TAppServices* app = TAppServices::Get();
    return app != nullptr && app->IsTaskObjectFound(name);
}

void SetKind(int kind)
{
    if (TAppServices* app = TAppServices::Get())
        app->Cursor().SetKind(kind);
}

// Null means the services are absent; otherwise the frame belongs to them and is only borrowed
// here.
TZoomScreenFrame* GuideFrame()
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr ? &app->GuideZoomFrame() : nullptr;
}

// The page `step` (1 or -1) away from `current`, wrapping round past either
// end; a page from a save outside the guide wraps the same way.
int GuideNeighbour(int current, int step)
{
    // The bound is itself a valid page. A step of -1 from page 0 gives -1 and so returns
    // kGuidePageBound; a step of 1 from the bound returns 0.
    const int page = current + step;
    if (page >= 0 && page <= TInGameMenu::kGuidePageBound)
        return page;
    return step > 0 ? 0 : TInGameMenu::kGuidePageBound;
}

// A journal index held in 0..last; a save or an earlier list may leave one
// outside the list now found.
int ClampPage(int index, int last)
{
    // Needs a last of at least 0, so callers turn away an empty list first. With last 4, an index
    // of 7 gives 4 and an index of -2 gives 0.
    return index < 0 ? 0 : (index > last ? last : index);
}

// The page number under the journal's page, counted from 1.
void ShowJournalPageNumber(int index)
{
    // Index 0 is shown as 1.
    if (hxWidget* number = Find("journal_page_No"))
        number->SetInt("Text", index + 1, 1);
}

void ShowBookHighlight(bool shown)
{
    if (hxWidget* highlight = Find("GAMEMENU_book_highlight"))
        highlight->SetProperty("Visible", shown ? "1" : "0", 0);
}

// The centre of "guide_zoom<k>" on the guide page, truncated; false without
// the widget.
bool GuideZoomOrigin(int k, int& x, int& y)
{
    const std::string name = "guide_zoom" + std::to_string(k);
    hxWidget* widget = Find(name.c_str());
    if (widget == nullptr)
        return false;
    // A widget with Left 100 and Width 51 has its centre at 125.5, which is cut to 125. The
    // outputs are written only once the widget is found.
    x = static_cast<int>(widget->GetFloat("Left") + widget->GetFloat("Width") * 0.5f);
    y = static_cast<int>(widget->GetFloat("Top") + widget->GetFloat("Height") * 0.5f);
    return true;
}

} // namespace

void TInGameMenu::RegisterPageCallbacks()
{
    // The fixed callbacks come from the table, the numbered ones from the list. Both kinds hold
    // this menu's pointer, and the registry receives the numbered ones as owner.
    MenuLocal::RegisterCallbacks(this, kPageCallbacks);
    for (const NumberedCallback& entry : NumberedCallbacks())
        hxRegisterCallback::Register(entry.name, std::make_unique<TNumberedCallback>(this, entry.member, entry.number));
}

void TInGameMenu::UnregisterPageCallbacks()
{
    MenuLocal::UnregisterCallbacks(kPageCallbacks);
    // Only the names matter here; the members and numbers of the rebuilt list go unused.
    for (const NumberedCallback& entry : NumberedCallbacks())
        hxRegisterCallback::Unregister(entry.name);
}

// --- Journal ----------------------------------------------------------------------

std::string TInGameMenu::GetJournalPageName(const std::string& foundTask)
{
    // Both parts of a task share one page. The cut takes the last three characters, so it relies
    // on the part mark standing at the end: "task_key_p1" and "task_key_p2" both give "task_key".
    const bool part = foundTask.find("_p1") != std::string::npos || foundTask.find("_p2") != std::string::npos;
    return part ? foundTask.substr(0, foundTask.size() - 3) : foundTask;
}

// The folder is the page name without its first five characters: "task_key" with "layout.xml"
// gives "screen\Journal\key\layout.xml". A name of five characters or fewer gives an empty folder,
// and the length test keeps substr from throwing on one shorter than five.
std::string TInGameMenu::GetJournalPageFile(const std::string& pageName, const char* file)
{
    const std::string folder = pageName.size() > 5 ? pageName.substr(5) : std::string();
    return "screen\\Journal\\" + folder + "\\" + file;
}

// After a closing has begun the flag stays set until OnJournalClosed runs, so the journal counts
// as open while its closing animation plays.
void TInGameMenu::OnBookClick(hxWidgetEvent*)
{
    if (m_bJournalOpen)
        CloseJournal();
    else
        OpenJournal();
}

void TInGameMenu::OnBookCloseClick(hxWidgetEvent*)
{
    CloseJournal();
}

// Chooses a page, opens its layout, then starts the animations and brings number, arrows and parts
// up to date. Nothing is played unless the layout opened.
void TInGameMenu::OpenJournal()
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr || app->FoundWindow().IsShown())
        return;
    // Raised before the scene is asked and the page is opened, so each early exit below has to
    // lower it again.
    m_bJournalOpen = true;
    THiddenObjectGame* scene = CurrentScene();
    if (scene != nullptr)
        scene->ClearClickRecord();
    const std::vector<std::string> pages = PageList();
    if (scene != nullptr && !scene->MayOpenJournal()) {
        m_bJournalOpen = false;
        return;
    }
    // A save may bring no page at all (no found task, or only second
    // parts): there is nothing to open.
    if (pages.empty()) {
        m_bJournalOpen = false;
        return;
    }
    const std::string text = scene != nullptr ? scene->GetSceneText() : std::string();
    // The last entry is the default; the first entry equal to the scene's text replaces it. With
    // five pages and a match at index 2 the journal opens there and shows number 3; without a
    // match it opens index 4 and shows 5.
    int index = static_cast<int>(pages.size()) - 1;
    if (!text.empty())
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == text) {
                index = static_cast<int>(i);
                break;
            }
    m_iJournalPage = index;
    m_sJournalPageName = GetJournalPageName(pages[static_cast<size_t>(index)]);
    const std::string opening = GetJournalPageFile(m_sJournalPageName, "journal_open.xml");
    if (!hxOpenPage(GetJournalPageFile(m_sJournalPageName, "layout.xml").c_str(), false, "12", BookButtons(),
                    {kJournalClose}, {kBook, opening})) {
        m_bJournalOpen = false;
        return;
    }
    PlaySound("SE_journal_open", true);
    (void)hxPlayAnimation(kBook);
    (void)hxPlayAnimation(opening.c_str());
    // Opening or closing, the journal takes the whole screen's mouse: a
    // press would turn a page that is going, or act on the scene beneath.
    hxBeginChangeWhilePlaying(opening, hxChangeOrder_Screen);
    // Number, arrows and RefreshPageWidgets look up widgets and read the page index and name, so
    // they come after the page is open and both fields are set.
    ShowJournalPageNumber(index);
    UpdateJournalArrows();
    // Touched only after a successful opening, so a refused one leaves both animations as they
    // were. Either may be absent.
    if (hxAnimationContainer* renew = Anim(kBookRenew))
        renew->Stop();
    if (hxAnimationContainer* loop = Anim(kBookLoop))
        loop->ClearLoop();
    RefreshPageWidgets();
}

void TInGameMenu::OnJournalRight(hxWidgetEvent*)
{
    TurnJournalPage(1);
}

void TInGameMenu::OnJournalLeft(hxWidgetEvent*)
{
    TurnJournalPage(-1);
}

// Moves one page and stops at the ends, unlike the guide, which wraps round. At an end nothing is
// unloaded and no sound plays.
void TInGameMenu::TurnJournalPage(int step)
{
    const std::vector<std::string> pages = PageList();
    const int last = static_cast<int>(pages.size()) - 1;
    if (last < 0)
        return;
    int index = ClampPage(m_iJournalPage, last);
    if ((step > 0 && index >= last) || (step < 0 && index <= 0))
        return;
    PlaySound("SE_journal_open", true);
    // The page being left is worked out from the list and the fitted index, and unloaded before
    // the new one is opened.
    const std::string left = GetJournalPageName(pages[static_cast<size_t>(index)]);
    Unload(GetJournalPageFile(left, "layout.xml"));
    // With entries "task_a_p1", "task_a_p2" and "task_b", a step right from index 0 wants 1, finds
    // the same page name and goes on to 2. If the doubled entry is the last one, fitting keeps the
    // index there and the same page is opened again.
    const int wanted = index + step;
    index = ClampPage(wanted, last);
    // A second entry of the page just left is skipped.
    if (index == wanted && GetJournalPageName(pages[static_cast<size_t>(index)]) == left)
        index = ClampPage(index + step, last);
    // Stored before the page is opened, because OnJournalClosed unloads by this name if the
    // opening fails.
    m_iJournalPage = index;
    m_sJournalPageName = GetJournalPageName(pages[static_cast<size_t>(index)]);
    if (!hxOpenPage(GetJournalPageFile(m_sJournalPageName, "layout.xml").c_str(), true, "12", BookButtons(),
                    {kJournalClose})) {
        // A page that cannot be shown closes the journal: none is left
        // open to close it by.
        OnJournalClosed(nullptr);
        return;
    }
    ShowJournalPageNumber(index);
    UpdateJournalArrows();
    RefreshPageWidgets();
}

// An arrow shows only where TurnJournalPage could move. With a single page last is 0, and with
// none it is -1, so both arrows are hidden.
void TInGameMenu::UpdateJournalArrows()
{
    const int last = static_cast<int>(PageList().size()) - 1;
    if (hxWidget* right = Find("journal_right"))
        right->SetProperty("Visible", m_iJournalPage < last ? "1" : "0", 0);
    if (hxWidget* left = Find("journal_left"))
        left->SetProperty("Visible", m_iJournalPage > 0 ? "1" : "0", 0);
}

// Only starts the closing; the flag, the unloading and the scene's notice wait for
// OnJournalClosed, which the animation calls at its end.
void TInGameMenu::CloseJournal()
{
    const std::vector<std::string> pages = PageList();
    if (!pages.empty()) {
        // The name is taken again from the current list, so that the animation and the later
        // unloading speak of the same page. With an empty list the name last stored is used.
        const int index = ClampPage(m_iJournalPage, static_cast<int>(pages.size()) - 1);
        m_sJournalPageName = GetJournalPageName(pages[static_cast<size_t>(index)]);
    }
    const std::string closing = GetJournalPageFile(m_sJournalPageName, "journal_close.xml");
    (void)hxPlayAnimation(closing.c_str(), std::make_unique<ThxFunctor<TInGameMenu>>(this, &TInGameMenu::OnJournalClosed));
    // Holds the whole screen's mouse while the page goes, as in OpenJournal.
    hxBeginChangeWhilePlaying(closing, hxChangeOrder_Screen);
}

// Ends the journal, called by the closing animation or directly by TurnJournalPage with a null
// event, so the event must not be read.
void TInGameMenu::OnJournalClosed(hxWidgetEvent*)
{
    // Lowered first, so that whatever runs below already finds the journal closed.
    m_bJournalOpen = false;
    ReopenPinnedBar();
    PlaySound("SE_journal_open", true);
    (void)hxPlayAnimation(kBookClose);
    Unload(GetJournalPageFile(m_sJournalPageName, "layout.xml"));
    TAppServices* app = TAppServices::Get();
    // The scene to be told is looked up through state 9, not through CurrentScene as in
    // OpenJournal. Each link of the chain may be missing, and then no scene is told.
    TGameScreen* first = app != nullptr ? app->GetSceneOfState(9) : nullptr;
    THiddenObjectGame* scene = first != nullptr ? first->GetHiddenObjectGame() : nullptr;
    if (scene != nullptr)
        scene->JournalClosed();
    RefreshPageWidgets();
}

void TInGameMenu::OnBookRealEnter(hxWidgetEvent*)
{
    // Remembered apart from the widget, so the state is kept even while the highlight is not
    // loaded.
    m_bBookHighlight = true;
    ShowBookHighlight(true);
}

void TInGameMenu::OnBookRealLeave(hxWidgetEvent*)
{
    m_bBookHighlight = false;
    ShowBookHighlight(false);
}

// Sets a fixed kind, and OnPageButtonExit sets 1 again rather than the kind that was there before.
void TInGameMenu::OnPageButtonEnter(hxWidgetEvent*)
{
    SetKind(5);
}

void TInGameMenu::OnPageButtonExit(hxWidgetEvent*)
{
    SetKind(1);
}

// Brings the loaded widgets in line with the journal's page and the tasks found. OpenGuide calls
// it too, so each widget is looked up first and may be missing.
void TInGameMenu::RefreshPageWidgets()
{
    const std::vector<std::string> pages = PageList();
    if (hxWidget* number = Find("journal_pagenumber"))
        number->SetProperty("Text", std::to_string(m_iJournalPage + 1).c_str(), 1);
    RefreshMapMarkers();
    // A lone page cannot be turned, so both arrows go whatever the stored index says.
    if (pages.size() < 2)
        for (const char* name : {"journal_left", "journal_right"})
            if (hxWidget* arrow = Find(name))
                arrow->SetProperty("Visible", "0", 0);
    // A task found whole, under its plain name, hides no part.
    if (IsFound(m_sJournalPageName))
        return;
    // A page found in parts shows only the parts found so far.
    const bool first = IsFound(m_sJournalPageName + "_p1");
    const bool second = IsFound(m_sJournalPageName + "_p2");
    // Looks only at this page's own layout, and only at names containing "journal_". If just the
    // first part is found, "journal_text_p2" is hidden while "journal_text_p1" and unmarked
    // widgets stay as they are. Nothing is shown again here.
    const std::string file = GetJournalPageFile(m_sJournalPageName, "layout.xml");
    hxLayoutSet* set = g_pLayoutManager != nullptr ? g_pLayoutManager->GetLayoutSet(file.c_str()) : nullptr;
    if (set == nullptr)
        return;
    for (hxWidget* widget : *set) {
        const std::string name = widget->GetName();
        if (name.find("journal_") == std::string::npos)
            continue;
        if ((!first && name.find("_p1") != std::string::npos) || (!second && name.find("_p2") != std::string::npos))
            widget->SetProperty("Visible", "0", 0);
    }
}

// --- Guide ------------------------------------------------------------------------

std::string TInGameMenu::GetGuidePageFile(int n)
{
    // The page number is padded to three digits: 7 gives "screen\guide\page_007\layout.xml".
    char path[128];
    std::snprintf(path, sizeof path, "screen\\guide\\page_%03d\\layout.xml", n);
    return path;
}

std::string TInGameMenu::GetGuideZoomFile(int n, int k)
{
    // Zoom 2 of page 7 gives "screen\guide\page_007\zoom_2\layout.xml".
    char path[256];
    std::snprintf(path, sizeof path, "screen\\guide\\page_%03d\\zoom_%d\\layout.xml", n, k);
    return path;
}

void TInGameMenu::OnGuideClick(hxWidgetEvent*)
{
    TAppServices* app = TAppServices::Get();
    // While an item hangs on the cursor the click does nothing, not even a sound.
    if (app == nullptr || app->Cursor().GetAttachedItem() != nullptr)
        return;
    PlaySound("SE_CLICK_MAINMENU", false);
    OpenGuide();
}

void TInGameMenu::OnGuideCloseClick(hxWidgetEvent*)
{
    CloseGuide();
}

void TInGameMenu::OpenGuide()
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return;
    // Raised early as in OpenJournal, and lowered again if the page cannot be opened.
    // CurrentGuidePage gives a reference, so the correction below is stored and not just used
    // once.
    m_bGuideOpen = true;
    if (THiddenObjectGame* scene = CurrentScene())
        scene->ClearClickRecord();
    PlaySound("SE_journal_open", true);
    // The page comes from the save: one that is never shown opens page 0.
    if (app->CurrentGuidePage() < 0 || app->CurrentGuidePage() > kGuidePageBound)
        app->CurrentGuidePage() = 0;
    if (!hxOpenPage(GetGuidePageFile(app->CurrentGuidePage()).c_str(), false, "12", {}, {kGuideClose})) {
        m_bGuideOpen = false;
        return;
    }
    if (TZoomScreenFrame* frame = GuideFrame())
        frame->Reset();
    RefreshPageWidgets();
}

// Closes at once, with no animation to wait for. The page number is kept, so the guide opens next
// time where it was left.
void TInGameMenu::CloseGuide()
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr)
        return;
    m_bGuideOpen = false;
    ReopenPinnedBar();
    UnloadGuidePage(app->CurrentGuidePage());
    if (TZoomScreenFrame* frame = GuideFrame())
        Unload(frame->GetFrameLayout());
}

void TInGameMenu::OnGuideRight(hxWidgetEvent*)
{
    if (TAppServices* app = TAppServices::Get())
        ShowGuidePage(GuideNeighbour(app->CurrentGuidePage(), 1));
}

void TInGameMenu::OnGuideLeft(hxWidgetEvent*)
{
    if (TAppServices* app = TAppServices::Get())
        ShowGuidePage(GuideNeighbour(app->CurrentGuidePage(), -1));
}

// Reached from the arrows, the chapter buttons and "GUIDE_PAGE0". A number outside 0 to the bound
// is ignored and leaves the present page open.
void TInGameMenu::ShowGuidePage(int n)
{
    TAppServices* app = TAppServices::Get();
    if (app == nullptr || n < 0 || n > kGuidePageBound)
        return;
    // The old page must go before its number is overwritten, since that number is all that tells
    // which layouts to unload. If the new page then fails to open, CloseGuide works with the new
    // number.
    UnloadGuidePage(app->CurrentGuidePage());
    app->CurrentGuidePage() = n;
    if (!hxOpenPage(GetGuidePageFile(n).c_str(), false, "12", {}, {kGuideClose}))
        CloseGuide();
}

// Tries the page and all its zooms, because no record is kept of which close-ups were opened.
void TInGameMenu::UnloadGuidePage(int n)
{
    Unload(GetGuidePageFile(n));
    for (int k = 1; k <= kGuideZooms; ++k)
        Unload(GetGuideZoomFile(n, k));
}

// Shows close-up k growing out of its small picture on the page. Without that widget, nothing is
// loaded and the frame is left alone.
void TInGameMenu::OpenGuideZoom(int k)
{
    TAppServices* app = TAppServices::Get();
    TZoomScreenFrame* frame = GuideFrame();
    int x = 0;
    int y = 0;
    if (app == nullptr || frame == nullptr || !GuideZoomOrigin(k, x, y))
        return;
    // The close-up's layout is put on layer 13. If it cannot be loaded, the frame is still set up
    // and zoomed.
    const std::string zoom = GetGuideZoomFile(app->CurrentGuidePage(), k);
    // Not a page of its own: the zoom frame's click field beneath it closes
    // it.
    if (g_pLayoutManager != nullptr && g_pLayoutManager->LoadLayout(zoom.c_str(), true))
        hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(zoom.c_str()), "Layer", "13", 0);
    // Origin and content are given before the zoom starts. The close callback carries k, so that
    // CloseGuideZoom shrinks the picture back to the same widget.
    frame->SetAppearOrigin(x, y);
    frame->SetContentLayout(zoom);
    frame->ZoomIn(false);
    frame->SetCloseCallback("GUIDECLOSE_ZOOM" + std::to_string(k));
}

// Mirrors OpenGuideZoom: the origin is measured again, the frame zooms out, and its close callback
// is emptied. Nothing is unloaded here; UnloadGuidePage includes this close-up's path.
void TInGameMenu::CloseGuideZoom(int k)
{
    TAppServices* app = TAppServices::Get();
    TZoomScreenFrame* frame = GuideFrame();
    int x = 0;
    int y = 0;
    if (app == nullptr || frame == nullptr || !GuideZoomOrigin(k, x, y))
        return;
    frame->SetAppearOrigin(x, y);
    frame->SetContentLayout(GetGuideZoomFile(app->CurrentGuidePage(), k));
    frame->ZoomOut(false);
    frame->SetCloseCallback(std::string());
}
