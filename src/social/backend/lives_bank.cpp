#include "social/backend/lives_bank.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/turns.h"
#include "social/backend/update_builders.h"
#include "social/backend/user.h"

namespace zembrel::social::User {
namespace {

struct Withdrawal {
  int count = 0;
  std::vector<std::string> itemIds;
  // Nothing is taken, as the player has as many lives as he may.
  bool isFull = false;
};

using Chooser = std::function<Withdrawal(const Snapshot& bank, int lives)>;

// Rows that the count no longer covers: a write decided on an old copy (another device of the account took first)
// may have taken the count for a row that was gone already. Their Use would give nothing, so they go.
void RemoveUncoveredRows(const Snapshot& bank, Withdrawal& taken) {
  int64_t covered = ToInt(bank.Child("cnt")) - taken.count;
  for (const Snapshot& item : bank.Child("items").Children()) {
    if (std::ranges::find(taken.itemIds, item.Key()) != taken.itemIds.end()) continue;
    if (covered > 0) {
      --covered;
    } else {
      taken.itemIds.push_back(item.Key());
    }
  }
}

// What a withdrawal came to: lives taken; nothing, as what it was for has gone or the lives are full; or rows removed
// that no life covered.
enum class Outcome { Taken, Gone, Full, Uncovered };

Task<> Withdraw(Turn turn, Chooser choose, std::shared_ptr<Outcome> outcome) {
  const auto bank = GetValueAsync(LivesBank());
  const auto level = GetIntValueAsync(Level());
  const auto lives = GetIntValueAsync(Lives());
  co_await WhenAll(bank, level, lives);
  Withdrawal taken = choose(bank.Result(), lives.Result());
  *outcome = taken.isFull ? Outcome::Full : Outcome::Gone;
  if (taken.itemIds.empty() && taken.count < 1) co_return;
  RemoveUncoveredRows(bank.Result(), taken);
  const UpdateDictionary update;
  if (taken.count > 0) {
    UseLifeBankItems(update, taken.count, taken.itemIds, level.Result());
  } else {
    RemoveLifeBankItems(update, taken.itemIds);
  }
  co_await turn.EndWith(CommitAsync(DBCache::Root(), update));
  *outcome = taken.count > 0 ? Outcome::Taken : Outcome::Uncovered;
}

// In turn, so that two quick taps do not take the same life twice. A take decided on an old copy, which the service
// refuses as another device took first, is decided again on what the service holds now.
Task<Outcome> WithdrawInTurn(Chooser choose) {
  const auto outcome = std::make_shared<Outcome>(Outcome::Gone);
  const auto run = [&] {
    return RunInTurn(GetPath(LivesBank()), [choose, outcome](Turn turn) { return Withdraw(turn, choose, outcome); });
  };
  try {
    co_await run();
    co_return *outcome;
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("A take that another device left short is decided again on what the bank holds now: {}", error.what());
  }
  co_await run();
  co_return *outcome == Outcome::Gone ? Outcome::Uncovered : *outcome;
}

}  // namespace

Task<std::vector<LivesBankItemInfo>> ListLivesBankAsync() {
  co_return co_await GetArrayValueAsync<LivesBankItemInfo>(LivesBankItems());
}

Task<> UseLivesBankItemAsync(std::string itemId) {
  co_await UseLivesBankItemBelowAsync(std::move(itemId), std::numeric_limits<int>::max());
}

Task<bool> UseLivesBankItemBelowAsync(std::string itemId, int mostLives) {
  const Outcome outcome = co_await WithdrawInTurn([itemId, mostLives](const Snapshot& bank, int lives) {
    if (lives >= mostLives) return Withdrawal{.isFull = true};
    if (bank.GetValue()["items"][itemId].IsNull()) return Withdrawal();
    return Withdrawal{ToInt(bank.Child("cnt")) > 0 ? 1 : 0, {itemId}};
  });
  if (outcome == Outcome::Uncovered) {
    throw platform::ServiceError(realtime::ErrorCode::NotEnough, "No life is left in the bank for this row");
  }
  co_return outcome != Outcome::Full;
}

Task<> UseLivesBankItemsAsync(int num) {
  try {
    co_await WithdrawInTurn([num](const Snapshot& bank, int /*lives*/) {
      const int waiting = ToInt(bank.Child("cnt"));
      Withdrawal taken{std::min(num, waiting), {}};
      for (const Snapshot& item : bank.Child("items").Children()) {
        if (num < waiting && std::ssize(taken.itemIds) >= num) break;
        taken.itemIds.push_back(item.Key());
      }
      return taken;
    });
  } catch (const platform::ServiceError& error) {
    // Taken in the background to fill the lives: the lives shown follow the service.
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("The lives bank had less than it showed: {}", error.what());
  }
}

}  // namespace zembrel::social::User
