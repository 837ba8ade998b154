/*
 * Plays an effect by moving its one layout to a point, making it visible and starting its
 * animation; the animation's end event comes back to OnEffectAnimationEnd, which hides the layout.
 * The table kEffects ties index, layout and animation together for all of this. Save and Load
 * carry the animations' play state through an XML element. LoadEffects has to come before
 * PlayEffect, which does not load a layout itself.
 */
#include "game/EffectsManager.h"

#include <tinyxml.h>

#include <string>

#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "storage/GroupFileStore.h"

namespace {

struct TEffect {
    const char* layout;
    const char* animation;
};

// At an effect's end the animation's name is compared with these as file
// names: the manager keeps a file under the spelling it was first asked by.
constexpr TEffect kEffects[TEffectsManager::kEffectCount] = {
    {"Screen\\Particles\\found\\layout.xml", "Screen\\Particles\\found\\found.xml"},
    {"Screen\\Particles\\hint\\layout.xml", "Screen\\Particles\\hint\\hint.xml"},
    {"Screen\\Particles\\nicely\\layout.xml", "Screen\\Particles\\nicely\\nicely.xml"},
    {"Screen\\Particles\\Sparks\\Layout.xml", "Screen\\Particles\\Sparks\\sparks.xml"},
    {"Screen\\Particles\\LittleSpark\\layout.xml", "Screen\\Particles\\LittleSpark\\anim.xml"},
};

bool IsIndex(int index)
{
    return index >= 0 && index < TEffectsManager::kEffectCount;
}

// Loads the animation on first use; null when its file is missing.
hxAnimationContainer* GetEffectAnimation(int index)
{
    return g_pAnimationManager != nullptr ? g_pAnimationManager->GetAnimation(kEffects[index].animation) : nullptr;
}

// These names go into the saved state and carry the table index, so reordering kEffects would give
// an old save's state to a different effect.
std::string ChildName(int index)
{
    return "effect_anim" + std::to_string(index);
}

} // namespace

const char* TEffectsManager::GetLayoutName(int index)
{
    return IsIndex(index) ? kEffects[index].layout : nullptr;
}

const char* TEffectsManager::GetAnimationName(int index)
{
    return IsIndex(index) ? kEffects[index].animation : nullptr;
}

// An effect has one set of widgets and one animation, so playing an index again moves the same
// widgets rather than adding a second copy.
void TEffectsManager::PlayEffect(TEffectsManager* target, int index, int x, int y, int zOrder, int layer)
{
    if (!IsIndex(index) || g_pLayoutManager == nullptr)
        return;
    if (hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(kEffects[index].layout)) {
        for (hxWidget* widget : *set) {
            // Each widget is centred by its own size, with integer division: 65 wide at x = 100
            // gives Left 68.
            widget->SetInt("Left", x - widget->GetWidth() / 2, 0);
            widget->SetInt("Top", y - widget->GetHeight() / 2, 0);
            widget->SetInt("zOrder", zOrder, 0);
            widget->SetProperty("Visible", "1", 0);
            widget->SetProperty("IgnoreMouseClicks", "1", 0);
            widget->SetInt("Layer", layer, 0);
        }
    }
    // The widgets are in place before the animation starts. The functor is bound to target, which
    // must live until the animation ends.
    if (hxAnimationContainer* animation = GetEffectAnimation(index))
        animation->Play(hxMakeFunctor(target, &TEffectsManager::OnEffectAnimationEnd), false);
}

void TEffectsManager::LoadEffects()
{
    for (int index = 0; index < kEffectCount; ++index) {
        if (g_pLayoutManager != nullptr)
            (void)g_pLayoutManager->LoadLayout(kEffects[index].layout, false);
        (void)GetEffectAnimation(index);
        // Keeps the freshly loaded layout out of sight until PlayEffect sets Visible to 1.
        HideEffect(index);
    }
}

void TEffectsManager::Save(TiXmlElement* parent)
{
    if (parent == nullptr)
        return;
    auto* element = new TiXmlElement("EffectsManager");
    // The parent owns the element from here on, so it is not deleted in this function.
    parent->LinkEndChild(element);
    element->SetAttribute("version", 1);
    for (int index = 0; index < kEffectCount; ++index) {
        // A missing animation has no play state to keep.
        if (hxAnimationContainer* animation = GetEffectAnimation(index))
            animation->SaveState(element, ChildName(index).c_str());
    }
}

void TEffectsManager::Load(TEffectsManager* target, TiXmlElement* parent)
{
    TiXmlElement* element = parent != nullptr ? parent->FirstChildElement("EffectsManager") : nullptr;
    if (element == nullptr)
        return;
    for (int index = 0; index < kEffectCount; ++index) {
        hxAnimationContainer* animation = GetEffectAnimation(index);
        if (animation == nullptr)
            continue;
        const std::string child = ChildName(index);
        // An effect saved without its animation keeps its present state; so
        // does one never played (no frame set yet), which loading would
        // otherwise set to frame -1 and so write back differently.
        TiXmlElement* saved = element->FirstChildElement(child.c_str());
        if (saved == nullptr)
            continue;
        int frame = -1;
        hxXmlGetInt(saved, "currentFrame", &frame);
        if (frame < 0)
            continue;
        // A functor cannot be kept in XML, so the end handler is bound again; without it an effect
        // restored in mid-play would not be hidden at its end. The call takes the child's name and
        // its parent element, not the child itself.
        animation->LoadState(child.c_str(), element, hxMakeFunctor(target, &TEffectsManager::OnEffectAnimationEnd));
    }
}

void TEffectsManager::HideEffect(int index)
{
    if (!IsIndex(index) || g_pLayoutManager == nullptr)
        return;
    hxSetLayoutSetProperty(g_pLayoutManager->GetLayoutSet(kEffects[index].layout), "Visible", "0", 0);
}

// One handler serves all the effects: the name of the event's animation tells which layout to
// hide, and a name not in the table hides nothing.
void TEffectsManager::OnEffectAnimationEnd(hxWidgetEvent* event)
{
    if (event == nullptr || event->animation == nullptr)
        return;
    const char* name = event->animation->GetName();
    if (name == nullptr)
        return;
    for (int index = 0; index < kEffectCount; ++index) {
        if (Glim::GroupFileStore::SameName(name, kEffects[index].animation)) {
            HideEffect(index);
            return;
        }
    }
}

void TEffectsManager::StopAll()
{
    if (g_pAnimationManager == nullptr)
        return;
    for (const TEffect& effect : kEffects) {
        // Find is used rather than GetAnimation, which would load a file just to stop it.
        if (hxAnimationContainer* animation = g_pAnimationManager->Find(effect.animation))
            animation->Stop();
    }
}
