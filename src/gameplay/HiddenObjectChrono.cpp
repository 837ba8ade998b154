// Chronometer channels: a scene's close-ups of the past whose echoes the
// player clicks one by one, and the scene base's operations on them.
//
// Every finish action of a channel animation names its scene by instance
// number and its channel by index and looks both up when it runs: by then
// the scene may have been replaced by a new game or its channel vector may
// have grown. A missing animation runs its finish action at once
// (hxPlayAnimation), so a channel without its files still completes.
//
// Thread: main thread only.

#include <tinyxml.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/GameplayLocal.h"
#include "gameplay/HiddenObjectGame.h"

namespace {

constexpr const char* kEchoPrefix = "C_Target_item_";
// The completion waits for item animations 1..8; the finished test looks at
// items and finds 1..4.
constexpr int kCompletionItems = 8;
constexpr int kFinishedItems = 4;
constexpr int kTutorialStepEcho = 3;

// Live scene bases by instance number.
std::map<int, THiddenObjectGame*>& Instances()
{
    static std::map<int, THiddenObjectGame*> instances;
    return instances;
}

std::string ItemFile(int n)
{
    return "C_item_" + std::to_string(n) + ".xml";
}

std::string FoundFile(int k)
{
    return "found_" + std::to_string(k) + ".xml";
}

using GameplayLocal::FindLoaded;

void SeekToEnd(const std::string& name)
{
    if (g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(name.c_str()))
        animation->SeekToEnd();
}

// A finish action of a channel animation.
class TChronoAction final : public ThxFunctorBase {
public:
    enum Kind { kRefreshItems, kItemFinished, kEndFinished };
    TChronoAction(int sceneInstance, int channel, Kind kind)
        : m_iInstance(sceneInstance), m_iChannel(channel), m_Kind(kind)
    {
    }
    void Call(hxWidgetEvent* event) override
    {
        THiddenObjectGame* scene = THiddenObjectGame::FindInstance(m_iInstance);
        if (scene == nullptr)
            return;
        if (m_Kind == kRefreshItems) {
            scene->RefreshChronoItems(event);
            return;
        }
        if (m_iChannel < 0 || static_cast<size_t>(m_iChannel) >= scene->m_ChronoChannels.size())
            return;
        t_chrono_channel& channel = scene->m_ChronoChannels[static_cast<size_t>(m_iChannel)];
        if (m_Kind == kItemFinished)
            channel.OnItemAnimationFinished(m_iInstance, m_iChannel);
        else
            channel.OnEndAnimationFinished();
    }

private:
    int m_iInstance;
    int m_iChannel;
    Kind m_Kind;
};

std::unique_ptr<ThxFunctorBase> Action(int sceneInstance, int channel, TChronoAction::Kind kind)
{
    return std::make_unique<TChronoAction>(sceneInstance, channel, kind);
}

} // namespace

// --- The channel record ------------------------------------------------------------

t_chrono_channel::t_chrono_channel(std::string channelFolder, int total, std::unique_ptr<ThxFunctorBase> onCompletion,
                                   std::unique_ptr<ThxFunctorBase> onEnd, std::vector<std::string> sounds)
    : iItemTotalCount(std::clamp(total, 0, kMaxItems)),
      folder(std::move(channelFolder)),
      completion(std::move(onCompletion)),
      end(std::move(onEnd)),
      itemSounds(std::move(sounds))
{
}

bool t_chrono_channel::IsPlaying(const std::string& name) const
{
    const hxAnimationContainer* animation = FindLoaded(File(name));
    return animation != nullptr && animation->IsPlaying();
}

bool t_chrono_channel::IsAnyItemAnimationPlaying() const
{
    for (int n = 1; n <= kCompletionItems; ++n)
        if (IsPlaying(ItemFile(n)))
            return true;
    return false;
}

void t_chrono_channel::MarkFound(int n, int sceneInstance, int index)
{
    ++iItemFoundCount;
    iItemFoundFlags |= 1 << n;
    // Both names first: a missing item animation finishes at once, and its
    // completion may change this record.
    const std::string item = File(ItemFile(n));
    const std::string found = File(FoundFile(iItemFoundCount));
    hxPlayAnimation(item.c_str(), Action(sceneInstance, index, TChronoAction::kItemFinished));
    hxPlayAnimation(found.c_str());
}

void t_chrono_channel::OnItemAnimationFinished(int sceneInstance, int index)
{
    if (IsAnyItemAnimationPlaying() || !IsComplete())
        return;
    const std::string endFile = File("C_END.xml");
    if (std::unique_ptr<ThxFunctorBase> run = std::move(completion))
        run->Call(nullptr);
    hxPlayAnimation(endFile.c_str(), Action(sceneInstance, index, TChronoAction::kEndFinished));
}

void t_chrono_channel::OnEndAnimationFinished()
{
    if (!IsComplete())
        return;
    if (std::unique_ptr<ThxFunctorBase> run = std::move(end))
        run->Call(nullptr);
}

void t_chrono_channel::ShowFound() const
{
    // Bits outside the channel's echoes mean nothing.
    const int last = std::min(iItemTotalCount, kMaxItems);
    for (int n = 1; n <= last; ++n)
        if ((iItemFoundFlags & (1 << n)) != 0)
            SeekToEnd(File(ItemFile(n)));
    for (int k = 1; k <= iItemFoundCount; ++k)
        SeekToEnd(File(FoundFile(k)));
}

// --- The scene base's operations ---------------------------------------------------

void THiddenObjectGame::TrackInstance(THiddenObjectGame* scene, bool live)
{
    if (live)
        Instances()[scene->m_iInstance] = scene;
    else
        Instances().erase(scene->m_iInstance);
}

THiddenObjectGame* THiddenObjectGame::FindInstance(int instance)
{
    auto found = Instances().find(instance);
    return found != Instances().end() ? found->second : nullptr;
}

int THiddenObjectGame::ChronoEchoNumber(const std::string& widgetName)
{
    const std::string prefix = kEchoPrefix;
    if (widgetName.size() <= prefix.size() || widgetName.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < widgetName.size(); ++i) {
        const char c = widgetName[i];
        if (c < '0' || c > '9')
            return 0;
        // Far past any channel's echoes: no echo.
        if (n > t_chrono_channel::kMaxItems * 10)
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

t_chrono_channel* THiddenObjectGame::OpenChannel()
{
    if (m_iChronoChannel < 0 || static_cast<size_t>(m_iChronoChannel) >= m_ChronoChannels.size())
        return nullptr;
    return &m_ChronoChannels[static_cast<size_t>(m_iChronoChannel)];
}

void THiddenObjectGame::ShowChronoChannel(int index)
{
    m_iChronoChannel = index;
    const t_chrono_channel& channel = m_ChronoChannels[static_cast<size_t>(index)];
    const std::string start = channel.File("C_Start.xml");
    if (g_pLayoutManager != nullptr)
        (void)g_pLayoutManager->LoadLayout(channel.File("layout.xml").c_str(), false);
    // The echoes and the close button call this scene.
    RefreshWidgets();
    hxPlayAnimation(start.c_str(), Action(m_iInstance, index, TChronoAction::kRefreshItems));
}

void THiddenObjectGame::OpenChronoChannel(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_ChronoChannels.size() ||
        m_ChronoChannels[static_cast<size_t>(index)].IsComplete())
        return;
    ShowChronoChannel(index);
    // The start may have refreshed at once (no start animation) and the
    // refresh may have closed the channel.
    if (static_cast<size_t>(index) < m_ChronoChannels.size())
        m_ChronoChannels[static_cast<size_t>(index)].ShowFound();
}

void THiddenObjectGame::OpenSecondChronoChannel()
{
    if (m_ChronoChannels.size() < 2 || m_ChronoChannels[1].IsComplete())
        return;
    ShowChronoChannel(1);
}

void THiddenObjectGame::RefreshChronoItems(hxWidgetEvent*)
{
    if (const t_chrono_channel* channel = OpenChannel())
        channel->ShowFound();
}

void THiddenObjectGame::OnChronoObjectClick(hxWidgetEvent* event)
{
    t_chrono_channel* channel = OpenChannel();
    hxWidget* widget = event != nullptr ? event->sender : nullptr;
    if (channel == nullptr || widget == nullptr)
        return;
    const std::string name = widget->GetName();
    const int n = ChronoEchoNumber(name);
    // Not an echo of this channel, or found already.
    if (n < 1 || n > channel->iItemTotalCount || (channel->iItemFoundFlags & (1 << n)) != 0)
        return;
    if (TAppServices* app = TAppServices::Get())
        app->CompleteTutorialStep(kTutorialStepEcho);
    const std::string sound =
        static_cast<size_t>(n) <= channel->itemSounds.size() ? channel->itemSounds[static_cast<size_t>(n - 1)] : "";
    const bool last = channel->iItemFoundCount + 1 >= channel->iItemTotalCount;
    // The last echo's completion may run inside: `channel` is not read after.
    channel->MarkFound(n, m_iInstance, m_iChronoChannel);
    if (last)
        BeginEnding();
    if (!sound.empty())
        PlaySound(sound.c_str());
    RemoveTargetObject(name);
}

void THiddenObjectGame::UnloadChronoLayouts()
{
    if (const t_chrono_channel* channel = OpenChannel(); channel != nullptr && g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(channel->File("layout.xml").c_str());
    m_iChronoChannel = -1;
}

void THiddenObjectGame::OnChronoClose(hxWidgetEvent*)
{
    UnloadChronoLayouts();
}

bool THiddenObjectGame::IsChronoChannelFinished() const
{
    if (m_iChronoChannel < 0 || static_cast<size_t>(m_iChronoChannel) >= m_ChronoChannels.size())
        return false;
    const t_chrono_channel& channel = m_ChronoChannels[static_cast<size_t>(m_iChronoChannel)];
    if (channel.IsPlaying("C_END.xml"))
        return false;
    for (int n = 1; n <= kFinishedItems; ++n)
        if (channel.IsPlaying(ItemFile(n)) || channel.IsPlaying(FoundFile(n)))
            return false;
    return true;
}

std::vector<std::string> THiddenObjectGame::BaseEndings() const
{
    std::vector<std::string> files;
    if (m_iChronoChannel >= 0 && static_cast<size_t>(m_iChronoChannel) < m_ChronoChannels.size()) {
        const t_chrono_channel& channel = m_ChronoChannels[static_cast<size_t>(m_iChronoChannel)];
        for (int n = 1; n <= kCompletionItems; ++n)
            files.push_back(channel.File(ItemFile(n)));
        files.push_back(channel.File("C_END.xml"));
    }
    for (const t_hidden_object& entry : m_HiddenObjects)
        for (int i = 0; i < entry.count; ++i)
            if (!entry.instances[i].flyAnimation.empty())
                files.push_back(entry.instances[i].flyAnimation);
    return files;
}

void THiddenObjectGame::UseChronometer(int) {}

void THiddenObjectGame::ApplyChronometer(hxWidgetEvent*)
{
    UseChronometer(m_iChronoChannel);
    UnloadChronoLayouts();
}

// --- Save document --------------------------------------------------------------------

void THiddenObjectGame::SaveChronoState(TiXmlElement* game)
{
    const t_chrono_channel* channel = OpenChannel();
    if (channel == nullptr)
        return;
    if (const hxAnimationContainer* start = FindLoaded(channel->File("C_Start.xml")))
        start->SaveState(game, "C_Start");
    if (const hxAnimationContainer* end = FindLoaded(channel->File("C_END.xml")))
        end->SaveState(game, "C_END");
}

void THiddenObjectGame::LoadChronoState(TiXmlElement* game)
{
    const int index = m_iChronoChannel;
    if (OpenChannel() == nullptr) {
        m_iChronoChannel = -1;
        return;
    }
    // A channel saved open after its last echo is opened again too: else
    // nothing could close it and the chronometer stayed away from the scene.
    const bool complete = m_ChronoChannels[static_cast<size_t>(index)].IsComplete();
    ShowChronoChannel(index);
    if (t_chrono_channel* channel = OpenChannel())
        channel->ShowFound();
    if (g_pAnimationManager == nullptr || OpenChannel() == nullptr)
        return;
    const std::string start = OpenChannel()->File("C_Start.xml");
    const std::string end = OpenChannel()->File("C_END.xml");
    if (game->FirstChildElement("C_Start") != nullptr)
        if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(start.c_str()))
            animation->LoadState("C_Start", game, Action(m_iInstance, index, TChronoAction::kRefreshItems));
    // An end saved while it played tells the scene when it ends; one saved at
    // rest runs nothing.
    const bool endSaved = game->FirstChildElement("C_END") != nullptr;
    if (endSaved)
        if (hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(end.c_str()))
            animation->LoadState("C_END", game, Action(m_iInstance, index, TChronoAction::kEndFinished));
    t_chrono_channel* channel = OpenChannel();
    if (channel == nullptr)
        return;
    if (game->FirstChildElement(("ChronoObject" + std::to_string(index)).c_str()) != nullptr)
        channel->ShowFound();
    // Saved between the last echo and its end: the completion had not run
    // (an end that was never played is not in the save).
    if (complete && !endSaved && g_pAnimationManager->GetAnimation(end.c_str()) != nullptr)
        channel->OnItemAnimationFinished(m_iInstance, index);
}
