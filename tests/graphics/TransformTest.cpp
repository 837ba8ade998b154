// Matrices, simple-form transforms and hit masks.

#include <gtest/gtest.h>

#include <climits>
#include <numbers>
#include <vector>

#include "graphics/Transform.h"

namespace TransformCases {

using Glim::HitMask;
using Glim::Matrix3;
using Glim::Transform;

struct Point {
    float x;
    float y;
};

// Treats the point as a column vector with a third component of 1, so the third column of the
// matrix is the translation. The bottom row is not read, which fits affine matrices.
Point Apply(const Matrix3& m, float x, float y) {
    return {m.m[0][0] * x + m.m[0][1] * y + m.m[0][2], m.m[1][0] * x + m.m[1][1] * y + m.m[1][2]};
}

void ExpectMaps(Transform& transform, Point from, Point to) {
    const Point mapped = Apply(transform.GetMatrix(), from.x, from.y);
    EXPECT_NEAR(mapped.x, to.x, 1e-5);
    EXPECT_NEAR(mapped.y, to.y, 1e-5);
}

// The translation takes (0, 1) to (1, 1) and the scale takes that to (2, 3). In the opposite order
// the point would end at (1, 3).
TEST(Matrix, OperationsPremultiply) {
    Matrix3 m;
    m.Translate(1, 0);
    m.Scale(2, 3);  // S x T: translate first
    const Point p = Apply(m, 0, 1);
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3);

    // A quarter turn sends (1, 0) to (0, -1), so a positive angle turns the x axis towards
    // negative y. The cosine of a float pi / 2 is not exactly zero, hence the tolerance.
    Matrix3 r;
    r.Rotate(std::numbers::pi_v<float> / 2);
    const Point q = Apply(r, 1, 0);
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, -1, 1e-6);
}

// The origin shows which step ran first: moved by 5 and then turned it lands on (0, -5), while
// turned first it stays put and ends at (5, 0).
TEST(TransformForm, TranslationBeforeOrAfterARotationStaysSimple) {
    Transform before;
    before.Translate(5, 0);
    before.RotateDeg(90);
    EXPECT_FALSE(before.mComplex);
    EXPECT_EQ(before.mPreTransX, 5);
    ExpectMaps(before, {0, 0}, {0, -5});

    Transform after;
    after.RotateDeg(90);
    after.Translate(5, 0);
    EXPECT_FALSE(after.mComplex);
    EXPECT_EQ(after.mPostTransX, 5);
    ExpectMaps(after, {0, 0}, {5, 0});
}

TEST(TransformForm, ScalesSwitchToTheMatrixOnlyWhenTheyMust) {
    struct Case {
        const char* name;
        void (*build)(Transform&);
        bool complex;
        Point from;
        Point to;
    };
    // In the two mixed rotation cases, (1, 0) scaled first goes to (2, 0) and then (0, -2), but
    // turned first it goes to (0, -1), whose x of 0 the later scale leaves alone.
    const Case cases[] = {
        {"scale after a translation", [](Transform& t) { t.Translate(1, 0); t.Scale(2, 2); }, true, {0, 0}, {2, 0}},
        {"a mirror stays simple", [](Transform& t) { t.Scale(-1, 1); }, false, {1, 2}, {-1, 2}},
        {"a second mirror is not -1", [](Transform& t) { t.Scale(-1, 1); t.Scale(-1, 1); }, true, {1, 2}, {1, 2}},
        {"negative y scale", [](Transform& t) { t.Scale(1, -1); }, true, {1, 2}, {1, -2}},
        {"scales multiply", [](Transform& t) { t.Scale(2, 3); t.Scale(2, 1); }, false, {1, 1}, {4, 3}},
        {"rotation after a scale keeps both, in order",
         [](Transform& t) { t.Scale(2, 1); t.RotateDeg(90); }, true, {1, 0}, {0, -2}},
        {"scale after a rotation", [](Transform& t) { t.RotateDeg(90); t.Scale(2, 1); }, true, {1, 0}, {0, -1}},
        {"translation after a scale is post", [](Transform& t) { t.Scale(2, 2); t.Translate(3, 4); }, false, {1, 1},
         {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform transform;
        c.build(transform);
        EXPECT_EQ(transform.mComplex, c.complex);
        ExpectMaps(transform, c.from, c.to);
    }
}

TEST(TransformForm, ResetGivesTheIdentity) {
    Transform transform;
    transform.Scale(2, 2);
    transform.Translate(1, 1);
    transform.UpdateMatrix();
    transform.Reset();
    EXPECT_TRUE(transform.mDirty);
    EXPECT_EQ(transform.GetMatrix(), Matrix3());
}

// A row of 33 pixels takes (33 + 7) / 8 = 5 bytes and the next row starts on a fresh byte, so
// pixel 31 of the second row is bit 7 of byte 5 + 3 = 8. Alpha decides: 0xB0 is solid and 0xAF is
// not, whatever the colour.
TEST(HitMaskBits, PacksRowsLeastSignificantBitFirst) {
    const int width = 33;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * 2, 0x00FFFFFF);
    pixels[0] = 0xB0000000;          // solid
    pixels[1] = 0xAF000000;          // not solid
    pixels[9] = 0xFF000000;          // byte 1, bit 1
    pixels[32] = 0xB0FFFFFF;         // fifth byte, bit 0
    pixels[width + 31] = 0xFF000000;  // second row, byte 3, bit 7
    HitMask mask(width, 2, pixels.data());
    EXPECT_EQ(mask.mBytesPerRow, 5);
    const std::vector<uint8_t> bytes(mask.mBits.get(), mask.mBits.get() + 10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x02, 0, 0, 0x01, 0, 0, 0, 0x80, 0}));
    EXPECT_TRUE(mask.Test(0, 0));
    EXPECT_FALSE(mask.Test(1, 0));
    EXPECT_TRUE(mask.Test(32, 0));
    EXPECT_FALSE(mask.Test(32, 1));
    EXPECT_TRUE(mask.Test(31, 1));
}

// The pixels are all clear, so a hit here can come just from the bounds rule. (3, 0) and (0, 2)
// lie one step past the edges, and (2, 1) is the last pixel inside.
TEST(HitMaskBits, PointsOutsideTheMaskHit) {
    const std::vector<uint32_t> clear(6, 0);
    HitMask mask(3, 2, clear.data());
    const std::pair<int, int> outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MIN, INT_MAX}};
    for (const auto& [x, y] : outside) {
        EXPECT_TRUE(mask.Test(x, y)) << x << ", " << y;
    }
    EXPECT_FALSE(mask.Test(2, 1));
}

TEST(HitMaskBits, FullMasksAndUntrustedSizes) {
    // Ten pixels take two bytes and three rows take six, so index 5 is the last byte. Its unused
    // high bits are set too.
    auto full = HitMask::HitMaskFull(10, 3);
    EXPECT_EQ(full->mBytesPerRow, 2);
    EXPECT_EQ(full->mBits[5], 0xFF);
    EXPECT_TRUE(full->Test(9, 2));

    // A single pixel backs these sizes, so the constructor has to give up before it reads pixels.
    // The refused mask has width 0, which puts (0, 0) outside and makes it a hit.
    const uint32_t pixel = 0;
    for (const auto& [w, h] : {std::pair{-4, 4}, {4, -4}, {INT_MAX, INT_MAX}}) {
        HitMask mask(w, h, &pixel);
        EXPECT_EQ(mask.mWidth, 0);
        EXPECT_TRUE(mask.Test(0, 0));
        EXPECT_EQ(HitMask::HitMaskFull(w, h)->mWidth, 0);
    }
}

}  // namespace
