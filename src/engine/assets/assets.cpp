/*
 * Finds sprites and files by name across a stack of mounted folders. Mount reads a folder's
 * sprites.json through ReadAtlas, which builds the pages first and then the sprites that refer to
 * them by index, and puts the result at the front of the list. A lookup of one name walks that
 * list from the front, so the newest mount that has it answers, while the listings merge all
 * mounts. No picture is opened here: a page's texture gets only its path and the size that the
 * atlas states.
 */
#include "engine/assets/assets.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/texture.h"
#include "engine/core/errors.h"
#include "engine/core/install.h"
#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/shared.h"

namespace zembrel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The same limit as LoadPng keeps, so that an atlas cannot promise a page that would be refused
// once it is read.
constexpr int kLargestPage = 8192;

// Judges the path by its parts and not by the disk, so "a/../b" is refused too, though it would
// end up inside. An empty path passes.
bool StaysInside(const fs::path& path) {
  return path.is_relative() && std::ranges::none_of(path, [](const fs::path& part) { return part == ".."; });
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw Error(fmt::format("cannot open {}", file.string()));
  return {std::istreambuf_iterator<char>(stream), {}};
}

// Lines count from 1: in "a\nb", offset 2 has one line break before it and gives 2. An offset of
// npos, from a search that found nothing, gives 1.
int LineAt(std::string_view text, size_t offset) {
  return 1 + static_cast<int>(std::ranges::count(text.substr(0, offset == text.npos ? 0 : offset), '\n'));
}

Json Parse(const fs::path& file, const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& error) {
    throw DataError(file.string(), LineAt(text, error.byte - 1), error.what());
  } catch (const Json::exception& error) {
    // A number too large for a double, which says what it was but not where.
    throw DataError(file.string(), 1, error.what());
  }
}

std::shared_ptr<const Texture> ReadPage(const Json& entry, const fs::path& folder) {
  RejectHugeFloats(entry);
  const fs::path file = entry.at("file").get<std::string>();
  const int width = entry.at("width");
  const int height = entry.at("height");
  if (!StaysInside(file)) throw InvalidArgument("a page lies outside the folder");
  if (std::min(width, height) < 1 || std::max(width, height) > kLargestPage) {
    throw InvalidArgument("a page has an impossible size");
  }
  return std::make_shared<Texture>(folder / file, width, height);
}

Sprite ReadSprite(const std::string& name, const Json& entry,
                  const std::vector<std::shared_ptr<const Texture>>& pages) {
  RejectHugeFloats(entry);
  const size_t index = entry.at("page");
  // A negative page number becomes a huge index in the conversion to size_t, so this test refuses
  // it as well.
  if (index >= pages.size()) throw InvalidArgument("its page does not exist");
  const auto& page = pages[index];
  const auto [x, y, width, height] = entry.at("rect").get<std::array<int, 4>>();
  const auto [left, top, right, bottom] = entry.value("border", std::array<float, 4>{});
  const float pixelsPerUnit = entry.value("ppu", 1.0f);
  // Subtracting from the page's size, once x and y are known not to be negative, avoids the
  // overflow that x + width could have. On a page 100 wide, x = 90 leaves room for a width of 10
  // at most.
  if (x < 0 || y < 0 || width < 1 || height < 1 || width > page->Width() - x || height > page->Height() - y) {
    throw InvalidArgument("its rect is not inside its page");
  }
  // The sprite's constructor divides by this to get the size in units.
  if (pixelsPerUnit <= 0) throw InvalidArgument("its ppu is not positive");
  return {name, page, {x, y, width, height}, pixelsPerUnit, {left, top, right, bottom}};
}

std::map<std::string, Sprite, std::less<>> ReadAtlas(const fs::path& file) {
  const std::string text = ReadWhole(file);
  // A bundle's atlas comes from outside, and its entries are walked to their depth.
  if (NestsTooDeeply(text)) {
    throw DataError(file.string(), 1, fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
  }
  const Json json = Parse(file, text);
  // Follows the loops below, so that the handler can say which entry failed. A bad page is
  // reported under "pages", a bad sprite under its own name.
  std::string reading = "pages";
  try {
    std::vector<std::shared_ptr<const Texture>> pages;
    for (const Json& entry : json.at("pages")) pages.push_back(ReadPage(entry, file.parent_path()));
    std::map<std::string, Sprite, std::less<>> sprites;
    for (const auto& [name, entry] : json.at("sprites").items()) {
      reading = name;
      sprites[name] = ReadSprite(name, entry, pages);
    }
    return sprites;
  } catch (const std::exception& error) {
    // Quoted and escaped as JSON, the way a name usually stands in the file, so that the text can
    // be searched for it. The line reported is that of the first match.
    const std::string quoted = Json(reading).dump();
    throw DataError(file.string(), LineAt(text, text.find(quoted)), fmt::format("{}: {}", quoted, error.what()));
  }
}

}  // namespace

Assets::Assets() : Assets(AssetFolder()) {}

Assets::Assets(const fs::path& folder) { Mount(folder); }

void Assets::Mount(const fs::path& folder) {
  Mounted mounted{folder, {}};
  // A folder without an atlas is mounted all the same, for its files.
  if (const fs::path atlas = folder / "sprites.json"; fs::exists(atlas)) mounted.sprites = ReadAtlas(atlas);
  // Comes after the reading: if ReadAtlas throws, the list is untouched and an earlier mount of
  // this folder stays in use.
  Unmount(folder);
  mounts.insert(mounts.begin(), std::move(mounted));
}

void Assets::Unmount(const fs::path& folder) {
  // Paths are compared as they are spelled, so a folder has to be unmounted by the spelling it was
  // mounted with.
  std::erase_if(mounts, [&](const Mounted& mounted) { return mounted.folder == folder; });
}

Sprite Assets::FindSprite(std::string_view name) const {
  for (const Mounted& mounted : mounts) {
    if (const auto found = mounted.sprites.find(name); found != mounted.sprites.end()) return found->second;
  }
  return {};
}

Sprite Assets::GetSprite(std::string_view name) const {
  if (Sprite sprite = FindSprite(name)) return sprite;
  throw KeyNotFound(fmt::format("there is no sprite named '{}'", name));
}

std::vector<std::string> Assets::SpriteNames(std::string_view prefix) const {
  // The set both sorts the names and drops the repeats of a name that several mounts hold.
  std::set<std::string> names;
  for (const Mounted& mounted : mounts) {
    for (const auto& [name, sprite] : mounted.sprites) {
      if (name.starts_with(prefix)) names.insert(name);
    }
  }
  return {names.begin(), names.end()};
}

fs::path Assets::Find(std::string_view path) const {
  if (!StaysInside(path)) return {};
  for (const Mounted& mounted : mounts) {
    // With an error code, a mount that cannot be queried counts as not having the file, and the
    // search goes on to older ones.
    std::error_code ignored;
    if (fs::is_regular_file(mounted.folder / path, ignored)) return mounted.folder / path;
  }
  return {};
}

fs::path Assets::PathOf(std::string_view path) const {
  fs::path file = Find(path);
  // A path that tries to leave the folder ends here too, since Find answers it with an empty path.
  if (file.empty()) throw KeyNotFound(fmt::format("there is no asset named '{}'", path));
  return file;
}

std::string Assets::ReadText(std::string_view path) const { return ReadWhole(PathOf(path)); }

Json Assets::ReadJson(std::string_view path) const {
  const fs::path file = PathOf(path);
  return Parse(file, ReadWhole(file));
}

std::vector<std::string> Assets::List(std::string_view folder) const {
  if (!StaysInside(folder)) return {};
  std::set<std::string> paths;
  for (const Mounted& mounted : mounts) {
    // A mount that lacks this folder yields no entries instead of throwing.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(mounted.folder / folder, ignored)) {
      // Rebuilt relative to the mount, so that a file found in two mounts is listed once and the
      // result can be handed to PathOf.
      if (entry.is_regular_file()) paths.insert(fs::path(folder) / entry.path().filename());
    }
  }
  return {paths.begin(), paths.end()};
}

Sprite FindSprite(std::string_view name) { return Shared<Assets>().FindSprite(name); }

Sprite GetSprite(std::string_view name) { return Shared<Assets>().GetSprite(name); }

void ParseField(std::string_view text, Sprite& value) { value = text.empty() ? Sprite() : GetSprite(text); }

}  // namespace zembrel
