#include "social/backend/clan_chat.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "platform/database.h"
#include "social/backend/clan.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/readers.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"
#include "social/backend/user_stats_db.h"

namespace zembrel::social {

bool IsReservedChatText(std::string_view content) {
  const auto contains = [content](std::string_view marker) { return content.find(marker) != content.npos; };
  return content.empty() || contains(Message::kJoinRequest) || contains(Message::kGift) || contains(Message::kActivity);
}

}  // namespace zembrel::social

namespace zembrel::social::User {
namespace {

struct Sender {
  std::string clanId;
  std::string name;
};

Task<Sender> ReadSender() {
  const auto clan = GetOwnClanAsync();
  const auto name = GetStringValueAsync(Name());
  co_await WhenAll(clan, name);
  if (!clan.Result()) throw InvalidOperation("The player is in no clan");
  co_return Sender{clan.Result()->Id(), name.Result()};
}

std::string NewMessageId() { return DBCache::Messages().Push().Key(); }

bool IsOutdated(const HelpsOfDay& helps, const DateTime& today) {
  return today.DaysSince(UtcDay(helps.day)) > kWeeklyHelpsDays;
}

Task<> FillText(UpdateDictionary update, std::string content) {
  if (IsReservedChatText(content)) throw InvalidArgument("This text cannot be sent to the chat");
  const Sender sender = co_await ReadSender();
  SendTextMsg(update, sender.clanId, Message::NewText(NewMessageId(), Id(), sender.name, content));
}

Task<> FillHelpRequest(UpdateDictionary update) {
  const Sender sender = co_await ReadSender();
  SendHelpMsg(update, sender.clanId, Message::NewHelpRequest(NewMessageId(), Id(), sender.name));
}

// The day on which the help was counted, once it has been, for whom and in which clan.
struct Counted {
  DateTime day;
  std::string helper;
  std::string clanId;
};
using CountedDay = std::shared_ptr<std::optional<Counted>>;

// The player's helps by day as the member record holds them; none where the device cannot read it offline.
Task<Value> ReadHelpsDays(std::string clanId) {
  try {
    co_return (co_await GetValueAsync(DBCache::Members().Child(JoinKeys({clanId, Id(), kWeeklyHelpsDaysKey}))))
        .GetValue();
  } catch (const Offline&) {
    co_return Value();
  }
}

Task<> FillHelp(UpdateDictionary update, Message request, DateTime now, CountedDay counted) {
  const std::string helper = Id();
  const auto sender = ReadSender();
  const auto helpsPerRequest = GetIntValueAsync(DBCache::HelpsPerRequest());
  co_await WhenAll(sender, helpsPerRequest);
  const Value helpsDays = co_await ReadHelpsDays(sender.Result().clanId);
  // Another account has signed in meanwhile: nothing is sent, so nobody's count of helps may change.
  if (Id() != helper) co_return;
  OfferHelp(update, sender.Result().clanId, helpsPerRequest.Result(), request);
  DonateLife(update, request.UserId(), sender.Result().name);
  // Counted by the help itself, so that neither a kill after it nor another device that sees it counts it again.
  update.Set(GetPath(UserStatsDB::HelpsMade()).substr(1), CreateServerValueIncrement(1));
  *counted = Counted{IncWeeklyHelps(update, sender.Result().clanId, now, helpsDays), helper, sender.Result().clanId};
  // Kept as the help is queued, which may reach the service only after the game has quit.
  StoredHelpHistory().Save();
}

// Notes the claim unless it is noted already, and ends once the service has taken it.
Task<> Claim(std::string giftId, std::shared_ptr<bool> isFirstClaim) {
  const Sender sender = co_await ReadSender();
  const DbRef claim = DBCache::Messages().Child(JoinKeys({sender.clanId, giftId, "rewardIds", Id()}));
  *isFirstClaim = !(co_await GetValueAsync(claim)).Exists();
  if (*isFirstClaim) co_await SetValueAsync(claim, true);
}

// Sets the member record's count of the week and its days to what the history holds from seven days before `today`.
void PutWeeklyHelps(const UpdateDictionary& update, const std::string& cid, const DateTime& today) {
  std::int64_t recent = 0;
  std::map<std::string, std::int64_t> days;
  for (const HelpsOfDay& helps : StoredHelpHistory().Get()) {
    if (IsOutdated(helps, today)) continue;
    recent += helps.count;
    // A day can be in the history twice, after the clock was set back.
    days[UtcDay(helps.day).Format("yyyy-MM-dd")] += helps.count;
  }
  Value::Map counts;
  for (const auto& [day, count] : days) counts.emplace(day, count);
  update.Set(JoinKeys({"members", cid, Id(), "weeklyHelps"}), recent);
  update.Set(JoinKeys({"members", cid, Id(), kWeeklyHelpsDaysKey}), std::move(counts));
}

Task<> WriteWeekAgain(UpdateDictionary update) {
  if (!co_await IsTaken(CommitAsync(DBCache::Root(), update)))
    LogInfo("The week's helps were not written again after a refused help");
}

// A help queued after this one counted it in the record's week, and a later help would raise its history to that
// again: the record is written once more from the history without it. Refused too where the player has left.
void UncountHelp(const Counted& counted) {
  if (Id() != counted.helper) return;
  const DateTime& day = counted.day;
  HelpHistory& history = StoredHelpHistory().Get();
  const auto helps =
      std::ranges::find_if(history, [&](const HelpsOfDay& helps) { return day.DaysSince(UtcDay(helps.day)) == 0; });
  if (helps == history.end()) return;
  if (--helps->count <= 0) history.erase(helps);
  StoredHelpHistory().Save();
  const UpdateDictionary update;
  PutWeeklyHelps(update, counted.clanId, day);
  SendUnawaited(WriteWeekAgain(update));
}

// The same for a help that an earlier run left unsent, which the service refuses where that run can no longer hear it.
// Only a help's write counts `helpsMade`, and it counts the help on the last day that it gives the member record, with
// the helps that the history held then. A history that holds fewer lost the help to a kill before it was saved.
void UncountHelpOfAnEarlierRun(realtime::Client&, const realtime::Changes& changes, const realtime::Error&) {
  const auto isHelpsMade = [](const realtime::Change& change) {
    return change.path.Size() == 3 && change.path[0] == "userStats" && change.path[2] == "helpsMade";
  };
  const auto isDays = [](const realtime::Change& change) {
    return change.path.Size() == 4 && change.path[0] == "members" && change.path[3] == kWeeklyHelpsDaysKey;
  };
  const auto days = std::ranges::find_if(changes, isDays);
  if (days == changes.end() || std::ranges::none_of(changes, isHelpsMade) || !days->value.IsMap() ||
      days->value.Children().empty()) {
    return;
  }
  const auto& [dayKey, written] = *days->value.Children().rbegin();
  const std::optional<DateTime> day = DateTime::Parse(dayKey + "T00:00Z");
  if (!day || Id() != days->path[2]) return;
  std::int64_t kept = 0;
  for (const HelpsOfDay& helps : StoredHelpHistory().Get()) {
    if (day->DaysSince(UtcDay(helps.day)) == 0) kept += helps.count;
  }
  LogInfo("A help of an earlier run was refused: {}", days->path.ToString());
  if (kept >= ToLong(written)) UncountHelp({*day, days->path[2], days->path[1]});
}

// Set before the first connection is made, whose first answers may be such refusals.
[[maybe_unused]] const bool kHelpsOfEarlierRunsLeaveTheHistory =
    (platform::OnUnheardRefusal(UncountHelpOfAnEarlierRun), true);

}  // namespace

Task<> SendMessageAsync(std::string content) {
  return CommitAsync(DBCache::Root(), [=](UpdateDictionary update) { return FillText(update, content); });
}

Task<> AskForHelpAsync() { return CommitAsync(DBCache::Root(), FillHelpRequest); }

Task<> OfferHelpAsync(Message message, DateTime now) {
  // The chat row counts this help in its own copy while the commit is still reading.
  const Message request(message.Id(), FieldMap(message.Dic().Entries()));
  const auto counted = std::make_shared<std::optional<Counted>>();
  try {
    co_await CommitAsync(DBCache::Root(),
                         [=](UpdateDictionary update) { return FillHelp(update, request, now, counted); });
  } catch (...) {
    // A help that the service refused, or that could not be made, did not happen.
    if (*counted) UncountHelp(**counted);
    throw;
  }
  ClearOutdatedHelpHistory(now);
}

Task<bool> ClaimIAPRewardAsync(Message message) {
  // What a claim gives is given once the service has taken it, so none waits in the queue offline: one that a kill
  // left there, or one for an account that signs in again later, would be noted with nothing given for it.
  const std::string account = Id();
  co_await WaitUntil([] { return platform::RealtimeClient().IsConnected(); });
  if (Id() != account) throw InvalidOperation("Another account has signed in");
  // The service notes a player's claim of a gift once. When another device of the player claims it at the same time,
  // the claim that comes second is refused, and its second try finds the other's: it is no claim of this device.
  const auto isFirstClaim = std::make_shared<bool>(false);
  co_await RetryOnceIfRefused([=] { return Claim(message.Id(), isFirstClaim); });
  co_return *isFirstClaim;
}

Task<bool> AnswerJoinRequestAsync(Message request, bool accept) {
  const Sender admin = co_await ReadSender();
  bool isInvited = true;
  if (accept) {
    const DbRef requester = ChildByKey(DBCache::Users(), request.UserId());
    const std::string theirClan = co_await GetStringValueAsync(requester.Child("clanId"));
    if (theirClan.empty()) {
      // First, because the service takes an invitation only while its request is there.
      SendUnawaited(SetValueAsync(requester.Child("JoinClanRequest"), admin.clanId));
    } else {
      LogError("has clanID");
      // One who is in this clan already has no need of the invitation.
      isInvited = theirClan == admin.clanId;
    }
  }
  SendUnawaited(RemoveValueAsync(DBCache::Messages().Child(JoinKeys({admin.clanId, request.Id()}))));
  co_return isInvited;
}

Task<bool> SendJoinClanMessageAsync(std::string cid) {
  // Any clanId the record holds keeps the request back, even an empty one or one naming a clan since removed.
  const auto ownClan = GetValueAsync(ClanId());
  const auto target = Clan::GetBasicInfoAsync(cid);
  const auto name = GetStringValueAsync(Name());
  co_await WhenAll(ownClan, target, name);
  if (ownClan.Result().Exists()) co_return false;
  if (!target.Result().Exists()) throw KeyNotFound("Clan not found!");
  const Message request = Message::NewText(NewMessageId(), Id(), name.Result(), std::string(Message::kJoinRequest));
  SendUnawaited(SetValueAsync(DBCache::Messages().Child(JoinKeys({cid, request.Id()})), request.Dic().ToValue()));
  co_return true;
}

DateTime IncWeeklyHelps(const UpdateDictionary& update, const std::string& cid, const DateTime& now,
                        const Value& stored) {
  HelpHistory& history = StoredHelpHistory().Get();
  // The helps given in this clan: a player who has changed clan starts afresh. A history kept before the device
  // noted the clan is taken as this clan's.
  auto& settings = Shared<StoredSettings>();
  const std::string clanKey = "helpHistoryClan/" + Id();
  if (settings.HasKey(clanKey) && settings.GetString(clanKey) != cid) history.clear();
  settings.SetString(clanKey, cid);
  const DateTime today = UtcDay(now);
  // A day that the record counts more helps on than the history does had helps that the history lost: the game was
  // killed after the help was queued and before its history was saved, or another device helped then.
  for (const auto& [key, value] : stored.IsMap() ? stored.Children() : Value::Map()) {
    const std::optional<DateTime> day = DateTime::Parse(key + "T00:00Z");
    const std::int64_t helps = ToLong(value);
    if (!day || helps <= 0 || helps > std::numeric_limits<int>::max() || IsOutdated({*day, 0}, today)) continue;
    std::int64_t kept = 0;
    auto last = history.end();
    for (auto entry = history.begin(); entry != history.end(); ++entry) {
      if (day->DaysSince(UtcDay(entry->day)) != 0) continue;
      kept += entry->count;
      last = entry;
    }
    if (helps <= kept) continue;
    if (last == history.end()) {
      const auto later = std::ranges::find_if(history, [&](const HelpsOfDay& entry) { return entry.day > *day; });
      history.insert(later, {*day, static_cast<int>(helps)});
    } else {
      last->count += static_cast<int>(helps - kept);
    }
  }
  if (history.empty() || today.DaysSince(UtcDay(history.back().day)) != 0) history.push_back({today, 0});
  ++history.back().count;
  PutWeeklyHelps(update, cid, today);
  return today;
}

void ClearOutdatedHelpHistory(const DateTime& now) {
  const DateTime today = UtcDay(now);
  std::erase_if(StoredHelpHistory().Get(), [&](const HelpsOfDay& helps) { return IsOutdated(helps, today); });
  StoredHelpHistory().Save();
}

}  // namespace zembrel::social::User
