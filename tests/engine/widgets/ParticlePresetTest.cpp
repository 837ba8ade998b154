// Particle presets: instances under fresh names, numbers never reused, keys
// for every widget of an instance, and bad files that take back only what
// they made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/widgets/hxParticleSource.h"
#include "engine/widgets/hxRope.h"

#include "engine/widgets/EffectTestSupport.h"

namespace ParticlePresetCases {

// A test passes another root to break the opening tag alone; the closing tag is always the same.
std::string Layout(const std::string& widgets, const char* root = "<WidgetLayout version=\"1\">")
{
    return std::string("<?xml version=\"1.0\" ?>\n") + root + "\n" + widgets + "</WidgetLayout>\n";
}

// Attributes and children are pasted in unescaped, so the caller supplies well-formed XML, quotes
// included.
std::string Widget(const std::string& attributes, const std::string& children = "")
{
    return "<Widget " + attributes + ">" + children + "</Widget>\n";
}

// Gives one property element, such as <SourceX value="100" />.
std::string Value(const char* name, const std::string& value)
{
    return std::string("<") + name + " value=\"" + value + "\" />";
}

// Two sources after a "Screen" source and a widget of another class.
const std::string kTail =
    Layout(Widget("class=\"Particle Source\" name=\"SCREEN\"", Value("SourceX", "1")) +
           Widget("class=\"Rope\" name=\"line\"") +
           Widget("class=\"Particle Source\" name=\"spark\" editorHidden=\"1\"", Value("SourceX", "100")) +
           Widget("class=\"Particle Source\" name=\"glow\"", Value("SourceY", "7") + Value("Linked", "1")));

class PresetTest : public EffectTest::EffectFixture {
protected:
    // The base call comes first because it starts the engine that creates the rope and owns the
    // layout sets.
    void SetUp() override
    {
        EffectFixture::SetUp();
        Write("screen/particles/tail/layout.xml", kTail);
        // The running scene: one widget from an ordinary layout.
        m_scene = Create<hxRope>("Rope", "sceneRope");
        // The rope is entered in a layout set by hand, without a file behind it. The tests use
        // this set to prove that loading and unloading presets leaves other layouts alone.
        Layouts().OpenLayoutSet("screen\\s1\\layout.xml").insert(m_scene);
    }
    // Names come in the iteration order of the widget container, and the tests compare them in
    // that order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& entry : Layouts().GetWidgets())
            names.push_back(entry.first);
        return names;
    }
    std::string Text(const std::string& widget, const char* property)
    {
        // The placeholder makes an absent widget fail with a text that differs from that of an
        // empty property.
        std::string text = "(missing)";
        if (hxWidget* w = Layouts().FindWidget(widget.c_str()))
            w->GetProperty(property, text);
        return text;
    }
    // The result is the number of the new preset, or 0 when the file could not be loaded.
    int Load(const char* path = "screen\\particles\\tail\\layout.xml") { return Layouts().LoadParticlePreset(path); }

    hxRope* m_scene = nullptr;
};

TEST_F(PresetTest, SameFileTwiceGivesTwoSets)
{
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(Load(), 2);
    using Strings = std::vector<std::string>;
    // A name is built from the preset number, a counter and the name in the file. The counter runs
    // over accepted sources only: the "SCREEN" source and the rope are skipped, so "spark" gets 1
    // and "glow" 2.
    EXPECT_EQ(Names(), (Strings{"PARTICLE_1_1_spark", "PARTICLE_1_2_glow", "PARTICLE_2_1_spark", "PARTICLE_2_2_glow",
                                "sceneRope"}));
    EXPECT_EQ(Text("PARTICLE_2_1_spark", "SourceX"), "100");
    EXPECT_EQ(Text("PARTICLE_1_2_glow", "Linked"), "1");
    EXPECT_TRUE(Layouts().FindWidget("PARTICLE_1_1_spark")->IsEditorHidden());
    ASSERT_NE(Layouts().GetLayoutSet("PARTICLE_1"), nullptr);
    EXPECT_EQ(Layouts().GetLayoutSet("PARTICLE_1")->size(), 2u);
    EXPECT_EQ(Layouts().GetLayoutSet("PARTICLE_2")->size(), 2u);
    // Holds the number the next successful load will get.
    EXPECT_EQ(Layouts().m_iNextPreset, 3);
}

// A file without any particle source is still a success: it uses up number 1 and leaves a set that
// exists but is empty, unlike a bad file, which returns 0 and leaves no set.
TEST_F(PresetTest, FileOfOtherClassesGivesAnEmptySet)
{
    Write("other.xml", Layout(Widget("class=\"Rope\" name=\"a\"")));
    const int n = Load("other.xml");
    EXPECT_EQ(n, 1);
    ASSERT_NE(Layouts().GetLayoutSet("PARTICLE_1"), nullptr);
    EXPECT_TRUE(Layouts().GetLayoutSet("PARTICLE_1")->empty());
}

TEST_F(PresetTest, UnloadByNumber)
{
    ASSERT_EQ(Load(), 1);
    ASSERT_EQ(Load(), 2);
    // None of these numbers belongs to a loaded preset, so nothing may go: two presets of two
    // widgets and the rope make 5.
    for (int n : {0, -3, 7})
        Layouts().UnloadParticlePreset(n);
    EXPECT_EQ(Names().size(), 5u);
    Layouts().UnloadParticlePreset(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"PARTICLE_2_1_spark", "PARTICLE_2_2_glow", "sceneRope"}));
    EXPECT_EQ(Layouts().GetLayoutSet("PARTICLE_1"), nullptr);
    // Numbers are not reused.
    EXPECT_EQ(Load(), 3);
}

TEST_F(PresetTest, UnloadAllPresetsKeepsOrdinaryLayouts)
{
    ASSERT_EQ(Load(), 1);
    ASSERT_EQ(Load(), 2);
    Layouts().UnloadParticlePresets();
    EXPECT_EQ(Names(), (std::vector<std::string>{"sceneRope"}));
    // The sets must go along with their widgets; a leftover set would still carry the "PARTICLE_"
    // prefix.
    for (const auto& entry : Layouts().m_LayoutSets)
        EXPECT_EQ(entry.first.find("PARTICLE_"), std::string::npos);
    EXPECT_NE(Layouts().GetLayoutSet("screen\\s1\\layout.xml"), nullptr);
}

TEST_F(PresetTest, KeysForEveryWidgetOfThePreset)
{
    ASSERT_EQ(Load(), 1);
    ASSERT_EQ(Load(), 2);
    hxAnimationContainer container;
    Layouts().AddParticlePresetKey("SourceX", "300", 2, &container, 10);
    // Preset 9 was never loaded, so this call must add nothing and the count below stays at two.
    Layouts().AddParticlePresetKey("SourceX", "300", 9, &container, 10);
    ASSERT_EQ(container.tracks.size(), 2u);
    // A track is keyed by widget name and property, joined by a bar. "glow" gets a SourceX track
    // too, although its file entry sets only SourceY.
    for (const char* name : {"PARTICLE_2_1_spark|SourceX", "PARTICLE_2_2_glow|SourceX"}) {
        auto it = container.tracks.find(name);
        ASSERT_NE(it, container.tracks.end()) << name;
        EXPECT_EQ(it->second.propertyType, hxPropertyType_Integer);
        EXPECT_EQ(it->second.controllerType, hxController_Linear);
        ASSERT_EQ(it->second.keys.count(10), 1u);
        EXPECT_EQ(it->second.keys.at(10).value, "300");
    }
}

TEST_F(PresetTest, BadFileLeavesTheSceneInPlace)
{
    // Where a widget is at fault, a good source "a" precedes it, so the load fails after something
    // has already been made and has to be taken back. The "no name" case shows that a rope is
    // checked as well, though presets do not keep ropes.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no version", Layout(Widget("class=\"Particle Source\" name=\"a\""), "<WidgetLayout>")},
        {"no class", Layout(Widget("class=\"Particle Source\" name=\"a\"") + Widget("name=\"b\""))},
        {"no name", Layout(Widget("class=\"Particle Source\" name=\"a\"") + Widget("class=\"Rope\""))},
        {"no value", Layout(Widget("class=\"Particle Source\" name=\"a\"") +
                            Widget("class=\"Particle Source\" name=\"b\"", "<SourceX />"))},
        {"not XML", "<WidgetLayout version=\"1\"><Widget"},
        {"missing root", "<Other version=\"1\"/>"},
    };
    // A failed load must not use up a number, so this value has to hold after every case.
    const int next = Layouts().m_iNextPreset;
    for (const Case& c : cases) {
        Write("bad.xml", c.bytes);
        EXPECT_EQ(Load("bad.xml"), 0) << c.what;
        EXPECT_EQ(Names(), (std::vector<std::string>{"sceneRope"})) << c.what;
        EXPECT_EQ(Layouts().m_iNextPreset, next) << c.what;
        EXPECT_EQ(Layouts().GetLayoutSet("PARTICLE_1"), nullptr) << c.what;
        EXPECT_NE(Layouts().GetLayoutSet("screen\\s1\\layout.xml"), nullptr) << c.what;
    }
    // A file that does not exist ends like a malformed one, with 0.
    EXPECT_EQ(Load("missing.xml"), 0);
    // The number is still the first one.
    EXPECT_EQ(Load(), 1);
}

} // namespace
