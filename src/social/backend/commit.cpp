/*
 * Sends updates that span several nodes as single writes and sorts out how such a write can fail.
 * The CommitAsync that takes a filled dictionary is where updates leave; the filler version and
 * BatchSubmitter both end there. Around it stand wrappers that await a task and turn chosen errors
 * into success, a bool, a log line or a second run. Work that waits between reading and writing
 * compares the account before and after, so that one player's changes are not sent as another's.
 */
#include "social/backend/commit.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "platform/sign_in.h"
#include "social/backend/user.h"

namespace zembrel::social {
namespace {

platform::ServiceError::Data Describe(const DbRef& dbRef, const UpdateDictionary& update) {
  platform::ServiceError::Data data = {{"dbRef", GetPath(dbRef)}};
  for (const auto& [path, value] : update.Entries()) {
    data[path] = value.ToJson();
  }
  return data;
}

Task<> LogRefusal(Task<> write) {
  try {
    co_await SuppressWriteCanceledException(write);
  } catch (const platform::ServiceError& error) {
    LogError("A write was refused: {}", error.what());
  }
}

}  // namespace

Task<> CommitAsync(DbRef dbRef, UpdateFiller fillUpdate) {
  const std::string account = User::Id();
  // The filler gets a copy of this dictionary, yet its entries appear here, because copies share
  // them.
  const UpdateDictionary update;
  try {
    if (fillUpdate) co_await fillUpdate(update);
  } catch (const platform::ServiceError& error) {
    // A cancellation that surfaces while the filler runs ends the commit quietly, with nothing
    // sent.
    if (error.Code() == realtime::ErrorCode::WriteCanceled) co_return;
    throw platform::ServiceError(error, Describe(dbRef, update));
  }
  if (User::Id() == account) co_await CommitAsync(dbRef, update);
}

Task<> CommitAsync(DbRef dbRef, UpdateDictionary update) {
  // An empty update counts as done, so a filler that finds nothing to change costs no write.
  if (update.Empty()) co_return;
  try {
    co_await SuppressWriteCanceledException(UpdateChildrenAsync(dbRef, update.Entries()));
  } catch (const platform::ServiceError& error) {
    throw platform::ServiceError(error, Describe(dbRef, update));
  }
}

BatchSubmitter& BatchSubmitter::UpdateChild(std::string path, Value value) {
  // One spelling for each node, so that a later entry replaces an earlier one.
  data.Set(path.starts_with('/') ? path.substr(1) : std::move(path), std::move(value));
  return *this;
}

BatchSubmitter& BatchSubmitter::WithLv(int lv) {
  // The level's path starts at the root. In a batch at /users/u1 it would land at
  // /users/u1/users/u1/level.
  if (!dbRef.IsRoot()) throw InvalidOperation("BatchSubmitter must be root DatabaseReference");
  const auto user = platform::CurrentUser();
  // As a raise: a write queued offline carries the level read then, which another device may have raised since.
  if (user && !user->isAnonymous) UpdateChild(GetPath(User::Level()), Value::Raise(lv));
  return *this;
}

Task<> BatchSubmitter::CommitAsync() const { return social::CommitAsync(dbRef, data); }

bool IsWriteCanceledException(const std::exception_ptr& error) {
  return platform::HasErrorCode(error, realtime::ErrorCode::WriteCanceled);
}

Task<> SuppressException(Task<> task, std::function<bool(const std::exception_ptr&)> accept) {
  try {
    co_await task;
  } catch (...) {
    // The bare throw passes on the original exception, with its type and data intact.
    if (accept && !accept(std::current_exception())) throw;
  }
}

Task<> SuppressWriteCanceledException(Task<> task) { return SuppressException(task, IsWriteCanceledException); }

Task<> RetryOnceIfRefused(std::function<Task<>()> operation) {
  const std::string account = User::Id();
  try {
    co_await operation();
    co_return;
  } catch (const platform::ServiceError& error) {
    // After a change of account the operation would act for the wrong player, so the refusal is
    // passed on instead.
    if (error.Code() != realtime::ErrorCode::PermissionDenied || User::Id() != account) throw;
  }
  // Runs outside the handler, as C++ allows no co_await in a catch block. A second refusal goes to
  // the caller.
  co_await operation();
}

// Only PermissionDenied gives false. A cancelled write is thrown, unless the task already swallows
// that, as the one from CommitAsync does.
Task<bool> IsTaken(Task<> write) {
  try {
    co_await write;
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::PermissionDenied) throw;
    co_return false;
  }
  co_return true;
}

void SendUnawaited(Task<> write) { LogRefusal(std::move(write)).Forget(); }

Task<> JustSendRecentWritesAsync(std::vector<DbRef> refs) {
  std::vector<Task<Snapshot>> reads;
  for (const DbRef& ref : refs) {
    reads.push_back(platform::GetValueAsync(ref));
  }
  // The reads must finish before the purge: they show the nodes with the queued writes applied,
  // which is the state to send again.
  const std::vector<Snapshot> nodes = co_await WhenAll(reads);
  std::vector<realtime::Path> paths;
  for (const DbRef& ref : refs) paths.push_back(ref.GetPath());
  platform::RealtimeClient().PurgeWritesWithin(paths);
  for (size_t i = 0; i < refs.size(); ++i) {
    SendUnawaited(SetValueAsync(refs[i], nodes[i].GetValue()));
  }
}

}  // namespace zembrel::social
