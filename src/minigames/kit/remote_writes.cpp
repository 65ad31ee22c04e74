#include "minigames/kit/remote_writes.h"

#include "engine/core/log.h"
#include "social/backend/commit.h"
#include "social/backend/readers.h"

namespace zembrel::minigames {
namespace {

// What the node reads as on this device, when the service would not read it so: none for a number, for nothing and
// for a node that cannot be read now. It is read from the device's copy, so that the change behind it goes into the
// queue at once on a slow link, and a kill while the link is slow keeps it. A copy that holds a text is read again as
// the service holds it, where the device does not keep it current: another device may have settled it and spent from
// it since, and a raise to the old text would bring that back.
Task<std::optional<int>> ReadAsAnotherNumber(DbRef node) {
  const auto isAnotherNumber = [](const Value& stored) { return !stored.IsNull() && !stored.IsNumber(); };
  try {
    Value stored = (co_await platform::GetHeldValueAsync(node)).GetValue();
    if (isAnotherNumber(stored)) stored = (co_await social::GetValueAsync(node)).GetValue();
    if (isAnotherNumber(stored)) co_return social::ToInt(stored);
  } catch (const std::exception& error) {
    LogWarning("Could not read {} ({}); the service changes it as it holds it", node.GetPath().ToString(),
               error.what());
  }
  co_return std::nullopt;
}

Task<> AddFromRead(DbRef node, std::int64_t amount, std::optional<std::int64_t> most) {
  co_await SettleAsNumber(node);
  if (most) {
    IncDataWithLvUpToAsync(std::move(node), amount, *most);
  } else {
    IncDataWithLvAsync(std::move(node), amount);
  }
}

Task<> SpendFromRead(DbRef stock) {
  co_await SettleAsNumber(stock);
  SpendStock(std::move(stock));
}

}  // namespace

void IncDataAsync(DbRef dbRef, std::int64_t amount) {
  social::SetValueAsync(std::move(dbRef), Value::Increment(amount)).Forget();
}

void IncDataUpToAsync(DbRef dbRef, std::int64_t amount, std::int64_t most) {
  social::SetValueAsync(std::move(dbRef), Value::IncrementUpTo(amount, most)).Forget();
}

void IncDataWithLvAsync(DbRef dbRef, std::int64_t amount) { social::AddWithLvAsync(std::move(dbRef), amount).Forget(); }

void IncDataWithLvUpToAsync(DbRef dbRef, std::int64_t amount, std::int64_t most) {
  social::AddUpToWithLvAsync(std::move(dbRef), amount, most).Forget();
}

void SpendStock(DbRef stock) { social::SpendUsedWithLvAsync(std::move(stock), 1).Forget(); }

Task<> SettleAsNumber(DbRef node) {
  if (const std::optional<int> held = co_await ReadAsAnotherNumber(node)) {
    social::SendUnawaited(social::SetValueAsync(node, Value::Raise(*held)));
  }
}

void AddAsRead(DbRef node, std::int64_t amount, std::optional<std::int64_t> most) {
  AddFromRead(std::move(node), amount, most).Forget();
}

Value StockAddition(std::int64_t amount) { return Value::IncrementUpTo(amount, kMostStock); }

void AddToStock(DbRef stock, std::int64_t amount) { AddAsRead(std::move(stock), amount, kMostStock); }

void SpendAsRead(DbRef stock) { SpendFromRead(std::move(stock)).Forget(); }

void UpdateDataAsync(DbRef dbRef, Value value) { social::SetValueAsync(dbRef, std::move(value)).Forget(); }

void UpdateDataWithLvAsync(DbRef dbRef, Value value) {
  social::SetValueWithLvAsync(std::move(dbRef), std::move(value)).Forget();
}

}  // namespace zembrel::minigames
