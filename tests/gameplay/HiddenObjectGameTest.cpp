// The scene base on its own: instance numbers and callback names, the
// shared objects it leaves when destroyed, and operations before set-up.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/ThxFunctor.h"
#include "engine/core/hxRegisterCallback.h"
#include "gameplay/HiddenObjectGame.h"

namespace HiddenObjectGameCases {

// The smallest concrete scene: it fills in the overrides with no-ops, so what the tests see comes
// from the base. OnClick counts instead, which lets a callback run through the registry be traced
// to one instance.
class BareScene : public THiddenObjectGame {
public:
    bool MakeHintSteps() override { return false; }
    void HintRecharged() override {}
    // The event is not read, so the tests can run the click callback with a null event.
    void OnClick(hxWidgetEvent*) override { ++m_iClicks; }
    int m_iClicks = 0;
};

// Records the listener and nothing else. HasItem and HasItemLike answer false, so no scene under
// test finds an item here.
class FakeInventory : public TInventoryInterface {
public:
    void RestoreItemWidgets() override {}
    void SpareHook1() override {}
    void AddItem(const std::string&, const std::string&, int, bool, bool) override {}
    void RemoveItem(const std::string&) override {}
    bool HasItem(const std::string&) override { return false; }
    bool HasItemLike(const std::string&) override { return false; }
    void Update() override {}
    // A null is stored like any other value, so a scene that clears its registration can be told
    // from one that leaves its pointer behind.
    void SetListener(TInventoryListener* listener) override { m_pListener = listener; }
    bool HandleMouseDown(int, int, int, int) override { return false; }
    void SpareHook9() override {}
    TInventoryListener* GetListener() const override { return m_pListener; }
    TInventoryListener* m_pListener = nullptr;
};

// The hint counterpart of FakeInventory: only the maker pointer is kept, and the show and hint
// calls do nothing.
class FakeHints : public THintInterface {
public:
    void Update() override {}
    void SetHintMaker(THintMakerInterface* maker) override { m_pMaker = maker; }
    THintMakerInterface* GetHintMaker() const override { return m_pMaker; }
    void InitHintWidgets() override {}
    void ShowHintText(const std::string&) override {}
    void HintAtWidgetByName(const std::string&) override {}
    void HintAtWidget(hxWidget*) override {}
    void HintAt(int, int, int) override {}
    void HintDragToWidgetByName(const std::string&) override {}
    void HintDragToWidget(hxWidget*) override {}
    void HintDragTo(int, int, int) override {}
    void ShowNicelyEffectByName(const std::string&) override {}
    void ShowNicelyEffectAtWidget(hxWidget*) override {}
    void ShowNicelyEffectAt(int, int, int) override {}
    void ShowFoundEffectAt(int, int, int) override {}
    void RestartRecharge() override {}
    THintMakerInterface* m_pMaker = nullptr;
};

// Whether `name` is free in the registry: a probe registered under it runs.
bool IsFree(const std::string& name)
{
    // The functor holds the address of this local, so a registration that took effect must be gone
    // before the function returns.
    struct Probe {
        bool ran = false;
        void Hit(hxWidgetEvent*) { ran = true; }
    } probe;
    // The test relies on a name in use keeping its owner. On such a name the Run below reaches the
    // owner's handler with a null event, and the probe stays untouched.
    hxRegisterCallback::Register(name, hxMakeFunctor(&probe, &Probe::Hit));
    hxRegisterCallback::Run(name, nullptr);
    // Only a probe that ran owns the name. Unregistering in the other case would remove the
    // callback of the scene being tested.
    if (probe.ran)
        hxRegisterCallback::Unregister(name);
    return probe.ran;
}

// The registry is keyed by name, so two live scenes can share it only if each name carries the
// instance number.
TEST(HiddenObjectGame, ConsecutiveInstancesRegisterDisjointNamesAndLeaveNone)
{
    // The two scenes are made back to back, because the test expects their numbers to differ by
    // exactly one.
    auto first = std::make_unique<BareScene>();
    auto second = std::make_unique<BareScene>();
    const int n = first->m_iInstance;
    EXPECT_EQ(second->m_iInstance, n + 1);

    // The names are copied out because the first scene can no longer be asked for them once it is
    // destroyed.
    std::string firstNames[THiddenObjectGame::kCallbackCount];
    for (int i = 0; i < THiddenObjectGame::kCallbackCount; ++i) {
        const auto which = static_cast<THiddenObjectGame::Callback>(i);
        firstNames[i] = first->GetCallbackName(which);
        // The number must be the very end of the name: for n = 12 the last two characters are
        // compared with "12".
        const std::string suffix = std::to_string(n);
        EXPECT_EQ(firstNames[i].substr(firstNames[i].size() - suffix.size()), suffix) << firstNames[i];
        EXPECT_NE(firstNames[i], second->GetCallbackName(which));
        // For a name in use this runs the scene's own handler, so the pass over kClick also raises
        // the first scene's click count.
        EXPECT_FALSE(IsFree(firstNames[i])) << firstNames[i];
    }
    EXPECT_EQ(first->GetCallbackName(THiddenObjectGame::kClick), "OnClickCallback" + std::to_string(n));
    // The comparison is exact, including the capital O in "MOuse".
    EXPECT_EQ(first->GetCallbackName(THiddenObjectGame::kUsableMouseEnter),
              "OnUsableObjectMOuseEnterCallback" + std::to_string(n));

    // A widget naming the first object's click reaches only the first (the
    // probes above ran it once already).
    first->m_iClicks = 0;
    second->m_iClicks = 0;
    hxRegisterCallback::Run(firstNames[THiddenObjectGame::kClick], nullptr);
    EXPECT_EQ(first->m_iClicks, 1);
    EXPECT_EQ(second->m_iClicks, 0);

    // The second scene stays alive here, so the checks below show that a destructor gives up its
    // own names and no others.
    first.reset();
    for (const std::string& name : firstNames)
        EXPECT_TRUE(IsFree(name)) << name;
    EXPECT_FALSE(IsFree(second->GetCallbackName(THiddenObjectGame::kClick)));
}

// A scene deleted by a new game must not stay the inventory's listener or
// the hint manager's maker; a scene that no longer holds them leaves them.
TEST(HiddenObjectGame, DestructorLeavesTheSharedObjects)
{
    // The fakes are declared before the scenes and so are destroyed after them. The scene
    // destructors reach back into both, which makes this order necessary.
    FakeInventory inventory;
    FakeHints hints;
    auto old = std::make_unique<BareScene>();
    old->SetInventory(&inventory);
    old->SetHintManager(&hints);
    // The cast selects the listener base of the scene, the same pointer type that the fake stored.
    EXPECT_EQ(inventory.m_pListener, static_cast<TInventoryListener*>(old.get()));
    EXPECT_EQ(hints.m_pMaker, static_cast<THintMakerInterface*>(old.get()));
    // A pointer left in either fake would now refer to freed memory, so both must read null.
    old.reset();
    EXPECT_EQ(inventory.m_pListener, nullptr);
    EXPECT_EQ(hints.m_pMaker, nullptr);

    auto left = std::make_unique<BareScene>();
    BareScene current;
    left->SetInventory(&inventory);
    left->SetHintManager(&hints);
    // The second scene takes over both registrations while the first still exists. The first must
    // then compare before clearing, or its end would cut off the scene in play.
    current.SetInventory(&inventory);
    current.SetHintManager(&hints);
    left.reset();
    EXPECT_EQ(inventory.m_pListener, static_cast<TInventoryListener*>(&current));
    EXPECT_EQ(hints.m_pMaker, static_cast<THintMakerInterface*>(&current));
}

// Before the setters ran, the shared objects are not touched.
TEST(HiddenObjectGame, OperationsBeforeSetUpSkipTheSharedObjects)
{
    // Neither SetInventory nor SetHintManager is called, so each operation below has to manage
    // without an inventory and a hint manager.
    BareScene scene;
    scene.AddTargetObject("Target", 5);
    // This also registers "Zone" as a target, so the scene holds two targets until the usable is
    // applied.
    scene.AddUsableObject("Zone", "Item", true, 2, false, false);
    scene.AddPickableObject("inv", "Inv", "Pickable", "", true, false);
    scene.AddStencilObject("Item", "Stencil");
    scene.Update();
    scene.RefreshCursorUnderMouse();
    EXPECT_FALSE(scene.OnSceneMouseDown(10, 10, true));
    scene.PickUpUsableObject(nullptr);
    scene.InventoryItemClicked(nullptr);
    scene.TakePickableObject("Pickable");
    // Applying marks the entry invisible and drops its zone's target, but the entry keeps its
    // place in the vector.
    scene.UsableItemApplied(scene.m_UsableObjects[0]);
    EXPECT_FALSE(scene.m_UsableObjects[0].bVisible);
    scene.RemoveUsableObject("Item");  // already applied: stays
    EXPECT_EQ(scene.m_UsableObjects.size(), 1u);
    ASSERT_EQ(scene.m_TargetObjects.size(), 1u);  // the zone went with the use
    EXPECT_EQ(scene.m_TargetObjects[0].widgetName, "Target");
    EXPECT_EQ(scene.m_PickableObjects.size(), 1u);
    EXPECT_TRUE(scene.m_PickableObjects[0].bVisible);  // no widget: not taken
}

// Duplicates are recognised by widget name and the first entry wins. Only the zone target of a
// usable is treated separately from the usable itself.
TEST(HiddenObjectGame, AddingIgnoresDuplicatesButAUsableStillRegistersItsZone)
{
    BareScene scene;
    scene.AddTargetObject("Target", 5);
    scene.AddTargetObject("Target", 7);
    scene.AddPickableObject("inv", "Inv", "Pickable", "", true, false);
    // The pickable's own widget name decides, so this is dropped although both inventory names
    // differ from the first call.
    scene.AddPickableObject("inv2", "Inv2", "Pickable", "", true, false);
    scene.AddUsableObject("Zone", "Item", true, 3, false, false);
    // Takes the zone's target away while the usable stays, so the next call meets a known usable
    // without a target.
    scene.RemoveTargetObject("Zone");
    // The usable is a duplicate and keeps cursor kind 3, not 4, yet its missing zone target is put
    // back.
    scene.AddUsableObject("Zone", "Item", true, 4, false, false);
    ASSERT_EQ(scene.m_TargetObjects.size(), 2u);
    EXPECT_EQ(scene.m_TargetObjects[0].cursorKind, 5);
    EXPECT_EQ(scene.m_TargetObjects[1].widgetName, "Zone");
    // The zone target gets kind 2, not the 3 or 4 passed for the usable, so the two cursor kinds
    // are independent.
    EXPECT_EQ(scene.m_TargetObjects[1].cursorKind, 2);
    ASSERT_EQ(scene.m_PickableObjects.size(), 1u);
    EXPECT_EQ(scene.m_PickableObjects[0].invWidgetName, "inv");
    ASSERT_EQ(scene.m_UsableObjects.size(), 1u);
    EXPECT_EQ(scene.m_UsableObjects[0].cursor_kind, 3);

    // Removing or hiding an unknown name changes nothing; it is not an error.
    scene.RemoveTargetObject("Missing");
    scene.RemoveUsableObject("Missing");
    scene.HidePickableObject("Missing");
    EXPECT_EQ(scene.m_TargetObjects.size(), 2u);
    // The usable is looked up by its item name, and its zone target goes with it, which leaves
    // "Target" alone.
    scene.RemoveUsableObject("Item");
    EXPECT_TRUE(scene.m_UsableObjects.empty());
    ASSERT_EQ(scene.m_TargetObjects.size(), 1u);
    EXPECT_EQ(scene.m_TargetObjects[0].widgetName, "Target");
}

} // namespace
