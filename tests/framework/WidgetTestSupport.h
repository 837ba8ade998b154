#pragma once

// A widget that writes every event it receives into a shared log, and a
// fixture with a manager (no application) on a 100 x 100 area.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

namespace WidgetTest {

using Log = std::vector<std::string>;

class LogWidget : public Glim::Widget {
public:
    LogWidget(std::string name, Log* log) : mName(std::move(name)), mLog(log) {}

    void Update() override {
        Glim::Widget::Update();
        Write("Update");
        if (mOnUpdate) {
            mOnUpdate();
        }
    }
    void UpdateFraction(float) override { Write("Fraction"); }
    void MouseEnter() override { Write("Enter"); }
    void MouseLeave() override { Write("Leave"); }
    void MouseMove(int x, int y) override { Write("Move " + Point(x, y)); }
    void MouseDrag(int x, int y) override { Write("Drag " + Point(x, y)); }
    void MouseDown(int x, int y, int button, int count) override {
        Write("Down " + Point(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseUp(int x, int y, int button, int count) override {
        Write("Up " + Point(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseWheel(int steps) override { Write("Wheel " + std::to_string(steps)); }
    void KeyDown(int key) override {
        Write("KeyDown " + std::to_string(key));
        Glim::Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Write("KeyUp " + std::to_string(key)); }
    void KeyChar(char c) override { Write("Char " + std::to_string(static_cast<int>(c))); }
    void GotFocus() override {
        Glim::Widget::GotFocus();
        Write("GotFocus");
    }
    void LostFocus() override {
        Glim::Widget::LostFocus();
        Write("LostFocus");
    }
    void OrderChanged() override { ++mOrderChanged; }
    Glim::Rect GetDrawRect() const override { return mDrawRect ? *mDrawRect : Glim::Widget::GetDrawRect(); }
    void DrawOverlayPass(Glim::Graphics&, int priority) override {
        Write("Overlay " + std::to_string(priority));
    }

    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    void Write(const std::string& event) {
        if (mLog != nullptr) {
            mLog->push_back(mName + "." + event);
        }
    }

    std::string mName;
    Log* mLog;
    std::function<void()> mOnUpdate;
    int mOrderChanged = 0;
    std::optional<Glim::Rect> mDrawRect;  // set: the widget draws there, past its box
};

// Places a widget; a plain helper so tests read as geometry.
inline void Place(Glim::Widget& widget, float x, float y, int width, int height) {
    widget.m_fX = x;
    widget.m_fY = y;
    widget.m_iWidth = width;
    widget.m_iHeight = height;
}

class WidgetFixture : public ::testing::Test {
protected:
    WidgetFixture() { mManager.SetMouseRects(Glim::Rect(0, 0, 100, 100), Glim::Rect(0, 0, 100, 100)); }

    // A widget owned by the fixture (declared before the manager, so it
    // outlives it: the manager unlinks its children when destroyed).
    LogWidget& Make(const std::string& name, float x, float y, int width, int height) {
        mWidgets.push_back(std::make_unique<LogWidget>(name, &mLog));
        Place(*mWidgets.back(), x, y, width, height);
        return *mWidgets.back();
    }
    // Returns and clears the log.
    Log Take() {
        Log taken;
        taken.swap(mLog);
        return taken;
    }
    void ClearDirty() {
        mManager.m_bDirty = false;
        for (auto& widget : mWidgets) {
            widget->m_bDirty = false;
        }
    }

    Log mLog;
    std::vector<std::unique_ptr<LogWidget>> mWidgets;
    Glim::WidgetManager mManager{nullptr};
};

}  // namespace WidgetTest
