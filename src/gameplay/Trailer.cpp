#include "gameplay/Trailer.h"

#include <utility>

#include "audio/SoundEffectManager.h"
#include "audio/SoundEngine.h"
#include "audio/Voice.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "framework/SoundServices.h"
#include "gameplay/AppServices.h"
#include "gameplay/GameplayLocal.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

// Phrase animations above this number play but are never stopped.
constexpr int kStoppedPhraseAnimations = 31;
constexpr const char* kSharedFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";
// Far above any real trailer: the "text" file is outside input, and a file of
// bare line ends would otherwise make a phrase of every four.
constexpr size_t kMaxPhrases = 1000;

// Trailer sounds are recorded in one format; the header's fields are not
// read for it.
constexpr int32_t kSampleRate = 44100;
constexpr int32_t kBitsPerSample = 16;
constexpr uint32_t kVoiceFlags = Glim::kSoundRestartInStep | Glim::kSoundStream | Glim::kSoundTwoDimensional;
constexpr uint32_t kTrackFlags = kVoiceFlags | Glim::kSoundStereo;
constexpr uint8_t kVoiceCategory = 2;
constexpr int32_t kPriority = 20;

// Offsets of the WAV header fields the voice's length is made of.
constexpr size_t kHeaderBytesPerSecond = 28;
constexpr size_t kHeaderDataSize = 40;

class TGuardedCallback final : public ThxFunctorBase {
public:
    TGuardedCallback(std::weak_ptr<TTrailer*> trailer, void (TTrailer::*member)(hxWidgetEvent*))
        : m_Trailer(std::move(trailer)), m_pMember(member)
    {
    }
    void Call(hxWidgetEvent* event) override
    {
        if (std::shared_ptr<TTrailer*> alive = m_Trailer.lock())
            ((*alive)->*m_pMember)(event);
    }

private:
    std::weak_ptr<TTrailer*> m_Trailer;
    void (TTrailer::*m_pMember)(hxWidgetEvent*);
};

hxWidget* Find(const std::string& name)
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(name.c_str()) : nullptr;
}

void SetVisible(const std::string& name, bool visible)
{
    if (hxWidget* widget = Find(name))
        widget->SetProperty("Visible", visible ? "1" : "0", 0);
}

// Every trailer file but the fade-outs is optional.
using GameplayLocal::FindLoaded;
using GameplayLocal::Probe;

void PlayOnce(const std::string& name)
{
    if (hxAnimationContainer* animation = Probe(name))
        animation->Play(nullptr, false);
}

void PlayLooping(const std::string& name)
{
    if (hxAnimationContainer* animation = Probe(name))
        animation->Play(nullptr, true);
}

void Stop(const std::string& name)
{
    if (hxAnimationContainer* animation = FindLoaded(name))
        animation->Stop();
}

bool IsPlaying(const std::string& name)
{
    const hxAnimationContainer* animation = FindLoaded(name);
    return animation != nullptr && animation->IsPlaying();
}

void PlayEffect(const std::string& name)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound(name, false);
}

uint32_t ReadLe32(const Glim::GroupFileStore::SoundHeader& header, size_t at)
{
    return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
           uint32_t{header[at + 3]} << 24;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Trimming leaves the spaces' room behind; a phrase keeps only its text.
std::string ReadTextLine(Glim::GroupFileStore::Handle* handle, bool trimRight)
{
    std::string line = Glim::GroupFileStore::ReadLine(handle);
    while (trimRight && !line.empty() && line.back() == ' ')
        line.pop_back();
    line.shrink_to_fit();
    return line;
}

std::string PhraseAnimation(const std::string& folder, int n, const char* suffix)
{
    return folder + "\\phrase" + std::to_string(n) + suffix + ".xml";
}

// Starts a stream sound over file data the caller keeps alive; 0 when the
// engine made none.
int32_t StartStream(const char* name, uint32_t flags, const std::vector<uint8_t>& data, bool voiceCategory)
{
    Glim::SoundEngine::SetStreamFormat(kSampleRate, kBitsPerSample);
    const int32_t sound = Glim::SoundEngine::CreateSound(name, flags);
    if (sound == 0)
        return 0;
    if (voiceCategory)
        Glim::SoundEngine::SetVolumeCategory(sound, kVoiceCategory);
    Glim::SoundEngine::SetPriority(sound, kPriority);
    Glim::SoundEngine::SetPauseGroup(sound, 0);
    Glim::SoundEngine::SetVolume(sound, 1.0f);
    Glim::SoundEngine::AttachOggData(sound, data.data(), data.size());
    // A stream ends with its data; the flag only keeps the voice's ring
    // buffer running until then.
    Glim::SoundEngine::Play(sound, Glim::kSoundLooping);
    return sound;
}

} // namespace

TTrailer::TTrailer(int id, bool standAlone, std::string endSound, int endMusic, std::string endVoice,
                   std::string folder, TGameState nextState)
    : m_sFolder(std::move(folder)),
      m_iNextState(nextState),
      m_iId(id),
      m_bStandAlone(standAlone),
      m_sEndSound(std::move(endSound)),
      m_sEndVoice(std::move(endVoice)),
      m_iEndMusic(endMusic),
      m_pAlive(std::make_shared<TTrailer*>(this))
{
    const std::string number = std::to_string(m_iId);
    hxRegisterCallback::Register("TrailerSkipBtn" + number, hxMakeFunctor(this, &TTrailer::OnSkip));
    hxRegisterCallback::Register("TrailerClick" + number, hxMakeFunctor(this, &TTrailer::OnClick));
}

TTrailer::~TTrailer()
{
    ReleaseVoice();
    ReleaseTrack();
    const std::string number = std::to_string(m_iId);
    hxRegisterCallback::Unregister("TrailerSkipBtn" + number);
    hxRegisterCallback::Unregister("TrailerClick" + number);
}

std::unique_ptr<ThxFunctorBase> TTrailer::Callback(void (TTrailer::*member)(hxWidgetEvent*))
{
    return std::make_unique<TGuardedCallback>(m_pAlive, member);
}

void TTrailer::Reset()
{
    m_iCurrent = 0;
    m_fPhraseEnd = 0.0;
    m_fAutoAdvance = 0.0;
    m_Phrases.clear();
}

void TTrailer::Start(std::unique_ptr<ThxFunctorBase> endFunctor)
{
    m_pEndFunctor = std::move(endFunctor);
    if (m_bStandAlone && g_pLayoutManager != nullptr) {
        g_pLayoutManager->UnloadAll();
        if (TAppServices* app = TAppServices::Get())
            app->Cursor().LoadCursorLayout();
    }

    // A cut-scene takes the mouse as a dialog does: its own widgets (the
    // skip button, the click anywhere that advances it) answer, nothing
    // beneath it.
    const std::string layout = m_sFolder + "\\layout.xml";
    if (!hxOpenPage(layout.c_str(), true, "12", {}, {"TrailerSkip", "TrailerContinue"})) {
        // Nothing of it can be shown or pressed (its skip and its continue
        // are widgets of that layout, and one of them must lie on the
        // screen): it ends as one without its folder does, through the
        // shared fade-out, and its opener goes on.
        FadeOut(kSharedFadeOut);
        return;
    }

    const size_t slash = m_sFolder.rfind('\\');
    PlayTrack(slash == std::string::npos ? m_sFolder : m_sFolder.substr(slash + 1));

    // Groups of four lines: name, text key, voice, separator. The line
    // reader cuts a line at 511 characters and drops its line ending.
    if (Glim::GroupFileStore::HandlePtr text = Glim::GroupFileStore::Open(m_sFolder + "\\text")) {
        while (Glim::GroupFileStore::Tell(text.get()) < Glim::GroupFileStore::Size(text.get())) {
            if (m_Phrases.size() >= kMaxPhrases) {
                Platform::WriteDebugOutput("trailer: " + m_sFolder + "\\text: phrases past " +
                                           std::to_string(kMaxPhrases) + " dropped\n");
                break;
            }
            t_trailer_phrase phrase;
            phrase.name = ReadTextLine(text.get(), false);
            phrase.textKey = ReadTextLine(text.get(), true);
            phrase.voice = ReadTextLine(text.get(), false);
            m_Phrases.push_back(std::move(phrase));
            (void)Glim::GroupFileStore::ReadLine(text.get());
        }
    }

    HidePhraseWidgets();

    bool started = false;
    if (hxAnimationContainer* start = Probe(m_sFolder + "\\start.xml")) {
        start->Play(Callback(&TTrailer::OnStartFinished), false);
        for (const t_trailer_phrase& phrase : m_Phrases)
            SetVisible(phrase.name, false);
        SetVisible("TrailerContinue", false);
        if (hxWidget* window = Find("PhraseWindow")) {
            window->SetProperty("Text", "", 0);
            window->SetProperty("Teletype", "0", 0);
        }
        started = true;
    }

    // A click anywhere on the trailer advances it.
    if (hxLayoutSet* set = g_pLayoutManager != nullptr ? g_pLayoutManager->GetLayoutSet(layout.c_str()) : nullptr) {
        const std::string click = "TrailerClick" + std::to_string(m_iId);
        std::string callback;
        for (hxWidget* widget : *set) {
            callback.clear();
            widget->GetProperty("OnClickCallback", callback);
            if (callback.empty())
                widget->SetProperty("OnClickCallback", click.c_str(), 0);
        }
    }
    PlayLooping(m_sFolder + "\\loop1.xml");
    PlayLooping(m_sFolder + "\\loop2.xml");

    // Without a start animation the first phrase shows now; last, so that a
    // trailer ending at once leaves nothing started behind it.
    if (!started)
        OnStartFinished(nullptr);
}

void TTrailer::OnStartFinished(hxWidgetEvent*)
{
    PlayLooping(m_sFolder + "\\loop1_after_start.xml");
    PlayLooping(m_sFolder + "\\loop2_after_start.xml");
    Advance();
}

void TTrailer::Advance()
{
    const int count = static_cast<int>(m_Phrases.size());
    // After the end every further advance does nothing; the fade-out runs
    // once.
    if (count > 0 && m_iCurrent > count)
        return;

    Stop(m_sFolder + "\\phrase_pause.xml");
    const int n = m_iCurrent + 1;
    PlayOnce(PhraseAnimation(m_sFolder, n, ""));
    PlayOnce(PhraseAnimation(m_sFolder, n, "_nostop"));

    if (count == 0) {
        FadeOut(kSharedFadeOut);
        return;
    }

    if (m_iCurrent == count) {
        ReleaseVoice();
        StopPhraseAnimations();
        // The last phrase's timing ends with it: no pause loop or advance
        // after the trailer.
        m_fPhraseEnd = 0.0;
        m_fAutoAdvance = 0.0;
        if (!m_sEndSound.empty())
            PlayEffect(m_sEndSound);
        TAppServices* app = TAppServices::Get();
        if (m_iEndMusic >= 0 && app != nullptr)
            app->PlayMusicTrack(m_iEndMusic);
        if (!m_sEndVoice.empty() && app != nullptr)
            app->PlayVoice(m_sEndVoice);
        // Counted first: a fade-out that is missing ends the trailer now,
        // and the end may start it again.
        ++m_iCurrent;
        const std::string fadeOut = m_sFolder + "\\fadeout.xml";
        FadeOut(fadeOut);
        // Fading out, the cut-scene is over: its skip, its continue and
        // its picture take no press until it has gone.
        if (hxIsAnimationPlaying(fadeOut.c_str()))
            hxBeginChangeWhilePlaying(fadeOut, hxChangeOrder_Scene);
        return;
    }

    const t_trailer_phrase phrase = m_Phrases[static_cast<size_t>(m_iCurrent)];
    HidePhraseWidgets();
    ReleaseVoice();
    PlayVoice(phrase.voice);
    const double now = hxGameTime();
    if (m_iVoiceSound != 0) {
        m_fPhraseEnd = now + m_fVoiceDuration;
        m_fAutoAdvance = m_fVoiceDuration > 0.0 ? m_fPhraseEnd : 0.0;
    } else {
        const hxAnimationContainer* timing = Probe(PhraseAnimation(m_sFolder, n, ""));
        if (timing == nullptr)
            timing = Probe(PhraseAnimation(m_sFolder, n, "_nostop"));
        m_fPhraseEnd = now + (timing != nullptr ? timing->GetDuration() : 0.0);
        m_fAutoAdvance = 0.0;
    }
    SetVisible("TrailerContinue", false);

    if (hxWidget* label = Find("Phrase" + phrase.name)) {
        label->SetProperty("Visible", "1", 0);
        label->SetProperty("Text", g_Localization.GetString(phrase.textKey).c_str(), 0);
        label->SetProperty("Teletype", "1.0", 0);
        Stop(m_sNameAnimation);
        m_sNameAnimation = m_sFolder + "\\" + phrase.name + ".xml";
        PlayLooping(m_sNameAnimation);
    }
    SetVisible(phrase.name, true);
    ++m_iCurrent;
}

void TTrailer::Update()
{
    if (m_fPhraseEnd > 0.0) {
        if (hxWidget* window = Find("PhraseWindow"))
            window->SetProperty("Teletype", "1.0", 0);
        SetVisible("TrailerContinue", true);
    }
    const double now = hxGameTime();
    if (m_fPhraseEnd != 0.0 && now > m_fPhraseEnd) {
        StopPhraseAnimations();
        PlayLooping(m_sFolder + "\\phrase_pause.xml");
        m_fPhraseEnd = 0.0;
    }
    if (m_fAutoAdvance != 0.0 && now > m_fAutoAdvance) {
        m_fAutoAdvance = 0.0;
        Advance();
    }
}

void TTrailer::OnClick(hxWidgetEvent*)
{
    if (IsPlaying(m_sFolder + "\\start.xml"))
        return;
    for (int i = 1; i <= kStoppedPhraseAnimations; ++i)
        if (IsPlaying(PhraseAnimation(m_sFolder, i, "_nostop")))
            return;
    if (m_bStandAlone) {
        if (m_fPhraseEnd == 0.0)
            return;
        PlayEffect("SE_CLICK_MENU");
    }
    Advance();
}

void TTrailer::OnSkip(hxWidgetEvent*)
{
    const int count = static_cast<int>(m_Phrases.size());
    if (m_iCurrent > count)
        return;
    PlayEffect("SE_CLICK_MAINMENU");
    m_iCurrent = count;
    Advance();
}

void TTrailer::Cut()
{
    if (!IsRunning())
        return;
    ReleaseVoice();
    ReleaseTrack();
    StopPhraseAnimations();
    for (const char* name : {"\\start.xml", "\\phrase_pause.xml", "\\fadeout.xml", "\\loop1.xml", "\\loop2.xml",
                             "\\loop1_after_start.xml", "\\loop2_after_start.xml"})
        Stop(m_sFolder + name);
    Stop(m_sNameAnimation);
    m_fPhraseEnd = 0.0;
    m_fAutoAdvance = 0.0;
    m_iCurrent = static_cast<int>(m_Phrases.size()) + 1;
    Finish(nullptr);
}

void TTrailer::FadeOut(const std::string& path)
{
    // hxPlayAnimation runs the end at once when the file is missing.
    (void)hxPlayAnimation(path.c_str(), Callback(m_bStandAlone ? &TTrailer::End : &TTrailer::Finish), false);
}

void TTrailer::Finish(hxWidgetEvent*)
{
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout((m_sFolder + "\\layout.xml").c_str());
    // Taken out first: the functor may start this trailer again with a new
    // one.
    if (std::unique_ptr<ThxFunctorBase> functor = std::move(m_pEndFunctor))
        functor->Call(nullptr);
}

void TTrailer::End(hxWidgetEvent*)
{
    ReleaseTrack();
    if (TAppServices* app = TAppServices::Get())
        app->SetState(m_iNextState, false);
    Stop(m_sFolder + "\\loop1.xml");
    Stop(m_sFolder + "\\loop2.xml");
}

void TTrailer::HidePhraseWidgets()
{
    for (const t_trailer_phrase& phrase : m_Phrases) {
        SetVisible(phrase.name, false);
        SetVisible("Phrase" + phrase.name, false);
    }
}

void TTrailer::StopPhraseAnimations()
{
    for (int i = 1; i <= kStoppedPhraseAnimations; ++i) {
        Stop(PhraseAnimation(m_sFolder, i, ""));
        Stop(PhraseAnimation(m_sFolder, i, "_nostop"));
    }
}

void TTrailer::PlayVoice(const std::string& voice)
{
    ReleaseVoice();
    if (voice.empty())
        return;
    const std::string path = Lower("sounds\\voices\\LANG00\\" + voice);
    std::optional<std::vector<uint8_t>> data = Glim::GroupFileStore::ReadAll(path);
    if (!data) {
        Platform::RecordMiss("sound", path);
        return;
    }
    const Glim::GroupFileStore::Entry* entry = Glim::GroupFileStore::GetEntry(Glim::GroupFileStore::FindEntry(path));
    if (entry == nullptr) {
        m_fVoiceDuration = 0.0;
        return;
    }
    // A header that gives no rate makes a voice of no length, not a
    // division by zero.
    const uint32_t bytesPerSecond = ReadLe32(entry->soundHeader, kHeaderBytesPerSecond);
    const uint32_t dataSize = ReadLe32(entry->soundHeader, kHeaderDataSize);
    m_fVoiceDuration = bytesPerSecond != 0 ? static_cast<double>(dataSize) / bytesPerSecond : 0.0;
    m_VoiceData = std::move(*data);
    m_iVoiceSound = StartStream("VOICE TRACK", kVoiceFlags, m_VoiceData, true);
    if (m_iVoiceSound == 0)
        ReleaseVoice();
}

void TTrailer::PlayTrack(const std::string& name)
{
    ReleaseTrack();
    const std::string path = "sounds\\trailer\\" + name + ".ogg";
    std::optional<std::vector<uint8_t>> data = Glim::GroupFileStore::ReadAll(path);
    if (!data) {
        Platform::RecordMiss("sound", path);
        return;
    }
    m_TrackData = std::move(*data);
    m_iTrackSound = StartStream("TRAILER TRACK", kTrackFlags, m_TrackData, false);
    if (m_iTrackSound == 0)
        ReleaseTrack();
}

// The engine sound goes first: it reads the data while it lives.
void TTrailer::ReleaseVoice()
{
    if (m_iVoiceSound != 0) {
        Glim::SoundEngine::ReleaseSound(m_iVoiceSound);
        m_iVoiceSound = 0;
    }
    m_VoiceData.clear();
    m_VoiceData.shrink_to_fit();
}

void TTrailer::ReleaseTrack()
{
    if (m_iTrackSound != 0) {
        Glim::SoundEngine::ReleaseSound(m_iTrackSound);
        m_iTrackSound = 0;
    }
    m_TrackData.clear();
    m_TrackData.shrink_to_fit();
}
