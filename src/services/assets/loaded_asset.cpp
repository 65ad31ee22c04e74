/*
 * Turns an address into loaded content together with a handle on its bundle. Load splits off the
 * bundle name, acquires the bundle and lets Read choose the loader from the path. LoadAsync first
 * fetches the bundle and then runs the same Load.
 */
#include "services/assets/loaded_asset.h"

#include "engine/assets/assets.h"
#include "engine/core/shared.h"
#include "engine/scene/names.h"
#include "engine/scene/templates.h"

namespace zembrel::services {
namespace {

// "ui:sprites/a" gives "ui"; "sprites/a" has no colon and gives "", which means no bundle.
std::string BundleOf(const std::string& address) {
  const size_t colon = address.find(':');
  return colon == std::string::npos ? "" : address.substr(0, colon);
}

}  // namespace

LoadedAsset LoadedAsset::Load(const std::string& address) {
  const std::string bundle = BundleOf(address);
  if (bundle.empty()) return {Read(address, ""), nullptr};
  // Acquired before the read, then moved into the result so that the hold lasts as long as the
  // asset.
  platform::BundleHandle handle = Shared<platform::BundleLibrary>().Acquire(bundle);
  return {Read(address.substr(bundle.size() + 1), bundle), std::move(handle)};
}

Task<LoadedAsset> LoadedAsset::LoadAsync(std::string address) {
  const std::string bundle = BundleOf(address);
  platform::BundleHandle handle;
  // This handle is held until Load has taken its own, so the fetched bundle is not let go in
  // between.
  if (!bundle.empty()) handle = co_await Shared<platform::BundleLibrary>().AcquireAsync(bundle);
  co_return Load(address);
}

LoadedAsset LoadedAsset::SubAsset(const std::string& name) const {
  // The sub-asset gets a copy of the bundle handle and so may outlive the asset it came from.
  if (const auto object = As<Ref<Object>>()) return {object->FindDeep(name), bundle};
  return As<Sprite>() ? LoadedAsset(FindSprite(name), bundle) : LoadedAsset();
}

// The tests run in order, and the .xml extension comes first whatever the folder:
// "templates/Menu.xml" asks for the prototype "Menu", qualified by the bundle.
LoadedAsset::Content LoadedAsset::Read(const std::filesystem::path& path, const std::string& bundle) {
  // A bundle's templates and texts are in the bundle's own scope.
  if (path.extension() == ".xml") return Shared<Templates>().Prototype(QualifiedName(bundle, path.stem().string()));
  if (path.parent_path() == "lang") {
    return Shared<Assets>().ReadText((path.parent_path() / QualifiedName(bundle, path.filename().string())).string());
  }
  if (path.parent_path() == "sprites") return GetSprite(path.filename().string());
  if (path.extension() == ".wav") return GetClip(path.stem().string());
  return Shared<Assets>().ReadText(path.string());
}

}  // namespace zembrel::services
