// The bitmap widget's property table and its by-index reads and writes.

#include <cstdio>

#include "engine/widgets/hxBitmapWidget.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxBitmapRows.h"
#include "storage/TextConversion.h"

namespace {

// Declared types as the editor and the animations see them. Three rows parse
// another kind than they declare: the distortions (declared strings, parsed
// as floats), "AlphaChannelIsAtRight" (declared float, parsed as an integer
// flag) and "MotionBlur" (declared integer, parsed as a float).
const hxPropertyDesc kBitmapProperties[] = {
    {"Top", hxPropertyType_Float},
    {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},
    {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer},
    {"Color", hxPropertyType_Color},
    {"Image", hxPropertyType_String},
    {"HoverImage", hxPropertyType_String},
    {"MaskImage", hxPropertyType_String},
    {"OnClickCallback", hxPropertyType_String},
    {"IgnoreMouseClicks", hxPropertyType_Integer},
    {"AdditiveBlending", hxPropertyType_Integer},
    {"Visible", hxPropertyType_Integer},
    {"OnMouseEnterCallback", hxPropertyType_String},
    {"OnMouseLeaveCallback", hxPropertyType_String},
    {"Rotate", hxPropertyType_Float},
    {"Scale", hxPropertyType_Float},
    {"TileAnimFramesCount", hxPropertyType_Integer},
    {"TileAnimFrameIndex", hxPropertyType_Float},
    {"TileAnimFramesLineCount", hxPropertyType_Integer},
    {"TileAnimFramesList", hxPropertyType_String},
    {"HoverAnimation", hxPropertyType_String},
    {"HoverAnimationStartFrame", hxPropertyType_Integer},
    {"HoverAnimationEndFrame", hxPropertyType_Integer},
    {"GenerateTileFrames", hxPropertyType_Integer},
    {"LangDependent", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},
    {"OnMouseDragCallback", hxPropertyType_String},
    {"OnMouseMoveCallback", hxPropertyType_String},
    {"OnMouseUpCallback", hxPropertyType_String},
    {"OffsetTop", hxPropertyType_Float},
    {"OffsetLeft", hxPropertyType_Float},
    {"PointerX", hxPropertyType_Float},
    {"PointerY", hxPropertyType_Float},
    {"AnimScale", hxPropertyType_Float},
    {"AnimColor", hxPropertyType_Color},
    {"NoClipping", hxPropertyType_Integer},
    {"Distortion1x", hxPropertyType_String},
    {"Distortion1y", hxPropertyType_String},
    {"Distortion2x", hxPropertyType_String},
    {"Distortion2y", hxPropertyType_String},
    {"Distortion3x", hxPropertyType_String},
    {"Distortion3y", hxPropertyType_String},
    {"Distortion4x", hxPropertyType_String},
    {"Distortion4y", hxPropertyType_String},
    {"ChromaKeyColor", hxPropertyType_Color},
    {"ChromaKeyThreshold", hxPropertyType_Float},
    {"ChromaKeyAlphaAdjust", hxPropertyType_Float},
    {"RotateX", hxPropertyType_Float},
    {"RotateY", hxPropertyType_Float},
    {"AlphaChannelIsAtRight", hxPropertyType_Float},
    {"MotionBlur", hxPropertyType_Integer},
    {"CanBeDisabled", hxPropertyType_Integer},
    {nullptr, 0},
};
// The row constants of hxBitmapRow are positions in this table, so a property added or moved here
// needs the same change in that enum. The extra 1 is for the closing null entry: 53 rows make 54
// entries. The check sees the length only. Two rows swapped on one side still compile, and each
// name then reads and writes the other's field.
static_assert(sizeof(kBitmapProperties) / sizeof(kBitmapProperties[0]) == hxBitmapRow::kRowCount + 1);

// Unpacks the 32-bit value that the colour parser returns. It is the counterpart of the ToArgb
// calls, which pack a colour before it is formatted or offered to the parser as the current value.
Glim::Color ColorOf(uint32_t argb)
{
    return Glim::Color::FromArgb(argb);
}

// Flags are written as 1 or 0. On the way back parseFlag in SetPropertyAt takes any nonzero number
// as true, so a parsed 5 is stored as true and reads back as 1.
std::string FormatFlag(bool value)
{
    return hxFormatInt(value ? 1 : 0);
}

} // namespace

// The table is built on the first call and then shared by the bitmap widgets, whose constructor
// hands its address to the base class. As a function-local static it outlives that first call, and
// it is ready even if a widget is made before this source's other statics are initialised.
const hxPropertyTable& hxBitmapWidget::Table()
{
    static const hxPropertyTable table(kBitmapProperties);
    return table;
}

// Looks for the row in three steps: the rows the base class answers, then the run of distortions,
// then the switch. The text is assigned only where a row matches, so for an index that none of the
// steps knows the caller keeps whatever the string held before.
void hxBitmapWidget::GetPropertyAt(int index, std::string& text)
{
    using namespace hxBitmapRow;
    if (GetCommonProperty(index, text))
        return;
    // The eight distortion rows follow each other without a gap and map straight onto the array:
    // row 37 is slot 0, and kDistortion2y, row 40, is slot 3. The range test keeps the subtraction
    // within 0 to 7, so a row put in the middle of the run would break both this and the setter.
    if (index >= kDistortion1x && index <= kDistortion4y) {
        text = hxFormatFloat(m_fDistortion[static_cast<size_t>(index - kDistortion1x)]);
        return;
    }
    switch (index) {
    case kColor: text = hxFormatColor(m_Color.ToArgb()); break;
    case kImage: text = m_sImage; break;
    case kHoverImage: text = m_sHoverImage; break;
    case kMaskImage: text = m_sMaskImage; break;
    case kOnClickCallback: text = m_sOnClickCallback; break;
    case kAdditiveBlending: text = FormatFlag(m_bAdditiveBlending); break;
    case kOnMouseEnterCallback: text = m_sOnMouseEnterCallback; break;
    case kOnMouseLeaveCallback: text = m_sOnMouseLeaveCallback; break;
    case kRotate: text = hxFormatFloat5(m_fRotate); break;
    case kScale: text = hxFormatFloat5(m_fScale); break;
    case kTileAnimFramesCount: text = hxFormatInt(m_iTileAnimFramesCount); break;
    case kTileAnimFrameIndex: text = hxFormatFloat5(m_fTileAnimFrameIndex); break;
    case kTileAnimFramesLineCount: text = hxFormatInt(m_iTileAnimFramesLineCount); break;
    case kTileAnimFramesList: text = m_sTileAnimFramesList; break;
    case kHoverAnimation: text = m_sHoverAnimation; break;
    case kHoverAnimationStartFrame: text = hxFormatInt(m_iHoverAnimationStartFrame); break;
    case kHoverAnimationEndFrame: text = hxFormatInt(m_iHoverAnimationEndFrame); break;
    // Formatted as a number and not through FormatFlag, because the field is an integer and values
    // other than 0 and 1 have to survive a read and a write.
    case kGenerateTileFrames: text = hxFormatInt(m_iGenerateTileFrames); break;
    case kLangDependent: text = FormatFlag(m_bLangDependent); break;
    case kOnMouseDragCallback: text = m_sOnMouseDragCallback; break;
    case kOnMouseMoveCallback: text = m_sOnMouseMoveCallback; break;
    case kOnMouseUpCallback: text = m_sOnMouseUpCallback; break;
    // Top is the vertical offset and Left the horizontal one, so the row order is Y before X,
    // while the pointer rows below come X first.
    case kOffsetTop: text = hxFormatFloat(m_fOffsetY); break;
    case kOffsetLeft: text = hxFormatFloat(m_fOffsetX); break;
    case kPointerX: text = hxFormatFloat(m_fPointerX); break;
    case kPointerY: text = hxFormatFloat(m_fPointerY); break;
    case kAnimScale: text = hxFormatFloat(m_fAnimScale); break;
    case kAnimColor: text = hxFormatColor(m_AnimColor.ToArgb()); break;
    case kNoClipping: text = FormatFlag(m_bNoClipping); break;
    case kChromaKeyColor:
        // The key colour is kept as four separate channels, so a colour is put together here to
        // get the same text form as the other colour rows. SetPropertyAt takes it apart again in
        // the same channel order.
        text = hxFormatColor(Glim::Color(m_ChromaKey.m_iKeyR, m_ChromaKey.m_iKeyG, m_ChromaKey.m_iKeyB,
                                         m_ChromaKey.m_iKeyA).ToArgb());
        break;
    case kChromaKeyThreshold: text = hxFormatFloat(m_ChromaKey.m_fThreshold); break;
    case kChromaKeyAlphaAdjust: text = hxFormatFloat(m_ChromaKey.m_fAlphaAdjust); break;
    case kRotateX: text = hxFormatFloat(m_fRotateX); break;
    case kRotateY: text = hxFormatFloat(m_fRotateY); break;
    case kAlphaChannelIsAtRight: text = FormatFlag(m_ChromaKey.m_bAlphaAtRight); break;
    case kMotionBlur: {
        char buffer[64];
        // The field is a float although the row is declared an integer, so it is printed with two
        // decimals: 0.256 becomes "0.26", and a value under 0.005 reads as "0.00". Even the
        // largest float needs only 39 digits before the point, which fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(m_fMotionBlur));
        text = buffer;
        break;
    }
    case kCanBeDisabled: text = FormatFlag(m_bCanBeDisabled); break;
    // Top, Left, Width, Height, zOrder, IgnoreMouseClicks, Visible and Layer have no case in this
    // switch. They depend on GetCommonProperty having answered them above.
    default: break;
    }
}

// Parses the text into the field behind the row. Each parse helper is given the field's present
// value, and its result replaces the field. Rows that other state depends on do their follow-up
// after the assignment, since RefreshImage and ParseFrameList read the members and not the text.
void hxBitmapWidget::SetPropertyAt(int index, const char* text, int flags)
{
    using namespace hxBitmapRow;
    const bool editorMode = hxIsEditorMode();
    // Visible is handled ahead of the other common rows because the old value must be read before
    // the base class overwrites it. In the game RefreshImage leaves a hidden ".ogg" alone, so the
    // moment it turns visible is when its image has to be fetched. The editor refreshes on every
    // write to this row.
    if (index == kVisible) {
        const bool wasVisible = m_bVisible;
        SetCommonProperty(index, text, flags);
        if (editorMode || (!wasVisible && m_bVisible && ImageNameContainsOgg()))
            RefreshImage(flags);
        return;
    }
    if (SetCommonProperty(index, text, flags))
        return;
    // The helpers capture the index, text and flags of this one call, so each case below names
    // only its field. The current flag goes in as 1 or 0 to pass through the integer parser.
    auto parseFlag = [&](bool current) { return hxParseIntProperty(*this, index, text, current ? 1 : 0, flags) != 0; };
    auto parseString = [&](const std::string& current) {
        return hxAssignStringProperty(*this, index, text, current, flags);
    };
    auto parseInt = [&](int current) { return hxParseIntProperty(*this, index, text, current, flags); };
    auto parseFloat = [&](float current) { return hxParseFloatProperty(*this, index, text, current, flags); };
    // The parser works on packed ARGB, so the current colour is packed on the way in and the
    // result unpacked on the way out.
    auto parseColor = [&](const Glim::Color& current) {
        return ColorOf(hxParseColorProperty(*this, index, text, current.ToArgb(), flags));
    };

    if (index >= kDistortion1x && index <= kDistortion4y) {
        // A reference, so that the value offered as current and the one written back are the same
        // slot.
        float& value = m_fDistortion[static_cast<size_t>(index - kDistortion1x)];
        value = parseFloat(value);
        return;
    }
    switch (index) {
    case kColor: m_Color = parseColor(m_Color); break;
    // SetImage gets the raw text and assigns m_sImage itself, because it may replace the name with
    // another or find that nothing has changed.
    case kImage: SetImage(index, text, flags); break;
    case kHoverImage: m_sHoverImage = parseString(m_sHoverImage); break;
    case kMaskImage: m_sMaskImage = parseString(m_sMaskImage); break;
    case kOnClickCallback: m_sOnClickCallback = parseString(m_sOnClickCallback); break;
    case kAdditiveBlending: m_bAdditiveBlending = parseFlag(m_bAdditiveBlending); break;
    case kOnMouseEnterCallback: m_sOnMouseEnterCallback = parseString(m_sOnMouseEnterCallback); break;
    case kOnMouseLeaveCallback: m_sOnMouseLeaveCallback = parseString(m_sOnMouseLeaveCallback); break;
    case kRotate: m_fRotate = parseFloat(m_fRotate); break;
    case kScale: m_fScale = parseFloat(m_fScale); break;
    case kTileAnimFramesCount:
        m_iTileAnimFramesCount = parseInt(m_iTileAnimFramesCount);
        // The frame count divides the image into frames, so the widget's size may change with it.
        // Only the editor works the size out again here; in the game the write changes the count
        // alone.
        if (editorMode)
            RefreshImage(flags);
        break;
    case kTileAnimFrameIndex: m_fTileAnimFrameIndex = parseFloat(m_fTileAnimFrameIndex); break;
    case kTileAnimFramesLineCount:
        m_iTileAnimFramesLineCount = parseInt(m_iTileAnimFramesLineCount);
        if (editorMode)
            RefreshImage(flags);
        break;
    case kTileAnimFramesList:
        m_sTileAnimFramesList = parseString(m_sTileAnimFramesList);
        // m_FrameList is derived from this string and must be rebuilt whenever the string is set,
        // or the two disagree.
        ParseFrameList();
        break;
    case kHoverAnimation:
        m_sHoverAnimation = parseString(m_sHoverAnimation);
        // Bit 8 of the flags is the same one RefreshImage requires before it changes the size. The
        // name unloaded is the new one, since the field has already been assigned.
        if ((flags & 8) != 0 && g_pAnimationManager != nullptr)
            g_pAnimationManager->UnloadByName(m_sHoverAnimation.c_str());
        break;
    case kHoverAnimationStartFrame: m_iHoverAnimationStartFrame = parseInt(m_iHoverAnimationStartFrame); break;
    case kHoverAnimationEndFrame: m_iHoverAnimationEndFrame = parseInt(m_iHoverAnimationEndFrame); break;
    case kGenerateTileFrames: m_iGenerateTileFrames = parseInt(m_iGenerateTileFrames); break;
    case kLangDependent: m_bLangDependent = parseFlag(m_bLangDependent); break;
    case kOnMouseDragCallback: m_sOnMouseDragCallback = parseString(m_sOnMouseDragCallback); break;
    case kOnMouseMoveCallback: m_sOnMouseMoveCallback = parseString(m_sOnMouseMoveCallback); break;
    case kOnMouseUpCallback: m_sOnMouseUpCallback = parseString(m_sOnMouseUpCallback); break;
    case kOffsetTop: m_fOffsetY = parseFloat(m_fOffsetY); break;
    case kOffsetLeft: m_fOffsetX = parseFloat(m_fOffsetX); break;
    case kPointerX: m_fPointerX = parseFloat(m_fPointerX); break;
    case kPointerY: m_fPointerY = parseFloat(m_fPointerY); break;
    case kAnimScale: m_fAnimScale = parseFloat(m_fAnimScale); break;
    case kAnimColor: m_AnimColor = parseColor(m_AnimColor); break;
    case kNoClipping: m_bNoClipping = parseFlag(m_bNoClipping); break;
    case kChromaKeyColor: {
        // The alpha of this colour also works as a switch: RefreshTexture passes the key
        // parameters on only when it is nonzero.
        const Glim::Color key = parseColor(Glim::Color(m_ChromaKey.m_iKeyR, m_ChromaKey.m_iKeyG,
                                                       m_ChromaKey.m_iKeyB, m_ChromaKey.m_iKeyA));
        m_ChromaKey.m_iKeyR = key.mRed;
        m_ChromaKey.m_iKeyG = key.mGreen;
        m_ChromaKey.m_iKeyB = key.mBlue;
        m_ChromaKey.m_iKeyA = key.mAlpha;
        break;
    }
    case kChromaKeyThreshold: m_ChromaKey.m_fThreshold = parseFloat(m_ChromaKey.m_fThreshold); break;
    case kChromaKeyAlphaAdjust: m_ChromaKey.m_fAlphaAdjust = parseFloat(m_ChromaKey.m_fAlphaAdjust); break;
    case kRotateX: m_fRotateX = parseFloat(m_fRotateX); break;
    case kRotateY: m_fRotateY = parseFloat(m_fRotateY); break;
    case kAlphaChannelIsAtRight:
        m_ChromaKey.m_bAlphaAtRight = parseFlag(m_ChromaKey.m_bAlphaAtRight);
        // With the alpha on the right half of the image RefreshImage halves the frame width, so
        // the editor has to work out the size again.
        if (editorMode)
            RefreshImage(flags);
        break;
    case kMotionBlur: m_fMotionBlur = parseFloat(m_fMotionBlur); break;
    case kCanBeDisabled: m_bCanBeDisabled = parseFlag(m_bCanBeDisabled); break;
    default: break;
    }
}
