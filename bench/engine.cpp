// The engine's per-update and per-property paths. Message 18 goes through
// the hub to 2,000 registered widgets on every update; the reference is the
// same virtual HandleEditorCommand calls over a plain vector of the same
// widgets. SetProperty("Left") by name is measured against SetPropertyAt by
// index with the same text; both move the widget. The table also gives heap
// allocations per call.

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "engine/core/TestWidget.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxMessageHub.h"
#include "framework/GlimAppBase.h"

namespace {

constexpr int kWidgetCount = 2000;

// Answers every message with 0 at once, as widgets do for codes they ignore.
class QuietWidget : public EngineTest::TestWidget {
public:
    using TestWidget::TestWidget;
    int HandleEditorCommand(hxEditorMessage*, int, const char*) override { return 0; }
};

std::unique_ptr<hxWidget> MakeQuiet(const hxWidgetCreateInfo* info)
{
    return std::make_unique<QuietWidget>(*info);
}

class BenchApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

struct Engine {
    Engine()
    {
        app.m_iWidth = 1024;
        app.m_iHeight = 768;
        app.m_iContentWidth = 1024;
        hxRegisterWidgetClass("Quiet", MakeQuiet);
        hxInitEngine(&app, false);
        char name[32];
        for (int i = 0; i < kWidgetCount; ++i) {
            std::snprintf(name, sizeof name, "Scene_Widget_%04d", i);
            flat.push_back(g_pLayoutManager->CreateWidget("Quiet", name, nullptr, ""));
        }
    }
    ~Engine()
    {
        hxShutdownEngine();
        app.ProcessDeferredDeletes();
    }
    BenchApp app;
    std::vector<hxWidget*> flat;
};

} // namespace

int main(int argc, char** argv)
{
    Engine engine;
    hxMsgTick message;
    hxWidget* middle = engine.flat[kWidgetCount / 2];
    const int left = middle->GetPropertyTable()->Find("Left");
    Bench::Pairs pairs;
    pairs.Add("message 18 through the hub to 2,000 widgets", "virtual calls over a vector", Bench::kNoGoal,
              [&] { Bench::Keep(hxSendMessage(&message, hxDeliverEveryone, nullptr)); },
              [&] {
                  int answer = 0;
                  for (hxWidget* widget : engine.flat) {
                      answer = widget->HandleEditorCommand(&message, hxDeliverEveryone, nullptr);
                      if (answer != 0)
                          break;
                  }
                  Bench::Keep(answer);
              });
    pairs.Add("SetProperty(\"Left\") by name", "SetPropertyAt by index", Bench::kNoGoal,
              [&] { middle->SetProperty("Left", "12.5", 0); }, [&] { middle->SetPropertyAt(left, "12.5", 0); });
    return pairs.Run(argc, argv);
}
