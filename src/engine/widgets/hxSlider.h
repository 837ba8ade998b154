#pragma once

// The stock slider in layouts (layout class "Slider"): a track picture, a
// thumb picture and a second thumb picture while the mouse is over the
// slider. It is its own stock slider's listener and ignores every report;
// the value (0 to 1) lives in the stock slider only and no property reaches
// it. A click runs no named callback.
//
// The pictures are chosen after the stock slider drew, so a choice shows
// from the next frame on. The image cache may drop or reload a picture
// between frames (Trim, hot reload), so the stock slider's picture pointers
// are fetched again by the chosen names before it draws or handles the
// mouse; it never keeps a pointer across frames. Main thread.

#include <memory>
#include <string>

#include "engine/widgets/hxWidgetEx.h"
#include "framework/widgets/Listeners.h"
#include "framework/widgets/Slider.h"

class hxSlider : public hxWidgetEx<Glim::Slider>, public Glim::SliderListener {
public:
    explicit hxSlider(const hxWidgetCreateInfo& info);
    ~hxSlider() override;

    // The "Slider" factory.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info);
    static const hxPropertyTable& Table();

    void GetPropertyAt(int index, std::string& text) override;
    void SetPropertyAt(int index, const char* text, int flags) override;

    void Draw(Glim::Graphics& graphics) override;
    // Chooses the pictures the next frame shows.
    void DrawContent(Glim::Graphics& graphics) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    // The manager hands presses and releases in as click codes. The stock
    // slider would take a press straight to its thumb; here it goes through
    // the adapter's MouseDown first, as every control's press does.
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    std::string m_sTrackImage;
    std::string m_sThumbImage;
    std::string m_sThumbOverImage;
    std::string m_sOnClickCallback;

private:
    // The stock slider's pictures from the names chosen last.
    void FetchChosenImages();

    std::string m_sChosenTrack;
    std::string m_sChosenThumb;
    // A press is on its way through the adapter's MouseDown.
    bool m_bInAdapterPress = false;
};
