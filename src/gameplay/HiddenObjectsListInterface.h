#pragma once

#include <string>

class THiddenObjectGame;
class TiXmlElement;

// A hidden-object list (text or pictures) as the searches see it. Names are
// display names; a list keeps no pointer to a scene or a widget between
// calls. Main thread.
class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    virtual void AddObjectToFind(const std::string& name, int sortOrder, int count, bool hasDependency) = 0;
    virtual void UpdateItem(const std::string& name, int found) = 0;
    virtual void RefreshItems() = 0;
    virtual void ResetList() = 0;
    virtual void SetSmallNumber(bool flag) = 0;
    virtual void SetPlainText(bool flag) = 0;
    virtual void SetSecondFlag(bool flag) = 0;
    // True while no search shows in this list.
    virtual bool IsEmpty() = 0;
    // `scene` may be null: every count then reads 0.
    virtual void UpdateList(THiddenObjectGame* scene) = 0;
    virtual void SetHasDependency(const std::string& name, bool flag) = 0;
    virtual void Save(TiXmlElement* parent) = 0;
    // Saves are untrusted: a missing element leaves the list empty.
    virtual void Load(TiXmlElement* parent) = 0;
};
