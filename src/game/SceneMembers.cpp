/*
 * Turns a "Scene.member" path into a typed pointer and reads or writes through it. FindSceneMember
 * finds the scene object and asks it for the slot; Resolve adds the type check and records a miss,
 * so the public get and set share one rule for failures.
 */
#include "game/SceneMembers.h"

#include <string>

#include "game/GameApp.h"
#include "game/GameScreen.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/system/Trace.h"

namespace {

// Bool is the fallback for every V but int and float; the instantiations at the end keep V to the
// three intended types.
template <class V>
constexpr TMemberType kTypeOf = TMemberType::Bool;
template <>
constexpr TMemberType kTypeOf<int> = TMemberType::Int;
template <>
constexpr TMemberType kTypeOf<float> = TMemberType::Float;

// The member's address when it exists with type V; else the miss recorded.
template <class V>
V* Resolve(std::string_view path)
{
    const TMemberSlot slot = FindSceneMember(path);
    // The type must match exactly, since the cast from void* checks nothing: an int is not
    // readable as a bool.
    if (slot.value == nullptr || slot.type != kTypeOf<V>) {
        Platform::RecordMiss("member", path);
        return nullptr;
    }
    return static_cast<V*>(slot.value);
}

} // namespace

TMemberSlot FindBaseSceneMember(THiddenObjectGame& scene, std::string_view name)
{
    if (name == "m_iCurState")
        return {TMemberType::Int, &scene.m_iCurState};
    if (name == "m_iChronoChannel")
        return {TMemberType::Int, &scene.m_iChronoChannel};
    return {};
}

TMemberSlot FindSceneMember(std::string_view path)
{
    // "Screen_02.m_bMapTaken" splits at the first dot into the scene "Screen_02" and the member
    // "m_bMapTaken".
    const size_t dot = path.find('.');
    GameApp* app = GameApp::Get();
    if (dot == std::string_view::npos || app == nullptr)
        return {};
    const TGameState state = GetStateOfSceneName(path.substr(0, dot));
    TGameScreen* scene = state != STATE_NONE ? app->GetSceneOfState(state) : nullptr;
    return scene != nullptr ? scene->FindMember(path.substr(dot + 1)) : TMemberSlot{};
}

template <class V>
V GetSceneMember(std::string_view path)
{
    const V* value = Resolve<V>(path);
    return value != nullptr ? *value : V{};
}

template <class V>
bool SetSceneMember(std::string_view path, V value)
{
    V* target = Resolve<V>(path);
    if (target == nullptr)
        return false;
    *target = value;
    return true;
}

// The template bodies are visible only here, so a further type needs its lines here and in the
// header, and its own kTypeOf.
template bool GetSceneMember<bool>(std::string_view);
template int GetSceneMember<int>(std::string_view);
template float GetSceneMember<float>(std::string_view);
template bool SetSceneMember<bool>(std::string_view, bool);
template bool SetSceneMember<int>(std::string_view, int);
template bool SetSceneMember<float>(std::string_view, float);
