#pragma once

// A story cut-scene: its own layout on layer 12, a start animation, then
// phrases (a localised text, an optional voice, per-phrase animations) that
// the player clicks through or that move on by themselves when their voice
// ends, and a fade-out. Everything lives in one data folder F
// ("screen\Trailer1"): F\layout.xml, F\text (groups of four lines: name,
// text key, voice file, separator), F\start.xml, F\phrase<n>.xml,
// F\fadeout.xml and more; the folder's last component names the music
// track "sounds\trailer\<last>.ogg".
//
// Two uses. A stand-alone trailer is a game state of its own: its end
// enters the next state. An embedded trailer plays inside a scene, which
// calls Reset, Start with its own end functor, and Update every frame; at
// the end the trailer unloads its layout and runs that functor.
//
// A trailer whose layout does not load (missing or damaged) shows nothing
// and ends at once, as one without phrases: the shared fade-out, then its
// end.
//
// Times are game seconds (hxGameTime): while the game is paused, phrases
// neither end nor advance. Missing optional files are skipped without a
// miss; a missing fade-out ends the trailer at once.
//
// Ownership: the trailer owns its end functor, the phrases, and the file
// data of its two engine sounds (each sound is released before its data is
// freed). The functors it hands to animations do nothing once the trailer
// is gone. Thread: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "gameplay/AppServices.h"

struct t_trailer_phrase {
    std::string textKey;  // localisation key of the shown text
    std::string name;     // names the phrase's widgets and its looping animation
    std::string voice;    // file below "sounds\voices\LANG00\"; empty for none
};

class TTrailer {
public:
    // Registers "TrailerSkipBtn<id>" (OnSkip) and "TrailerClick<id>" (OnClick)
    // for the object's life. `endSound` (an "SE_" name), `endMusic` (a music
    // track, -1 for none) and `endVoice` (a voice name) play after the last
    // phrase; empty names play nothing. `nextState` is entered at the end of
    // a stand-alone trailer.
    TTrailer(int id, bool standAlone, std::string endSound, int endMusic, std::string endVoice, std::string folder,
             TGameState nextState);
    virtual ~TTrailer();
    TTrailer(const TTrailer&) = delete;
    TTrailer& operator=(const TTrailer&) = delete;

    // Loads the layout, starts the track, appends the phrases of F\text to
    // those already read (Reset empties them) and plays the start animation.
    // A stand-alone trailer first unloads every layout. `endFunctor` (may be
    // null) runs once when an embedded trailer has faded out.
    virtual void Start(std::unique_ptr<ThxFunctorBase> endFunctor);
    // Back to before the first phrase, with no phrases.
    virtual void Reset();
    // Every frame: the end of a phrase's timed part, and the advance after a
    // voiced phrase.
    void Update();

    void OnSkip(hxWidgetEvent* event);
    void OnClick(hxWidgetEvent* event);
    // An embedded trailer started and not yet ended.
    bool IsRunning() const { return !m_bStandAlone && m_pEndFunctor != nullptr; }
    // Ends a running embedded trailer at once, without its fade-out: its
    // sounds and animations stop, its layout goes and its end functor runs
    // (a screen change must not leave the scene's end of it unrun).
    void Cut();

    std::vector<t_trailer_phrase> m_Phrases;
    std::string m_sFolder;          // no trailing '\'
    std::string m_sNameAnimation;   // looping animation of the shown phrase
    std::unique_ptr<ThxFunctorBase> m_pEndFunctor;
    int m_iCurrent = 0;             // index of the next phrase to show
    double m_fPhraseEnd = 0.0;      // end of the timed part; 0 when none runs
    TGameState m_iNextState;
    int m_iId;
    int32_t m_iTrackSound = 0;      // engine sound id; 0 = none
    std::vector<uint8_t> m_TrackData;
    int32_t m_iVoiceSound = 0;
    std::vector<uint8_t> m_VoiceData;
    double m_fVoiceDuration = 0.0;  // seconds
    bool m_bStandAlone;
    double m_fAutoAdvance = 0.0;    // game time of the next advance; 0 when none
    std::string m_sEndSound;
    std::string m_sEndVoice;
    int m_iEndMusic;

private:
    void OnStartFinished(hxWidgetEvent* event);
    // Shows the next phrase, or ends the trailer after the last one.
    void Advance();
    // The end of an embedded trailer (its fade-out's finish).
    void Finish(hxWidgetEvent* event);
    // The end of a stand-alone trailer.
    void End(hxWidgetEvent* event);
    // Plays the fade-out `path`; a missing one ends the trailer at once.
    void FadeOut(const std::string& path);
    void PlayVoice(const std::string& voice);
    void PlayTrack(const std::string& name);
    void ReleaseVoice();
    void ReleaseTrack();
    void HidePhraseWidgets();
    void StopPhraseAnimations();
    // A functor for an animation's finish that calls `member` only while
    // this trailer lives.
    std::unique_ptr<ThxFunctorBase> Callback(void (TTrailer::*member)(hxWidgetEvent*));

    std::shared_ptr<TTrailer*> m_pAlive;
};
