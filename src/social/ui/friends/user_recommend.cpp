#include "social/ui/friends/user_recommend.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/async/wait.h"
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
constexpr const char* kAccountKey = "userId";

struct StoredList {
  DateTime refreshed;
  Candidates candidates;
  // Whose they are: another account may have signed in while they were being made.
  std::string account;
};

DbRef Node() { return ChildByKey(DBCache::UserRecommend(), User::Id()).Child("friendsRecommend"); }
DbRef Offer(const std::string& userId) { return ChildByKey(Node().Child("list"), userId); }

// The lists belong to the device, and each names the account that it was made for. One that was made for another
// account, or before lists named theirs, or that is damaged, reads as one that was never written, so the next refresh
// replaces it.
StoredList Load(const char* setting) {
  const std::string text = Shared<StoredSettings>().GetString(setting);
  if (text.empty()) return {};
  try {
    if (NestsTooDeeply(text)) throw InvalidArgument(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
    const auto json = nlohmann::json::parse(text);
    RejectHugeFloats(json);
    if (json.value(kAccountKey, std::string()) != User::Id()) return {};
    StoredList list{DateTime::FromUnixMillis(json.at("Item1").get<std::int64_t>()), json.at("Item2").get<Candidates>()};
    std::erase_if(list.candidates, [](const UserRecommendData& one) { return !realtime::IsValidKey(one.userId); });
    return list;
  } catch (const std::exception& error) {
    LogWarning("The stored setting {} is damaged, finding its players again: {}", setting, error.what());
    return {};
  }
}

void Store(const char* setting, const StoredList& list) {
  const nlohmann::json json = {
      {"Item1", list.refreshed.UnixMillis()}, {"Item2", list.candidates}, {kAccountKey, list.account}};
  Shared<StoredSettings>().SetString(setting, json.dump());
}

Task<Ids> GetFriendsIdsAsync(std::string userId) {
  const auto friends = co_await User::GetFriendsListAsync(userId);
  Ids ids;
  // A friendship that either player ended leaves the other's entry, with its chat, but no friend.
  for (const FriendInfo& entry : friends) {
    if (entry.isStillFriend) ids.insert(entry.friendId);
  }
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

// Reads for each id at once, a batch at a time, so that a player with many friends neither waits for each read in
// turn nor sends them all together. The results keep the order of the ids.
template <class T>
Task<std::vector<T>> ReadEach(std::vector<std::string> ids, Task<T> (*read)(std::string)) {
  constexpr size_t kReadsAtOnce = 16;
  std::vector<T> results;
  results.reserve(ids.size());
  for (size_t first = 0; first < ids.size(); first += kReadsAtOnce) {
    std::vector<Task<T>> batch;
    for (size_t i = first; i < std::min(ids.size(), first + kReadsAtOnce); ++i) batch.push_back(read(ids[i]));
    for (T& result : co_await WhenAll(std::move(batch))) results.push_back(std::move(result));
  }
  co_return results;
}

Task<Acquaintances> GetMutualFriends(std::string me) {
  const Ids mine = co_await GetFriendsIdsAsync(me);
  const std::vector<std::string> friends(mine.begin(), mine.end());
  const std::vector<Ids> friendsOfFriends = co_await ReadEach(friends, &GetFriendsIdsAsync);
  // Each friend of a friend once, in the order in which the friends' lists name them.
  std::vector<std::string> candidates;
  Ids examined = mine;
  examined.insert(me);
  for (const Ids& theirs : friendsOfFriends) {
    for (const std::string& id : theirs) {
      if (examined.insert(id).second) candidates.push_back(id);
    }
  }
  const std::vector<Ids> candidatesFriends = co_await ReadEach(candidates, &GetFriendsIdsAsync);
  Acquaintances found;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Ids& theirs = candidatesFriends[i];
    found.distant.insert(theirs.begin(), theirs.end());
    const auto shared = std::ranges::count_if(theirs, [&](const std::string& one) { return mine.contains(one); });
    if (theirs.contains(me) || shared == 0) continue;
    found.mutual.push_back({candidates[i], static_cast<int>(shared), 0});
  }
  std::vector<std::string> mutualIds;
  for (const UserRecommendData& candidate : found.mutual) mutualIds.push_back(candidate.userId);
  const std::vector<std::int64_t> logins = co_await ReadEach(mutualIds, &GetLatestLogin);
  for (size_t i = 0; i < logins.size(); ++i) found.mutual[i].latestLogin = logins[i];
  for (const std::string& id : mine) found.distant.erase(id);
  for (const UserRecommendData& counted : found.mutual) found.distant.erase(counted.userId);
  co_return found;
}

// The clan of the account that the lists are for, which need not be the one signed in by the time they are read.
Task<Ids> GetClanMates(std::string me) {
  const std::string clanId = co_await GetStringValueAsync(ChildByKey(DBCache::Users(), me).Child("clanId"));
  Ids ids;
  if (!realtime::IsValidKey(clanId)) co_return ids;
  const Snapshot members = co_await GetValueAsync(DBCache::Members().Child(clanId));
  for (const Snapshot& member : members.Children()) ids.insert(member.Key());
  co_return ids;
}

// Drops the offers of friends and of dismissed players, and renews in a new week those whose request went unanswered.
// True if any is on offer.
bool TidyOffers(const FieldMap& offers, const Ids& unwanted, bool newWeek) {
  bool anyOnOffer = false;
  for (const auto& [id, offer] : offers) {
    const std::string status = ToStringValue(offer["status"]);
    if (unwanted.contains(id)) {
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
  Store(kMutualSetting, {now, found.mutual, me});

  found.distant.merge(co_await GetClanMates(me));
  found.distant.erase(me);
  const std::vector<std::string> distant(found.distant.begin(), found.distant.end());
  const std::vector<std::int64_t> logins = co_await ReadEach(distant, &GetLatestLogin);
  Candidates fallback;
  for (size_t i = 0; i < distant.size(); ++i) fallback.push_back({distant[i], 0, logins[i]});
  Store(kFallbackSetting, {now, fallback, me});
}

Candidates UserRecommend::GetRecommendList() const {
  Candidates all = Load(kMutualSetting).candidates;
  std::ranges::copy(Load(kFallbackSetting).candidates, std::back_inserter(all));
  std::ranges::stable_sort(all, std::greater(), [](const UserRecommendData& candidate) {
    return std::pair(candidate.mutualFriendsCount, candidate.latestLogin);
  });
  return all;
}

Task<> UserRecommend::UpdateRecommendListToBackend() {
  co_await RefreshUserRecommendList();
  const FieldMap node = ToDictionary(co_await GetValueAsync(Node()));
  // Friends and dismissed players are never shown, so they take no place from those who would be.
  Ids unwanted = co_await GetFriendsIdsAsync(User::Id());
  for (const auto& [id, unused] : SafeGetDic(node, "dismissList")) unwanted.insert(id);
  const FieldMap known = SafeGetDic(node, "list");
  const bool newWeek =
      node.Contains("createWeek") && SafeGetStr(node, "createWeek") != LeaderboardWeeklyKey(NetworkNow());
  if (TidyOffers(known, unwanted, newWeek)) co_return;

  const int count = co_await GetIntValueAsync(DBCache::RecommendedFriendsCount());
  const DateTime now = NetworkNow();
  if (count < 1 || (now - DateTime::FromUnixMillis(SafeGetLong(node, "latestUpdate"))).Days() < 1) co_return;

  // Those in the list already, asked this week, keep their entries and leave the places to others. A clan mate can be
  // in both lists; the first entry has the mutual friends.
  Candidates best = GetRecommendList();
  Ids taken;
  std::erase_if(best, [&](const UserRecommendData& candidate) {
    return unwanted.contains(candidate.userId) || known.Contains(candidate.userId) ||
           !taken.insert(candidate.userId).second;
  });
  best.resize(std::min<size_t>(best.size(), count));
  Value::Map update = {{"latestUpdate", now.UnixMillis()}, {"createWeek", LeaderboardWeeklyKey(now)}};
  for (const UserRecommendData& candidate : best) {
    update.emplace("list/" + candidate.userId,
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
