#include "boot/utils/boot_resources.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "boot/utils/bundle_updates.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "platform/bundles/bundle_library.h"
#include "services/assets/loaded_asset.h"

namespace zembrel::boot {

std::optional<AotConstClass> AotConstFromJson(std::string_view text, AotConstClass base) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  for (auto [name, field] : {
           std::pair{"GameId", &base.GameId},
           {"AppAotVersion", &base.AppAotVersion},
           {"AotAbNameContain", &base.AotAbNameContain},
           {"DefaultLangTypeAOT", &base.DefaultLangTypeAOT},
           {"AotI18nLoadPath", &base.AotI18nLoadPath},
           {"AotConstConfigLoadPath", &base.AotConstConfigLoadPath},
           {"AotLoadingPanelPrefabLoadPath", &base.AotLoadingPanelPrefabLoadPath},
           {"AssemblyLoadPathPrefix", &base.AssemblyLoadPathPrefix},
           {"AssemblyNameSuffix", &base.AssemblyNameSuffix},
           {"AssemblyAbNameContain", &base.AssemblyAbNameContain},
           {"EntranceAssemblyName", &base.EntranceAssemblyName},
           {"EntranceClassName", &base.EntranceClassName},
           {"EntranceMethodName", &base.EntranceMethodName},
           {"EntranceMethodNameForLoadingFinished", &base.EntranceMethodNameForLoadingFinished},
       }) {
    const auto member = json.find(name);
    if (member == json.end()) continue;
    if (!member->is_string()) return std::nullopt;
    *field = member->get<std::string>();
  }
  return base;
}

bool UpdateHoldsAotConst(const AotConstClass& constants) {
  return Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle) &&
         Shared<DataFolder>().Exists(
             fmt::format("Bundles/{}/{}", BundleUpdates::kBundle, constants.AotConstConfigLoadPath));
}

std::optional<AotConstClass> GetAotConstFromAB(const AotConstClass& constants) {
  std::string text;
  try {
    text = services::LoadedAsset::Load(std::string(BundleUpdates::kBundle) + ":" + constants.AotConstConfigLoadPath)
               .As<std::string>();
  } catch (const std::exception& error) {
    LogError("读取AOT常量配置文件失败: {}", error.what());
    return std::nullopt;
  }
  return AotConstFromJson(text, constants);
}

}  // namespace zembrel::boot
