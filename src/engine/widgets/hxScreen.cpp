/*
 * Holds the background of a layout together with the settings that apply to the scene as a whole:
 * layer widths, a zoom about a point and an offset per layer. The widget is tied to the origin and
 * to the application's size, so the position and size setters discard their arguments. Drawing
 * fills the area with the base colour and queues a second fill for later if the overlay colour is
 * visible. The zoom and the offsets are only stored here; hxGetScreenTransform hands them out,
 * read from the layout manager's current screen widget at each call.
 */
#include "engine/widgets/hxScreen.h"

#include <algorithm>

#include "framework/widgets/WidgetManager.h"

namespace {

// Row numbers of kScreenProperties. The layer rows are found by arithmetic, not by name, so their
// order in the table is fixed: ten widths from row 2, then X and Y alternating from row 15 up to
// row 42.
enum ScreenRow : int {
    kColor = 0,
    kOverlayColor = 1,
    kLayer0Width = 2,   // to kLayer0Width + 9
    kScalePointX = 12,
    kScalePointY = 13,
    kScale = 14,
    kLayer0OffsetX = 15,  // X at 15 + 2n, Y at 16 + 2n for n = 0..13
    kRowCount = 43,
};

const hxPropertyDesc kScreenProperties[] = {
    {"Color", hxPropertyType_Color},
    {"OverlayColor", hxPropertyType_Color},
    {"Layer0Width", hxPropertyType_Float}, {"Layer1Width", hxPropertyType_Float},
    {"Layer2Width", hxPropertyType_Float}, {"Layer3Width", hxPropertyType_Float},
    {"Layer4Width", hxPropertyType_Float}, {"Layer5Width", hxPropertyType_Float},
    {"Layer6Width", hxPropertyType_Float}, {"Layer7Width", hxPropertyType_Float},
    {"Layer8Width", hxPropertyType_Float}, {"Layer9Width", hxPropertyType_Float},
    {"ScalePointX", hxPropertyType_Float},
    {"ScalePointY", hxPropertyType_Float},
    {"Scale", hxPropertyType_Float},
    {"Layer0OffsetX", hxPropertyType_Float},  {"Layer0OffsetY", hxPropertyType_Float},
    {"Layer1OffsetX", hxPropertyType_Float},  {"Layer1OffsetY", hxPropertyType_Float},
    {"Layer2OffsetX", hxPropertyType_Float},  {"Layer2OffsetY", hxPropertyType_Float},
    {"Layer3OffsetX", hxPropertyType_Float},  {"Layer3OffsetY", hxPropertyType_Float},
    {"Layer4OffsetX", hxPropertyType_Float},  {"Layer4OffsetY", hxPropertyType_Float},
    {"Layer5OffsetX", hxPropertyType_Float},  {"Layer5OffsetY", hxPropertyType_Float},
    {"Layer6OffsetX", hxPropertyType_Float},  {"Layer6OffsetY", hxPropertyType_Float},
    {"Layer7OffsetX", hxPropertyType_Float},  {"Layer7OffsetY", hxPropertyType_Float},
    {"Layer8OffsetX", hxPropertyType_Float},  {"Layer8OffsetY", hxPropertyType_Float},
    {"Layer9OffsetX", hxPropertyType_Float},  {"Layer9OffsetY", hxPropertyType_Float},
    {"Layer10OffsetX", hxPropertyType_Float}, {"Layer10OffsetY", hxPropertyType_Float},
    {"Layer11OffsetX", hxPropertyType_Float}, {"Layer11OffsetY", hxPropertyType_Float},
    {"Layer12OffsetX", hxPropertyType_Float}, {"Layer12OffsetY", hxPropertyType_Float},
    {"Layer13OffsetX", hxPropertyType_Float}, {"Layer13OffsetY", hxPropertyType_Float},
    {nullptr, 0},
};
// The extra entry is the null terminator. The check covers the number of rows, not their order.
static_assert(sizeof(kScreenProperties) / sizeof(kScreenProperties[0]) == kRowCount + 1);

// Null while there is no layout manager, so callers have to test the result.
Glim::GlimAppBase* App()
{
    return g_pLayoutManager != nullptr ? g_pLayoutManager->GetApp() : nullptr;
}

} // namespace

const hxPropertyTable& hxScreen::Table()
{
    static const hxPropertyTable table(kScreenProperties);
    return table;
}

hxScreen::hxScreen(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Widget>(info, &Table())
{
    // The size comes from the application, not from the creation data.
    FillApplicationSize();
}

std::unique_ptr<hxWidget> hxScreen::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxScreen>(*info) : nullptr;
}

void hxScreen::FillApplicationSize()
{
    Glim::GlimAppBase* app = App();
    // Without an application the size is 0 x 0. It is read afresh at each call, so a later
    // "SetWidth" or "SetHeight" picks up a changed application size.
    Resize(0, 0, app != nullptr ? app->m_iWidth : 0, app != nullptr ? app->m_iHeight : 0);
}

// An index outside the table leaves the text as it was. Unlike the rope, the screen has no
// fallback to the common properties.
void hxScreen::GetPropertyAt(int index, std::string& text)
{
    if (index == kColor) {
        text = hxFormatColor(m_uColor);
    } else if (index == kOverlayColor) {
        text = hxFormatColor(m_uOverlayColor);
    } else if (index >= kLayer0Width && index < kLayer0Width + kLayerWidthRows) {
        // Widths are held and written as integers, although the table lists these rows as floats.
        text = hxFormatInt(m_aLayerWidth[static_cast<size_t>(index - kLayer0Width)]);
    } else if (index == kScalePointX) {
        text = hxFormatFloat(m_fScalePointX);
    } else if (index == kScalePointY) {
        text = hxFormatFloat(m_fScalePointY);
    } else if (index == kScale) {
        text = hxFormatFloat(m_fScale);
    } else if (index >= kLayer0OffsetX && index < kRowCount) {
        // Two rows belong to each layer: index 20 is 5 past the first, so it is layer 2, and the
        // odd remainder selects Y.
        const size_t layer = static_cast<size_t>((index - kLayer0OffsetX) / 2);
        text = hxFormatFloat((index - kLayer0OffsetX) % 2 == 0 ? m_aLayerOffsetX[layer] : m_aLayerOffsetY[layer]);
    }
}

void hxScreen::SetPropertyAt(int index, const char* text, int flags)
{
    if (index == kColor) {
        m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags);
    } else if (index == kOverlayColor) {
        m_uOverlayColor = hxParseColorProperty(*this, index, text, m_uOverlayColor, flags);
    } else if (index >= kLayer0Width && index < kLayer0Width + kLayerWidthRows) {
        int& width = m_aLayerWidth[static_cast<size_t>(index - kLayer0Width)];
        width = hxParseIntProperty(*this, index, text, width, flags);
        // The new width must be stored before this call, which applies the positions of the
        // widgets again so that those depending on the layer width follow at once.
        if (g_pLayoutManager != nullptr)
            g_pLayoutManager->ApplyAllPositions();
    } else if (index == kScalePointX) {
        m_fScalePointX = hxParseFloatProperty(*this, index, text, m_fScalePointX, flags);
    } else if (index == kScalePointY) {
        m_fScalePointY = hxParseFloatProperty(*this, index, text, m_fScalePointY, flags);
    } else if (index == kScale) {
        // Stored as parsed, even when it is zero or negative; the lower limit is applied where the
        // scale is handed out, in hxGetScreenTransform.
        m_fScale = hxParseFloatProperty(*this, index, text, m_fScale, flags);
    } else if (index >= kLayer0OffsetX && index < kRowCount) {
        const size_t layer = static_cast<size_t>((index - kLayer0OffsetX) / 2);
        float& offset = (index - kLayer0OffsetX) % 2 == 0 ? m_aLayerOffsetX[layer] : m_aLayerOffsetY[layer];
        offset = hxParseFloatProperty(*this, index, text, offset, flags);
    }
}

// The argument is ignored here and in SetTop: the background has to start at the origin to cover
// the application area.
void hxScreen::SetLeft(float /*left*/)
{
    m_fLeft = 0;
}

void hxScreen::SetTop(float /*top*/)
{
    m_fTop = 0;
}

void hxScreen::ApplyPosition()
{
    // Moves to the origin without regard to any layer offset or scroll.
    Move(0, 0);
}

void hxScreen::Update()
{
    hxWidgetEx<Glim::Widget>::Update();
    // In the editor the screen is drawn again after each update; outside it, this override
    // requests nothing itself.
    if (hxIsEditorMode())
        MarkDirty();
}

int hxScreen::ReportIfInRect(const hxEditorMessage* /*message*/)
{
    // The message is not looked at: the result is 0 for any rectangle.
    return 0;
}

void hxScreen::SetWidth(int /*width*/)
{
    FillApplicationSize();
}

void hxScreen::SetHeight(int /*height*/)
{
    FillApplicationSize();
}

void hxScreen::DrawContent(Glim::Graphics& graphics)
{
    graphics.mColor = Glim::Color::FromArgb(m_uColor);
    graphics.mDrawMode = 0;
    graphics.FillRect(0, 0, m_iWidth, m_iHeight);
    // The top byte is the alpha. At zero the overlay would be invisible, so the extra pass is not
    // queued.
    if ((m_uOverlayColor >> 24) != 0)
        QueueOverlay(254);
}

void hxScreen::DrawOverlayContent(Glim::Graphics& graphics)
{
    // Colour and mode are set again because this fill runs apart from DrawContent, and other
    // drawing may have changed them in between.
    graphics.mColor = Glim::Color::FromArgb(m_uOverlayColor);
    graphics.mDrawMode = 0;
    graphics.FillRect(0, 0, m_iWidth, m_iHeight);
}

// Each output pointer may be null and is then skipped. Without a screen widget the result is
// neutral: centre 0, scale 1 and no offsets. The offset arrays need room for 16 floats.
void hxGetScreenTransform(float* x, float* y, float* scale, float* offsetsX, float* offsetsY)
{
    hxScreen* screen = nullptr;
    if (g_pLayoutManager != nullptr)
        screen = g_pLayoutManager->GetScreenWidget();
    if (x != nullptr)
        *x = screen != nullptr ? screen->m_fScalePointX + static_cast<float>(hxScreenMarginX()) : 0.0f;
    if (y != nullptr)
        *y = screen != nullptr ? screen->m_fScalePointY : 0.0f;
    // A scale below 0.01, including zero, negative values and NaN, is replaced by 1, so a "Scale"
    // of 0 shows the scene at normal size while 0.5 passes unchanged.
    if (scale != nullptr)
        *scale = screen != nullptr && screen->m_fScale >= 0.01f ? screen->m_fScale : 1.0f;
    if (offsetsX != nullptr) {
        if (screen != nullptr)
            std::copy(screen->m_aLayerOffsetX.begin(), screen->m_aLayerOffsetX.end(), offsetsX);
        else
            std::fill(offsetsX, offsetsX + 16, 0.0f);
    }
    if (offsetsY != nullptr) {
        if (screen != nullptr)
            std::copy(screen->m_aLayerOffsetY.begin(), screen->m_aLayerOffsetY.end(), offsetsY);
        else
            std::fill(offsetsY, offsetsY + 16, 0.0f);
    }
}
