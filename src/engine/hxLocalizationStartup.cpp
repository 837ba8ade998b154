#include "engine/hxLocalization.h"

#include "storage/IniStore.h"

#include <string>

namespace {

// The web folder the game's pictures are published under; only the export
// scan reads it. Ends in a slash.
constexpr std::string_view kDownloadUrl = "https://downloads.lanternfold.example/velmora/";

} // namespace

int hxLocalization::StartUp(std::string_view programFolder, bool editorMode)
{
    const std::string folder(programFolder);
    SetDownloadUrl(std::string(kDownloadUrl));
    m_iWorkbookFormat = 3;
    AddSectionNote("intro1_layout", "Intro before main menu");
    AddSectionNote("intro2_layout", "Intro after 'Play' button pressed");
    LoadWorkbook(folder + "loc.xml");

    // Only 0 to 12 name a language; any other value (the columns and files
    // end at 12) reads as English.
    const int value = Glim::IniStore::GetInt("Game", "Language", 0, folder + "game.ini");
    const bool known = value >= 0 && value < kLocLanguageCount;
    if (editorMode) {
        m_bShowOriginal = true;
        m_iLanguage = 0;
    } else {
        m_iLanguage = static_cast<uint8_t>(known ? value : 0);
    }
    // Only the configured language's file: each file is narrowed into its
    // own language's encoding, into its own column.
    if (known)
        LoadIni(folder + std::string(hxLanguageIniFile(value)), value);
    return value;
}
