// The animation side of the editor protocol: the editor works on one
// animation, the manager's edited container, which is never ticked. It
// moves the play head, records keys from property changes in record mode,
// edits keys and frame ranges, and asks for key lists and motion paths. The
// engine answers through the hub.
//
// Key edits keep every track's frames distinct: an edit that would push
// keys onto or past their neighbours, or out of the int range, does nothing.

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include "engine/core/hxEditorBridge.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxMessageHub.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"

namespace {

// The inline text fields of the editor's records hold 260 bytes.
constexpr size_t kMessageTextBytes = 260;
// A track name fits such a field with its terminator.
constexpr size_t kMaxTrackName = kMessageTextBytes - 1;

// A text of a message: at most 260 bytes are read, and a text ends at its
// first zero byte; a missing text is refused.
std::optional<std::string> MessageText(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    // strnlen stops at the limit, so a text without a terminator is not read past 260 bytes.
    return std::string(text, strnlen(text, kMessageTextBytes));
}

std::string MessageText(const std::string& text)
{
    // Without a zero byte find gives npos, the largest size, so the minimum falls back to 260
    // bytes.
    return text.substr(0, std::min(text.find('\0'), kMessageTextBytes));
}

std::string TrackName(const std::string& widget, const std::string& property)
{
    // The joined name is cut, not its parts, so a long widget name can shorten or swallow the
    // property. Recording and lookup both go through here and so agree on the cut name.
    std::string name = widget + '|' + property;
    if (name.size() > kMaxTrackName)
        name.resize(kMaxTrackName);
    return name;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void NotifyChanged()
{
    hxMsgAnimationChanged changed;
    hxSendMessage(&changed, hxDeliverEveryone, nullptr);
}

void NotifyRanges(const hxAnimationContainer& container)
{
    hxMsgAnimationRanges ranges;
    ranges.animationName = container.GetName();
    ranges.workingStart = container.workingStart;
    ranges.workingEnd = container.workingEnd;
    ranges.totalStart = container.totalStart;
    ranges.totalEnd = container.totalEnd;
    hxSendMessage(&ranges, hxDeliverEveryone, nullptr);
}

using Tracks = std::map<std::string, hxAnimationTrack>;
using Keys = std::map<int, hxAnimationKey>;

// The tracks a key-range record names: widget|property, or with "*" every
// track of the widget.
std::vector<Tracks::iterator> AffectedTracks(Tracks& tracks, const std::string& widget, const std::string& property)
{
    // Iterators are kept because a map leaves them valid while keys change and other tracks are
    // erased; HandleEditorMessage depends on this when it drops emptied tracks.
    std::vector<Tracks::iterator> affected;
    if (property == "*") {
        const std::string prefix = widget + '|';
        // The map is sorted, so a widget's tracks stand together from the prefix on. The bar in
        // the prefix keeps widgets apart: "Box|" matches "Box|Left" but not "Box2|Left".
        for (auto it = tracks.lower_bound(prefix); it != tracks.end() && StartsWith(it->first, prefix); ++it)
            affected.push_back(it);
    } else if (auto it = tracks.find(TrackName(widget, property)); it != tracks.end()) {
        affected.push_back(it);
    }
    return affected;
}

// The tracks of a widget, in track order.
template <class Map, class Visit>
void ForWidgetTracks(Map& tracks, const std::string& widget, Visit visit)
{
    const std::string prefix = widget + '|';
    for (auto it = tracks.lower_bound(prefix); it != tracks.end() && StartsWith(it->first, prefix); ++it)
        visit(it->second);
}

// Keys a..b removed (both included).
void DeleteKeys(Keys& keys, int a, int b)
{
    // The erased range runs from the first key at or after a to the first key past b. It needs a
    // <= b, which the caller checks; keys 0, 5 and 10 with 5..10 leave 0.
    keys.erase(keys.lower_bound(a), keys.upper_bound(b));
}

// Every key at a or later moves by `by` frames (by > 0); the caller has
// made sure that none leaves the int range.
void InsertFrames(Keys& keys, int a, int by)
{
    // Moved keys wait in a map of their own. Shifted in place, keys 10 and 15 moved by 5 would
    // meet at 15 before the second had left.
    Keys moved;
    for (auto it = keys.lower_bound(a); it != keys.end();) {
        moved.emplace(it->first + by, std::move(it->second));
        it = keys.erase(it);
    }
    // Nothing collides here: the keys left behind lie before a, and the moved ones at a + by or
    // later.
    keys.merge(moved);
}

// Keys a..a+by-1 removed, later ones moved back by `by` frames (by > 0).
void RemoveFrames(Keys& keys, int a, int by)
{
    // In 64 bits, since a + by may pass the int range.
    const int64_t end = static_cast<int64_t>(a) + by;
    Keys moved;
    for (auto it = keys.lower_bound(a); it != keys.end();) {
        // Keys inside the removed span are dropped, later ones close the gap. With a = 10 and by =
        // 5, keys 8, 12 and 20 become 8 and 15.
        if (it->first >= end)
            moved.emplace(static_cast<int>(it->first - by), std::move(it->second));
        it = keys.erase(it);
    }
    keys.merge(moved);
}

// The fields of the six key-range records (codes 30 and 35 to 39).
struct KeyEdit {
    std::string widget;
    std::string property;
    // What a and b mean depends on the code: first and last frame for a delete, frame and count
    // for inserting or removing frames, and the controller type in a for SetController. The two
    // hold codes work at the current frame and use neither.
    int a = 0;
    int b = 0;
};

template <int Code>
KeyEdit KeyEditOf(const hxEditorMessage& message)
{
    // The cast is valid only when the record really has this code, so the switch below picks the
    // template argument from message.code.
    const auto& edit = static_cast<const hxMsgKeyEdit<Code>&>(message);
    return {MessageText(edit.widget), MessageText(edit.property), edit.a, edit.b};
}

KeyEdit KeyEditOf(const hxEditorMessage& message)
{
    switch (message.code) {
    case hxMsg_DeleteKeys: return KeyEditOf<hxMsg_DeleteKeys>(message);
    case hxMsg_InsertFrames: return KeyEditOf<hxMsg_InsertFrames>(message);
    case hxMsg_RemoveFrames: return KeyEditOf<hxMsg_RemoveFrames>(message);
    case hxMsg_SetController: return KeyEditOf<hxMsg_SetController>(message);
    case hxMsg_SetHold: return KeyEditOf<hxMsg_SetHold>(message);
    // The caller passes just the six key-range codes, so what remains here is ClearHold.
    default: return KeyEditOf<hxMsg_ClearHold>(message);
    }
}

} // namespace

int hxAnimationContainer::HandleEditorMessage(hxEditorMessage* message, bool recordKeys)
{
    if (message == nullptr)
        return 0;
    switch (message->code) {
    case hxMsg_PropertyChanged: {
        const auto* changed = static_cast<const hxMsgPropertyChanged*>(message);
        // Bit 1 marks a change that came from an animation. Without this test and `applying`,
        // moving the play head would record its own output as new keys.
        if (!recordKeys || applying || (changed->flags & 1) != 0)
            return 0;
        if (changed->type != hxPropertyType_Integer && changed->type != hxPropertyType_Color &&
            changed->type != hxPropertyType_Float)
            return 0;
        const std::optional<std::string> widget = MessageText(changed->widgetName);
        const std::optional<std::string> property = MessageText(changed->propertyName);
        if (!widget || !property)
            return 0;
        const std::string trackName = TrackName(*widget, *property);
        auto found = tracks.find(trackName);
        if (found == tracks.end()) {
            // The value before the first recorded change stays at frame 0.
            hxAnimationTrack& track = FindOrAddTrack(trackName, changed->type, hxController_Linear);
            // A change from 10 to 50 at frame 30 on a new track gives key 0 with "10" and key 30
            // with "50", so the property moves between them instead of being 50 throughout.
            track.keys.emplace(0, hxAnimationKey{0, MessageText(changed->oldText)});
            found = tracks.find(trackName);
        }
        Keys& keys = found->second.keys;
        // An existing key gets the new text but keeps its flags, so a hold or a selection
        // survives. The set of keys is unchanged and no notification goes out.
        if (auto key = keys.find(currentFrame); key != keys.end()) {
            key->second.value = MessageText(changed->newText);
            return 0;
        }
        keys.emplace(currentFrame, hxAnimationKey{0, MessageText(changed->newText)});
        NotifyChanged();
        return 0;
    }
    case hxMsg_GotoFrame: {
        const auto* go = static_cast<const hxMsgGotoFrame*>(message);
        SetFrame(go->frame, go->subframe, go->apply);
        return 0;
    }
    case hxMsg_DeleteKeys:
    case hxMsg_InsertFrames:
    case hxMsg_RemoveFrames:
    case hxMsg_SetController:
    case hxMsg_SetHold:
    case hxMsg_ClearHold: {
        const KeyEdit edit = KeyEditOf(*message);
        const int a = edit.a;
        const int b = edit.b;
        const int code = message->code;
        // A reversed range would give DeleteKeys an invalid erase, and a count of zero or less
        // breaks what InsertFrames and RemoveFrames require.
        if ((code == hxMsg_DeleteKeys && b < a) || ((code == hxMsg_InsertFrames || code == hxMsg_RemoveFrames) && b <= 0))
            return 0;
        std::vector<Tracks::iterator> affected = AffectedTracks(tracks, edit.widget, edit.property);
        if (affected.empty())
            return 0;
        // An insert that would carry a key past the int range moves nothing.
        if (code == hxMsg_InsertFrames) {
            // Checked for all the affected tracks before any is touched, so with "*" a widget's
            // tracks move together or not at all.
            for (Tracks::iterator track : affected) {
                const Keys& keys = track->second.keys;
                // The last key is the largest, so testing it covers the rest of the track. It
                // matters only when it lies at a or later, since earlier keys stay put.
                if (!keys.empty() && keys.rbegin()->first >= a && static_cast<int64_t>(keys.rbegin()->first) + b > INT_MAX)
                    return 0;
            }
        }
        for (Tracks::iterator track : affected) {
            hxAnimationTrack& t = track->second;
            switch (code) {
            case hxMsg_DeleteKeys: DeleteKeys(t.keys, a, b); break;
            case hxMsg_InsertFrames: InsertFrames(t.keys, a, b); break;
            case hxMsg_RemoveFrames: RemoveFrames(t.keys, a, b); break;
            // Any number is taken; for a type Evaluate does not know, the track gives no value
            // between keys unless the earlier one holds.
            case hxMsg_SetController: t.controllerType = a; break;
            case hxMsg_SetHold:
                if (auto key = t.keys.find(currentFrame); key != t.keys.end()) {
                    key->second.flags |= hxKey_Hold;
                } else {
                    std::string value;
                    bool exactKey = false;
                    int keyFlags = 0;
                    // With no key at the play head, one is made from the value shown there, so
                    // setting the hold does not make the property jump. It inherits the earlier
                    // key's flags, including a selection. Before the first key there is no value
                    // and nothing is added.
                    if (t.Evaluate(currentFrame, 0, value, &exactKey, &keyFlags))
                        t.keys.emplace(currentFrame, hxAnimationKey{keyFlags | hxKey_Hold, std::move(value)});
                }
                break;
            case hxMsg_ClearHold:
                if (auto key = t.keys.find(currentFrame); key != t.keys.end())
                    key->second.flags &= ~hxKey_Hold;
                break;
            }
        }
        // Done in a second pass, once no reference to a track is in use. Erasing one track leaves
        // the other collected iterators valid.
        if (code == hxMsg_DeleteKeys || code == hxMsg_InsertFrames || code == hxMsg_RemoveFrames) {
            for (Tracks::iterator track : affected) {
                if (track->second.keys.empty())
                    tracks.erase(track);
            }
        }
        // Sent once for the whole edit, after emptied tracks are gone, so a listener that asks for
        // keys in response sees the finished state.
        NotifyChanged();
        return 0;
    }
    case hxMsg_SetRanges: {
        const auto* ranges = static_cast<const hxMsgSetRanges*>(message);
        workingStart = ranges->workingStart;
        workingEnd = ranges->workingEnd;
        totalStart = ranges->totalStart;
        totalEnd = ranges->totalEnd;
        NotifyRanges(*this);
        return 0;
    }
    case hxMsg_ListKeys: {
        // Listed first, sent after: the editor may edit keys while it hears.
        std::vector<std::pair<int, int>> listed;
        ForWidgetTracks(tracks, MessageText(static_cast<const hxMsgListKeys*>(message)->widget),
            [&](const hxAnimationTrack& track) {
                // Both ends of the working range are included.
                for (auto key = track.keys.lower_bound(workingStart);
                     key != track.keys.end() && key->first <= workingEnd; ++key)
                    listed.emplace_back(key->first, key->second.flags);
            });
        // Frames are not merged across tracks: a widget with keys at frame 10 on both "Left" and
        // "Top" sends frame 10 twice, each with its own flags.
        for (const auto& [frame, flags] : listed) {
            hxMsgKeyInfo info;
            info.frame = frame;
            info.keyFlags = flags;
            hxSendMessage(&info, hxDeliverEveryone, nullptr);
        }
        return 0;
    }
    case hxMsg_SelectKeys: {
        const auto* select = static_cast<const hxMsgSelectKeys*>(message);
        ForWidgetTracks(tracks, MessageText(select->widget), [&](hxAnimationTrack& track) {
            for (auto& [frame, key] : track.keys) {
                // Without toggle the range replaces the widget's selection; with it, keys outside
                // stay as they are. With keys 0, 10 and 20 and 10 selected, the range 10..20
                // leaves 10 and 20 selected, or just 20 when toggling.
                if (frame >= select->first && frame <= select->last)
                    key.flags = select->toggle ? key.flags ^ hxKey_Selected : key.flags | hxKey_Selected;
                else if (!select->toggle)
                    key.flags &= ~hxKey_Selected;
            }
        });
        return 0;
    }
    case hxMsg_MoveKeys: {
        // Selected keys never reach or pass an unselected neighbour, nor
        // leave the int range.
        int64_t offset = static_cast<const hxMsgMoveKeys*>(message)->offset;
        auto selected = [](Keys::const_iterator key) { return (key->second.flags & hxKey_Selected) != 0; };
        // One offset is narrowed over all tracks before anything moves, so the selection keeps its
        // spacing even when a single key is blocked.
        for (const auto& [name, track] : tracks) {
            for (auto key = track.keys.begin(); key != track.keys.end(); ++key) {
                if (!selected(key))
                    continue;
                // The limits can bring the offset to zero but not past it, because the frames of a
                // track are distinct. A backward move cannot turn into a forward one, or the
                // reverse.
                if (offset < 1) {
                    // A selected neighbour moves along and is no obstacle. With an unselected key
                    // at 10 and a selected one at 15, an offset of -8 becomes 10 - 15 + 1 = -4 and
                    // the key stops at 11.
                    if (key != track.keys.begin() && !selected(std::prev(key)))
                        offset = std::max<int64_t>(offset, static_cast<int64_t>(std::prev(key)->first) - key->first + 1);
                    offset = std::max<int64_t>(offset, static_cast<int64_t>(INT_MIN) - key->first);
                } else {
                    // The mirror case: a selected key at 15 and an unselected one at 20 turn an
                    // offset of 8 into 4, so the key stops at 19.
                    if (std::next(key) != track.keys.end() && !selected(std::next(key)))
                        offset = std::min<int64_t>(offset, static_cast<int64_t>(std::next(key)->first) - key->first - 1);
                    offset = std::min<int64_t>(offset, static_cast<int64_t>(INT_MAX) - key->first);
                }
            }
        }
        for (auto& [name, track] : tracks) {
            // All selected keys leave the map before any returns, since a moved key may land on a
            // frame that another selected key is about to vacate. The limits above keep the merge
            // free of duplicates, which it would otherwise leave behind in `moved`.
            Keys moved;
            for (auto key = track.keys.begin(); key != track.keys.end();) {
                if (selected(key)) {
                    moved.emplace(static_cast<int>(key->first + offset), std::move(key->second));
                    key = track.keys.erase(key);
                } else {
                    ++key;
                }
            }
            track.keys.merge(moved);
        }
        NotifyChanged();
        return 0;
    }
    default:
        return 0;
    }
}

void hxAnimationContainer::GetMotionPath(const std::string& widgetName, std::vector<hxMotionPoint>& out, int first,
                                         int last) const
{
    // Cleared first, so each early return leaves an empty path and not the last one.
    out.clear();
    hxWidget* widget = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget(widgetName.c_str()) : nullptr;
    if (widget == nullptr)
        return;
    const bool particles = std::strcmp(widget->GetClassName(), "Particle Source") == 0;
    const char* const propertyX = particles ? "SourceX" : "Left";
    const char* const propertyY = particles ? "SourceY" : "Top";
    const auto findTrack = [&](const char* property) -> const hxAnimationTrack* {
        auto it = tracks.find(TrackName(widgetName, property));
        // A track without keys counts as missing, because its first and last keys are read below.
        return it != tracks.end() && !it->second.keys.empty() ? &it->second : nullptr;
    };
    const hxAnimationTrack* tracksXY[2] = {findTrack(propertyX), findTrack(propertyY)};
    if (tracksXY[0] == nullptr && tracksXY[1] == nullptr)
        return;

    // Starts as an empty range that the first track found replaces; with two tracks it grows to
    // cover both.
    int64_t from = INT64_MAX;
    int64_t to = INT64_MIN;
    for (const hxAnimationTrack* track : tracksXY) {
        if (track != nullptr) {
            from = std::min<int64_t>(from, track->keys.begin()->first);
            to = std::max<int64_t>(to, track->keys.rbegin()->first);
        }
    }
    // The path is cut to the selection; a selection wholly before or after the keys leaves
    // nothing.
    from = std::max<int64_t>(from, first);
    to = std::min<int64_t>(to, last);
    if (to < from)
        return;
    // Both ends are included, hence the - 1: exactly hxMaxMotionPoints points at most, counted
    // from the start.
    to = std::min<int64_t>(to, from + hxMaxMotionPoints - 1);

    // The widget's own values stand in where a track gives none; they do
    // not change while the path is made.
    std::string current[2];
    widget->GetProperty(propertyX, current[0]);
    widget->GetProperty(propertyY, current[1]);
    out.reserve(static_cast<size_t>(to - from + 1));
    std::string value;
    // The counter is 64-bit so that it can step past a last frame of INT_MAX and end the loop.
    for (int64_t frame = from; frame <= to; ++frame) {
        hxMotionPoint point;
        int coordinates[2];
        for (int axis = 0; axis < 2; ++axis) {
            bool exactKey = false;
            int keyFlags = 0;
            const hxAnimationTrack* track = tracksXY[axis];
            // Tracks may cover different frames. With "Left" keyed 0..10 and "Top" 5..20 the path
            // runs 0..20: "Top" uses the widget's own value up to frame 4, and "Left" holds its
            // last value after 10.
            if (track != nullptr && track->Evaluate(static_cast<int>(frame), 0, value, &exactKey, &keyFlags)) {
                coordinates[axis] = hxParseDecimal(value.c_str());
                // A key on either axis marks the point, and so does a hold.
                point.isKey = point.isKey || exactKey;
                point.isHold = point.isHold || (keyFlags & hxKey_Hold) != 0;
            } else {
                coordinates[axis] = hxParseDecimal(current[axis].c_str());
            }
        }
        point.x = static_cast<float>(coordinates[0]);
        point.y = static_cast<float>(coordinates[1]);
        out.push_back(point);
    }
}

void hxAnimationManager::ReplaceEditorContainer()
{
    // While a message is being handled, a caller further up may still be running inside the old
    // container, so it is set aside. Outside of any message the assignment below deletes it at
    // once.
    if (m_iEditorDepth > 0)
        m_RetiredEditors.push_back(std::move(editorContainer));
    editorContainer = std::make_unique<hxAnimationContainer>();
}

int hxAnimationManager::HandleEditorMessage(hxEditorMessage* message, int /*flags*/, const char* /*widgetName*/)
{
    if (message == nullptr)
        return 0;
    struct Depth {
        hxAnimationManager& manager;
        // Counts nested calls, because a notification sent during one message can bring the editor
        // back in with another.
        explicit Depth(hxAnimationManager& m) : manager(m) { ++manager.m_iEditorDepth; }
        ~Depth()
        {
            // Retired containers go when the outermost call leaves, as no handler further up can
            // still be using one. The destructor runs on each return path.
            if (--manager.m_iEditorDepth == 0)
                manager.m_RetiredEditors.clear();
        }
    } depth{*this};

    switch (message->code) {
    case hxMsg_RecordMode:
        recordKeys = static_cast<const hxMsgRecordMode*>(message)->on;
        return 0;
    case hxMsg_NewAnimation:
        // The new container is in place before the notifications, so a listener that asks for keys
        // or paths in response reads the empty animation.
        ReplaceEditorContainer();
        NotifyChanged();
        // Reads editorContainer afresh, since the notification before it may have led to yet
        // another replacement.
        NotifyRanges(*editorContainer);
        return 0;
    case hxMsg_SelectionDisplay: {
        const auto* display = static_cast<const hxMsgSelectionDisplay*>(message);
        showMotionPath = display->showMotionPath;
        // These bounds are what GetMotionPath later passes on as its first and last frame.
        selectionStart = display->selectionStart;
        selectionEnd = display->selectionEnd;
        return 0;
    }
    case hxMsg_SaveAnimation:
    case hxMsg_LoadAnimation: {
        const std::string path = MessageText(message->code == hxMsg_SaveAnimation
                                                 ? static_cast<const hxMsgSaveAnimation*>(message)->path
                                                 : static_cast<const hxMsgLoadAnimation*>(message)->path);
        // A refused path gives 2, the same result as a failed save or load; 1 means done and 0 is
        // the answer of the other codes.
        if (!hxIsEditorStorePath(path))
            return 2;
        // Held for the call: the load's notifications reach the editor,
        // which may ask for a new animation meanwhile.
        hxAnimationContainer& container = *editorContainer;
        const bool done = message->code == hxMsg_SaveAnimation ? container.SaveToFile(path.c_str())
                                                               : container.LoadFromFile(path.c_str());
        return done ? 1 : 2;
    }
    default:
        // Record mode belongs to the manager and is passed along with each message, so it survives
        // a change of container.
        return editorContainer->HandleEditorMessage(message, recordKeys);
    }
}

std::vector<hxMotionPoint> hxAnimationManager::GetMotionPath(const std::string& widgetName)
{
    std::vector<hxMotionPoint> path;
    editorContainer->GetMotionPath(widgetName, path, selectionStart, selectionEnd);
    return path;
}
