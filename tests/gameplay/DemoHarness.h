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
#include "engine/core/ThxFunctor.h"
#include "game/Menu.h"
#include "support/DemoDataCache.h"

namespace SceneTest {

// Lays the data of `manifests` (file names in the manifest folder) into
// `program`, loose, as the generator makes it (once per test binary); a
// manifest that does not parse or a failed generation fails the test
// fatally.
inline void GenerateDemoData(const TestSupport::TempFolder& program, const std::vector<const char*>& manifests)
{
    ASSERT_TRUE(TestSupport::LayDemoData(program.String(), {manifests.begin(), manifests.end()}, false));
}

// Only the files of `manifests` whose data names begin with one of
// `prefixes` (layouts, animations, pictures, fonts), for fixtures that need
// a few of the demo data's files and should stay quick.
inline void GenerateDemoFiles(const TestSupport::TempFolder& program, std::initializer_list<const char*> manifests,
                              std::initializer_list<const char*> prefixes)
{
    std::string name = "some\n";
    for (const char* manifest : manifests)
        name += std::string(manifest) + "\n";
    name += "\n";
    for (const char* prefix : prefixes)
        name += std::string(prefix) + "\n";
    const std::vector<const char*> files(manifests);
    const std::vector<const char*> wanted(prefixes);
    auto make = [&files, &wanted](DemoData::Manifest& some, std::string& error) {
        DemoData::Manifest all;
        for (const char* file : files) {
            const std::string path = std::string(VELMORA_DEMO_MANIFEST) + "/" + file;
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            if (!DemoData::ParseManifestText(text, path, all, error))
                return false;
        }
        auto kept = [&wanted](const auto& spec) {
            return std::any_of(wanted.begin(), wanted.end(),
                               [&spec](const char* prefix) { return spec.path.rfind(prefix, 0) == 0; });
        };
        std::copy_if(all.layouts.begin(), all.layouts.end(), std::back_inserter(some.layouts), kept);
        std::copy_if(all.animations.begin(), all.animations.end(), std::back_inserter(some.animations), kept);
        std::copy_if(all.images.begin(), all.images.end(), std::back_inserter(some.images), kept);
        std::copy_if(all.fonts.begin(), all.fonts.end(), std::back_inserter(some.fonts), kept);
        return true;
    };
    ASSERT_TRUE(TestSupport::LayDemoDataMade(program.String(), name, make, false));
}

// The console font the test layouts' labels use, made by the generator.
inline void GenerateConsoleFont(const TestSupport::TempFolder& program)
{
    ASSERT_TRUE(TestSupport::LayDemoDataOf(program.String(), {{"fonts", "font fonts\\console.txt 12\n"}}, false));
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
    bool Loaded(const char* layout) { return g_pLayoutManager->GetLayoutSet(layout) != nullptr; }
    TMenu& Menu() { return *m_app->GetMenu(); }
    // The main menu with `player` current ("" for none), its intro skipped
    // by its button and the no-sound message closed.
    void StartAtMenu(const std::string& player)
    {
        StartGame();
        ASSERT_FALSE(HasFatalFailure());
        Menu().GetLogin().SetName(player);
        EnterMenuSkippingTheIntro();
        ASSERT_TRUE(Menu().m_bIntroPlayed);
        Step(20);
        if (Loaded(TDlgOK::kLayout))
            Click("OK_button");
        Step(20);
    }
};

} // namespace SceneTest
