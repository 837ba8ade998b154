#include "game/Extras.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "audio/TrackPlayers.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/Achievements.h"
#include "game/GameApp.h"
#include "game/MenuHelpers.h"
#include "game/SceneMembers.h"
#include "platform/system/Trace.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"

namespace {

struct TPage {
    const char* layout;
    const char* change;
};

constexpr TPage kPages[8] = {
    {nullptr, nullptr},
    {"screen\\dlg_extras\\layout.xml", "screen\\dlg_extras\\extras_change.xml"},
    {"screen\\dlg_wallpapers\\layout.xml", "screen\\dlg_wallpapers\\wallpapers_change.xml"},
    {"screen\\dlg_music\\layout.xml", "screen\\dlg_music\\music_change.xml"},
    {"screen\\dlg_concepts\\layout.xml", "screen\\dlg_concepts\\concepts_change.xml"},
    {"screen\\dlg_achievements\\layout.xml", "screen\\dlg_achievements\\achievements_change.xml"},
    {"screen\\dlg_collectibles\\layout.xml", "screen\\dlg_collectibles\\collectibles_change.xml"},
    {"screen\\dlg_story\\layout.xml", "screen\\dlg_story\\story_change.xml"},
};

// The music buttons: track of the play button, packed file of the save
// button and its name in the extras folder.
struct TMusic {
    int track;
    const char* source;
    const char* destination;
};

constexpr TMusic kMusic[6] = {
    {2, "Extras_music\\intro1.mp3", "Velmora - Intro 1.mp3"},
    {3, "Extras_music\\intro2.mp3", "Velmora - Intro 2.mp3"},
    {5, "Extras_music\\nrx2_gameplay1.mp3", "Velmora - Gameplay.mp3"},
    {4, "Extras_music\\nrx2_menu.mp3", "Velmora - Menu.mp3"},
    {19, "Extras_music\\nrx2_dialog1.mp3", "Velmora - Dialog.mp3"},
    {20, "Extras_music\\nrx2_dialog2.mp3", "Velmora - Mystic.mp3"},
};

struct TText {
    const char* name;
    const char* text;
};

constexpr TText kAchievementTexts[] = {
    {"ACHIEVEMENT_Agile", "Picking up 10 hidden objects in 10 seconds"},
    {"ACHIEVEMENT_Detective", "Picking up three hidden objects in three seconds"},
    {"ACHIEVEMENT_Eagle_Eye", "Picking up five hidden objects in five seconds"},
    {"ACHIEVEMENT_Fates_Finder", "Completing three hidden-objects screen in a row in less than three minutes each"},
    {"ACHIEVEMENT_Fiver_Aliver", "Completing five hidden-objects screen in a row in less three minutes each"},
    {"ACHIEVEMENT_Hint_Hoarder", "Completing three hidden-objects screen without a hint"},
    {"ACHIEVEMENT_How_Time_Fives", "Completing five super puzzles without skipping"},
    {"ACHIEVEMENT_Hunter", "Completing all hidden-objects screen without a hint"},
    {"ACHIEVEMENT_Master", "Complete the standard game in the Professional mode"},
    {"ACHIEVEMENT_Seeker", "Completing one hidden-objects screen without a hint"},
    {"ACHIEVEMENT_Skip_Skipper", "Completing 10 super puzzles without skipping"},
    {"ACHIEVEMENT_Speedy_Spotter", "Completing one hidden-objects screen in less then one minute"},
    {"ACHIEVEMENT_Spotter_Plodder", "Completing one hidden-objects screen in more than 10 minutes"},
    {"ACHIEVEMENT_Three_Hee_Hee", "Completing three super puzzles without skipping"},
    {"ACHIEVEMENT_Vanquisher", "Completing all super puzzles without skipping"},
};

// Statue c (1..13) is met when bit c of the character word is set.
constexpr const char* kStatueTexts[14] = {
    nullptr,
    "My sister Ilse, who was always by my side when we were children.",
    "Dark villain. He must be living in this haunted house. I wonder who is it?",
    "Mr. Oswin, afraid of every plant, whom I saved from the predator plant.",
    "Our claustrophobic tour group guide. I've saved him from ''masher-walls'' trap room.",
    "Snake - one of the traps of the House. Very dangerous.",
    "This squirrel helped me a lot.",
    "Villain's toy doll.",
    "Greta, a tourist of our group.",
    "Mrs. Oswin, the lost wife of the man who fears plants.",
    "Great archaeologist - victim of the house.",
    "Brannoc - who came to house with us.",
    "Giant flytrap - villain's servant.",
    "Edric, a man turned into a giant spider.",
};

constexpr const char* kAnimal3Text = "A parrot I found in Edric's house; a cracker made him talk.";
constexpr const char* kNotMet = "Not met yet.";
constexpr const char* kSaveFailed = "The file could not be saved in your Documents folder.";

// The messages of a save that went well. The data keys them with a
// misspelling; a table without the key shows the English text as it should
// read, not the key.
struct TSavedMessage {
    const char* key;
    const char* english;
};
constexpr TSavedMessage kConceptSaved{"Concept Art has been succesfully saved in your Documents folder.",
                                      "Concept Art has been successfully saved in your Documents folder."};
constexpr TSavedMessage kWallpaperSaved{"The wallpaper has been succesfully saved in your Documents folder.",
                                        "The wallpaper has been successfully saved in your Documents folder."};
constexpr TSavedMessage kMusicSaved{"The music track has been succesfully saved in your Documents folder.",
                                    "The music track has been successfully saved in your Documents folder."};

// Calls a member of TExtras with a number fixed at registration.
class TNumberedCall : public ThxFunctorBase {
public:
    TNumberedCall(TExtras* extras, void (TExtras::*member)(int), int number)
        : m_pExtras(extras), m_pMember(member), m_iNumber(number)
    {
    }
    void Call(hxWidgetEvent*) override { (m_pExtras->*m_pMember)(m_iNumber); }

private:
    TExtras* m_pExtras;
    void (TExtras::*m_pMember)(int);
    int m_iNumber;
};

void SetAnimationFrame(const char* name, double frame)
{
    if (g_pAnimationManager == nullptr || name == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name)) {
        const double whole = std::floor(frame);
        animation->SetFrame(static_cast<int>(whole), static_cast<int>((frame - whole) * 1000.0), true);
    }
}

// A change of page or a slide of a page's pictures takes the whole screen's
// mouse, the boxes' too: a press would act on the page being left or on the
// main menu beneath.
constexpr const char* kPageChange = "screen\\dlg_extras|change";

void HoldWhileSliding(const std::string& animation)
{
    hxBeginChangeWhilePlaying(animation, hxChangeOrder_Screen);
}

bool IsContentPage(int page)
{
    return page >= 2 && page <= 7;
}

void ShowTooltip(const char* back)
{
    Game::SetWidgetProperty(back, "Visible", "1");
}

void HideTooltip(const char* label, const char* back)
{
    Game::SetWidgetProperty(label, "Text", "");
    Game::SetWidgetProperty(back, "Visible", "0");
}

std::string SenderName(hxWidgetEvent* event)
{
    return event != nullptr && event->sender != nullptr ? event->sender->GetName() : std::string();
}

void PlaceBesidePointer(const char* label, const char* back, int x, int y)
{
    hxWidget* text = Game::FindWidget(label);
    if (text == nullptr)
        return;
    const float left = static_cast<float>(x < 384 ? x + 50 : x - 370);
    for (hxWidget* widget : {text, Game::FindWidget(back)}) {
        if (widget == nullptr)
            continue;
        widget->SetFloat("Left", left, 0);
        widget->SetFloat("Top", static_cast<float>(y), 0);
    }
}

} // namespace

TExtras::TExtras()
{
    static constexpr std::pair<const char*, int> kButtons[] = {
        {"EXTRAS_Button_Concepts", 4}, {"EXTRAS_Button_Music", 3},        {"EXTRAS_Button_Wallpapers", 2},
        {"EXTRAS_Button_Story", 7},    {"EXTRAS_Button_Collectibles", 6}, {"EXTRAS_Button_Achievements", 5},
    };
    for (const auto& [name, page] : kButtons)
        Register(name, std::make_unique<TNumberedCall>(this, &TExtras::PageButton, page));
    Register("CONCEPTS_concept_save", hxMakeFunctor(this, &TExtras::SaveConceptArt));
    Register("CONCEPTS_arr_forw", std::make_unique<TNumberedCall>(this, &TExtras::ConceptArrow, 1));
    Register("CONCEPTS_arr_back", std::make_unique<TNumberedCall>(this, &TExtras::ConceptArrow, 0));
    Register("WALLPAPERS_warr_forw", std::make_unique<TNumberedCall>(this, &TExtras::WallpaperPage, 2));
    Register("WALLPAPERS_warr_back", std::make_unique<TNumberedCall>(this, &TExtras::WallpaperPage, 1));
    for (int n = 1; n <= 8; ++n)
        Register("WALLPAPERS_Target_wallpaper_" + std::to_string(n),
                 std::make_unique<TNumberedCall>(this, &TExtras::SaveWallpaper, n));
    for (int k = 1; k <= 6; ++k) {
        Register("EXTRAS_Music_play" + std::to_string(k),
                 std::make_unique<TNumberedCall>(this, &TExtras::PlayMusic, k));
        Register("EXTRAS_Music_save" + std::to_string(k),
                 std::make_unique<TNumberedCall>(this, &TExtras::SaveMusic, k));
    }
    Register("ACHIEVEMENT_ICON_enter", hxMakeFunctor(this, &TExtras::OnAchievementEnter));
    Register("ACHIEVEMENT_ICON_leave", hxMakeFunctor(this, &TExtras::OnDescriptionLeave));
    Register("ACHIEVEMENT_ANIMAL_enter", hxMakeFunctor(this, &TExtras::OnAnimalEnter));
    Register("ACHIEVEMENT_ANIMAL_leave", hxMakeFunctor(this, &TExtras::OnDescriptionLeave));
    Register("ACHIEVEMENT_morph_enter", hxMakeFunctor(this, &TExtras::OnMorphEnter));
    Register("ACHIEVEMENT_morph_leave", hxMakeFunctor(this, &TExtras::OnDescriptionLeave));
    Register("STORY_STATUE_ENTER", hxMakeFunctor(this, &TExtras::OnStatueEnter));
    Register("STORY_STATUE_LEAVE", hxMakeFunctor(this, &TExtras::OnStatueLeave));
    // The main menu's back button beneath, which the menu's way into the
    // extras shows, is the way back from the home page and from each page
    // without a close of its own (the achievements' and collectibles' have
    // theirs, judged by their dialogs).
    for (int page : {1, 2, 3, 4, 7})
        hxLayoutWays::Set(kPages[page].layout,
                          hxWays{{}, {"MENU_BackButton"}, {"screen\\mainmenu\\menu_to_sece.xml"}, {}, "12"}, this);
}

TExtras::~TExtras()
{
    for (int page : {1, 2, 3, 4, 7})
        hxLayoutWays::Remove(kPages[page].layout, this);
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->EndChange(kPageChange);
    for (const std::string& name : m_RegisteredNames)
        hxRegisterCallback::Unregister(name);
}

void TExtras::Register(const std::string& name, std::unique_ptr<ThxFunctorBase> functor)
{
    hxRegisterCallback::Register(name, std::move(functor));
    m_RegisteredNames.push_back(name);
}

const char* TExtras::PageLayout(int page)
{
    return page >= 1 && page <= 7 ? kPages[page].layout : nullptr;
}

bool TExtras::Show()
{
    if (!SetPage(1))
        return false;
    Update();
    Game::PlayAnimationLooping("screen\\dlg_extras\\extras_rose.xml");
    return true;
}

void TExtras::Back()
{
    if (m_fChangeTime != 0.0f)
        return;
    Game::PlaySoundEffect("SE_CLICK_MENU");
    if (m_iPage == 1)
        SetPage(0);
    else if (IsContentPage(m_iPage))
        SetPage(1);
}

bool TExtras::ClosePage(int page)
{
    const bool held = page != 0 && (page == m_iPage || (m_fChangeTime != 0.0f && page == m_iPrevPage));
    if (held)
        Back();
    return held;
}

bool TExtras::SetPage(int page)
{
    if (page == m_iPage)
        return true;
    // A change still running ends now, so the page it left is unloaded.
    if (m_fChangeTime != 0.0f) {
        Transition(1.0, true);
        m_fChangeTime = 0.0f;
    }
    // The main menu's back button beneath leads back. A page that cannot be
    // shown (its ways are judged as it loads) is not gone to: the one shown
    // stays.
    if (page != 0 && !hxOpenPage(PageLayout(page), false, "12", {"MENU_BackButton"}))
        return false;
    m_iPrevPage = m_iPage;
    m_iPage = page;
    if (page == 0)
        Game::PlayAnimationOnce("screen\\mainmenu\\sece_to_menu.xml");
    GameApp* app = GameApp::Get();
    if (page == 5 && app != nullptr) {
        const uint32_t word = static_cast<uint32_t>(app->ReadAchievementFlags());
        for (int i = 1; i <= 31; ++i)
            Game::SetWidgetProperty(("ACHIEVEMENT_icon" + std::to_string(i)).c_str(), "Visible",
                                    (word >> i & 1u) != 0 ? "1" : "0");
        Game::PlayAnimationLooping("screen\\dlg_achievements\\ani_fon.xml");
    } else if (page == 6 && app != nullptr) {
        const uint64_t word = app->ReadCollectibleFlags();
        for (int i = 1; i <= 63; ++i)
            Game::SetWidgetProperty(("COLLECTIBLE_icon" + std::to_string(i)).c_str(), "Visible",
                                    (word >> i & 1u) != 0 ? "1" : "0");
        Game::PlayAnimationLooping("screen\\dlg_collectibles\\ani_fon.xml");
    } else if (page == 7 && app != nullptr) {
        const uint32_t word = static_cast<uint32_t>(app->ReadCharacterFlags());
        char name[16];
        for (int c = 1; c <= 31; ++c) {
            std::snprintf(name, sizeof name, "statue_%02d", c);
            Game::SetWidgetProperty(name, "Color", (word >> c & 1u) != 0 ? "0xFFffFFff" : "0");
        }
    }
    m_fChangeTime = static_cast<float>(hxClockTime());
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->BeginChange(kPageChange, hxChangeOrder_Screen, [this] { return m_fChangeTime != 0.0f; });
    return true;
}

void TExtras::Update()
{
    if (!hxIsEditorMode()) {
        const int x = hxMouseX();
        const int y = hxMouseY();
        PlaceBesidePointer("ACHIEVEMENT_description", "ACHIEVEMENT_description_back", x, y);
        PlaceBesidePointer("STORY_description", "STORY_description_back", x, y);
    }
    if (m_fChangeTime == 0.0f)
        return;
    const double now = hxClockTime();
    const double start = static_cast<double>(m_fChangeTime);
    if (now >= start + kChangeSeconds) {
        m_fChangeTime = 0.0f;
        Transition(1.0, true);
        return;
    }
    Transition(std::max(0.0, (now - start) * 3.3333333), false);
}

void TExtras::Transition(double p, bool final)
{
    const char* home = kPages[1].change;
    const int page = m_iPage;
    const int previous = m_iPrevPage;
    auto frames = [&](const char* a, double fa, const char* b, double fb) {
        SetAnimationFrame(a, 10.0 * fa);
        if (b != nullptr)
            SetAnimationFrame(b, 10.0 * fb);
    };
    if (page == 1 && previous == 0) {
        frames(home, final ? 0.0 : 1.0 - p, nullptr, 0.0);
    } else if (page == 0 && previous == 1) {
        frames(home, final ? 1.0 : p, nullptr, 0.0);
        if (final)
            Game::UnloadLayout(kHomeLayout);
    } else if (previous == 1 && IsContentPage(page) && page != 6) {
        frames(home, final ? 1.0 : p, kPages[page].change, final ? 0.0 : 1.0 - p);
    } else if (page == 1 && IsContentPage(previous) && previous != 6) {
        frames(home, final ? 0.0 : 1.0 - p, kPages[previous].change, final ? 1.0 : p);
        if (final) {
            Game::UnloadLayout(kPages[previous].layout);
            if (previous == 4)
                m_iConceptIndex = 1;
            if (previous == 2)
                m_iWallpaperPage = 1;
        }
    } else if (page == 6 && previous == 1) {
        frames(home, final ? 1.0 : p, kPages[6].change, final ? 1.0 : p);
    } else if (page == 1 && previous == 6) {
        frames(home, final ? 0.0 : 1.0 - p, kPages[6].change, final ? 0.0 : 1.0 - p);
        if (final) {
            // A loose piece on the pointer belongs to the layout unloaded here.
            ReleaseCollectiblePiece();
            Game::UnloadLayout(kPages[6].layout);
        }
    }
}

void TExtras::PageButton(int page)
{
    Game::PlaySoundEffect("SE_CLICK_MAINMENU");
    Game::PlaySoundEffect("SE_menu_change");
    SetPage(page);
    if (Game::IsLayoutLoaded(PageLayout(page))) {
        Game::SetWidgetProperty("EXTRAS_lock", "Visible", "0");
        Game::SetWidgetProperty("EXTRAS_lock_4", "Visible", "0");
    }
}

void TExtras::ConceptStep(bool forward)
{
    const std::string name = std::string("screen\\dlg_concepts\\") + (forward ? "arr_forw_" : "arr_back_") +
                             std::to_string(m_iConceptIndex) + ".xml";
    Game::PlayAnimationOnce(name.c_str());
    HoldWhileSliding(name);
    m_iConceptIndex = forward ? std::min(m_iConceptIndex + 1, 7) : std::max(m_iConceptIndex - 1, 1);
    if (Game::IsLayoutLoaded(PageLayout(m_iPage))) {
        Game::SetWidgetProperty("EXTRAS_lock", "Visible", "0");
        Game::SetWidgetProperty("EXTRAS_lock_4", "Visible", "0");
    }
}

void TExtras::ConceptArrow(int forward)
{
    ConceptStep(forward != 0);
}

void TExtras::WallpaperPage(int page)
{
    if (page == 2 && m_iWallpaperPage == 1) {
        Game::PlayAnimationOnce("screen\\dlg_wallpapers\\page2.xml");
        HoldWhileSliding("screen\\dlg_wallpapers\\page2.xml");
        m_iWallpaperPage = 2;
    } else if (page == 1 && m_iWallpaperPage == 2) {
        Game::PlayAnimationOnce("screen\\dlg_wallpapers\\page1.xml");
        HoldWhileSliding("screen\\dlg_wallpapers\\page1.xml");
        m_iWallpaperPage = 1;
    }
}

std::string TExtras::ExtrasFolder()
{
    const std::string folder = Platform::GetDocumentsFolder() + "/Velmora";
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!Platform::MakeFolder(part))
            return std::string();
        if (slash == std::string::npos)
            break;
    }
    return folder;
}

bool TExtras::CopyToExtras(const std::string& source, const std::string& destination)
{
    const std::string folder = ExtrasFolder();
    if (folder.empty())
        return false;
    Glim::GroupFileStore::HandlePtr input = Glim::GroupFileStore::Open(source);
    if (!input)
        return false;
    std::unique_ptr<Platform::AtomicFile> output = Platform::AtomicFile::Create(folder + "/" + destination);
    if (!output)
        return false;
    // The store's declared size is what must arrive; a short read is a
    // failure, never a shorter file.
    const uint64_t size = Glim::GroupFileStore::Size(input.get());
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(size, 1u << 20)) + 1);
    uint64_t copied = 0;
    while (copied < size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - copied, buffer.size()));
        const size_t got = Glim::GroupFileStore::Read(buffer.data(), input.get(), want);
        if (got != want || !output->Write(buffer.data(), got))
            return false;
        copied += got;
    }
    return output->Commit();
}

void TExtras::ReportSave(bool written, const char* key, const char* english)
{
    GameApp* app = GameApp::Get();
    if (!written)
        Platform::WriteNotice("TExtras: a file could not be saved in the Documents folder\n");
    if (app == nullptr)
        return;
    std::string text = hxGetMsg("Extras.cpp", written ? key : kSaveFailed);
    if (written && text == key)
        text = english;
    app->m_HintWindow.ShowText(text, "0xFFFFFFFF");
}

void TExtras::SaveConceptArt(hxWidgetEvent*)
{
    bool written = true;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "concept_" + std::to_string(i) + ".jpg";
        written = CopyToExtras("Extras_concepts\\" + name, name) && written;
    }
    ReportSave(written, kConceptSaved.key, kConceptSaved.english);
}

void TExtras::SaveWallpaper(int n)
{
    const std::string number = std::to_string(n);
    const std::string language = std::to_string(static_cast<int>(hxGetLanguage()));
    bool written = true;
    for (const char* size : {"1024x768", "1280x768"}) {
        written = CopyToExtras("Extras_Wallpapers\\wallpaper_" + number + "_" + size + "_l" + language + ".jpg",
                               "wallpaper_" + number + "_" + size + ".jpg") &&
                  written;
    }
    ReportSave(written, kWallpaperSaved.key, kWallpaperSaved.english);
}

void TExtras::SaveMusic(int k)
{
    if (k < 1 || k > 6)
        return;
    const bool written = CopyToExtras(kMusic[k - 1].source, kMusic[k - 1].destination);
    ReportSave(written, kMusicSaved.key, kMusicSaved.english);
}

void TExtras::PlayMusic(int k)
{
    GameApp* app = GameApp::Get();
    if (k < 1 || k > 6 || app == nullptr || !app->m_pMusicPlayer)
        return;
    (void)app->m_pMusicPlayer->SetTrack(static_cast<uint16_t>(kMusic[k - 1].track));
}

void TExtras::OnAchievementEnter(hxWidgetEvent* event)
{
    if (hxIsEditorMode())
        return;
    ShowTooltip("ACHIEVEMENT_description_back");
    const std::string name = SenderName(event);
    for (const TText& entry : kAchievementTexts) {
        if (name == entry.name) {
            Game::SetWidgetProperty("ACHIEVEMENT_description", "Text", hxTranslate(entry.text).c_str());
            return;
        }
    }
}

void TExtras::OnAnimalEnter(hxWidgetEvent* event)
{
    if (hxIsEditorMode())
        return;
    ShowTooltip("ACHIEVEMENT_description_back");
    GameApp* app = GameApp::Get();
    const std::string name = SenderName(event);
    const char* text = nullptr;
    if (app != nullptr) {
        if (name == "ACHIEVEMENT_Target_animal_01") {
            if (GetSceneMember<int>("Screen_01.m_iCurState") >= 2)
                text = "Black cat crossed my way to town, but I am not superstitious.";
        } else if (name == "ACHIEVEMENT_Target_animal_02") {
            if (GetSceneMember<int>("Screen_02.m_iCurState") >= 2)
                text = "Dove that stolen a key from Vantrels and so helped me.";
        } else if (name == "ACHIEVEMENT_Target_animal_03") {
            if (GetSceneMember<bool>("Screen_07.m_bCrackerUsed"))
                text = kAnimal3Text;
        }
    }
    if (text == nullptr) {
        Game::SetWidgetProperty("ACHIEVEMENT_description_back", "Visible", "0");
        return;
    }
    Game::SetWidgetProperty("ACHIEVEMENT_description", "Text", hxTranslate(text).c_str());
}

void TExtras::OnMorphEnter(hxWidgetEvent*)
{
    if (hxIsEditorMode())
        return;
    ShowTooltip("ACHIEVEMENT_description_back");
    GameApp* app = GameApp::Get();
    const int found = app != nullptr ? std::popcount(static_cast<uint32_t>(app->ReadMorphingFlags())) : 0;
    const std::string text = g_Localization.GetString("Morphing items found:") + " " + std::to_string(found) + "/15";
    Game::SetWidgetProperty("ACHIEVEMENT_description", "Text", text.c_str());
}

void TExtras::OnStatueEnter(hxWidgetEvent* event)
{
    if (hxIsEditorMode())
        return;
    ShowTooltip("STORY_description_back");
    GameApp* app = GameApp::Get();
    const uint32_t word = app != nullptr ? static_cast<uint32_t>(app->ReadCharacterFlags()) : 0u;
    const std::string name = SenderName(event);
    const char* text = kNotMet;
    // "statue_" and exactly two digits, 01 to 13.
    if (name.size() == 9 && name.compare(0, 7, "statue_") == 0) {
        const int c = Game::NumberAfter(name, 7);
        if (c >= 1 && c <= 13 && (word >> c & 1u) != 0)
            text = kStatueTexts[c];
    }
    Game::SetWidgetProperty("STORY_description", "Text", hxTranslate(text).c_str());
}

void TExtras::OnDescriptionLeave(hxWidgetEvent*)
{
    HideTooltip("ACHIEVEMENT_description", "ACHIEVEMENT_description_back");
}

void TExtras::OnStatueLeave(hxWidgetEvent*)
{
    HideTooltip("STORY_description", "STORY_description_back");
}
