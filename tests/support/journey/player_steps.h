#pragma once

#include <string>

#include "support/journey/players.h"

// What every journey of several players does with one of them.
namespace zembrel::test {

inline std::string Uid(Player& player) { return player.Drive("uid"); }

// A field of the player's own record.
inline nlohmann::ordered_json Own(Player& player, const std::string& field) {
  return player.Drive("db users/{}/{}", Uid(player), field);
}

inline std::string NameOf(Player& player) { return Own(player, "name"); }

// Taps, and lets whatever that opens or closes come to rest.
inline void Press(Player& player, const std::string& path) {
  if (player.Drive("tap {}", path) != true) throw std::runtime_error(path + " cannot be tapped");
  player.Drive("wait 0.6");
}

// Lets the player's screen show what the others have done.
inline void CatchUp(Player& player) {
  player.Drive("sync");
  player.Drive("wait 0.5");
}

// The texts on and below that object, joined by "|".
inline std::string Read(Player& player, const std::string& path) {
  std::string texts;
  for (const auto& object : player.Drive("tree {}", path)) {
    const std::string text = object.value("text", "");
    if (!text.empty()) texts += (texts.empty() ? "" : "|") + text;
  }
  return texts;
}

// Where across the player's screen the middle of that object stands.
inline double Middle(Player& player, const std::string& path) {
  const auto rect = player.Drive("tree {}", path).at(0)["rect"];
  return rect[0].get<double>() + rect[2].get<double>() / 2;
}

// Whether `first` stands right of `second` on the player's screen.
inline bool RightOf(Player& player, const std::string& first, const std::string& second) {
  return Middle(player, first) > Middle(player, second);
}

}  // namespace zembrel::test
