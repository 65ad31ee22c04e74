# Compiler flags, the compiler cache and the precompiled header.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_CXX_SCAN_FOR_MODULES OFF)

# Paths are made relative and the precompiled header is known by a checksum, so every checkout shares one cache.
# The cache reads the headers that a compilation used once it is over, so it must keep nothing of one that met a header
# edited since it began: that object, of the header before the edit, would be given to every build of it after.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1 CCACHE_DEPEND=1
      CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE})
endif()

add_compile_options(-std=c++20 -pthread -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)
# Executables are not position-independent and their debug lines are compressed: a test binary is a third smaller.
add_link_options(-fuse-ld=mold -pthread -Wl,--as-needed -Wl,--compress-debug-sections=zlib
                 $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)

# Daily levels must come out the same on every machine, so no operation is fused.
set(ZEMBREL_FLAGS -ffp-contract=off -fdebug-compilation-dir=. -DFMT_SHARED -DGLM_FORCE_CTOR_INIT)
if(ZEMBREL_SANITIZE)
  set(ZEMBREL_SANITIZERS -fsanitize=address,undefined -fno-sanitize=vptr,function -fno-sanitize-recover=all)
  list(APPEND ZEMBREL_FLAGS ${ZEMBREL_SANITIZERS} -gline-tables-only -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  set(hot_level -O1)
  set(plain_level -O0)
else()
  list(APPEND ZEMBREL_FLAGS -DNDEBUG)
  set(hot_level -O2)
  set(plain_level -O1)
endif()

# An upgraded library's headers keep the dates that they were packaged with, so only the package list shows the change.
file(GLOB installed_packages /var/lib/dpkg/status)

# A precompiled header only fits code built with its own flags, so each profile has a copy.
function(zembrel_profile name)
  set(flags ${ZEMBREL_FLAGS} ${ARGN})
  set(header ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  set(pch ${PROJECT_BINARY_DIR}/pch/${name}.pch)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(SHA256 ${header} digest)
  file(CONFIGURE OUTPUT ${pch}.sum CONTENT "${digest} ${CMAKE_CXX_COMPILER_VERSION} ${flags}\n")
  # Read from standard input, the header leaves no path of this checkout in what is compiled from it.
  add_custom_command(
    OUTPUT ${pch}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -pthread ${flags} -fpch-instantiate-templates -Xclang -fno-pch-timestamp
            -x c++-header - -o ${pch} < ${header}
    DEPENDS ${pch}.sum ${installed_packages}
    COMMENT "Precompiling headers (${name})")
  add_custom_target(pch_${name} DEPENDS ${pch})
  add_library(profile_${name} INTERFACE)
  add_dependencies(profile_${name} pch_${name})
  target_compile_options(profile_${name} INTERFACE ${flags} "SHELL:-include-pch \"${pch}\"")
  target_link_options(profile_${name} INTERFACE ${ZEMBREL_SANITIZERS})
endfunction()

zembrel_profile(hot ${hot_level})     # code that runs every frame or for every request
zembrel_profile(plain ${plain_level}) # screens and flows, where compile time matters more
zembrel_profile(test -O0 -DZEMBREL_PCH_FOR_TESTS -DGTEST_HAS_PTHREAD=1)
