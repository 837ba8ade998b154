/*
 * Gives engine tests a running layout manager and short helpers to create, find and list widgets.
 * The helpers reach the manager through the global pointer, so they may be used only while the
 * engine is up, between SetUp and TearDown. Deleted widgets are dealt with by the application's
 * deferred deletes, which a test triggers itself with Flush.
 */
#pragma once

// A fixture with an application object (no window), the engine started on it
// with the test widget classes, and the miss log cleared.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxPropertySetters.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/Trace.h"

#include "engine/core/TestWidget.h"

namespace EngineTest {

class EngineApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
};

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        m_app = std::make_unique<EngineApp>();
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        hxInitEngine(m_app.get(), false);
        Platform::ClearRecordedMisses();
    }
    // The order matters: the engine shuts down first, then the deletes still pending run, and only
    // then does the application that holds them go away.
    void TearDown() override
    {
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
        Platform::ClearRecordedMisses();
    }

    // Reads the global on each call, so a test that restarts the engine gets the current manager.
    hxLayoutManager& Layouts() { return *g_pLayoutManager; }
    Glim::WidgetManager& Manager() { return *m_app->GetWidgetManager(); }

    // Returns null when no widget was made or when className yields something other than a
    // TestWidget.
    TestWidget* Create(const char* name, hxWidget* parent = nullptr, const char* className = "Test",
                       const char* layoutPath = "")
    {
        return dynamic_cast<TestWidget*>(Layouts().CreateWidget(className, name, parent, layoutPath));
    }
    TestWidget* Find(const char* name) { return dynamic_cast<TestWidget*>(Layouts().FindWidget(name)); }
    // One update's worth of deferred deletion.
    void Flush() { m_app->ProcessDeferredDeletes(); }
    // Names come in the order of the manager's own container, which tests compare directly.
    std::vector<std::string> RegisteredNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : Layouts().GetWidgets())
            names.push_back(entry.first);
        return names;
    }

    std::unique_ptr<EngineApp> m_app;
};

} // namespace EngineTest
