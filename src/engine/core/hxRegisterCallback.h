#pragma once

// The global registry from callback name (bytes, case-sensitive) to functor.
// Layout properties name callbacks; game objects register a member function
// under the same name in their constructor and unregister it in their
// destructor. The first registration of a name wins.
//
// Ownership: the registry owns every functor it stores; a refused functor is
// deleted at once. Thread: main thread only, no lock; a running callback may
// register and unregister names, its own included.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"

class hxRegisterCallback {
public:
    // Stores `functor` under `name` unless the name is taken; a refused
    // functor is deleted.
    static void Register(const std::string& name, std::unique_ptr<ThxFunctorBase> functor);
    // Removes the entry; nothing when the name is not registered. A functor
    // that is running right now is kept alive until its call returns.
    static void Unregister(const std::string& name);
    // Calls the functor of `name` with `event` as given (it may be null).
    // An empty or unregistered name does nothing.
    static void Run(const std::string& name, hxWidgetEvent* event);
    // Run would call something: the name is registered now. A widget's
    // press answers only then.
    static bool IsRegistered(const std::string& name);
    // Test hook: the names registered now, in byte order.
    static std::vector<std::string> RegisteredNames();

};
