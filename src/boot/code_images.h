#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "boot/utils/aot_const.h"

namespace zembrel::boot {

// The bytes of the code image `dllName`. With streaming, the update bundle's asset at `AssemblyLoadPathPrefix` + name +
// `AssemblyNameSuffix`; failing that, with a warning, the first of the start scene's built-in images whose file name
// holds `dllName`, `hotUpdateAssemblies` before `metaAssemblies`; nothing when none does. The boot itself enters the
// frame by its registered name and reads none.
std::vector<std::uint8_t> ReadAssembly(std::string_view dllName, const AotConstClass& constants = {});

}  // namespace zembrel::boot
