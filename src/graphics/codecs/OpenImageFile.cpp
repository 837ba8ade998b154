#include "graphics/codecs/OpenImageFile.h"

namespace Glim {

GroupFileStore::HandlePtr OpenImageFile(std::string_view path) {
    // On Linux a full path is recognised by the program folder it begins
    // with, not by a drive letter; other names pass unchanged.
    return GroupFileStore::Open(GroupFileStore::RelativeName(path));
}

}  // namespace Glim
