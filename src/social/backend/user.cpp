#include "social/backend/user.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/async/wait.h"
#include "engine/core/errors.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/host/stored_settings.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "social/backend/clan.h"
#include "social/backend/clan_membership.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/turns.h"
#include "social/backend/update_builders.h"

namespace zembrel::social::User {
namespace {

constexpr const char* kHasCreatedUserKey = "Sorrelay_hasCreatedUser";
// The account that the flag above speaks of.
constexpr const char* kCreatedUserIdKey = "Sorrelay_createdUserId";

struct Deletions {
  int running = 0;
};

// The names that this run has handed out in place of a generated one, by account.
struct HandedOutNames {
  std::set<std::pair<std::string, std::string>> names;
};

std::string RequireId() {
  std::string id = Id();
  if (id.empty()) throw InvalidOperation("No player is signed in");
  return id;
}

Task<> FillDeletion(UpdateDictionary update, std::optional<ClanInfo> clan) {
  const UserBriefInfo player = co_await GetUserBriefInfoAsync();
  if (clan) co_await TryChangeClanAdminAsync(update, *clan);
  DeleteData(update, player.level, player.region, clan ? &*clan : nullptr);
}

Task<> DeleteOnce() {
  const std::string clanId = co_await GetStringValueAsync(ClanId());
  std::optional<ClanInfo> clan = co_await Clan::FindAsync(clanId);
  if (clan && !clan->HasMember(Id())) clan.reset();
  // Cleared first: the deletion may reach the service after this run has ended, and the next must then start afresh.
  Shared<StoredSettings>().DeleteKey(kHasCreatedUserKey);
  co_await CommitAsync(DBCache::Root(), [clan](UpdateDictionary update) { return FillDeletion(update, clan); });
  if (clan) SendUnawaited(Clan::UnindexIfDeletedAsync(*clan));
}

Task<> FillPublicField(UpdateDictionary update, std::string field, std::string value) {
  const auto level = GetIntValueAsync(Level());
  const auto region = GetStringValueAsync(Region());
  const auto threshold = GetIntValueAsync(DBCache::UsersLeaderboardThresholdLevel());
  const auto clan = GetOwnClanAsync();
  co_await WhenAll(level, region, threshold, clan);
  const std::string clanId = clan.Result().value_or(ClanInfo()).Id();
  SetPublicUserField(update, field, value, level.Result(), threshold.Result(), clanId, region.Result());
}

// The changes of each public field made in this run, so that a second try never undoes a newer change.
struct FieldChanges {
  std::map<std::string, int> byField;
  // Those that this run's game asked for, and not the ones made again for an earlier run.
  std::map<std::string, int> asked;
};

int NoteChange(const std::string& field, bool asked = true) {
  if (asked) ++Shared<FieldChanges>().asked[field];
  return ++Shared<FieldChanges>().byField[field];
}
bool IsLatestChange(const std::string& field, int change) { return Shared<FieldChanges>().byField[field] == change; }

using PublicFields = std::vector<std::pair<std::string, std::string>>;

// `ownFields` are the player's own, such as the flag that he has renamed, written in the same update.
Task<> FillPublicFields(UpdateDictionary update, std::string account, PublicFields fields, Value::Map ownFields) {
  for (const auto& [field, value] : fields) co_await FillPublicField(update, field, value);
  for (const auto& [field, value] : ownFields) update.Set(JoinKeys({"users", account, field}), value);
}

Task<> CommitPublicField(std::string field, std::string value) {
  return CommitAsync(DBCache::Root(), [=](UpdateDictionary update) { return FillPublicField(update, field, value); });
}

// Fills the update, queues it, and then lets the next of `turn`'s lane go on, before the service answers.
Task<> CommitInTurn(std::optional<Turn> turn, std::string account, UpdateFiller fill) {
  if (!turn) co_return co_await CommitAsync(DBCache::Root(), std::move(fill));
  const UpdateDictionary update;
  co_await fill(update);
  co_await turn->EndWith(Id() == account ? CommitAsync(DBCache::Root(), update) : Task<>());
}

// The service refuses a change that carries a copy for a clan that the player is no longer in (a kick, or a leave on
// another device, that this device had not heard of): it is made again from what the service holds now, with the
// fields that have not been changed since, so that the player's own record still takes them. The own fields go with
// them each time. In a `turn`, the turn ends once the first write is queued.
Task<> SetPublicFieldsAsync(PublicFields fields, Value::Map ownFields = {}, bool asked = true,
                            std::optional<Turn> turn = std::nullopt) {
  if (fields.empty() && ownFields.empty()) co_return;
  const std::string account = RequireId();
  std::vector<int> changes;
  for (const auto& [field, value] : fields) changes.push_back(NoteChange(field, asked));
  const auto send = [=](PublicFields sent, std::optional<Turn> inTurn = std::nullopt) {
    return CommitInTurn(inTurn, account,
                        [=](UpdateDictionary update) { return FillPublicFields(update, account, sent, ownFields); });
  };
  if (!co_await IsTaken(send(fields, turn))) {
    if (Id() != account) co_return;
    PublicFields latest;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (IsLatestChange(fields[i].first, changes[i])) latest.push_back(fields[i]);
    }
    if (latest.empty() && ownFields.empty()) co_return;
    co_await send(std::move(latest));
  }
  SendUnawaited(CopyRecordOntoRowsAsync());
}

Task<> SetPublicFieldAsync(std::string field, std::string value) {
  return SetPublicFieldsAsync({{std::move(field), std::move(value)}});
}

// The same refusal for a change that a run left unsent, where that run can no longer hear it: the next run makes it
// again, in the order the refusals come, with the fields that it has not changed itself, and with the player's own
// fields that went with it, such as the flag that the player has renamed, in one update, so that a kill keeps both or
// neither. The game's first name is not made again: the service refuses it too where the player has taken a name of
// his own.
void ChangeAgainPublicFieldsOfAnEarlierRun(realtime::Client&, const realtime::Changes& changes,
                                           const realtime::Error& error) {
  constexpr std::string_view kPublic[] = {"name", "avatar", "frame"};
  const auto isPublic = [&](std::string_view field) { return std::ranges::find(kPublic, field) != std::end(kPublic); };
  const std::string id = Id();
  if (error.Code() != realtime::ErrorCode::PermissionDenied || id.empty()) return;
  bool toClan = false;
  PublicFields fields;
  Value::Map own;
  for (const realtime::Change& change : changes) {
    const realtime::Path& path = change.path;
    if (path.Size() == 4 && path[0] == "members" && path[2] == id && isPublic(path[3])) toClan = true;
    if (path.Size() != 3 || path[0] != "users" || path[1] != id) continue;
    if (path[2] == "givenName") return;
    if (!isPublic(path[2])) {
      if (path[2] != "level") own.insert_or_assign(std::string(path[2]), change.value);
    } else if (change.value.IsString() && Shared<FieldChanges>().asked[path[2]] == 0) {
      fields.emplace_back(path[2], change.value.AsString());
    }
  }
  if (!toClan) return;
  LogInfo("A change of the public fields of an earlier run that the service refused is made again: {}", error.what());
  // One after another: two changes of a field made again at once could reach the queue in either order, as each reads
  // the player's clan and region first, and the earlier could then stand. A field that the player has changed while
  // this one waited for its turn keeps his change. The next goes once this one is queued, not answered: waiting in
  // memory for an answer that a lost link holds back, it would go with a kill.
  SendUnawaited(RunInTurn("publicFieldsOfEarlierRuns", [fields = std::move(fields), own = std::move(own)](Turn turn) {
    PublicFields unchanged;
    for (const auto& field : fields) {
      if (Shared<FieldChanges>().asked[field.first] == 0) unchanged.push_back(field);
    }
    return SetPublicFieldsAsync(std::move(unchanged), own, false, turn);
  }));
}

// Set before the first connection is made, whose first answers may be such refusals.
[[maybe_unused]] const bool kPublicFieldsOfEarlierRunsAreMadeAgain =
    (platform::OnUnheardRefusal(ChangeAgainPublicFieldsOfAnEarlierRun), true);

// The game's scores give a player rows on the boards whatever his level; his world row, if he has one. Offline, a row
// that this device has never read counts as none.
Task<std::optional<Snapshot>> ReadOwnWorldRow() {
  try {
    Snapshot row = co_await GetValueAsync(ChildByKey(DBCache::UsersLeaderboard(), RequireId()));
    if (row.Child("name").Exists()) co_return row;
  } catch (const Offline&) {
  }
  co_return std::nullopt;
}

Task<> FillRowsFromRecord(UpdateDictionary update) {
  const auto level = GetIntValueAsync(Level());
  const auto threshold = GetIntValueAsync(DBCache::UsersLeaderboardThresholdLevel());
  co_await WhenAll(level, threshold);
  // From the threshold on, each change writes the rows itself.
  if (level.Result() >= threshold.Result()) co_return;
  const auto row = ReadOwnWorldRow();
  const auto clan = GetOwnClanAsync();
  co_await WhenAll(row, clan);
  if (!row.Result()) co_return;
  // Read once the service has answered, so that it holds what another device has changed meanwhile.
  const UserRecord player(co_await GetValueAsync(GetRecordReference()));
  const FieldMap fields = player.Dic();
  // Only what differs: a copy that is made at every level, or while another device copies its own change, rewrites
  // nothing that stands.
  const auto copy = [&](const char* field, const Value& value) {
    if (row.Result()->Child(field).GetValue() != value)
      UpdateUsersLeaderboardField(update, field, value, player.Region());
  };
  for (const char* field : {"name", "avatar", "frame"}) {
    if (fields[field].IsString()) copy(field, fields[field]);
  }
  if (!clan.Result() || clan.Result()->Id() != SafeGetStr(fields, "clanId")) co_return;
  copy("clanName", Value(clan.Result()->Name()));
  copy("clanIcon", Value(clan.Result()->Icon()));
}

// Without a name, the own fields and the level go alone.
Task<> FillRenameWithLv(UpdateDictionary update, std::string account, std::optional<std::string> name,
                        Value::Map ownFields) {
  const Task<int> level = GetIntValueAsync(Level());
  if (name) co_await FillPublicField(update, "name", *name);
  for (const auto& [field, value] : ownFields) update.Set(JoinKeys({"users", account, field}), value);
  const auto user = platform::CurrentUser();
  if (user && !user->isAnonymous) update.Set(JoinKeys({"users", account, "level"}), Value::Raise(co_await level));
}

Task<std::optional<std::string>> GetOptionalText(std::string userId, std::string field) {
  const Snapshot node = co_await GetValueAsync(ChildByKey(DBCache::Users(), userId).Child(field));
  if (!node.Exists()) co_return std::nullopt;
  co_return ToStringValue(node);
}

}  // namespace

std::string Id() { return platform::CurrentUser().value_or(platform::Account()).uid; }

DbRef GetRecordReference() { return DBCache::Users().Child(RequireId()); }
DbRef GetReference(std::string_view path) { return GetRecordReference().Child(path); }
DbRef LivesBank() { return DBCache::Lives().Child(RequireId()); }
DbRef WeeklyKey() { return DBCache::WeeklyUserLeaderboard().Child(JoinKeys({"user", RequireId(), "latestCycle"})); }
DbRef Stats() { return DBCache::UserStats().Child(RequireId()); }

Task<> CreateAsync(std::string userId, std::string name, int level, int currency, int lives, std::string region) {
  return CreateAsync(std::move(userId),
                     {{"name", name}, {"level", level}, {"currency", currency}, {"lives", lives}, {"region", region}});
}

Task<> CreateAsync(std::string userId, Value::Map data) {
  RecheckCountryRows();
  data["createdAt"] = ToTimestamp(DeviceNow());
  data["lastConnectedDevice"] = Shared<Device>().UniqueId();
  co_await SuppressWriteCanceledException(UpdateChildrenAsync(ChildByKey(DBCache::Users(), userId), data));
}

bool HasCreatedRecord() {
  const auto& settings = Shared<StoredSettings>();
  return settings.HasKey(kHasCreatedUserKey) && settings.GetString(kCreatedUserIdKey) == Id();
}

void MarkRecordCreated() {
  auto& settings = Shared<StoredSettings>();
  settings.SetInt(kHasCreatedUserKey, 1);
  settings.SetString(kCreatedUserIdKey, Id());
  settings.Save();
}

Task<> DeleteAsync() {
  if (Id().empty()) co_return;
  ++Shared<Deletions>().running;
  const Finally done([] {
    if (auto* deletions = FindShared<Deletions>()) --deletions->running;
  });
  co_await RetryOnceIfRefused(DeleteOnce);
}

bool IsDeleting() { return Shared<Deletions>().running > 0; }

Task<> RenameAsync(std::string newName) { return SetPublicFieldAsync("name", std::move(newName)); }
// The two writes reach the disk in one step, and go out only then, so that a kill keeps both or neither. The service
// judges each on its own: the fields refused as paid already cost no name.
Task<bool> RenameAsync(std::string newName, Value::Map ownFields) {
  const std::string account = RequireId();
  const UpdateDictionary name;
  const UpdateDictionary fields;
  for (const auto& [field, value] : ownFields) fields.Set(JoinKeys({"users", account, field}), value);
  const int change = NoteChange("name");
  co_await FillPublicField(name, "name", newName);
  if (Id() != account) co_return false;
  const auto [renamed, fieldsTaken] = [&] {
    const realtime::Client::WritesTogether together(platform::RealtimeClient());
    Task<bool> first = IsTaken(CommitAsync(DBCache::Root(), name));
    Task<bool> second = IsTaken(CommitAsync(DBCache::Root(), fields));
    return std::pair(std::move(first), std::move(second));
  }();
  co_await WhenAll(renamed, fieldsTaken);
  // Refused for a clan that the player has left meanwhile: the name goes again without it. Should the clan have
  // changed once more before that, the name stays as it was, and the fields, taken on their own, are answered all the
  // same, so that what they paid is shown.
  if (!renamed.Result() && Id() == account && IsLatestChange("name", change) &&
      !co_await IsTaken(CommitPublicField("name", newName))) {
    LogWarning("A rename made again for a clan that the player has left was refused again");
  }
  SendUnawaited(CopyRecordOntoRowsAsync());
  co_return fieldsTaken.Result();
}
Task<> RenameWithLvAsync(std::string newName, Value::Map ownFields) {
  const std::string account = RequireId();
  const int change = NoteChange("name");
  const auto send = [=](std::optional<std::string> name) {
    return CommitAsync(DBCache::Root(),
                       [=](UpdateDictionary update) { return FillRenameWithLv(update, account, name, ownFields); });
  };
  if (!co_await IsTaken(send(newName))) {
    if (Id() != account) co_return;
    // A newer name stands; the fields that came with this one, such as the flag that the player has renamed, still go.
    co_await send(IsLatestChange("name", change) ? std::optional(newName) : std::nullopt);
  }
  SendUnawaited(CopyRecordOntoRowsAsync());
}
// The name is read last, own unsent writes included, and the write queued as that read ends: no rename of this device
// comes in between.
Task<bool> RenameFromAsync(std::string oldName, std::string newName) {
  const std::string account = RequireId();
  const UpdateDictionary update;
  co_await FillPublicField(update, "name", newName);
  update.Set(JoinKeys({"users", account, "givenName"}), newName);
  if (co_await GetStringValueAsync(Name()) != oldName || Id() != account) co_return false;
  Shared<HandedOutNames>().names.emplace(account, newName);
  if (!co_await IsTaken(CommitAsync(DBCache::Root(), update))) {
    LogInfo("The game's first name was not taken: the player has taken a name of his own meanwhile");
    co_return false;
  }
  SendUnawaited(CopyRecordOntoRowsAsync());
  co_return true;
}
bool IsHandedOutName(const std::string& name) {
  const auto* handedOut = FindShared<HandedOutNames>();
  return handedOut && handedOut->names.contains({Id(), name});
}
Task<> SetAvatarAsync(std::string newAvatar) { return SetPublicFieldAsync("avatar", std::move(newAvatar)); }
Task<> SetFrameAsync(std::string newFrame) { return SetPublicFieldAsync("frame", std::move(newFrame)); }

Task<> SetLookAsync(std::optional<std::string> newAvatar, std::optional<std::string> newFrame) {
  PublicFields fields;
  if (newAvatar) fields.emplace_back("avatar", std::move(*newAvatar));
  if (newFrame) fields.emplace_back("frame", std::move(*newFrame));
  return SetPublicFieldsAsync(std::move(fields));
}

Task<> CopyRecordOntoRowsAsync() { return CommitAsync(DBCache::Root(), FillRowsFromRecord); }

Task<UserBriefInfo> GetUserBriefInfoAsync() {
  const Snapshot node = co_await GetValueAsync(GetRecordReference());
  const UserRecord player(node);
  co_return UserBriefInfo{player.Name(), player.Level(), player.Avatar(), player.Frame(), player.Region()};
}

Task<std::optional<ClanInfo>> GetOwnClanAsync() {
  const std::string clanId = co_await GetStringValueAsync(ClanId());
  const Snapshot clan = co_await Clan::GetBasicInfoAsync(clanId);
  if (!clan.Exists()) co_return std::nullopt;
  co_return ClanInfo(clan);
}

Task<std::optional<std::string>> GetAvatarAsync(std::string userId) { return GetOptionalText(userId, "avatar"); }
Task<std::optional<std::string>> GetFrameAsync(std::string userId) { return GetOptionalText(userId, "frame"); }

}  // namespace zembrel::social::User
