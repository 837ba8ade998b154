// Raw bytes as a player's settings file, read and written back as the game
// does: the options and the counters read it, the profile save writes it.
// Every value read lies within its range; a damaged file is kept aside byte
// for byte before the first write over it, a sound one is not; what was
// written reads back as what the game held, and a second round writes the
// same bytes.

#include "GameFuzzApp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundEngine.h"
#include "game/Menu.h"
#include "game/Options.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"
#include "storage/IniStore.h"

namespace {

GameApp* App()
{
    static std::unique_ptr<GameApp> app = [] {
        Platform::SetTraceSink([](std::string_view) {});
        auto made = MakeFuzzGameApp("profile");
        made->GetMenu()->GetLogin().SetName("Fuzz");
        return made;
    }();
    return app.get();
}

// What the game holds of the profile after reading it.
struct Held {
    std::vector<int> ints;
    float hintTime = 0.0f;
    float skipTime = 0.0f;
    bool operator==(const Held&) const = default;
};

Held Read(GameApp& app, const std::string& profile)
{
    Glim::IniStore::Forget(profile);
    TMenu& menu = *app.GetMenu();
    menu.m_Options.ReadProfile();
    app.m_bWindowed = Game::ReadProfileInt(profile, "Windowed", 0) != 0;   // as the start-up reads it
    (void)app.LoadFromText(std::nullopt);   // the counters, without a save
    Held held;
    held.ints = {menu.m_Difficulty.m_iOptions, menu.m_Options.m_bMuteAll ? 1 : 0, app.m_bWindowed ? 1 : 0,
                 app.m_bCustomCursorSetting ? 1 : 0, app.m_iAchievementFlags, app.m_iAchievementHOThreeInRow,
                 app.m_iAchievementHONoHint, app.m_iAchievementMGThreeInRow, app.m_iAchievementMGNoSkip,
                 app.m_iCollectibleFlags0, app.m_iCollectibleFlags1, app.m_iCollectibleSetFlags0,
                 app.m_iCollectibleSetFlags1, app.m_iCharacterFlags, app.m_iMorphingFlags};
    for (const char* key : {"Sound Volume", "Music Volume", "Ambient Volume", "VO Volume"})
        held.ints.push_back(Game::ReadProfileInt(profile, key, 0));
    held.hintTime = menu.m_Difficulty.m_fHintTime;
    held.skipTime = menu.m_Difficulty.m_fSkipTime;
    return held;
}

void CheckRanges(const GameApp& app, const Held& held)
{
    if ((held.ints[0] & ~TDifficulty::kOptionBits) != 0)
        std::abort();
    for (int counter : {app.m_iAchievementHOThreeInRow, app.m_iAchievementHONoHint, app.m_iAchievementMGThreeInRow,
                        app.m_iAchievementMGNoSkip})
        if (counter < 0 || counter > Game::kMaxProfileCounter)
            std::abort();
    for (size_t i = held.ints.size() - 4; i < held.ints.size(); ++i)
        if (held.ints[i] < 0 || held.ints[i] > 100)
            std::abort();
    for (float time : {held.hintTime, held.skipTime})
        if (!(time >= 0.0f && time <= TDifficulty::kNever))
            std::abort();
}

std::optional<std::vector<uint8_t>> Bytes(const std::string& path)
{
    return Platform::ReadWholeFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameApp* app = App();
    const std::string profile = Game::PlayerFilePath(Game::GetSaveFolder(), "Fuzz", ".ini");
    const std::string aside = profile + ".bad";
    (void)Platform::RemoveFile(aside);
    if (!Platform::WriteFileAtomically(profile, std::span(data, size)))
        std::abort();
    const bool damaged = Glim::IniFile(profile).IsDamaged();
    const bool wide = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;

    // The input read and written: a damaged one kept aside as it was.
    const Held first = Read(*app, profile);
    CheckRanges(*app, first);
    app->GetMenu()->SaveProfile();
    const std::optional<std::vector<uint8_t>> kept = Bytes(aside);
    if (damaged != kept.has_value() || (kept && *kept != std::vector<uint8_t>(data, data + size)))
        std::abort();

    // What the game wrote holds the integers it held and is sound. Times
    // keep the six digits the profile stores them with; the first rewrite
    // of a UTF-16 file may merge keys whose blanks it cleans.
    const Held second = Read(*app, profile);
    CheckRanges(*app, second);
    if (!wide && (second.ints != first.ints || Glim::IniFile(profile).IsDamaged()))
        std::abort();
    (void)Platform::RemoveFile(aside);
    app->GetMenu()->SaveProfile();
    const std::optional<std::vector<uint8_t>> written = Bytes(profile);

    // From then on a round changes nothing.
    const Held third = Read(*app, profile);
    if (third != second || Glim::IniFile(profile).IsDamaged())
        std::abort();
    app->GetMenu()->SaveProfile();
    if (!written || Bytes(profile) != written || Bytes(aside).has_value())
        std::abort();
    return 0;
}
