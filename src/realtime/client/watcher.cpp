/*
 * Turns the successive values of one query into events posted to the CallbackQueue. The posted
 * closures hold the watcher alive and test isStopped only when they run.
 */
#include "realtime/client/watcher.h"

namespace zembrel::realtime {

void Watcher::Show(const Value& value, CallbackQueue& callbacks) {
  // An empty `shown` differs from null, so a first value of null still raises a Value event.
  if (shown == std::optional(value)) return;
  const Value old = std::exchange(shown, value).value_or(Value());
  if (kind == Kind::Value) return Raise({query.path.Key(), value, query.orderBy}, callbacks);

  const Value& from = kind == Kind::ChildAdded ? value : old;
  const Value& without = kind == Kind::ChildAdded ? old : value;
  for (auto& [key, child] : query.Rows(from)) {
    // A child present on both sides raises nothing, even if it changed.
    if (without[key].IsNull()) Raise({std::move(key), std::move(child)}, callbacks);
  }
}

void Watcher::Fail(const Error& error, CallbackQueue& callbacks) {
  if (!onError) return;
  callbacks.Post([self = shared_from_this(), error] {
    if (!self->isStopped) self->onError(error);
  });
}

void Watcher::Raise(Snapshot snapshot, CallbackQueue& callbacks) {
  callbacks.Post([self = shared_from_this(), snapshot = std::move(snapshot)] {
    if (!self->isStopped) self->handler(snapshot);
  });
}

}  // namespace zembrel::realtime
