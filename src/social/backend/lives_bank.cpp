#include "social/backend/lives_bank.h"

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
};

using Chooser = std::function<Withdrawal(const Snapshot& bank)>;

Task<> Withdraw(Turn turn, Chooser choose) {
  const auto bank = GetValueAsync(LivesBank());
  const auto level = GetIntValueAsync(Level());
  co_await WhenAll(bank, level);
  const Withdrawal taken = choose(bank.Result());
  if (taken.count < 1) co_return;
  const UpdateDictionary update;
  UseLifeBankItems(update, taken.count, taken.itemIds, level.Result());
  try {
    co_await turn.EndWith(CommitAsync(DBCache::Root(), update));
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("Lives that another device took already were not taken again: {}", error.what());
  }
}

// In turn, so that two quick taps do not take the same life twice.
Task<> WithdrawInTurn(Chooser choose) {
  co_await RunInTurn(GetPath(LivesBank()), [choose](Turn turn) { return Withdraw(turn, choose); });
}

}  // namespace

Task<std::vector<LivesBankItemInfo>> ListLivesBankAsync() {
  co_return co_await GetArrayValueAsync<LivesBankItemInfo>(LivesBankItems());
}

Task<> UseLivesBankItemAsync(std::string itemId) {
  return WithdrawInTurn([itemId](const Snapshot& bank) {
    return bank.GetValue()["items"][itemId].IsNull() ? Withdrawal() : Withdrawal{1, {itemId}};
  });
}

Task<> UseLivesBankItemsAsync(int num) {
  return WithdrawInTurn([num](const Snapshot& bank) {
    const int waiting = ToInt(bank.Child("cnt"));
    Withdrawal taken{std::min(num, waiting), {}};
    for (const Snapshot& item : bank.Child("items").Children()) {
      if (num < waiting && std::ssize(taken.itemIds) >= num) break;
      taken.itemIds.push_back(item.Key());
    }
    return taken;
  });
}

}  // namespace zembrel::social::User
