#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/database.h"
#include "social/backend/update_dictionary.h"

// Changes to several nodes travel as one update: all of it is stored, or none. A write is visible on this device and
// safe in its queue as soon as it is sent, but its task ends only when the service has answered. A write that was
// cancelled (see JustSendRecentWritesAsync) counts as a success.
namespace zembrel::social {

using platform::RemoveValueAsync;
using platform::SetValueAsync;
using platform::UpdateChildrenAsync;

// Adds entries to an update. It may read the database first, but sends nothing. One that has nothing to wait for
// returns `Task<>()`.
using UpdateFiller = std::function<Task<>(UpdateDictionary)>;

// Sends what the filler adds, with paths relative to `dbRef`. A `ServiceError` carries "dbRef" and every entry.
// Nothing is sent if another account has signed in while the filler ran.
Task<> CommitAsync(DbRef dbRef, UpdateFiller fillUpdate);
// The same for an update that is filled already; it has been sent when this returns.
Task<> CommitAsync(DbRef dbRef, UpdateDictionary update);

// An update that can carry the player's level along.
class BatchSubmitter {
 public:
  explicit BatchSubmitter(DbRef dbRef) : dbRef(std::move(dbRef)) {}

  BatchSubmitter& UpdateChild(std::string path, Value value);
  // Adds the level for a linked account, nothing for an anonymous one, as a raise that never lowers a higher level
  // stored. The batch must be at the root.
  BatchSubmitter& WithLv(int lv);
  Task<> CommitAsync() const;

 private:
  DbRef dbRef;
  UpdateDictionary data;
};

inline BatchSubmitter Batch(DbRef dbRef) { return BatchSubmitter(std::move(dbRef)); }
// "/users/u1/level".
inline std::string GetPath(const DbRef& dbRef) { return dbRef.ToString(); }

bool IsWriteCanceledException(const std::exception_ptr& error);
// Swallows the errors that `accept` accepts; all of them if it is empty.
Task<> SuppressException(Task<> task, std::function<bool(const std::exception_ptr&)> accept = {});
Task<> SuppressWriteCanceledException(Task<> task);

// For an operation that reads and then commits. If the rules refuse it, a peer may have changed what it read, so it
// runs a second time.
Task<> RetryOnceIfRefused(std::function<Task<>()> operation);

// Whether the rules took the write; its other errors are thrown.
Task<bool> IsTaken(Task<> write);

// Starts a write that nobody waits for. A refusal is logged: what a peer did meanwhile can cause one.
void SendUnawaited(Task<> write);

// Cancels the unsent writes that change nothing but these nodes, and sends what the nodes now look like on this device
// in their place. The other writes stay queued, as nothing else would send what they change.
Task<> JustSendRecentWritesAsync(std::vector<DbRef> refs);

}  // namespace zembrel::social
