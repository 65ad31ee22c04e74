#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "realtime/service/accounts.h"
#include "realtime/service/ledger.h"
#include "realtime/service/subscriptions.h"
#include "realtime/service/work_queue.h"
#include "realtime/store/change_log.h"

namespace zembrel::realtime {

// What a player is told when what he reads or changes meets a value that the store holds damaged.
inline constexpr const char* kDamagedDataMessage =
    "The server holds damaged data here, so it cannot be read or changed until the server's operator repairs it";

// The service's thread. It works in rounds: the changes of all waiting jobs in one commit; then, on one view of the
// store, the listeners' patches and the jobs' answers, a share of the reads, and a share of the windows' work; then one
// frame to each client that waits for no window.
//
// Reads take turns, as windows do: a round answers the connections' reads one at a time, until their answers reach a
// budget, and the rest wait for the next rounds. A read costs the bytes of its answer and the time that it takes. The
// next turn is that of the connection whose waiting reads have cost the least so far, and of those the one with the
// fewest reads waiting. So a client that sends many large reads delays the others' requests by about one read, not by
// all of his. A connection's answers keep the order of its requests: what it asked after a read that waits is answered
// after that read, though its changes are stored in their round.
class CommitLoop {
 public:
  // Each step is optional.
  struct Job {
    // May throw Error to refuse. Runs again if the commit fails, so it changes nothing but the store, or else only what
    // a second run leaves the same, or what holds for its run alone (`RunNumber`).
    std::function<Value()> change;
    // Once, right after the commit that stored what `change` gave without refusing, before any answer of the round.
    std::function<void()> stored;
    // Gets the outcome of `change`. May read the store.
    std::function<void(const Result<Value>&)> answer;
    // After the round's frames have gone out.
    std::function<void(const Result<Value>&)> done;
    // Instead, once every window that the round touched has been brought up to date as well.
    std::function<void(const Result<Value>&)> heard;
    Result<Value> outcome;
    // The connection whose request it answers, if any, and whether the answer reads the tree, perhaps a whole board.
    std::shared_ptr<Connection> from;
    bool isRead = false;
  };

  CommitLoop(std::unique_ptr<Store> opened, bool isShared);
  ~CommitLoop() { Stop(); }

  // From any thread.
  void Post(Job job) { jobs.Push(std::move(job)); }
  // From a thread that may wait for the disk. A job that finds the loop idle, and nothing else waiting, after a round
  // of at most one write, runs here at once, round and all, before this returns: a lone writer's request then costs no
  // hand-off to the service's thread and back, and a writer among several still shares its round with the others.
  void PostOrRun(Job job);
  // From any thread. Makes a connection known, so that it is ended if the store is lost.
  void Track(std::shared_ptr<Connection> connection) { arrivals.Push(std::move(connection)); }
  // Finishes the jobs that are waiting, and ends the thread.
  void Stop();

  // The rest is for the steps of jobs.
  Store& GetStore() { return *store; }
  Tree& GetTree() { return tree; }
  Ledgers& GetLedgers() { return ledgers; }
  Outbox& GetOutbox() { return outbox; }
  Subscriptions& GetSubscriptions() { return subscriptions; }
  // Stores an accepted write of `writer` (empty for the operator); its listeners hear of it after the commit.
  void Apply(Draft& draft, std::string_view writer = {});
  // For tests: leaves windows waiting, as a slow machine would, while commits go on.
  void SetFanOutPaused(bool paused) { isFanOutPaused = paused; }
  // Numbers each run of jobs' changes in one commit: a change that runs again runs under a new number.
  uint64_t RunNumber() const { return runNumber; }

 private:
  void Run();
  void Release();
  void Admit();
  std::chrono::milliseconds Patience();
  void Gather(std::vector<Job>& round);
  // Leaves the windows' work to the service's thread unless `withWindows`.
  void RunAndFree(std::vector<Job>& round, bool withWindows);
  // Ends with the jobs that it answered from the reads that waited, their changes spent.
  void RunRound(std::vector<Job>& round, bool withWindows);
  // Once the jobs' frames have gone out: their `done` steps, and their `heard` steps queued for their windows.
  void End(std::span<Job> answered);
  void Defer(Job job);
  // Answers waiting reads in turn, with what their connections asked after them, until their answers reach the budget.
  void Read(std::vector<Job>& answered);
  void CommitAll(std::span<Job> round);
  std::optional<StoreError> CommitRetrying(std::span<Job> group);
  void Commit(std::span<Job> group, Transaction& transaction);
  void Publish();
  void Flush();
  void DropEveryone(std::string_view reason);

  // Held by whichever thread runs a round, and while jobs are taken for one, so that rounds run in the order in
  // which they took their jobs. What follows is touched only under it, but for the queues.
  std::mutex roundMutex;
  std::unique_ptr<Store> store;
  bool isShared;
  Tree tree;
  Ledgers ledgers;
  ChangeLog log;
  Outbox outbox;
  Subscriptions subscriptions;
  std::set<std::shared_ptr<Connection>> connections;
  Changes uncommitted;
  // Their text for the change log, less its end, written as each write is stored, while its paths are still at hand.
  std::string uncommittedJson;
  // Committed here, and next in line for the listeners.
  Changes unpublished;
  int64_t logPosition = 0;
  // This process's last commit numbered `logPosition`, and no round has read the log's end since.
  bool isLogPositionLatest = false;
  // The store's count of other writers' commits when the last round committed: while it stays the same, what the tree
  // remembers of the last rounds is what the store holds. Nothing after a round that failed, or where the store lets
  // other writers in beside a round.
  std::optional<int64_t> foreignAtLastCommit;
  bool isFanOutPaused = false;
  uint64_t runNumber = 0;
  // How long the service's thread waits for jobs, unless woken sooner.
  std::chrono::milliseconds awaited{0};
  // Of the last round that wrote: how many writes it answered, and how long it took.
  size_t lastWrites = 0;
  std::chrono::microseconds lastCommit{0};
  // A connection's reads that wait for their turn, and what it asked after them, in order. `cost` counts what its
  // reads have cost since it last had none waiting.
  struct Reading {
    std::deque<Job> jobs;
    size_t cost = 0;
    size_t reads = 0;
    uint64_t since = 0;
  };
  using ReadTurn = std::tuple<size_t, size_t, uint64_t>;
  static ReadTurn TurnOf(const Reading& waiting) { return {waiting.cost, waiting.reads, waiting.since}; }
  std::unordered_map<const Connection*, Reading> reading;
  // The first is next.
  std::map<ReadTurn, std::shared_ptr<Connection>> readTurns;
  uint64_t lastReadTurn = 0;
  // The jobs' `heard` steps, with their outcomes.
  std::vector<std::function<void()>> unheard;
  WorkQueue<std::shared_ptr<Connection>> arrivals;
  WorkQueue<Job> jobs;
  // What a round is done with: its jobs, and the changes that its listeners have heard of.
  struct Spent {
    std::vector<Job> jobs;
    Changes changes;
  };
  // Freed on a thread of their own, not the commit's. The threads that made the jobs allocated most of what they hold.
  WorkQueue<Spent> spent;
  Changes published;
  std::thread releaser;
  std::thread thread;
};

}  // namespace zembrel::realtime
