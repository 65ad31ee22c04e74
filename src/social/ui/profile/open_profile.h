#pragma once

#include <functional>
#include <memory>
#include <string>

#include "social/backend/records.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

// The ways to a player's profile. Their reads raise `TimedOut` after the network timeout, so that an answer which comes
// later opens nothing over whatever the player has gone on to.
namespace zembrel::social {

// With the statistics of `account`, the player signed in when they were asked for. Nothing opens once another account
// has signed in.
Task<> ToSelfProfilePanelAsync(Ref<ui::UIStack> uiStack, FieldMap stats, std::string account,
                               bool disableUnderPanel = false);
// On the main stack, with the provider's statistics. A failure is shown as a toast. Does nothing without a provider.
Task<> ShowOwnProfileAsync(std::shared_ptr<IUserStatsProvider> stats);

// Asked for the statistics of a player who has no statistics node yet.
using StatsSource = std::function<Task<FieldMap>(std::string userId)>;

Task<> ToOthersProfilePanelAsync(Ref<ui::UIStack> uiStack, const IUserInfo& userInfo, std::string clanIcon,
                                 std::string clanName, bool disableClanBtn = false, bool disableUnderPanel = false,
                                 StatsSource getState = {});

// On the main stack, for a record that knows its player's clan.
template <class Player>
Task<> ToProfileOfAsync(const Player& player, StatsSource getState = {}) {
  return ToOthersProfilePanelAsync(Container::Instance()->MainUIStack(), player, player.ClanIcon(), player.ClanName(),
                                   false, false, std::move(getState));
}

}  // namespace zembrel::social
