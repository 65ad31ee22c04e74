#include "social/backend/readers.h"

#include "engine/async/observable_ops.h"

namespace zembrel::social {
namespace {

template <class T>
Observable<T> Observe(const DbRef& ref, T (*convert)(const Snapshot&)) {
  return Select(OnValueChangedAsObservable(ref), convert);
}

}  // namespace

Task<int> GetIntValueAsync(DbRef ref) { co_return ToInt(co_await GetValueAsync(ref)); }
Task<std::int64_t> GetLongValueAsync(DbRef ref) { co_return ToLong(co_await GetValueAsync(ref)); }
Task<float> GetFloatValueAsync(DbRef ref) { co_return ToFloat(co_await GetValueAsync(ref)); }
Task<bool> GetBoolValueAsync(DbRef ref) { co_return ToBool(co_await GetValueAsync(ref)); }
Task<std::string> GetStringValueAsync(DbRef ref) { co_return ToStringValue(co_await GetValueAsync(ref)); }
Task<DateTime> GetDateTimeValueAsync(DbRef ref) { co_return ToDateTime(co_await GetValueAsync(ref)); }

Observable<int> OnIntValueChangedAsObservable(DbRef ref) { return Observe(ref, ToInt); }
Observable<std::int64_t> OnLongValueChangedAsObservable(DbRef ref) { return Observe(ref, ToLong); }
Observable<float> OnFloatValueChangedAsObservable(DbRef ref) { return Observe(ref, ToFloat); }
Observable<bool> OnBoolValueChangedAsObservable(DbRef ref) { return Observe(ref, ToBool); }
Observable<std::string> OnStrValueChangedAsObservable(DbRef ref) { return Observe(ref, ToStringValue); }
Observable<DateTime> OnDateTimeValueChangedAsObservable(DbRef ref) { return Observe(ref, ToDateTime); }

Task<Snapshot> GetSyncedAsync(const DbQuery& query) {
  query.KeepSynced(true);
  return GetValueAsync(query);
}

}  // namespace zembrel::social
