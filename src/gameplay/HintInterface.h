#pragma once

#include <string>

class THintMakerInterface;
class hxWidget;

// The hint and skip manager as the scenes see it. Points are in layout
// units; the layer arguments are accepted for the scenes' sake. Main thread.
class THintInterface {
public:
    virtual ~THintInterface() = default;
    // Borrowed; null clears it.
    virtual void SetHintMaker(THintMakerInterface* maker) = 0;
    virtual void InitHintWidgets() = 0;
    virtual void ShowHintText(const std::string& text) = 0;
    virtual void HintAtWidgetByName(const std::string& name) = 0;
    virtual void HintAtWidget(hxWidget* widget) = 0;
    virtual void HintAt(int x, int y, int layer) = 0;
    virtual void HintDragToWidgetByName(const std::string& name) = 0;
    virtual void HintDragToWidget(hxWidget* widget) = 0;
    virtual void HintDragTo(int x, int y, int layer) = 0;
    virtual void ShowNicelyEffectByName(const std::string& name) = 0;
    virtual void ShowNicelyEffectAtWidget(hxWidget* widget) = 0;
    virtual void ShowNicelyEffectAt(int x, int y, int layer) = 0;
    virtual void ShowFoundEffectAt(int x, int y, int layer) = 0;
    virtual void Update() = 0;
    virtual void RestartRecharge() = 0;
    virtual THintMakerInterface* GetHintMaker() const = 0;
};
