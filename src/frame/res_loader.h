#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/audio/audio_clip.h"
#include "frame/life_cycle.h"

namespace zembrel::frame {

// Turns a resource type ("Sound", "UiGroup") or a folder path, and a name, into the load path of one file. It is the
// data file "frame/TypesPathsNames.json" of the assets, in the shape of the records below. Later entries win over
// earlier ones, and type units over path units. A name with a "." is compared with whole file names, one without with
// the file name up to its first ".".
struct TypesPathsNames {
  struct LogicUnit {
    std::string logicName;
    std::string extra;  // a free value of the resource, such as its default volume
    std::string filePath;
    std::string fileName;
  };
  struct TypeUnit {
    std::string type;
    std::vector<LogicUnit> logicList;
    std::vector<std::string> relaPaths;
    std::vector<std::string> referNames;  // an index into `relaPaths`, "/" and a file name with its ending
  };
  struct PathUnit {
    std::string path;
    std::string relaPath;
    std::vector<std::string> fileNames;
  };

  // The table of this run, read on first use. Where a mounted bundle's copy cannot be read, the game's own is read
  // instead. None while neither can be read, so a later call tries again.
  static const TypesPathsNames* Singleton();
  // Uses this table for the rest of the run, in place of the assets' one.
  static void Use(TypesPathsNames table);
  static TypesPathsNames FromJson(std::string_view text);

  std::optional<std::string> GetLoadPathByTypeOrPathAndName(std::string_view typeOrPath,
                                                            std::string_view giveName) const;
  std::vector<std::string> GetFileNamesByTypeOrPath(std::string_view typeOrPath, bool nameIncludeSuffix) const;
  std::vector<std::string> GetLogicNamesByType(std::string_view type) const;
  std::optional<std::string> GetExtraByTypeOrPathAndName(std::string_view typeOrPath, std::string_view logicName) const;

  std::vector<TypeUnit> typeList;
  std::vector<PathUnit> pathList;
};

// A template to make instances of: its prototype tree.
struct Prefab {
  Ref<Object> origin;
  explicit operator bool() const { return static_cast<bool>(origin); }
};

enum class DestroyMode { Normal = 0, Immediate = 1, InactiveAndNullParentThenDelete = 2 };

// Resources by type or path and name, through the resource table. It keeps a record of every load, released on
// `Unload` and when the frame restarts. A pair that the table does not list, or a file that cannot be read, gives none.
//
// T is `std::string` (a text file), `AudioClip`, `Sprite` or `Prefab` (a template, by its file name).
class ResLoader : public Singleton<ResLoader> {
 public:
  template <class T>
  std::optional<T> Get(std::string_view typeOrPath, std::string_view name);
  // Also gives the table's `extra` text of the pair, or none.
  template <class T>
  std::optional<T> Get(std::string_view typeOrPath, std::string_view name, std::optional<std::string>& extra) {
    const TypesPathsNames* table = TypesPathsNames::Singleton();
    extra = table ? table->GetExtraByTypeOrPathAndName(typeOrPath, name) : std::nullopt;
    return Get<T>(typeOrPath, name);
  }
  // The same as `Get`: the assets hand back their one copy of a file.
  template <class T>
  std::optional<T> GetNew(std::string_view typeOrPath, std::string_view name) {
    return Get<T>(typeOrPath, name);
  }
  Prefab GetPrefab(std::string_view typeOrPath, std::string_view name) {
    return Get<Prefab>(typeOrPath, name).value_or(Prefab());
  }

  // Loads on the fixed-step loop: the handler hears the progress, 1 with the resource (or none) after the next step.
  // The second form also hears the table's `extra` text once the progress is 1.
  template <class T>
  void GetAsync(std::string typeOrPath, std::string name, std::function<void(float, std::optional<T>)> asyncHandler) {
    LoadLater([typeOrPath, name, asyncHandler] { asyncHandler(1, ResLoader::Its().Get<T>(typeOrPath, name)); });
  }
  template <class T>
  void GetAsync(std::string typeOrPath, std::string name,
                std::function<void(float, std::optional<T>, std::optional<std::string>)> asyncHandler) {
    LoadLater([typeOrPath, name, asyncHandler] {
      std::optional<std::string> extra;
      const std::optional<T> loaded = ResLoader::Its().Get<T>(typeOrPath, name, extra);
      asyncHandler(1, loaded, extra);
    });
  }
  void GetPrefabAsync(std::string typeOrPath, std::string name, std::function<void(float, Prefab)> asyncHandler) {
    LoadLater([typeOrPath, name, asyncHandler] { asyncHandler(1, ResLoader::Its().GetPrefab(typeOrPath, name)); });
  }

  // A copy of the template under `parent`, with exactly the template's name.
  static Ref<Object> CreateInstance(const Prefab& origin, Ref<Object> parent = {});
  static void DestroyInstance(const Ref<Object>& instance, DestroyMode mode = DestroyMode::Normal, float delay = 0);

  // Forgets the load that gave this template; one that no load gave is passed over.
  void Unload(const Prefab& origin);
  void Unload(std::string_view typeOrPath, std::string_view name);
  // Gives memory that nothing uses back to the system.
  static void UnloadUnusedAssets();
  bool IsLoaded(std::string_view loadPath) const { return cache.contains(loadPath); }

  // The file names listed for the type or path, with their endings; kept from the first ask.
  const std::vector<std::string>& GetResNamesByTypeOrPath(std::string_view typeOrPath);
  std::vector<std::string> GetLogicNamesByType(std::string_view type) const;

 protected:
  void Init() override {}
  void RefreshSingleton() override {
    cache.clear();
    records.clear();
  }

 private:
  struct LoadUnit {
    std::string loadPath;
  };

  static void LoadLater(std::function<void()> load);
  std::optional<std::string> Resolve(std::string_view typeOrPath, std::string_view name) const;
  static std::optional<std::string> LoadText(const std::string& loadPath);
  static std::optional<AudioClip> LoadClip(const std::string& loadPath);
  static std::optional<Sprite> LoadSprite(const std::string& loadPath);
  static std::optional<Prefab> LoadPrefab(const std::string& loadPath);

  void Forget(const std::string& loadPath);

  std::map<std::string, LoadUnit, std::less<>> cache;
  // The load path of each loaded template, by its prototype.
  std::map<const Object*, std::string> records;
  std::map<std::string, std::vector<std::string>, std::less<>> namesCache;
};

template <class T>
std::optional<T> ResLoader::Get(std::string_view typeOrPath, std::string_view name) {
  const std::optional<std::string> loadPath = Resolve(typeOrPath, name);
  if (!loadPath) return std::nullopt;
  std::optional<T> loaded;
  if constexpr (std::is_same_v<T, std::string>) {
    loaded = LoadText(*loadPath);
  } else if constexpr (std::is_same_v<T, AudioClip>) {
    loaded = LoadClip(*loadPath);
  } else if constexpr (std::is_same_v<T, Sprite>) {
    loaded = LoadSprite(*loadPath);
  } else {
    static_assert(std::is_same_v<T, Prefab>, "ResLoader loads texts, sounds, sprites and templates");
    loaded = LoadPrefab(*loadPath);
  }
  if (loaded) {
    Forget(*loadPath);
    cache.insert_or_assign(*loadPath, LoadUnit{*loadPath});
    if constexpr (std::is_same_v<T, Prefab>) records.insert_or_assign(loaded->origin.Get(), *loadPath);
  }
  return loaded;
}

// Instances of templates kept for reuse, filed by name under one hidden parent. One waiting instance is destroyed every
// 201 fixed steps, the one that has waited longest, so what a burst leaves behind drains away slowly.
class GOPool : public Singleton<GOPool> {
 public:
  static constexpr int kStepsPerDrain = 201;

  // A pooled instance of the template, switched on under `newParent` and sent "RefreshOnNextUse" and then
  // "TryRefresh"; or a new one, sent "TryInit". `beforeRefresh` sees it before either message.
  Ref<Object> Take(const Prefab& origin, Ref<Object> newParent,
                   const std::function<void(Ref<Object>)>& beforeRefresh = {});
  // Sends it "Dispose", switches it off and keeps it.
  void Put(const Ref<Object>& instance);
  void Clear();

  int Count(std::string_view name) const;
  Ref<Object> CacheParent() const { return cacheParent; }

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  void Drain();

  std::map<std::string, std::vector<Ref<Object>>, std::less<>> cachePool;
  Ref<Object> cacheParent;
  int cacheClearTime = 0;
};

}  // namespace zembrel::frame
