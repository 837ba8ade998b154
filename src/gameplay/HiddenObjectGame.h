#pragma once

// The common base of every scene class. It keeps, as lists of records that
// name layout widgets, what a scene shows and the player can act on (hidden
// objects, click targets, pickable items, usable objects carried onto a
// target, stencils, collectibles, morphing objects, the hide list), binds
// those widgets to this object through twenty per-instance named callbacks
// and answers their clicks and hovers.
//
// Records hold names, never widget or animation pointers: widgets are looked
// up in the layout manager each time (a missing one is skipped silently, so
// records may be added before their layout is loaded or after a close-up was
// closed), and flights are found again by their container's registered name
// (a container deleted meanwhile means no flight).
//
// The four shared objects (hidden-object list, inventory, cursor, hint
// manager) are borrowed from the application and set on every entry; until
// then every use of them is skipped.
//
// Thread: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "gameplay/HiddenObjectsListInterface.h"
#include "gameplay/HintInterface.h"
#include "gameplay/HintMakerInterface.h"
#include "gameplay/InventoryInterface.h"
#include "gameplay/InventoryListener.h"

class TCursorInterface;
namespace Glim {
class Graphics;
}
class hxAnimationContainer;
class hxWidget;
struct hxWidgetEvent;
class TiXmlElement;

// One named thing to find, with up to 50 places where it may be found.
struct t_hidden_object {
    static constexpr int kMaxInstances = 50;
    struct Instance {
        std::string widget;           // the instance widget's name
        std::string inventoryWidget;  // not empty: finding it also gives an item
        bool bAccesible = false;
        bool bVisible = false;
        bool bFound = false;
        bool bHasDependency = false;
        bool bHandCursor = false;
        std::string flyAnimation;   // registered name of the fly-out in progress
        std::string tailAnimation;  // registered name of the particle tail in progress
        int tailPreset = 0;         // particle preset set of the tail; 0 none
    };
    int count = 0;
    std::string displayName;  // "*" first: does not count and is never hinted
    int sortOrder = 0;
    Instance instances[kMaxInstances];
};

struct t_target_object {
    int cursorKind = 1;
    std::string widgetName;
};

// A scene widget shown only while a given item is on the pointer.
struct t_stencil_object {
    std::string inventoryWidgetName;
    std::string widgetName;
};

struct t_pickable_object {
    std::string widgetName;
    std::string invWidgetName;  // the item's identity in the inventory
    std::string invName;        // display name, already localised
    std::string particleName;   // sparkle widget; empty for none
    bool bVisible = true;
    bool bHidden = false;
    bool hintable = true;  // not saved
};

struct t_usable_object {
    std::string widgetName;    // the object carried on the pointer
    std::string onWidgetName;  // its target zone
    int cursor_kind = 0;
    bool bVisible = true;
    bool bHidden = false;
    bool bTargetHidden = false;
};

struct t_collect_object {
    std::string widgetName;
    std::string widgetNameFlyOut;
    int collect_id = 0;
    bool bVisible = true;
    bool bHidden = false;
    std::string flyAnimation;
    std::string tailAnimation;
    int tailPreset = 0;
};

struct t_morphing_object {
    std::string targetName;
    std::string w1Name;
    std::string w2Name;
    std::string wflyName;
    bool bVisible = true;
    bool bHidden = false;
    int morph_id = 0;
    std::string flyAnimation;
    std::string tailAnimation;
    int tailPreset = 0;
};

// A chronometer channel: a close-up in a folder of its own (ending with a
// backslash; file names are appended directly) whose echoes 1 to
// iItemTotalCount the player clicks. Its animations' finish actions name the
// owning scene by instance number and the channel by index, never this
// record: the vector may grow and a new game replaces the scenes.
struct t_chrono_channel {
    // Echoes a channel may have: the restore covers 1..15.
    static constexpr int kMaxItems = 15;

    t_chrono_channel() = default;
    // A scene's channel as its constructor builds it; the total is clamped to
    // 0..kMaxItems.
    t_chrono_channel(std::string channelFolder, int total, std::unique_ptr<ThxFunctorBase> onCompletion,
                     std::unique_ptr<ThxFunctorBase> onEnd, std::vector<std::string> sounds);

    bool IsComplete() const { return iItemFoundCount >= iItemTotalCount; }
    // Echo n was found: counts it, plays "C_item_<n>.xml" (its end runs
    // OnItemAnimationFinished of channel `index` of scene `sceneInstance`)
    // and "found_<count>.xml". The caller checks n.
    void MarkFound(int n, int sceneInstance, int index);
    // When no item animation 1..8 plays and every echo is found: the
    // completion functor is taken out and run, then "C_END.xml" plays. The
    // functor may change or delete this record: nothing of it is read after.
    void OnItemAnimationFinished(int sceneInstance, int index);
    // Every echo found: the end functor is taken out and run.
    void OnEndAnimationFinished();
    // One of "C_item_1.xml".."C_item_8.xml" is loaded and playing.
    bool IsAnyItemAnimationPlaying() const;
    // The channel's file of that name, and whether it is loaded and playing.
    std::string File(const std::string& name) const { return folder + name; }
    bool IsPlaying(const std::string& name) const;
    // Sets the found echoes' item animations and the "found_" animations up
    // to the count to their last frame (each when it loads).
    void ShowFound() const;

    int iItemFoundFlags = 0;  // bit n (value 1 << n): echo n found
    int iItemFoundCount = 0;
    int iItemTotalCount = 0;
    std::string folder;
    std::unique_ptr<ThxFunctorBase> completion;  // run once, after the last echo's animations
    std::unique_ptr<ThxFunctorBase> end;         // run once, after "C_END.xml"
    std::vector<std::string> itemSounds;         // entry n - 1: the effect of echo n
};

class THiddenObjectGame : public THintMakerInterface, public TInventoryListener {
public:
    // Entries of the callback table, in registration order.
    enum Callback {
        kChronoOnScreen,
        kChronoClose,
        kClick,
        kMouseEnter,
        kMouseLeave,
        kTargetClick,
        kTargetMouseEnter,
        kTargetMouseLeave,
        kPickableClick,
        kPickableMouseEnter,
        kPickableMouseLeave,
        kCollectClick,
        kCollectMouseEnter,
        kCollectMouseLeave,
        kUsableClick,
        kUsableMouseEnter,
        kUsableMouseLeave,
        kMorphingClick,
        kMorphingMouseEnter,
        kMorphingMouseLeave,
        kCallbackCount
    };
    // The name formats, "%d" taking the instance number.
    static const char* const kCallbackFormats[kCallbackCount];

    // Takes the next instance number and registers the twenty callbacks.
    THiddenObjectGame();
    // Unregisters the callbacks; clears the inventory's listener and the
    // hint manager's maker when they still point at this object.
    ~THiddenObjectGame() override;
    THiddenObjectGame(const THiddenObjectGame&) = delete;
    THiddenObjectGame& operator=(const THiddenObjectGame&) = delete;

    // --- Set-up, on every entry, in this order. ---
    void SetHiddenObjectsList(THiddenObjectsListInterface* list);
    void SetInventory(TInventoryInterface* inventory);
    void SetCursor(TCursorInterface* cursor);
    void SetHintManager(THintInterface* hintManager);

    // Once per update, from the scene's UpdateScreen.
    void Update();

    const std::string& GetCallbackName(Callback which) const { return m_CallbackNames[which]; }
    // The second tester name is the current player.
    static bool IsTesterProfile();
    // The tester overlay: a red frame and the name over every clickable
    // record's widget; nothing without graphics. Counted in
    // m_iDebugFrameDraws.
    void DrawDebugFrames(Glim::Graphics* graphics);
    // A found object's fly-out is still running.
    bool IsFoundAnimationPending() const;

    // --- A search's or puzzle's end runs whole. From the last find (a
    // search's last counted object or an echo search's last echo taken, the
    // puzzle's solving move, a timed return armed) until its flights have
    // landed, its found window has closed and what it played has ended, it
    // is a change of the layout manager that holds the mouse over the scene
    // and the heads-up display: the way back waits. Pages opened over it
    // (the found window, a trailer, the fast menu) answer. The next search
    // begun ends it. ---
    virtual void BeginEnding();
    bool IsEnding() const;

    // --- Hidden-object searches. ---
    // A widget missing now leaves the instance without one for good; more
    // than 50 instances of an entry are not kept.
    void AddHiddenObject(const std::string& displayName, const std::string& widgetName, int sortOrder,
                         const std::string& invWidgetName, bool accessible, bool visible, bool found,
                         bool hasDependency);
    void KeepRandomHiddenObjects(int keep);
    // The entry KeepRandomHiddenObjects removes for a draw r (0..32767).
    static size_t RandomEntryIndex(size_t entries, int r);
    void SwapHiddenObjectEntries();
    void StartHiddenObjectSearch();
    void SetDefaultFlyOutPoint();
    void MakeHiddenObjectAccessible(const std::string& widgetName);
    void ClearHiddenObjectDependency(const std::string& widgetName);
    void HideHiddenObjects();
    void ResetHiddenObjects(bool clearTargets, bool clearHideList, bool clearStencils, bool clearCallbacks);
    int CountFoundInstances(const std::string& displayName) const;
    void ClickHiddenObject(const std::string& name);
    void FlyOutHiddenObject(size_t entry, int instance);
    void OnFlyOutFinished(hxWidgetEvent* event);
    void OnTailFinished(hxWidgetEvent* event);
    void MarkHiddenObjectFound(size_t entry, int instance, const std::string& displayName);
    void CheckHiddenObjectSearchEnd();

    // The geometry of a found object's flight: scale t, end point, duration
    // B, first path step L0, arrival frame M and the two control points.
    struct FlightPlan {
        float t = 1.0f;
        float tx = 0.0f;
        float ty = 0.0f;
        int B = 0;
        float L0 = 0.0f;
        int M = 0;
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;
    };
    // A widget of width or height 0 or less keeps its size (t = 1).
    static FlightPlan PlanFlight(float left, float top, int width, int height, int targetX, int targetY);
    static void BezierPoint(float left, float top, float x1, float y1, float x2, float y2, float tx, float ty,
                            float s, float& x, float& y);

    // --- Collectibles and morphing objects. ---
    void AddCollectObject(const std::string& widgetName, const std::string& widgetNameFlyOut, int collectId,
                          bool visible, bool hidden);
    void AddMorphingObject(const std::string& wflyName, const std::string& targetName, const std::string& w1Name,
                           const std::string& w2Name, int morphId, bool visible, bool hidden);
    void HideCollectObject(const std::string& widgetName);
    void HideMorphingObject(const std::string& targetName);
    void ShowMorphingObject(const std::string& targetName);
    bool HasMorphingObjectLeft() const;
    bool IsMorphingFlyOutPending() const;
    void FlyOutCollectObject(hxWidget* widget, t_collect_object& record);
    void FlyOutMorphingObject(hxWidget* widget, t_morphing_object& record);

    // --- Save document: attributes and the "HiddenObjectGame" child of the
    // scene's element. Saves are untrusted. ---
    void SaveState(TiXmlElement* element);
    void LoadState(TiXmlElement* element, bool stateOnly);

    // --- Targets, pickables, usables, stencils. ---
    void AddTargetObject(const std::string& widgetName, int cursorKind);
    void RemoveTargetObject(const std::string& widgetName);
    void AddPickableObject(const std::string& invWidgetName, const std::string& invName,
                           const std::string& widgetName, const std::string& particleName, bool visible,
                           bool hidden);
    void HidePickableObject(const std::string& widgetName);
    void ShowPickableObject(const std::string& widgetName);
    void TakePickableObject(const std::string& widgetName);
    void AddUsableObject(const std::string& targetWidgetName, const std::string& itemWidgetName, bool visible,
                         int cursorKind, bool hidden, bool targetHidden);
    void RemoveUsableObject(const std::string& itemWidgetName);
    void HideUsableObject(const std::string& itemWidgetName);
    void ShowUsableObject(const std::string& itemWidgetName);
    void AddStencilObject(const std::string& inventoryWidgetName, const std::string& widgetName);
    void AddHideObject(const std::string& widgetName);

    // The click-rate check, with (x, y) in layout coordinates. True: the
    // press is swallowed.
    bool OnSceneMouseDown(int x, int y, bool force);
    void ClearClickRecord();
    void RefreshCursorUnderMouse();

    // Applies the records to the widgets of the loaded layouts; a record
    // never shows or hides a widget that is not the scene's own.
    void RefreshWidgets();
    void ClearHiddenObjectCallbacks(bool clearTargets, bool showHideList);

    // --- Named callbacks that are not virtual. ---
    void OnTargetObjectClick(hxWidgetEvent* event);
    void OnPickableObjectClick(hxWidgetEvent* event);
    void OnCollectObjectClick(hxWidgetEvent* event);
    void OnUsableObjectClick(hxWidgetEvent* event);
    void OnUsableObjectMouseEnter(hxWidgetEvent* event);
    void OnMorphingObjectClick(hxWidgetEvent* event);

    // --- TInventoryListener ---
    void InventoryItemClicked(hxWidgetEvent* event) override;

    // --- Virtual operations (after the hint maker's four). ---
    virtual void OnClick(hxWidgetEvent* event);
    virtual void OnMouseEnter(hxWidgetEvent* event);
    virtual void OnMouseLeave(hxWidgetEvent* event);
    virtual void OnChronoObjectClick(hxWidgetEvent* event);
    virtual void OnChronoClose(hxWidgetEvent* event);
    virtual void RefreshChronoItems(hxWidgetEvent* event);
    virtual void LoadSceneState(bool stateOnly);
    virtual void OnTargetObjectMouseEnter(hxWidgetEvent* event);
    virtual void OnTargetObjectMouseLeave(hxWidgetEvent* event);
    virtual void OnPickableObjectMouseEnter(hxWidgetEvent* event);
    virtual void OnPickableObjectMouseLeave(hxWidgetEvent* event);
    virtual void SpareHook16(hxWidget* widget);
    virtual void TargetClicked(hxWidget* widget);
    // The record is a copy: an override may add or remove records before it
    // calls the base, which writes its flags to the listed record of the
    // same name.
    virtual void PickableTaken(hxWidget* widget, t_pickable_object record);
    virtual void CollectObjectFound(hxWidget* widget, t_collect_object record);
    virtual void MorphingObjectFound(hxWidget* widget, t_morphing_object record);
    virtual void PickUpUsableObject(hxWidget* widget);
    virtual void UsableItemApplied(t_usable_object record);
    virtual void FinishHiddenObjectMode();
    virtual void SpareHook24(const std::string& widgetName);
    virtual bool IsPuzzleState(hxWidget* clicked, hxWidget* carried);
    virtual void SpareHook26(const std::string& widgetName);
    virtual void SpareHook27(hxWidget* widget, const std::string& inventoryWidgetName);
    virtual bool IsWidgetOnScreen(hxWidget* widget);
    virtual bool AcceptName(const std::string& name);
    virtual bool AcceptName2(const std::string& name);
    // Appends this scene's id to the walk's visited list (a scene already
    // there answers false), so one walk asks each scene once.
    virtual bool HasSomethingToDo(std::vector<int>& visitedSceneIds, int flags);
    virtual void CollectReachableScenes(std::vector<int>& sceneIds);
    virtual std::string GetSceneText();
    virtual void JournalClosed();
    virtual void CloseAllZooms();
    virtual bool MayOpenJournal();
    virtual bool MayOpenCollectibles();
    virtual void CountFinishedSearch();
    virtual void CountSolvedPuzzle();
    virtual void RefreshSceneWidgets();
    virtual void UseChronometer(int channel);
    virtual void ApplyChronometer(hxWidgetEvent* event);

    // --- Chronometer channels (HiddenObjectChrono.cpp). ---
    // Nothing for an index out of range or a complete channel; else loads
    // the channel's layout over the scene, plays "C_Start.xml" (then
    // RefreshChronoItems) and shows the echoes found on earlier visits.
    void OpenChronoChannel(int index);
    // Channel 1 when there is one and it is not complete; earlier finds are
    // not shown.
    void OpenSecondChronoChannel();
    // The open channel's layout unloaded; no channel open.
    void UnloadChronoLayouts();
    // A channel is open and its end, echo 1..4 and find 1..4 animations rest.
    bool IsChronoChannelFinished() const;
    // The animations the base plays whose end actions carry the scene on:
    // the open channel's echo animations and its end, the found objects'
    // flights. A scene left while they play runs their ends at once.
    std::vector<std::string> BaseEndings() const;
    // The echo number of a "C_Target_item_<n>" name (its whole decimal
    // suffix); 0 for any other name.
    static int ChronoEchoNumber(const std::string& widgetName);
    // The live scene base of that instance number, or null.
    static THiddenObjectGame* FindInstance(int instance);

    // --- Hint steps (a scene's MakeHintSteps calls them in its own order),
    // the last resort, the change of screen. ---
    bool HintPickableObject();
    bool HintUsableObject();
    bool HintHiddenObject();
    void ShowFallbackHint();
    // Whether the scene of `otherSceneId` has work, looking past `sceneId`;
    // false for an id no screen has.
    bool HasWorkFrom(int sceneId, int otherSceneId);
    // Plays the fade-out, then runs `onFinished` (it changes the state to
    // `leadsTo`); while a fade-out runs and unless `force`, `onFinished` is
    // dropped. The fade-out holds the mouse until it stops, however it
    // stops: only the target whose press started it still answers.
    void ChangeScreen(std::unique_ptr<ThxFunctorBase> onFinished, const std::string& widgetName, bool force,
                      int leadsTo = 0);
    // The state the player's way on under way leads to; 0 when none is.
    // A save meanwhile names it: Play lands where the press was going.
    int WayOnTo() const { return m_iWayOnTo; }
    // The change of state the way on led to is being made: its own save
    // names the scene left, which the player is led back to should the
    // next one fail to show.
    void WayOnArrives() { m_iWayOnTo = 0; }
    // ChangeScreen without its click sound: the way out of a menu, which
    // sounds its own. Begun while the pause holds, the fade-out runs on the
    // clock time; otherwise on the game time.
    void FadeOutTo(std::unique_ptr<ThxFunctorBase> onFinished, bool force);
    // The scene's way on to another screen begins (ChangeScreen).
    virtual void OnWayOnBegins() {}
    // Tester profile only: the item straight into the bar.
    static void TesterAddItem(const std::string& displayName, const std::string& inventoryWidgetName);
    // The point to hint at in `widget`, relative to its top-left corner.
    static void FindHintPointInWidget(hxWidget* widget, int& x, int& y);
    // The ring search of the hint point over ARGB pixels (`stride` in
    // pixels): from (x, y), the nearest pixel with alpha 0xB0 or more within
    // width x height, reading only inside imageWidth x imageHeight; (x, y)
    // stays when none is found.
    static void FindOpaquePoint(const uint32_t* pixels, int imageWidth, int imageHeight, int stride, int width,
                                int height, int& x, int& y);

    // --- THintMakerInterface. A scene class also derives from TGameScreen,
    // whose MakeHint has another result type, so it cannot override this
    // one; it gives its hint steps in MakeHintSteps instead. ---
    bool MakeHint() final { return MakeHintSteps(); }
    virtual bool MakeHintSteps() = 0;
    void SpareHook2() override {}
    bool SpareFlag3() override { return false; }
    void HintUsed() override { m_bAchievementHintIsNotUsed = false; }

    // The difficulty option word the refresh and the click penalty read.
    static int GetDifficultyOptions();

    // --- What a save may name. ---
    // A live widget of none of m_RecordLayouts nor a chronometer channel's
    // layout: the heads-up menu, the bar, a dialog. False for a name no
    // live widget has, and for every name while m_RecordLayouts is empty.
    bool IsForeignWidget(const std::string& name) const;

    // The longest search or puzzle a save is believed, in whole seconds of
    // game time (about 97 days): a start that far back, kept in a float,
    // still holds the whole second.
    static constexpr int kMaxAchievementSeconds = 1 << 23;

    // Members, in declaration order.
    int m_iCurState = 0;
    float m_fAchievementTimeGameStart = 0.0f;
    bool m_bAchievementHintIsNotUsed = false;
    bool m_bAchievementSkipIsNotUsed = true;
    int m_iAchievementBits = 0;
    int m_iChronoChannel = -1;
    int m_iDebugFrameDraws = 0;
    bool m_bListSmallNumber = false;
    bool m_bListSecondFlag = false;
    std::vector<float> m_FoundTimes;
    int m_iInstance = 0;
    std::string m_CallbackNames[kCallbackCount];
    int flyOut_x = 0;
    int flyOut_y = 0;
    std::vector<float> m_ClickTimes;  // hxClockTime seconds, newest first
    int inventory_flyOut_x = 0;
    int inventory_flyOut_y = 0;
    bool bGameEndCalled = false;
    std::vector<t_chrono_channel> m_ChronoChannels;
    std::vector<t_hidden_object> m_HiddenObjects;
    std::vector<t_target_object> m_TargetObjects;
    std::vector<t_stencil_object> m_StencilObjects;
    std::string m_strCarriedUsable;
    std::vector<std::string> m_HideObjects;
    THiddenObjectsListInterface* m_pHiddenObjectsList = nullptr;
    TInventoryInterface* m_pInventory = nullptr;
    TCursorInterface* m_pCursor = nullptr;
    THintInterface* m_pHintManager = nullptr;
    std::vector<t_pickable_object> m_PickableObjects;
    std::vector<t_collect_object> m_CollectObjects;
    std::vector<t_morphing_object> m_MorphingObjects;
    std::vector<t_usable_object> m_UsableObjects;
    // The layouts (file names) whose widgets are the scene's own: a record
    // read from a save that names a live widget of any other layout is
    // refused, and the refresh shows or hides no such widget. Empty: no
    // check.
    std::vector<std::string> m_RecordLayouts;
    // The ways out a load always restores, whatever the save: each is a
    // target with this cursor kind, and no other record of a save may name
    // its widget (none may hide it or take its click).
    std::vector<t_target_object> m_WaysOut;

protected:
    // Set by a way on that names its state, until the scene is left or
    // entered.
    int m_iWayOnTo = 0;
    // Whether the ending still runs: a flight in the air, the found window
    // shown, the base's echo animations or a flight playing. A scene adds
    // what it plays.
    virtual bool EndingRuns();
    // The name of the scene's ending among the layout manager's changes.
    std::string EndingName() const;
    // The widget of that name, or null; a probe that records no miss.
    static hxWidget* Widget(const std::string& name);
    static void SetCallbacks(const std::string& widgetName, const std::string& click, const std::string& enter,
                             const std::string& leave);
    static void SetVisible(const std::string& widgetName, bool visible);
    // SetVisible for a record's widget: nothing for a foreign one.
    void SetRecordVisible(const std::string& widgetName, bool visible);
    // The container of a flight, null when it was deleted.
    static hxAnimationContainer* FindFlight(const std::string& animationName);
    void SetKind(int kind);
    hxWidget* CarriedWidget();
    static void PlaySound(const char* name);
    static void RestartSound(const char* name);
    // The profile's achievement, collectible and morphing flags.
    static void UnlockAchievements(int bits);
    static void SetCollectibleFound(int id);
    static void SetMorphingFound(int id);

private:
    void RegisterCallbacks();
    // The end of a collectible's or morphing object's flight or tail.
    void FinishExtraFlight(hxAnimationContainer* finished, const std::string& name);
    void FinishExtraTail(hxAnimationContainer* finished, const std::string& name);
    // The way out of that widget, or null.
    const t_target_object* FindWayOut(const std::string& widgetName) const;
    // A record of a save may name the widget: no way out, no foreign widget.
    bool MayName(const std::string& widgetName) const;
    // An item the bar's template holds: the only names a saved pickable
    // may give.
    static bool IsBarItem(const std::string& name);
    // AddUsableObject without its target zone.
    void ListUsableObject(const std::string& targetWidgetName, const std::string& itemWidgetName, bool visible,
                          int cursorKind, bool hidden, bool targetHidden);
    // Restores the entries and instances of a saved "HiddenObjectGame".
    void LoadHiddenObjects(TiXmlElement* game, std::vector<std::pair<size_t, int>>& landed);
    // The chronometer part of LoadState: reopens the saved open channel
    // and puts the saved play states into its animations.
    void LoadChronoState(TiXmlElement* game);
    void SaveChronoState(TiXmlElement* game);
    // Loads channel `index`'s layout, binds its widgets and plays its start.
    void ShowChronoChannel(int index);
    // Keeps the table FindInstance reads.
    static void TrackInstance(THiddenObjectGame* scene, bool live);
    // The open channel, or null.
    t_chrono_channel* OpenChannel();
    // While a save is restored, the widget and pointer refreshes wait for
    // its end.
    bool m_bRestoring = false;
    // The target whose click is being answered; "" outside one.
    std::string m_sClickedTarget;
    t_pickable_object* FindPickable(const std::string& widgetName);
    t_usable_object* FindUsable(const std::string& itemWidgetName);
};
