#include "minigames/kit/remote_writes.h"

namespace zembrel::minigames {

void IncDataAsync(DbRef dbRef, Addend addend) { social::IncAsync(std::move(dbRef), std::move(addend)).Forget(); }

void IncDataWithLvAsync(DbRef dbRef, Addend addend) {
  social::IncWithLvAsync(std::move(dbRef), std::move(addend)).Forget();
}

void UpdateDataAsync(DbRef dbRef, Value value) { social::SetValueAsync(dbRef, std::move(value)).Forget(); }

void UpdateDataWithLvAsync(DbRef dbRef, Value value) {
  social::SetValueWithLvAsync(std::move(dbRef), std::move(value)).Forget();
}

}  // namespace zembrel::minigames
