#pragma once

class THintMakerInterface;

// The hint and skip manager as the scene base sees it. Main
// thread.
class THintInterface {
public:
    virtual ~THintInterface() = default;
    virtual void Update() = 0;
    // Borrowed; null clears it.
    virtual void SetHintMaker(THintMakerInterface* maker) = 0;
    virtual THintMakerInterface* GetHintMaker() const = 0;
    // The found effect centred on (x, y), layout coordinates.
    virtual void ShowFoundEffectAt(int, int, int) {}
};
