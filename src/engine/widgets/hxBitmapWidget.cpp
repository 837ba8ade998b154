// The bitmap widget's life, names, image refresh, frame list, mouse events
// and editor command. Drawing and hit testing are in hxBitmapDraw.cpp, the
// property table in hxBitmapProperties.cpp.

#include "engine/widgets/hxBitmapWidget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxBitmapRows.h"
#include "engine/images/hxImageCache.h"
#include "engine/core/hxRegisterCallback.h"
#include "graphics/surface/DDImage.h"
#include "platform/AsciiText.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"
#include "storage/TextConversion.h"

namespace {

// A range of the frame list gives at most this many values.
constexpr int kMaxRangeValues = 200;

// Without a layout manager the answer is false, so names set that early are taken as they are
// given.
bool LowSpec()
{
    return g_pLayoutManager != nullptr && g_pLayoutManager->m_bLowSpec;
}

} // namespace

// The base class keeps the row table by address, which is why Table() returns a static and not a
// temporary.
hxBitmapWidget::hxBitmapWidget(const hxWidgetCreateInfo& info)
    : hxWidgetEx<Glim::Widget>(info, &Table())
{
    m_iZOrder = 1;
    Resize(0, 0, 100, 100);
    m_bVisible = true;
    m_bMouseVisible = true;
}

// Factory form of the constructor. A null info gives a null widget, and the caller owns the
// result.
std::unique_ptr<hxWidget> hxBitmapWidget::Create(const hxWidgetCreateInfo* info)
{
    return info != nullptr ? std::make_unique<hxBitmapWidget>(*info) : nullptr;
}

// --- Names. ---

std::string hxBitmapWidget::GetImageName() const
{
    const int language = hxGetLanguage();
    if (!m_bLangDependent || language == 0)
        return m_sImage;
    const std::string suffix = "_L" + std::to_string(language);
    const std::string upper = Glim::StringToUpper(m_sImage);
    // For language 2 "intro.ogg" becomes "INTRO_L2.OGG": the number goes before the extension and
    // the whole name is upper-cased. Any other name is left in its own case with the suffix at the
    // end, so "button" gives "button_L2".
    if (upper.find(".OGG") != std::string::npos) {
        // A video with one file per language.
        return upper.substr(0, upper.size() - std::min<size_t>(4, upper.size())) + suffix + ".OGG";
    }
    return m_sImage + suffix;
}

// The test is case-sensitive and looks at the stored name. Its callers use it to put off loading a
// hidden video until it is shown.
bool hxBitmapWidget::ImageNameContainsOgg() const
{
    // A language variant never does: a video's is upper-cased, and any other
    // name has no ".ogg" to begin with.
    if (m_bLangDependent && hxGetLanguage() != 0)
        return false;
    return m_sImage.find(".ogg") != std::string::npos;
}

std::string hxBitmapWidget::GetHoverImageName() const
{
    const int language = hxGetLanguage();
    if (!m_bLangDependent || language == 0)
        return m_sHoverImage;
    return m_sHoverImage + "_L" + std::to_string(language);
}

// Stores a new image name, first swapping a video for its lighter variant on a low-spec machine.
// The editor keeps the name as typed, so the substitute does not end up in what is being edited.
void hxBitmapWidget::SetImage(int index, const char* text, int flags)
{
    const std::string given = text != nullptr ? text : "";
    std::string value = given;
    if (LowSpec() && !hxIsEditorMode()) {
        value = Platform::AsciiLowerCopy(given);
        if (value.find(".ogg") != std::string::npos || value.find(".ivf") != std::string::npos) {
            // "Intro.ogg" is looked up as "intro_lo.ivf". If the group files have no such entry,
            // the name goes back to exactly what was given, upper-case letters included.
            value = value.substr(0, value.size() - std::min<size_t>(4, value.size())) + "_lo.ivf";
            if (Glim::GroupFileStore::FindEntry(value) == -1)
                value = given;
        }
    }
    // The comparison comes after the substitution, so setting the same video again on a low-spec
    // machine also counts as no change and skips the refresh.
    if (value == m_sImage)
        return;
    m_sImage = hxAssignStringProperty(*this, index, value.c_str(), m_sImage, flags);
    if (hxIsEditorMode())
        RefreshImage(flags);
}

// --- Image refresh. ---

int hxBitmapWidget::CacheFrame() const
{
    // Anything below -1 is raised to -1, so a frame index of -3 asks the cache for -1.
    return std::max(-1, hxFloatToInt(m_fTileAnimFrameIndex));
}

// Fetches the image into the cache and, when bit 8 of the flags is set, fits the widget's size to
// one frame of it. The sign of the frame count and of the frames per row selects the layout.
void hxBitmapWidget::RefreshImage(int flags)
{
    if (g_pImageCache == nullptr)
        return;
    const std::string name = GetImageName();
    if (!hxIsEditorMode() && !m_bVisible && ImageNameContainsOgg())
        return;
    Glim::DDImage* image = g_pImageCache->GetImage(name, CacheFrame(), nullptr);
    // The fetch above happens whatever the flags say. Without bit 8 the function ends here and the
    // size stays as it was.
    if (image == nullptr || (flags & 8) == 0)
        return;

    const int imageWidth = image->mWidth;
    const int imageHeight = image->mHeight;
    const int count = m_iTileAnimFramesCount;
    const int perRow = m_iTileAnimFramesLineCount;
    int width = imageWidth;
    int height = imageHeight;
    if (count >= 1 && perRow <= 0) {
        // All frames stand in a single row: 8 frames in an image 640 wide are 80 wide each and
        // keep the full height.
        width = imageWidth / count;
    } else if (count >= 1) {
        // Rounds up so that a partly filled last row counts: 10 frames at 4 per row give (10 + 3)
        // / 4 = 3 rows. The sum is done in 64 bits so that large settings cannot overflow it.
        const int rows = static_cast<int>((int64_t{count} + perRow - 1) / perRow);
        width = imageWidth / perRow;
        height = imageHeight / rows;
    } else if (perRow <= 0) {
        // Frames turned a quarter turn.
        width = imageHeight;
        // A negative count is the number of turned frames: -4 with an image of 400 by 50 gives a
        // widget 50 wide and 100 high. The lower limit of 1 keeps a count of 0 from dividing by
        // zero.
        height = static_cast<int>(imageWidth / std::max<int64_t>(1, -int64_t{count}));
    }
    // A count of 0 or less with frames per row has no row count: one plain
    // frame, the whole image. Colour left and alpha right halves the width
    // of the frames that are not turned.
    if (m_ChromaKey.m_bAlphaAtRight && (count >= 1 || perRow > 0))
        width /= 2;

    // The computed size goes through the property parser as text, under the Width and Height rows,
    // just as a typed value would. The width is stored before the height is parsed.
    const int newWidth = hxParseIntProperty(*this, hxBitmapRow::kWidth, hxFormatInt(width).c_str(), m_iWidth, flags);
    m_iWidth = newWidth;
    const int newHeight =
        hxParseIntProperty(*this, hxBitmapRow::kHeight, hxFormatInt(height).c_str(), m_iHeight, flags);
    m_iHeight = newHeight;
}

void hxBitmapWidget::FetchUntilComplete(hxVideoKeyParams* keyParams)
{
    if (g_pImageCache == nullptr)
        return;
    const std::string name = GetImageName();
    const int frame = CacheFrame();
    // A video that never delivers the frame (none decodable, and keyed, so
    // every request counts as incomplete) would raise the count forever.
    const int maxFetches = std::max(0, frame) / 10 + 2;
    for (int fetch = 0; fetch < maxFetches; ++fetch) {
        // The cache reports an unfinished image only by raising this counter. If it is the same
        // after the request, the image was complete and the loop can stop.
        const int before = g_pImageCache->GetIncompleteRequestCount();
        g_pImageCache->GetImage(name, frame, keyParams);
        if (g_pImageCache->GetIncompleteRequestCount() == before)
            break;
    }
}

void hxBitmapWidget::RefreshTexture()
{
    // A fully transparent widget shows nothing, so the fetches are saved.
    if (m_Color.mAlpha == 0)
        return;
    FetchUntilComplete(m_ChromaKey.m_iKeyA != 0 ? &m_ChromaKey : nullptr);
    MarkDirty();
}

void hxBitmapWidget::RefreshVideoTexture()
{
    if (m_Color.mAlpha == 0 || !m_bVisible)
        return;
    // The name is upper-cased first, so any spelling of the extension matches, and so do the
    // language variants that GetImageName builds.
    if (Glim::StringToUpper(GetImageName()).find(".OGG") == std::string::npos)
        return;
    // Unlike RefreshTexture, this also passes the key parameters when only the alpha-at-right
    // layout is on, since that flag travels in the same structure.
    FetchUntilComplete(m_ChromaKey.m_iKeyA != 0 || m_ChromaKey.m_bAlphaAtRight ? &m_ChromaKey : nullptr);
    MarkDirty();
}

void hxBitmapWidget::Update()
{
    hxWidgetEx<Glim::Widget>::Update();
    if (!m_bVisible)
        return;
    // A pending frame is kept while the widget is hidden, because the return above comes before
    // the flag is cleared, and is served by the first visible update. Motion blur above 0.01 asks
    // for a redraw on every visible update.
    if (m_bFramePending || m_fMotionBlur > 0.01f) {
        m_bFramePending = false;
        MarkDirty();
    }
}

// --- Frame list. ---

void hxBitmapWidget::ParseFrameList()
{
    // Turns text such as "1-3,7" into 1, 2, 3, 7. A number after a minus sign extends the last
    // value into a range; after a comma it is added alone. Empty text leaves an empty list.
    m_FrameList.clear();
    const std::string& text = m_sTileAnimFramesList;
    size_t position = 0;
    bool afterMinus = false;
    while (position < text.size()) {
        const int value = hxParseDecimal(text.c_str() + position);
        if (afterMinus && !m_FrameList.empty()) {
            const int64_t first = m_FrameList.back();
            // The start is already in the list, so it is taken out before the loop writes it
            // again. This lets ranges chain: "1-3-1" gives 1, 2, 3, 2, 1.
            m_FrameList.pop_back();
            const int64_t step = value >= first ? 1 : -1;
            int64_t current = first;
            // The end value is included. A longer range is cut short without a message: "0-500"
            // stops at 199.
            for (int n = 0; n < kMaxRangeValues; ++n) {
                m_FrameList.push_back(static_cast<int>(current));
                if (current == value)
                    break;
                current += step;
            }
        } else {
            m_FrameList.push_back(value);
        }
        while (position < text.size() && text[position] != ',' && text[position] != '-')
            ++position;
        if (position >= text.size())
            break;
        afterMinus = text[position] == '-';
        ++position;
    }
}

// --- Mouse events. ---

void hxBitmapWidget::OnClick(int x, int y, int button, int /*clickCount*/)
{
    // Only button 0 clicks, and an empty name returns before the trace line is written.
    if (button != 0 || m_sOnClickCallback.empty())
        return;
    Glim::DebugPrintf("hxRegisterCallback::Run( %s )\n", m_sOnClickCallback.c_str());
    // The event lives on the stack, so a callback may use the pointer only until it returns.
    hxWidgetEvent event{.sender = this, .x = x, .y = y, .button = 0};
    hxRegisterCallback::Run(m_sOnClickCallback, &event);
}

void hxBitmapWidget::OnMouseUp(int x, int y, int button, int clickCount)
{
    hxWidgetEvent event{.sender = this, .x = x, .y = y, .button = button, .clickCount = clickCount};
    hxRegisterCallback::Run(m_sOnMouseUpCallback, &event);
}

void hxBitmapWidget::OnMouseDrag(int x, int y)
{
    hxWidgetEvent event{.sender = this, .x = x, .y = y};
    hxRegisterCallback::Run(m_sOnMouseDragCallback, &event);
}

void hxBitmapWidget::OnMouseMove(int x, int y)
{
    hxWidgetEvent event{.sender = this, .x = x, .y = y};
    hxRegisterCallback::Run(m_sOnMouseMoveCallback, &event);
}

void hxBitmapWidget::OnMouseEnter()
{
    if (!m_sHoverImage.empty())
        MarkDirty();
    hxWidgetEvent event{.sender = this};
    hxRegisterCallback::Run(m_sOnMouseEnterCallback, &event);
    // The script callback has run by now, so a hover animation name or frame range that it changes
    // already applies to this start.
    if (m_sHoverAnimation.empty() || g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* hover = g_pAnimationManager->GetAnimation(m_sHoverAnimation.c_str()))
        hover->PlayRange(m_iHoverAnimationStartFrame, m_iHoverAnimationEndFrame, true, nullptr);
}

void hxBitmapWidget::OnMouseLeave()
{
    if (!m_sHoverImage.empty())
        MarkDirty();
    hxWidgetEvent event{.sender = this};
    hxRegisterCallback::Run(m_sOnMouseLeaveCallback, &event);
    if (m_sHoverAnimation.empty() || g_pAnimationManager == nullptr)
        return;
    if (hxAnimationContainer* hover = g_pAnimationManager->GetAnimation(m_sHoverAnimation.c_str())) {
        // Stopped first and then put on its start frame, so the animation rests where the next
        // OnMouseEnter begins.
        hover->Stop();
        hover->SetFrame(m_iHoverAnimationStartFrame, 0, true);
    }
}

bool hxBitmapWidget::IsClickable()
{
    // A name the game has no callback for runs nothing: a press on it
    // would be lost.
    return hxRegisterCallback::IsRegistered(m_sOnClickCallback);
}

// --- Editor. ---

int hxBitmapWidget::HandleEditorCommand(hxEditorMessage* message, int flags, const char* name)
{
    // The message code tells which structure lies behind the pointer, so the cast is valid only
    // after this test. The base class still gets the message afterwards and supplies the result.
    if (message != nullptr && message->code == hxMsg_DragDistortion) {
        const auto* drag = static_cast<const hxMsgDragDistortion*>(message);
        DragDistortionCorner(drag->x, drag->y);
    }
    return hxWidgetEx<Glim::Widget>::HandleEditorCommand(message, flags, name);
}

void hxBitmapWidget::DragDistortionCorner(int parentX, int parentY)
{
    // The mouse comes in the parent's coordinates; taking off the widget's position makes it
    // comparable with the corners.
    const float x = static_cast<float>(parentX) - m_fX;
    const float y = static_cast<float>(parentY) - m_fY;
    const std::array<hxPointF, 4> corners = GetDistortionCorners();
    int nearest = 0;
    float nearestDistance = 0;
    for (int i = 0; i < 4; ++i) {
        const float dx = x - corners[static_cast<size_t>(i)].x;
        const float dy = y - corners[static_cast<size_t>(i)].y;
        const float distance = dx * dx + dy * dy;
        // The first corner seeds the search. On a tie the lower corner number stays.
        if (i == 0 || distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    // The distances are squared, so 900 means the mouse must be less than 30 units from the
    // corner. Written as a negation, the test also rejects a distance that is not a number.
    if (!(nearestDistance < 900.0f))
        return;
    // At least 1, so a widget without size does not divide by zero below.
    const float w = static_cast<float>(std::max(1, m_iWidth));
    const float h = static_cast<float>(std::max(1, m_iHeight));
    // The corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3
    // bottom left.
    const bool right = nearest == 1 || nearest == 2;
    const bool bottom = nearest == 2 || nearest == 3;
    // A distortion is the inward shift from the corner's own edge as a fraction of the size: a
    // right corner dragged to x = 150 in a width of 200 gives 0.25. Dragging outside the widget
    // gives 0.
    const float valueX = std::clamp(right ? (w - x) / w : x / w, 0.0f, 1.0f);
    const float valueY = std::clamp(bottom ? (h - y) / h : y / h, 0.0f, 1.0f);
    // Each corner has an x row followed by a y row: corner 2 gives 37 + 4 = 41, which is
    // Distortion3x, and 42 is its y.
    const int row = hxBitmapRow::kDistortion1x + nearest * 2;
    SetFloatAt(row, valueX, 0);
    SetFloatAt(row + 1, valueY, 0);
}
