#pragma once

// The developer tools over the localisation table, run by the entry point in
// place of the game after the table's start-up (hxLocalization::StartUp):
// "-exportini" writes one language column as "loc.ini", "-export" rebuilds
// the table from the sources and screen folders and writes "loc.xml",
// "-import" brings the Russian column of "loc_rus.xml" into "loc.xml". They
// open no window. Each returns false, with the reason on standard error,
// when it did not do its work; a refused run leaves "loc.xml" as it was.
//
// Their settings, in section "Tools" of the program folder's "game.ini":
// "LocSourceFolder", the folder of the game's source code (relative to the
// program folder unless it begins with '/'), and "LocDownloadUrl", the web
// folder the pictures of the links are published under. Both are empty
// unless set: the export then has no sources to scan and refuses.
//
// Thread: main thread, with the file store started on the program folder.

#include <string>
#include <string_view>

class hxLocalization;

// The settings above; the folder ends in '\' or '/', the address in '/'.
std::string hxLocSourceFolderSetting(std::string_view programFolder);
std::string hxLocDownloadUrlSetting(std::string_view programFolder);

// `programFolder` ends in '\'. `language` is the "Language" value of
// "game.ini" (what StartUp returned).
[[nodiscard]] bool hxRunExportIni(const hxLocalization& table, std::string_view programFolder, int language);
// Prints "Exporting..." on standard output before the workbook is written.
[[nodiscard]] bool hxRunExport(hxLocalization& table, std::string_view programFolder);
[[nodiscard]] bool hxRunImport(hxLocalization& table, std::string_view programFolder);
