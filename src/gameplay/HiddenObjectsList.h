#pragma once

// The HUD's two hidden-object lists: the text list (names with counters on
// the game menu's line labels) and the picture list (one scene picture per
// entry, faded in one after another), and the list that shows nothing.
// Main thread.

#include <cstdint>
#include <map>
#include <string>

#include "gameplay/HiddenObjectsListInterface.h"

class hxWidget;

class THiddenObjectsList : public THiddenObjectsListInterface {
public:
    static constexpr int kMaxEntries = 12;
    static constexpr int kSmallLines = 9;

    struct Entry {
        std::string name;
        int sortOrder = 0;
        int count = 0;
        int found = 0;
        bool hasDependency = false;
    };

    void AddObjectToFind(const std::string& name, int sortOrder, int count, bool hasDependency) override;
    void UpdateItem(const std::string& name, int found) override;
    void RefreshItems() override;
    void ResetList() override { RefreshItems(); }
    void SetSmallNumber(bool flag) override;
    // Stores the flag and touches no widget, so lines already on screen do not change through this
    // call itself. The same holds for SetSecondFlag.
    void SetPlainText(bool flag) override { m_bPlainText = flag; }
    void SetSecondFlag(bool flag) override { m_bNamesOnly = flag; }
    bool IsEmpty() override { return usedCount == 0; }
    void UpdateList(THiddenObjectGame* scene) override;
    void SetHasDependency(const std::string& name, bool flag) override;
    void Save(TiXmlElement* parent) override;
    void Load(TiXmlElement* parent) override;

    // The centre of the first line showing `name`; (0, 0) when none.
    void GetItemPosition(const std::string& name, int& x, int& y);
    void HideLines();
    void ShowLines();
    // "HOList_BItem<i>" in small-number mode, else "HOList_Item<i>"; null
    // when absent (a probe).
    hxWidget* GetLineWidget(int line) const;

    int GetUsedCount() const { return usedCount; }
    const Entry& GetEntry(int line) const { return m_Entries[line - 1]; }
    bool IsSmallNumber() const { return m_bSmallNumber; }

private:
    // Bounds a walk over the line widgets. Small-number mode has 9 lines while the array keeps its
    // 12 slots, so the two limits must not be mixed up.
    int LineCount() const { return m_bSmallNumber ? kSmallLines : kMaxEntries; }
    void FormatLine(hxWidget* line, const std::string& name, int count, int found);

    bool m_bSmallNumber = false;
    bool m_bPlainText = false;
    bool m_bNamesOnly = false;
    int usedCount = 0;
    Entry m_Entries[kMaxEntries];
};

class THiddenObjectsListPic : public THiddenObjectsListInterface {
public:
    // Frames of one fade-in, and milliseconds per frame.
    static constexpr int kFadeFrames = 5;
    // One fade-in of 5 frames at 33 ms each lasts 165 ms.
    static constexpr uint32_t kFrameMs = 33;

    struct Entry {
        int count = 0;
        int found = 0;
        std::string widget;
        int leadingFrames = 0;
        // Registered name of the appear animation; empty until shown.
        std::string appearAnimation;
    };

    THiddenObjectsListPic();

    void AddItem(const std::string& widgetName, const std::string& displayName, int count);
    void AddObjectToFind(const std::string& name, int sortOrder, int count, bool hasDependency) override;
    void UpdateItem(const std::string& name, int found) override;
    void RefreshItems() override {}
    void ResetList() override;
    void SetSmallNumber(bool) override {}
    void SetPlainText(bool) override {}
    void SetSecondFlag(bool) override {}
    // Follows the visibility flag and not the map, so a list that holds entries but is not visible
    // still counts as empty.
    bool IsEmpty() override { return !bListVisible; }
    void UpdateList(THiddenObjectGame* scene) override;
    void SetHasDependency(const std::string&, bool) override {}
    void Save(TiXmlElement* parent) override;
    void Load(TiXmlElement* parent) override;

    void Clear();
    void GetItemPosition(const std::string& name, int& x, int& y);
    int GetRemainingAppearFrames() const;
    void StartAppear(const std::string& displayName, int leadingFrames, bool play);

    bool IsListVisible() const { return bListVisible; }
    const std::map<std::string, Entry>& GetEntries() const { return m_Entries; }

private:
    bool bListVisible = false;
    uint32_t AnimationEndTime;
    // A std::map keeps its keys sorted, so walking the entries goes in key order and not in the
    // order they were added.
    std::map<std::string, Entry> m_Entries;
};

class THiddenObjectsListDummy : public THiddenObjectsListInterface {
public:
    void AddObjectToFind(const std::string&, int, int, bool) override {}
    void UpdateItem(const std::string&, int) override {}
    void RefreshItems() override {}
    void ResetList() override {}
    void SetSmallNumber(bool) override {}
    void SetPlainText(bool) override {}
    void SetSecondFlag(bool) override {}
    bool IsEmpty() override { return true; }
    void UpdateList(THiddenObjectGame*) override {}
    void SetHasDependency(const std::string&, bool) override {}
    void Save(TiXmlElement*) override {}
    void Load(TiXmlElement*) override {}
};
