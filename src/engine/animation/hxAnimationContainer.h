#pragma once

// A key-frame animation over widget properties. Tracks address widgets by
// name only ("widget|property"), so a container outlives the layouts whose
// widgets it drives; a track whose widget is missing changes nothing. Values
// are text in the property's own form and reach the widgets as message 14
// through hxWidget::HandleEditorCommand.
//
// Frames run at 30 per second on the game time (or on the clock time after
// UseRealClock). Containers are made, owned and ticked by the animation
// manager; game code asks the manager for one by name whenever it plays it.
//
// Ownership: the container owns its tracks and its finish functor. The
// functor is deleted unrun when a new play, Stop or a play-state load
// replaces it; when the range ends it is taken out of the container, run,
// then deleted, and the container is not touched after the call, so the
// callback may play, stop or unload this container or any other.
//
// Thread: main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "engine/hxEngine.h"

class TiXmlElement;
struct hxEditorMessage;

inline constexpr int hxFramesPerSecond = 30;
// One frame in seconds, the float the frame arithmetic uses.
inline constexpr float hxFrameSeconds = 0.033333335f;
// Longest motion path, in points: keys far apart in a file would otherwise
// make one point for each of millions of frames.
inline constexpr int hxMaxMotionPoints = 100000;

enum hxControllerType : int {
    hxController_Linear = 1,
    hxController_Hermite = 2,
};

enum hxKeyFlag : int {
    hxKey_Hold = 1,      // the key's value holds up to the next key
    hxKey_Selected = 2,  // editor selection; never written to files
};

struct hxAnimationKey {
    int flags = 0;
    std::string value;
};

struct hxAnimationTrack {
    int propertyType = 0;    // hxPropertyType: 0 string, 1 integer, 2 colour, 3 float
    int controllerType = hxController_Linear;
    std::map<int, hxAnimationKey> keys;

    // The two halves of the track name, split once at the first '|'. A name
    // without '|' has no widget: such a track is kept and saved but never
    // applied.
    std::string widgetName;
    std::string propertyName;
    bool addressed = false;

    // The value at frame + subframe / 1000 into `out` (its storage is
    // reused, so a steady tick does not allocate). False, `out` unspecified,
    // before the first key, for a negative frame, and between keys of an
    // unknown controller or property type. `exactKey`: the key the value
    // comes from (the one at or before the frame) sits at `frame`;
    // `keyFlags` are its flags.
    bool Evaluate(int frame, int subframe, std::string& out, bool* exactKey, int* keyFlags) const;
};

class hxAnimationContainer {
public:
    hxAnimationContainer();
    ~hxAnimationContainer();
    hxAnimationContainer(const hxAnimationContainer&) = delete;
    hxAnimationContainer& operator=(const hxAnimationContainer&) = delete;

    // PlayRange(totalStart, totalEnd, loop, onFinish).
    void Play(std::unique_ptr<ThxFunctorBase> onFinish = nullptr, bool loop = false);
    // Plays frames first..last from now; the first frame is applied at once.
    // A previous functor is deleted unrun.
    void PlayRange(int first, int last, bool loop, std::unique_ptr<ThxFunctorBase> onFinish = nullptr);
    // The whole range without a callback, unless already playing.
    void PlayIfStopped(bool loop);
    // Stops where it stands; the functor is deleted unrun and the widgets
    // keep the values last applied.
    void Stop();
    bool IsPlaying() const { return !stopped; }
    // Applies totalEnd; the play state does not change.
    void SeekToEnd();
    // Sets the current frame (subframe in thousandths, clamped to 0..1000)
    // and, when `apply`, writes every track's value at it to its widget.
    void SetFrame(int frame, int subframe, bool apply);
    // The per-frame tick: `now` is the game time in seconds (ignored on the
    // real clock). May run the finish functor; returns right after it.
    void Update(double now);
    // Plays at three times the speed from the next tick on.
    void SpeedUp();
    // The clock the next play runs on: the clock time (`real`) or the game
    // time.
    void UseRealClock(bool real = true);
    // Goes on on the clock time (`real`) or the game time from the frame
    // where it stands, playing or not; the next play keeps that clock.
    void MoveToClock(bool real);
    bool IsOnRealClock() const { return realClock; }
    // A playing loop ends (with its callback) at the end of its cycle.
    void ClearLoop();
    // totalEnd frames in seconds (the start of the range is not taken off).
    float GetDuration() const;
    // The name the manager registered it under; null when unregistered.
    const char* GetName() const { return name; }

    // Adds a key of flags 0 at `frame` to the track "widget|property", made
    // with the given types when new (an existing track keeps its types). A
    // key already at that frame stays as it is.
    void AddKey(const char* property, const char* widget, int propertyType, int controllerType, int frame,
                const char* value);
    // Writes one evaluated value to its widget through message 14. Flags
    // handed on: 1 (from an animation), 0x11 for a holding key, | 2 when the
    // frame is the key's own.
    static void ApplyValue(const char* value, const hxAnimationTrack& track, bool exactKey, int keyFlags);

    // --- Files and saved play state (hxAnimationFile.cpp). ---

    // Replaces the tracks with those of the animation file at `path` (a
    // store name). False, with no tracks left, for a missing or malformed
    // file; the ranges are then as they were.
    bool LoadFromFile(const char* path);
    // Writes the container as an animation file, whole or not at all, and
    // makes the next load of `path` read the new file.
    bool SaveToFile(const char* path);
    // Drops every track; currentFrame (and currentFrameF) = -1. Ranges and
    // play state stay.
    void Clear();
    // Appends the play-state element `elementName` to `parent`.
    void SaveState(TiXmlElement* parent, const char* elementName) const;
    // Restores the play state from the first child `elementName` of `parent`
    // and takes `onFinish` over; the saved frame is applied at once, whole,
    // and currentFrameF keeps the fraction it was saved with. With no
    // parent or no such element the functor is deleted (and, with an
    // element missing, the previous one too).
    void LoadState(const char* elementName, TiXmlElement* parent, std::unique_ptr<ThxFunctorBase> onFinish);

    // Track of this name, made with these types when missing.
    hxAnimationTrack& FindOrAddTrack(const std::string& trackName, int propertyType, int controllerType);

    // --- Editing by the outside editor (hxAnimationEditing.cpp). ---

    // The editor's codes for this container: 15 (a property changed: a key
    // is recorded when `recordKeys`), 17, 30, 35 to 39, 41, 45, 47 and 48;
    // others are ignored. Always 0, so the hub goes on to the widgets.
    // Texts of a message are read up to 260 bytes; a message without the
    // text it needs changes nothing. Notifications 31, 40 and 46 go out
    // through the hub after the change is made.
    int HandleEditorMessage(hxEditorMessage* message, bool recordKeys);
    // The points the widget passes through, one per frame from the first
    // key to the last of its position tracks ("Left" and "Top", or
    // "SourceX" and "SourceY" for a particle source) within the frame
    // selection first..last, at most hxMaxMotionPoints of them. Empty when
    // the widget or both tracks are missing.
    void GetMotionPath(const std::string& widgetName, std::vector<hxMotionPoint>& out, int first, int last) const;

    // Fields, in the order of the data model; several are attribute names of
    // the saved play state.
    // The frame last set with its fraction; -1 with currentFrame before any,
    // as the load of a saved play state leaves it, so that the state of a
    // container never played is written alike before and after a load.
    float currentFrameF = -1.0f;
    std::map<std::string, hxAnimationTrack> tracks;
    int currentFrame = -1;
    bool stopped = true;
    bool loop = false;
    int startFrame = 0;
    int endFrame = 0;
    // Seconds on the clock the container plays on; double so that a frame
    // long into a run lands where it should.
    double startTime = 0.0;
    std::unique_ptr<ThxFunctorBase> onFinish;
    int workingStart = 0;
    int workingEnd = 100;
    int totalStart = 0;
    int totalEnd = 100;
    bool applying = false;
    float speed = 1.0f;
    bool realClock = false;
    // The manager's key text; valid while registered.
    const char* name = nullptr;
    bool builtInCode = true;

private:
    double Now() const;
    // currentFrameF at `frame` and `subframe` (thousandths, 0..1000).
    static float MomentOfFrame(int frame, int subframe);
    // Whether `value` is currentFrameF at some subframe of `frame`.
    static bool IsMomentOfFrame(float value, int frame);

    // Reused text of the value being applied.
    std::string m_sValue;
};
