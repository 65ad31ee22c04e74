/*
 * Reads, watches and changes three of the player's balances through their database nodes.
 * Additions are started and left to run, while a spend goes through `TrySpendAsync`, which reads
 * the balance and then writes a negative increment. Coins and currency wait in one shared line, so
 * a spend of either holds up the other; additions do not wait in it.
 */
#include "minigames/kit/purse.h"

#include "engine/async/wait.h"
#include "engine/core/finally.h"
#include "engine/core/shared.h"
#include "minigames/kit/remote_writes.h"
#include "social/backend/user.h"

namespace zembrel::minigames::Purse {
namespace {

// Spends of one run, one at a time.
struct SpendLine {
  bool busy = false;
};

Task<bool> TrySpendAsync(DbRef node, int amount) {
  SpendLine& line = Shared<SpendLine>();
  co_await WaitUntil([&line] { return !line.busy; });
  line.busy = true;
  // Frees the line on a refusal or an exception too; a `busy` left true would keep later spends
  // waiting.
  const Finally done([&line] { line.busy = false; });
  // A negative amount is refused before the read, since `-amount` would add to the balance. With
  // 30 held, 30 is taken and 31 refused.
  if (amount < 0 || co_await social::GetIntValueAsync(node) < amount) co_return false;
  co_await social::IncWithLvAsync(node, -amount);
  co_return true;
}

}  // namespace

DbRef Coins() { return social::User::GetReference("coins"); }
DbRef Currency() { return social::User::Currency(); }
DbRef Lives() { return social::User::Lives(); }

Observable<int> OnCoinsChanged() { return social::OnIntValueChangedAsObservable(Coins()); }
Observable<int> OnCurrencyChanged() { return social::OnIntValueChangedAsObservable(Currency()); }
Observable<int> OnLivesChanged() { return social::OnIntValueChangedAsObservable(Lives()); }

Task<int> GetCoinsAsync() { return social::GetIntValueAsync(Coins()); }
Task<int> GetCurrencyAsync() { return social::GetIntValueAsync(Currency()); }
Task<int> GetLivesAsync() { return social::GetIntValueAsync(Lives()); }

void AddCoins(int amount) { IncDataWithLvAsync(Coins(), amount); }
void AddCurrency(int amount) { IncDataWithLvAsync(Currency(), amount); }
void AddLives(int amount) { IncDataWithLvAsync(Lives(), amount); }

Task<bool> TrySpendCoinsAsync(int amount) { return TrySpendAsync(Coins(), amount); }
Task<bool> TrySpendCurrencyAsync(int amount) { return TrySpendAsync(Currency(), amount); }

}  // namespace zembrel::minigames::Purse
