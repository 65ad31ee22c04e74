#pragma once

#include "engine/async/observable.h"
#include "social/backend/readers.h"

// The host's coins, social currency and lives, which the mini-games spend and earn as the host does: `users/<uid>`,
// changed by increments that write the player's level alongside.
namespace zembrel::minigames::Purse {

using realtime::DbRef;

DbRef Coins();
DbRef Currency();
DbRef Lives();

// Now, and on every change; 0 while a node is missing.
Observable<int> OnCoinsChanged();
Observable<int> OnCurrencyChanged();
Observable<int> OnLivesChanged();

Task<int> GetCoinsAsync();
Task<int> GetCurrencyAsync();
Task<int> GetLivesAsync();

// Started, not awaited. A negative amount spends.
void AddCoins(int amount);
void AddCurrency(int amount);
void AddLives(int amount);

// Takes the amount when the balance holds it, and tells whether it did. A second call while one is under way waits
// for it, so two quick taps never spend twice what is there.
Task<bool> TrySpendCoinsAsync(int amount);
Task<bool> TrySpendCurrencyAsync(int amount);

}  // namespace zembrel::minigames::Purse
