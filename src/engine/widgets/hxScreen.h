#pragma once

// The root widget of every layout (class "Screen", and in layout files the
// widget named "Screen"): it covers the whole application window, paints the
// background colour under everything, can lay a translucent colour over the
// finished frame, and holds the screen-wide view data: the zoom of layer 0
// about a point, per-layer offsets and the widths of the parallax layers.
// Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/widgets/hxWidgetEx.h"

class hxScreen : public hxWidgetEx<Glim::Widget> {
public:
    static constexpr int kLayerWidthRows = 10;  // "Layer0Width" .. "Layer9Width"
    static constexpr int kOffsetRows = 14;      // "Layer0OffsetX" .. "Layer13OffsetY"

    explicit hxScreen(const hxWidgetCreateInfo& info);

    // The "Screen" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;

    // The Screen sits on no layer and never moves.
    float GetLayerOffsetX() override { return 0.0f; }
    float GetLayerOffsetY() override { return 0.0f; }
    void SetLeft(float left) override;
    void SetTop(float top) override;
    void ApplyPosition() override;

    // In editor mode drawn again after every update (the editor's marks
    // flash and follow the mouse); otherwise only where something changed.
    void Update() override;
    int ReportIfInRect(const hxEditorMessage* message) override;
    // The Screen keeps the application's size whatever is asked.
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void DrawContent(Glim::Graphics& graphics) override;
    void DrawOverlayContent(Glim::Graphics& graphics) override;

    // Packed AARRGGBB.
    uint32_t m_uColor = 0xFF000000u;
    uint32_t m_uOverlayColor = 0;
    std::array<int, 14> m_aLayerWidth{};
    float m_fScalePointX = 0;
    float m_fScalePointY = 0;
    float m_fScale = 1.0f;
    // Layers 14 and 15 have no property and stay 0.
    std::array<float, 16> m_aLayerOffsetX{};
    std::array<float, 16> m_aLayerOffsetY{};

private:
    void FillApplicationSize();
};

// The screen transform the game's application object answers with: from the
// widget "Screen" the zoom centre (ScalePointX plus the screen margin,
// ScalePointY), the zoom ("Scale"; below 0.01 reads as 1) and both blocks of
// 16 layer offsets; without an hxScreen named "Screen" the plain answer
// (0, 0, scale 1, offsets 0). Any pointer may be null.
void hxGetScreenTransform(float* x, float* y, float* scale, float* offsetsX, float* offsetsY);
