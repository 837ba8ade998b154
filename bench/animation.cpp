// One animation tick: the manager advances 50 playing containers of 20 float
// tracks each over 50 live widgets of the adapter, so every tick evaluates
// 1,000 tracks, formats their values, finds each widget by name and hands it
// message 14. The reference is the same 1,000 SetPropertyAt calls with the
// texts formatted beforehand: what a tick costs beyond the widgets' own
// work. The table also gives heap allocations per tick.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxPropertySetters.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidgetEx.h"
#include "framework/GlimAppBase.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"

namespace {

// Also the number of widgets: container i animates only the widget "Scene_Float_i", so 50 x 20
// gives the 1,000 tracks, and the reference makes the same 1,000 calls.
constexpr int kContainers = 50;
// Has to match the named rows of kFloatRows: Scene builds the track names F0 to F19 from it, and
// it sizes the widget's value array.
constexpr int kTracks = 20;

const hxPropertyDesc kFloatRows[] = {
    {"F0", hxPropertyType_Float},  {"F1", hxPropertyType_Float},  {"F2", hxPropertyType_Float},
    {"F3", hxPropertyType_Float},  {"F4", hxPropertyType_Float},  {"F5", hxPropertyType_Float},
    {"F6", hxPropertyType_Float},  {"F7", hxPropertyType_Float},  {"F8", hxPropertyType_Float},
    {"F9", hxPropertyType_Float},  {"F10", hxPropertyType_Float}, {"F11", hxPropertyType_Float},
    {"F12", hxPropertyType_Float}, {"F13", hxPropertyType_Float}, {"F14", hxPropertyType_Float},
    {"F15", hxPropertyType_Float}, {"F16", hxPropertyType_Float}, {"F17", hxPropertyType_Float},
    {"F18", hxPropertyType_Float}, {"F19", hxPropertyType_Float}, {nullptr, 0},
};

// The table is built on the first call and then shared by every FloatWidget; being static, it
// outlives the widgets that were given its address.
const hxPropertyTable& FloatTable()
{
    static const hxPropertyTable table(kFloatRows);
    return table;
}

// Twenty float properties, parsed and stored as every widget class does.
class FloatWidget : public hxWidgetEx<Glim::Widget> {
public:
    explicit FloatWidget(const hxWidgetCreateInfo& info) : hxWidgetEx<Glim::Widget>(info, &FloatTable()) {}

    void GetPropertyAt(int index, std::string& text) override
    {
        // An index outside 0 to 19 leaves the caller's text as it was.
        if (index >= 0 && index < kTracks)
            text = hxFormatFloat(m_aValues[index]);
    }
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        // The present value goes into the parser along with the new text; an index out of range
        // changes nothing.
        if (index >= 0 && index < kTracks)
            m_aValues[index] = hxParseFloatProperty(*this, index, text, m_aValues[index], flags);
    }

    float m_aValues[kTracks] = {};
};

std::unique_ptr<hxWidget> MakeFloatWidget(const hxWidgetCreateInfo* info)
{
    return std::make_unique<FloatWidget>(*info);
}

class BenchApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

// Sets up in a fixed order: clock, application size, widget class, engine, then widgets and their
// tracks. The class is registered before the first CreateWidget("Float") asks for it.
struct Scene {
    Scene()
    {
        Platform::SetTimeSource(&clock);
        hxGameClock::Start();
        app.m_iWidth = 1024;
        app.m_iHeight = 768;
        app.m_iContentWidth = 1024;
        hxRegisterWidgetClass("Float", MakeFloatWidget);
        hxInitEngine(&app, false);
        char widget[32];
        char property[8];
        char animation[32];
        for (int i = 0; i < kContainers; ++i) {
            std::snprintf(widget, sizeof widget, "Scene_Float_%02d", i);
            widgets.push_back(g_pLayoutManager->CreateWidget("Float", widget, nullptr, ""));
            std::snprintf(animation, sizeof animation, "scene\\anim_%02d.xml", i);
            hxAnimationContainer* anim = g_pAnimationManager->CreateAnimation(animation);
            for (int t = 0; t < kTracks; ++t) {
                std::snprintf(property, sizeof property, "F%d", t);
                // Two linear keys per track, 0 at time 0 and 1024 at time 300, so halfway, at 150,
                // the value is 512.
                anim->AddKey(property, widget, hxPropertyType_Float, hxController_Linear, 0, "0");
                anim->AddKey(property, widget, hxPropertyType_Float, hxController_Linear, 300, "1024");
                // Since i stays below 51, no two of the numbers are equal: container 3, track 2
                // gives (102 + 3) * 0.37 = 38.85.
                texts.push_back(hxFormatFloat5(static_cast<float>(t * 51 + i) * 0.37f));
            }
            anim->PlayRange(0, 300, true);
        }
    }
    ~Scene()
    {
        hxShutdownEngine();
        // No main loop runs here, so deletions the application has put off are carried out by
        // hand, while it and the clock still exist.
        app.ProcessDeferredDeletes();
        // The platform was given the address of a member, so it must let go of it before that
        // member is destroyed.
        Platform::SetTimeSource(nullptr);
    }
    Platform::FakeTimeSource clock{1};
    BenchApp app;
    std::vector<hxWidget*> widgets;
    std::vector<std::string> texts;
};

} // namespace

int main(int argc, char** argv)
{
    Scene scene;
    Bench::Pairs pairs;
    pairs.Add("animation tick, 50 x 20 float tracks", "1,000 SetPropertyAt", Bench::kNoGoal,
              [&] {
                  // Fake time moves only here, by the same step each tick, so the animation's
                  // progress does not depend on how fast the machine runs.
                  scene.clock.Advance(10'000'000u);
                  g_pAnimationManager->Update();
              },
              [&] {
                  // Follows the order in which Scene stored the texts, widget by widget: widget 2,
                  // index 3 reads text 2 * 20 + 3 = 43. It restarts at 0 on each run.
                  size_t text = 0;
                  for (hxWidget* widget : scene.widgets) {
                      for (int index = 0; index < kTracks; ++index)
                          widget->SetPropertyAt(index, scene.texts[text++].c_str(), 1);
                  }
              });
    return pairs.Run(argc, argv);
}
