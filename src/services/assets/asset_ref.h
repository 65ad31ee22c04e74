#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/field_markers.h"
#include "services/assets/loaded_asset.h"

namespace zembrel::services {

class IAssetReference {
 public:
  virtual ~IAssetReference() = default;
  // Lets go of what was loaded. With nothing loaded, it does nothing.
  virtual void Release() = 0;
};

// Names an asset by its GUID in the scene's `AssetNameMapSO`; in a template it is written as that GUID. A load that
// fails is logged and answers an empty T. See `LoadedAsset` for what T may be.
class AssetRef : public IAssetReference {
 public:
  using Progress = std::function<void(float)>;
  // Tools read a field of this type as a GUID of the name map.
  using FieldMarker = AssetGuidToPathAttribute;

  AssetRef() = default;
  explicit AssetRef(std::string guid) : guid(std::move(guid)) {}
  // A copy names the same asset and has loaded nothing.
  AssetRef(const AssetRef& other) : guid(other.guid) {}
  AssetRef& operator=(const AssetRef& other);

  const std::string& Guid() const { return guid; }
  std::string AssetPath() const;
  std::string AssetName() const;

  template <class T>
  T Load() {
    return LoadAsset("asset").As<T>();
  }
  // Downloads the asset's bundle if it must.
  template <class T>
  Task<T> AsyncLoad(Progress progress = {}, CancellationToken token = {}) {
    co_return (co_await LoadAssetAsync("asset", std::move(progress), std::move(token))).template As<T>();
  }
  // A load still under way lets go of what it brings as it ends.
  void Release() override { asset = std::make_shared<LoadedAsset>(); }

 private:
  friend class SceneRef;

  // `loadedPath`, when given, gets the path that the load looked up, which a later lookup may no longer find.
  LoadedAsset LoadAsset(std::string_view kind, std::string* loadedPath = nullptr);
  Task<LoadedAsset> LoadAssetAsync(std::string_view kind, Progress progress, CancellationToken token,
                                   std::string* loadedPath = nullptr);

  std::string guid;
  // Shared with a load under way, which may outlast this reference; a release gives the reference a new one.
  std::shared_ptr<LoadedAsset> asset = std::make_shared<LoadedAsset>();
};

// Names a template that is a whole scene. Loading it adds its objects as a root; unless `additive`, it first destroys
// those of the scene loaded before it. The start scene always stays. A load that fails, or finds no template, is only
// logged.
class SceneRef : public IAssetReference {
 public:
  using FieldMarker = AssetGuidToPathAttribute;

  SceneRef() = default;
  explicit SceneRef(std::string guid) : scene(std::move(guid)) {}

  const std::string& Guid() const { return scene.Guid(); }
  std::string AssetPath() const { return scene.AssetPath(); }
  void Load(bool additive = false);
  Task<> AsyncLoad(bool additive = false, CancellationToken token = {});
  void Release() override { scene.Release(); }

 private:
  // `how` and `path` name the load in the log.
  void Open(const LoadedAsset& asset, bool additive, std::string_view how, const std::string& path) const;

  AssetRef scene;
};

inline void ParseField(std::string_view guid, AssetRef& value) { value = AssetRef(std::string(guid)); }
inline void ParseField(std::string_view guid, SceneRef& value) { value = SceneRef(std::string(guid)); }
inline std::string_view FieldText(const AssetRef& value) { return value.Guid(); }
inline std::string_view FieldText(const SceneRef& value) { return value.Guid(); }

}  // namespace zembrel::services
