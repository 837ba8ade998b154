// The editor's side of animations, driven as the editor drives it: records
// sent through the hub, notifications heard by a fake editor callback.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/animation/AnimationTestSupport.h"
#include "engine/core/hxMessageHub.h"

namespace AnimationEditingCases {

using namespace AnimationTest;

// The notifications the fake editor heard, as lines.
std::vector<std::string>* g_pHeard = nullptr;

// Turns the three notifications the tests care about into short lines that begin with the message
// code, so a test can compare the whole list, order included. Other codes are dropped, which keeps
// unrelated traffic out of the comparisons.
int ListeningEditor(hxEditorMessage* message, int, const char*)
{
    // The list is set between SetUp and TearDown; a message that arrives outside that span is
    // ignored instead of being written through a null pointer.
    if (g_pHeard == nullptr)
        return 0;
    switch (message->code) {
    case hxMsg_AnimationChanged:
        g_pHeard->push_back("31");
        break;
    case hxMsg_AnimationRanges: {
        // The code is what tells which derived message this is, so the cast holds only under the
        // matching case label.
        const auto* ranges = static_cast<const hxMsgAnimationRanges*>(message);
        g_pHeard->push_back("40 " + std::to_string(ranges->workingStart) + ".." + std::to_string(ranges->workingEnd) +
                            " " + std::to_string(ranges->totalStart) + ".." + std::to_string(ranges->totalEnd));
        break;
    }
    case hxMsg_KeyInfo: {
        const auto* key = static_cast<const hxMsgKeyInfo*>(message);
        g_pHeard->push_back("46 " + std::to_string(key->frame) + " " + std::to_string(key->keyFlags));
        break;
    }
    default:
        break;
    }
    return 0;
}

using Frames = std::vector<int>;
using Strings = std::vector<std::string>;

// Puts the layouts in editor mode with ListeningEditor as their callback, and gives the tests
// helpers that send the editor's messages and read the edited container back.
class AnimationEditing : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        Layouts().m_bEditorMode = true;
        Layouts().m_pfnEditorCallback = ListeningEditor;
        g_pHeard = &m_heard;
        m_widget = Widget("w");
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so notifications sent during that work are not
        // recorded and the global never points into a destroyed fixture.
        g_pHeard = nullptr;
        AnimationFixture::TearDown();
    }

    // The hub's return value is the answer to the message: the save and load tests expect 1 for
    // success and 2 for failure.
    int Send(hxEditorMessage& message) { return hxSendMessage(&message, 0, nullptr); }

    // Asks for the container anew on each call, because a new-animation message can put another
    // one in its place. Don't keep the reference across such a message.
    hxAnimationContainer& Edited() { return *Animations().GetEditorContainer(); }

    // With apply false this just places the current frame, which is where recording and hold edits
    // put their keys. With true the values of that frame are also set on the widgets.
    void Goto(int frame, bool apply = false)
    {
        hxMsgGotoFrame go;
        go.frame = frame;
        go.apply = apply;
        Send(go);
    }
    void Record(bool on)
    {
        hxMsgRecordMode record;
        record.on = on;
        Send(record);
    }
    // The meaning of a and b depends on Code: first and last frame for a deletion, start frame and
    // count for inserting or removing frames, the controller type in a for SetController. The hold
    // edits work at the current frame, so the tests pass zeros.
    template <int Code>
    void KeyEdit(const char* widget, const char* property, int a, int b)
    {
        hxMsgKeyEdit<Code> edit;
        edit.widget = widget;
        edit.property = property;
        edit.a = a;
        edit.b = b;
        Send(edit);
    }
    // A track of the edited animation with keys "0", "1", ... at `frames`.
    void Keys(const char* track, const Frames& frames, int propertyType = hxPropertyType_Integer)
    {
        hxAnimationTrack& t = Edited().FindOrAddTrack(track, propertyType, hxController_Linear);
        // The track may already exist from an earlier call, and its old keys would mix with the
        // new ones.
        t.keys.clear();
        for (size_t i = 0; i < frames.size(); ++i)
            t.keys[frames[i]] = hxAnimationKey{0, std::to_string(i)};
    }
    // Gives an empty list for a missing track as well as for one without keys; a test that must
    // tell them apart also checks tracks.count. FlagsOf below throws for a missing track instead.
    Frames FramesOf(const char* track)
    {
        Frames frames;
        auto it = Edited().tracks.find(track);
        if (it != Edited().tracks.end()) {
            for (const auto& [frame, key] : it->second.keys)
                frames.push_back(frame);
        }
        return frames;
    }
    std::map<int, int> FlagsOf(const char* track)
    {
        std::map<int, int> flags;
        for (const auto& [frame, key] : Edited().tracks.at(track).keys)
            flags[frame] = key.flags;
        return flags;
    }

    RecordingWidget* m_widget = nullptr;
    Strings m_heard;
};

TEST_F(AnimationEditing, RecordsKeysFromEditorChangesOfNumbers)
{
    // Set before record mode is on, so it makes no key. It supplies the old value that the first
    // recorded change needs.
    m_widget->SetProperty("Width", "100", 0);
    Record(true);
    Goto(20);
    m_heard.clear();
    // The first recorded change makes two keys: the old value 100 at frame 0, so that there is
    // something to animate from, and the new value 150 at frame 20. Both together are announced by
    // one notification.
    m_widget->SetProperty("Width", "150", 0);
    ASSERT_EQ(Edited().tracks.count("w|Width"), 1u);
    const hxAnimationTrack& track = Edited().tracks.at("w|Width");
    EXPECT_EQ(track.propertyType, hxPropertyType_Integer);
    EXPECT_EQ(track.controllerType, hxController_Linear);
    EXPECT_EQ(FramesOf("w|Width"), (Frames{0, 20}));
    EXPECT_EQ(track.keys.at(0).value, "100");
    EXPECT_EQ(track.keys.at(20).value, "150");
    EXPECT_EQ(m_heard, Strings{"31"});

    // Again at frame 20: the key's value changes, nothing is inserted.
    m_heard.clear();
    m_widget->SetProperty("Width", "180", 0);
    EXPECT_EQ(FramesOf("w|Width"), (Frames{0, 20}));
    EXPECT_EQ(track.keys.at(20).value, "180");
    EXPECT_TRUE(m_heard.empty());

    // A change made by an animation, a text, and anything with record mode
    // off record nothing.
    Goto(30);
    // The last argument tells where the change comes from: 0 is the editor, 1 an animation.
    m_widget->SetProperty("Width", "200", 1);
    m_widget->SetProperty("Text", "label", 0);
    Record(false);
    m_widget->SetProperty("Height", "40", 0);
    EXPECT_EQ(FramesOf("w|Width"), (Frames{0, 20}));
    EXPECT_EQ(Edited().tracks.size(), 1u);

    // Values the container applies itself are not recorded either.
    Record(true);
    // Between 100 at frame 0 and 180 at frame 20, frame 10 gives 100 + 80 * 10 / 20 = 140. Record
    // mode is on while that value is set, yet no key may appear at 10.
    Goto(10, true);
    EXPECT_EQ(m_widget->GetWidth(), 140);
    EXPECT_EQ(FramesOf("w|Width"), (Frames{0, 20}));

    // A record without its names is refused.
    hxMsgPropertyChanged nameless;
    nameless.type = hxPropertyType_Integer;
    nameless.propertyName = "Width";
    nameless.newText = "1";
    Send(nameless);
    EXPECT_EQ(Edited().tracks.size(), 1u);
}

// Runs the range edits on one track and checks the remaining frames, the notification and the
// removal of an emptied track.
TEST_F(AnimationEditing, KeyRangeEdits)
{
    struct Case {
        const char* what;
        int code;
        Frames before;
        int a;
        int b;
        Frames after;
        bool notified;
    };
    // Inserting 5 at 10 shifts keys from frame 10 on, so 10 and 20 become 15 and 25. Removing 5 at
    // 10 drops the keys in 10..14 and pulls later ones back, so 20 becomes 15. An insertion that
    // would push INT_MAX - 2 beyond the int range is refused whole. Deleting 11..11 hits no key
    // but still notifies, while the reversed range 20..10 does not.
    const Case cases[] = {
        {"insert 5 at 10", hxMsg_InsertFrames, {0, 10, 20}, 10, 5, {0, 15, 25}, true},
        {"remove 5 at 10", hxMsg_RemoveFrames, {0, 10, 12, 20}, 10, 5, {0, 15}, true},
        {"remove up to a key", hxMsg_RemoveFrames, {0, 10, 14, 15}, 10, 5, {0, 10}, true},
        {"insert 0", hxMsg_InsertFrames, {0, 10, 20}, 10, 0, {0, 10, 20}, false},
        {"insert -5", hxMsg_InsertFrames, {0, 10, 20}, 10, -5, {0, 10, 20}, false},
        {"remove 0", hxMsg_RemoveFrames, {0, 10, 20}, 10, 0, {0, 10, 20}, false},
        {"remove -5", hxMsg_RemoveFrames, {0, 10, 20}, 10, -5, {0, 10, 20}, false},
        {"insert past the int range", hxMsg_InsertFrames, {0, INT_MAX - 2}, 1, 5, {0, INT_MAX - 2}, false},
        // Deletion takes exactly the keys a <= frame <= b.
        {"delete 10..15", hxMsg_DeleteKeys, {0, 10, 12, 20}, 10, 15, {0, 20}, true},
        {"delete 10..10", hxMsg_DeleteKeys, {0, 10, 12, 20}, 10, 10, {0, 12, 20}, true},
        {"delete 11..11", hxMsg_DeleteKeys, {0, 10, 12, 20}, 11, 11, {0, 10, 12, 20}, true},
        {"delete 20..10", hxMsg_DeleteKeys, {0, 10, 12, 20}, 20, 10, {0, 10, 12, 20}, false},
        {"delete all", hxMsg_DeleteKeys, {0, 10}, 0, 10, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case, since the case before has moved the keys or removed the track.
        Keys("w|Left", c.before);
        m_heard.clear();
        // The message code is a template argument and must be a constant, so the code from the
        // table has to be matched to an instantiation here.
        if (c.code == hxMsg_DeleteKeys)
            KeyEdit<hxMsg_DeleteKeys>("w", "Left", c.a, c.b);
        else if (c.code == hxMsg_InsertFrames)
            KeyEdit<hxMsg_InsertFrames>("w", "Left", c.a, c.b);
        else
            KeyEdit<hxMsg_RemoveFrames>("w", "Left", c.a, c.b);
        EXPECT_EQ(FramesOf("w|Left"), c.after);
        // A track left without keys goes.
        EXPECT_EQ(Edited().tracks.count("w|Left"), c.after.empty() ? 0u : 1u);
        EXPECT_EQ(m_heard, c.notified ? Strings{"31"} : Strings{});
        // Values travel with their keys.
        if (c.code == hxMsg_InsertFrames && c.notified) {
            // The one insertion that notifies is the first case, where the third key, with value
            // "2", went from 20 to 25.
            EXPECT_EQ(Edited().tracks.at("w|Left").keys.at(25).value, "2");
        }
    }
}

// The star addresses all tracks of the widget, and the widget name must match in full: "w" does
// not reach "wide|Left", though the name begins with the same letter.
TEST_F(AnimationEditing, KeyRangeEditsAddressTracks)
{
    Keys("w|Left", {0, 10});
    Keys("w|Top", {0, 10});
    Keys("wide|Left", {0, 10});
    KeyEdit<hxMsg_InsertFrames>("w", "*", 5, 3);
    EXPECT_EQ(FramesOf("w|Left"), (Frames{0, 13}));
    EXPECT_EQ(FramesOf("w|Top"), (Frames{0, 13}));
    EXPECT_EQ(FramesOf("wide|Left"), (Frames{0, 10}));

    KeyEdit<hxMsg_SetController>("w", "Top", hxController_Hermite, 0);
    EXPECT_EQ(Edited().tracks.at("w|Top").controllerType, hxController_Hermite);
    EXPECT_EQ(Edited().tracks.at("w|Left").controllerType, hxController_Linear);

    // A widget or property without a track changes nothing and tells nothing.
    m_heard.clear();
    // The count of three afterwards shows that an edit aimed at a missing track does not create
    // it, not even SetHold, which can insert a key in an existing one.
    KeyEdit<hxMsg_DeleteKeys>("nobody", "*", 0, 100);
    KeyEdit<hxMsg_RemoveFrames>("w", "Color", 0, 100);
    KeyEdit<hxMsg_SetHold>("w", "Width", 0, 0);
    EXPECT_TRUE(m_heard.empty());
    EXPECT_EQ(Edited().tracks.size(), 3u);
}

TEST_F(AnimationEditing, HoldKeysAtTheCurrentFrame)
{
    Keys("w|Left", {0, 10});
    // Gives frame 4 a value that differs from both neighbours: 100 * 4 / 10 = 40. The key inserted
    // by SetHold must take this interpolated value.
    Edited().tracks.at("w|Left").keys.at(10).value = "100";
    Goto(4);
    m_heard.clear();
    KeyEdit<hxMsg_SetHold>("w", "Left", 0, 0);
    ASSERT_EQ(FramesOf("w|Left"), (Frames{0, 4, 10}));
    EXPECT_EQ(Edited().tracks.at("w|Left").keys.at(4).value, "40");
    EXPECT_EQ(FlagsOf("w|Left"), (std::map<int, int>{{0, 0}, {4, hxKey_Hold}, {10, 0}}));
    EXPECT_EQ(m_heard, Strings{"31"});

    // Clearing the hold takes away the flag but leaves the inserted key in place.
    KeyEdit<hxMsg_ClearHold>("w", "Left", 0, 0);
    EXPECT_EQ(FlagsOf("w|Left"), (std::map<int, int>{{0, 0}, {4, 0}, {10, 0}}));
    Goto(10);
    // Frame 10 already has a key, so SetHold flags that one and inserts nothing.
    KeyEdit<hxMsg_SetHold>("w", "Left", 0, 0);
    EXPECT_EQ(FlagsOf("w|Left").at(10), hxKey_Hold);
    EXPECT_EQ(FramesOf("w|Left"), (Frames{0, 4, 10}));
}

TEST_F(AnimationEditing, SelectAndMoveKeys)
{
    const auto select = [this](const char* widget, int first, int last, bool toggle) {
        hxMsgSelectKeys message;
        message.widget = widget;
        message.first = first;
        message.last = last;
        message.toggle = toggle;
        Send(message);
    };
    Keys("w|Left", {0, 10, 20, 30});
    Keys("w|Top", {10});
    Keys("v|Left", {10});
    // In the numbers below, hold is 1 and selected is 2, so this key reads 3. It belongs to
    // another widget and must keep its flags through both selections.
    Edited().tracks.at("v|Left").keys.at(10).flags = hxKey_Selected | hxKey_Hold;
    Edited().tracks.at("w|Left").keys.at(30).flags = hxKey_Selected;

    // Without toggle the range replaces the widget's selection: 10 and 20 become selected, and 30,
    // selected before, is cleared.
    select("w", 5, 20, false);
    EXPECT_EQ(FlagsOf("w|Left"), (std::map<int, int>{{0, 0}, {10, 2}, {20, 2}, {30, 0}}));
    EXPECT_EQ(FlagsOf("w|Top"), (std::map<int, int>{{10, 2}}));
    EXPECT_EQ(FlagsOf("v|Left"), (std::map<int, int>{{10, 3}}));
    // With toggle the keys in the range flip and those outside it stay: 0 goes on, 10 goes off, 20
    // remains selected.
    select("w", 0, 10, true);
    EXPECT_EQ(FlagsOf("w|Left"), (std::map<int, int>{{0, 2}, {10, 0}, {20, 2}, {30, 0}}));
    EXPECT_EQ(FlagsOf("w|Top"), (std::map<int, int>{{10, 0}}));

    // A selected key at 12 whose unselected predecessor is at 8: moved by
    // -10 it stops at 9. Every selected key moves by the same clamped offset.
    Keys("w|Left", {8, 12, 30});
    Keys("w|Top", {40});
    Edited().tracks.at("w|Left").keys.at(12).flags = hxKey_Selected;
    Edited().tracks.at("w|Top").keys.at(40).flags = hxKey_Selected | hxKey_Hold;
    m_heard.clear();
    hxMsgMoveKeys move;
    move.offset = -10;
    // The key at 12 can go back by 3 at most, so -10 is cut to -3 for all selected keys: 12 to 9,
    // 40 to 37, and 10 to 7 on widget v, whose key is still selected from above.
    Send(move);
    EXPECT_EQ(FramesOf("w|Left"), (Frames{8, 9, 30}));
    EXPECT_EQ(FramesOf("w|Top"), (Frames{37}));
    EXPECT_EQ(FramesOf("v|Left"), (Frames{7}));
    EXPECT_EQ(Edited().tracks.at("w|Left").keys.at(9).value, "1");
    EXPECT_EQ(FlagsOf("w|Top").at(37), hxKey_Selected | hxKey_Hold);
    EXPECT_EQ(m_heard, Strings{"31"});

    // Forward, against the unselected successor at 30.
    move.offset = 100;
    // The key now at 9 may go up to 29, so 100 is cut to 20 and the key at 37 lands on 57.
    Send(move);
    EXPECT_EQ(FramesOf("w|Left"), (Frames{8, 29, 30}));
    EXPECT_EQ(FramesOf("w|Top"), (Frames{57}));
}

TEST_F(AnimationEditing, RangesAndKeyLists)
{
    hxMsgSetRanges ranges;
    ranges.workingStart = 0;
    ranges.workingEnd = 20;
    ranges.totalStart = 0;
    ranges.totalEnd = 60;
    Send(ranges);
    EXPECT_EQ(m_heard, Strings{"40 0..20 0..60"});
    EXPECT_EQ(Edited().totalEnd, 60);

    Keys("w|Top", {5});
    Keys("w|Left", {0, 10, 50});
    Keys("wx|Left", {1});
    Edited().tracks.at("w|Top").keys.at(5).flags = hxKey_Hold;
    m_heard.clear();
    hxMsgListKeys list;
    list.widget = "w";
    Send(list);
    // Tracks are listed in order of their names, so Left comes before Top although Top was added
    // first. "wx" is another widget and is left out.
    EXPECT_EQ(m_heard, (Strings{"46 0 0", "46 10 0", "46 5 1"}));
}

TEST_F(AnimationEditing, SaveLoadAndNewAnswerWithNotifications)
{
    Keys("w|Left", {0, 30});
    Edited().tracks.at("w|Left").keys.at(30).flags = hxKey_Selected;
    std::filesystem::create_directories(m_base.Path() / "anims");
    hxMsgSaveAnimation save;
    save.path = "anims\\edited.xml";
    EXPECT_EQ(Send(save), 1);
    EXPECT_TRUE(std::filesystem::exists(m_base.Path() / "anims/edited.xml"));

    // A path outside the program folder, and a target that cannot be
    // replaced, are answered 2.
    save.path = "..\\outside.xml";
    EXPECT_EQ(Send(save), 2);
    // A folder bearing the file's name stands in the way, so the save cannot put its file there.
    std::filesystem::create_directories(m_base.Path() / "anims" / "busy.xml");
    save.path = "anims\\busy.xml";
    EXPECT_EQ(Send(save), 2);

    m_heard.clear();
    hxMsgNewAnimation fresh;
    Send(fresh);
    EXPECT_TRUE(Edited().tracks.empty());
    EXPECT_EQ(m_heard, (Strings{"31", "40 0..100 0..100"}));

    m_heard.clear();
    hxMsgLoadAnimation load;
    load.path = "anims\\edited.xml";
    EXPECT_EQ(Send(load), 1);
    EXPECT_EQ(FramesOf("w|Left"), (Frames{0, 30}));
    // The key was selected when saved; the selection is not part of the file, so it comes back
    // with no flags.
    EXPECT_EQ(FlagsOf("w|Left").at(30), 0);
    EXPECT_EQ(m_heard, (Strings{"31", "40 0..100 0..100"}));

    load.path = "anims\\missing.xml";
    EXPECT_EQ(Send(load), 2);
    // A failed load leaves an empty animation, not the one edited before.
    EXPECT_TRUE(Edited().tracks.empty());
}

TEST_F(AnimationEditing, NewAnimationFromInsideANotification)
{
    // The editor answers the load's first notification by asking for a new
    // animation: the container being loaded stays alive until the load is
    // done, and the new one is what the editor works on afterwards.
    m_base.Write("anims/slide.xml",
                 "<AnimationContainer version=\"1\"><Track name=\"w|Left\" propertytype=\"1\">"
                 "<Key frame=\"0\" value=\"0\" flags=\"0\" /></Track></AnimationContainer>");
    // Static because a lambda converts to a plain function pointer only without captures. It is
    // reset by hand, since it would keep its value if the test ran again in the same process.
    static bool asked;
    asked = false;
    Layouts().m_pfnEditorCallback = [](hxEditorMessage* message, int, const char*) {
        if (message->code == hxMsg_AnimationChanged && !asked) {
            // Set before sending: the new animation announces itself with the same code, and
            // without this guard the callback would call itself without end.
            asked = true;
            hxMsgNewAnimation fresh;
            hxSendMessage(&fresh, 0, nullptr);
        }
        return 0;
    };
    hxMsgLoadAnimation load;
    load.path = "anims\\slide.xml";
    EXPECT_EQ(Send(load), 1);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Edited().tracks.empty());
}

TEST_F(AnimationEditing, MotionPathOfTheSelectedFrames)
{
    // Top has no track, so the path must take y from the widget's own property, 7 at all points.
    m_widget->SetProperty("Top", "7", 0);
    Keys("w|Left", {0, 30});
    Edited().tracks.at("w|Left").keys.at(30).value = "300";
    Edited().tracks.at("w|Left").keys.at(30).flags = hxKey_Hold;

    hxAnimationHooks* hooks = hxGetAnimationHooks();
    ASSERT_NE(hooks, nullptr);
    std::vector<hxMotionPoint> path = hooks->GetMotionPath("w");
    // Frames 0 to 30 with both ends included make 31 points, and Left moves 300 / 30 = 10 per
    // frame.
    ASSERT_EQ(path.size(), 31u);
    for (size_t i = 0; i < path.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(path[i].x, 10.0f * static_cast<float>(i));
        EXPECT_EQ(path[i].y, 7.0f);
        EXPECT_EQ(path[i].isKey, i == 0 || i == 30);
        EXPECT_EQ(path[i].isHold, i == 30);
    }

    hxMsgSelectionDisplay display;
    // Hiding the path affects what IsMotionPathShown answers; GetMotionPath still computes the
    // points, here for the frames 10 to 20, 11 in all.
    display.showMotionPath = false;
    display.selectionStart = 10;
    display.selectionEnd = 20;
    Send(display);
    EXPECT_FALSE(hooks->IsMotionPathShown());
    path = hooks->GetMotionPath("w");
    ASSERT_EQ(path.size(), 11u);
    EXPECT_EQ(path.front().x, 100.0f);
    EXPECT_TRUE(hooks->GetMotionPath("nobody").empty());
    EXPECT_TRUE(hooks->GetMotionPath("v").empty());

    // Keys far apart make a capped path.
    display.selectionStart = 0;
    display.selectionEnd = INT_MAX;
    Send(display);
    // With the selection open to INT_MAX, this far key would ask for some fifty million points;
    // the path stops at hxMaxMotionPoints.
    Edited().tracks.at("w|Left").keys[50'000'000] = hxAnimationKey{0, "5"};
    EXPECT_EQ(hooks->GetMotionPath("w").size(), static_cast<size_t>(hxMaxMotionPoints));

    // A particle source moves by its source point.
    hxRegisterWidgetClass("Particle Source", MakeRecordingWidget);
    ASSERT_NE(Layouts().CreateWidget("Particle Source", "p", nullptr, ""), nullptr);
    Keys("p|Left", {0, 5});
    Keys("p|SourceX", {0, 2});
    Keys("p|SourceY", {0, 2});
    Edited().tracks.at("p|SourceY").keys.at(2).value = "8";
    path = hooks->GetMotionPath("p");
    // The path ends at frame 2 with the source keys, though Left has a key at 5. At frame 1
    // SourceX is halfway from 0 to 1, which an integer track gives as 0, and SourceY is halfway
    // from 0 to 8, which is 4.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].x, 0.0f);
    EXPECT_EQ(path[1].y, 4.0f);
    EXPECT_EQ(path[2].x, 1.0f);
    EXPECT_EQ(path[2].y, 8.0f);
}

} // namespace
