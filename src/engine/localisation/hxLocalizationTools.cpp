/*
 * Runs the developer jobs on an already loaded localisation table: write one language as an ini
 * file, rebuild the workbook from a scan, or merge a translated workbook. Export and import first
 * check that start-up could read the workbook, then change the table in memory, and save "loc.xml"
 * as their last step. A failure on the way returns through Fail, which reports the reason, so the
 * file on disk is not touched before that save.
 */
#include "engine/localisation/hxLocalizationTools.h"

#include "engine/localisation/hxLocalization.h"
#include "storage/Common.h"
#include "storage/StringUtil.h"
#include "storage/IniStore.h"

#include <cstdio>
#include <string>

namespace {

// Returns false so that a caller can report and leave in one statement.
bool Fail(const char* tool, const std::string& why)
{
    Glim::NoticePrintf("Error: %s: %s\n", tool, why.c_str());
    return false;
}

// The tools' one line of console output: standard output, flushed at once.
void WriteConsole(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// A table that start-up could not read whole must not replace the workbook.
bool WorkbookReadable(const hxLocalization& table, const char* tool)
{
    if (!table.m_bWorkbookUnreadable)
        return true;
    return Fail(tool, "loc.xml could not be read at start-up; it is left as it is");
}

} // namespace

std::string hxLocSourceFolderSetting(std::string_view programFolder)
{
    std::string folder =
        Glim::IniStore::GetString("Tools", "LocSourceFolder", "", std::string(programFolder) + "game.ini");
    // An empty setting must stay empty: with the program folder put in front, it would no longer
    // be recognised as unset by hxRunExport.
    if (folder.empty())
        return folder;
    // With the program folder "C:\Game\", "code" becomes "C:\Game\code\", while "/src/" is
    // returned unchanged.
    if (folder.front() != '/')
        folder = std::string(programFolder) + folder;
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

bool hxRunExportIni(const hxLocalization& table, std::string_view programFolder, int language)
{
    const std::string path = std::string(programFolder) + "loc.ini";
    if (!table.SaveIni(path, language))
        return Fail("-exportini", "loc.ini could not be written for language " + std::to_string(language));
    return true;
}

bool hxRunExport(hxLocalization& table, std::string_view programFolder)
{
    constexpr const char* kTool = "-export";
    if (!WorkbookReadable(table, kTool))
        return false;
    const std::string sources = hxLocSourceFolderSetting(programFolder);
    if (sources.empty())
        return Fail(kTool, "no source folder is set (\"LocSourceFolder\" in section \"Tools\" of game.ini)");

    // Every refusal below comes before the table loses an entry: a scan that
    // found nothing would remove every text with its translations.
    table.BeginScan();
    if (table.ScanSources(sources) == 0)
        return Fail(kTool, "no source files in " + sources + "; loc.xml is left as it is");
    const std::string screens = std::string(programFolder) + "screen\\";
    if (table.ScanLayouts(screens) == 0)
        return Fail(kTool, "no layout files in " + Glim::ShownPath(screens) + "; loc.xml is left as it is");
    // Runs only after both scans, because a text that occurs in just one of them must keep its
    // entry.
    table.RemoveUnused();

    WriteConsole("Exporting...\n");
    if (!table.SaveWorkbook(std::string(programFolder) + "loc.xml"))
        return Fail(kTool, "loc.xml could not be written");
    return true;
}

bool hxRunImport(hxLocalization& table, std::string_view programFolder)
{
    constexpr const char* kTool = "-import";
    if (!WorkbookReadable(table, kTool))
        return false;
    // An import can fail after some rows have been copied. Leaving here keeps such a half-merged
    // table out of "loc.xml".
    if (!table.ImportWorkbook(std::string(programFolder) + "loc_rus.xml"))
        return Fail(kTool, "loc_rus.xml is missing or could not be read; loc.xml is left as it is");
    if (!table.SaveWorkbook(std::string(programFolder) + "loc.xml"))
        return Fail(kTool, "loc.xml could not be written");
    return true;
}
