#pragma once

// Members of one scene read or set from another scene or from the shell,
// through one checked lookup by scene and member name:
// "Screen_02.m_bMapTaken". A scene answers for the members of its table
// (the tests' stand-ins: of their state's list), and every scene for the
// base's "m_iCurState" and "m_iChronoChannel". A state without a scene
// object answers for nothing.
//
// A name that no scene has, a member the scene does not have, or a member
// of another type is a miss: it is recorded ("member <path>") and reads the
// type's default (false, 0); a set then changes nothing. Main thread.

#include <string_view>

enum class TMemberType { Bool, Int, Float };

// Where a member lives; `value` is null when the scene has no such member.
struct TMemberSlot {
    TMemberType type = TMemberType::Bool;
    void* value = nullptr;
};

class THiddenObjectGame;

// The scene base's members every scene answers for: "m_iCurState" and
// "m_iChronoChannel".
TMemberSlot FindBaseSceneMember(THiddenObjectGame& scene, std::string_view name);

// The slot of "Scene.member" in the current game's scene objects; the
// value is null on a miss (nothing is recorded here).
TMemberSlot FindSceneMember(std::string_view path);

// Checked reads and writes; V is bool, int or float.
template <class V>
V GetSceneMember(std::string_view path);
template <class V>
bool SetSceneMember(std::string_view path, V value);

extern template bool GetSceneMember<bool>(std::string_view);
extern template int GetSceneMember<int>(std::string_view);
extern template float GetSceneMember<float>(std::string_view);
extern template bool SetSceneMember<bool>(std::string_view, bool);
extern template bool SetSceneMember<int>(std::string_view, int);
extern template bool SetSceneMember<float>(std::string_view, float);
