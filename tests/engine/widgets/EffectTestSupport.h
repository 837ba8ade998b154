/*
 * Runs a single effect widget in isolation and turns what it draws into data a test can compare.
 * EffectFixture starts a whole engine for each test, Create makes a widget by class name, Advance
 * moves the clock, and DrawOnce draws the widget into a RecordingImage, whose overrides append one
 * DrawCall per draw. A test then reads the calls back through Of. Engine, image cache and file
 * store are reached through globals, so SetUp and TearDown have to run as a pair, and a derived
 * fixture calls the base SetUp before creating widgets.
 */
#pragma once

// The effect widgets' fixture: the engine on an application whose screen
// transform reads the widget "Screen", the game clock on a fake clock, the
// shared generator seeded, an image cache of fake pictures, a program folder
// for preset files, and a destination image that records every draw.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/hxEngine.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxWidgetEx.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Transform.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

#include "engine/images/ImageCacheTestSupport.h"

namespace EffectTest {

// One draw that reached the destination image.
struct DrawCall {
    // The kind tells which fields hold values: dest for Stretched, x, y and matrix for
    // Transformed, x1 to y2 for Line. The others keep their defaults. Line leaves source null.
    enum Kind { Stretched, Transformed, Line };
    explicit DrawCall(Kind k) : kind(k) {}
    Kind kind;
    Glim::Rect dest;         // stretched
    float x = 0;             // transformed: where the origin lands
    float y = 0;
    Glim::Matrix3 matrix;    // transformed
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // line, after clipping
    Glim::Color color;
    int mode = 0;
    Glim::Image* source = nullptr;
};

// The size equals the application's 1024 x 768. Just these three kinds of draw are recorded;
// source and clip rectangles are dropped.
class RecordingImage : public Glim::Image {
public:
    RecordingImage()
    {
        mWidth = 1024;
        mHeight = 768;
    }
    void DrawImageStretched(Glim::Image* image, const Glim::Rect& destRect, const Glim::Rect&, const Glim::Rect&,
                            const Glim::Color& color, int32_t drawMode, bool) override
    {
        DrawCall call(DrawCall::Stretched);
        call.dest = destRect;
        call.color = color;
        call.mode = drawMode;
        call.source = image;
        calls.push_back(call);
    }
    void DrawImageTransformed(Glim::Image* image, float x, float y, const Glim::Matrix3& matrix, const Glim::Rect&,
                              const Glim::Color& color, int32_t drawMode, const Glim::Rect&, bool) override
    {
        DrawCall call(DrawCall::Transformed);
        call.x = x;
        call.y = y;
        call.matrix = matrix;
        call.color = color;
        call.mode = drawMode;
        call.source = image;
        calls.push_back(call);
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Glim::Color& color, int32_t drawMode) override
    {
        DrawCall call(DrawCall::Line);
        call.x1 = x1;
        call.y1 = y1;
        call.x2 = x2;
        call.y2 = y2;
        call.color = color;
        call.mode = drawMode;
        calls.push_back(call);
    }

    // Returns copies in drawing order, so a result stays valid after the next DrawOnce has cleared
    // the recording. Tests that compare two frames rely on this.
    std::vector<DrawCall> Of(DrawCall::Kind kind) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& call : calls) {
            if (call.kind == kind)
                out.push_back(call);
        }
        return out;
    }

    std::vector<DrawCall> calls;
};

class EffectApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
    void GetScreenTransform(float* x, float* y, float* scale, float* offsetsX, float* offsetsY) override
    {
        hxGetScreenTransform(x, y, scale, offsetsX, offsetsY);
    }
};

// A widget an end of a rope can hang from: "PointerX"/"PointerY" beside the
// common rows.
enum AnchorRow : int { kTop, kLeft, kWidth, kHeight, kZOrder, kVisible, kLayer, kPointerX, kPointerY };

// The rows must stay in the order of AnchorRow, because the index handed to GetPropertyAt and
// SetPropertyAt is compared with those constants: "PointerX" is row 7 and kPointerX is 7. The null
// name ends the table.
inline const hxPropertyDesc kAnchorProperties[] = {
    {"Top", hxPropertyType_Float},      {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},  {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer}, {"Visible", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},  {"PointerX", hxPropertyType_Integer},
    {"PointerY", hxPropertyType_Integer}, {nullptr, 0},
};

class Anchor : public hxWidgetEx<Glim::Widget> {
public:
    explicit Anchor(const hxWidgetCreateInfo& info) : hxWidgetEx<Glim::Widget>(info, &Table()) {}
    // Built on the first call and shared by every Anchor, so the pointer given to the base
    // constructor stays valid for the widget's whole life.
    static const hxPropertyTable& Table()
    {
        static const hxPropertyTable table(kAnchorProperties);
        return table;
    }
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info) { return std::make_unique<Anchor>(*info); }
    void GetPropertyAt(int index, std::string& text) override
    {
        if (index == kPointerX)
            text = hxFormatInt(m_iPointerX);
        else if (index == kPointerY)
            text = hxFormatInt(m_iPointerY);
        else
            GetCommonProperty(index, text);
    }
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        if (index == kPointerX)
            m_iPointerX = hxParseIntProperty(*this, index, text, m_iPointerX, flags);
        else if (index == kPointerY)
            m_iPointerY = hxParseIntProperty(*this, index, text, m_iPointerY, flags);
        else
            SetCommonProperty(index, text, flags);
    }
    int m_iPointerX = 0;
    int m_iPointerY = 0;
};

class EffectFixture : public ::testing::Test {
protected:
    // Read in SetUp, when the object is fully constructed, so the override of a derived fixture
    // takes effect. A call from a constructor here would not reach it.
    virtual bool EditorMode() const { return false; }

    void SetUp() override
    {
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        m_app = std::make_unique<EffectApp>();
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        hxInitEngine(m_app.get(), EditorMode());
        hxRegisterWidgetClass("Anchor", Anchor::Create);
        hxGameClock::Start();
        // Game time 0 means "not started" to the effects: begin later.
        Advance(10.0);
        // A fixed seed makes the random sequence, and with it the expected values, the same in
        // each run.
        Platform::SeedRandom(1);
        auto loader = std::make_unique<ImageCacheTest::FakeLoader>();
        // The raw pointer is taken before the move hands the loader to the cache. Tests add
        // pictures through it, so it is usable only while m_cache lives.
        m_loader = loader.get();
        m_cache = std::make_unique<hxImageCache>(nullptr, std::move(loader), nullptr);
        m_savedCache = g_pImageCache;
        g_pImageCache = m_cache.get();
        Platform::ClearRecordedMisses();
    }
    void TearDown() override
    {
        // The global is put back before m_cache is freed below, so it never points at a destroyed
        // cache. Deferred deletes are run while the application still exists.
        g_pImageCache = m_savedCache;
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
        m_cache.reset();
        Glim::GroupFileStore::Shutdown();
        Platform::ClearRecordedMisses();
    }

    hxLayoutManager& Layouts() { return *g_pLayoutManager; }
    template <class W>
    W* Create(const char* className, const char* name)
    {
        // Gives null when the widget is not a W, so a wrong class name shows up as a null pointer.
        return dynamic_cast<W*>(Layouts().CreateWidget(className, name, nullptr, ""));
    }
    // Adding 0.5 before the truncating cast rounds to the nearest nanosecond: 1.0 / 30 becomes
    // 33333333. Seconds must not be negative, as the target type is unsigned.
    void Advance(double seconds) { m_clock->Advance(static_cast<uint64_t>(seconds * 1e9 + 0.5)); }
    void Write(const std::string& relative, const std::string& bytes) { m_folder.Write(relative, bytes); }

    // Draws the widget's content as its parent would: translated to its
    // draw position. The image then holds the calls of this draw.
    template <class W>
    RecordingImage& DrawOnce(W& widget)
    {
        // One image serves all draws, so a reference kept from an earlier DrawOnce shows the
        // newest calls.
        m_image.calls.clear();
        float x = 0;
        float y = 0;
        float scale = 1;
        widget.GetDrawPosition(&x, &y, &scale);
        Glim::Graphics graphics(&m_image);
        // A particle source sits at x -168, so content it draws at its own x 468 is recorded at
        // 300, the layout position.
        graphics.mTransX = x;
        graphics.mTransY = y;
        widget.DrawContent(graphics);
        return m_image;
    }

    // Declared first and so destroyed last: the fake clock, starting at one second, outlives all
    // other members.
    Platform::ScopedFakeClock m_clock{1'000'000'000ull};
    TestSupport::TempFolder m_folder;
    std::unique_ptr<EffectApp> m_app;
    ImageCacheTest::FakeLoader* m_loader = nullptr;
    std::unique_ptr<hxImageCache> m_cache;
    hxImageCache* m_savedCache = nullptr;
    RecordingImage m_image;
};

class EditorEffectFixture : public EffectFixture {
protected:
    bool EditorMode() const override { return true; }
};

} // namespace EffectTest
