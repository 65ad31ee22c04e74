#include "minigames/kit/remote_writes.h"

namespace zembrel::minigames {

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

void SpendStock(DbRef stock) { social::SpendWithLvAsync(std::move(stock), 1).Forget(); }

void UpdateDataAsync(DbRef dbRef, Value value) { social::SetValueAsync(dbRef, std::move(value)).Forget(); }

void UpdateDataWithLvAsync(DbRef dbRef, Value value) {
  social::SetValueWithLvAsync(std::move(dbRef), std::move(value)).Forget();
}

}  // namespace zembrel::minigames
