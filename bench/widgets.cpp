// The widget tree's two per-frame walks over 2,000 widgets (40 panels of 49
// children): one update tick of the manager and the hit test at 256 points.
// References on the same widgets: a flat loop calling each widget's Update
// through its virtual slot, and a flat front-to-back scan of the same
// rectangles. The ratios are the cost of the tree itself (flag state,
// iteration that survives removal, recursion, modal and visibility rules).

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace {

constexpr int kPanelsAcross = 8;
constexpr int kPanelsDown = 5;
constexpr int kChildrenAcross = 7;
constexpr int kPanelWidth = 125;
constexpr int kPanelHeight = 160;
constexpr int kChildWidth = 15;
constexpr int kChildHeight = 20;
constexpr int kPointCount = 256;

struct Tree {
    Tree() : manager(nullptr) {
        manager.SetMouseRects(Glim::Rect(0, 0, kPanelsAcross * kPanelWidth, kPanelsDown * kPanelHeight),
                              Glim::Rect(0, 0, kPanelsAcross * kPanelWidth, kPanelsDown * kPanelHeight));
        for (int py = 0; py < kPanelsDown; ++py) {
            for (int px = 0; px < kPanelsAcross; ++px) {
                auto panel = std::make_unique<Glim::Widget>();
                panel->Resize(static_cast<float>(px * kPanelWidth), static_cast<float>(py * kPanelHeight),
                              kPanelWidth - 5, kPanelHeight - 5);
                for (int i = 0; i < kChildrenAcross * kChildrenAcross; ++i) {
                    auto child = std::make_unique<Glim::Widget>();
                    child->Resize(static_cast<float>(2 + (i % kChildrenAcross) * (kChildWidth + 2)),
                                  static_cast<float>(2 + (i / kChildrenAcross) * (kChildHeight + 2)), kChildWidth,
                                  kChildHeight);
                    panel->AddChild(child.get());
                    widgets.push_back(std::move(child));
                }
                manager.AddChild(panel.get());
                widgets.push_back(std::move(panel));
            }
        }
        // Fixed pseudo-random points, some between the widgets.
        uint32_t seed = 12345;
        for (int i = 0; i < kPointCount; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int x = static_cast<int>((seed >> 8) % (kPanelsAcross * kPanelWidth));
            seed = seed * 1103515245u + 12345u;
            const int y = static_cast<int>((seed >> 8) % (kPanelsDown * kPanelHeight));
            points.push_back({x, y});
        }
        // The flat reference: absolute rectangles, front-most first, children
        // before their panel.
        for (auto it = manager.GetChildren().rbegin(); it != manager.GetChildren().rend(); ++it) {
            const Glim::Widget* panel = *it;
            const Glim::Point origin = panel->GetAbsolutePosition();
            for (auto child = panel->GetChildren().rbegin(); child != panel->GetChildren().rend(); ++child) {
                Glim::Rect rect = (*child)->GetRect();
                rect.mX += origin.mX;
                rect.mY += origin.mY;
                flat.push_back({rect, *child});
            }
            flat.push_back({panel->GetRect(), panel});
        }
    }
    ~Tree() {
        // The manager unlinks the panels; unlink the children before they go.
        for (Glim::Widget* panel : std::vector<Glim::Widget*>(manager.GetChildren().begin(),
                                                               manager.GetChildren().end())) {
            manager.RemoveChild(panel);
            panel->RemoveAllChildren(false, false);
        }
    }

    struct FlatEntry {
        Glim::Rect rect;
        const Glim::Widget* widget;
    };

    Glim::WidgetManager manager;  // destroyed after the loop above emptied it
    std::vector<std::unique_ptr<Glim::Widget>> widgets;
    std::vector<Glim::Point> points;
    std::vector<FlatEntry> flat;
};

}  // namespace

int main(int argc, char** argv) {
    Tree tree;
    Bench::Pairs pairs;
    pairs.Add("update tick of 2,000 widgets", "flat loop of virtual Update", Bench::kNoGoal,
              [&] { Bench::Keep(tree.manager.UpdateTick()); },
              [&] {
                  for (const std::unique_ptr<Glim::Widget>& widget : tree.widgets) {
                      widget->Update();
                  }
              });
    const int flags = tree.manager.GetCurrentFlags();
    pairs.Add("hit test at 256 points", "flat scan of the rectangles", Bench::kNoGoal,
              [&] {
                  for (const Glim::Point& point : tree.points) {
                      int localX = 0;
                      int localY = 0;
                      Bench::Keep(tree.manager.FindChildAt(point.mX, point.mY, flags, nullptr, &localX, &localY));
                  }
              },
              [&] {
                  for (const Glim::Point& point : tree.points) {
                      const Glim::Widget* hit = nullptr;
                      for (const Tree::FlatEntry& entry : tree.flat) {
                          const Glim::Rect& r = entry.rect;
                          if (point.mX >= r.mX && point.mX < r.mX + r.mWidth && point.mY >= r.mY &&
                              point.mY < r.mY + r.mHeight) {
                              hit = entry.widget;
                              break;
                          }
                      }
                      Bench::Keep(hit);
                  }
              });
    return pairs.Run(argc, argv);
}
