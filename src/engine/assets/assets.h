#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/sprite.h"

namespace zembrel {

// The baked assets, as Shared<Assets>(): the game's own folder and the bundles mounted over it. Where two hold one
// name, the one mounted last wins. Paths are relative to a mounted folder ("data/languages.json") and cannot leave it.
class Assets {
 public:
  // Mounts the folder that the build bakes.
  Assets();
  explicit Assets(const std::filesystem::path& folder);

  // Reads the folder's sprites.json, if it has one, and no picture. Throws DataError when that is damaged, and then
  // mounts nothing. Mounting a folder again reloads it.
  void Mount(const std::filesystem::path& folder);
  void Unmount(const std::filesystem::path& folder);

  // No sprite when there is none of that name.
  Sprite FindSprite(std::string_view name) const;
  // Throws KeyNotFound instead.
  Sprite GetSprite(std::string_view name) const;
  // Sorted.
  std::vector<std::string> SpriteNames(std::string_view prefix = {}) const;

  bool Has(std::string_view path) const { return !Find(path).empty(); }
  // These throw KeyNotFound when there is no such file, and DataError when it cannot be parsed.
  std::filesystem::path PathOf(std::string_view path) const;
  std::string ReadText(std::string_view path) const;
  nlohmann::ordered_json ReadJson(std::string_view path) const;
  Bitmap ReadPicture(std::string_view path) const { return LoadPng(PathOf(path)); }
  // The paths of the files directly in a folder, sorted.
  std::vector<std::string> List(std::string_view folder) const;

 private:
  struct Mounted {
    std::filesystem::path folder;
    std::map<std::string, Sprite, std::less<>> sprites;
  };

  std::filesystem::path Find(std::string_view path) const;

  std::vector<Mounted> mounts;  // the newest first
};

// Shared<Assets>().FindSprite and GetSprite.
Sprite FindSprite(std::string_view name);
Sprite GetSprite(std::string_view name);

}  // namespace zembrel
