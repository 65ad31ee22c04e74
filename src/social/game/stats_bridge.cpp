#include "social/game/stats_bridge.h"

#include <cmath>
#include <limits>
#include <map>

#include "engine/async/wait.h"
#include "engine/core/shared.h"
#include "social/backend/clan.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/turns.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

constexpr const char* kLane = "progress";

// When a clan member's rows get the clan's name and icon.
enum class ClanOnRows { FromThreshold, Always };

struct Change {
  std::string field;
  std::int64_t value = 0;
  ClanOnRows clanOnRows;
  IfLower ifLower;
};

struct CallCounts {
  std::map<std::string, int> byField;
};

// A clan's sums hold each member's share as his record reads, from his joining to his leaving: a fraction at its
// nearest whole number, and one past every 64-bit number as 0. The difference starts from that share.
std::int64_t Difference(const Change& change, const UserRecord& player) {
  const std::int64_t share = SafeGetLong(player.Dic(), change.field);
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(change.value, share, &difference)) {
    return share > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return difference;
}

// The rules let only an increment lower the value. The record moves by the clan's difference, so that it still reads
// as the share that the sums hold; a number past every 64-bit number, whose share is 0, comes down to the value
// itself, which no increment from it reaches.
Value Lowering(const Change& change, const UserRecord& player, std::int64_t difference) {
  constexpr double kPastInt64 = 9'223'372'036'854'775'808.0;
  if (std::fabs(player.Dic()[change.field].AsDouble()) < kPastInt64) return CreateServerValueIncrement(difference);
  return Value::IncrementUpTo(difference, change.value);
}

// Below the stored number as the rules compare them, a fraction too.
bool IsLower(const Change& change, const UserRecord& player) {
  return static_cast<double>(change.value) < player.Dic()[change.field].AsDouble();
}

void CreateRows(const UpdateDictionary& update, const UserRecord& player) {
  CreateUsersLeaderboard(update, {.name = player.Name(), .level = player.Level(), .region = player.Region()});
  for (const char* field : kProgressFields) {
    UpdateUsersLeaderboardField(update, field, SafeGetLong(player.Dic(), field), player.Region());
  }
}

void FillClanCopies(const UpdateDictionary& update, const Change& change, std::int64_t difference,
                    const UserRecord& player, const ClanInfo& clan, int threshold) {
  const std::int64_t tested = change.clanOnRows == ClanOnRows::Always ? threshold : change.value;
  TryAddClanInfoToUserLeaderboard(update, tested, clan.Name(), clan.Icon(), threshold, player.Region());
  update.Set(JoinKeys({"members", clan.Id(), player.Id(), change.field}), change.value);
  UpdateClansLeaderboardField(update, clan.Id(), change.field, CreateServerValueIncrement(difference), clan.Region());
}

Task<> Commit(Turn turn, Change change) {
  const auto record = GetValueAsync(User::GetRecordReference());
  const auto threshold = GetIntValueAsync(DBCache::UsersLeaderboardThresholdLevel());
  const auto worldRow = GetValueAsync(DBCache::UsersLeaderboard().Child(User::Id()));
  co_await WhenAll(record, threshold, worldRow);
  const UserRecord player(record.Result());
  const std::string clanId = SafeGetStr(player.Dic(), "clanId");
  const ClanInfo clan(co_await Clan::GetBasicInfoAsync(clanId));
  if (User::Id() != player.Id()) co_return;
  const bool lower = IsLower(change, player);
  if (lower && change.ifLower == IfLower::Skip) co_return;

  const std::int64_t difference = Difference(change, player);
  const UpdateDictionary update;
  // Should the player have joined or left a clan on another device since the record was read, the service refuses the
  // update, and it is made again from the record as it is then. A member's update is refused by his member entry in a
  // clan that no longer lists him. One made for no clan writes that the record names none: a null, which, like the
  // numbers, passes a record that stands over the size limit (an empty or damaged id read as none is cleared so).
  if (clanId.empty()) update.Set(JoinKeys({"users", player.Id(), "clanId"}), Value());
  update.Set(JoinKeys({"users", player.Id(), change.field}),
             lower ? Lowering(change, player, difference) : Value(change.value));
  // A player without a name gets no rows until there is one.
  if (!player.Name().empty()) {
    if (!worldRow.Result().HasChild("name")) CreateRows(update, player);
    UpdateUsersLeaderboardField(update, change.field, change.value, player.Region());
  }
  if (clan.Dic()) FillClanCopies(update, change, difference, player, clan, threshold.Result());
  co_await turn.EndWith(CommitAsync(DBCache::Root(), update));
}

Task<> SetProgress(Change change) {
  const std::string account = User::Id();
  const int call = ++Shared<CallCounts>().byField[change.field];
  const auto send = [&change] { return RunInTurn(kLane, [change](Turn turn) { return Commit(turn, change); }); };
  try {
    co_await send();
    co_return;
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::PermissionDenied) throw;
  }
  // A refusal that comes once another player has signed in stays: sent again, the value would go to that player's
  // record, rows and clan.
  if (User::Id() != account) co_return;
  // The player may have been kicked, or have joined or left a clan elsewhere, or the commit was made from an old copy.
  // Sending it again must not undo a newer value: neither a newer call of the field nor a higher value stored
  // meanwhile.
  if (Shared<CallCounts>().byField[change.field] != call) co_return;
  change.ifLower = IfLower::Skip;
  co_await send();
}

}  // namespace

Task<> SetBestScoreAsync(int newBestScore, IfLower ifLower) {
  return SetProgress({"bestScore", newBestScore, ClanOnRows::FromThreshold, ifLower});
}

Task<> SetGemAsync(int newGem, IfLower ifLower) {
  return SetProgress({"gem", newGem, ClanOnRows::FromThreshold, ifLower});
}

Task<> SetTotalScoreAsync(std::int64_t newTotalScore, IfLower ifLower) {
  return SetProgress({"totalScore", newTotalScore, ClanOnRows::Always, ifLower});
}

Task<> SetAdventureLevelAsync(int newAdventureLevel, IfLower ifLower) {
  return SetProgress({"adventureLevel", newAdventureLevel, ClanOnRows::Always, ifLower});
}

Task<> RaiseProgressFieldAsync(std::string field, std::int64_t value) {
  return SetProgress({std::move(field), value, ClanOnRows::Always, IfLower::Skip});
}

}  // namespace zembrel::social
