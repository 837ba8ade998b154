/*
 * Builds 2D transforms and one-bit hit masks. Matrix3 steps multiply from the left, so a new one
 * acts after those already held. Transform collects offsets, scale and angle in plain fields until
 * UpdateMatrix turns them into mMatrix; where it cannot keep to the fields it becomes complex, and
 * steps then go straight into mMatrix until Reset. HitMask packs pixel alpha into rows of bits
 * that Test reads back.
 */
#include "graphics/Transform.h"

#include <cmath>
#include <cstring>

#include "graphics/memory/MemoryImage.h"

namespace Glim {

void Matrix3::LoadIdentity() {
    *this = Matrix3();
}

// The product is built apart because the callers here pass *this as b; writing in place would
// overwrite elements still to be read.
void Matrix3::Multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    *this = result;
}

void Matrix3::Translate(float tx, float ty) {
    Matrix3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    Multiply(t, *this);
}

void Matrix3::Rotate(float angle) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    Matrix3 r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    Multiply(r, *this);
}

void Matrix3::Scale(float sx, float sy) {
    Matrix3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    Multiply(s, *this);
}

// mMatrix keeps its old content; the dirty flag makes UpdateMatrix rebuild it.
void Transform::Reset() {
    mDirty = true;
    mComplex = false;
    mRotated = false;
    mScaled = false;
    mPreTransX = 0;
    mPreTransY = 0;
    mPostTransX = 0;
    mPostTransY = 0;
    mScaleX = 1;
    mScaleY = 1;
    mRot = 0;
}

void Transform::Translate(float tx, float ty) {
    if (mComplex) {
        // mDirty stays false here, since a rebuild from the fields would lose steps held only in
        // the matrix.
        mMatrix.Translate(tx, ty);
        return;
    }
    mDirty = true;
    if (mRotated || mScaled) {
        mPostTransX += tx;
        mPostTransY += ty;
    } else {
        mPreTransX += tx;
        mPreTransY += ty;
    }
}

void Transform::RotateDeg(float degrees) {
    const float angle = degrees * 0.017453292f;
    if (mComplex) {
        mMatrix.Rotate(angle);
        return;
    }
    if (!mScaled) {
        mRot += angle;
        mDirty = true;
        mRotated = true;
        return;
    }
    // A rotation after a scale has no simple form.
    mComplex = true;
    // The matrix may still lag behind the fields, so it is brought up to date before the rotation
    // joins it.
    UpdateMatrix();
    mMatrix.Rotate(angle);
}

void Transform::Scale(float sx, float sy) {
    if (mComplex) {
        mMatrix.Scale(sx, sy);
        return;
    }
    // UpdateMatrix writes a simple scale onto the diagonal only, which would leave an earlier
    // offset unscaled: 10 followed by a scale of 2 must become 20. A negative sx stays simple only
    // if the product is exactly -1, so a first scale of -1 does and -2 does not.
    const bool needsMatrix = mRotated || mPreTransX != 0 || mPreTransY != 0 || (sx < 0 && mScaleX * sx != -1) ||
                             sy < 0;
    if (needsMatrix) {
        mComplex = true;
        UpdateMatrix();
        mMatrix.Scale(sx, sy);
        return;
    }
    mScaleX *= sx;
    mScaleY *= sy;
    mDirty = true;
    mScaled = true;
}

void Transform::UpdateMatrix() {
    if (!mDirty) {
        return;
    }
    mMatrix.LoadIdentity();
    mMatrix.Translate(mPreTransX, mPreTransY);
    mDirty = false;
    if (mScaled) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mRotated) {
        mMatrix.Rotate(mRot);
    }
    if (mPostTransX != 0 || mPostTransY != 0) {
        mMatrix.Translate(mPostTransX, mPostTransY);
    }
}

bool HitMask::SetSize(int32_t width, int32_t height, size_t spareBytes) {
    if (!MemoryImage::IsValidSize(width, height)) {
        width = 0;
        height = 0;
    }
    mWidth = width;
    mHeight = height;
    // Rounds up to whole bytes: 33 pixels take 5.
    mBytesPerRow = static_cast<int32_t>((int64_t{width} + 7) / 8);
    const size_t bytes = static_cast<size_t>(mBytesPerRow) * static_cast<size_t>(height) + spareBytes;
    mBits = std::make_unique<uint8_t[]>(bytes);
    return width > 0 && height > 0;
}

// Alpha 176 and above sets a pixel's bit. Null pixels leave a mask of the given size with all bits
// 0.
HitMask::HitMask(int32_t width, int32_t height, const uint32_t* pixels) {
    if (!SetSize(width, height, 1) || pixels == nullptr) {
        return;
    }
    constexpr uint32_t kSolidAlpha = 0xB0;
    for (int32_t y = 0; y < mHeight; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(mWidth);
        uint8_t* out = mBits.get() + static_cast<size_t>(y) * static_cast<size_t>(mBytesPerRow);
        int32_t x = 0;
        // Whole groups of 32 pixels as one little-endian word: pixel k is bit k.
        for (; x + 32 <= mWidth; x += 32) {
            uint32_t word = 0;
            for (int32_t k = 0; k < 32; ++k) {
                word |= static_cast<uint32_t>((row[x + k] >> 24) >= kSolidAlpha) << k;
            }
            // Low byte first on any machine, so pixel 8 lands in bit 0 of the second byte, as the
            // tail loop and Test expect.
            const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                      static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
            std::memcpy(out + x / 8, bytes, 4);
        }
        for (; x < mWidth; ++x) {
            if ((row[x] >> 24) >= kSolidAlpha) {
                out[x / 8] |= static_cast<uint8_t>(1u << (x % 8));
            }
        }
    }
}

std::unique_ptr<HitMask> HitMask::HitMaskFull(int32_t width, int32_t height) {
    std::unique_ptr<HitMask> mask(new HitMask());
    mask->SetSize(width, height, 0);
    std::memset(mask->mBits.get(), 0xFF, static_cast<size_t>(mask->mBytesPerRow) * static_cast<size_t>(mask->mHeight));
    return mask;
}

// Points outside count as hits, so a 0 x 0 mask hits everywhere. With 5 bytes a row, (13, 2) reads
// bit 5 of byte 11.
bool HitMask::Test(int32_t x, int32_t y) const {
    if (x < 0 || x >= mWidth || y < 0 || y >= mHeight) {
        return true;
    }
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(mBytesPerRow) + static_cast<size_t>(x / 8);
    return (mBits[at] >> (x % 8)) & 1;
}

}  // namespace Glim
