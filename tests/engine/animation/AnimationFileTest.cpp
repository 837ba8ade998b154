/*
 * Checks how an hxAnimationContainer goes to XML and back in its two forms. LoadFromFile and
 * SaveToFile handle the animation itself, its tracks, keys and ranges, while SaveState and
 * LoadState keep a play in progress as a named child element of a scene. The play tests move the
 * clock with Advance and then call Update with hxGameTime(), and a container takes notice of the
 * new time at that call. Values that reach a widget are read back through the fixture's recorder,
 * and FunctorProbe counts the calls and deaths of callbacks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "engine/animation/AnimationTestSupport.h"

namespace AnimationFileCases {

using namespace AnimationTest;

constexpr const char* kFade = "anims\\fade.xml";

// Irregular on purpose: w|Left appears twice with different types, frames 10 and 30 are given
// twice in their tracks, and w|Color has no controllertype. The load test shows how each of these
// is settled.
const std::string kFadeFile =
    "<?xml version=\"1.0\" ?>\n"
    "<AnimationContainer version=\"1\">\n"
    "    <Track name=\"w|Left\" propertytype=\"1\" controllertype=\"1\">\n"
    "        <Key frame=\"0\" value=\"0\" flags=\"0\" />\n"
    "        <Key frame=\"30\" value=\"300\" flags=\"0\" />\n"
    "    </Track>\n"
    "    <Track name=\"w|Color\" propertytype=\"2\">\n"
    "        <Key frame=\"0\" value=\"0x00000000\" flags=\"1\" />\n"
    "        <Key frame=\"10\" value=\"0xff000000\" flags=\"0\" />\n"
    "        <Key frame=\"10\" value=\"0x12345678\" flags=\"0\" />\n"
    "    </Track>\n"
    "    <Track name=\"w|Left\" propertytype=\"3\" controllertype=\"2\">\n"
    "        <Key frame=\"15\" value=\"150\" flags=\"0\" />\n"
    "        <Key frame=\"30\" value=\"999\" flags=\"0\" />\n"
    "    </Track>\n"
    "    <WorkingRange start=\"5\" end=\"25\" />\n"
    "    <TotalRange start=\"0\" end=\"30\" />\n"
    "</AnimationContainer>\n";

class AnimationFile : public AnimationFixture {
protected:
    // Takes the name as the container is given it, with backslashes, and turns them into slashes
    // for the path on disk.
    void WriteFile(const std::string& storeName, const std::string& text)
    {
        std::string relative = storeName;
        for (char& c : relative) {
            if (c == '\\')
                c = '/';
        }
        m_base.Write(relative, text);
    }
    // Stream printing leaves out line breaks and indentation, so an element becomes one line that
    // can be compared as text.
    static std::string Print(const TiXmlNode& node)
    {
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        node.Accept(&printer);
        return printer.Str();
    }
};

TEST_F(AnimationFile, LoadsTracksKeysAndRanges)
{
    WriteFile(kFade, kFadeFile);
    // Made before the load, so that it can hear the notifications checked at the end.
    Widget("w");
    hxAnimationContainer anim;
    ASSERT_TRUE(anim.LoadFromFile(kFade));
    EXPECT_FALSE(anim.builtInCode);
    ASSERT_EQ(anim.tracks.size(), 2u);

    const hxAnimationTrack& left = anim.tracks.at("w|Left");
    // The second element of the name continues the track with its own types.
    EXPECT_EQ(left.propertyType, 3);
    EXPECT_EQ(left.controllerType, 2);
    // Frames 0 and 30 come from the first element and 15 from the second. For a frame given twice
    // the first key stays, so 30 keeps "300" and not "999"; the same goes for frame 10 of the
    // color track.
    EXPECT_EQ(left.keys.size(), 3u);
    EXPECT_EQ(left.keys.at(30).value, "300");

    const hxAnimationTrack& color = anim.tracks.at("w|Color");
    EXPECT_EQ(color.controllerType, hxController_Linear);
    EXPECT_EQ(color.keys.at(0).flags, hxKey_Hold);
    EXPECT_EQ(color.keys.at(10).value, "0xff000000");

    EXPECT_EQ(anim.workingStart, 5);
    EXPECT_EQ(anim.workingEnd, 25);
    EXPECT_EQ(anim.totalStart, 0);
    EXPECT_EQ(anim.totalEnd, 30);
    // Loading applies nothing: no frame is current yet and no property was set on the widget.
    EXPECT_EQ(anim.currentFrame, -1);
    EXPECT_TRUE(m_calls.empty());
    // Loaded, the file sends "animation changed" and "animation info".
    const std::vector<int>& codes = Recorder("w")->m_aCodes;
    EXPECT_NE(std::find(codes.begin(), codes.end(), hxMsg_AnimationChanged), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), hxMsg_AnimationRanges), codes.end());
}

TEST_F(AnimationFile, AnEmptyAnimationHasTheDefaultRanges)
{
    // The version attribute must be there, as the malformed cases show, but its text is not held
    // against the file.
    WriteFile("empty.xml", "<AnimationContainer version=\"banana\" />");
    hxAnimationContainer anim;
    // A value other than the default, to show that a load without range elements resets the ranges
    // and doesn't leave the old ones.
    anim.totalEnd = 7;
    // The file was written in lower case; names are found whatever their case.
    ASSERT_TRUE(anim.LoadFromFile("EMPTY.XML"));
    EXPECT_TRUE(anim.tracks.empty());
    EXPECT_EQ(anim.workingEnd, 100);
    EXPECT_EQ(anim.totalStart, 0);
    EXPECT_EQ(anim.totalEnd, 100);
}

TEST_F(AnimationFile, LongTextsFromAFileReachTheWidgetWhole)
{
    // Both lengths are well beyond common fixed buffers, so a cut anywhere between the file and
    // the widget would show in the comparison.
    const std::string widget(300, 'w');
    const std::string text(4000, 't');
    WriteFile("long.xml", "<AnimationContainer version=\"1\"><Track name=\"" + widget +
                              "|Text\" propertytype=\"0\"><Key frame=\"0\" value=\"" + text +
                              "\" flags=\"1\" /></Track></AnimationContainer>");
    Widget(widget.c_str());
    hxAnimationContainer anim;
    ASSERT_TRUE(anim.LoadFromFile("long.xml"));
    // The single key is at frame 0; frame 3 lies after it and takes its value.
    anim.SetFrame(3, 0, true);
    EXPECT_EQ(Recorder(widget.c_str())->m_sText, text);
}

TEST_F(AnimationFile, MalformedFilesAreRefusedWithNoTracks)
{
    const std::string track = "<Track name=\"w|Left\" propertytype=\"1\">";
    // Each text breaks one rule of the format. The one without a version carries a range of 1 to
    // 2, and the last has a complete track before the broken key, so ranges or tracks kept from a
    // half-read file would be noticed.
    const struct {
        const char* what;
        std::string text;  // empty: no file at all
    } cases[] = {
        {"missing file", ""},
        {"not well-formed", "<AnimationContainer version=\"1\"><Track"},
        {"other root", "<WidgetLayout version=\"1\" />"},
        {"no version", "<AnimationContainer><TotalRange start=\"1\" end=\"2\" /></AnimationContainer>"},
        {"track without name", "<AnimationContainer version=\"1\"><Track propertytype=\"1\" /></AnimationContainer>"},
        {"track without type", "<AnimationContainer version=\"1\"><Track name=\"w|Left\" /></AnimationContainer>"},
        {"key without frame",
         "<AnimationContainer version=\"1\">" + track + "<Key value=\"1\" flags=\"0\" /></Track></AnimationContainer>"},
        {"key without value",
         "<AnimationContainer version=\"1\">" + track + "<Key frame=\"1\" flags=\"0\" /></Track></AnimationContainer>"},
        {"key without flags",
         "<AnimationContainer version=\"1\">" + track + "<Key frame=\"1\" value=\"0\" /></Track></AnimationContainer>"},
        {"bad key after good tracks",
         "<AnimationContainer version=\"1\"><Track name=\"a|b\" propertytype=\"1\"><Key frame=\"1\" value=\"0\" "
         "flags=\"0\" /></Track>" + track + "<Key /></Track></AnimationContainer>"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A name of its own for each case keeps a file written for one from being found by
        // another, above all by the case that needs no file.
        const std::string name = "bad" + std::to_string(index++) + ".xml";
        if (!c.text.empty())
            WriteFile(name, c.text);
        hxAnimationContainer anim;
        // The container starts with a track and a current frame, because a refused load must also
        // clear what was there before: no tracks, frame -1, total end 100.
        anim.AddKey("Left", "w", 1, 1, 0, "5");
        anim.SetFrame(4, 0, false);
        EXPECT_FALSE(anim.LoadFromFile(name.c_str())) << c.what;
        EXPECT_TRUE(anim.tracks.empty()) << c.what;
        EXPECT_EQ(anim.currentFrame, -1) << c.what;
        EXPECT_EQ(anim.totalEnd, 100) << c.what;
    }
}

TEST_F(AnimationFile, SaveWritesTheFileFormatWithoutTheSelection)
{
    hxAnimationContainer anim;
    // The keys are added out of order; the file lists them by frame, and the tracks by name.
    anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Hermite, 10, "5");
    anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Hermite, 0, "1");
    anim.AddKey("Color", "a", hxPropertyType_Color, hxController_Linear, 0, "0xff00ff00");
    // The flags are 2 + 1 + 8 = 11. Saving takes out the selection and keeps the rest, even the
    // bit that has no name here, so the file says 9.
    anim.tracks.at("w|Left").keys.at(10).flags = hxKey_Selected | hxKey_Hold | 8;
    // Never applied, but kept.
    anim.FindOrAddTrack("nobar", hxPropertyType_String, hxController_Linear).keys[4] = {0, "text"};
    anim.workingStart = 2;
    anim.workingEnd = 3;
    anim.totalEnd = 10;
    ASSERT_TRUE(anim.SaveToFile("saved.xml"));
    EXPECT_EQ(m_base.Read("saved.xml"),
              "<?xml version=\"1.0\" ?>\r\n"
              "<AnimationContainer version=\"1\">\r\n"
              "    <Track name=\"a|Color\" propertytype=\"2\" controllertype=\"1\">\r\n"
              "        <Key frame=\"0\" value=\"0xff00ff00\" flags=\"0\" />\r\n"
              "    </Track>\r\n"
              "    <Track name=\"nobar\" propertytype=\"0\" controllertype=\"1\">\r\n"
              "        <Key frame=\"4\" value=\"text\" flags=\"0\" />\r\n"
              "    </Track>\r\n"
              "    <Track name=\"w|Left\" propertytype=\"1\" controllertype=\"2\">\r\n"
              "        <Key frame=\"0\" value=\"1\" flags=\"0\" />\r\n"
              "        <Key frame=\"10\" value=\"5\" flags=\"9\" />\r\n"
              "    </Track>\r\n"
              "    <WorkingRange start=\"2\" end=\"3\" />\r\n"
              "    <TotalRange start=\"0\" end=\"10\" />\r\n"
              "</AnimationContainer>\r\n");
    // A file that cannot be written reports false.
    EXPECT_FALSE(anim.SaveToFile("no such folder\\saved.xml"));
    // The failed save leaves the container as it was.
    EXPECT_EQ(anim.tracks.size(), 3u);
}

TEST_F(AnimationFile, ALoadAfterASaveReadsWhatWasSaved)
{
    WriteFile(kFade, kFadeFile);
    hxAnimationContainer edited;
    ASSERT_TRUE(edited.LoadFromFile(kFade));
    edited.AddKey("Top", "w", hxPropertyType_Float, hxController_Linear, 3, "1.5");
    edited.tracks.erase("w|Color");
    // Written under the name it was loaded from, so the second load must see the new content and
    // not anything remembered from the first.
    ASSERT_TRUE(edited.SaveToFile(kFade));

    hxAnimationContainer reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(kFade));
    // Left and the added Top; the erased Color must not come back.
    ASSERT_EQ(reloaded.tracks.size(), 2u);
    EXPECT_EQ(reloaded.tracks.at("w|Top").keys.at(3).value, "1.5");
    EXPECT_EQ(reloaded.tracks.at("w|Left").keys.size(), 3u);
    EXPECT_EQ(reloaded.totalEnd, 30);
}

TEST_F(AnimationFile, PlayStateRoundTrips)
{
    WriteFile("slide.xml", "<AnimationContainer version=\"1\"><Track name=\"w|Left\" propertytype=\"1\">"
                           "<Key frame=\"0\" value=\"0\" flags=\"0\" /><Key frame=\"30\" value=\"300\" flags=\"0\" />"
                           "</Track></AnimationContainer>");
    Widget("w");
    enum Kind { Playing, Finished, Paused, Looping, BuiltIn };
    // The frames follow from 30 frames a second. 330 ms is 9.9, so frame 9, and half a second more
    // is 24.9, so frame 24. Two seconds run past the end and stop at 30. The loop has run 1530 ms,
    // or 45.9 frames; less one cycle of 30 that is 15.9, and half a second later 30.9, which still
    // shows as frame 30.
    const struct {
        const char* what;
        Kind kind;
        const char* attributes;  // as written, up to the fractional frame
        bool playingAfterLoad;
        int frameAfterLoad;
        int frameHalfASecondLater;
    } cases[] = {
        {"playing", Playing,
         "bRealTime=\"0\" bPaused=\"0\" bLoop=\"0\" startFrame=\"0\" endFrame=\"30\" currentFrame=\"9\"", true, 9,
         24},
        {"finished", Finished,
         "bRealTime=\"0\" bPaused=\"1\" bLoop=\"0\" startFrame=\"0\" endFrame=\"30\" currentFrame=\"30\"", false, 30,
         30},
        {"paused", Paused,
         "bRealTime=\"0\" bPaused=\"1\" bLoop=\"0\" startFrame=\"0\" endFrame=\"30\" currentFrame=\"9\"", false, 9,
         9},
        {"looping", Looping,
         "bRealTime=\"0\" bPaused=\"0\" bLoop=\"1\" startFrame=\"0\" endFrame=\"30\" currentFrame=\"15\"", true, 15,
         30},
        {"built in code", BuiltIn,
         "bRealTime=\"1\" bPaused=\"0\" bLoop=\"0\" startFrame=\"0\" endFrame=\"30\" currentFrame=\"9\"", true, 9,
         24},
    };
    for (const auto& c : cases) {
        hxAnimationContainer original;
        if (c.kind == BuiltIn) {
            // The same motion as in slide.xml but without a file; such a container is saved with
            // bRealTime 1.
            original.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 0, "0");
            original.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 30, "300");
        } else {
            ASSERT_TRUE(original.LoadFromFile("slide.xml"));
        }
        original.PlayRange(0, 30, c.kind == Looping);
        if (c.kind == Looping) {
            // One wrap first: the second cycle starts 30 frames in.
            Advance(1200 * kMillisecond);
            // The wrap happens inside Update, so the loop needs this tick of its own: 1200 ms is
            // 36 frames, past the end at 30.
            original.Update(hxGameTime());
        }
        Advance(c.kind == Finished ? 2 * kSecond : 330 * kMillisecond);
        original.Update(hxGameTime());
        if (c.kind == Paused)
            original.Stop();

        TiXmlElement scene("Scene");
        original.SaveState(&scene, "m_Fade");
        const TiXmlElement* saved = scene.FirstChildElement("m_Fade");
        ASSERT_NE(saved, nullptr);
        const std::string text = Print(*saved);
        // Compared up to the fraction, whose digits depend on float arithmetic. The fraction is
        // checked below by reading it back as a number.
        EXPECT_EQ(text.substr(0, text.find(" m_fCurrentFrame")), std::string("<m_Fade ") + c.attributes) << c.what;
        double fraction = -1;
        EXPECT_EQ(saved->QueryDoubleAttribute("m_fCurrentFrame", &fraction), TIXML_SUCCESS);
        EXPECT_EQ(static_cast<float>(fraction), original.currentFrameF) << c.what;

        // The probe outlives the container, whose functor counts on it.
        FunctorProbe probe;
        hxAnimationContainer restored;
        // Loaded from the file in all cases, also for the one built in code, so builtInCode below
        // must come from the saved state.
        ASSERT_TRUE(restored.LoadFromFile("slide.xml"));
        // Emptied so that the value found below can only have been set by LoadState. The track
        // moves 10 per frame, so frame 9 must give "90".
        m_calls.clear();
        restored.LoadState("m_Fade", &scene, probe.Make());
        EXPECT_EQ(restored.IsPlaying(), c.playingAfterLoad) << c.what;
        EXPECT_EQ(restored.currentFrame, c.frameAfterLoad) << c.what;
        EXPECT_EQ(restored.builtInCode, c.kind == BuiltIn) << c.what;
        EXPECT_EQ(restored.loop, c.kind == Looping) << c.what;
        // The saved frame is applied at once, whatever the play state.
        EXPECT_EQ(Last("w", "Left"), hxFormatInt(c.frameAfterLoad * 10)) << c.what;

        // Written again before any tick, the same text, the fraction of
        // the frame too.
        EXPECT_EQ(restored.currentFrameF, original.currentFrameF) << c.what;
        TiXmlElement again("Scene");
        restored.SaveState(&again, "m_Fade");
        EXPECT_EQ(Print(*again.FirstChildElement()), text) << c.what;

        Advance(500 * kMillisecond);
        // The restored play has to go on from its saved fraction, not from the start of the frame:
        // 9 + 15 would also be 24, but the loop and the text above depend on it being kept.
        restored.Update(hxGameTime());
        EXPECT_EQ(restored.currentFrame, c.frameHalfASecondLater) << c.what;
        EXPECT_EQ(restored.IsPlaying(), c.playingAfterLoad) << c.what;
        // No case reaches its end within this half second, and a play that had finished before the
        // save must not report its end a second time.
        EXPECT_EQ(probe.calls, 0) << c.what;
    }
}

// A container never played (just loaded, made in code, or cleared after a
// play) is written in one form, and loaded and written again in the same.
TEST_F(AnimationFile, APlayStateNeverPlayedIsWrittenAlikeBeforeAndAfterALoad)
{
    WriteFile(kFade, kFadeFile);
    Widget("w");
    enum Kind { Loaded, BuiltIn, Cleared };
    const struct {
        const char* what;
        Kind kind;
    } cases[] = {{"loaded from its file", Loaded}, {"built in code", BuiltIn}, {"cleared after a play", Cleared}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hxAnimationContainer original;
        if (c.kind == BuiltIn) {
            original.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 0, "0");
        } else {
            ASSERT_TRUE(original.LoadFromFile(kFade));
        }
        // Plays to frame 9 and then clears, to show that Clear leaves nothing of the play for
        // SaveState to write.
        if (c.kind == Cleared) {
            original.PlayRange(0, 30, false);
            Advance(330 * kMillisecond);
            original.Update(hxGameTime());
            original.Stop();
            original.Clear();
        }
        TiXmlElement scene("Scene");
        original.SaveState(&scene, "m_Anim");
        const std::string written = Print(*scene.FirstChildElement());
        // Frame -1 stands for no frame at all, in both the whole and the fractional form.
        EXPECT_NE(written.find(" currentFrame=\"-1\" m_fCurrentFrame=\"-1\" "), std::string::npos) << written;

        hxAnimationContainer restored;
        // The restored container has the file's tracks even where the original was built in code
        // or cleared, so the same text can only come from the state.
        ASSERT_TRUE(restored.LoadFromFile(kFade));
        restored.LoadState("m_Anim", &scene, nullptr);
        TiXmlElement again("Scene");
        restored.SaveState(&again, "m_Anim");
        EXPECT_EQ(Print(*again.FirstChildElement()), written);
    }
}

// A saved fraction that no moment of the saved frame has (a save made by
// hand, or an old one without it) is read as the whole frame.
TEST_F(AnimationFile, AFractionNoMomentOfTheSavedFrameHasIsReadAsTheWholeFrame)
{
    Widget("w");
    // A fraction is accepted from the frame up to and including the next one: for frame 9, both
    // 9.25 and 10 are kept, while 8.5 and 10.5 fall back to 9. Frame 16777217 is 2^24 + 1, which a
    // float cannot hold, so its whole frame is read as 16777216 while currentFrame keeps the exact
    // number.
    const struct {
        const char* what;
        int frame;
        const char* fraction;  // null: no attribute
        float read;
    } cases[] = {
        {"a fraction of the frame", 9, "9.25", 9.25f},
        {"the next frame's start", 9, "10", 10.0f},
        {"no fraction saved", 9, nullptr, 9.0f},
        {"below the frame", 9, "8.5", 9.0f},
        {"past the next frame", 9, "10.5", 9.0f},
        {"not a number", 9, "x", 9.0f},
        {"infinite", 9, "inf", 9.0f},
        {"beyond every frame", 9, "1e30", 9.0f},
        // A frame past the floats' whole numbers is kept as the nearest one.
        {"a frame no float holds", 16777217, "16777216", 16777216.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlElement scene("Scene");
        auto* saved = new TiXmlElement("a");
        // Paused, so that the load has no running play to move the frame on.
        saved->SetAttribute("bPaused", 1);
        saved->SetAttribute("endFrame", 30);
        saved->SetAttribute("currentFrame", c.frame);
        if (c.fraction != nullptr)
            saved->SetAttribute("m_fCurrentFrame", c.fraction);
        // The scene takes ownership of the element, which is why it is made with new and not
        // deleted here.
        scene.LinkEndChild(saved);
        hxAnimationContainer anim;
        anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 0, "0");
        anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 30, "300");
        anim.LoadState("a", &scene, nullptr);
        EXPECT_EQ(anim.currentFrame, c.frame);
        EXPECT_EQ(anim.currentFrameF, c.read);
    }
}

TEST_F(AnimationFile, FractionalFramesAreWrittenSoTheyReadBackExactly)
{
    hxAnimationContainer anim;
    // At this size neighbouring floats are 0.125 apart and the whole part alone has seven digits,
    // so a number printed with the usual six would read back as another frame.
    anim.SetFrame(1234567, 891, false);
    TiXmlElement scene("Scene");
    anim.SaveState(&scene, "a");
    double read = 0;
    ASSERT_EQ(scene.FirstChildElement("a")->QueryDoubleAttribute("m_fCurrentFrame", &read), TIXML_SUCCESS);
    EXPECT_EQ(static_cast<float>(read), anim.currentFrameF);
}

TEST_F(AnimationFile, HostilePlayStatesLoadSafely)
{
    Widget("w");
    // Numbers beyond the int range end at its limits, so 99999999999 becomes INT_MAX. A missing
    // attribute or one that is no number counts as 0, as "--3" does.
    const struct {
        const char* what;
        const char* element;
        int currentFrame;
    } cases[] = {
        {"frames at both ends of the int range",
         "<s bRealTime=\"0\" bPaused=\"0\" bLoop=\"1\" startFrame=\"2147483647\" endFrame=\"2147483647\" "
         "currentFrame=\"-2147483648\" m_fCurrentFrame=\"nan\" />",
         INT_MIN},
        {"huge numbers saturate",
         "<s bPaused=\"0\" startFrame=\"-99999999999\" endFrame=\"99999999999\" currentFrame=\"99999999999\" "
         "m_fCurrentFrame=\"inf\" />",
         INT_MAX},
        {"no attributes at all", "<s />", 0},
        {"text where numbers belong",
         "<s bPaused=\"yes\" startFrame=\"x\" endFrame=\"0x20\" currentFrame=\"--3\" m_fCurrentFrame=\"1e999\" />", 0},
    };
    for (const auto& c : cases) {
        TiXmlDocument document;
        document.Parse(c.element);
        ASSERT_FALSE(document.Error()) << c.what;
        TiXmlElement parent("p");
        // Inserts a copy; the document keeps its own element and frees it at the end of the round.
        parent.InsertEndChild(*document.RootElement());
        hxAnimationContainer anim;
        anim.AddKey("Left", "w", 1, 1, 0, "1");
        anim.LoadState("s", &parent, nullptr);
        EXPECT_EQ(anim.currentFrame, c.currentFrame) << c.what;
        // A NaN or infinite fraction must not get into the start time, from which later ticks work
        // out their frame.
        EXPECT_TRUE(std::isfinite(anim.startTime)) << c.what;
        // Nothing is expected of the values here, just that the ticks come back. The first case
        // loops over a range with no length at the very end of the int range, where a wrap could
        // divide by zero, overflow or never finish.
        for (int tick = 0; tick < 3; ++tick) {
            Advance(40 * kSecond);
            anim.Update(hxGameTime());
        }
    }
}

// A container owns the callback handed to it, so LoadState has to delete the one it doesn't keep,
// without calling it.
TEST_F(AnimationFile, ACallbackLoadStateDoesNotKeepIsDeleted)
{
    TiXmlElement scene("Scene");
    hxAnimationContainer anim;
    // The probes are destroyed before the container, which works because both functors are dead by
    // the end of the test. A functor still held by the container then would count on a probe that
    // is gone.
    FunctorProbe previous;
    FunctorProbe given;
    anim.PlayRange(0, 10, false, previous.Make());

    // Without a parent element nothing is loaded: the new callback is deleted, and the running
    // play keeps its old one.
    anim.LoadState("m_Fade", nullptr, given.Make());
    EXPECT_EQ(given.deaths, 1);
    EXPECT_EQ(previous.deaths, 0);
    EXPECT_TRUE(anim.IsPlaying());

    // With a parent but no element of that name, the old callback goes too, so both are deleted.
    // The play itself runs on, now with no callback.
    anim.LoadState("m_Missing", &scene, given.Make());
    EXPECT_EQ(given.deaths, 2);
    EXPECT_EQ(previous.deaths, 1);
    EXPECT_TRUE(anim.IsPlaying());
    // Deleting a callback is not the end of a play, so neither probe may have been called.
    EXPECT_EQ(given.calls + previous.calls, 0);
}

} // namespace
