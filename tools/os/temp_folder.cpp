/*
 * Creates a uniquely named temporary folder on construction and deletes it on destruction.
 */
#include "os/temp_folder.h"

#include <cstdlib>
#include <system_error>

namespace zembrel::os {

TempFolder::TempFolder() {
  std::string name = (std::filesystem::temp_directory_path() / "zembrel-XXXXXX").string();
  // Overwrites the X's inside `name`, which then holds the real path.
  if (mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot create " + name);
  }
  path = name;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace zembrel::os
