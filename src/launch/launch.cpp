/*
 * Maps the scene name in the launch options to a template name, and instantiates that template if
 * it exists.
 */
#include "launch/launch.h"

#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/launch_options.h"
#include "engine/scene/templates.h"
#include "launch/boot_road.h"

namespace zembrel::launch {
namespace {

// The scene "game" is the template "scene-game".
constexpr std::string_view kScenePrefix = "scene-";
constexpr auto kDefaultScene = "game";

// Names without the prefix are skipped and the rest lose it, so the error message lists names just
// as the option takes them.
std::vector<std::string> SceneNames() {
  std::vector<std::string> scenes;
  for (const std::string& name : Shared<Templates>().Names()) {
    if (name.starts_with(kScenePrefix)) scenes.push_back(name.substr(kScenePrefix.size()));
  }
  return scenes;
}

}  // namespace

void Launch() {
  const std::string& asked = Shared<LaunchOptions>().scene;
  const std::string scene = std::string(kScenePrefix) + (asked.empty() ? kDefaultScene : asked);
  if (!Shared<Templates>().Has(scene)) {
    throw InvalidArgument(fmt::format("There is no scene \"{}\"; choose one of: {}", asked, Join(SceneNames(), ", ")));
  }
  // The boot road is prepared before the scene is instantiated. An empty name becomes "scene-game"
  // and skips this.
  if (asked == "boot") PrepareBootRoad();
  Instantiate(scene);
}

void LaunchGame() { Instantiate(std::string(kScenePrefix) + kDefaultScene); }

}  // namespace zembrel::launch
