/*
 * Adapts the stock slider to layouts by feeding it pictures by name and routing its mouse input.
 * DrawContent compares the mouse position with the layout box and stores the chosen picture names;
 * FetchChosenImages turns those names into pointers at the start of each drawing and mouse entry
 * point. A press takes a longer way than the other events: it passes through the adapter's
 * MouseDown and comes back into MouseDownCode, and m_bInAdapterPress tells the two visits apart.
 */
#include "engine/widgets/hxSlider.h"

#include "engine/images/hxImageCache.h"
#include "graphics/surface/DDImage.h"

namespace {

// Row numbers in kSliderProperties, in the same order; the assertion below compares only the
// number of rows.
enum SliderRow : int {
    kTop, kLeft, kWidth, kHeight, kZOrder, kOnClickCallback, kVisible, kTrackImage, kThumbImage, kLayer,
    kThumbOverImage, kRowCount,
};

const hxPropertyDesc kSliderProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"OnClickCallback", hxPropertyType_String},
    {"Visible", hxPropertyType_Integer},
    {"TrackImage", hxPropertyType_String},
    {"ThumbImage", hxPropertyType_String},
    {"Layer", hxPropertyType_Integer},
    {"ThumbOverImage", hxPropertyType_String},
    {nullptr, 0},
};
static_assert(sizeof(kSliderProperties) / sizeof(kSliderProperties[0]) == kRowCount + 1);

} // namespace

const hxPropertyTable& hxSlider::Table()
{
    static const hxPropertyTable table(kSliderProperties);
    return table;
}

hxSlider::hxSlider(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Slider>(info, &Table(), nullptr)
{
    // Set here rather than in the initialiser: the listener part is built
    // only now.
    m_pListener = this;
    m_iZOrder = 1;
}

hxSlider::~hxSlider()
{
    // The listener base is destroyed before the slider base, so the slider must not keep a pointer
    // to it while its own destructor runs.
    m_pListener = nullptr;
}

std::unique_ptr<hxWidget> hxSlider::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxSlider>(*info) : nullptr;
}

void hxSlider::GetPropertyAt(int index, std::string& text)
{
    if (GetCommonProperty(index, text))
        return;
    switch (index) {
    case kOnClickCallback: text = m_sOnClickCallback; break;
    case kTrackImage: text = m_sTrackImage; break;
    case kThumbImage: text = m_sThumbImage; break;
    case kThumbOverImage: text = m_sThumbOverImage; break;
    default: break;
    }
}

void hxSlider::SetPropertyAt(int index, const char* text, int flags)
{
    if (text == nullptr)
        text = "";
    // The common rows are handled first and end the call; only the slider's own rows reach the
    // switch.
    if (SetCommonProperty(index, text, flags))
        return;
    // Stores the name only. The picture follows when DrawContent next copies the name into the
    // chosen ones.
    auto setString = [&](std::string& field) { field = hxAssignStringProperty(*this, index, text, field, flags); };
    switch (index) {
    case kOnClickCallback: setString(m_sOnClickCallback); break;
    case kTrackImage: setString(m_sTrackImage); break;
    case kThumbImage: setString(m_sThumbImage); break;
    case kThumbOverImage: setString(m_sThumbOverImage); break;
    default: break;
    }
}

void hxSlider::FetchChosenImages()
{
    m_pTrackImage = hxCachedImage(m_sChosenTrack);
    m_pThumbImage = hxCachedImage(m_sChosenThumb);
}

void hxSlider::Draw(Glim::Graphics& graphics)
{
    // Must come before the base draw, which uses the two picture pointers.
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::Draw(graphics);
}

void hxSlider::DrawContent(Glim::Graphics& /*graphics*/)
{
    // Layout position without the layer offset, bounds included.
    const float mouseX = static_cast<float>(hxMouseX());
    const float mouseY = static_cast<float>(hxMouseY());
    // Without a ThumbOverImage the slider never counts as hovered here. Left 10 and width 100
    // cover mouse positions 10 to 110.
    const bool over = !m_sThumbOverImage.empty() && m_fLeft <= mouseX &&
                      mouseX <= m_fLeft + static_cast<float>(m_iWidth) && m_fTop <= mouseY &&
                      mouseY <= m_fTop + static_cast<float>(m_iHeight);
    const std::string& thumb = over ? m_sThumbOverImage : m_sThumbImage;
    // The pictures are chosen here and drawn by the next draw: one that
    // changes asks for that draw.
    const bool changed = m_sChosenTrack != m_sTrackImage || m_sChosenThumb != thumb;
    // The names are overwritten only after the comparison above; the other way round, changed
    // would always be false and no further draw would be requested.
    m_sChosenTrack = m_sTrackImage;
    m_sChosenThumb = thumb;
    FetchChosenImages();
    if (changed)
        MarkDirty();
}

void hxSlider::MouseEnter()
{
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::MouseEnter();
}

void hxSlider::MouseLeave()
{
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::MouseLeave();
}

void hxSlider::MouseMove(int x, int y)
{
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::MouseMove(x, y);
}

void hxSlider::MouseDownCode(int x, int y, int clickCode)
{
    FetchChosenImages();
    // Inside the adapter's press: the stock slider's button form calls back
    // in here for its own press handling.
    if (m_bInAdapterPress) {
        // Second visit of the same press, so it goes to the stock code. Calling MouseDown again
        // from here would loop without end.
        hxWidgetEx<Glim::Slider>::MouseDownCode(x, y, clickCode);
        return;
    }
    // From the manager: through the adapter's button form (trace, editor
    // message or click hook), which hands the press on to the stock slider.
    MouseDown(x, y, Glim::ClickCodeButton(clickCode), Glim::ClickCodeCount(clickCode));
}

void hxSlider::MouseUpCode(int x, int y, int clickCode)
{
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::MouseUpCode(x, y, clickCode);
}

void hxSlider::MouseDown(int x, int y, int button, int clickCount)
{
    FetchChosenImages();
    // Only the outermost call clears the flag, so a nested MouseDown cannot end the press early
    // for the call around it.
    const bool outer = !m_bInAdapterPress;
    m_bInAdapterPress = true;
    hxWidgetEx<Glim::Slider>::MouseDown(x, y, button, clickCount);
    if (outer)
        m_bInAdapterPress = false;
}

void hxSlider::MouseUp(int x, int y, int button, int clickCount)
{
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::MouseUp(x, y, button, clickCount);
}

void hxSlider::MouseDrag(int x, int y)
{
    FetchChosenImages();
    hxWidgetEx<Glim::Slider>::MouseDrag(x, y);
}
