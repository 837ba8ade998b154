#pragma once

// Developer tools that turn data folders into packed form, run from the
// command line after the store was initialised. They read below the store's
// base folder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Glim::GroupFileStore {

struct ScanRecord {
    std::string path;         // on disk, for reading the body
    std::string name;         // relative to the base folder, upper case, '\' between folders
    uint32_t size = 0;        // low 32 bits
    uint32_t timeStamp = 0;   // whole seconds since 1601, low 32 bits
};

// Appends the files below the base folder that match `maskPath`, a folder and
// a file mask joined by '\' ("sounds\*.ogg"; "*.*" matches every name). The
// mask is matched without regard to case. When recursive, every sub-folder
// whose name matches the same mask and does not begin with '.' is scanned in
// turn; links to folders are not followed. Entries come in name order, each
// matching sub-folder's files where the sub-folder stands. The temporaries of
// unfinished saves are left out; a mask holding a NUL byte finds nothing.
void ScanFolder(std::vector<ScanRecord>& list, std::string_view maskPath, bool recursive);

// Reads the masks of "group.cfg" in the base folder, one per line ("folder\mask"
// with an optional blank and 'r' for a recursive scan; the first empty line
// ends the list), and writes one group pack of the files found to `packPath`
// (by default "newgrp.grp" in the current folder). The pack appears only when
// complete; an existing file there is replaced only then. False, with a line
// in the debug trace, when "group.cfg" is missing or holds a NUL byte, a file
// cannot be read or the pack cannot be written.
[[nodiscard]] bool MakeGroup(std::string_view packPath = "newgrp.grp");

} // namespace Glim::GroupFileStore
