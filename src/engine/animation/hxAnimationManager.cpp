/*
 * Keeps animation containers in a registry keyed by name, advances them each tick and deletes
 * them, even in the middle of a tick. A play request goes from hxPlayAnimation to GetAnimation,
 * which finds the container or loads it from the file of that name. Update walks tickSnapshot, a
 * copy of the registry's pointers, so code that destroys a registered container must also null its
 * slot: Erase does this through ForgetInTick, and ClearAll blanks every slot. Containers created
 * under a taken name sit in m_Unregistered, outside lookup and tick.
 */
#include "engine/animation/hxAnimationManager.h"

#include <algorithm>
#include <string_view>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/layout/hxDocumentCache.h"
#include "platform/system/GameClock.h"
#include "platform/system/Trace.h"
#include "storage/Common.h"

// hxPlayAnimation and hxIsAnimationPlaying test this for null, so both can be called while no
// manager exists.
hxAnimationManager* g_pAnimationManager = nullptr;

namespace {

// Tries each start position and folds only A to Z, so the result does not depend on the locale.
// "UI/MainMenu_In" matches at position 3.
bool ContainsMainMenu(std::string_view name)
{
    static constexpr std::string_view kMainMenu = "mainmenu";
    if (name.size() < kMainMenu.size())
        return false;
    for (size_t start = 0; start + kMainMenu.size() <= name.size(); ++start) {
        size_t i = 0;
        while (i < kMainMenu.size()) {
            char c = name[start + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != kMainMenu[i])
                break;
            ++i;
        }
        if (i == kMainMenu.size())
            return true;
    }
    return false;
}

} // namespace

hxAnimationManager::hxAnimationManager()
    : editorContainer(std::make_unique<hxAnimationContainer>())
{
}

hxAnimationManager::~hxAnimationManager()
{
    // Hooks that have since been set to another object are left alone. Unhooking comes before
    // ClearAll, so the hooks no longer lead here while containers are being destroyed.
    if (hxGetAnimationHooks() == this)
        hxSetAnimationHooks(nullptr);
    ClearAll();
}

hxAnimationContainer* hxAnimationManager::GetAnimation(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto it = registry.find(std::string_view(name));
    if (it != registry.end())
        return it->second.get();

    // The container joins the registry only after its load succeeds, so a failure leaves no empty
    // entry for later calls to find.
    auto container = std::make_unique<hxAnimationContainer>();
    if (!container->LoadFromFile(name)) {
        Platform::RecordMiss("animation", name);
        return nullptr;
    }
    // The load's notifications may have registered the name meanwhile.
    auto [entry, added] = registry.try_emplace(name, std::move(container));
    // The name comes from the stored key, which a std::map keeps in place until the entry is
    // erased, not from the caller's string. If the name was taken meanwhile, the container loaded
    // here is freed on return and the registered one is handed out.
    if (added)
        entry->second->name = entry->first.c_str();
    return entry->second.get();
}

hxAnimationContainer* hxAnimationManager::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    auto it = registry.find(std::string_view(name));
    return it != registry.end() ? it->second.get() : nullptr;
}

hxAnimationContainer* hxAnimationManager::CreateAnimation(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto container = std::make_unique<hxAnimationContainer>();
    hxAnimationContainer* made = container.get();
    auto [entry, added] = registry.try_emplace(name);
    if (added) {
        entry->second = std::move(container);
        made->name = entry->first.c_str();
    } else {
        Glim::DebugPrintf("Warning: animation %s already exists; the new one will not play\n", name);
        m_Unregistered.push_back(std::move(container));
    }
    return made;
}

void hxAnimationManager::Update()
{
    if (m_bTicking)
        return;
    // The destructor resets the snapshot and the flag on every way out, an exception included; a
    // flag left set would turn all later ticks into no-ops.
    struct Ticking {
        hxAnimationManager& manager;
        ~Ticking()
        {
            manager.tickSnapshot.clear();
            manager.m_bTicking = false;
        }
    } ticking{*this};
    m_bTicking = true;

    const double now = hxGameTime();
    tickSnapshot.clear();
    for (const auto& [name, container] : registry)
        tickSnapshot.push_back(container.get());
    // Indexes, not iterators: the snapshot's slots change under the walk.
    for (size_t i = 0; i < tickSnapshot.size(); ++i) {
        // The slot is read again at each step. If the first container's callback unloads the
        // third, slot 2 is null by the time the walk gets there and is skipped.
        if (hxAnimationContainer* container = tickSnapshot[i])
            container->Update(now);
    }
}

void hxAnimationManager::ForgetInTick(const hxAnimationContainer* container)
{
    if (!m_bTicking)
        return;
    // The slot is nulled, not removed: removal would shift the later ones down and Update's index
    // would pass over a container.
    std::replace(tickSnapshot.begin(), tickSnapshot.end(), const_cast<hxAnimationContainer*>(container),
                 static_cast<hxAnimationContainer*>(nullptr));
}

void hxAnimationManager::Erase(Registry::iterator entry)
{
    // The container is destroyed last, when neither the snapshot nor the registry refers to it, so
    // code run by its destructor cannot find it by name.
    std::unique_ptr<hxAnimationContainer> container = std::move(entry->second);
    ForgetInTick(container.get());
    registry.erase(entry);
    container.reset();
}

void hxAnimationManager::Unload(hxAnimationContainer* container)
{
    if (container == nullptr)
        return;
    // The pointer is only compared, never dereferenced, so one the manager does not own simply
    // falls through both searches.
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->second.get() == container) {
            Erase(it);
            return;
        }
    }
    auto aside = std::find_if(m_Unregistered.begin(), m_Unregistered.end(),
                              [container](const auto& held) { return held.get() == container; });
    if (aside != m_Unregistered.end()) {
        std::unique_ptr<hxAnimationContainer> held = std::move(*aside);
        m_Unregistered.erase(aside);
    }
}

void hxAnimationManager::UnloadByName(const char* name)
{
    if (name == nullptr)
        return;
    auto it = registry.find(std::string_view(name));
    if (it != registry.end())
        Erase(it);
    // Runs even when no container had the name. Unload has no such step, so a request after it may
    // be served from the document parsed earlier.
    if (g_pDocumentCache != nullptr)
        g_pDocumentCache->Evict(name);
}

void hxAnimationManager::UnloadAllButMainMenu()
{
    ReplaceEditorContainer();
    for (auto it = registry.begin(); it != registry.end();) {
        // Erasing a map entry invalidates only its own iterator, so the next one is taken first.
        auto next = std::next(it);
        if (!ContainsMainMenu(it->first))
            Erase(it);
        it = next;
    }
}

void hxAnimationManager::StopAll()
{
    for (auto& [name, container] : registry)
        container->Stop();
    for (auto it = registry.begin(); it != registry.end();) {
        auto next = std::next(it);
        // The flag can also come from a saved state, since LoadState overwrites it.
        if (it->second->builtInCode)
            Erase(it);
        it = next;
    }
}

void hxAnimationManager::ClearAll()
{
    // Taken out first: nothing a destructor does can meet a half-cleared
    // registry.
    Registry gone = std::move(registry);
    // A moved-from map is valid but not guaranteed empty, hence the clear. The containers die at
    // the end of this function, after the snapshot is blanked.
    registry.clear();
    std::vector<std::unique_ptr<hxAnimationContainer>> aside = std::move(m_Unregistered);
    m_Unregistered.clear();
    // The snapshot holds registered containers only.
    std::fill(tickSnapshot.begin(), tickSnapshot.end(), nullptr);
}

hxAnimationContainer* hxPlayAnimation(const char* name, std::unique_ptr<ThxFunctorBase> onFinish, bool loop)
{
    hxAnimationContainer* container = g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(name)
                                                                     : nullptr;
    if (container != nullptr) {
        container->Play(std::move(onFinish), loop);
        return container;
    }
    // The handler runs before this function returns, so a caller must not rely on having stored
    // the result by then.
    if (onFinish) {
        std::unique_ptr<ThxFunctorBase> finish = std::move(onFinish);
        hxWidgetEvent event;
        finish->Call(&event);
    }
    return nullptr;
}

bool hxIsAnimationPlaying(const char* name)
{
    // Find rather than GetAnimation, so asking about an unloaded name neither reads a file nor
    // records a miss.
    const hxAnimationContainer* container = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(name)
                                                                           : nullptr;
    return container != nullptr && container->IsPlaying();
}
