#include "engine/localisation/hxLocalization.h"
#include "engine/localisation/hxLocalizationTools.h"

#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "storage/XmlDocument.h"

#include <optional>
#include <string>

namespace {

// Whether the workbook is there to be read, packed or loose.
bool WorkbookExists(const std::string& path)
{
    if (const std::optional<std::string> name = Glim::XmlStoreName(path);
        name && Glim::GroupFileStore::IsInitialised() && Glim::GroupFileStore::FindEntry(*name) >= 0)
        return true;
    return Platform::GetFileInfo(Platform::NativePath(path)).has_value();
}

} // namespace

std::string hxLocDownloadUrlSetting(std::string_view programFolder)
{
    // The web folder the game's pictures are published under, for the
    // export's links; a developer setting, ending in a slash.
    std::string address =
        Glim::IniStore::GetString("Tools", "LocDownloadUrl", "", std::string(programFolder) + "game.ini");
    if (!address.empty() && address.back() != '/')
        address += '/';
    return address;
}

int hxLocalization::StartUp(std::string_view programFolder, bool editorMode)
{
    const std::string folder(programFolder);
    SetDownloadUrl(hxLocDownloadUrlSetting(programFolder));
    m_iWorkbookFormat = 3;
    AddSectionNote("intro1_layout", "Intro before main menu");
    AddSectionNote("intro2_layout", "Intro after 'Play' button pressed");
    const std::string workbook = folder + "loc.xml";
    m_bWorkbookUnreadable = !LoadWorkbook(workbook) && WorkbookExists(workbook);
    if (m_bWorkbookUnreadable)
        Glim::DebugPrintf("Localisation: %s could not be read\n", workbook.c_str());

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
