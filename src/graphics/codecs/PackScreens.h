#pragma once

// The screen-packing tool ("-packscr"): copies the "screen" folder tree below
// the store's base folder into `outputFolder` (by default "SCREEN_PACKED" in
// the current folder), re-encoding every PNG image as JPEG: quality 90 when
// it is opaque; otherwise quality 96 plus a grey alpha image "<name>_.PNG".
// Other files are copied as they are. Each name scanned is written to the
// standard output. A file that cannot be loaded, written or copied is
// reported in the debug trace and skipped; the result is false when any was.
// Lives in graphics because it needs the image readers and writers.

#include <string_view>

namespace Glim::GroupFileStore {

[[nodiscard]] bool PackScreens(std::string_view outputFolder = "SCREEN_PACKED");

} // namespace Glim::GroupFileStore
