#pragma once

#include <string>
#include <vector>

#include "engine/async/task.h"
#include "social/ui/core/hooks.h"

namespace zembrel::social {

// Suggests the friends of friends, then their friends and the player's clan mates. The candidates are kept in two
// stored settings.
class UserRecommend final : public IUserRecommend {
 public:
  Task<> RefreshUserRecommendList() override;
  // Makes new offers only if none is left and the last ones are a day old.
  Task<> UpdateRecommendListToBackend() override;
  // Most mutual friends first, then the most recently seen.
  std::vector<UserRecommendData> GetRecommendList() const override;
};

// The suggestions in the player's node, whichever recommender has put them there.
namespace FriendOffers {

// Lets the container's recommender renew them, and answers those to show, with their `mutualFriendsCount`. Those of
// friends and dismissed players are removed instead.
Task<std::vector<UserRecommendData>> LoadAsync();
// The offer comes back in a later week if the request is not accepted.
void MarkRequestSent(const std::string& userId);
void Dismiss(const std::string& userId);

}  // namespace FriendOffers
}  // namespace zembrel::social
