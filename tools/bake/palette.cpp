/*
 * Turns a colour word into light, body and lip values, from the palette file or, for a hex colour,
 * by mixing the body towards white and a dark shade.
 */
#include "palette.h"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

namespace zembrel::bake {

namespace {

constexpr unsigned kLightSource = 0xffffff;
constexpr unsigned kShade = 0x24104a;

// Works channel by channel: black mixed 0.42 towards white gives 107 of 255 in each, "#6b6b6b".
std::string Mix(unsigned from, unsigned to, double amount) {
  std::string mixed = "#";
  for (const int shift : {16, 8, 0}) {
    const double channel = std::lerp((from >> shift) & 0xff, (to >> shift) & 0xff, amount);
    mixed += fmt::format("{:02x}", std::lround(channel));
  }
  return mixed;
}

// Lower case only. Find relies on this check, as std::stoul would throw on other text.
bool IsHexColour(const std::string& text) {
  return text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
}

}  // namespace

Palette::Palette(const fs::path& file) {
  const auto json = ReadJson(file);
  // A missing key or a wrong type is reported with the file's name.
  try {
    for (const auto& [name, trio] : json.at("colours").items()) colours[name] = {trio.at(0), trio.at(1), trio.at(2)};
    json.at("sets").get_to(sets);
  } catch (const nlohmann::json::exception& error) {
    throw SourceError(file.string(), error.what());
  }
}

std::optional<Trio> Palette::Find(const std::string& colour) const {
  if (const auto named = colours.find(colour); named != colours.end()) return named->second;
  if (!IsHexColour(colour)) return std::nullopt;
  const unsigned body = std::stoul(colour.substr(1), nullptr, 16);
  return Trio{Mix(body, kLightSource, 0.42), colour, Mix(body, kShade, 0.32)};
}

std::vector<std::string> Palette::Expand(const std::string& word) const {
  const auto set = sets.find(word);
  return set == sets.end() ? std::vector{word} : set->second;
}

}  // namespace zembrel::bake
