/*
 * Reads a palette and letter rows from JSON and turns a picture into the blocks of a level's
 * board. The parsed reader is kept in a shared slot and handed out by reference. Letters are
 * looked up in the reader's own palette, so a picture must be read by the reader that holds its
 * letters.
 */
#include "older/map_reader.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"

namespace zembrel::older {
namespace {

constexpr const char* kPixelMaps = "data/older/PixelMaps.json";

// An empty optional means not read yet, which keeps that state apart from a reader that was read
// and holds no pictures.
struct ShippedMaps {
  std::optional<MapReader> reader;
};

// Clamping before scaling keeps the result within two hex digits: 1.7 gives 255, and 0.5 gives
// 127.5, which rounds to the even 128, "80".
int Channel(float value) { return static_cast<int>(std::nearbyint(std::clamp(value, 0.f, 1.f) * 255)); }

}  // namespace

MapReader MapReader::FromText(const std::string& text) {
  // With exceptions off, a syntax error gives a discarded value, which is no object, so the check
  // below catches it too.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) throw std::runtime_error(std::string(kPixelMaps) + " is not a JSON object");
  MapReader reader;
  try {
    for (const auto& [letter, colour] : json.at("palette").items()) {
      // A pixel is a single char of a row, so a longer key could not match one and is skipped.
      if (letter.size() == 1) reader.palette.emplace_back(letter[0], colour.get<std::string>());
    }
    for (const auto& map : json.at("maps")) {
      reader.maps.push_back({map.at("name").get<std::string>(), map.at("rows").get<std::vector<std::string>>()});
    }
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(fmt::format("{} is damaged: {}", kPixelMaps, error.what()));
  }
  return reader;
}

const MapReader& MapReader::Shipped() {
  std::optional<MapReader>& cached = Shared<ShippedMaps>().reader;
  if (!cached) {
    Assets& assets = Shared<Assets>();
    // A missing file caches an empty reader. If the parse throws, nothing is cached and the next
    // call reads again.
    cached = assets.Has(kPixelMaps) ? FromText(assets.ReadText(kPixelMaps)) : MapReader{};
  }
  return *cached;
}

const MapReader::PixelMap* MapReader::GetMap(std::string_view name) const {
  const auto found = std::ranges::find(maps, name, &PixelMap::name);
  return found == maps.end() ? nullptr : &*found;
}

LevelInfo MapReader::ReadRandomTexture2D(Random& random) const {
  const PixelMap& map = maps.at(static_cast<size_t>(random.Index(maps.size())));
  LogInfo("a classic game opens on the picture {}", map.name);
  return ReadTexture2D(map);
}

LevelInfo MapReader::ReadTexture2D(const PixelMap& map) const {
  LevelInfo level;
  const int height = static_cast<int>(map.rows.size());
  size_t width = 0;
  for (const std::string& row : map.rows) width = std::max(width, row.size());
  for (int x = 0; x < static_cast<int>(width); ++x) {
    for (int y = 0; y < height; ++y) {
      // Rows are stored from the top while y grows upwards: with 3 rows, y = 0 reads rows[2].
      const std::string& row = map.rows[static_cast<size_t>(height - 1 - y)];
      // Rows may differ in length; a short one leaves its right end without blocks.
      if (static_cast<size_t>(x) >= row.size()) continue;
      for (const auto& [letter, colour] : palette) {
        if (letter == row[static_cast<size_t>(x)]) level.board.push_back({.pos = {x, y}, .color = colour});
      }
    }
  }
  return level;
}

std::string MapReader::Color32ToHex(float r, float g, float b) {
  return fmt::format("{:02x}{:02x}{:02x}", Channel(r), Channel(g), Channel(b));
}

Sprite MapReader::GetTile(std::string_view name) { return FindSprite(name); }

}  // namespace zembrel::older
