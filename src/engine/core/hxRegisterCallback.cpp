#include "engine/core/hxRegisterCallback.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

struct Registry {
    // Every scene object registers its names when a game starts and drops
    // them when it ends: over a thousand at each new game.
    std::unordered_map<std::string, std::unique_ptr<ThxFunctorBase>> entries;
    // Functors unregistered while a call was running; freed when the
    // outermost Run returns.
    std::vector<std::unique_ptr<ThxFunctorBase>> retired;
    int runDepth = 0;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void hxRegisterCallback::Register(const std::string& name, std::unique_ptr<ThxFunctorBase> functor)
{
    if (!functor)
        return;
    GetRegistry().entries.try_emplace(name, std::move(functor));
}

void hxRegisterCallback::Unregister(const std::string& name)
{
    Registry& registry = GetRegistry();
    auto it = registry.entries.find(name);
    if (it == registry.entries.end())
        return;
    if (registry.runDepth > 0)
        registry.retired.push_back(std::move(it->second));
    registry.entries.erase(it);
}

void hxRegisterCallback::Run(const std::string& name, hxWidgetEvent* event)
{
    if (name.empty())
        return;
    Registry& registry = GetRegistry();
    auto it = registry.entries.find(name);
    if (it == registry.entries.end())
        return;
    ThxFunctorBase* functor = it->second.get();
    ++registry.runDepth;
    struct Leave {
        Registry& registry;
        ~Leave()
        {
            if (--registry.runDepth == 0)
                registry.retired.clear();
        }
    } leave{registry};
    functor->Call(event);
}

bool hxRegisterCallback::IsRegistered(const std::string& name)
{
    return !name.empty() && GetRegistry().entries.count(name) != 0;
}

std::vector<std::string> hxRegisterCallback::RegisteredNames()
{
    std::vector<std::string> names;
    for (const auto& entry : GetRegistry().entries)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}
