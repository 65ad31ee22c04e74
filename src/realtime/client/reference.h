#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "realtime/client/listener.h"
#include "realtime/client/snapshot.h"
#include "realtime/model/error.h"
#include "realtime/model/query.h"

namespace zembrel::realtime {

class Database;

// Something to read or listen to: a node, or an ordered window on its children. A small value that may outlive its
// client; it then does nothing. Callbacks run inside Client::Poll, never inside the call that takes them.
class DbQuery {
 public:
  using Handler = std::function<void(const Snapshot&)>;
  using ErrorHandler = std::function<void(const Error&)>;

  DbQuery() = default;
  DbQuery(std::weak_ptr<Database> database, Query query) : database(std::move(database)), query(std::move(query)) {}

  DbQuery OrderByKey() const;
  DbQuery OrderByChild(std::string_view key) const;
  DbQuery StartAt(Value bound) const;
  DbQuery EndAt(Value bound) const;
  // A count of 0 or less yields nothing.
  DbQuery LimitToFirst(int count) const;
  DbQuery LimitToLast(int count) const;

  // Reads once, own unsent writes included. Offline it answers from the cache, and fails with ErrorCode::Offline
  // for a node that was never seen.
  void Get(Callback<Snapshot> done) const;
  // The same from this device's copy, live or cached, without waiting for the service, as offline; only a node that
  // the device has never seen is asked of the service. A copy that is not live may be behind what the service holds.
  void GetHeld(Callback<Snapshot> done) const;

  // One first value (also for a missing node) as soon as it is known, then one for each change.
  // `onError` hears that the rules refuse, or no longer allow, the read.
  Listener OnValue(Handler handler, ErrorHandler onError = {}) const;
  // The same for the node as the service holds it: this client's writes count once the service has stored them, so
  // one that it refuses, having shown at once and then gone, changes nothing here. Offline it is the cached value.
  Listener OnStoredValue(Handler handler, ErrorHandler onError = {}) const;
  // The existing children in order, then each new one.
  Listener OnChildAdded(Handler handler, ErrorHandler onError = {}) const;
  Listener OnChildRemoved(Handler handler, ErrorHandler onError = {}) const;

  // Keeps the cached copy up to date without a listener. A flag, not a count.
  void KeepSynced(bool keep) const;

  const Query& GetQuery() const { return query; }

 protected:
  std::weak_ptr<Database> database;
  Query query;
};

// A node of the database.
//
// A write is visible at once to this client, is kept on disk until the service has answered, and is applied exactly
// once. `done` runs after the write's events, when the service has stored or refused it; offline it waits. A write
// that is malformed (a bad key, overlapping paths) fails through `done` with ErrorCode::InvalidArgument.
class DbRef : public DbQuery {
 public:
  DbRef() = default;
  DbRef(std::weak_ptr<Database> database, Path path) : DbQuery(std::move(database), Query{.path = std::move(path)}) {}

  // `relative` may hold several keys. Throws Error(InvalidArgument) if it is empty or holds a bad key.
  DbRef Child(std::string_view relative) const;
  DbRef Parent() const { return {database, query.path.Parent()}; }
  DbRef Root() const { return {database, Path()}; }
  // A child under a new unique key; such keys sort by the time they were made. Writes nothing.
  DbRef Push() const;

  bool IsRoot() const { return query.path.IsRoot(); }
  // "" at the root.
  std::string Key() const { return query.path.Key(); }
  const Path& GetPath() const { return query.path; }
  // The path with a leading "/".
  std::string ToString() const { return "/" + query.path.ToString(); }

  void Set(Value value, Callback<> done = {}) const;
  void Remove(Callback<> done = {}) const { Set(nullptr, std::move(done)); }
  // All of it or none of it.
  void UpdateChildren(const Update& update, Callback<> done = {}) const;

  bool operator==(const DbRef& other) const { return query.path == other.query.path; }
};

}  // namespace zembrel::realtime
