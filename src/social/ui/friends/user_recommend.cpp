#include "social/ui/friends/user_recommend.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "social/backend/commit.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/db_cache.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::social {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(UserRecommendData, userId, mutualFriendsCount, latestLogin)

namespace {

using Ids = std::set<std::string>;
using Candidates = std::vector<UserRecommendData>;

constexpr const char* kMutualSetting = "MutualFriendsList";
constexpr const char* kFallbackSetting = "FallbackRecommendList";
constexpr std::string_view kAvailable = "available";
constexpr std::string_view kSent = "send";

struct StoredList {
  DateTime refreshed;
  Candidates candidates;
};

DbRef Node() { return ChildByKey(DBCache::UserRecommend(), User::Id()).Child("friendsRecommend"); }
DbRef Offer(const std::string& userId) { return ChildByKey(Node().Child("list"), userId); }

// A damaged setting reads as one that was never written, so the next refresh replaces it.
StoredList Load(const char* setting) {
  const std::string text = Shared<StoredSettings>().GetString(setting);
  if (text.empty()) return {};
  try {
    if (NestsTooDeeply(text)) throw InvalidArgument(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
    const auto json = nlohmann::json::parse(text);
    RejectHugeFloats(json);
    StoredList list{DateTime::FromUnixMillis(json.at("Item1").get<std::int64_t>()), json.at("Item2").get<Candidates>()};
    std::erase_if(list.candidates, [](const UserRecommendData& one) { return !realtime::IsValidKey(one.userId); });
    return list;
  } catch (const std::exception& error) {
    LogWarning("The stored setting {} is damaged, finding its players again: {}", setting, error.what());
    return {};
  }
}

void Store(const char* setting, const StoredList& list) {
  const nlohmann::json json = {{"Item1", list.refreshed.UnixMillis()}, {"Item2", list.candidates}};
  Shared<StoredSettings>().SetString(setting, json.dump());
}

Task<Ids> GetFriendsIdsAsync(std::string userId) {
  const auto friends = co_await User::GetFriendsListAsync(userId);
  Ids ids;
  for (const FriendInfo& entry : friends) ids.insert(entry.friendId);
  co_return ids;
}

Task<std::int64_t> GetLatestLogin(std::string userId) {
  return GetLongValueAsync(ChildByKey(DBCache::Users(), userId).Child("timestamp"));
}

struct Acquaintances {
  Candidates mutual;
  // The friends of those, without the player's own friends.
  Ids distant;
};

Task<Acquaintances> GetMutualFriends(std::string me) {
  const Ids mine = co_await GetFriendsIdsAsync(me);
  Acquaintances found;
  Ids examined = mine;
  examined.insert(me);
  for (const std::string& friendId : mine) {
    const Ids candidates = co_await GetFriendsIdsAsync(friendId);
    for (const std::string& id : candidates) {
      if (!examined.insert(id).second) continue;
      const Ids theirs = co_await GetFriendsIdsAsync(id);
      found.distant.insert(theirs.begin(), theirs.end());
      const auto shared = std::ranges::count_if(theirs, [&](const std::string& one) { return mine.contains(one); });
      if (theirs.contains(me) || shared == 0) continue;
      const std::int64_t latestLogin = co_await GetLatestLogin(id);
      found.mutual.push_back({id, static_cast<int>(shared), latestLogin});
    }
  }
  for (const std::string& id : mine) found.distant.erase(id);
  for (const UserRecommendData& counted : found.mutual) found.distant.erase(counted.userId);
  co_return found;
}

Task<Ids> GetClanMates() {
  const std::string clanId = co_await GetStringValueAsync(User::ClanId());
  Ids ids;
  if (!realtime::IsValidKey(clanId)) co_return ids;
  const Snapshot members = co_await GetValueAsync(DBCache::Members().Child(clanId));
  for (const Snapshot& member : members.Children()) ids.insert(member.Key());
  co_return ids;
}

// Drops the offers of friends, and renews in a new week those whose request went unanswered. True if any is on offer.
bool TidyOffers(const FieldMap& offers, const Ids& friends, bool newWeek) {
  bool anyOnOffer = false;
  for (const auto& [id, offer] : offers) {
    const std::string status = ToStringValue(offer["status"]);
    if (friends.contains(id)) {
      SendUnawaited(RemoveValueAsync(Offer(id)));
    } else if (status == kAvailable) {
      anyOnOffer = true;
    } else if (status == kSent && newWeek) {
      SendUnawaited(SetValueAsync(Offer(id).Child("status"), kAvailable));
      anyOnOffer = true;
    }
  }
  return anyOnOffer;
}

}  // namespace

ZEMBREL_CLASS(IUserRecommend, UserRecommend);

Task<> UserRecommend::RefreshUserRecommendList() {
  const DateTime now = NetworkNow();
  const auto isFromToday = [&](const char* setting) { return Load(setting).refreshed.Date() == now.Date(); };
  if (isFromToday(kMutualSetting) && isFromToday(kFallbackSetting)) co_return;

  const std::string me = User::Id();
  Acquaintances found = co_await GetMutualFriends(me);
  Store(kMutualSetting, {now, found.mutual});

  found.distant.merge(co_await GetClanMates());
  found.distant.erase(me);
  Candidates fallback;
  for (const std::string& id : found.distant) {
    const std::int64_t latestLogin = co_await GetLatestLogin(id);
    fallback.push_back({id, 0, latestLogin});
  }
  Store(kFallbackSetting, {now, fallback});
}

Candidates UserRecommend::GetRecommendList() const {
  Candidates all = Load(kMutualSetting).candidates;
  std::ranges::copy(Load(kFallbackSetting).candidates, std::back_inserter(all));
  // The lists belong to the device, and may have been made for another account.
  std::erase_if(all, [](const UserRecommendData& candidate) { return candidate.userId == User::Id(); });
  std::ranges::stable_sort(all, std::greater(), [](const UserRecommendData& candidate) {
    return std::pair(candidate.mutualFriendsCount, candidate.latestLogin);
  });
  return all;
}

Task<> UserRecommend::UpdateRecommendListToBackend() {
  co_await RefreshUserRecommendList();
  const FieldMap node = ToDictionary(co_await GetValueAsync(Node()));
  const Ids friends = co_await GetFriendsIdsAsync(User::Id());
  const FieldMap known = SafeGetDic(node, "list");
  const bool newWeek =
      node.Contains("createWeek") && SafeGetStr(node, "createWeek") != LeaderboardWeeklyKey(NetworkNow());
  if (TidyOffers(known, friends, newWeek)) co_return;

  const int count = co_await GetIntValueAsync(DBCache::RecommendedFriendsCount());
  const DateTime now = NetworkNow();
  if (count < 1 || (now - DateTime::FromUnixMillis(SafeGetLong(node, "latestUpdate"))).Days() < 1) co_return;

  Candidates best = GetRecommendList();
  best.resize(std::min<size_t>(best.size(), count));
  Value::Map update = {{"latestUpdate", now.UnixMillis()}, {"createWeek", LeaderboardWeeklyKey(now)}};
  for (const UserRecommendData& candidate : best) {
    if (known.Contains(candidate.userId)) continue;
    // A clan mate can be in both lists; the first entry has the mutual friends.
    update.try_emplace("list/" + candidate.userId,
                       Value::Map{{"mutualFriendsCount", candidate.mutualFriendsCount}, {"status", kAvailable}});
  }
  SendUnawaited(UpdateChildrenAsync(Node(), update));
}

namespace FriendOffers {

Task<Candidates> LoadAsync() {
  const std::shared_ptr<IUserRecommend> recommender = Container::Instance()->UserRecommend();
  if (recommender) co_await recommender->UpdateRecommendListToBackend();
  const FieldMap node = ToDictionary(co_await GetValueAsync(Node()));
  const Ids friends = co_await GetFriendsIdsAsync(User::Id());
  const FieldMap dismissed = SafeGetDic(node, "dismissList");
  Candidates offers;
  for (const auto& [id, offer] : SafeGetDic(node, "list")) {
    if (friends.contains(id) || dismissed.Contains(id)) {
      SendUnawaited(RemoveValueAsync(Offer(id)));
    } else if (ToStringValue(offer["status"]) != kSent) {
      offers.push_back({id, ToInt(offer["mutualFriendsCount"])});
    }
  }
  co_return offers;
}

void MarkRequestSent(const std::string& userId) { SendUnawaited(SetValueAsync(Offer(userId).Child("status"), kSent)); }

void Dismiss(const std::string& userId) {
  SendUnawaited(SetValueAsync(ChildByKey(Node().Child("dismissList"), userId), ""));
}

}  // namespace FriendOffers
}  // namespace zembrel::social
