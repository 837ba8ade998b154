#pragma once

// What the demo-data tests share on top of the scene harness: the program
// folder filled by the demo generator from named manifests, and the small
// lookups they all make of widgets and of the sounds played.

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "SceneHarness.h"
#include "demo-data/DemoGenerator.h"
#include "demo-data/DemoManifest.h"
#include "engine/ThxFunctor.h"

namespace SceneTest {

// Generates the data of `manifests` (file names in the manifest folder)
// into `program`; a manifest that does not parse or a failed generation
// fails the test fatally.
inline void GenerateDemoData(const TestSupport::TempFolder& program, const std::vector<const char*>& manifests)
{
    DemoData::Manifest manifest;
    std::string error;
    for (const char* name : manifests) {
        const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + name;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(DemoData::ParseManifestText(text, path, manifest, error)) << error;
    }
    const DemoData::GenerateResult made = DemoData::Generate(manifest, program.String(), false);
    ASSERT_TRUE(made.ok) << made.error;
}

// Only the files of `manifests` whose data names begin with one of
// `prefixes` (layouts, animations, pictures, fonts), for fixtures that need
// a few of the demo data's files and should stay quick.
inline void GenerateDemoFiles(const TestSupport::TempFolder& program, std::initializer_list<const char*> manifests,
                              std::initializer_list<const char*> prefixes)
{
    DemoData::Manifest all;
    std::string error;
    for (const char* name : manifests) {
        const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + name;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(DemoData::ParseManifestText(text, path, all, error)) << error;
    }
    auto wanted = [&prefixes](const auto& spec) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&spec](const char* prefix) { return spec.path.rfind(prefix, 0) == 0; });
    };
    DemoData::Manifest some;
    std::copy_if(all.layouts.begin(), all.layouts.end(), std::back_inserter(some.layouts), wanted);
    std::copy_if(all.animations.begin(), all.animations.end(), std::back_inserter(some.animations), wanted);
    std::copy_if(all.images.begin(), all.images.end(), std::back_inserter(some.images), wanted);
    std::copy_if(all.fonts.begin(), all.fonts.end(), std::back_inserter(some.fonts), wanted);
    const DemoData::GenerateResult made = DemoData::Generate(some, program.String(), false);
    ASSERT_TRUE(made.ok) << made.error;
}

// The console font the test layouts' labels use, made by the generator.
inline void GenerateConsoleFont(const TestSupport::TempFolder& program)
{
    DemoData::Manifest manifest;
    std::string error;
    ASSERT_TRUE(DemoData::ParseManifestText("font fonts\\console.txt 12\n", "fonts", manifest, error)) << error;
    const DemoData::GenerateResult made = DemoData::Generate(manifest, program.String(), false);
    ASSERT_TRUE(made.ok) << made.error;
}

// A callback that runs a test's body; registered under a name a layout
// gives, or handed to an object as its functor.
class TestCallback final : public ThxFunctorBase {
public:
    explicit TestCallback(std::function<void()> body) : m_Body(std::move(body)) {}
    void Call(hxWidgetEvent*) override { m_Body(); }

private:
    std::function<void()> m_Body;
};

class DemoFixture : public SceneFixture {
protected:
    // How often the sound was played since the last clear.
    int Played(const std::string& name)
    {
        const std::vector<std::string> played = m_pSounds->Played();
        return static_cast<int>(std::count(played.begin(), played.end(), name));
    }
};

} // namespace SceneTest
