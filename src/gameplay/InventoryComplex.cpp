// Composite items: the close-up of each, read from the names of its layout's
// widgets, its stages, and the inventory's operations on the list.

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "audio/SoundEffectManager.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/AppServices.h"
#include "gameplay/HintManager.h"
#include "gameplay/HintWindow.h"
#include "gameplay/Inventory.h"
#include "gameplay/InventoryLocal.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

using namespace InventoryLocal;

namespace {

// Runs items that are worked on in a close-up of their own, zone by zone. A record derives its
// stages from widget names such as complex_zone2_use_key, and m_iCurStage then tells how far it
// has got: only the zone numbered one above it reacts. A click passes from
// TInventory::OnComplexClick to OnZoneClicked of the open record, which takes the result, plays a
// click step, or starts a use whose stage waits in m_iPendingStage until its animation ends.
// Opening and closing settle that pending stage first, so an item already consumed still counts.
constexpr std::string_view kZone = "complex_zone";

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Whether `name` holds "complex_zone" + n followed by a non-digit (or the
// end): zone 1 must not take the widgets of zones 10 to 19.
bool NamesZone(std::string_view name, std::string_view token)
{
    // With the token complex_zone1, the name complex_zone10_use_key is refused because a 0 follows
    // the match. The search then goes on one character later, as the token may occur again. The
    // cast is needed because isdigit is undefined for negative char values.
    for (size_t at = name.find(token); at != std::string_view::npos; at = name.find(token, at + 1)) {
        const size_t next = at + token.size();
        if (next >= name.size() || !std::isdigit(static_cast<unsigned char>(name[next])))
            return true;
    }
    return false;
}

std::string ZoneToken(int zone)
{
    return std::string(kZone) + std::to_string(zone);
}

// A lookup that must not count as a miss: the file may well be absent.
hxAnimationContainer* ProbeAnimation(const std::string& path)
{
    if (g_pAnimationManager == nullptr)
        return nullptr;
    // A registered container is returned without touching the store. Otherwise the store is asked
    // first, so GetAnimation runs only for a file that is there.
    if (hxAnimationContainer* registered = g_pAnimationManager->Find(path.c_str()))
        return registered;
    if (!Glim::GroupFileStore::IsInitialised() || Glim::GroupFileStore::Open(path) == nullptr)
        return nullptr;
    return g_pAnimationManager->GetAnimation(path.c_str());
}

// A lookup the data must satisfy: a missing file is recorded.
hxAnimationContainer* RequireAnimation(const std::string& path)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(path.c_str()) : nullptr;
}

void PlaySound(const std::string& name)
{
    TAppServices* app = TAppServices::Get();
    if (app != nullptr && app->SoundEffects() != nullptr)
        app->SoundEffects()->PlaySound(name, false);
}

// Services of the application the composites use: a used item leaves the
// bar unless it is a reusable tool, and a take completes tutorial step 17.
void ConsumeItem(const std::string& name)
{
    if (TAppServices* app = TAppServices::Get())
        app->ConsumeInventoryItem(name);
}

void CompleteTutorialStep(int index)
{
    if (TAppServices* app = TAppServices::Get())
        app->CompleteTutorialStep(index);
}

bool HasItem(const std::string& name)
{
    TAppServices* app = TAppServices::Get();
    return app != nullptr && app->Inventory().HasItem(name);
}

} // namespace

// --- t_invcomplex_data ------------------------------------------------------------

t_invcomplex_data::t_invcomplex_data(std::string name, std::string resultName)
    : m_strName(std::move(name)), m_strResultName(std::move(resultName))
{
    // Built from the member, since the name parameter has already been moved from. It must be set
    // before ReadStages, which looks for the layout of this composite.
    m_strFolder = std::string(kFolderRoot) + m_strName + "\\";
    m_iCurStage = 0;
    ReadStages();
}

t_invcomplex_data::~t_invcomplex_data()
{
    // Playing use and closing animations hold functors bound to this
    // record: stopping them deletes the functors unrun.
    if (g_pAnimationManager == nullptr)
        return;
    // The containers are looked up with Find and not loaded, since an animation that was never
    // registered cannot hold a functor to this record.
    for (const std::string& name : {m_strPendingAnimation, Path("complex_close.xml")}) {
        hxAnimationContainer* container = name.empty() ? nullptr : g_pAnimationManager->Find(name.c_str());
        if (container != nullptr && container->IsPlaying())
            container->Stop();
    }
}

std::string t_invcomplex_data::ZonePath(int zone, const char* suffix) const
{
    // For zone 3 and the suffix _use.xml this gives complex_zone3_use.xml in the composite's
    // folder.
    return m_strFolder + ZoneToken(zone) + suffix;
}

void t_invcomplex_data::ReadStages()
{
    m_StageItems.clear();
    m_ZoneWidgets.clear();
    std::vector<std::string> names;
    // A composite whose close-up the data lacks has no stages: probed, as
    // the game builds every record at each new game.
    const std::string layout = Path("layout.xml");
    if (g_pLayoutManager != nullptr && Glim::GroupFileStore::IsInitialised() &&
        Glim::GroupFileStore::Open(layout) != nullptr)
        g_pLayoutManager->ListLayoutWidgets(layout.c_str(), &names);
    // Zones count from 1 without gaps, and the first number that no widget carries ends the scan.
    // With widgets for zones 1, 2 and 4, zone 4 is not read. The number of names is a sufficient
    // upper limit for the loop.
    for (int zone = 1; zone <= static_cast<int>(names.size()); ++zone) {
        const std::string token = ZoneToken(zone);
        bool found = false;
        bool hasUse = false;
        for (const std::string& name : names) {
            if (!NamesZone(name, token))
                continue;
            found = true;
            const bool shadow = name.size() >= 3 && name.compare(name.size() - 3, 3, "_sh") == 0;
            const bool sound = Contains(name, "_sound_");
            const size_t use = name.find("_use_");
            if (use != std::string::npos) {
                hasUse = true;
                if (!shadow && !sound) {
                    // The 5 is the length of _use_, so complex_zone1_use_key gives the item name
                    // key. Shadow and sound widgets also carry the marker but must not add a stage
                    // of their own.
                    m_StageItems.push_back(name.substr(use + 5));
                    // HintCurrentStage reads both lists with the same stage index. They stay in
                    // step as long as each zone has exactly one action widget, be it use, click or
                    // take.
                    m_ZoneWidgets.push_back(name);
                }
            }
            if (Contains(name, "_click_") && !shadow && !sound)
                m_ZoneWidgets.push_back(name);
            if (Contains(name, "_take_") && !shadow && !sound)
                m_ZoneWidgets.push_back(name);
        }
        if (!found)
            break;
        // An empty name marks a stage that needs no item, such as a click or a take. It keeps
        // index n - 1 belonging to zone n.
        if (!hasUse)
            m_StageItems.emplace_back();
    }
    m_iStageCount = static_cast<int>(m_StageItems.size());
}

void t_invcomplex_data::SetStage(int stage)
{
    // The stage count itself is a legal value and means that all stages are done. Dropping the
    // pending stage makes a late OnStageFinished return without effect.
    m_iCurStage = std::clamp(stage, 0, m_iStageCount);
    m_iPendingStage = -1;
    m_strPendingAnimation.clear();
}

void t_invcomplex_data::Open()
{
    if (g_pLayoutManager == nullptr)
        return;
    const std::string layout = Path("layout.xml");
    (void)g_pLayoutManager->LoadLayout(layout.c_str(), false);
    hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(layout.c_str()), "Layer", "6", 0);
    if (hxAnimationContainer* open = ProbeAnimation(Path("complex_open.xml")))
        open->Play();
    if (hxAnimationContainer* loop = ProbeAnimation(Path("complex_loop.xml")))
        loop->Play(nullptr, true);
    // Must come before the loop below: a use cut short by reopening then counts as done, and its
    // zone is shown in its final state too.
    CompletePendingStage();
    for (int zone = 1; zone <= m_iCurStage; ++zone) {
        // The layout has just been loaded, so finished zones are put into their end state by
        // jumping to the last frame. The use animation has priority, and the click animation
        // serves zones that have none.
        hxAnimationContainer* done = ProbeAnimation(ZonePath(zone, "_use.xml"));
        if (done == nullptr)
            done = ProbeAnimation(ZonePath(zone, "_click.xml"));
        if (done != nullptr)
            done->SeekToEnd();
    }
}

void t_invcomplex_data::Close()
{
    // Settled before the layout goes, as the use animation may still be playing and its item is
    // already consumed.
    CompletePendingStage();
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UnloadLayout(Path("layout.xml").c_str());
}

void t_invcomplex_data::CompletePendingStage()
{
    if (m_iPendingStage < 0)
        return;
    const int stage = m_iPendingStage;
    // Both fields are taken over and reset before Stop is called, so OnStageFinished would find
    // nothing pending if it ran. The string is cleared explicitly because a moved-from string has
    // no specified content.
    const std::string animation = std::move(m_strPendingAnimation);
    m_iPendingStage = -1;
    m_strPendingAnimation.clear();
    // The stage can only rise here and stays within the count: with 3 stages, a current stage of 1
    // and a pending 2 give 2.
    m_iCurStage = std::max(m_iCurStage, std::min(stage, m_iStageCount));
    // The animation, if it still plays, must not advance the stage again.
    if (g_pAnimationManager != nullptr) {
        if (hxAnimationContainer* container = g_pAnimationManager->Find(animation.c_str()))
            if (container->IsPlaying())
                container->Stop();
    }
}

bool t_invcomplex_data::IsReady() const
{
    if (m_iCurStage >= m_iStageCount)
        return false;
    // Checks all remaining stages, not just the next one. With the items saw, none and rope at
    // stage 1, only rope must be held. A finished composite has already returned false above.
    for (int stage = std::max(m_iCurStage, 0); stage < m_iStageCount; ++stage) {
        const std::string& item = m_StageItems[static_cast<size_t>(stage)];
        if (!item.empty() && !HasItem(item))
            return false;
    }
    return true;
}

bool t_invcomplex_data::IsCurrentStageReady() const
{
    if (m_iCurStage < 0 || m_iCurStage >= m_iStageCount)
        return false;
    const std::string& item = m_StageItems[static_cast<size_t>(m_iCurStage)];
    // Unlike IsReady this looks at one stage only, so later items may still be lacking.
    return item.empty() || HasItem(item);
}

bool t_invcomplex_data::HintCurrentStage() const
{
    if (m_iCurStage < 0 || m_iCurStage >= m_iStageCount)
        return false;
    // A stage whose zone has no action widget (only a text, say) has
    // nothing to point at.
    if (static_cast<size_t>(m_iCurStage) >= m_ZoneWidgets.size())
        return false;
    const std::string& item = m_StageItems[static_cast<size_t>(m_iCurStage)];
    const std::string& zone = m_ZoneWidgets[static_cast<size_t>(m_iCurStage)];
    if (!item.empty() && !HasItem(item))
        return false;
    // A stage without an item is hinted only while its widget exists. A stage with an item has
    // passed the check that the item is held.
    if (item.empty() && Find(zone) == nullptr)
        return false;
    if (TAppServices* app = TAppServices::Get())
        app->HintManager().HintAtWidgetByName(zone);
    return true;
}

void t_invcomplex_data::GiveZoneFeedback(int zone)
{
    const std::string token = ZoneToken(zone);
    if (hxWidget* text = Find(token + "_text_click")) {
        std::string shown;
        text->GetProperty("Text", shown);
        if (TAppServices* app = TAppServices::Get())
            app->HintWindow().ShowText(shown, "0xFFFFFFFF");
    }
    // The trailing part of the widget name is the sound: complex_zone2_sound_click_door plays
    // door. The underscore after the number keeps zone 1 from matching zone 10. The cut counts
    // from the start of the name, so the carrier's name has to begin with this prefix.
    const std::string soundPrefix = token + "_sound_click_";
    if (g_pLayoutManager != nullptr) {
        if (hxWidget* carrier = g_pLayoutManager->FindWidgetContaining(soundPrefix.c_str())) {
            const std::string name = carrier->GetName();
            if (name.size() > soundPrefix.size())
                PlaySound(name.substr(soundPrefix.size()));
        }
    }
}

void t_invcomplex_data::OnZoneClicked(const std::string& widgetName)
{
    // Runs for any click that arrives here, before the zone is checked.
    CompleteTutorialStep(17);
    const size_t at = widgetName.find(kZone);
    // atoi stops at the first non-digit, so complex_zone12_use_key gives 12. Without the marker
    // the result is -1, which matches no next zone because stages start at 0.
    const int zone = at == std::string::npos ? -1 : std::atoi(widgetName.c_str() + at + kZone.size());
    // While a use animation plays, its zone is still the next one: a click
    // with nothing carried gives the zone's feedback below.
    if (zone != m_iCurStage + 1)
        return;

    if (Contains(widgetName, "_take_")) {
        TAppServices* app = TAppServices::Get();
        TInventory* inventory = app != nullptr ? &app->Inventory() : nullptr;
        ConsumeItem(m_strName);
        const std::string result = widgetName.substr(widgetName.find("_take_") + 6);
        if (inventory != nullptr) {
            // The item is added before its bar widget is looked up and the flight begins, as
            // FlyItemIn works out the landing slot from the current list. The flight also reads
            // the clicked widget, so it must start before Close unloads the layout.
            inventory->AddItem(m_strResultName, result, 0, true, true);
            hxWidget* clicked = Find(widgetName);
            hxWidget* bar = inventory->FindItemWidget(result);
            if (clicked != nullptr && bar != nullptr)
                inventory->FlyItemIn(clicked, bar);
        }
        // Raised before the closing animation starts, so a second click on the same widget no
        // longer matches the next zone and cannot take the result twice.
        ++m_iCurStage;
        // The close-up stays until its closing animation ends; without one
        // it goes at once.
        if (hxAnimationContainer* closing = ProbeAnimation(Path("complex_close.xml")))
            closing->Play(hxMakeFunctor(this, &t_invcomplex_data::OnCloseFinished));
        else
            Close();
        if (app != nullptr && app->SoundEffects() != nullptr) {
            app->SoundEffects()->StopSound("SE_CLICK_PICKABLE");
            app->SoundEffects()->PlaySound("SE_CLICK_PICKABLE", false);
        }
        return;
    }
    if (Contains(widgetName, "_click_")) {
        if (hxAnimationContainer* click = RequireAnimation(ZonePath(zone, "_click.xml"))) {
            click->Play();
            // A click step counts as soon as its animation starts, without waiting for the end.
            // When the animation is missing the stage stays, but the feedback is still given.
            ++m_iCurStage;
        }
        GiveZoneFeedback(zone);
        return;
    }
    const size_t use = widgetName.find("_use_");
    if (use == std::string::npos)
        return;
    const std::string usePath = ZonePath(zone, "_use.xml");
    hxAnimationContainer* useAnimation = RequireAnimation(usePath);
    // Leaves before anything is consumed: without the use animation OnStageFinished would not be
    // called and the stage could not complete.
    if (useAnimation == nullptr)
        return;
    hxWidget* carried = CarriedItem();
    if (carried == nullptr) {
        if (hxAnimationContainer* click = ProbeAnimation(ZonePath(zone, "_click.xml")))
            click->Play();
        GiveZoneFeedback(zone);
        return;
    }
    const std::string needed = widgetName.substr(use + 5);
    // A kept tool must not start the stage twice.
    if (carried->GetName() != needed || m_iPendingStage >= 0)
        return;
    // Set before Play, so the finish handler finds the stage whenever it is called. At stage 0,
    // using the item on zone 1 makes 1 pending, while m_iCurStage stays 0 until the animation
    // ends.
    m_iPendingStage = m_iCurStage + 1;
    m_strPendingAnimation = usePath;
    useAnimation->Play(hxMakeFunctor(this, &t_invcomplex_data::OnStageFinished));
    ConsumeItem(needed);
    const std::string soundPrefix = ZoneToken(zone) + "_sound_use_";
    if (g_pLayoutManager != nullptr) {
        if (hxWidget* carrier = g_pLayoutManager->FindWidgetContaining(soundPrefix.c_str())) {
            const std::string name = carrier->GetName();
            if (name.size() > soundPrefix.size())
                PlaySound(name.substr(soundPrefix.size()));
        }
    }
}

void t_invcomplex_data::OnStageFinished(hxWidgetEvent*)
{
    if (m_iPendingStage < 0)
        return;
    m_iCurStage = std::min(m_iPendingStage, m_iStageCount);
    m_iPendingStage = -1;
    m_strPendingAnimation.clear();
}

void t_invcomplex_data::OnCloseFinished(hxWidgetEvent*)
{
    Close();
}

// --- TInventory's composite operations --------------------------------------------

void TInventory::ClearComplexItems()
{
    // Cleared first, since it points into the list whose records are destroyed on the next line.
    m_pOpenComplex = nullptr;
    mInvComplexList.clear();
}

t_invcomplex_data* TInventory::AddComplexItem(const std::string& name, const std::string& resultName)
{
    // Records are held by unique_ptr, so their addresses stay put when the list grows. The open
    // pointer and the functors bound to a record rely on that.
    mInvComplexList.push_back(std::make_unique<t_invcomplex_data>(name, resultName));
    return mInvComplexList.back().get();
}

t_invcomplex_data* TInventory::FindComplexItem(const std::string& name)
{
    for (const auto& complex : mInvComplexList)
        if (complex->GetName() == name)
            return complex.get();
    return nullptr;
}

bool TInventory::OpenComplexItem(const std::string& name)
{
    t_invcomplex_data* complex = FindComplexItem(name);
    if (complex == nullptr || complex == m_pOpenComplex)
        return false;
    // Only one close-up is open at a time, so the former one settles its pending stage and unloads
    // before the new one loads.
    if (m_pOpenComplex != nullptr)
        m_pOpenComplex->Close();
    m_pOpenComplex = complex;
    complex->Open();
    // The tutorial follows the first close-ups.
    if (TAppServices* app = TAppServices::Get())
        app->OnComplexItemOpened(name);
    return true;
}

void TInventory::CloseComplexItem()
{
    if (m_pOpenComplex == nullptr)
        return;
    t_invcomplex_data* complex = m_pOpenComplex;
    // Reset before Close, so a nested call would find nothing open and return.
    m_pOpenComplex = nullptr;
    complex->Close();
}

bool TInventory::HintOpenComplexItem()
{
    if (m_pOpenComplex == nullptr)
        return false;
    if (m_pOpenComplex->HintCurrentStage())
        return true;
    // With nothing to point at in this close-up, it is closed, and false tells the caller that no
    // hint was given.
    CloseComplexItem();
    return false;
}

std::string TInventory::FindReadyComplexItem()
{
    // The composite itself must be held as well as its parts. The first match in list order wins,
    // and an empty string means there is none.
    for (const auto& complex : mInvComplexList)
        if (HasItem(complex->GetName()) && complex->IsReady())
            return complex->GetName();
    return std::string();
}

bool TInventory::IsItemFreeOfComplexUse(const std::string& name)
{
    // A use still playing has consumed its item: its stage counts as done,
    // so a kept tool used there for the last time can go.
    for (const auto& complex : mInvComplexList) {
        const auto& items = complex->GetStageItems();
        // An item needed again later is not free: with saw, rope and saw, the saw is still bound
        // at stage 1 and free at stage 3. Every composite is checked, whether it is held or not.
        for (size_t stage = static_cast<size_t>(std::max(complex->SavedStage(), 0)); stage < items.size(); ++stage)
            if (items[stage] == name)
                return false;
    }
    return true;
}

void TInventory::OnComplexClick(hxWidgetEvent* event)
{
    if (m_pOpenComplex == nullptr || event == nullptr || event->sender == nullptr)
        return;
    // The handler may unload the clicked widget: its name is copied first.
    const std::string name = event->sender->GetName();
    m_pOpenComplex->OnZoneClicked(name);
}

void TInventory::OnComplexEnter(hxWidgetEvent* event)
{
    const std::string name = event != nullptr && event->sender != nullptr ? event->sender->GetName() : std::string();
    // Kind 1 is also what OnComplexLeave restores, so a widget without an action marker, or an
    // event without a sender, looks the same as no widget.
    int kind = 1;
    if (Contains(name, "_use_") || Contains(name, "_click_"))
        kind = 2;
    else if (Contains(name, "_take_"))
        kind = 15;
    SetKind(kind);
}

void TInventory::OnComplexLeave(hxWidgetEvent*)
{
    SetKind(1);
}
