// Animation files and the play-state element of save documents.

#include "engine/animation/hxAnimationContainer.h"

#include <cstdio>
#include <cstdlib>

#include <tinyxml.h>

#include "engine/layout/hxDocumentCache.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/core/hxHelpers.h"
#include "engine/core/hxMessageHub.h"
#include "platform/system/GameClock.h"
#include "storage/XmlDocument.h"

namespace {

// LoadFromFile looks for this root element and SaveToFile writes it, so changing the text makes
// files already saved fail to load.
constexpr const char* kRoot = "AnimationContainer";

// TinyXML's real-number form ("%g") when it reads back as the same float,
// else enough digits that it does.
void SetFloatAttribute(TiXmlElement* element, const char* name, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    // "%g" keeps six significant digits. 0.5 reads back unchanged and stays "0.5", while 12.345678
    // becomes "12.3457", compares unequal and is printed again with nine digits, which are enough
    // to tell any two finite floats apart.
    if (static_cast<float>(std::strtod(text, nullptr)) != value)
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    element->SetAttribute(name, text);
}

// Animations read through the document cache in every mode; without the
// engine started, the file is parsed for this one load.
const TiXmlDocument* GetDocument(const char* path, TiXmlDocument& uncached)
{
    if (g_pDocumentCache != nullptr)
        return g_pDocumentCache->GetDocument(path);
    // The result points into the caller's `uncached` here, so it is valid only as long as that
    // object. With a cache, `uncached` stays empty and the document belongs to the cache, hence
    // the const pointer.
    return Glim::LoadXmlDocument(uncached, path) ? &uncached : nullptr;
}

void ReadRange(const TiXmlElement* root, const char* name, int* start, int* end)
{
    const TiXmlElement* range = root->FirstChildElement(name);
    // A file without the element still loads: the range becomes 0 to 100 rather than keeping what
    // an earlier load left in the container.
    if (range == nullptr) {
        *start = 0;
        *end = 100;
        return;
    }
    hxXmlGetInt(range, "start", start);
    hxXmlGetInt(range, "end", end);
}

void WriteRange(TiXmlElement* root, const char* name, int start, int end)
{
    auto* range = new TiXmlElement(name);
    range->SetAttribute("start", start);
    range->SetAttribute("end", end);
    // The parent takes ownership of the element and deletes it with the document, so nothing here
    // frees it.
    root->LinkEndChild(range);
}

} // namespace

void hxAnimationContainer::Clear()
{
    // Only the tracks and the position are reset. Ranges, name and play flags stay, so a load that
    // fails leaves the earlier ranges beside an empty track list.
    tracks.clear();
    currentFrame = -1;
    currentFrameF = -1.0f;
}

bool hxAnimationContainer::LoadFromFile(const char* path)
{
    // Set before anything is checked, so even a failed load leaves the container empty and no
    // longer marked as made in code. hxAnimationManager::StopAll deletes containers by this flag
    // and keeps the rest.
    builtInCode = false;
    Clear();
    if (path == nullptr)
        return false;
    TiXmlDocument uncached;
    const TiXmlDocument* document = GetDocument(path, uncached);
    if (document == nullptr)
        return false;
    const TiXmlElement* root = document->FirstChildElement(kRoot);
    if (root == nullptr)
        return false;
    // The attribute only has to be present; its value is not examined.
    if (root->Attribute("version") == nullptr)
        return false;

    for (const TiXmlElement* element = root->FirstChildElement("Track"); element != nullptr;
         element = element->NextSiblingElement("Track")) {
        const char* trackName = element->Attribute("name");
        int propertyType = 0;
        // One bad track or key rejects the whole file. Clear drops the tracks read before it, so
        // callers see either the complete animation or no tracks, not a part of it.
        if (trackName == nullptr || hxXmlGetInt(element, "propertytype", &propertyType) == nullptr) {
            Clear();
            return false;
        }
        int controllerType = hxController_Linear;
        if (element->Attribute("controllertype") != nullptr)
            hxXmlGetInt(element, "controllertype", &controllerType);
        // If an earlier element already made this track, the two assignments below let the later
        // element's types win, while the keys of both end up in the same map.
        hxAnimationTrack& track = FindOrAddTrack(trackName, propertyType, controllerType);
        track.propertyType = propertyType;
        track.controllerType = controllerType;

        for (const TiXmlElement* key = element->FirstChildElement("Key"); key != nullptr;
             key = key->NextSiblingElement("Key")) {
            int frame = 0;
            int flags = 0;
            const char* value = key->Attribute("value");
            if (hxXmlGetInt(key, "frame", &frame) == nullptr || value == nullptr ||
                hxXmlGetInt(key, "flags", &flags) == nullptr) {
                Clear();
                return false;
            }
            // The first key of a frame wins, because try_emplace leaves an existing entry alone:
            // keys at frame 10 with values "1" and "2", in that order, keep "1".
            track.keys.try_emplace(frame, hxAnimationKey{flags, value});
        }
    }
    ReadRange(root, "WorkingRange", &workingStart, &workingEnd);
    ReadRange(root, "TotalRange", &totalStart, &totalEnd);

    // Sent last, when tracks and ranges are both in place, so a receiver that looks at the
    // container finds the finished load. A failed load returns earlier and announces nothing.
    hxMsgAnimationChanged changed;
    hxSendMessage(&changed, hxDeliverEveryone, nullptr);
    hxMsgAnimationRanges ranges;
    ranges.animationName = name;
    ranges.workingStart = workingStart;
    ranges.workingEnd = workingEnd;
    ranges.totalStart = totalStart;
    ranges.totalEnd = totalEnd;
    hxSendMessage(&ranges, hxDeliverEveryone, nullptr);
    return true;
}

bool hxAnimationContainer::SaveToFile(const char* path)
{
    if (path == nullptr)
        return false;
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement(kRoot);
    root->SetAttribute("version", 1);
    document.LinkEndChild(root);
    for (const auto& [trackName, track] : tracks) {
        auto* element = new TiXmlElement("Track");
        element->SetAttribute("name", trackName);
        element->SetAttribute("propertytype", track.propertyType);
        element->SetAttribute("controllertype", track.controllerType);
        for (const auto& [frame, key] : track.keys) {
            auto* keyElement = new TiXmlElement("Key");
            keyElement->SetAttribute("frame", frame);
            keyElement->SetAttribute("value", key.value);
            // The selection bit is masked out of the written value only; the key in memory stays
            // selected after a save.
            keyElement->SetAttribute("flags", key.flags & ~hxKey_Selected);
            element->LinkEndChild(keyElement);
        }
        root->LinkEndChild(element);
    }
    WriteRange(root, "WorkingRange", workingStart, workingEnd);
    WriteRange(root, "TotalRange", totalStart, totalEnd);

    // The result is held back rather than returned at once, because the cached copy is evicted
    // whether or not the write succeeded.
    const bool saved = Glim::SaveXmlDocument(document, path);
    // The next load reads what is on disk now, not a copy parsed earlier.
    if (g_pDocumentCache != nullptr)
        g_pDocumentCache->Evict(path);
    return saved;
}

void hxAnimationContainer::SaveState(TiXmlElement* parent, const char* elementName) const
{
    if (parent == nullptr || elementName == nullptr)
        return;
    auto* element = new TiXmlElement(elementName);
    parent->LinkEndChild(element);
    // The attribute names differ from the fields: bRealTime carries builtInCode and bPaused
    // carries stopped. LoadState reads the same names, so both methods must change together.
    element->SetAttribute("bRealTime", builtInCode ? 1 : 0);
    element->SetAttribute("bPaused", stopped ? 1 : 0);
    element->SetAttribute("bLoop", loop ? 1 : 0);
    element->SetAttribute("startFrame", startFrame);
    element->SetAttribute("endFrame", endFrame);
    element->SetAttribute("currentFrame", currentFrame);
    SetFloatAttribute(element, "m_fCurrentFrame", currentFrameF);
}

void hxAnimationContainer::LoadState(const char* elementName, TiXmlElement* parent,
                                     std::unique_ptr<ThxFunctorBase> finish)
{
    // A functor not taken over dies with `finish`.
    if (parent == nullptr)
        return;
    // A null parent leaves the container untouched, but from here on the earlier functor is gone,
    // even if the element turns out to be missing. The new one is taken over only after the state
    // has been read.
    onFinish.reset();
    const TiXmlElement* element = elementName != nullptr ? parent->FirstChildElement(elementName) : nullptr;
    if (element == nullptr)
        return;
    hxXmlGetBool(element, "bRealTime", &builtInCode);
    hxXmlGetBool(element, "bPaused", &stopped);
    hxXmlGetBool(element, "bLoop", &loop);
    hxXmlGetInt(element, "startFrame", &startFrame);
    hxXmlGetInt(element, "endFrame", &endFrame);
    hxXmlGetInt(element, "currentFrame", &currentFrame);
    float savedFrameF = 0.0f;
    const bool fractionSaved = hxXmlGetFloat(element, "m_fCurrentFrame", &savedFrameF) != nullptr;

    // Frames from a file may lie anywhere in the int range: 64 bits.
    const int64_t framesIn = static_cast<int64_t>(currentFrame) - startFrame;
    // The start is set back in time so that playback continues from the saved frame. With
    // startFrame 10 and currentFrame 40, 30 frames have passed, so it lies 30 times hxFrameSeconds
    // before now.
    startTime = Now() - static_cast<double>(framesIn) * static_cast<double>(hxFrameSeconds);
    onFinish = std::move(finish);
    SetFrame(currentFrame, 0, true);
    // The whole frame is applied, but the fraction it was saved at is kept,
    // so that the state is written again as it was read: a container
    // stopped part of a frame in never ticks it away. A fraction no moment
    // of the saved frame has stays the whole frame.
    if (fractionSaved && IsMomentOfFrame(savedFrameF, currentFrame))
        currentFrameF = savedFrameF;
}
