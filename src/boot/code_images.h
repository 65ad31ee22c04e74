#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zembrel::boot {

// The bytes of the code image `dllName`. With streaming, the update bundle's asset at `AssemblyLoadPathPrefix` + name +
// `AssemblyNameSuffix` of the start scene's boot constants (`AotConst::Its()->aotConst`, which holds an update's
// constants once the boot has read them; the built-in ones without that record). Failing that, with a warning, the
// first of the start scene's built-in images whose file name holds `dllName`, `hotUpdateAssemblies` before
// `metaAssemblies`; a listed image whose file is missing is logged and passed over. Nothing when none is found. The
// boot itself enters the frame by its registered name and reads none.
std::vector<std::uint8_t> ReadAssembly(std::string_view dllName);

}  // namespace zembrel::boot
