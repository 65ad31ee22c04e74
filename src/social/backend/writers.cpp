#include "social/backend/writers.h"

#include <limits>
#include <optional>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "social/backend/turns.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

template <class T>
T SaturatingSum(T a, T b) {
  T sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

Task<> WriteWithLevelBeside(Turn turn, DbRef dbRef, Value value, std::vector<std::pair<DbRef, Value>> alongside) {
  const int level = co_await GetIntValueAsync(User::Level());
  BatchSubmitter write = Batch(dbRef.Root());
  write.UpdateChild(GetPath(dbRef), std::move(value));
  for (auto& [node, beside] : alongside) write.UpdateChild(GetPath(node), std::move(beside));
  co_await turn.EndWith(write.WithLv(level).CommitAsync());
}

Task<> WriteWithLevel(Turn turn, DbRef dbRef, Value value) {
  return WriteWithLevelBeside(std::move(turn), std::move(dbRef), std::move(value), {});
}

Task<> Write(Turn turn, DbRef dbRef, Value value) {
  return turn.EndWith(SuppressWriteCanceledException(SetValueAsync(dbRef, std::move(value))));
}

// A whole number goes to the service as an addition to what it holds; anything else is read and written back.
Task<> Increment(Turn turn, DbRef dbRef, Addend addend, Task<> (*write)(Turn, DbRef, Value)) {
  try {
    if (const std::optional<std::int64_t> whole = addend.Whole()) {
      co_await write(turn, dbRef, Value::Increment(*whole));
      co_return;
    }
    const Value sum = co_await GetIncResultAsync(dbRef, addend);
    co_await write(turn, dbRef, sum);
  } catch (const platform::ServiceError& error) {
    throw platform::ServiceError(error, {{"dbRef", GetPath(dbRef)}, {"addend", addend.ToString()}});
  }
}

// Which copy of the node a spend may be decided on.
enum class Copy {
  // Live, or cached while offline; anything else is asked of the service.
  Live,
  // Any copy this device holds, where it holds the amount; else as `Live`.
  Held,
};

Task<int> ReadToSpend(DbRef dbRef, int amount, Copy copy) {
  if (copy == Copy::Held) {
    if (const int held = ToInt(co_await platform::GetHeldValueAsync(dbRef)); held >= amount) co_return held;
  }
  co_return co_await GetIntValuePatientlyAsync(dbRef);
}

// Decides on this device's copy, then sends the goods before the take, stored together, so that no crash can store the
// one without the other.
Task<> Spend(Turn turn, DbRef dbRef, int amount, std::vector<std::pair<DbRef, Value>> goods,
             CompletionSource<bool> decided, CompletionSource<bool> answered, std::optional<DbRef> stamp, Copy copy,
             std::function<bool()> wanted) {
  // The level that goes with the take is read beside the balance, and as patiently: the record that holds a coin
  // balance holds it too, and right after a start neither is current yet. The take writes it as a raise, so a copy
  // that is behind lowers nothing.
  const DbRef levelNode = User::Level();
  const Task<int> balance = ReadToSpend(dbRef, amount, copy);
  const Task<int> level = GetIntValuePatientlyAsync(levelNode);
  co_await WhenAll(balance, level);
  // What the spend pays for may have gone while the balance was read: then nothing is taken, rather than a take and a
  // give-back that a kill between the two would leave half done.
  if (balance.Result() < amount || (wanted && !wanted())) {
    decided.SetResult(false);
    co_return;
  }
  // Two writes, so that a take refused costs none of the goods, but stored in one step, so that a kill between the
  // two never keeps the goods unpaid.
  Task<> take = [&] {
    const realtime::Client::WritesTogether together(platform::RealtimeClient());
    if (!goods.empty()) {
      BatchSubmitter given = Batch(dbRef.Root());
      for (auto& [node, value] : goods) given.UpdateChild(GetPath(node), std::move(value));
      SendUnawaited(given.WithLv(level.Result()).CommitAsync());
    }
    BatchSubmitter taking = Batch(dbRef.Root());
    taking.UpdateChild(GetPath(dbRef), Value::Take(amount));
    if (stamp) taking.UpdateChild(GetPath(*stamp), 1);
    return taking.WithLv(level.Result()).CommitAsync();
  }();
  decided.SetResult(true);
  co_await turn.EndWith(std::move(take));
  answered.SetResult(true);
}

// Refused whole where the stamp does not stand; its removal is in the queue behind it, whatever the answer.
Task<> GiveBack(Turn turn, DbRef dbRef, std::int64_t amount, std::int64_t most, DbRef stamp) {
  const int level = co_await GetIntValueAsync(User::Level());
  Task<> back = Batch(dbRef.Root())
                    .UpdateChild(GetPath(dbRef), Value::IncrementUpTo(amount, most))
                    .UpdateChild(GetPath(stamp), Value::Take(1))
                    .WithLv(level)
                    .CommitAsync();
  SendUnawaited(Batch(dbRef.Root()).UpdateChild(GetPath(stamp), Value()).CommitAsync());
  try {
    co_await turn.EndWith(std::move(back));
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("Nothing to give back at {}: its take was not stored, or was given back already", GetPath(dbRef));
  }
}

Task<> Extend(Turn turn, DbRef dbRef, std::int64_t from, std::int64_t amount) {
  const int level = co_await GetIntValueAsync(User::Level());
  // Stored in one step, so that a kill never keeps the period moved on to now without the time granted.
  Task<> extended = [&] {
    const realtime::Client::WritesTogether together(platform::RealtimeClient());
    SendUnawaited(Batch(dbRef.Root()).UpdateChild(GetPath(dbRef), Value::Raise(from)).WithLv(level).CommitAsync());
    return Batch(dbRef.Root()).UpdateChild(GetPath(dbRef), Value::Increment(amount)).WithLv(level).CommitAsync();
  }();
  co_await turn.EndWith(std::move(extended));
}

// The spend's own task reports how its take failed; the answer only tells it to whoever asks, and is not reported again
// where nobody does.
void AnswerFailure(const CompletionSource<bool>& answered, std::exception_ptr error) {
  if (answered.SetError(std::move(error))) static_cast<void>(answered.GetTask().Failure());
}

// A spend that could not be decided (a failed read, another account) spent nothing. A take that the service refuses
// later has been given already; the balance is then as the service holds it. Only a take sent has an answer.
Task<> DecideSpend(Task<> spend, CompletionSource<bool> decided, CompletionSource<bool> answered) {
  try {
    co_await spend;
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) {
      decided.SetResult(false);
      AnswerFailure(answered, std::current_exception());
      throw;
    }
    LogInfo("A spend was refused by the service, which had less: {}", error.what());
    answered.SetResult(false);
  } catch (...) {
    // A node that this device does not hold while offline, or a sign-out before the level was read.
    decided.SetResult(false);
    AnswerFailure(answered, std::current_exception());
    throw;
  }
  decided.SetResult(false);
  // Nothing was sent: the copy held too little.
  if (!answered.IsDone()) answered.SetCancelled();
}

Task<bool> StartSpend(DbRef dbRef, int amount, std::vector<std::pair<DbRef, Value>> goods,
                      CompletionSource<bool> answered, std::optional<DbRef> stamp, Copy copy,
                      std::function<bool()> wanted = {}) {
  if (amount < 0) {
    answered.SetCancelled();
    co_return false;
  }
  const CompletionSource<bool> decided;
  SendUnawaited(DecideSpend(
      RunInTurn(GetPath(dbRef),
                [=](Turn turn) { return Spend(turn, dbRef, amount, goods, decided, answered, stamp, copy, wanted); }),
      decided, answered));
  co_return co_await decided;
}

}  // namespace

Value Addend::AddTo(const Value& stored) const {
  switch (kind) {
    case Kind::Int: return SaturatingSum(ToInt(stored), ToInt(amount));
    case Kind::Long: return SaturatingSum(ToLong(stored), ToLong(amount));
    case Kind::Float: return ToFloat(stored) + ToFloat(amount);
    case Kind::Text: break;
  }
  return ToStringValue(stored) + amount.AsString();
}

std::optional<std::int64_t> Addend::Whole() const {
  if (kind == Kind::Int || kind == Kind::Long) return ToLong(amount);
  return std::nullopt;
}

Task<Value> GetIncResultAsync(DbRef dbRef, Addend addend) {
  const Snapshot stored = co_await GetValueAsync(dbRef);
  co_return addend.AddTo(stored.GetValue());
}

Task<> IncAsync(DbRef dbRef, Addend addend) {
  return RunInTurn(GetPath(dbRef), [=](Turn turn) { return Increment(turn, dbRef, addend, Write); });
}

Task<> IncWithLvAsync(DbRef dbRef, Addend addend) {
  return RunInTurn(GetPath(dbRef), [=](Turn turn) { return Increment(turn, dbRef, addend, WriteWithLevel); });
}

Task<> SetValueWithLvAsync(DbRef dbRef, Value value) {
  return RunInTurn(GetPath(dbRef), [=](Turn turn) { return WriteWithLevel(turn, dbRef, value); });
}

// In the node's lane, so that it keeps its place among the read-then-write operations of the same node.
Task<> AddWithLvAsync(DbRef dbRef, std::int64_t amount) {
  return SetValueWithLvAsync(std::move(dbRef), Value::Increment(amount));
}

Task<> AddUpToWithLvAsync(DbRef dbRef, std::int64_t amount, std::int64_t most,
                          std::vector<std::pair<DbRef, Value>> alongside) {
  if (alongside.empty()) return SetValueWithLvAsync(std::move(dbRef), Value::IncrementUpTo(amount, most));
  return RunInTurn(GetPath(dbRef), [=](Turn turn) {
    return WriteWithLevelBeside(turn, dbRef, Value::IncrementUpTo(amount, most), alongside);
  });
}

Task<> GiveBackWithLvAsync(DbRef dbRef, std::int64_t amount, std::int64_t most, DbRef stamp) {
  return RunInTurn(GetPath(dbRef), [=](Turn turn) { return GiveBack(turn, dbRef, amount, most, stamp); });
}

Task<> ExtendWithLvAsync(DbRef dbRef, std::int64_t from, std::int64_t amount) {
  return RunInTurn(GetPath(dbRef), [=](Turn turn) { return Extend(turn, dbRef, from, amount); });
}

Task<bool> SpendWithLvAsync(DbRef dbRef, int amount, std::vector<std::pair<DbRef, Value>> goods,
                            CompletionSource<bool> answered, std::optional<DbRef> stamp, std::function<bool()> wanted) {
  return StartSpend(std::move(dbRef), amount, std::move(goods), std::move(answered), std::move(stamp), Copy::Live,
                    std::move(wanted));
}

Task<bool> SpendUsedWithLvAsync(DbRef dbRef, int amount) {
  return StartSpend(std::move(dbRef), amount, {}, CompletionSource<bool>(), std::nullopt, Copy::Held);
}

Task<> UseOneOfTheDayAsync(DbRef dbRef) {
  try {
    co_await SetValueAsync(dbRef, Value::Take(1));
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("The day's last of {} was used on another device: {}", dbRef.GetPath().ToString(), error.what());
  }
}

Task<> TakeDownPastAnIntAsync(DbRef dbRef, Value stored) {
  if (!PastAnInt(stored) || stored.AsDouble() <= 0) co_return;
  // A whole number names itself, up to the largest the service holds; a double only below 2^63.
  if (!stored.IsInt() && stored.AsDouble() >= 0x1p63) co_return;
  const std::int64_t held = stored.IsInt() ? stored.AsInt() : static_cast<std::int64_t>(stored.AsDouble());
  try {
    co_await SetValueAsync(dbRef, Value::Take(held));
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    LogInfo("{} already holds a sound value again: {}", dbRef.GetPath().ToString(), error.what());
  }
}

}  // namespace zembrel::social
