// The two flights into the bar, built in code as key-frame animations: an
// object taken in a scene (FlyItemIn) and an item the pointer gives back
// (ReturnItemFromCursor).

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxWidget.h"
#include "gameplay/Inventory.h"
#include "gameplay/InventoryLocal.h"

using namespace InventoryLocal;

namespace {

// Builds flights into the bar as key frames on the item's own bar widget, which FlyItemIn dresses
// in the scene picture until it lands. Both flights work out a slot position, derive the frame
// count from the distance, sample a curved path with ArcControls and Bezier, and end with a short
// dip in scale. Each is recorded in its own list before it plays, and the finish handler finds it
// there by container, drops the entry and unloads the animation. FlyItemIn needs the item to be in
// the inventory already, as the slot is counted from the list.
constexpr int kInt = 1;    // property type integer
constexpr int kFloat = 3;  // property type float
constexpr int kLinear = 1;
// The frame up to which a flying picture keeps the turn it had in the scene.
constexpr int kTurnHeld = 26;

struct TPoint {
    float x;
    float y;
};

// The four control points of an arc from p0 to p3 that always bends
// upwards by a fifth of its length. A path of length 0 has no direction:
// no bend then (and nothing NaN reaches a key).
void ArcControls(TPoint p0, TPoint p3, TPoint& p1, TPoint& p2)
{
    const float ex = p3.x - p0.x;
    const float ey = p3.y - p0.y;
    // The control points lie at about one and two thirds of the line. Only x is clamped, and
    // before the bend is added, so the final x may still leave 0 to 700.
    p1 = {std::clamp(p0.x + 0.33f * ex, 0.0f, 700.0f), p0.y + 0.33f * ey};
    p2 = {std::clamp(p0.x + 0.66f * ex, 0.0f, 700.0f), p0.y + 0.66f * ey};
    hxVector3 unit{ex, ey, 0.0f};
    const float length = hxNormalize3(unit);
    // The negated comparison also catches a NaN length, which a plain test for 0 or less would let
    // through.
    if (!(length > 0.0f) || !std::isfinite(unit.x) || !std::isfinite(unit.y))
        return;
    // The bend is perpendicular to the path, with the sign chosen so that y does not grow. From
    // (100, 200) to (400, 600) the length is 500 and the direction (0.6, 0.8), which gives a bend
    // of (80, -60) and moves p1 from (199, 332) to (279, 272). A vertical path bends sideways.
    const float bx = unit.x > 0.0f ? 0.2f * length * unit.y : 0.2f * length * -unit.y;
    const float by = unit.x > 0.0f ? 0.2f * length * -unit.x : 0.2f * length * unit.x;
    p1.x += bx;
    p1.y += by;
    p2.x += bx;
    p2.y += by;
}

TPoint Bezier(const TPoint& p0, const TPoint& p1, const TPoint& p2, const TPoint& p3, float t)
{
    const float u = 1.0f - t;
    const float a = u * u * u;
    const float b = 3.0f * u * u * t;
    const float c = 3.0f * u * t * t;
    const float d = t * t * t;
    // The four weights sum to 1, so t = 0 gives p0 and t = 1 gives p3. At t = 0.5 they are 0.125,
    // 0.375, 0.375 and 0.125.
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// min(100 / w, 1, 100 / h, 1); a side of 0 or less counts as small.
float FitScale(int width, int height)
{
    // Pictures are only shrunk, never enlarged: 200 by 50 gives 0.5 and 60 by 40 gives 1.
    const float sx = width > 0 ? std::min(100.0f / static_cast<float>(width), 1.0f) : 1.0f;
    const float sy = height > 0 ? std::min(100.0f / static_cast<float>(height), 1.0f) : 1.0f;
    return std::min(sx, sy);
}

// Rotation in degrees brought into (-180, 180].
float WrapDegrees(float degrees)
{
    constexpr float kTwoPi = 6.28319f;
    constexpr float kPi = 3.14159265f;
    float r = degrees * 0.0174533f;
    if (!std::isfinite(r))
        return 0.0f;
    // Removes whole turns. floor rounds down for negative angles too, so -90 becomes 270 here and
    // -90 again below. The two checks that follow catch remainders left just outside the range by
    // the rounded constants.
    r -= std::floor(r * 0.159155f) * kTwoPi;
    if (r < 0.0f)
        r += kTwoPi;
    if (r > kTwoPi)
        r -= kTwoPi;
    if (r > kPi)
        r -= kTwoPi;
    return r * 57.2958f;
}

class TKeys {
public:
    TKeys(hxAnimationContainer* container, std::string widget) : m_pContainer(container), m_strWidget(std::move(widget)) {}
    void Int(const char* property, int frame, int value) { Add(property, kInt, frame, std::to_string(value)); }
    // The value is written as float text, but the property type is integer unless told otherwise.
    // Positions and sizes use that default, while Rotate and Scale pass kFloat.
    void Float(const char* property, int frame, float value, int type = kInt)
    {
        Add(property, type, frame, hxInvFloatText(value));
    }
    void Text(const char* property, int frame, const std::string& value) { Add(property, 0, frame, value); }

private:
    void Add(const char* property, int type, int frame, const std::string& value)
    {
        m_pContainer->AddKey(property, m_strWidget.c_str(), type, kLinear, frame, value.c_str());
    }
    // Borrowed: the animation manager creates and unloads the container.
    hxAnimationContainer* m_pContainer;
    std::string m_strWidget;
};

} // namespace

int TInventory::FindStackSlot(const std::vector<TSlot>& slots, const std::string& widgetName) const
{
    const size_t at = widgetName.find("_cnt");
    if (at == std::string::npos)
        return -1;
    const std::string_view stem(widgetName.data(), at);
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string& other = slots[i].item->inventoryWidgetName;
        // Items of one stack share the text before _cnt: coin_cnt3 finds the slot of coin_cnt1.
        // The size check comes first because compare throws when the position lies past the end. A
        // count of 1 gives -1, so the caller treats the item as having a new slot.
        if (other.size() > at && std::string_view(other).substr(0, at) == stem && other.compare(at, 4, "_cnt") == 0)
            return slots[i].count > 1 ? static_cast<int>(i) : -1;
    }
    return -1;
}

void TInventory::FlyItemIn(hxWidget* sceneWidget, hxWidget* barWidget)
{
    if (sceneWidget == nullptr || barWidget == nullptr || g_pAnimationManager == nullptr)
        return;
    const std::string objectName = sceneWidget->GetName();
    const std::string barName = barWidget->GetName();

    BuildSlots(m_Slots);
    int slot = FindStackSlot(m_Slots, barName);
    if (slot < 0) {
        const int slotCount = static_cast<int>(m_Slots.size());
        // Counts the slots from the first visible one to the end, the new item being the last.
        // With 3 slots and nothing scrolled, n is 3 and the item lands in slot 2, if that is below
        // the limit. Otherwise the bar scrolls until the last item sits in the last visible slot.
        const int n = slotCount - m_iFirstSlot;
        if (n < kVisibleSlots) {
            slot = n - 1;
        } else {
            slot = kVisibleSlots - 1;
            m_iFirstSlot = slotCount - kVisibleSlots;
            m_Spring.target = static_cast<float>(m_iFirstSlot);
        }
    }

    SetVisible(objectName + "_sh", false);
    std::string image;
    sceneWidget->GetProperty("Image", image);
    SetVisible(sceneWidget, false);
    std::string own;
    // The bar picture is kept so that a key one frame after landing can put it back.
    barWidget->GetProperty("Image", own);
    barWidget->SetProperty("Image", image.c_str(), 0);

    const float slotX = static_cast<float>(slot) * 75.0f + 200.0f;
    // Centre of the slot box, whose width is 89.6: slot 2 starts at 350 and has its centre at 394.
    const float cx = std::trunc(slotX + 44.8f);
    barWidget->SetProperty("OnClickCallback", "", 0);
    barWidget->SetProperty("zOrder", "160", 0);

    const std::string animationName = objectName + "|flyout";
    hxAnimationContainer* container = g_pAnimationManager->CreateAnimation(animationName.c_str());
    if (container == nullptr)
        return;
    m_FlyInFlights.push_back({container, animationName, barName});

    const int w = sceneWidget->GetWidth();
    const int h = sceneWidget->GetHeight();
    const float left = std::trunc(sceneWidget->GetLeft() + sceneWidget->GetLayerOffsetX());
    const float top = std::trunc(sceneWidget->GetTop());
    sceneWidget->SetProperty("Layer", "0", 0);

    const float fit = FitScale(w, h);
    const float dx = cx - std::trunc(static_cast<float>(w) * fit * 0.5f) - left;
    const float dy = 720.0f - std::trunc(static_cast<float>(h) * fit * 0.5f) - top;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // The first 8 frames are the swell, the rest grows with the distance: 600 gives 400 / 30 + 8,
    // cut to 21 frames. The minimum of 10 keeps the divisor of step below at 2 or more.
    const int frames = std::max(static_cast<int>(std::max(0.6666667f * distance, 70.0f) * 0.033333335f + 8.0f), 10);

    // The path joins centres, so each key further down subtracts half the current size. The end
    // height 720 is the slot's top at 678 plus half of its height of 84.
    const TPoint p0{left + static_cast<float>(w / 2), top + static_cast<float>(h / 2)};
    const TPoint p3{cx, 720.0f};
    TPoint p1{};
    TPoint p2{};
    ArcControls(p0, p3, p1, p2);
    const float step = 5.0f / static_cast<float>(frames - 8);

    const int w0 = sceneWidget->GetInt("Width");
    const int h0 = sceneWidget->GetInt("Height");
    // A side of 0 has no aspect: the slot box then.
    float targetW = 89.6f;
    float targetH = 84.0f;
    if (w0 > 0 && h0 > 0) {
        // The longer side fills the slot box and the other follows the aspect: 200 by 100 becomes
        // 89.6 by 44.8, and 100 by 200 becomes 42 by 84.
        if (w0 >= h0)
            targetH = static_cast<float>(h0) / static_cast<float>(w0) * 89.6f;
        else
            targetW = static_cast<float>(w0) / static_cast<float>(h0) * 84.0f;
    }
    // Wrapped so that the picture turns upright the short way: 270 becomes -90, a quarter turn
    // instead of three.
    const float degrees = WrapDegrees(sceneWidget->GetFloat("Rotate"));

    TKeys keys(container, barName);
    keys.Int("Visible", 0, 0);
    keys.Int("Visible", 1, 1);
    keys.Float("Width", 0, static_cast<float>(w0));
    keys.Float("Width", 8, static_cast<float>(w) * 1.3f);
    keys.Float("Height", 0, static_cast<float>(h0));
    keys.Float("Height", 8, static_cast<float>(h) * 1.3f);
    keys.Float("Left", 0, left);
    // Growing to 1.3 times the size while moving back by 15 percent keeps the centre in place: a
    // width of 100 becomes 130 and the left edge moves by 15.
    keys.Float("Left", 8, left - static_cast<float>(w * 15 / 100));
    keys.Float("Top", 0, top);
    keys.Float("Top", 8, top - static_cast<float>(h * 15 / 100));
    // The picture keeps its turn through the swell and turns upright on
    // its way; a flight too short for the swell's end turns from the start.
    keys.Float("Rotate", 0, degrees, kFloat);
    if (kTurnHeld < frames)
        keys.Float("Rotate", kTurnHeld, degrees, kFloat);
    float p = step;
    for (int k = 13; k < frames; k += 5) {
        // Squaring p makes the flight start slowly and speed up. With 21 frames the keys lie at 13
        // and 18, p is 0.385 and 0.769, and the curve is sampled at 0.148 and 0.592. A flight of
        // 13 frames or fewer gets no keys here.
        const TPoint b = Bezier(p0, p1, p2, p3, p * p);
        // The size runs in a straight line from frame 0, not from the end of the swell. From 200
        // to 89.6 over 21 frames, frame 13 gets 131.
        const int wk = static_cast<int>(static_cast<float>(k) * (targetW - static_cast<float>(w0)) /
                                            static_cast<float>(frames) +
                                        static_cast<float>(w0));
        const int hk = static_cast<int>(static_cast<float>(k) * (targetH - static_cast<float>(h0)) /
                                            static_cast<float>(frames) +
                                        static_cast<float>(h0));
        keys.Float("Left", k, b.x - static_cast<float>(wk / 2));
        keys.Float("Top", k, b.y - static_cast<float>(hk / 2));
        keys.Int("Width", k, wk);
        keys.Int("Height", k, hk);
        p += step;
    }
    keys.Float("Left", frames, cx - targetW * 0.5f);
    keys.Float("Top", frames, 720.0f - targetH * 0.5f);
    keys.Float("Width", frames, targetW);
    keys.Float("Height", frames, targetH);
    keys.Float("Rotate", frames, 0.0f, kFloat);
    // Landed, it lies upright in its slot whatever the flight keyed.
    keys.Float("Rotate", frames + 1, 0.0f, kFloat);
    keys.Text("Image", frames + 1, own);
    keys.Float("Width", frames + 1, 89.6f);
    keys.Float("Height", frames + 1, 84.0f);
    keys.Float("Left", frames + 1, slotX);
    keys.Float("Top", frames + 1, 678.0f);
    keys.Float("Scale", frames + 1, 0.8f, kFloat);
    keys.Float("Scale", frames + 8, 0.64f, kFloat);
    keys.Float("Scale", frames + 15, 0.8f, kFloat);
    container->PlayRange(0, frames + 15, false, hxMakeFunctor(this, &TInventory::OnFlyInFinished));
}

void TInventory::ReturnItemFromCursor(hxWidget* widget)
{
    if (widget == nullptr || g_pAnimationManager == nullptr)
        return;
    const std::string name = widget->GetName();
    float slotX = 200.0f;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i].inventoryWidgetName == name) {
            // The slot follows from the position in m_Items relative to the first visible one:
            // index 4 with a first slot of 2 gives 350. A name that is not found flies to the
            // first slot at 200.
            slotX = static_cast<float>(static_cast<int>(i) - m_iFirstSlot) * 75.0f + 200.0f;
            break;
        }
    }
    widget->SetProperty("OnClickCallback", "", 0);
    widget->SetProperty("zOrder", "160", 0);
    const std::string animationName = name + "|flyout";
    hxAnimationContainer* container = g_pAnimationManager->CreateAnimation(animationName.c_str());
    if (container == nullptr)
        return;
    m_ReturnFlights.push_back({container, animationName, name});

    const int w = widget->GetWidth();
    const int h = widget->GetHeight();
    const float left = widget->GetLeft();
    const float top = widget->GetTop();
    const float fit = FitScale(w, h);
    const float dx = (slotX - std::trunc(static_cast<float>(w) * fit * 0.5f)) - left;
    const float dy = (678.0f - std::trunc(static_cast<float>(h) * fit * 0.5f)) - top;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // There is no swell here, so no 8 frames are added: a distance of 600 takes 13 frames, and the
    // shortest flight takes 2.
    const int frames = std::max(static_cast<int>(std::max(0.6666667f * distance, 70.0f) * 0.033333335f), 2);

    // This path joins top left corners, not centres, so its points are keyed as Left and Top
    // without correction.
    const TPoint p0{left, top};
    const TPoint p3{slotX, 678.0f};
    TPoint p1{};
    TPoint p2{};
    ArcControls(p0, p3, p1, p2);
    const float step = 5.0f / static_cast<float>(frames);

    TKeys keys(container, name);
    keys.Int("Visible", 0, 0);
    keys.Int("Visible", std::max(widget->GetInt("Visible"), 0), 1);
    float p = 0.0f;
    for (int k = 0; k < frames; k += 5) {
        const TPoint b = Bezier(p0, p1, p2, p3, p * p);
        keys.Float("Left", k, b.x);
        keys.Float("Top", k, b.y);
        p += step;
    }
    // The loop stops short of the last frame, so the exact landing place is keyed separately.
    keys.Float("Left", frames, slotX);
    keys.Float("Top", frames, 678.0f);
    keys.Float("Scale", 0, 1.0f, kFloat);
    keys.Float("Scale", frames, 0.8f, kFloat);
    keys.Float("Scale", frames + 7, 0.64f, kFloat);
    keys.Float("Scale", frames + 14, 0.8f, kFloat);
    container->PlayRange(0, frames + 14, false, hxMakeFunctor(this, &TInventory::OnReturnFinished));
}

void TInventory::FinishFlight(std::vector<TFlight>& flights, hxWidgetEvent* event)
{
    if (event == nullptr || event->animation == nullptr)
        return;
    for (size_t i = 0; i < flights.size(); ++i) {
        if (flights[i].container != event->animation)
            continue;
        hxAnimationContainer* container = flights[i].container;
        // The last entry fills the gap, so the order of the list is not kept. The container was
        // copied out first because this overwrites the entry. The entry is gone before Unload
        // runs, so the list no longer holds the pointer by then.
        flights[i] = std::move(flights.back());
        flights.pop_back();
        if (g_pAnimationManager != nullptr)
            g_pAnimationManager->Unload(container);
        return;
    }
}

void TInventory::OnFlyInFinished(hxWidgetEvent* event)
{
    FinishFlight(m_FlyInFlights, event);
}

void TInventory::OnReturnFinished(hxWidgetEvent* event)
{
    FinishFlight(m_ReturnFlights, event);
}
