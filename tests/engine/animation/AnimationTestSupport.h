#pragma once

// The animation tests' fixture: the engine fixture on a fake clock started
// at a time a float cannot hold, a program folder of its own for animation
// files, widgets of class "Recorder" that take message 14 as the adapter
// does and record every SetProperty call, and finish functors that count
// their calls and their deaths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineTestSupport.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxWidgetEx.h"
#include "platform/system/Clock.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace AnimationTest {

using namespace EngineTest;

struct PropertyCall {
    std::string widget;
    std::string property;
    std::string text;
    int flags;

    bool operator==(const PropertyCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PropertyCall& call)
{
    return out << call.widget << "." << call.property << "=" << call.text << " flags " << call.flags;
}

// A widget of the real adapter, so values arrive as message 14 the way they
// do in the game. It records every SetProperty call and the codes of the
// messages it receives.
class RecordingWidget : public hxWidgetEx<Glim::Widget> {
public:
    explicit RecordingWidget(const hxWidgetCreateInfo& info) : hxWidgetEx<Glim::Widget>(info, &TestTable()) {}

    void GetPropertyAt(int index, std::string& text) override
    {
        if (GetCommonProperty(index, text))
            return;
        if (index == kColor)
            text = hxFormatColor(m_uColor);
        else if (index == kText)
            text = m_sText;
    }
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        if (SetCommonProperty(index, text, flags))
            return;
        if (index == kColor)
            m_uColor = hxParseColorProperty(*this, index, text, m_uColor, flags);
        else if (index == kText)
            m_sText = hxAssignStringProperty(*this, index, text, m_sText, flags);
    }
    void SetProperty(const char* name, const char* text, int flags) override
    {
        if (m_pCalls != nullptr)
            m_pCalls->push_back({m_sName, name, text, flags});
        hxWidgetEx<Glim::Widget>::SetProperty(name, text, flags);
    }
    int HandleEditorCommand(hxEditorMessage* message, int flags, const char* name) override
    {
        m_aCodes.push_back(message->code);
        return hxWidgetEx<Glim::Widget>::HandleEditorCommand(message, flags, name);
    }

    uint32_t m_uColor = 0;
    std::string m_sText;
    std::vector<int> m_aCodes;
    std::vector<PropertyCall>* m_pCalls = nullptr;
};

inline std::unique_ptr<hxWidget> MakeRecordingWidget(const hxWidgetCreateInfo* info)
{
    return std::make_unique<RecordingWidget>(*info);
}

// Counts calls and deaths of the functors made by Make; `body` runs inside
// each call.
struct FunctorProbe {
    int calls = 0;
    int deaths = 0;
    std::vector<hxAnimationContainer*> senders;
    std::function<void(hxWidgetEvent*)> body;

    class Functor final : public ThxFunctorBase {
    public:
        explicit Functor(FunctorProbe& probe) : m_probe(probe) {}
        ~Functor() override { ++m_probe.deaths; }
        void Call(hxWidgetEvent* event) override
        {
            ++m_probe.calls;
            m_probe.senders.push_back(event != nullptr ? event->animation : nullptr);
            if (m_probe.body)
                m_probe.body(event);
        }

    private:
        FunctorProbe& m_probe;
    };

    std::unique_ptr<ThxFunctorBase> Make() { return std::make_unique<Functor>(*this); }
};

constexpr uint64_t kSecond = 1'000'000'000u;
constexpr uint64_t kMillisecond = 1'000'000u;

class AnimationFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        hxGameClock::Start();
        // Far into the run, and not a float: a start time kept in float
        // would be off by milliseconds here.
        m_clock->Advance(100000 * kSecond + 300 * kMillisecond + 7);
        EngineFixture::SetUp();
        hxRegisterWidgetClass("Recorder", MakeRecordingWidget);
        Glim::GroupFileStore::Init(m_base.ProgramPath());
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        Glim::GroupFileStore::Shutdown();
        hxResumeGameTime();
    }

    hxAnimationManager& Animations() { return *g_pAnimationManager; }

    RecordingWidget* Widget(const char* name)
    {
        auto* widget = dynamic_cast<RecordingWidget*>(Layouts().CreateWidget("Recorder", name, nullptr, ""));
        if (widget != nullptr)
            widget->m_pCalls = &m_calls;
        return widget;
    }

    RecordingWidget* Recorder(const char* name)
    {
        return dynamic_cast<RecordingWidget*>(Layouts().FindWidget(name));
    }

    // The last text written to widget.property, "" when none was.
    std::string Last(const std::string& widget, const std::string& property) const
    {
        for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
            if (it->widget == widget && it->property == property)
                return it->text;
        }
        return std::string();
    }

    void Advance(uint64_t nanoseconds) { m_clock->Advance(nanoseconds); }
    // Moves the clock so that the game time is `seconds` after `from`.
    void AdvanceTo(double from, double seconds)
    {
        const double target = from + seconds;
        const double now = hxGameTime();
        m_clock->Advance(static_cast<uint64_t>(std::llround((target - now) * 1e9)));
    }

    Platform::ScopedFakeClock m_clock{5 * kSecond};
    TestSupport::TempFolder m_base;
    std::vector<PropertyCall> m_calls;
};

} // namespace AnimationTest
