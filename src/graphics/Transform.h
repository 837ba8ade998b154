#pragma once

// 2-D transforms and hit masks shared by the drawing code.
//
// Matrix3 is the 3 x 3 float matrix of every 2-D transform. Transform builds
// a transform from translations, rotations and scales and keeps a cheap
// simple form (pre-translation, one rotation or one scale, post-translation)
// for as long as the order of the calls allows, so that it can be drawn with a
// plain, rotated, stretched or mirrored blit; it switches to its matrix only
// when it must. HitMask is a one-bit-per-pixel mask of the solid pixels of a
// picture.

#include <cstdint>
#include <memory>
#include <string>

namespace Glim {


class Matrix3 {
public:
    // Row order; (x, y) maps to (m00 x + m01 y + m02, m10 x + m11 y + m12).
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    void LoadIdentity();
    // this = a x b (row i of a times column j of b). `this` may be a or b.
    void Multiply(const Matrix3& a, const Matrix3& b);
    // this = T x this.
    void Translate(float tx, float ty);
    // this = R x this with R = (cos, sin, 0 / -sin, cos, 0 / 0, 0, 1);
    // sine and cosine are computed in double and stored as float.
    void Rotate(float angle);
    // this = S x this.
    void Scale(float sx, float sy);

    bool operator==(const Matrix3&) const = default;
};

class Transform {
public:
    Transform() { Reset(); }

    void Reset();
    void Translate(float tx, float ty);
    void RotateDeg(float degrees);
    void Scale(float sx, float sy);
    // Rebuilds the matrix from the simple form when it is stale.
    void UpdateMatrix();
    // The matrix, brought up to date first.
    const Matrix3& GetMatrix() {
        UpdateMatrix();
        return mMatrix;
    }

    Matrix3 mMatrix;
    bool mDirty = true;     // the matrix must be rebuilt from the simple form
    bool mComplex = false;  // the matrix is the only description; the simple form is stale
    bool mRotated = false;
    bool mScaled = false;   // never together with mRotated; the pre-translation is then 0
    float mPreTransX = 0;
    float mPreTransY = 0;
    float mPostTransX = 0;
    float mPostTransY = 0;
    float mScaleX = 1;  // not negative or exactly -1 (a mirror)
    float mScaleY = 1;  // not negative
    float mRot = 0;     // radians
};

class HitMask {
public:
    // Solid where alpha >= 0xB0. `pixels` holds width x height words
    // 0xAARRGGBB; a negative or absurd size gives an empty mask.
    HitMask(int32_t width, int32_t height, const uint32_t* pixels);
    // Every pixel solid.
    static std::unique_ptr<HitMask> HitMaskFull(int32_t width, int32_t height);

    // True for a solid pixel, and for every point outside the mask.
    bool Test(int32_t x, int32_t y) const;

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBytesPerRow = 0;  // width / 8 rounded up
    // Pixel (x, y) is bit x % 8 (least significant first) of byte
    // y * mBytesPerRow + x / 8.
    std::unique_ptr<uint8_t[]> mBits;

private:
    HitMask() = default;
    bool SetSize(int32_t width, int32_t height, size_t spareBytes);
};

}  // namespace Glim
