#pragma once

#include <memory>
#include <optional>

#include "realtime/client/callback_queue.h"
#include "realtime/client/reference.h"

namespace zembrel::realtime {

// One attached handler. It turns the successive values of its query into events.
class Watcher : public std::enable_shared_from_this<Watcher> {
 public:
  enum class Kind { Value, ChildAdded, ChildRemoved };

  Watcher(Kind kind, Query query, DbQuery::Handler handler, DbQuery::ErrorHandler onError)
      : kind(kind), query(std::move(query)), handler(std::move(handler)), onError(std::move(onError)) {}

  const Query& GetQuery() const { return query; }
  bool HasFirstValue() const { return shown.has_value(); }

  void Show(const Value& value, CallbackQueue& callbacks);
  void Fail(const Error& error, CallbackQueue& callbacks);
  // Also silences the events that are already queued.
  void Stop() { isStopped = true; }

 private:
  void Raise(Snapshot snapshot, CallbackQueue& callbacks);

  Kind kind;
  Query query;
  DbQuery::Handler handler;
  DbQuery::ErrorHandler onError;
  std::optional<Value> shown;
  bool isStopped = false;
};

}  // namespace zembrel::realtime
