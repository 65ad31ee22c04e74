/*
 * Locates the assets from the running program's own path, read through Linux's /proc/self/exe, not
 * from the working directory.
 */
#include "engine/core/install.h"

namespace zembrel {

std::string_view AppVersion() { return ZEMBREL_VERSION; }

std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::filesystem::path AssetFolder() { return ProgramFolder().parent_path() / "assets"; }

}  // namespace zembrel
