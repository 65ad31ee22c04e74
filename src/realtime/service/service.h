#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "realtime/model/query.h"

namespace zembrel::realtime {

struct ServiceOptions {
  // A SQLite file, ":memory:", or a postgresql:// address.
  std::string store;
  // The folder of bundle files that clients may download.
  std::filesystem::path contentDir;
  bool everyoneIsDeveloper = false;
  // Lets any client set the clock. For tests only.
  bool testClock = false;
  // Whether other processes may write to the store; their changes are then looked for every few milliseconds.
  bool sharedStore = false;
  // Hashes passwords in less memory and as many more passes, for a service inside a game.
  bool littleMemory = false;
  // Writes the store's journal out to its whole length before the service begins (Store::LengthenJournal), as a
  // server that stays up does; a short-lived service or a game's leaves it to grow as it commits.
  bool lengthensJournal = false;
};

class Downloads;

// The far end of one client's connection. Called on the service's threads, the one that commits and the one that reads
// downloads; must not block.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void Send(std::string frame) = 0;
  // The same, holding `receipt` until the frame has left or the connection has ended, so that what waits to leave is
  // counted where it was made.
  virtual void SendHolding(std::string frame, std::shared_ptr<void> /*receipt*/) { Send(std::move(frame)); }
  // The service has ended the connection. Frames sent before should still go out.
  virtual void Close() = 0;
  // Where the client connects from, as the service tells addresses apart; empty inside the game.
  virtual std::string Address() const { return {}; }
};

// The database, sign-in and the small look-ups, on a thread of their own. Whatever arrives while one commit is being
// written shares the next, and no answer leaves before its commit is durable. Every method may be called from any
// thread.
class Service {
 public:
  using ConnectionId = uint64_t;

  // Opens the store and seeds whichever limits and switches it lacks. Throws Error(Storage).
  explicit Service(ServiceOptions options);
  // Finishes what has been received.
  ~Service();

  ConnectionId Connect(std::shared_ptr<Peer> peer);
  // `handled` runs on the service's thread once the frame is dealt with, so that a transport can pace its reading.
  // With `mayWait`, for a transport's own threads and never a game's, a request that finds the service idle may be
  // handled, committed and answered on the calling thread before this returns.
  void Receive(ConnectionId id, std::string frame, std::function<void()> handled = {}, bool mayWait = false);
  void Disconnect(ConnectionId id);

  // Stops the clock at this time, in Unix milliseconds. Until then the service keeps the system's.
  void SetTime(int64_t unixMillis);

  // The operator's commands: above the rules, heard by listeners, done on return. They throw Error.
  Value Get(const Query& query);
  Value Get(std::string_view path) { return Get(Query{.path = Path(path)}); }
  void Set(std::string_view path, Value value);
  void Commit(const Update& update);
  // Adds the demonstration players and clans, once, and their scores for the current week and month.
  void SeedDemo();
  void SetDeveloper(const std::string& uid, bool granted);
  // Copies a SQLite store, as it stands between two commits, to `to`.
  void BackUp(const std::filesystem::path& to);
  // For leak checks: the queries that clients listen to, each counted once for every client.
  int ListenerCount();
  // For tests: while paused, windows wait for their patches, and so do the connections that listen to them.
  void PauseFanOut(bool paused);
  // Serves the pieces of the content folder's files that clients download, from any thread.
  Downloads& GetDownloads();

 private:
  class Worker;
  std::unique_ptr<Worker> worker;
};

}  // namespace zembrel::realtime
