#pragma once

#include <algorithm>
#include <vector>

#include "engine/async/observable.h"
#include "platform/database.h"
#include "social/backend/values.h"

// Typed reads and observers. A missing or unfit value gives the default (see values.h); a failed read raises.
namespace zembrel::social {

using platform::GetValueAsync;
using platform::OnChildAddedAsObservable;
using platform::OnChildRemovedAsObservable;
using platform::OnConnectionStateChangedAsObservable;
using platform::OnValueChangedAsObservable;

Task<int> GetIntValueAsync(DbRef ref);
// The same, but where the service has not answered within a few seconds (a stalled link) from the copy that this device
// holds, as offline.
Task<int> GetIntValuePatientlyAsync(DbRef ref);
Task<std::int64_t> GetLongValueAsync(DbRef ref);
Task<float> GetFloatValueAsync(DbRef ref);
Task<bool> GetBoolValueAsync(DbRef ref);
Task<std::string> GetStringValueAsync(DbRef ref);
Task<DateTime> GetDateTimeValueAsync(DbRef ref);

// The present value as soon as it is known, then every change.
Observable<int> OnIntValueChangedAsObservable(DbRef ref);
Observable<std::int64_t> OnLongValueChangedAsObservable(DbRef ref);
Observable<float> OnFloatValueChangedAsObservable(DbRef ref);
Observable<bool> OnBoolValueChangedAsObservable(DbRef ref);
Observable<std::string> OnStrValueChangedAsObservable(DbRef ref);
Observable<DateTime> OnDateTimeValueChangedAsObservable(DbRef ref);

// Reads once, and keeps the query up to date on this device from now on.
Task<Snapshot> GetSyncedAsync(const DbQuery& query);

// The children in the query's order, each made into a T from its snapshot.
template <class T>
Task<std::vector<T>> GetArrayValueAsync(DbQuery query) {
  co_return ToArray<T>(co_await GetValueAsync(query));
}

// The rows of a board, highest first.
template <class T>
Task<std::vector<T>> GetLeaderboardAsync(DbQuery query) {
  std::vector<T> rows = co_await GetArrayValueAsync<T>(query);
  std::ranges::reverse(rows);
  co_return rows;
}

}  // namespace zembrel::social
