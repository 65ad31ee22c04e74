/*
 * Draws the lettered pictures into bitmaps, splits them into tiles in the order of revealing, and
 * keeps the player's place, a page and a tile count, in the cloud record. Page lookups go through
 * FindPage, which reads the asset on first use and wraps the index. The place is written either
 * outright by SetPixelTextureInfo or by TurnPage, which takes the shown tiles off the stored count
 * and looks at the record again if the service holds too few.
 */
#include "shell/art/pixel_texture_manager.h"

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/render/mesh.h"
#include "shell/art/map_reader_manager.h"
#include "social/backend/commit.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/backend/values.h"

namespace zembrel::shell {
namespace {

constexpr auto kPageIndexKey = "pageIndex";
constexpr auto kTileIndexKey = "tileIndex";

Bitmap Draw(const std::vector<std::string>& rows, const nlohmann::ordered_json& palette) {
  // The first row sets the width. A shorter row or an empty list throws from at(), and letters
  // beyond the width are ignored.
  Bitmap picture(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::string hex = palette.value(std::string(1, rows[y].at(x)), "");
      picture.At(x, y) = ToRgba8(Color::Parse(hex).value_or(Color::Clear()));
    }
  }
  return picture;
}

}  // namespace

ZEMBREL_COMPONENT(PixelTextureManager);

void PixelTextureManager::Describe(Fields<PixelTextureManager>& f) { f.Add(FIELD(pictures)); }

Sprite PixelTextureManager::GetPixelSprite(int index) {
  const Picture* page = FindPage(index);
  return page ? Sprite::FromBitmap(page->name, page->pixels) : Sprite();
}

PixelTiles PixelTextureManager::AnalyzePixelColors(int pageIndex) {
  const Picture* page = FindPage(pageIndex);
  return page ? AnalyzePixelColors(page->pixels) : PixelTiles();
}

PixelTiles PixelTextureManager::AnalyzePixelColors(const Bitmap& picture) {
  using Group = std::vector<PixelTile>;
  std::vector<Group> groups;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Alpha is not part of the key, so a transparent pixel is grouped by its red, green and blue
      // alone.
      const std::string key = "#" + MapReaderManager::Color32ToHex(picture.GetPixel(x, y));
      // A new group gets its first tile in the same statement, so front() is valid in every later
      // search.
      const auto known = std::ranges::find(groups, key, [](const Group& group) { return group.front().colorKey; });
      (known == groups.end() ? groups.emplace_back() : *known).push_back({key, {x, y}});
    }
  }
  // Stable, so colours with equal counts stay in the order in which the scan met them: counts of
  // 2, 5 and 5 become the first 5, the second 5, then 2. A stored tile count relies on this order
  // being the same each time.
  std::ranges::stable_sort(groups, std::greater(), &Group::size);

  PixelTiles result{.size = {picture.width, picture.height}};
  for (const Group& group : groups) {
    // One tile stands for its group, as all of them share the key. Left-out tiles take no place in
    // the count, but `size` remains that of the whole picture.
    if (GetColorSprite(group.front().colorKey)) result.tiles.insert(result.tiles.end(), group.begin(), group.end());
  }
  return result;
}

Sprite PixelTextureManager::GetColorSprite(std::string_view colorKey) { return FindSprite(colorKey); }

Task<PixelTextureInfo> PixelTextureManager::GetPixelTextureInfo() {
  const int tileIndex = co_await social::GetIntValueAsync(social::User::GetReference(kTileIndexKey));
  const int pageIndex = co_await social::GetIntValueAsync(social::User::GetReference(kPageIndexKey));
  co_return {pageIndex, tileIndex};
}

void PixelTextureManager::SetPixelTextureInfo(int pageIndex, int tileIndex) {
  const social::UpdateDictionary place;
  place.Set(kPageIndexKey, pageIndex);
  place.Set(kTileIndexKey, tileIndex);
  social::SendUnawaited(social::CommitAsync(social::User::GetRecordReference(), place));
}

namespace {

// Not enough, or behind where another device has turned the page already. Tiles that the record holds as some value
// other than a whole number, such as the text that a damaged record may hold, leave a take nothing to take from
// while the device reads them as the tiles that it showed: the page turns as the device read it, to the next page's
// first tile.
Task<> TurnPageIn(Task<> turn, std::string account, int pageIndex, int tilesShown) {
  try {
    co_await turn;
    co_return;
  } catch (const platform::ServiceError& error) {
    if (error.Code() == realtime::ErrorCode::PermissionDenied) co_return;
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
  }
  // The player may have changed during the wait, and the calls below work on the record of whoever
  // is signed in now. The account is therefore compared again after the next wait.
  if (social::User::Id() != account) co_return;
  const realtime::Snapshot tiles = co_await social::GetValueAsync(social::User::GetReference(kTileIndexKey));
  const realtime::Value& held = tiles.GetValue();
  // With 40 tiles shown, a whole number or nothing in the record means that the refusal was right.
  // Any other value turns the page only if it reads as at least 40: a text read as 12 does not.
  if (held.IsInt() || held.IsNull() || social::ToInt(held) < tilesShown || social::User::Id() != account) {
    LogInfo("The finished page {} was not turned, as the service holds fewer of its tiles", pageIndex);
    co_return;
  }
  LogWarning("The picture's place holds {} tiles, which is no whole number: page {} turns", held.ToJson(), pageIndex);
  // Plain numbers this time, which replace the unusable value instead of taking from it.
  PixelTextureManager::SetPixelTextureInfo(pageIndex + 1, 0);
}

}  // namespace

void PixelTextureManager::TurnPage(int pageIndex, int tilesShown) {
  const social::UpdateDictionary place;
  place.Set(kPageIndexKey, pageIndex + 1);
  // If the service holds 45 and 40 are shown, 5 remain for the next page. If it holds 38, the
  // commit fails as a whole and the page index stays too.
  place.Set(kTileIndexKey, realtime::Value::Take(tilesShown));
  social::SendUnawaited(TurnPageIn(social::CommitAsync(social::User::GetRecordReference(), place), social::User::Id(),
                                   pageIndex, tilesShown));
}

const PixelTextureManager::Picture* PixelTextureManager::FindPage(int index) {
  if (loaded.empty()) {
    const auto file = Shared<Assets>().ReadJson(pictures);
    for (const auto& picture : file.at("pictures")) {
      loaded.push_back({picture.at("name"), Draw(picture.at("rows"), file.at("palette"))});
    }
  }
  // The sign is tested first, because the remainder is unsigned. With 3 pictures, page 7 shows the
  // one at index 1. The pointer stays valid, as `loaded` does not grow once it is filled.
  return index < 0 || loaded.empty() ? nullptr : &loaded[index % loaded.size()];
}

}  // namespace zembrel::shell
