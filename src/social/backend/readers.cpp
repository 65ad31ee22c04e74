#include "social/backend/readers.h"

#include "engine/async/observable_ops.h"
#include "engine/async/wait.h"

namespace zembrel::social {
namespace {

template <class T>
Observable<T> Observe(const DbRef& ref, T (*convert)(const Snapshot&)) {
  return Select(OnValueChangedAsObservable(ref), convert);
}

}  // namespace

Task<int> GetIntValueAsync(DbRef ref) { co_return ToInt(co_await GetValueAsync(ref)); }
namespace {

// How long a read waits for the service where this device holds a copy that it does not keep current, as in the moments
// after a start or a reconnect. Past it the copy answers, as it would with the link lost: a stalled link, which is
// given up only after fifteen seconds, would hold a purchase that long, to decide on that same copy in the end.
constexpr float kServicePatienceSeconds = 3;

// Ends with the read, whatever its answer.
Task<> Answered(Task<int> read) {
  try {
    co_await read;
  } catch (...) {
    // Whoever awaits the read itself is given its error; an answer given without it has no use for it.
  }
}

}  // namespace

Task<int> GetIntValuePatientlyAsync(DbRef ref) {
  const Task<int> asked = GetIntValueAsync(ref);
  if (!asked.IsDone() && co_await WhenAny(Answered(asked), DelayUnscaled(kServicePatienceSeconds)) != 0) {
    // A node never seen is still asked of the service, and waits for it.
    co_return ToInt(co_await platform::GetHeldValueAsync(ref));
  }
  co_return co_await asked;
}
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
