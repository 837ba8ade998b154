#pragma once

// Opens an image file through the file store.

#include <string_view>

#include "storage/GroupFileStore.h"

namespace Glim {

// A full path that begins with the program folder is reduced to the store's
// relative name first. Null when the file is missing.
GroupFileStore::HandlePtr OpenImageFile(std::string_view path);

}  // namespace Glim
