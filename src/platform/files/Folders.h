#pragma once

// Well-known folders, as Linux paths without a final '/'.

#include <string>

namespace Platform {

// $XDG_DATA_HOME, else ~/.local/share: where the application keeps its data.
std::string GetDataHomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string GetConfigHomeFolder();
// $XDG_DOCUMENTS_DIR, else ~/Documents.
std::string GetDocumentsFolder();
// $XDG_RUNTIME_DIR; empty when it is unset (the caller picks its own
// folder: the data home's top is shared by every program).
std::string GetRuntimeFolder();
// The running program's file and its folder (/proc/self/exe).
std::string GetProgramFile();
std::string GetProgramFolder();

} // namespace Platform
