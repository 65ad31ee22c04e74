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

  // Without `ownWrites` it hears what the service holds alone, and this client's writes once they are stored.
  Watcher(Kind kind, Query query, DbQuery::Handler handler, DbQuery::ErrorHandler onError, bool ownWrites = true)
      : kind(kind),
        query(std::move(query)),
        handler(std::move(handler)),
        onError(std::move(onError)),
        ownWrites(ownWrites) {}

  const Query& GetQuery() const { return query; }
  bool HearsOwnWrites() const { return ownWrites; }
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
  bool ownWrites;
  std::optional<Value> shown;
  bool isStopped = false;
};

}  // namespace zembrel::realtime
