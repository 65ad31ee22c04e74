/*
 * Loads the assets that GUID references name, and opens scenes from them. A reference asks the
 * current AssetBundleManager for the path, loads it through LoadedAsset and keeps the result in a
 * shared holder. SceneRef builds on AssetRef: it loads a template, then Open clones it and records
 * the clone in a list shared by all scene references.
 */
#include "services/assets/asset_ref.h"

#include "engine/scene/scene.h"
#include "services/assets/asset_bundle_manager.h"

namespace zembrel::services {
namespace {

// Shared rather than kept in a SceneRef, since a load through one reference must destroy the roots
// opened through another.
struct OpenScenes {
  std::vector<Ref<Object>> roots;
};

}  // namespace

AssetRef& AssetRef::operator=(const AssetRef& other) {
  guid = other.guid;
  // A new holder instead of a cleared one: a load under way still writes to the old holder and
  // cannot fill this reference with the former asset.
  asset = std::make_shared<LoadedAsset>();
  return *this;
}

std::string AssetRef::AssetPath() const { return AssetBundleManager::Current().GetAssetPathUseGUID(guid); }

std::string AssetRef::AssetName() const { return AssetBundleManager::Current().GetAssetNameUseGUID(guid); }

LoadedAsset AssetRef::LoadAsset(std::string_view kind, std::string* loadedPath) {
  // Declared outside the try so that the handler can log it; it is still empty if the lookup
  // itself threw.
  std::string path;
  try {
    path = AssetPath();
    if (loadedPath) *loadedPath = path;
    return *asset = LoadedAsset::Load(path);
  } catch (const std::exception& error) {
    LogError("Load {} error::{}\n{}", kind, path, error.what());
    return {};
  }
}

Task<LoadedAsset> AssetRef::LoadAssetAsync(std::string_view kind, Progress progress, CancellationToken token,
                                           std::string* loadedPath) {
  std::string path;
  // Keeps the holder alive across the await. From there on the code uses `held` and locals, not
  // members, so the reference may be released or destroyed meanwhile.
  const auto held = asset;
  try {
    path = AssetPath();
    if (loadedPath) *loadedPath = path;
    // A token cancelled beforehand stops here, before a bundle download can begin.
    token.ThrowIfCancelled();
    *held = co_await WithCancellation(LoadedAsset::LoadAsync(path), token);
  } catch (const std::exception& error) {
    if (progress) progress(0);
    LogError("Async load {} error::{}\n{}", kind, path, error.what());
    co_return {};
  }
  // Progress has two values only: 1 after success and 0 after failure, with no steps between.
  if (progress) progress(1);
  co_return *held;
}

void SceneRef::Load(bool additive) {
  std::string path;
  const LoadedAsset asset = scene.LoadAsset("scene", &path);
  Open(asset, additive, "Load", path);
}

// The bundle manager may be gone by the time the load ends: the log names the path that the load looked up.
Task<> SceneRef::AsyncLoad(bool additive, CancellationToken token) {
  std::string path;
  const LoadedAsset asset = co_await scene.LoadAssetAsync("scene", {}, std::move(token), &path);
  Open(asset, additive, "Async load", path);
}

void SceneRef::Open(const LoadedAsset& asset, bool additive, std::string_view how, const std::string& path) const {
  const auto prototype = asset.As<Ref<Object>>();
  if (!prototype) {
    // A failed load has said why.
    if (!asset.IsEmpty()) LogError("{} scene error::{}\nit is not a template", how, path);
    return;
  }
  auto& roots = Shared<OpenScenes>().roots;
  // Reached only with a template in hand, so a failed load leaves the open scenes standing. After
  // A, then B additive, a plain load of C destroys A and B and leaves C alone in the list.
  if (!additive) {
    // The list is emptied before the first Destroy, so whatever that sets off cannot disturb this
    // loop. A root may already be gone, hence the check.
    for (const auto& root : std::exchange(roots, {})) {
      if (root) root->Destroy();
    }
  }
  const Ref<Object> root = prototype->Clone();
  roots.push_back(root);
}

}  // namespace zembrel::services
