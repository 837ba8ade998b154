#pragma once

// Internal to src/gameplay: the animation lookups the trailer, the in-game
// menu and the chronometer channels share. Main thread. Before the engine
// starts and after it ends both find nothing.

#include <string>

#include "engine/animation/hxAnimationManager.h"
#include "storage/GroupFileStore.h"

namespace GameplayLocal {

// The container of that name when it is already loaded; never loads one.
inline hxAnimationContainer* FindLoaded(const char* name)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->Find(name) : nullptr;
}

// The animation, loaded when its file exists: for optional files, whose
// absence is no miss.
inline hxAnimationContainer* Probe(const char* name)
{
    if (hxAnimationContainer* known = FindLoaded(name))
        return known;
    if (g_pAnimationManager == nullptr || Glim::GroupFileStore::FindEntry(name) < 0)
        return nullptr;
    return g_pAnimationManager->GetAnimation(name);
}

inline hxAnimationContainer* FindLoaded(const std::string& name)
{
    return FindLoaded(name.c_str());
}

inline hxAnimationContainer* Probe(const std::string& name)
{
    return Probe(name.c_str());
}

} // namespace GameplayLocal
