#pragma once

// A one-pixel wave across twice the widget's width, centred vertically in
// the widget (layout class "Sinus"): three sine-based shapes with amplitude,
// frequency and phase as properties, so animations can move it. Main thread.

#include <memory>
#include <string>

#include "engine/widgets/hxWidgetEx.h"

class hxSinus : public hxWidgetEx<Glim::Widget> {
public:
    explicit hxSinus(const hxWidgetCreateInfo& info);

    // The "Sinus" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;
    void DrawContent(Glim::Graphics& graphics) override;

    // The curve's y in widget pixels at u (0 to 2 across the strip): each
    // sine or cosine in double, rounded to float, the terms added in float.
    float Evaluate(float u) const;

    int m_iType = 0;
    float m_fAmp = 100.0f;
    float m_fFreq = 1.0f;   // cycles per widget width
    float m_fOffset = 0.0f; // radians
    uint32_t m_uColor = 0xFFFFFFFFu;  // AARRGGBB
    std::string m_sImage;             // stored only
    bool m_bAdditiveBlending = false; // stored only
};
