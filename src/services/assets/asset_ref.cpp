#include "services/assets/asset_ref.h"

#include "engine/scene/scene.h"
#include "services/assets/asset_bundle_manager.h"

namespace zembrel::services {
namespace {

struct OpenScenes {
  std::vector<Ref<Object>> roots;
};

}  // namespace

AssetRef& AssetRef::operator=(const AssetRef& other) {
  guid = other.guid;
  asset = std::make_shared<LoadedAsset>();
  return *this;
}

std::string AssetRef::AssetPath() const { return AssetBundleManager::Current().GetAssetPathUseGUID(guid); }

std::string AssetRef::AssetName() const { return AssetBundleManager::Current().GetAssetNameUseGUID(guid); }

LoadedAsset AssetRef::LoadAsset(std::string_view kind) {
  std::string path;
  try {
    path = AssetPath();
    return *asset = LoadedAsset::Load(path);
  } catch (const std::exception& error) {
    LogError("Load {} error::{}\n{}", kind, path, error.what());
    return {};
  }
}

Task<LoadedAsset> AssetRef::LoadAssetAsync(std::string_view kind, Progress progress, CancellationToken token) {
  std::string path;
  const auto held = asset;
  try {
    path = AssetPath();
    token.ThrowIfCancelled();
    *held = co_await WithCancellation(LoadedAsset::LoadAsync(path), token);
  } catch (const std::exception& error) {
    if (progress) progress(0);
    LogError("Async load {} error::{}\n{}", kind, path, error.what());
    co_return {};
  }
  if (progress) progress(1);
  co_return *held;
}

void SceneRef::Load(bool additive) { Open(scene.LoadAsset("scene"), additive, "Load"); }

Task<> SceneRef::AsyncLoad(bool additive, CancellationToken token) {
  Open(co_await scene.LoadAssetAsync("scene", {}, std::move(token)), additive, "Async load");
}

void SceneRef::Open(const LoadedAsset& asset, bool additive, std::string_view how) const {
  const auto prototype = asset.As<Ref<Object>>();
  if (!prototype) {
    // A failed load has said why.
    if (!asset.IsEmpty()) LogError("{} scene error::{}\nit is not a template", how, AssetPath());
    return;
  }
  auto& roots = Shared<OpenScenes>().roots;
  if (!additive) {
    for (const auto& root : std::exchange(roots, {})) {
      if (root) root->Destroy();
    }
  }
  const Ref<Object> root = prototype->Clone();
  roots.push_back(root);
}

}  // namespace zembrel::services
