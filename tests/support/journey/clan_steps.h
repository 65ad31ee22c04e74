#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support/journey/player_steps.h"

// What a player does on the home screen's clans page, by taps and typing.
namespace zembrel::test {

inline void OpenClansPage(Player& player) {
  player.Drive("sync");
  player.Drive("until HomePanel");
  Press(player, "MenuBar/2");
  player.Drive("wait 0.4");
}

inline void AwaitClanPanel(Player& player) {
  player.Drive("until ClanInfoPanel");
  player.Drive("wait 0.6");
}

// Gives the new clan's id.
inline std::string FoundClan(Player& player, const std::string& name) {
  OpenClansPage(player);
  Press(player, "CreateTab");
  Press(player, "Form/Name");
  player.Drive("type {}", name);
  Press(player, "Found");
  return Own(player, "clanId");
}

// For a player without a clan. It ends on the page of the first clan found.
inline void SearchClan(Player& player, const std::string& name) {
  OpenClansPage(player);
  Press(player, "SearchTab");
  Press(player, "Query");
  player.Drive("key ctrl+a");
  player.Drive("type {}", name);
  Press(player, "Find");
  const auto buttons = player.Drive("buttons").get<std::vector<std::string>>();
  const auto first = std::ranges::find_if(buttons, [](const std::string& path) { return path.ends_with("/View"); });
  if (first == buttons.end()) throw std::runtime_error("The search for " + name + " lists no clan");
  Press(player, *first);
  AwaitClanPanel(player);
}

inline void OpenOwnClan(Player& player) {
  OpenClansPage(player);
  Press(player, "Banner/ClanInfo");
  AwaitClanPanel(player);
}

inline void JoinClan(Player& player, const std::string& name) {
  SearchClan(player, name);
  Press(player, "Actions/Join");
  player.Drive("until HomePanel");
}

}  // namespace zembrel::test
