#pragma once

// Row indexes of the bitmap widget's property table; private to the bitmap
// widget's sources.

namespace hxBitmapRow {

enum : int {
    kTop = 0,
    kLeft,
    kWidth,
    kHeight,
    kZOrder,
    kColor,
    kImage,
    kHoverImage,
    kMaskImage,
    kOnClickCallback,
    kIgnoreMouseClicks,  // 10
    kAdditiveBlending,
    kVisible,
    kOnMouseEnterCallback,
    kOnMouseLeaveCallback,
    kRotate,
    kScale,
    kTileAnimFramesCount,
    kTileAnimFrameIndex,
    kTileAnimFramesLineCount,
    kTileAnimFramesList,  // 20
    kHoverAnimation,
    kHoverAnimationStartFrame,
    kHoverAnimationEndFrame,
    kGenerateTileFrames,
    kLangDependent,
    kLayer,
    kOnMouseDragCallback,
    kOnMouseMoveCallback,
    kOnMouseUpCallback,
    kOffsetTop,  // 30
    kOffsetLeft,
    kPointerX,
    kPointerY,
    kAnimScale,
    kAnimColor,
    kNoClipping,
    kDistortion1x,  // 37, then 1y, 2x, 2y, 3x, 3y, 4x, 4y
    kDistortion4y = kDistortion1x + 7,
    kChromaKeyColor,  // 45
    kChromaKeyThreshold,
    kChromaKeyAlphaAdjust,
    kRotateX,
    kRotateY,
    kAlphaChannelIsAtRight,  // 50
    kMotionBlur,
    kCanBeDisabled,
    kRowCount,  // 53
};

} // namespace hxBitmapRow
