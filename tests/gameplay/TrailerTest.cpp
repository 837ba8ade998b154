// Trailers on the scene harness: the phrases of the "text" file, voiced
// phrases that move on by themselves, the click rules of both kinds, the
// skip button, the end effects, a voice header without a rate, and an end
// functor that starts the trailer again.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneHarness.h"
#include "audio/SoundEngine.h"
#include "audio/Voice.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/hxEngine.h"
#include "engine/core/hxRegisterCallback.h"
#include "framework/SoundServices.h"
#include "gameplay/Trailer.h"
#include "storage/GroupFileStore.h"
#include "support/DemoDataCache.h"

namespace SceneTest {
namespace TrailerCases {

// Counts its runs and its deletion; runs `then` when called.
class CountingFunctor : public ThxFunctorBase {
public:
    // Both counters are held by reference, so they must outlive the functor. The deletion count
    // lets a test tell a functor that ran and was released from one that was dropped without being
    // run.
    CountingFunctor(int& calls, int& deleted, std::function<void()> then = nullptr)
        : m_iCalls(calls), m_iDeleted(deleted), m_Then(std::move(then))
    {
    }
    ~CountingFunctor() override { ++m_iDeleted; }
    void Call(hxWidgetEvent*) override
    {
        // The count goes up before m_Then runs, since m_Then may reset and restart the trailer
        // that is making this call.
        ++m_iCalls;
        if (m_Then)
            m_Then();
    }

private:
    int& m_iCalls;
    int& m_iDeleted;
    std::function<void()> m_Then;
};

// Stands in for the application's music player: SetTrack logs the number and reports success, and
// nothing is played.
class RecordingMusic : public Glim::MusicPlayer {
public:
    uint16_t AddTrack(std::string_view, float, bool) override { return 0; }
    bool SetTrack(uint16_t track) override
    {
        m_Tracks.push_back(track);
        return true;
    }
    void Update() override {}
    void Shutdown() override {}
    std::vector<int> m_Tracks;
};

// One trailer folder: phrases by name, which animations exist (frames; 0
// for none) and the text file.
// Embedded by default: the application's stand-alone trailers hold the ids
// 1 to 3, and the first registration of a callback name wins.
struct TrailerData {
    std::string folder = "screen/Trailer_01_1";
    // The id becomes part of the callback names: 1011 gives TrailerSkipBtn1011 in the layout and
    // TrailerClick1011 for clicks on the trailer.
    int id = 1011;
    std::vector<std::string> phrases = {"One", "Two"};
    // Each group is four lines: phrase name, text key, voice file and a separator. Here "One" is
    // voiced and moves on by itself, while "Two" has an empty voice line and waits for a click.
    std::string text = "One\r\nFirst line\r\nv15.ogg\r\n\r\nTwo\r\nSecond line\r\n\r\n\r\n";
    int startFrames = 0;
    int phraseFrames = 30;   // phrase<n>.xml for each phrase
    int noStopFrames = 0;    // phrase1_nostop.xml
    // Animations run at 30 frames a second, so 15 frames last half a second. Zero leaves the file
    // out.
    int fadeOutFrames = 15;
};

// The value goes in unescaped, so it must not contain quotes or markup characters.
std::string PropertyLine(const char* name, const std::string& value)
{
    return "    <" + std::string(name) + " value=\"" + value + "\" />\n";
}

// The extra text is pasted in as it stands before the closing tag, so it must be empty or made of
// whole lines from PropertyLine.
std::string Widget(const char* className, const std::string& name, int x, int y, int width, int height,
                   const std::string& extra)
{
    return "  <Widget name=\"" + name + "\" class=\"" + className + "\">\n" + PropertyLine("Left", std::to_string(x)) +
           PropertyLine("Top", std::to_string(y)) + PropertyLine("Width", std::to_string(width)) +
           PropertyLine("Height", std::to_string(height)) + extra + "  </Widget>\n";
}

// Embedded and StandAlone both write the trailer's folder before they start the scene. An embedded
// trailer is owned by the fixture, started by the test and updated in Frames; the stand-alone one
// belongs to the application, which starts and updates it through its state. Tests read the
// trailer's members directly and count the end functor's runs and deletions in the two counters.
class Trailers : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Voices of 1.5 s; one whose header gives no byte rate.
        ASSERT_TRUE(TestSupport::LayDemoDataOf(m_program.String(),
                                               {{"voices", "sound sounds\\voices\\LANG00\\v15.ogg 1.5\n"
                                                           "sound sounds\\voices\\LANG00\\trailer_end.ogg 0.5\n"
                                                           "sound sounds\\trailer\\Trailer1.ogg 0.5 stereo\n"
                                                           "sound sounds\\trailer\\Trailer_01_1.ogg 0.5 stereo\n"}},
                                               false));
        std::string voice = m_program.Read("sounds/voices/lang00/v15.ogg");
        // Guards the writes into the header below and makes sure that there is sound data after
        // its 44 bytes.
        ASSERT_GT(voice.size(), 44u);
        // Zeroing these four bytes removes the rate and leaves the rest of the file as it was, so
        // the voice still loads but its length cannot be worked out.
        for (size_t i = 28; i < 32; ++i)
            voice[i] = 0;
        m_program.Write("sounds/voices/lang00/norate.ogg", voice);
        // The shared fade-out, half a second long, which a trailer without phrases plays in place
        // of one from its own folder.
        m_program.Write("screen/fadeinfadeout/fadeout_animation.xml", GameTest::AnimationOf("FadeOut", 15));
    }

    // Writes the folder's files; registered with the store when it runs.
    void Put(const std::string& path, const std::string& bytes)
    {
        m_program.Write(path, bytes);
        if (Glim::GroupFileStore::IsInitialised()) {
            // The store's names use backslashes: screen/Trailer_01_1/text is registered as
            // screen\Trailer_01_1\text.
            std::string name = path;
            for (char& c : name)
                if (c == '/')
                    c = '\\';
            Glim::GroupFileStore::RegisterFile(name);
        }
    }
    // Optional animations are written only for a frame count above zero. Nothing is deleted here,
    // so a second call with a count of zero would leave the earlier file in place.
    void WriteTrailer(const TrailerData& data)
    {
        std::string layout = "<WidgetLayout version=\"1\">\n";
        // The background ends at y 680 and the buttons start at 700, so a click on a button does
        // not also land on the background.
        layout += Widget("Bitmap", "TrailerBack", 0, 0, 1024, 680, "");
        // A font of the fixture's data.
        const std::string label =
            PropertyLine("IgnoreMouseClicks", "1") + PropertyLine("FontName", "fonts\\DaisyRegular12.txt");
        // The labels ignore the mouse, so they do not take clicks meant for the trailer beneath
        // them.
        layout += Widget("TextLabel", "PhraseWindow", 100, 480, 800, 40, label);
        layout += Widget("Bitmap", "TrailerContinue", 850, 700, 150, 40, PropertyLine("Visible", "0"));
        // The name must match the one the trailer registers for its id, or the button does
        // nothing.
        layout += Widget("Bitmap", "TrailerSkip", 20, 700, 150, 40,
                         PropertyLine("OnClickCallback", "TrailerSkipBtn" + std::to_string(data.id)));
        // Each phrase has a picture under its own name and a label with "Phrase" before it, such
        // as One and PhraseOne. All phrases share the same places and none is hidden here: the
        // trailer has to show the current one alone.
        for (const std::string& phrase : data.phrases) {
            layout += Widget("Bitmap", phrase, 300, 100, 400, 300, "");
            layout += Widget("TextLabel", "Phrase" + phrase, 100, 560, 800, 60, label);
        }
        Put(data.folder + "/layout.xml", layout + "</WidgetLayout>\n");
        Put(data.folder + "/text", data.text);
        if (data.startFrames > 0)
            Put(data.folder + "/start.xml", GameTest::AnimationOf("TrailerBack", data.startFrames));
        // The files count from 1 while the vector counts from 0: phrases[0] is animated by
        // phrase1.xml.
        if (data.phraseFrames > 0)
            for (size_t i = 0; i < data.phrases.size(); ++i)
                Put(data.folder + "/phrase" + std::to_string(i + 1) + ".xml",
                    GameTest::AnimationOf(data.phrases[i], data.phraseFrames));
        if (data.noStopFrames > 0)
            Put(data.folder + "/phrase1_nostop.xml", GameTest::AnimationOf("TrailerBack", data.noStopFrames));
        if (data.fadeOutFrames > 0)
            Put(data.folder + "/fadeout.xml", GameTest::AnimationOf("TrailerBack", data.fadeOutFrames));
        Put(data.folder + "/phrase_pause.xml", GameTest::AnimationOf("TrailerContinue", 10));
    }

    // The game in the test scene, with an embedded trailer over it.
    TTrailer& Embedded(const TrailerData& data, std::string endSound = "", int endMusic = -1,
                       std::string endVoice = "")
    {
        // The files are written first, so they are on disk when the scene starts.
        WriteTrailer(data);
        StartScene({{"SceneThing", 100, 100, 50, 50, ""}});
        std::string folder = data.folder;
        std::replace(folder.begin(), folder.end(), '/', '\\');
        m_pEmbedded = std::make_unique<TTrailer>(data.id, false, std::move(endSound), endMusic,
                                                 std::move(endVoice), folder, 0);
        // Start adds to the phrases already held, so the trailer is reset here. Starting it is
        // left to the test, which chooses the end functor.
        m_pEmbedded->Reset();
        return *m_pEmbedded;
    }
    // The game in the test scene, then in state 6 with trailer 1.
    TTrailer& StandAlone(TrailerData data)
    {
        // The data is a copy, so the caller's folder and id are overridden without touching its
        // own. They have to be those of the application's trailer 1.
        data.folder = "screen/Trailer1";
        data.id = 1;
        WriteTrailer(data);
        StartScene({{"SceneThing", 100, 100, 50, 50, ""}});
        // Entering the state starts the trailer. On return it is already in its start animation or
        // its first phrase, and the sounds logged up to then are cleared so that tests see only
        // what follows.
        m_app->SetState(STATE_TRAILER1, false);
        m_pSounds->m_Calls.clear();
        // m_pEmbedded stays null on this path, which keeps Frames from updating a second trailer.
        return *m_app->m_pTrailer1;
    }
    std::unique_ptr<ThxFunctorBase> Counting(std::function<void()> then = nullptr)
    {
        return std::make_unique<CountingFunctor>(m_iEndCalls, m_iEndDeleted, std::move(then));
    }
    // Frames of 10 ms with the embedded trailer's update after the game's
    // (the stand-alone one is updated by the game).
    void Frames(int count)
    {
        // One count is 10 ms, so 60 of them make 0.6 s, just past a fade-out of 15 frames.
        for (int i = 0; i < count; ++i) {
            Step(1);
            if (m_pEmbedded)
                m_pEmbedded->Update();
        }
    }

    std::unique_ptr<TTrailer> m_pEmbedded;
    int m_iEndCalls = 0;
    int m_iEndDeleted = 0;

    void TearDown() override
    {
        // The trailer goes before the base fixture takes the scene down, so its destructor can
        // still give back its callback names.
        m_pEmbedded.reset();
        SceneFixture::TearDown();
    }
};

// ---- The "text" file

TEST_F(Trailers, PhrasesComeFromGroupsOfFourLines)
{
    const std::string longKey(600, 'k');
    struct Case {
        const char* what;
        std::string text;   // none: no file
        std::vector<t_trailer_phrase> phrases;
    };
    // The expected phrases are written as text key, name, voice, while the file has the name
    // first. The first case also mixes both kinds of line end, and 511 is the 512-byte line buffer
    // less its terminator.
    const std::vector<Case> cases = {
        {"two groups", "A\r\nKey a\r\nv15.ogg\r\n\r\nB\nKey b\n\n\n", {{"Key a", "A", "v15.ogg"}, {"Key b", "B", ""}}},
        {"trailing blanks go from the key only", "A \nKey a   \n\n\n", {{"Key a", "A ", ""}}},
        {"a line of 600 characters is cut at 511", "A\n" + longKey + "\nv15.ogg\nsep\n",
         {{std::string(511, 'k'), "A", "v15.ogg"}}},
        {"the last group may lack its separator", "A\nKey a\nv15.ogg", {{"Key a", "A", "v15.ogg"}}},
        {"no file", "", {}},
    };
    TrailerData data;
    data.phrases = {"A", "B"};
    TTrailer& trailer = Embedded(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text stands for a missing file here, not for a file of no bytes.
        if (c.text.empty())
            Glim::GroupFileStore::DeleteFile("screen\\Trailer_01_1\\text");
        else
            Put("screen/Trailer_01_1/text", c.text);
        // Without the reset, the phrases of the case before would still be in the list and the
        // counts would be wrong.
        trailer.Reset();
        trailer.Start(nullptr);
        ASSERT_EQ(trailer.m_Phrases.size(), c.phrases.size());
        for (size_t i = 0; i < c.phrases.size(); ++i) {
            EXPECT_EQ(trailer.m_Phrases[i].name, c.phrases[i].name);
            EXPECT_EQ(trailer.m_Phrases[i].textKey, c.phrases[i].textKey);
            EXPECT_EQ(trailer.m_Phrases[i].voice, c.phrases[i].voice);
        }
        // Long enough for the half-second fade-out that the case without a file starts.
        Frames(60);
    }
}

// 400 KB of bare line ends would be 100,000 phrases, each line held in the
// reader's 512-byte buffer.
TEST_F(Trailers, AHugeTextFileIsCutAtAThousandPhrasesThatKeepOnlyTheirText)
{
    TrailerData data;
    data.phrases = {"A"};
    data.text = std::string(400000, '\n');
    // The replacement is exactly 12 characters long, so the size stays 400,000. It holds four line
    // ends and so makes one complete group, with blanks after the key to be trimmed.
    data.text.replace(0, 12, "A\nKey a   \n\n");
    TTrailer& trailer = Embedded(data);
    m_trace.Clear();
    trailer.Start(nullptr);
    ASSERT_EQ(trailer.m_Phrases.size(), 1000u);
    EXPECT_EQ(trailer.m_Phrases[0].name, "A");
    EXPECT_EQ(trailer.m_Phrases[0].textKey, "Key a");
    // Capacity is added up, not length, because a string built from the whole line buffer could
    // keep 512 bytes for an empty line. The limit of 32 bytes a string is 96,000 for 3,000
    // strings; full buffers would take about 1.5 million.
    size_t held = 0;
    for (const t_trailer_phrase& phrase : trailer.m_Phrases)
        held += phrase.name.capacity() + phrase.textKey.capacity() + phrase.voice.capacity();
    EXPECT_LT(held, trailer.m_Phrases.size() * 3 * 32);
    // Nearly 99,000 groups are dropped, yet the message appears once.
    EXPECT_EQ(CountInTrace("trailer: screen\\Trailer_01_1\\text: phrases past 1000 dropped\n"), 1);
}

TEST_F(Trailers, WithoutPhrasesEveryClickStartsTheSharedFadeOutAgain)
{
    TrailerData data;
    data.phrases.clear();
    TTrailer& trailer = Embedded(data);
    // WriteTrailer has written the default text, so the file must be removed for the trailer to
    // find no phrases.
    Glim::GroupFileStore::DeleteFile("screen\\Trailer_01_1\\text");
    trailer.Start(Counting());
    EXPECT_TRUE(Playing("screen\\fadeinfadeout\\fadeout_animation.xml"));
    // The fade-out lasts half a second, from the last click.
    Frames(40);
    Click("TrailerBack");
    // By now 0.6 s have passed since the start but only 0.2 s since the click, so the functor
    // would have run had the click not begun the fade-out anew.
    Frames(20);
    EXPECT_EQ(m_iEndCalls, 0);
    Frames(40);
    EXPECT_EQ(m_iEndCalls, 1);
    EXPECT_EQ(m_iEndDeleted, 1);
    EXPECT_EQ(Find("PhraseWindow"), nullptr);
}

TEST_F(Trailers, StartWithoutResetAppendsThePhrasesAgain)
{
    TTrailer& trailer = Embedded({});
    trailer.Start(nullptr);
    trailer.Start(nullptr);
    // Two phrases from each start. After a reset the list holds two again and m_iCurrent is back
    // at the first.
    EXPECT_EQ(trailer.m_Phrases.size(), 4u);
    trailer.Reset();
    trailer.Start(nullptr);
    EXPECT_EQ(trailer.m_Phrases.size(), 2u);
    EXPECT_EQ(trailer.m_iCurrent, 1);
}

TEST_F(Trailers, ADestroyedTrailerLeavesNothingThatCallsIt)
{
    TTrailer& trailer = Embedded({});
    trailer.Start(Counting());
    Click("TrailerSkip");
    ASSERT_TRUE(Playing("screen\\Trailer_01_1\\fadeout.xml"));
    // Destroyed in the middle of its fade-out, the trailer deletes its functor without running it.
    m_pEmbedded.reset();
    EXPECT_EQ(m_iEndDeleted, 1);
    // Its names are free, and its fade-out ends without it.
    hxRegisterCallback::Run("TrailerClick1011", nullptr);
    hxRegisterCallback::Run("TrailerSkipBtn1011", nullptr);
    Frames(60);
    EXPECT_EQ(m_iEndCalls, 0);
}

// ---- Phrases, clicks and the skip button

class TrailerKinds : public Trailers, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is true for the stand-alone kind. That one is already running when StandAlone
    // returns and ends by changing the state; the embedded one is started here and ends by running
    // the counting functor.
    TTrailer& Begin(TrailerData data)
    {
        if (GetParam())
            return StandAlone(data);
        TTrailer& trailer = Embedded(data);
        trailer.Start(Counting());
        return trailer;
    }
};

TEST_P(TrailerKinds, AVoicedPhraseMovesOnWhenItsVoiceEnds)
{
    TTrailer& trailer = Begin({});
    // m_iCurrent counts from 1. It is 0 while the start animation runs and one past the number of
    // phrases once the trailer is ending, so 3 with two phrases.
    ASSERT_EQ(trailer.m_iCurrent, 1);
    EXPECT_TRUE(Visible("PhraseOne"));
    EXPECT_EQ(Property("PhraseOne"), "First line");
    EXPECT_FALSE(Visible("PhraseTwo"));
    ASSERT_NE(trailer.m_iVoiceSound, 0);
    EXPECT_DOUBLE_EQ(trailer.m_fVoiceDuration, 1.5);
    EXPECT_DOUBLE_EQ(trailer.m_fAutoAdvance, trailer.m_fPhraseEnd);

    // 1.4 s of the 1.5 s voice: the whole text is shown, but the phrase has not ended.
    Frames(140);
    EXPECT_EQ(trailer.m_iCurrent, 1);
    EXPECT_TRUE(Visible("TrailerContinue"));
    EXPECT_FLOAT_EQ(Find("PhraseWindow")->GetFloat("Teletype"), 1.0f);
    // Paused, the phrase does not end.
    Pause(true);
    // A full second would carry the phrase past its end if its clock ran on while paused. The 0.2
    // s after the pause bring it to 1.6 s, and it moves on.
    Frames(100);
    EXPECT_EQ(trailer.m_iCurrent, 1);
    Pause(false);
    Frames(20);
    EXPECT_EQ(trailer.m_iCurrent, 2);
    EXPECT_FALSE(Visible("PhraseOne"));
    EXPECT_TRUE(Visible("PhraseTwo"));
    // Phrase 2 has no voice, so there is no sound to hold and no time at which it moves on by
    // itself.
    EXPECT_EQ(trailer.m_iVoiceSound, 0);
    EXPECT_EQ(trailer.m_fAutoAdvance, 0.0);
}

TEST_P(TrailerKinds, ClicksDuringAndAfterAPhrasesTimedPart)
{
    const bool standAlone = GetParam();
    TrailerData data;
    // Both voice lines are empty, so only clicks or the skip button can move the trailer on.
    data.text = "One\nFirst line\n\n\nTwo\nSecond line\n\n\n";
    TTrailer& trailer = Begin(data);
    ASSERT_EQ(trailer.m_iCurrent, 1);
    EXPECT_EQ(trailer.m_fAutoAdvance, 0.0);

    // During phrase 1's one second.
    Click("TrailerBack");
    EXPECT_EQ(trailer.m_iCurrent, 2);
    // Only the stand-alone kind sounds on a click that moves a phrase on.
    EXPECT_EQ(m_pSounds->Played(), standAlone ? std::vector<std::string>{"SE_CLICK_MENU"} : std::vector<std::string>{});

    // After phrase 2's: the pause loop runs; only an embedded trailer takes
    // the click.
    Frames(120);
    // Zero marks the timed part as over. It lasted one second, and 1.2 s have passed since the
    // click.
    EXPECT_EQ(trailer.m_fPhraseEnd, 0.0);
    EXPECT_TRUE(Playing("screen\\" + std::string(standAlone ? "Trailer1" : "Trailer_01_1") + "\\phrase_pause.xml"));
    Click("TrailerBack");
    EXPECT_EQ(trailer.m_iCurrent, standAlone ? 2 : 3);
    if (standAlone) {
        // The skip button still ends it.
        Click("TrailerSkip");
        EXPECT_EQ(trailer.m_iCurrent, 3);
        EXPECT_EQ(m_pSounds->Played().back(), "SE_CLICK_MAINMENU");
    }
    // The fade-out runs once; a press on its picture meanwhile is held and
    // changes nothing.
    ClickBeneath("TrailerBack");
    EXPECT_EQ(trailer.m_iCurrent, 3);
}

TEST_P(TrailerKinds, ClicksWaitForTheStartAndNoStopAnimations)
{
    TrailerData data;
    data.text = "One\nFirst line\n\n\nTwo\nSecond line\n\n\n";
    data.startFrames = 30;
    // The start lasts 1 s and the no-stop animation 2 s. At 1.1 s the second is running and
    // refuses the click; at 3.3 s both are over.
    data.noStopFrames = 60;
    TTrailer& trailer = Begin(data);
    EXPECT_EQ(trailer.m_iCurrent, 0);
    EXPECT_EQ(Property("PhraseWindow"), "");
    Click("TrailerBack");
    EXPECT_EQ(trailer.m_iCurrent, 0);
    Frames(110);
    // The start has ended; phrase 1's no-stop animation runs for 2 s.
    ASSERT_EQ(trailer.m_iCurrent, 1);
    Click("TrailerBack");
    EXPECT_EQ(trailer.m_iCurrent, 1);
    // Then only an embedded trailer takes it: the timed part is over.
    Frames(220);
    Click("TrailerBack");
    EXPECT_EQ(trailer.m_iCurrent, GetParam() ? 1 : 2);
}

TEST_P(TrailerKinds, TheSkipButtonDuringTheStartEndsTheTrailer)
{
    TrailerData data;
    data.startFrames = 60;
    TTrailer& trailer = Begin(data);
    Click("TrailerSkip");
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_CLICK_MAINMENU"});
    // The skip goes straight past both phrases although neither has been shown.
    EXPECT_EQ(trailer.m_iCurrent, 3);
    Frames(10);
    EXPECT_EQ(GameApp::GetState(), GetParam() ? STATE_TRAILER1 : kTestState);
    Frames(60);
    if (GetParam()) {
        // The end enters the next state and releases the track.
        EXPECT_EQ(GameApp::GetState(), kTestState);
        // Entered once when the scene was started and once more when the trailer ended.
        EXPECT_EQ(m_pScene->m_iEntered, 2);
        EXPECT_EQ(trailer.m_iTrackSound, 0);
    } else {
        EXPECT_EQ(m_iEndCalls, 1);
        EXPECT_EQ(Find("TrailerSkip"), nullptr);
        // An embedded trailer keeps its track.
        EXPECT_NE(trailer.m_iTrackSound, 0);
        // The start's own end, later, shows nothing more.
        Frames(150);
        EXPECT_EQ(m_iEndCalls, 1);
    }
    EXPECT_EQ(trailer.m_iCurrent, 3);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TrailerKinds, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "StandAlone" : "Embedded";
                         });

// ---- The end

TEST_F(Trailers, TheEndPlaysItsEffectsStopsThePhrasesAndRunsTheFunctorOnce)
{
    // 32 phrases, each with a long animation; the end stops 1 to 31 only.
    TrailerData data;
    // The default phrases and text are replaced by 32 groups so that the limit on the stopped
    // animations can be seen.
    data.phrases.clear();
    data.text.clear();
    for (int i = 1; i <= 32; ++i) {
        data.phrases.push_back("P" + std::to_string(i));
        data.text += "P" + std::to_string(i) + "\nLine " + std::to_string(i) + "\n\n\n";
    }
    // Swaps the empty voice line of the last group for a voice and leaves its separator, so that a
    // voice is playing when the trailer ends.
    data.text.replace(data.text.find("Line 32\n\n"), 9, "Line 32\nv15.ogg\n");
    // 20 s each: no phrase animation runs out during the test, so one that is not playing was
    // stopped.
    data.phraseFrames = 600;
    TTrailer& trailer = Embedded(data, "SE_s1p1_end", 26, "trailer_end");
    auto music = std::make_unique<RecordingMusic>();
    // The pointer is kept before ownership moves to the application, to read the log afterwards.
    // The old player is shut down before it is replaced.
    RecordingMusic* tracks = music.get();
    m_app->m_pMusicPlayer->Shutdown();
    m_app->m_pMusicPlayer = std::move(music);

    trailer.Start(Counting());
    // 31 clicks lead from phrase 1 to phrase 32; the next click ends the trailer.
    for (int i = 1; i < 32; ++i)
        trailer.OnClick(nullptr);
    ASSERT_EQ(trailer.m_iCurrent, 32);
    ASSERT_NE(trailer.m_iVoiceSound, 0);
    // The end sets the member to 0, so the number is kept to check that the sound itself is gone
    // from the engine.
    const int voice = trailer.m_iVoiceSound;
    trailer.OnClick(nullptr);

    EXPECT_EQ(trailer.m_iCurrent, 33);
    EXPECT_EQ(trailer.m_iVoiceSound, 0);
    EXPECT_EQ(Glim::SoundEngine::FindSound(voice), nullptr);
    EXPECT_TRUE(trailer.m_VoiceData.empty());
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_s1p1_end"});
    EXPECT_EQ(tracks->m_Tracks, std::vector<int>{26});
    EXPECT_NE(m_app->m_pVoice->m_iSound, 0);
    EXPECT_FALSE(Playing("screen\\Trailer_01_1\\phrase1.xml"));
    EXPECT_FALSE(Playing("screen\\Trailer_01_1\\phrase31.xml"));
    EXPECT_TRUE(Playing("screen\\Trailer_01_1\\phrase32.xml"));
    EXPECT_TRUE(Playing("screen\\Trailer_01_1\\fadeout.xml"));
    // The effects come at once, but the functor waits for the fade-out.
    EXPECT_EQ(m_iEndCalls, 0);

    Frames(60);
    EXPECT_EQ(m_iEndCalls, 1);
    EXPECT_EQ(m_iEndDeleted, 1);
    EXPECT_EQ(Find("PhraseWindow"), nullptr);
    // Late calls after the end must not run the functor or start a second fade-out.
    trailer.OnClick(nullptr);
    trailer.OnSkip(nullptr);
    Frames(60);
    EXPECT_EQ(m_iEndCalls, 1);
}

TEST_F(Trailers, AVoiceHeaderWithoutARateGivesAPhraseOfNoLength)
{
    TrailerData data;
    data.text = "One\nFirst line\nnorate.ogg\n\nTwo\nSecond line\n\n\n";
    TTrailer& trailer = Embedded(data);
    trailer.Start(nullptr);
    ASSERT_EQ(trailer.m_iCurrent, 1);
    EXPECT_NE(trailer.m_iVoiceSound, 0);
    EXPECT_EQ(trailer.m_fVoiceDuration, 0.0);
    EXPECT_EQ(trailer.m_fAutoAdvance, 0.0);
    Frames(2);
    EXPECT_EQ(trailer.m_fPhraseEnd, 0.0);
    // Five seconds without a move: a voice of unknown length sets no time to move on, and the
    // phrase waits for a click.
    Frames(500);
    EXPECT_EQ(trailer.m_iCurrent, 1);
}

// The parameter tells whether the trailer's folder has a fade-out.
class TrailerRestart : public Trailers, public ::testing::WithParamInterface<bool> {};

TEST_P(TrailerRestart, AnEndFunctorMayStartTheTrailerAgain)
{
    // Without a fade-out the end, and the new start, run inside the skip.
    const bool fadeOut = GetParam();
    TrailerData data;
    data.fadeOutFrames = fadeOut ? 15 : 0;
    // Looking for the absent fade-out records a missing file, which the fixture must be told to
    // accept.
    m_bMissExpected = !fadeOut;
    TTrailer& trailer = Embedded(data);
    int againCalls = 0;
    int againDeleted = 0;
    trailer.Start(Counting([&] {
        // The functor resets and restarts its own trailer while it is being called. The new
        // functor has no follow-up, so the second end does not start the trailer a third time.
        trailer.Reset();
        trailer.Start(std::make_unique<CountingFunctor>(againCalls, againDeleted));
    }));
    Click("TrailerSkip");
    // With a fade-out the restart comes after 0.5 s, otherwise at once. Either way the new run is
    // at most 0.6 s old, short of the 1.5 s voice, so phrase 1 must still be current.
    Frames(60);
    EXPECT_EQ(m_iEndCalls, 1);
    EXPECT_EQ(m_iEndDeleted, 1);
    // Running again from its first phrase, with its layout.
    EXPECT_EQ(trailer.m_iCurrent, 1);
    EXPECT_TRUE(Visible("PhraseOne"));
    EXPECT_EQ(againCalls, 0);
    Click("TrailerSkip");
    Frames(60);
    EXPECT_EQ(againCalls, 1);
    EXPECT_EQ(againDeleted, 1);
    EXPECT_EQ(m_iEndCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(FadeOut, TrailerRestart, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Present" : "Missing";
                         });

// The engine without the game (a tool, or the game already gone): a
// stand-alone trailer leaves the game's pointer and state alone.
TEST(TrailerWithoutGame, AStandAloneTrailerStartsAndIsSkipped)
{
    Platform::ScopedTraceCapture trace;
    TestSupport::TempFolder program;
    program.Write("screen/Trailer1/text", "One\nFirst line\n\n\n");
    program.Write("screen/Trailer1/layout.xml", GameTest::LayoutOf({{"TrailerSkip", 900, 700, 100, 40, ""}}));
    // The store comes up before the engine and goes down after it. The trailer lives in the inner
    // block so that it is destroyed while both are still there.
    Glim::GroupFileStore::Init(program.ProgramPath());
    hxInitEngine(nullptr, false);
    ASSERT_EQ(GameApp::Get(), nullptr);
    {
        TTrailer trailer(1021, true, "", -1, "", "screen\\Trailer1", 0);
        trailer.Start(nullptr);
        EXPECT_EQ(trailer.m_iCurrent, 1);
        trailer.OnSkip(nullptr);
        // One past the single phrase, so the trailer has ended.
        EXPECT_EQ(trailer.m_iCurrent, 2);
    }
    hxShutdownEngine();
    Glim::GroupFileStore::Shutdown();
    // The folder holds just a text and a layout. The misses recorded for other files are cleared
    // so that they do not count against a later test.
    Platform::ClearRecordedMisses();
}

} // namespace
} // namespace SceneTest
