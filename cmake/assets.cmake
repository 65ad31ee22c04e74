# The asset baker, and the target `assets`, which bakes assets/ into <build folder>/assets. See docs/art.md.

zembrel_library(bake librsvg-2.0 pangocairo fontconfig fluidsynth libcrypto)

# Optimised and without sanitizers in every preset: all builds then share one baker, and so one cache of its results.
zembrel_sources(bake_sources tools/bake)
# Models are built from the engine's own shapes, which need nothing but glm.
set(bake_engine_sources src/engine/render/triangle_mesh.cpp src/engine/mesh/shapes.cpp src/engine/mesh/model_parts.cpp
                        src/engine/mesh/model_file.cpp)
list(TRANSFORM bake_engine_sources PREPEND ${PROJECT_SOURCE_DIR}/)
add_executable(zembrel-bake ${bake_sources} ${bake_engine_sources})
target_include_directories(zembrel-bake PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(zembrel-bake PRIVATE -O1 -DFMT_SHARED)
target_link_libraries(zembrel-bake PRIVATE lib::bake lib::fmt lib::png lib::pugixml)

# The city game's levels are made from a seed and checked before they are baked into bundles of their own.
set(levels_stamp ${PROJECT_BINARY_DIR}/levels.stamp)
file(GLOB city_art CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/bundles/pavlune/art/*.svg
     ${PROJECT_SOURCE_DIR}/assets/bundles/pavlune/data/skeletons/*.json)
add_custom_command(
  OUTPUT ${levels_stamp}
  COMMAND zembrel-levels --bundle ${PROJECT_SOURCE_DIR}/assets/bundles/pavlune
          --palette ${PROJECT_SOURCE_DIR}/assets/art/palette.json --stamp ${levels_stamp} ${PROJECT_BINARY_DIR}/levels
  DEPENDS zembrel-levels ${city_art} ${PROJECT_SOURCE_DIR}/assets/art/palette.json
  COMMENT "Making and checking the city levels"
  VERBATIM)

# Droviq's levels are written by its generator, which checks each one, and baked into its bundle.
set(droviq_levels_out ${PROJECT_BINARY_DIR}/levels/bundles/droviq)
set(droviq_levels_stamp ${PROJECT_BINARY_DIR}/droviq_levels.stamp)
add_custom_command(
  OUTPUT ${droviq_levels_stamp}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/droviq_levels/levels.py
          --bundle ${PROJECT_SOURCE_DIR}/assets/bundles/droviq --out ${droviq_levels_out} --stamp ${droviq_levels_stamp}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/droviq_levels/levels.py
          ${PROJECT_SOURCE_DIR}/assets/bundles/droviq/data/item_attributes.json
  COMMENT "Writing and checking Droviq's levels"
  VERBATIM)

set(bake_stamp ${PROJECT_BINARY_DIR}/assets.stamp)
add_custom_command(
  OUTPUT ${bake_stamp}
  BYPRODUCTS ${PROJECT_BINARY_DIR}/assets/manifest.json
  COMMAND zembrel-bake --source ${PROJECT_SOURCE_DIR}/assets --generated ${PROJECT_BINARY_DIR}/levels
          --stamp ${bake_stamp} ${PROJECT_BINARY_DIR}/assets
  DEPENDS zembrel-bake ${levels_stamp} ${droviq_levels_stamp}
  DEPFILE ${bake_stamp}.d
  COMMENT "Baking assets"
  VERBATIM)
add_custom_target(assets ALL DEPENDS ${bake_stamp})
