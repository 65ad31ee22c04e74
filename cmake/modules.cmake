# A module is one folder of code. Its objects are linked whole, because components register themselves by name and
# nothing else may refer to them.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# zembrel_sources(<out> <folder> [<subfolder of another module>...]): every .cpp under the folder but those below the
# subfolders named.
function(zembrel_sources out dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded ${ARGN})
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${excluded}/")
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# The given modules with everything that they use.
function(zembrel_closure out)
  set(all ${ARGN})
  get_property(declared GLOBAL PROPERTY zembrel_modules)
  foreach(module ${ARGN})
    if(NOT module IN_LIST declared)
      message(FATAL_ERROR "${module} is not a module declared before this one; a folder may only use those below it")
    endif()
    get_property(uses GLOBAL PROPERTY zembrel_${module}_uses)
    list(APPEND all ${uses})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(zembrel_compile target profile)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  if(profile STREQUAL "test")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  target_link_libraries(${target} PRIVATE profile_${profile} lib::fmt ${ARGN})
  add_dependencies(${target} check_layers)
endfunction()

# zembrel_module(<name> <folder> [PROFILE hot|plain|test] [USES <module>...] [LIBS <library>...]
#                [EXCLUDE <subfolder>...]): EXCLUDE leaves out subfolders that are modules of their own.
# USES names the modules whose headers this one includes, and those whose registered names it needs linked: it may
# include only those. What they use in turn is linked with it, but is not its to include.
function(zembrel_module name dir)
  cmake_parse_arguments(arg "" "PROFILE" "USES;LIBS;EXCLUDE" ${ARGN})
  if(NOT arg_PROFILE)
    set(arg_PROFILE plain)
  endif()
  zembrel_closure(uses ${arg_USES})
  set_property(GLOBAL PROPERTY zembrel_${name}_uses ${uses})
  set_property(GLOBAL PROPERTY zembrel_${name}_includes ${arg_USES})
  set_property(GLOBAL PROPERTY zembrel_${name}_libs ${arg_LIBS})
  set_property(GLOBAL PROPERTY zembrel_${name}_dir ${dir})
  set_property(GLOBAL APPEND PROPERTY zembrel_modules ${name})
  zembrel_sources(sources ${dir} ${arg_EXCLUDE})
  if(sources)
    add_library(${name} OBJECT ${sources})
    zembrel_compile(${name} ${arg_PROFILE} ${arg_LIBS})
  endif()
endfunction()

# zembrel_program(<name> <folder> [PROFILE ...] [USES <module>...] [LIBS <library>...] [EXCLUDE <subfolder>...])
function(zembrel_program name dir)
  cmake_parse_arguments(arg "" "PROFILE" "USES;LIBS;EXCLUDE" ${ARGN})
  if(NOT arg_PROFILE)
    set(arg_PROFILE plain)
  endif()
  zembrel_sources(sources ${dir} ${arg_EXCLUDE})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  zembrel_compile(${name} ${arg_PROFILE} ${arg_LIBS})
  zembrel_closure(modules ${arg_USES})
  foreach(module ${modules})
    if(TARGET ${module})
      get_property(libs GLOBAL PROPERTY zembrel_${module}_libs)
      target_link_libraries(${name} PRIVATE ${module} ${libs})
    endif()
  endforeach()
  if(engine_assets IN_LIST modules)
    add_dependencies(${name} assets)
  endif()
endfunction()

# Fails the build when a folder includes one that its USES does not name.
function(zembrel_check_layers)
  get_property(modules GLOBAL PROPERTY zembrel_modules)
  set(table "")
  foreach(module ${modules})
    get_property(uses GLOBAL PROPERTY zembrel_${module}_includes)
    foreach(allowed ${module} ${uses})
      get_property(dir GLOBAL PROPERTY zembrel_${allowed}_dir)
      string(APPEND table "${dir} ")
    endforeach()
    string(APPEND table "\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers.txt CONTENT "${table}")
  add_custom_target(check_layers
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/lint/check_layers.py ${PROJECT_BINARY_DIR}/layers.txt
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/lint/component_pointers.py
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Checking the order of includes and the pointers to components")
endfunction()
