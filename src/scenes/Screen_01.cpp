/*
 * Runs a scene that goes from an intro and a tutorial question to a newspaper cut-scene, the
 * hand-over of the chronometer, an echo search and three close-ups with items to take. The tables
 * at the top describe targets, items, clicks and saved state, and the constructor hands them to
 * the base or binds them to this object. Click handlers set flags and start animations, and the
 * longer steps are completed in callbacks when an animation ends. RefreshScene works out from
 * those flags, and from the stages of two other screens, what is visible. The hint methods near
 * the end read the same flags, so a changed puzzle step has to be changed in both places.
 */
#include "scenes/Screen_01.h"

#include <array>
#include <string>

#include "audio/Voice.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/images/hxImageCache.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/SceneMembers.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/ScenesLocal.h"

namespace {

using T = TScreen_01;

// The screens this one leads to.
constexpr TGameState kGateLock = 10;
// Has to agree with the scene registry, where state 11 builds TScreen_01H1 and state 10, used for
// the gate lock above, builds TScreen_01P1. Both numbers also serve as arguments to StageOf, which
// decides what RefreshScene shows.
constexpr TGameState kLostAndFound = 11;
constexpr TGameState kStreet = STATE_SCREEN_02;

constexpr const char* kChronoFolder = "screen\\screen_01\\chrono\\";
constexpr const char* kIdleLoop = "screen\\screen_01\\chrono\\loop_idle.xml";
constexpr const char* kIntro = "screen\\screen_01\\start.xml";
constexpr const char* kAfterStart = "screen\\screen_01\\after_start.xml";
constexpr const char* kSelection = "screen\\screen_01\\selection_C.xml";
constexpr const char* kUseC = "screen\\screen_01\\use_C.xml";
constexpr const char* kGateOpen = "screen\\screen_01\\gate_open.xml";
constexpr const char* kUseKey = "screen\\screen_01\\use_key.xml";
constexpr const char* kOpenBox = "screen\\screen_01\\zoom_1\\z1_ani_open_box.xml";
constexpr const char* kUseGlove = "screen\\screen_01\\zoom_1\\z1_ani_use_glove.xml";
constexpr const char* kUseOil = "screen\\screen_01\\zoom_1\\z1_use_oil.xml";
constexpr const char* kOpenLantern = "screen\\screen_01\\zoom_1\\z1_open_lantern.xml";
constexpr const char* kUseLever = "screen\\screen_01\\zoom_2\\z2_use_railroad.xml";
// The path is spelt "raiload", and so is the label of its row in kAnimations. Keep the two
// spellings alike.
constexpr const char* kThrowSwitch = "screen\\screen_01\\zoom_2\\z2_click_raiload.xml";
constexpr const char* kLeaf = "screen\\screen_01\\zoom_3\\z3_leaf_after_start.xml";

// --- What the scene loads and lists on entry ---------------------------------

constexpr std::array<TCloseUp, 3> kCloseUps{{
    {"screen\\screen_01\\zoom_1\\layout.xml", 1, 610, 290, kUseGlove},  // the box and the lantern
    {"screen\\screen_01\\zoom_2\\layout.xml", 1, 380, 440, nullptr},    // the railway switch
    {"screen\\screen_01\\zoom_3\\layout.xml", 1, 540, 510, nullptr},    // the board and the star-box
}};

// Holds only the targets known from the start. Those that a later step opens, such as Target_h1 or
// z1_Target_lightbulb, are added by that step's handler with AddTargetObject.
constexpr std::array<TTargetRow, 8> kTargets{{
    {"Target_click", kCursorTalk},
    {"Target_use_key", kCursorAction},
    {"Target_clock", kCursorArrow},
    {"z1_box_close", kCursorAction},
    {"z1_Target_catch", kCursorAction},
    {"z1_Target_catch2", kCursorAction},
    {"z2_Target_rose", kCursorAction},
    {"z2_Target_click_railroad", kCursorHand},
}};

// Registered by the answer to the tutorial question.
constexpr std::array<TTargetRow, 4> kMainTargets{{
    {"Target_screen_02", kCursorGoForwardRight},
    {"Target_zoom_1", kCursorZoom},
    {"Target_zoom_2", kCursorZoom},
    {"Target_p1", kCursorZoom},
}};

// Registered when the chronometer is handed over.
constexpr std::array<TTargetRow, 3> kHandOverTargets{{
    {"Target_zoom_2", kCursorZoom},
    {"Target_p1", kCursorZoom},
    {"Target_SA", kCursorChrono},
}};

// Target_h1 also has a row in kClicks, because OnOffice must complete tutorial step 7 before it
// calls Exit itself.
constexpr std::array<TExitRow, 3> kExits{{
    {"Target_h1", kLostAndFound, true},
    {"Target_p1", kGateLock, true},
    {"Target_screen_02", kStreet, true},
}};

// The columns follow the first arguments of AddPickableObject: item, name, widget, particle.
// Widget and item names don't always match: z3_star gives inventory_box, while inventory_star
// comes from z2_star. That star and the light bulb aren't listed, since they become pickable only
// after a puzzle step.
constexpr std::array<TPickableRow, 3> kPickables{{
    {"inventory_key", "Key", "z1_tiny_key", "z1_Particle_key"},
    {"inventory_box", "Box", "z3_star", "z3_Particle_star"},
    {"inventory_plate", "Plate", "z3_board", "z3_Particle_plate"},
}};

// UsableItemApplied compares both widget names with its own literals, so renaming either one here
// means changing it there too.
constexpr std::array<TUsableRow, 1> kUsables{{{"z2_Target_railroad_lever", "z2_railroad_lever_ani", kCursorHand}}};

constexpr std::array<TCollectRow, 1> kCollects{{{"a_bfly_01_b", "a_bfly_01", 1}}};

constexpr std::array<TItemRow, 12> kTesterItems{{
    {"inventory_lantern_handle", "Lantern Opener"},
    {"inventory_leather_glove", "Leather Glove"},
    {"inventory_railroad_lever", "Railroad Lever"},
    {"inventory_chisel", "Chisel"},
    {"inventory_claw_hammer", "Claw Hammer"},
    {"inventory_chronometer_shard_1", "Chronometer Shard 1"},
    {"inventory_empty_oilcan", "Empty Oilcan"},
    {"inventory_adjustable_wrench", "Adjustable Wrench"},
    {"inventory_oil", "Oilcan"},
    {"inventory_box", "Box"},
    {"inventory_casket", "Casket"},
    {"inventory_casket_buttons", "Casket Buttons"},
}};

// kIdleLoop is named by its constant because UseChronometer has to stop that same animation once
// the time bubble goes.
constexpr std::array<const char*, 15> kLoops{{
    kIdleLoop,
    "screen\\screen_01\\loop_fog.xml",
    "screen\\screen_01\\loop.xml",
    "screen\\screen_01\\loop_steam.xml",
    "screen\\screen_01\\loop_train.xml",
    "screen\\screen_01\\zoom_1\\z1_ani_loop.xml",
    "screen\\screen_01\\zoom_3\\z3_loop.xml",
    "screen\\screen_01\\zoom_3\\z3_loop_C.xml",
    "screen\\screen_01\\loop_ms_chrono_1.xml",
    "screen\\screen_01\\loop_ms_chrono_2.xml",
    "screen\\screen_01\\loop_ms_chrono_3.xml",
    "screen\\screen_01\\loop_ms_chrono_4.xml",
    "screen\\screen_01\\loop_ms_chrono_5.xml",
    "screen\\screen_01\\loop_ms_chrono_6.xml",
    "screen\\screen_01\\C_loop_frozen.xml",
}};

constexpr std::array<const char*, 3> kSteam{{"SE_s1_steam1", "SE_s1_steam2", "SE_s1_steam3"}};

constexpr std::array<TTrailerRow, 1> kTrailers{{{"screen\\Trailer_01_1", 1011}}};

// The intro's widgets, shown until it has been played.
constexpr std::array<const char*, 11> kIntroWidgets{{
    "intro_video2", "INTRO2_skip", "INTRO2_text1", "INTRO2_text2", "INTRO2_text3", "INTRO2_text4",
    "INTRO2_text5", "INTRO2_text6", "INTRO2_text7", "INTRO2BTM_coulisse", "INTRO2TOP_coulisse",
}};

// The intro's video covers the scene until it ends; its skip button ends it.
constexpr std::array<const char*, 1> kIntroLive{{"INTRO2_skip"}};
constexpr std::array<TCutSceneRow, 1> kCutScenes{{{kIntro, kIntroLive}}};

// The tutorial steps "skip the basics" marks done.
constexpr std::array<int, 13> kBasicSteps{{0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}};
constexpr int kStepHintButton = 13;

// --- The click table ------------------------------------------------------------

constexpr std::array<TMessageRow, 6> kMessages{{
    {"Target_clock", kAny, "The clock stopped at 15:30"},
    {"Target_info", kAny,
     "Morvane could not leave his spirit train for long time. So I am his helper in the world of mortals."},
    {"C_Target_info", kAny,
     "I wonder why this sign isn't triggering. Maybe because it is the center of the time freeze zone?"},
    {"z2_Target_rose", "z2_railroad_lever_ani",
     "Too thick to wage with it. I'd better put this lever in holder from where it fell off."},
    {"z2_Target_railroad_lever", kAny, "The railway switch handle is missing..."},
    {"C_Target_chrono", kAny, "I have to find all the frozen in the movement objects to charge the chronometer."},
}};

// The second column is what the pointer must hold, so one widget can have several rows. Target_SA
// with the chronometer starts the echo search, but with an empty pointer it only shows the frozen
// message. The star in Target_zoom_* covers all three close-up entries, and OnZoomEntry reads the
// number from the name.
constexpr std::array<TClickRow<T>, 14> kClicks{{
    {"Target_click", kAny, &T::OnNewspaper},
    {"Target_h1", kAny, &T::OnOffice},
    {"Target_zoom_*", kAny, &T::OnZoomEntry},
    {"z1_box_close", kAny, &T::OnBox},
    {"z1_Target_catch", "inventory_oil", &T::OnOilOnCatch},
    {"z1_Target_catch", kNothing, &T::OnRustyCatch},
    {"z1_Target_catch2", kAny, &T::OnLantern},
    {"z1_Target_lightbulb", kAny, &T::OnBulb},
    {"z2_Target_rose", kNothing, &T::OnRose},
    {"z2_Target_click_railroad", kAny, &T::OnSwitch},
    {"Target_SA", kHeldChronometer, &T::OnChronometerOnZone},
    {"Target_SA", kNothing, &T::OnFrozenZone},
    {"Target_use_key", "inventory_key", &T::OnKeyOnOffice},
    {"Target_use_key", kNothing, &T::OnLockedOffice},
}};

// --- The save element -----------------------------------------------------------

using M = TMemberRow<T>;
// Each row pairs a name in the save element with its field. A new flag that must outlast the
// session needs a row here, and the array size has to grow with it. m_iCurState has no row in this
// table.
constexpr std::array<M, 25> kMembers{{
    M::Bool("m_bZoom1", &T::m_bZoom1),
    M::Bool("m_bZoom2", &T::m_bZoom2),
    M::Bool("m_bZoom3", &T::m_bZoom3),
    M::Bool("m_bIntro2Played", &T::m_bIntro2Played),
    M::Bool("m_bBoxCloseClicked", &T::m_bBoxCloseClicked),
    M::Bool("m_bCatchClicked", &T::m_bCatchClicked),
    M::Bool("m_bLanternHandleUsed", &T::m_bLanternHandleUsed),
    M::Bool("m_bLeatherGloveUsed", &T::m_bLeatherGloveUsed),
    M::Bool("m_bRailroadLeverUsed", &T::m_bRailroadLeverUsed),
    M::Bool("m_bRailroadClicked", &T::m_bRailroadClicked),
    M::Bool("m_bTinyKeyTaken", &T::m_bTinyKeyTaken),
    M::Bool("m_bPartRoseTaken", &T::m_bPartRoseTaken),
    M::Bool("m_bBoardTaken", &T::m_bBoardTaken),
    M::Bool("m_bTrailer1Playing", &T::m_bTrailer1Playing),
    M::Bool("m_bTrailer1Played", &T::m_bTrailer1Played),
    M::Bool("m_bGateOpenPlayed", &T::m_bGateOpenPlayed),
    M::Bool("m_bStarTaken", &T::m_bStarTaken),
    M::Bool("m_bLeafAfterStartPlayed", &T::m_bLeafAfterStartPlayed),
    M::Bool("m_bTutorialCollectiblesSet", &T::m_bTutorialCollectiblesSet),
    M::Bool("m_bKeyUsed", &T::m_bKeyUsed),
    M::Bool("m_bAfterStartPlayed", &T::m_bAfterStartPlayed),
    M::Bool("m_bUseCPlayed", &T::m_bUseCPlayed),
    M::Bool("m_bOilUsed", &T::m_bOilUsed),
    M::Bool("m_bCatch2Clicked", &T::m_bCatch2Clicked),
    M::Bool("m_b01P1TaskShown", &T::m_b01P1TaskShown),
}};

// Two are saved but never played here: their state rides along.
constexpr std::array<TAnimationRow<T>, 17> kAnimations{{
    {kAfterStart, "after_start"},
    {kIntro, "start", &T::OnIntroFinished},
    {"screen\\screen_01\\change1.xml", "change1"},
    {kSelection, "selection_C", &T::OnSelectionFinished},
    {kUseC, "use_C", &T::OnUseCFinished},
    {kGateOpen, "gate_open"},
    {kUseKey, "use_key", &T::OnKeyUsed},
    {"screen\\screen_01\\morvane_frozen.xml", "morvane_frozen"},
    {kOpenBox, "z1_ani_open_box"},
    {"screen\\screen_01\\zoom_1\\z1_ani_click_catch.xml", "z1_ani_click_catch"},
    {"screen\\screen_01\\zoom_1\\ani_use_catch.xml", "ani_use_catch"},
    {kUseGlove, "z1_ani_use_glove", &T::OnGloveAnimationFinished, "z1_open_lantern"},
    {kUseOil, "z1_use_oil"},
    {kOpenLantern, "z1_open_lantern"},
    {kUseLever, "z2_use_railroad"},
    {kThrowSwitch, "z2_click_raiload"},
    {kLeaf, "z3_leaf_after_start"},
}};

// How far the intro has played: 0 when it has just started, the saved moment
// when a save caught it playing.
double IntroSeconds(const hxAnimationContainer& intro)
{
    // Frames played are divided by frames per second times speed. With startFrame 10 and
    // currentFrameF 70, 60 frames have passed; at speed 2 that takes half as many seconds as at
    // speed 1. A position at or before the start gives 0, so the result is never negative.
    const double frames = static_cast<double>(intro.currentFrameF) - intro.startFrame;
    return frames > 0.0 ? frames / (hxFramesPerSecond * static_cast<double>(intro.speed)) : 0.0;
}

} // namespace

// The designated initialisers must stay in the order in which the base's structure declares its
// fields, as C++ requires. The tables are constexpr at namespace scope, so they outlive every
// instance of the screen.
TScreen_01::TScreen_01()
    : TScene(kInfo, {.closeUps = kCloseUps,
                     .targets = kTargets,
                     .exits = kExits,
                     .pickables = kPickables,
                     .usables = kUsables,
                     .collects = kCollects,
                     .messages = kMessages,
                     .testerItems = kTesterItems,
                     .loops = kLoops,
                     .randomEvents = kSteam,
                     .trailers = kTrailers,
                     .cutScenes = kCutScenes})
{
    BindMembers(this, kMembers);
    // Rows with a third entry name the same finish method that the matching Play call passes, for
    // example OnKeyUsed for kUseKey. If one of the two changes, change the other as well.
    BindAnimations(this, kAnimations);
    BindClicks(this, kClicks);
    // This is the scene's echo channel, opened as number 0. AreEchoesFound and FirstMissingEcho
    // read m_ChronoChannels.front(), which is undefined on an empty list, so the channel has to be
    // added before either can run.
    AddChronoChannel(kChronoFolder, {"SE_s1_thunder", "SE_s1_dove_takeoff", "SE_s1_wind", "SE_s1_cat"},
                     hxMakeFunctor(this, &T::OnAllEchoesFound));
    RegisterCallback("INTRO_SKIP_2", hxMakeFunctor(this, &T::OnIntroSkip));
}

// --- Entering -------------------------------------------------------------------

void TScreen_01::OnEntered()
{
    // The heads-up display stays hidden through the intro; OnIntroFinished brings it back, whether
    // the intro ran out or was skipped.
    if (!m_bIntro2Played)
        App().m_Inventory.HideHudAtOnce();
}

void TScreen_01::OnEnterEnd()
{
    GameApp& app = App();
    if (!app.m_bTutorialStarted || !m_bTrailer1Playing)
        return;
    // Step 11 is offered once, on the first return after the lost-and-found office has been
    // visited, and the flag then keeps it from coming back. Other entries pass -1, which is no
    // step number, since steps count from 0.
    if (GetSceneMember<bool>("Screen_01H1.m_bOnceVisited") && !m_bTutorialCollectiblesSet) {
        app.ShowTutorialStep(11);
        m_bTutorialCollectiblesSet = true;
    } else {
        app.ShowTutorialStep(-1);
    }
}

void TScreen_01::OnFadeIn()
{
    // Left while the cut-scene played: it starts again.
    if (m_bTrailer1Playing && !m_bTrailer1Played) {
        // The trailer counts as interrupted when it was started but its finish callback never set
        // m_bTrailer1Played.
        StartTrailer1();
        RefreshSceneWidgets();
    }
    if (m_bTrailer1Played)
        SetMusic(23);
    if (!m_bIntro2Played) {
        if (g_pImageCache != nullptr)
            (void)g_pImageCache->GetImage("video\\intro2.ogg");
        SetMusic(3);
        SetAmbience(1);
        // The layout goes to colour 0 while the intro's own widgets are set to 0xFFffFFff.
        // OnIntroFinished must set the layout back, or the scene would keep the intro's colour.
        SetLayoutProperty(kInfo.layout, "AnimColor", "0");
        for (const char* widget : kIntroWidgets)
            SetWidget(widget, "AnimColor", "0xFFffFFff");
        // An intro a save caught playing goes on from there (Play), and its
        // voice and sound with it.
        const hxAnimationContainer* intro = Play(kIntro, hxMakeFunctor(this, &T::OnIntroFinished));
        // The animation's position is turned into seconds so that voice and sound effect start at
        // the same moment as the picture. Without an animation the offset is 0 and both start from
        // the beginning.
        const double into = intro != nullptr ? IntroSeconds(*intro) : 0.0;
        if (App().m_pVoice)
            App().m_pVoice->Play("intro2", false, 1.0f, into);
        SoundFrom("SE_intro2_sfx", into);
    } else if (!IsTarget("Target_screen_02")) {
        // Left to the menu while the question showed: the answer that
        // registers the main view's targets never came.
        AskTutorial();
    }
    // The gate opens on the first fade-in after the lock has reached stage 3. The saved flag is
    // what stops the animation from playing again on later visits.
    if (StageOf(kGateLock) >= 3 && !m_bGateOpenPlayed) {
        m_bGateOpenPlayed = true;
        (void)Play(kGateOpen);
        RefreshSceneWidgets();
    }
    if (!m_bAfterStartPlayed) {
        (void)Play(kAfterStart);
        m_bAfterStartPlayed = true;
    }
    AnnounceAchievements(kLostAndFound);
    AnnounceAchievements(kGateLock);
    // Reminds the player of the open tasks once, after the gate lock has been looked at but not
    // solved. With the lock at stage 3 or beyond, the reminder is skipped.
    if (GetSceneMember<bool>("Screen_01P1.m_bOnceVisited") && StageOf(kGateLock) < 3 && !m_b01P1TaskShown) {
        ShowOpenTasks();
        m_b01P1TaskShown = true;
    }
}

void TScreen_01::UpdateScene()
{
    GameApp& app = App();
    // Step 1 waits until the cut-scene is over, the task window that OnTrailer1Finished opens is
    // closed and no other step is showing. A negative current step means none is showing. Done and
    // dismissed are checked as well, because this test runs on every update.
    if (m_bTrailer1Played && !app.m_TaskWindow.IsOpen() && !app.IsTutorialStep1Done() &&
        !app.IsTutorialStep1Dismissed() && app.m_iCurrentTutorialStep < 0)
        app.ShowTutorialStep(1);
}

// --- The intro and the tutorial question ------------------------------------------

void TScreen_01::OnIntroSkip(hxWidgetEvent*)
{
    // Voice, music, sound effect and animation are stopped one by one, then OnIntroFinished is
    // called directly so that a skipped intro leaves the scene as a finished one does. It ignores
    // its event, so null will do.
    if (App().m_pVoice)
        App().m_pVoice->Release();
    SetMusic(1);
    StopSoundEffect("SE_intro2_sfx");
    StopAnimation(kIntro);
    OnIntroFinished(nullptr);
}

void TScreen_01::OnIntroFinished(hxWidgetEvent*)
{
    SetLayoutProperty(kInfo.layout, "AnimColor", "0xFFffFFff");
    // Has to be set before RefreshSceneWidgets, because RefreshScene shows the intro widgets for
    // as long as this flag is false.
    m_bIntro2Played = true;
    App().m_Inventory.ShowHudAtOnce();
    RefreshSceneWidgets();
    StartAmbience();
    AskTutorial();
}

void TScreen_01::AskTutorial()
{
    // Tests one bit of the options. With options 3 the bit of value 1 is set and the question
    // appears; with options 2 it is not, and the scene goes on as if the player had answered no.
    // Either way the main targets get registered.
    if ((GetDifficultyOptions() & kOptionTutorial) == 0) {
        OnTutorialNo(nullptr);
        return;
    }
    App().m_DlgTutorialYesNo.Show(Msg("Main game elements will be shown to you."),
                                  hxMakeFunctor(this, &T::OnTutorialYes), hxMakeFunctor(this, &T::OnTutorialNo),
                                  hxMakeFunctor(this, &T::OnTutorialSkipBasics));
}

void TScreen_01::OnTutorialYes(hxWidgetEvent*)
{
    GameApp& app = App();
    app.m_TutorialWindow.SetEnabled(true);
    app.m_bTutorialStarted = true;
    // Passing -1 leaves no step current, so UpdateScene can offer step 1 after the cut-scene.
    app.ShowTutorialStep(-1);
    app.m_Inventory.OpenInventory();
    RegisterMainTargets();
    RefreshSceneWidgets();
}

void TScreen_01::OnTutorialNo(hxWidgetEvent*)
{
    App().m_TutorialWindow.SetEnabled(false);
    RegisterMainTargets();
    RefreshSceneWidgets();
}

void TScreen_01::OnTutorialSkipBasics(hxWidgetEvent*)
{
    GameApp& app = App();
    app.m_TutorialWindow.SetEnabled(true);
    app.m_bTutorialStarted = true;
    // The list leaves out steps 2 and 3, which belong to the chronometer and the echo search, so
    // they are not marked as done for players who skip the basics.
    for (int step : kBasicSteps)
        app.CompleteTutorialStep(step);
    app.m_Inventory.OpenInventory();
    RegisterMainTargets();
    RefreshSceneWidgets();
}

void TScreen_01::RegisterMainTargets()
{
    // All three answers to the tutorial question end here. OnFadeIn takes a registered
    // Target_screen_02 as the sign that the question was answered, so that row must stay in
    // kMainTargets or the question would return on each later entry.
    for (const TTargetRow& target : kMainTargets)
        AddTargetObject(target.widget, target.cursorKind);
    App().m_Inventory.ShowHudAtOnce();
}

// --- The newspaper: the cut-scene, then the chronometer ------------------------------

void TScreen_01::OnNewspaper(hxWidget*)
{
    // The newspaper is clicked twice in the story. The first click starts the cut-scene, clicks
    // while it runs are ignored, and the first click after it hands over the chronometer and
    // removes the target.
    if (m_bTrailer1Played) {
        Sound("SE_logo_woosh");
        (void)Play(kSelection, hxMakeFunctor(this, &T::OnSelectionFinished));
        RemoveTargetObject("Target_click");
        RefreshSceneWidgets();
        for (const TTargetRow& target : kHandOverTargets)
            AddTargetObject(target.widget, target.cursorKind);
        App().CompleteTutorialStep(1);
        return;
    }
    if (m_bTrailer1Playing)
        return;
    App().CompleteTutorialStep(0);
    // Means started, not running: OnTrailer1Finished leaves it set and sets m_bTrailer1Played
    // beside it. HintInScene and HasOwnWork rely on it staying true after the trailer has ended.
    m_bTrailer1Playing = true;
    StartTrailer1();
    // Removing and adding the target again changes its cursor from kCursorTalk to kCursorHand for
    // the second click.
    RemoveTargetObject("Target_click");
    AddTargetObject("Target_click", kCursorHand);
}

void TScreen_01::StartTrailer1()
{
    Sound("SE_s1_trl1_start");
    SetMusic(19);
    // Reset comes before Start because this also runs from OnFadeIn, when an earlier showing was
    // broken off.
    Trailer(0)->Reset();
    Trailer(0)->Start(hxMakeFunctor(this, &T::OnTrailer1Finished));
    App().m_Inventory.HideHud();
}

void TScreen_01::OnTrailer1Finished(hxWidgetEvent*)
{
    SetMusic(1);
    App().m_Inventory.ShowHudAtOnce();
    // Set before the refresh, since RefreshScene shows the newspaper only when this flag is true.
    m_bTrailer1Played = true;
    RefreshSceneWidgets();
    (void)Play("screen\\screen_01\\change1.xml");
    (void)Play("screen\\screen_01\\morvane_frozen.xml", nullptr, true);
    ShowOpenTasks();
}

void TScreen_01::OnSelectionFinished(hxWidgetEvent*)
{
    GameApp& app = App();
    AddTargetObject("Target_info", kCursorArrow);
    app.ShowTutorialStep(2);
    // This is the flag HasChronometer reads. From here on the hints move past the newspaper, and
    // OpenSubScreens lists the gate lock.
    app.m_bSSPresent = true;
}

void TScreen_01::ShowOpenTasks()
{
    ShowNewTask(300.0f, 0.0f);
}

// --- The echo search on the time-freeze zone -----------------------------------------

void TScreen_01::OnChronometerOnZone(hxWidget*)
{
    GameApp& app = App();
    Sound("SE_s1_energy");
    // Step 2 was shown when the chronometer was handed over, and using it on the zone completes
    // it. Step 3 follows from RefreshChronoItems.
    app.CompleteTutorialStep(2);
    SetMusic(24);
    SetAmbience(1);
    m_RandomEvents.Clear();
    app.m_Cursor.CancelFailFeedback();
    app.m_Cursor.AttachItem(nullptr, 0, true);
    OpenChronoChannel(0);
    RemoveTargetObject("C_Target_info");
    AddTargetObject("C_Target_info", kCursorArrow);
    // The state is 1 during the echo search, goes back to 0 in OnChronoClose and becomes 2 in
    // UseChronometer.
    m_iCurState = 1;
    SetTask(kInfo.task);
    AddTargetObject("C_Target_chrono", kCursorArrow);
    RefreshSceneWidgets();
}

void TScreen_01::OnFrozenZone(hxWidget*)
{
    App().ShowTimeFrozenMessage();
}

void TScreen_01::RefreshChronoItems(hxWidgetEvent* event)
{
    // The base brings the echo items up to date first; the tutorial step comes on top of that.
    TScene::RefreshChronoItems(event);
    App().ShowTutorialStep(3);
}

void TScreen_01::OnChronoClose(hxWidgetEvent* event)
{
    // A request to close is dropped while the channel is unfinished, so the search stays open and
    // neither state nor task changes.
    if (!IsChronoChannelFinished())
        return;
    TScene::OnChronoClose(event);
    m_iCurState = 0;
    SetTask("");
    RefreshSceneWidgets();
}

void TScreen_01::OnAllEchoesFound(hxWidgetEvent*)
{
    Sound("SE_s1_energy");
}

void TScreen_01::UseChronometer(int)
{
    // The channel number is ignored, as this scene opens only channel 0. Using the charged
    // chronometer ends the time freeze: Target_SA goes and close-up 3 becomes reachable through
    // Target_zoom_3. HasCloseUpWork therefore counts no work in close-up 3 before the echoes are
    // found.
    m_iCurState = 2;
    StopAnimation(kIdleLoop);
    Sound("SE_s1_usec");
    (void)Play(kUseC, hxMakeFunctor(this, &T::OnUseCFinished));
    RemoveTargetObject("Target_SA");
    AddTargetObject("Target_zoom_1", kCursorZoom);
    AddTargetObject("Target_zoom_3", kCursorZoom);
    SetTask("");
    StartAmbience();
}

void TScreen_01::OnUseCFinished(hxWidgetEvent*)
{
    (void)Play("screen\\screen_01\\ani_story_01.xml");
    // In the message below, the escape \x92 ends at the s only because s is not a hexadecimal
    // digit. A letter from a to f in that place would be read as part of the escape.
    Sound("SE_new_achievement");
    // The apostrophe is the typographic one of the game's texts.
    ShowMessage("I got rid of a time bubble! Hopefully Teodor\x92s ok.");
    m_bUseCPlayed = true;
    App().ShowTutorialStep(4);
    SetMusic(23);
}

// --- The lost-and-found office ---------------------------------------------------------

void TScreen_01::OnLockedOffice(hxWidget*)
{
    ShowMessage("Lost & Found office is locked.");
    (void)Play("screen\\screen_01\\click_key.xml");
    Sound("SE_s1_click_key");
}

void TScreen_01::OnKeyOnOffice(hxWidget*)
{
    Sound("SE_s1_use_key");
    App().CompleteTutorialStep(6);
    // Set at once, while Target_h1 is added only in OnKeyUsed, after the animation. The refresh
    // waits for that callback too, so the office entry isn't shown before it can be clicked.
    m_bKeyUsed = true;
    (void)Play(kUseKey, hxMakeFunctor(this, &T::OnKeyUsed));
    App().ConsumeInventoryItem("inventory_key");
    RemoveTargetObject("Target_use_key");
}

void TScreen_01::OnKeyUsed(hxWidgetEvent*)
{
    App().ShowTutorialStep(7);
    AddTargetObject("Target_h1", kCursorZoom);
    RefreshSceneWidgets();
}

void TScreen_01::OnOffice(hxWidget*)
{
    App().CompleteTutorialStep(7);
    Exit(kLostAndFound, "Target_h1");
}

// --- The close-ups -----------------------------------------------------------------------

void TScreen_01::OnZoomEntry(hxWidget* clicked)
{
    // For a widget named Target_zoom_2 the number is 2 and close-up 2 opens. A name without a
    // number from 1 to 3 yields no value, and nothing opens.
    App().CompleteTutorialStep(4);
    if (const std::optional<int> k = NumberAfter(clicked->GetName(), "Target_zoom_", 1, 3))
        ShowZoom(*k, true, true);
}

void TScreen_01::OnZoomChanged(int k, bool open)
{
    if (k == 1 && open) {
        // Step 6, about using the key, should appear when the player leaves close-up 1, so it
        // hangs on the frame's close event. OnZoom1Closed shows it only if the tiny key was taken.
        Frame(1)->SetOnCloseFunctor(hxMakeFunctor(this, &T::OnZoom1Closed));
        App().ShowTutorialStep(5);
    } else if (k == 2 && open) {
        Frame(k)->ClearOnOpenFunctor();
    } else if (k == 3 && open) {
        Frame(k)->ClearOnOpenFunctor();
        if (!m_bLeafAfterStartPlayed) {
            (void)Play(kLeaf);
            m_bLeafAfterStartPlayed = true;
        }
    } else if (k == 3 && m_bStarTaken) {
        // Reached only when close-up 3 closes, because the branch above has already taken the
        // opening case.
        App().ShowTutorialStep(16);
    }
}

void TScreen_01::OnZoom1Closed(hxWidgetEvent*)
{
    if (m_bTinyKeyTaken)
        App().ShowTutorialStep(6);
}

// Close-up 1: the box with the tiny key, the lantern with the light bulb.

void TScreen_01::OnBox(hxWidget*)
{
    Sound("SE_s1_box_open");
    App().CompleteTutorialStep(5);
    m_bBoxCloseClicked = true;
    (void)Play(kOpenBox);
    RemoveTargetObject("z1_box_close");
    RefreshSceneWidgets();
}

void TScreen_01::OnRustyCatch(hxWidget*)
{
    Sound("SE_s1z1_catch");
    (void)Play("screen\\screen_01\\zoom_1\\z1_ani_click2.xml");
    ShowMessage("It's too rusty.");
}

void TScreen_01::OnOilOnCatch(hxWidget*)
{
    Sound("SE_s3z4_use_oil");
    m_bOilUsed = true;
    (void)Play(kUseOil);
    App().ConsumeInventoryItem("inventory_oil");
    // The rusty catch is swapped for z1_Target_catch2, whose click row needs no oil. The lantern
    // then goes on in fixed order: oil, opened catch, light bulb, each handler adding the target
    // for the next.
    RemoveTargetObject("z1_Target_catch");
    AddTargetObject("z1_Target_catch2", kCursorAction);
    RefreshSceneWidgets();
}

void TScreen_01::OnLantern(hxWidget*)
{
    // HintInZoom and HasCloseUpWork read this flag to move on from the catch to the bulb.
    m_bCatch2Clicked = true;
    Sound("SE_s1z1_click");
    (void)Play(kOpenLantern);
    RemoveTargetObject("z1_Target_catch2");
    AddTargetObject("z1_Target_lightbulb", kCursorHand);
}

void TScreen_01::OnBulb(hxWidget*)
{
    Sound("SE_s1z1_use_glove");
    // Set at the click, though the bulb reaches the inventory only in OnGloveAnimationFinished.
    // The target is removed below, so the bulb can't be clicked a second time while the animation
    // plays.
    m_bLeatherGloveUsed = true;
    (void)Play(kUseGlove, hxMakeFunctor(this, &T::OnGloveAnimationFinished));
    // A reusable tool: it stays until its last use, held or not.
    App().ConsumeInventoryItem("inventory_leather_glove");
    RemoveTargetObject("z1_Target_lightbulb");
    RefreshSceneWidgets();
}

void TScreen_01::OnGloveAnimationFinished(hxWidgetEvent*)
{
    // The bulb is registered and taken in one go, so the player gets it without another click. It
    // has to be registered first, as the next call finds it by widget name. PickableTaken has no
    // branch for this widget, so close-up 1 is reported empty here.
    AddPickableObject("inventory_light_bulb", hxGetItemName("Lightbulb"), "z1_lightbulb_off", "", true, false);
    TakePickableObject("z1_lightbulb_off");
    CloseUpEmptied(1);
}

// Close-up 2: the lever back in its holder, the switch thrown, the star.

void TScreen_01::OnRose(hxWidget*)
{
    Sound("SE_s1z2_click_rose");
    ShowMessage("It stuck between rails...");
    (void)Play("screen\\screen_01\\zoom_2\\z2_click_rose.xml");
}

void TScreen_01::UsableItemApplied(t_usable_object record)
{
    // Both names are checked so that only the lever put in its holder counts. The base gets the
    // record in every case, matched or not.
    if (record.widgetName == "z2_railroad_lever_ani" && record.onWidgetName == "z2_Target_railroad_lever") {
        Sound("SE_s1z2_use_railroad");
        (void)Play(kUseLever);
        m_bRailroadLeverUsed = true;
        RefreshSceneWidgets();
    }
    TScene::UsableItemApplied(record);
}

void TScreen_01::OnSwitch(hxWidget*)
{
    Sound("SE_s1z2_click_railroad");
    m_bRailroadClicked = true;
    (void)Play(kThrowSwitch);
    RemoveTargetObject("z2_Target_click_railroad");
    RefreshSceneWidgets();
    // The star becomes pickable only once the switch is thrown. Taking it runs the z2_star branch
    // of PickableTaken, which empties close-up 2.
    AddPickableObject("inventory_star", hxGetItemName("Star"), "z2_star", "z2_Particle_rose", true, false);
}

// Items taken: close-up 2 is empty with its star, close-up 3 with both of
// its items.

void TScreen_01::PickableTaken(hxWidget* widget, t_pickable_object record)
{
    // Refers into record, which was passed by value and lives until the method returns, so the
    // name stays valid throughout.
    const std::string& name = record.widgetName;
    if (name == "z1_tiny_key") {
        m_bTinyKeyTaken = true;
    } else if (name == "z2_star") {
        m_bPartRoseTaken = true;
        CloseUpEmptied(2);
    } else if (name == "z3_star") {
        m_bStarTaken = true;
        // Whichever of the two items is taken last empties the close-up. If the star-box goes
        // first, m_bBoardTaken is still false and nothing happens here; the board's branch then
        // finds m_bStarTaken true and reports it.
        if (m_bBoardTaken)
            CloseUpEmptied(3);
    } else if (name == "z3_board") {
        m_bBoardTaken = true;
        if (m_bStarTaken)
            CloseUpEmptied(3);
    }
    // The flags above must be set by now, since RefreshScene reads them.
    RefreshSceneWidgets();
    TScene::PickableTaken(widget, record);
}

void TScreen_01::CollectObjectFound(hxWidget* widget, t_collect_object record)
{
    if (record.widgetName == "a_bfly_01_b")
        App().CompleteTutorialStep(11);
    TScene::CollectObjectFound(widget, record);
}

// --- The refresher -------------------------------------------------------------------------

void TScreen_01::RefreshScene()
{
    // Visibility is worked out afresh from flags and stages on each call, so the method can run at
    // any time and also restores the look of a loaded game. With the key used and the office at
    // stage 2, Target_h1 and back_no_light show but Particle_h1 doesn't; from stage 4 all three
    // are hidden.
    const int office = StageOf(kLostAndFound);
    const int gate = StageOf(kGateLock);
    ShowWidget("Particle_h1", m_bKeyUsed && (office <= 1 || office == 3));
    ShowWidget("Particle_p1", gate <= 2);
    ShowWidget("Particle_use_key", !m_bKeyUsed);
    ShowWidget("Particle_zoom_1", !m_bLeatherGloveUsed);
    ShowWidget("Particle_zoom_2", !m_bPartRoseTaken);
    ShowWidget("Particle_zoom_3", !(m_bBoardTaken && m_bStarTaken));
    ShowWidget("Target_h1", office < 4 && m_bKeyUsed);
    ShowWidget("Target_use_key", !m_bKeyUsed);
    // The next two lines never show both targets: below stage 2 the gate lock can be clicked, from
    // stage 2 on the street exit takes its place.
    ShowWidget("Target_p1", gate < 2);
    ShowWidget("Target_screen_02", gate >= 2);
    // The zone takes clicks only while no search is open and echoes are still missing. In the
    // other cases "1" makes it ignore the mouse.
    SetWidget("Target_SA", "IgnoreMouseClicks", !IsSearchOpen() && !AreEchoesFound() ? "0" : "1");
    for (const char* widget : kIntroWidgets)
        ShowWidget(widget, !m_bIntro2Played);
    ShowWidget("newspaper", m_bTrailer1Played);
    ShowWidget("newspaper_ani", m_bTrailer1Played);
    ShowWidget("box", !m_bStarTaken);
    ShowWidget("back_no_light", office == 2);
    if (m_bBoardTaken) {
        for (const char* widget : {"z3_ani_C", "shield_02", "shield_02_sh"})
            ShowWidget(widget, false);
    }
    // The board lies under the star-box: it takes clicks once the box is
    // gone.
    SetWidget("z3_board", "IgnoreMouseClicks", m_bStarTaken ? "0" : "1");
}

// --- Hints and work ----------------------------------------------------------------------------

bool TScreen_01::HasChronometer() const
{
    return App().m_bSSPresent;
}

bool TScreen_01::AreEchoesFound() const
{
    return m_ChronoChannels.front().IsComplete();
}

int TScreen_01::FirstMissingEcho() const
{
    // Echo n is stored in bit n, so bit 0 is not used. With flags 6, bits 1 and 2 are set and the
    // result is 3; with flags 30, all four are found and the result is 0.
    const int found = m_ChronoChannels.front().iItemFoundFlags;
    for (int n = 1; n <= 4; ++n)
        if ((found & (1 << n)) == 0)
            return n;
    return 0;
}

bool TScreen_01::HasCloseUpWork(int k) const
{
    switch (k) {
    case 1:
        // True while a step in the box or the lantern can be done now. The oil counts only when it
        // is held, so a player without it isn't sent back for the catch once the key is taken.
        return !m_bBoxCloseClicked || !m_bTinyKeyTaken || (HasItem("inventory_oil") && !m_bOilUsed) ||
               (m_bOilUsed && !m_bCatch2Clicked) || (m_bCatch2Clicked && !m_bLeatherGloveUsed);
    case 2:
        // The missing lever counts as work only after the chronometer is handed over; after that
        // each step counts until the next flag is set.
        return (HasChronometer() && !m_bRailroadLeverUsed) || (m_bRailroadLeverUsed && !m_bRailroadClicked) ||
               (m_bRailroadClicked && !m_bPartRoseTaken);
    case 3:
        return AreEchoesFound() && (!m_bStarTaken || !m_bBoardTaken);
    default:
        return false;
    }
}

void TScreen_01::BeforeHint()
{
    App().CompleteTutorialStep(kStepHintButton);
}

std::optional<bool> TScreen_01::HintInZoom(int k)
{
    const char* point = nullptr;
    bool workLeft = false;
    if (k == 1) {
        // The lantern steps come before the box, and the key is last. An untaken item sets
        // workLeft without a point, so the method still returns true although it pointed at
        // nothing.
        if (!m_bOilUsed && HasItem("inventory_oil"))
            point = "z1_Target_catch";
        else if (m_bOilUsed && !m_bCatch2Clicked)
            point = "z1_Target_catch2";
        else if (m_bCatch2Clicked && !m_bLeatherGloveUsed)
            point = "z1_Target_lightbulb";
        else if (!m_bBoxCloseClicked)
            point = "z1_box_close";
        else
            workLeft = !m_bTinyKeyTaken;
    } else if (k == 2) {
        // The result of HintUsableObject is dropped on purpose: until the lever is in place, this
        // close-up answers true in any case.
        if (!m_bRailroadLeverUsed) {
            (void)HintUsableObject();
            return true;
        }
        if (!m_bRailroadClicked)
            point = "z2_Target_click_railroad";
        else
            workLeft = !m_bPartRoseTaken;
    } else if (k == 3) {
        workLeft = !m_bStarTaken || !m_bBoardTaken;
    }
    if (point != nullptr)
        PointHintAt(point);
    if (point != nullptr || workLeft)
        return true;
    // An empty result means this close-up has nothing left to hint at.
    return std::nullopt;
}

std::optional<bool> TScreen_01::HintInScene()
{
    // The newspaper until the chronometer is handed over.
    if (!m_bTrailer1Playing || !HasChronometer()) {
        // The trailer flag stays true after the cut-scene, so it is the missing chronometer that
        // keeps the hint on the newspaper for the second click.
        PointHintAt("Target_click");
        return true;
    }
    if (!AreEchoesFound()) {
        // A negative channel means no search is open. The hint then points at the chronometer's
        // button and shows it being dragged to the frozen zone.
        if (m_iChronoChannel < 0) {
            ShowMessage("I feel time distortion here...");
            PointHintAt("GAMEMENU_L_SS_button");
            DragHintTo("Target_SA");
            return true;
        }
        // Zero means all four bits are set although the channel isn't complete yet, so there is no
        // echo to point to. Otherwise echo 3, for example, leads to C_Target_item_3.
        const int echo = FirstMissingEcho();
        if (echo == 0)
            return false;
        DragHintTo("C_Target_item_" + std::to_string(echo));
        return true;
    }
    if (!m_bKeyUsed && HasItem("inventory_key")) {
        PointHintAt("Target_use_key");
        return false;
    }
    // The lowest number wins: with work in close-ups 1 and 3, the hint goes to Target_zoom_1.
    for (int k = 1; k <= 3; ++k) {
        if (HasCloseUpWork(k)) {
            PointHintAt("Target_zoom_" + std::to_string(k));
            return false;
        }
    }
    // Then a composite ready to finish, the office, the gate, the street;
    // this scene has no fallback.
    return std::nullopt;
}

bool TScreen_01::HasOwnWork()
{
    if (!m_bTrailer1Playing || !HasChronometer())
        return true;
    // Without an open search, work remains until the echoes are found. With one open, only a
    // missing echo counts, in line with HintInScene.
    if (m_iChronoChannel < 0 ? !AreEchoesFound() : FirstMissingEcho() != 0)
        return true;
    if (AreEchoesFound() && !m_bKeyUsed && HasItem("inventory_key"))
        return true;
    // Close-up 1's work holds the box left open and the oil held.
    return HasCloseUpWork(1) || HasCloseUpWork(2) || HasCloseUpWork(3);
}

void TScreen_01::OpenSubScreens(std::vector<TGameState>& states)
{
    // States are appended to the caller's list, which isn't cleared. The office needs the used
    // key, the gate lock only the chronometer.
    if (m_bKeyUsed)
        states.push_back(kLostAndFound);
    if (HasChronometer())
        states.push_back(kGateLock);
}

void TScreen_01::OpenNeighbours(std::vector<TGameState>& states)
{
    // The street counts as open from stage 3 of the gate lock, the same stage at which OnFadeIn
    // plays the gate's opening.
    if (StageOf(kGateLock) > 2)
        states.push_back(kStreet);
}
