/*
 * Resolves GUIDs to asset paths and names, and keeps assets that were loaded ahead of use.
 * AssetNameMapSO holds the table, and AssetBundleManager answers from it and owns the cache.
 * Preload loads the flagged rows by path but stores them by GUID, which is the key that
 * FindPreloaded expects. InitAsync does not fill the cache, so Preload has to be awaited before
 * lookups can find its assets.
 */
#include "services/assets/asset_bundle_manager.h"

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/unicode.h"
#include "engine/scene/world.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(AssetNameMapSO);
ZEMBREL_COMPONENT(AssetBundleManager);

void AssetInfo::Describe(Fields<AssetInfo>& f) {
  f.Add(FIELD(assetPath));
  f.Add(FIELD(guid));
  f.Add(FIELD(assetName));
  f.Add(FIELD(subAssetName));
  f.Add(FIELD(preload));
}

void AssetNameMapSO::Describe(Fields<AssetNameMapSO>& f) { f.Add(FIELD(assetInfos)); }

std::string AssetNameMapSO::GetAssetPath(const std::string& guid) const {
  if (const AssetInfo* info = Find(guid)) return info->assetPath;
  LogError("获取AssetPath失败,未查询到GUID::{}", guid);
  return "";
}

std::string AssetNameMapSO::GetAssetName(const std::string& guid) const {
  if (const AssetInfo* info = Find(guid)) return info->assetName;
  LogError("获取AssetName失败,未查询到GUID::{}", guid);
  return "";
}

// Answers copies of the rows, in table order, so Preload can walk them across its awaits without
// depending on the table.
std::vector<AssetInfo> AssetNameMapSO::GetPreloadAssets() const {
  std::vector<AssetInfo> flagged;
  std::ranges::copy_if(assetInfos, std::back_inserter(flagged), &AssetInfo::preload);
  return flagged;
}

// A linear search. The pointer leads into `assetInfos` and holds only as long as that vector is
// unchanged.
const AssetInfo* AssetNameMapSO::Find(const std::string& guid) const {
  const auto info = std::ranges::find(assetInfos, guid, &AssetInfo::guid);
  return info == assetInfos.end() ? nullptr : &*info;
}

void AssetBundleManager::Describe(Fields<AssetBundleManager>& f) {
  f.Add(FIELD(autoInit));
  f.Add(FIELD(assetNameMapSo));
}

AssetBundleManager& AssetBundleManager::Current() {
  // The manager found is kept in a shared Ref, and the world is searched again only while that Ref
  // is empty.
  auto& known = Shared<Ref<AssetBundleManager>>();
  if (!known) known = World::Current().FindComponent<AssetBundleManager>();
  if (!known) throw InvalidOperation("The scene has no AssetBundleManager");
  return *known;
}

void AssetBundleManager::OnCreate() {
  if (autoInit) InitAsync().Forget();
}

Task<> AssetBundleManager::InitAsync() {
  const auto shipped = platform::BundleManifest::Parse(Shared<Assets>().ReadText(platform::BundleManifest::kFileName));
  // Bundles come checked against their manifests from the service, neither simulated nor encrypted.
  constexpr bool kSimulationMode = false;
  constexpr bool kOfflineMode = false;
  constexpr bool kEncryptionEnabled = false;
  LogInfo("Initialize: Success");
  LogInfo("Manifests Version: {}", shipped.version);
  LogInfo("SimulationMode: {}", kSimulationMode);
  LogInfo("OfflineMode: {}", kOfflineMode);
  LogInfo("EncryptionEnabled: {}", kEncryptionEnabled);
  LogInfo("Application.platform: Desktop");
  // Nothing here is awaited; this statement is what makes the function a coroutine, so that it can
  // answer a Task.
  co_return;
}

Task<> AssetBundleManager::Preload() {
  for (const AssetInfo& info : assetNameMapSo->GetPreloadAssets()) {
    // Also passes over a second flagged row with the same GUID, once the first has loaded.
    if (preloadAssetsCache.contains(info.guid)) continue;
    // One asset that cannot be had keeps neither the others nor the caller from going on; a later Preload tries it
    // again.
    try {
      LoadedAsset asset = co_await LoadedAsset::LoadAsync(info.assetPath);
      // Reached only after a successful load, so an entry in the cache means that the asset is
      // there.
      preloadAssetsCache[info.guid] = std::move(asset);
    } catch (const std::exception& error) {
      LogError("Async load asset error::{}\n{}", info.assetPath, error.what());
    }
  }
}

LoadedAsset AssetBundleManager::FindPreloaded(const std::string& key) const {
  // "g1^icon" looks up "g1" and then takes its sub-asset "icon"; "g1" alone answers the whole
  // asset. Parts after the second are ignored.
  const auto parts = Split(key, '^');
  const auto cached = preloadAssetsCache.find(parts.front());
  // A miss is neither logged nor loaded on demand.
  if (cached == preloadAssetsCache.end()) return {};
  return parts.size() == 1 ? cached->second : cached->second.SubAsset(parts[1]);
}

}  // namespace zembrel::services
