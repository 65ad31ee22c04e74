#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/assets/loaded_asset.h"

namespace zembrel::services {

struct AssetInfo {
  static void Describe(Fields<AssetInfo>& f);

  std::string assetPath;  // An address, as `LoadedAsset` describes it.
  std::string guid;       // Any text that is the key of no other row.
  std::string assetName;
  std::string subAssetName;  // The sub-asset that the row means, for a reader of the map; loads do not look at it.
  bool preload = false;
};

// Every asset that a reference can name. Of two rows with one GUID, the first counts.
class AssetNameMapSO : public Component {
 public:
  static void Describe(Fields<AssetNameMapSO>& f);

  // Both log an unknown GUID and answer "".
  std::string GetAssetPath(const std::string& guid) const;
  std::string GetAssetName(const std::string& guid) const;
  std::vector<AssetInfo> GetPreloadAssets() const;

 private:
  const AssetInfo* Find(const std::string& guid) const;

  std::vector<AssetInfo> assetInfos;
};

// The scene's way from GUIDs to assets.
class AssetBundleManager : public Component {
 public:
  static void Describe(Fields<AssetBundleManager>& f);
  // The scene's. Throws InvalidOperation when it has none.
  static AssetBundleManager& Current();

  // Needs no server, and preloads nothing.
  Task<> InitAsync();
  // Logs and leaves out an asset that cannot be loaded. Never fails.
  Task<> Preload();
  // "guid" or "guid^sub-asset"; an empty T unless it has been preloaded.
  template <class T>
  T GetPreload(const std::string& key) const {
    return FindPreloaded(key).As<T>();
  }

  std::string GetAssetPathUseGUID(const std::string& guid) const { return assetNameMapSo->GetAssetPath(guid); }
  std::string GetAssetNameUseGUID(const std::string& guid) const { return assetNameMapSo->GetAssetName(guid); }

 private:
  void OnCreate() override;
  LoadedAsset FindPreloaded(const std::string& key) const;

  bool autoInit = false;
  Ref<AssetNameMapSO> assetNameMapSo;
  std::map<std::string, LoadedAsset> preloadAssetsCache;
};

}  // namespace zembrel::services
