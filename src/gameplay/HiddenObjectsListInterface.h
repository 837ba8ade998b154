#pragma once

// A hidden-object list (text or pictures) as the searches see it. Main thread.
class THiddenObjectsListInterface {
public:
    virtual ~THiddenObjectsListInterface() = default;
    // True while no search shows in this list.
    virtual bool IsEmpty() = 0;
};
