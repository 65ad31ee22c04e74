/*
 * Finds a code image by name and returns a copy of its bytes, trying the update bundle first and
 * the images built into the start scene second. A failed bundle load is swallowed and falls
 * through to the built-in lists, so the caller sees no exception from it.
 */
#include "boot/code_images.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>

#include "boot/scene_default.h"
#include "boot/utils/aot_const.h"
#include "boot/utils/bundle_updates.h"
#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/assets/loaded_asset.h"
#include "services/roads/start_scene.h"

namespace zembrel::boot {

std::vector<std::uint8_t> ReadAssembly(std::string_view dllName) {
  const Ref<AotConst> aot = AotConst::Its();
  const AotConstClass constants = aot ? aot->aotConst : AotConstClass{};
  const auto bytesOf = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  if (Shared<roads::StartScene>().useStreaming) {
    const std::string address = fmt::format("{}:{}{}{}", BundleUpdates::kBundle, constants.AssemblyLoadPathPrefix,
                                            dllName, constants.AssemblyNameSuffix);
    try {
      return bytesOf(services::LoadedAsset::Load(address).As<std::string>());
    } catch (const std::exception&) {
      // The update brings no such image: the build's own may have it.
    }
  }
  LogWarning("引用了工程的程序集");
  const Ref<SceneDefault> scene = SceneDefault::Its();
  if (!scene) return {};
  for (const std::vector<std::string>* images : {&scene->hotUpdateAssemblies, &scene->metaAssemblies}) {
    for (const std::string& image : *images) {
      // `stem` drops only the last extension, so "Core.dll.bytes" leaves "Core.dll", which a
      // search for "Core" still matches. It would match "CoreExtra.dll" as well, so the order of
      // the lists decides between similar names.
      if (std::filesystem::path(image).stem().string().find(dllName) == std::string::npos) continue;
      if (Shared<Assets>().Has(image)) return bytesOf(Shared<Assets>().ReadText(image));
      LogError("The code image {} is listed but missing; looking further", image);
    }
  }
  return {};
}

}  // namespace zembrel::boot
