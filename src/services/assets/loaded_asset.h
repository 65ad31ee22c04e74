#pragma once

#include <string>
#include <variant>

#include "engine/assets/sprite.h"
#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"
#include "platform/bundles/bundle_library.h"

namespace zembrel::services {

// An asset, and the hold on the bundle that it came from. Its address is "path" for what ships with the game, or
// "bundle:path". The path says what it is:
//
//   templates/Name.xml   that template's prototype, as `Ref<Object>` or as a `Ref` to a component of its root
//   sprites/name         a `Sprite`
//   sound/name.wav       an `AudioClip`
//   anything else        the file's text, as `std::string`
class LoadedAsset {
 public:
  LoadedAsset() = default;
  // Both throw when there is no such asset. Only the second downloads a missing bundle.
  static LoadedAsset Load(const std::string& address);
  static Task<LoadedAsset> LoadAsync(std::string address);

  // An empty T when it is something else.
  template <class T>
  T As() const {
    T result{};
    Convert(result);
    return result;
  }
  // Nothing was loaded.
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(content); }
  // A template's descendant, or another sprite, of that name.
  LoadedAsset SubAsset(const std::string& name) const;

 private:
  using Content = std::variant<std::monostate, Ref<Object>, Sprite, AudioClip, std::string>;

  LoadedAsset(Content content, platform::BundleHandle bundle)
      : content(std::move(content)), bundle(std::move(bundle)) {}
  static Content Read(const std::filesystem::path& path, const std::string& bundle);

  template <class T>
  void Convert(T& result) const {
    if (const T* held = std::get_if<T>(&content)) result = *held;
  }
  template <std::derived_from<Component> T>
  void Convert(Ref<T>& result) const {
    if (const auto object = As<Ref<Object>>()) result = object->Get<T>();
  }

  Content content;
  platform::BundleHandle bundle;
};

}  // namespace zembrel::services
