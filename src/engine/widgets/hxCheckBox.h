#pragma once

// The stock check box in layouts (layout class "CheckBox"): a picture for
// each state, tinted by Color times AnimColor. It is its own stock check
// box's listener and ignores every toggle, so a toggle shows only through
// "IsChecked". Any mouse button flips the state; no named callback runs.
// Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/widgets/hxWidgetEx.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/Listeners.h"

class hxCheckBox : public hxWidgetEx<Glim::Checkbox>, public Glim::CheckboxListener {
public:
    explicit hxCheckBox(const hxWidgetCreateInfo& info);
    ~hxCheckBox() override;

    // The "CheckBox" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;

    // Fetches both pictures again on every draw. A tint with alpha 0 draws
    // nothing at all, not even the editor's marks.
    void Draw(Glim::Graphics& graphics) override;

    // Packed AARRGGBB.
    uint32_t m_uColor = 0xFFFFFFFFu;
    uint32_t m_uAnimColor = 0xFFFFFFFFu;
    std::string m_sCheckedImage;
    std::string m_sUnCheckedImage;
    std::string m_sOnClickCallback;
};
