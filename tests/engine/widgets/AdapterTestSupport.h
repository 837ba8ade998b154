/*
 * Runs a whole engine around small test widgets and lets a test watch both what the widgets
 * receive and what the editor is told. The fixture opens the file store, builds the application,
 * starts the engine and registers the widget classes, then takes it all down in reverse. Widgets
 * are made by name through the layout manager, which calls the factories here and owns the
 * results; tests hold plain pointers. Mouse events are logged in the widget itself, while editor
 * messages pass through a plain callback into a log reached by a global pointer, set by
 * ListenAsEditor() and cleared at tear-down.
 */
#pragma once

// Widgets built on the real adapter ("Probe" over Glim::Widget with raw data,
// "Check" over Glim::Checkbox), an application whose screen transform reads
// the widget "Screen", a program folder for layout files, a fake clock, and a
// fake editor that records what the engine tells it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layout/hxDocumentCache.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxWidgetEx.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Checkbox.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/Clock.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace AdapterTest {

// Each value is the row of the same property in kProbeProperties, so both lists must change
// together: "Text" is entry 7 counting from 0, and so is kText.
enum ProbeRow : int { kTop, kLeft, kWidth, kHeight, kZOrder, kVisible, kLayer, kText, kIgnoreMouse };

inline const hxPropertyDesc kProbeProperties[] = {
    {"Top", hxPropertyType_Float},      {"Left", hxPropertyType_Float},
    {"Width", hxPropertyType_Integer},  {"Height", hxPropertyType_Integer},
    {"zOrder", hxPropertyType_Integer}, {"Visible", hxPropertyType_Integer},
    {"Layer", hxPropertyType_Integer},  {"Text", hxPropertyType_String},
    {"IgnoreMouseClicks", hxPropertyType_Integer},
    {nullptr, 0},
};

// Built on first use and kept until the program ends, so the address each widget receives in its
// constructor stays valid.
inline const hxPropertyTable& ProbeTable()
{
    static const hxPropertyTable table(kProbeProperties);
    return table;
}

// Adds a text property, raw data and an event log to any base whose constructor takes the creation
// info, the property table and then its own arguments.
template <class Base>
class ProbeOf : public Base {
public:
    template <class... Args>
    explicit ProbeOf(const hxWidgetCreateInfo& info, Args&&... args)
        : Base(info, &ProbeTable(), std::forward<Args>(args)...) {}

    // The common properties are tried first and only the Text row is handled here; for an unknown
    // index the caller's text is left unchanged.
    void GetPropertyAt(int index, std::string& text) override
    {
        if (!this->GetCommonProperty(index, text) && index == kText)
            text = m_sText;
    }
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        // The helper gets the old text and returns the one to keep, so its result has to be stored
        // back.
        if (!this->SetCommonProperty(index, text, flags) && index == kText)
            m_sText = hxAssignStringProperty(*this, index, text, m_sText, flags);
    }
    int GetRawDataCount() override { return static_cast<int>(m_aRaw.size()); }
    std::string GetRawData(int index) override
    {
        return index >= 0 && index < GetRawDataCount() ? m_aRaw[static_cast<size_t>(index)] : std::string();
    }
    // Writing past the end grows the list: index 3 on an empty list gives four entries, the first
    // three empty. Negative indices are ignored, and GetRawData() answers any index out of range
    // with an empty string.
    void SetRawData(int index, std::string text) override
    {
        if (index < 0)
            return;
        if (static_cast<size_t>(index) >= m_aRaw.size())
            m_aRaw.resize(static_cast<size_t>(index) + 1);
        m_aRaw[static_cast<size_t>(index)] = std::move(text);
    }
    // The mouse overrides log and do not call the base, so its own reaction to these events
    // doesn't run in a probe.
    void OnClick(int x, int y, int, int) override { m_aEvents.push_back("click " + std::to_string(x) + "," + std::to_string(y)); }
    void OnMouseUp(int, int, int, int) override { m_aEvents.push_back("up"); }
    void OnMouseDrag(int, int) override { m_aEvents.push_back("drag"); }

    std::string m_sText;
    std::vector<std::string> m_aRaw;
    std::vector<std::string> m_aEvents;
};

using Probe = ProbeOf<hxWidgetEx<Glim::Widget>>;
using ProbeCheck = ProbeOf<hxWidgetEx<Glim::Checkbox>>;

inline std::unique_ptr<hxWidget> MakeProbe(const hxWidgetCreateInfo* info)
{
    return std::make_unique<Probe>(*info);
}

inline std::unique_ptr<hxWidget> MakeCheck(const hxWidgetCreateInfo* info)
{
    // The extra null goes through ProbeOf to the checkbox base, after the table; the plain probe
    // has no such argument.
    return std::make_unique<ProbeCheck>(*info, nullptr);
}

class ProbeApp : public Glim::GlimAppBase {
public:
    void UpdateFractionHook() override {}
    void GetScreenTransform(float* x, float* y, float* scale, float* offsetsX, float* offsetsY) override
    {
        hxGetScreenTransform(x, y, scale, offsetsX, offsetsY);
    }
};

// What the fake editor heard: every message's code, and a line for the
// messages the tests look at.
struct EditorLog {
    std::vector<int> codes;
    std::vector<std::string> lines;
};

// Global because the editor callback is a bare function pointer with no room for a context. While
// null, messages are dropped.
inline EditorLog* g_pEditorLog = nullptr;

// Records each message's code, adds a text line for selected kinds, and returns 0 for all of them.
inline int FakeEditor(hxEditorMessage* message, int, const char*)
{
    if (g_pEditorLog == nullptr)
        return 0;
    g_pEditorLog->codes.push_back(message->code);
    // Building a std::string from a null pointer is undefined, so a missing name is written as
    // "(null)".
    auto name = [](const char* text) { return std::string(text != nullptr ? text : "(null)"); };
    switch (message->code) {
    case hxMsg_MouseDown:
    case hxMsg_MouseUp: {
        // Both button messages are read through one struct, and the code at the start of the line
        // tells them apart. A press at 10,20 ends in "10,20 layout " and the layout position.
        const auto* m = static_cast<const hxMsgMouseDown*>(message);
        g_pEditorLog->lines.push_back(std::to_string(m->code) + " " + std::to_string(m->x) + "," +
                                      std::to_string(m->y) + " layout " + std::to_string(m->layoutX) + "," +
                                      std::to_string(m->layoutY));
        break;
    }
    case hxMsg_MouseDrag: {
        const auto* m = static_cast<const hxMsgMouseDrag*>(message);
        // The code is typed into the text: a drag by 2,-1 ending at 30,40 gives "8 2,-1 to 30,40".
        g_pEditorLog->lines.push_back("8 " + std::to_string(m->dx) + "," + std::to_string(m->dy) + " to " +
                                      std::to_string(m->x) + "," + std::to_string(m->y));
        break;
    }
    case hxMsg_Selected:
    case hxMsg_Deselected:
        g_pEditorLog->lines.push_back(std::to_string(message->code) + " " +
                                      name(static_cast<const hxMsgSelected*>(message)->widgetName));
        break;
    case hxMsg_WidgetInfo: {
        const auto* m = static_cast<const hxMsgWidgetInfo*>(message);
        // A top-level widget with a null parent name reads like "20 card in (null) z3".
        g_pEditorLog->lines.push_back("20 " + name(m->widgetName) + " in " + name(m->parentName) + " z" +
                                      std::to_string(m->zOrder));
        break;
    }
    case hxMsg_WidgetClass:
        g_pEditorLog->lines.push_back("3 " + name(static_cast<const hxMsgWidgetClass*>(message)->className));
        break;
    default:
        break;
    }
    return 0;
}

class Fixture : public ::testing::Test {
protected:
    // Read in SetUp(), after construction is complete, so a derived fixture's override takes
    // effect.
    virtual bool EditorMode() const { return false; }

    void SetUp() override
    {
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        m_app = std::make_unique<ProbeApp>();
        // The sizes are set before the engine starts on this application.
        m_app->m_iWidth = 1024;
        m_app->m_iHeight = 768;
        m_app->m_iContentWidth = 1024;
        hxInitEngine(m_app.get(), EditorMode());
        hxRegisterWidgetClass("Probe", MakeProbe);
        hxRegisterWidgetClass("Check", MakeCheck);
        // Drops misses recorded during start-up, so that a test sees only its own.
        Platform::ClearRecordedMisses();
    }
    void TearDown() override
    {
        // Cleared first, so messages sent during shutdown are not logged. Deferred deletes are
        // then processed while the application that holds them still exists.
        g_pEditorLog = nullptr;
        hxShutdownEngine();
        m_app->ProcessDeferredDeletes();
        m_app.reset();
        Glim::GroupFileStore::Shutdown();
        Platform::ClearRecordedMisses();
    }

    hxLayoutManager& Layouts() { return *g_pLayoutManager; }
    Glim::WidgetManager& Manager() { return *m_app->GetWidgetManager(); }
    void Flush() { m_app->ProcessDeferredDeletes(); }

    // The fake editor hears everything from now on.
    void ListenAsEditor()
    {
        // Both are needed: the callback brings the messages in, and the pointer gives them a place
        // to go.
        g_pEditorLog = &m_editor;
        Layouts().m_pfnEditorCallback = FakeEditor;
    }

    // W and className must agree, as in Create<ProbeCheck>("c", nullptr, "Check"); if they don't,
    // the cast gives null although the widget was created.
    template <class W = Probe>
    W* Create(const char* name, hxWidget* parent = nullptr, const char* className = "Probe")
    {
        return dynamic_cast<W*>(Layouts().CreateWidget(className, name, parent, ""));
    }
    template <class W = Probe>
    W* Find(const char* name)
    {
        return dynamic_cast<W*>(Layouts().FindWidget(name));
    }
    hxScreen* MakeScreen() { return Create<hxScreen>("Screen", nullptr, "Screen"); }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& entry : Layouts().GetWidgets())
            names.push_back(entry.first);
        return names;
    }

    void Write(const std::string& relative, const std::string& bytes) { m_folder.Write(relative, bytes); }

    // Five seconds in nanoseconds. Declared first, the fake clock is destroyed after the other
    // members.
    Platform::ScopedFakeClock m_clock{5'000'000'000ull};
    TestSupport::TempFolder m_folder;
    std::unique_ptr<ProbeApp> m_app;
    EditorLog m_editor;
};

// Runs the same set-up with the engine started in editor mode; hearing its messages still takes a
// call to ListenAsEditor().
class EditorFixture : public Fixture {
protected:
    bool EditorMode() const override { return true; }
};

} // namespace AdapterTest
