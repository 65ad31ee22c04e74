/*
 * Keeps plain copies of four cloud values through subscriptions that write straight into this
 * object's fields, so it must outlive them in place.
 */
#include "shell/cloud/data_cache.h"

#include "shell/cloud/player_db.h"
#include "social/backend/readers.h"

namespace zembrel::shell {

void DataCache::InitAsync() {
  const auto follow = [this]<class T>(const Observable<T>& source, T& copy) {
    watches.Add(source.Subscribe([&copy](const T& value) { copy = value; }));
  };
  // Otherwise a second call would leave the former subscriptions writing too.
  watches.Clear();
  follow(social::OnStrValueChangedAsObservable(PlayerDB::UsedMatchVFX()), usedMatchVFX);
  follow(social::OnIntValueChangedAsObservable(PlayerDB::FocusADCoin()), focusADCoin);
  follow(social::OnIntValueChangedAsObservable(PlayerDB::LogindDays()), loginDays);
  follow(social::OnIntValueChangedAsObservable(PlayerDB::AdventureLevel()), adventureLevel);
}

}  // namespace zembrel::shell
