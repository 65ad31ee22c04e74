// The city levels' authoring tool: lists the map pictures that have no level template yet, tells which pictures are
// base maps and which stand mirrored, and takes a screenshot of a level as the game draws it.

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <filesystem>

#include "engine/core/date_time.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/scene/templates.h"
#include "engine/view/camera.h"
#include "headless/headless_host.h"
#include "map_editor/map_files.h"
#include "os/temp_folder.h"
#include "platform/bundles/bundle_library.h"

namespace fs = std::filesystem;
using namespace zembrel;

namespace {

// The map camera's view of a level: the city lies around x = 100 and is 66 units tall.
constexpr float kMapCentreX = 100;
// An orthographic size is half the height in view, so 36 shows 72 units: the city's 66 and 6 to
// spare.
constexpr float kMapHalfHeight = 36;
constexpr float kCameraDepth = -50;

// Prints one path a line and nothing else on standard output. An empty list still succeeds with 0;
// only a missing result gives 1.
int ListPictures(const fs::path& pictures, const fs::path& templates, bool incremental) {
  const auto found = map_editor::GetFilesInFolder(pictures, templates, incremental);
  if (!found) return 1;
  for (const fs::path& picture : *found) fmt::print("{}\n", picture.string());
  return 0;
}

// Each line has three columns parted by tabs: the bare name, its part before the first underscore,
// and the kind.
int TellBaseMaps(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string stem = map_editor::GetFileNameWithoutPathAndExtension(name);
    // The base map check comes first, so a mirrored picture that is no base map is told only as
    // "not a base map". "_Filp" is matched exactly as spelled, anywhere in the name.
    const char* kind = !map_editor::CheckIsBaseMap(stem)         ? "not a base map"
                       : stem.find("_Filp") != std::string::npos ? "base map, mirrored"
                                                                 : "base map";
    fmt::print("{}\t{}\t{}\n", stem, map_editor::GetNameBeforeFirstUnderscore(stem), kind);
  }
  return 0;
}

// The level's bundles are copied into a data folder of its own, as a download would leave them.
int ShotOfLevel(int number, const fs::path& output) {
  // Padded to three digits: level 7 is the bundle pavlune_level_007 and the template
  // pavlune_level_007.PavluneLevel007.
  const std::string bundle = fmt::format("pavlune_level_{:03}", number);
  const std::string level = fmt::format("{}.PavluneLevel{:03}", bundle, number);
  const os::TempFolder folder;
  // The seed and the clock are fixed, so neither varies from one shot to the next. Declared after
  // the folder, the host is destroyed before it.
  headless::HeadlessHost host{{.dataFolder = folder.Path(), .seed = 1}, DateTime::Utc(2026, 3, 2).TimePoint()};
  // Holds the handles until the function returns, past the instantiation and the screenshot.
  std::vector<platform::BundleHandle> handles;
  for (const std::string& name : {std::string("pavlune"), bundle}) {
    const fs::path source = AssetFolder() / "bundles" / name;
    // Checked before copying, so that the user reads what to build rather than a bare filesystem
    // error.
    if (!fs::is_directory(source)) {
      fmt::print(stderr, "There is no bundle {} in {}; build the game's assets first\n", name, AssetFolder().string());
      return 1;
    }
    // The copy creates the bundle's own folder but not its parent. On the second round the parent
    // exists already, which is no error.
    fs::create_directories(folder.Path() / "Bundles");
    fs::copy(source, folder.Path() / "Bundles" / name, fs::copy_options::recursive);
    handles.push_back(Shared<platform::BundleLibrary>().Acquire(name));
  }
  Instantiate(level);
  const Ref<Object> eye = Object::Create("MapCamera");
  eye->SetLocalPosition({kMapCentreX, 0, kCameraDepth});
  const Ref<Camera> camera = eye->Add<Camera>();
  camera->SetOrthographicSize(kMapHalfHeight);
  camera->SetClipPlanes(0.1f, 200);
  // The level and its camera exist only from here on, so frames must run before there is a picture
  // of them to capture.
  host.Frames(2);
  map_editor::CaptureScreenshot(output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Authoring tools of the city game's levels.", "zembrel-map-editor");
  app.require_subcommand(1);

  fs::path pictures, templates;
  bool incremental = false;
  CLI::App* list = app.add_subcommand("pictures", "Lists the map pictures of a folder, or only those without a level");
  list->add_option("folder", pictures, "The folder of pictures (*.png)")->required();
  // Optional: when left out, the path is passed on empty.
  list->add_option("templates", templates, "The folder of level templates (*.xml)");
  list->add_flag("--incremental", incremental, "Only the pictures that have no template of the same name yet");

  std::vector<std::string> names;
  CLI::App* base = app.add_subcommand("base", "Tells of each picture whether it is a base map and stands mirrored");
  base->add_option("names", names, "Picture names or paths")->required();

  int number = 1;
  fs::path output;
  CLI::App* shot = app.add_subcommand("shot", "Draws a city level as the map camera sees it into a PNG file");
  shot->add_option("level", number, "The level's number")->required()->check(CLI::Range(1, 999));
  shot->add_option("output", output, "The PNG file")->required();
  // Returns from main on a parse error, and also after printing the help.
  CLI11_PARSE(app, argc, argv);

  try {
    if (*list) return ListPictures(pictures, templates, incremental);
    if (*base) return TellBaseMaps(names);
    // Exactly one subcommand is required, so when it is neither of those above it is the shot.
    return ShotOfLevel(number, output);
  } catch (const std::exception& error) {
    fmt::print(stderr, "{}\n", error.what());
    return 1;
  }
}
