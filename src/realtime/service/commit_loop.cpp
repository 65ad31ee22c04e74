#include "realtime/service/commit_loop.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

using namespace std::chrono_literals;

constexpr size_t kMaxJobsPerRound = 1'024;
// How many rows of listeners' windows a round brings up to date at most, unless jobs arrive first.
constexpr size_t kWindowRowsPerRound = 20'000;
// What the reads of a round may cost at most, but for its first, in bytes of their answers and in the time that they
// take, each microsecond counted as so many bytes: about what a release build reads in one. A board of 30,000 players
// is some 2 MiB and 80 ms, a read of a player's record a few KiB. The time counts the reads that read more than they
// answer, such as the first rows of a board in an order that has no index.
constexpr size_t kReadBytesPerRound = 256 << 10;
constexpr size_t kReadBytesPerMicrosecond = 32;
constexpr std::chrono::milliseconds kLogPollInterval = 5ms;
constexpr std::chrono::milliseconds kNothingToPoll = 1h;
// A round that finds fewer writes waiting than the last one answered waits for the rest, for a share of what the last
// commit took and at most this: writers that were answered together send their next writes a moment apart, and each
// round that takes only the first of them costs the others a commit of their own.
constexpr std::chrono::microseconds kMaxGathering = 500us;
constexpr int kCommitShareOfGathering = 4;
// A round of one job and a few changes is freed on the service's thread: that costs less than waking the thread that
// frees the rest.
constexpr size_t kJobsFreedInPlace = 2;
constexpr size_t kChangesFreedInPlace = 64;

size_t WritesIn(std::span<const CommitLoop::Job> round) {
  return static_cast<size_t>(
      std::ranges::count_if(round, [](const CommitLoop::Job& job) { return job.change != nullptr; }));
}
// Of a round that meets other processes' writes, at first beside them and then alone.
constexpr int kTriesBeside = 3;
constexpr int kTries = 6;
// The change log's text of a round is written into the same memory round after round, unless it grew past this.
constexpr size_t kMaxKeptLogBytes = 1 << 20;

}  // namespace

CommitLoop::CommitLoop(std::unique_ptr<Store> opened, bool isShared)
    : store(std::move(opened)),
      isShared(isShared),
      tree(*store, BoardIndexes()),
      ledgers(*store),
      log(*store),
      subscriptions(tree, outbox),
      releaser([this] { Release(); }),
      thread([this] { Run(); }) {}

void CommitLoop::Stop() {
  jobs.Close();
  if (thread.joinable()) thread.join();
  spent.Close();
  if (releaser.joinable()) releaser.join();
}

void CommitLoop::Apply(Draft& draft, std::string_view writer) {
  AddServiceValues(draft, writer);
  AddPrivateRecords(draft, writer);
  const size_t first = uncommitted.size();
  std::ranges::move(draft.Store(), std::back_inserter(uncommitted));
  if (isShared) AppendJsonMembers(uncommittedJson, uncommitted, first);
}

void CommitLoop::Run() {
  while (true) {
    std::chrono::milliseconds patience{};
    {
      const std::lock_guard lock(roundMutex);
      patience = awaited = Patience();
    }
    if (!jobs.Await(patience)) break;
    const std::lock_guard lock(roundMutex);
    Admit();
    auto round = jobs.Take(kMaxJobsPerRound, 0ms);
    if (!round) break;
    // The jobs that woke this thread may have run on the thread that posted them.
    if (round->empty() && Patience() == kNothingToPoll && unheard.empty()) continue;
    Gather(*round);
    RunAndFree(*round, true);
  }
  const std::lock_guard lock(roundMutex);
  for (const auto& connection : connections) outbox.Close(*connection);
  // The reads that still wait read nothing for a closed connection, but their jobs end as every other one does.
  std::vector<Job> answered;
  try {
    const Transaction view(*store, Store::Access::Read);
    while (!readTurns.empty()) Read(answered);
  } catch (const std::exception& error) {
    Warn("The last reads failed: {}", error.what());
  }
  outbox.Flush();
  End(answered);
  for (const auto& heard : std::exchange(unheard, {})) heard();
}

// How long the service's thread may wait for jobs before it has a round to run all the same.
std::chrono::milliseconds CommitLoop::Patience() {
  if (!readTurns.empty() || (subscriptions.HasWork() && !isFanOutPaused)) return 0ms;
  return isShared && !subscriptions.IsEmpty() ? kLogPollInterval : kNothingToPoll;
}

void CommitLoop::PostOrRun(Job job) {
  std::unique_lock lock(roundMutex, std::try_to_lock);
  // Reads that wait are the service's thread's to answer, not a connection's thread's.
  if (!lock || lastWrites > 1 || jobs.Size() > 0 || !readTurns.empty()) {
    if (lock) lock.unlock();
    return Post(std::move(job));
  }
  auto round = jobs.Take(kMaxJobsPerRound - 1, 0ms);
  if (!round) {
    lock.unlock();
    return Post(std::move(job));
  }
  Admit();
  round->push_back(std::move(job));
  RunAndFree(*round, false);
  // As when it left windows to work out or reads waiting, or made the first listener that waits for other processes'
  // writes.
  if (Patience() < awaited) jobs.Wake();
}

void CommitLoop::Admit() {
  const auto arrived = arrivals.Take(SIZE_MAX, 0ms);
  if (arrived) connections.insert(arrived->begin(), arrived->end());
}

void CommitLoop::RunAndFree(std::vector<Job>& round, bool withWindows) {
  const auto start = std::chrono::steady_clock::now();
  const size_t writes = WritesIn(round);
  RunRound(round, withWindows);
  if (writes > 0) {
    lastWrites = writes;
    lastCommit = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  }
  if (round.size() >= kJobsFreedInPlace || published.size() > kChangesFreedInPlace) {
    spent.Push({std::move(round), std::exchange(published, {})});
  } else {
    published.clear();
  }
}

void CommitLoop::Gather(std::vector<Job>& round) {
  const size_t writes = WritesIn(round);
  if (writes == 0 || writes >= lastWrites || round.size() >= kMaxJobsPerRound) return;
  jobs.AwaitSize(lastWrites - writes, std::min(kMaxGathering, lastCommit / kCommitShareOfGathering));
  if (auto more = jobs.Take(kMaxJobsPerRound - round.size(), 0ms)) std::ranges::move(*more, std::back_inserter(round));
}

void CommitLoop::Release() {
  while (spent.Take(SIZE_MAX, 1h)) {
  }
}

void CommitLoop::RunRound(std::vector<Job>& round, bool withWindows) {
  size_t answered = 0;
  std::vector<Job> read;
  try {
    CommitAll(round);
    const Transaction view(*store, Store::Access::Read);
    Publish();
    for (; answered < round.size(); ++answered) {
      Job& job = round[answered];
      if (job.from && (job.isRead || reading.contains(job.from.get()))) {
        Defer(std::exchange(job, {}));
      } else if (job.answer) {
        job.answer(job.outcome);
      }
    }
    // What the round has answered goes out before the reads that wait, so that it waits for none of them.
    Flush();
    Read(read);
  } catch (const std::exception& error) {
    for (Job& job : std::span(round).subspan(answered)) job.outcome = Error(ErrorCode::Storage, error.what());
    DropEveryone(error.what());
  }
  std::ranges::move(read, std::back_inserter(round));
  Flush();
  End(round);
  if (withWindows && !isFanOutPaused && subscriptions.HasWork()) {
    // Windows give way to the next jobs as soon as they arrive, but for the first.
    try {
      const Transaction view(*store, Store::Access::Read);
      subscriptions.Work(kWindowRowsPerRound, [this] { return jobs.Size() > 0; });
    } catch (const std::exception& error) {
      DropEveryone(error.what());
    }
    Flush();
  }
  if (isFanOutPaused || !subscriptions.HasWork()) {
    for (const auto& heard : std::exchange(unheard, {})) heard();
  }
}

void CommitLoop::End(std::span<Job> answered) {
  for (Job& job : answered) {
    if (job.done) job.done(job.outcome);
    if (job.heard) unheard.push_back(std::bind_front(std::move(job.heard), std::move(job.outcome)));
  }
}

void CommitLoop::Defer(Job job) {
  // Its change, if it had one, is stored: what is left is to answer it.
  job.change = nullptr;
  Reading& waiting = reading[job.from.get()];
  if (waiting.jobs.empty()) {
    waiting.since = ++lastReadTurn;
  } else {
    readTurns.erase(TurnOf(waiting));
  }
  waiting.reads += job.isRead ? 1 : 0;
  readTurns.emplace(TurnOf(waiting), job.from);
  waiting.jobs.push_back(std::move(job));
}

// At least one read a round, so that a large one is answered however many others there are.
void CommitLoop::Read(std::vector<Job>& answered) {
  size_t spent = 0;
  bool isFirst = true;
  while (!readTurns.empty() && (std::exchange(isFirst, false) || spent < kReadBytesPerRound)) {
    const std::shared_ptr<Connection> connection = std::move(readTurns.begin()->second);
    readTurns.erase(readTurns.begin());
    const auto found = reading.find(connection.get());
    Reading& waiting = found->second;
    // Even if an answer throws, what is left of the connection's requests keeps its place.
    const auto next = [&] {
      if (waiting.jobs.empty()) {
        reading.erase(found);
      } else {
        waiting.since = ++lastReadTurn;
        readTurns.emplace(TurnOf(waiting), connection);
      }
    };
    try {
      do {
        answered.push_back(std::move(waiting.jobs.front()));
        waiting.jobs.pop_front();
        Job& job = answered.back();
        const size_t before = connection->unsent.size();
        const auto start = std::chrono::steady_clock::now();
        if (job.answer) job.answer(job.outcome);
        if (!job.isRead) continue;
        --waiting.reads;
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        // Each read costs something, however little it sends, so that many small ones take turns too.
        const size_t cost = 1 + (connection->unsent.size() > before ? connection->unsent.size() - before : 0) +
                            static_cast<size_t>(took) * kReadBytesPerMicrosecond;
        spent += cost;
        waiting.cost += cost;
      } while (!waiting.jobs.empty() && !waiting.jobs.front().isRead);
    } catch (...) {
      next();
      throw;
    }
    next();
  }
}

void CommitLoop::Flush() {
  for (const auto& ended : outbox.Flush()) {
    subscriptions.RemoveAll(*ended);
    connections.erase(ended);
  }
}

// When the shared commit fails each job tries alone, so only those that cannot be stored are refused, and a commit
// that did get through after all is found in the ledger. If not even a transaction can begin, the store is lost.
void CommitLoop::CommitAll(std::span<Job> round) {
  if (std::ranges::none_of(round, [](const Job& job) { return job.change != nullptr; })) return;
  std::optional<StoreError> failed;
  try {
    failed = CommitRetrying(round);
  } catch (const StoreError& error) {
    failed = error;
  }
  if (!failed) return;
  if (failed->IsFullDisk()) {
    Warn(
        "{}: players' writes and new accounts are refused until space is freed; `zembrel-server set PATH null` "
        "still removes data",
        failed->what());
  } else {
    Warn("A commit failed: {}", failed->what());
  }
  for (Job& job : round) {
    if (!job.change) continue;
    if (const auto error = CommitRetrying({&job, 1})) {
      job.outcome = error->IsFullDisk()  ? Error(ErrorCode::Storage, kFullDiskMessage)
                    : error->IsDamaged() ? Error(ErrorCode::Storage, kDamagedDataMessage)
                                         : Error(*error);
    }
  }
}

// Beside other processes' writers, a round whose reads one of them changed is rolled back and runs again, with what
// the store holds now. The last tries wait for all other writers, so that it gets through. Gives the error of a
// commit that failed; one of beginning a transaction is thrown.
std::optional<StoreError> CommitLoop::CommitRetrying(std::span<Job> group) {
  for (int attempt = 1;; ++attempt) {
    Transaction transaction(*store, attempt <= kTriesBeside ? Store::Access::WriteBeside : Store::Access::Write);
    try {
      Commit(group, transaction);
      return std::nullopt;
    } catch (const StoreError& error) {
      if (!error.IsConflict() || attempt == kTries) return error;
    }
  }
}

void CommitLoop::Commit(std::span<Job> group, Transaction& transaction) {
  ++runNumber;
  uncommitted.clear();
  uncommittedJson.clear();
  if (uncommittedJson.capacity() > kMaxKeptLogBytes) uncommittedJson.shrink_to_fit();
  // The jobs of a round read the nodes that they share once between them: a clan's rows, its admin. They find what
  // the last rounds read and wrote in memory too, such as the rows that a player's last write left and his device's
  // ledger, unless another writer has committed since, whether or not it left a commit in the change log. A device's
  // ledger is stored once, however many of its writes the round holds, and so are the rows that several jobs change,
  // as the last left them.
  const std::optional<int64_t> foreign = store->ForeignCommits();
  const bool continues = foreign && foreign == foreignAtLastCommit;
  Tree::Round round(tree, continues, true);
  Ledgers::Round ledgerRound(ledgers, continues);
  foreignAtLastCommit.reset();
  for (Job& job : group) {
    try {
      if (job.change) job.outcome = job.change();
    } catch (const StoreError&) {
      throw;
    } catch (const Error& refusal) {
      job.outcome = refusal;
    }
  }
  ledgers.Store();
  round.StoreHeld();
  int64_t number = 0;
  if (isShared && !uncommitted.empty()) {
    uncommittedJson += '}';
    number = log.Append(uncommittedJson);
  }
  transaction.Commit();
  for (Job& job : group) {
    if (job.stored && job.outcome.Ok()) std::exchange(job.stored, {})();
  }
  if (foreign) {
    round.Keep();
    ledgerRound.Keep();
    foreignAtLastCommit = foreign;
  }
  // After another process's commit, this one takes its turn through the log.
  if (isShared && number != logPosition + 1) return;
  logPosition = number;
  isLogPositionLatest = isShared;
  std::ranges::move(uncommitted, std::back_inserter(unpublished));
}

void CommitLoop::Publish() {
  Changes& changes = published = std::exchange(unpublished, {});
  const bool isLatest = std::exchange(isLogPositionLatest, false);
  if (subscriptions.IsEmpty()) {
    // Without listeners, only where the log ends matters, for when there are some.
    if (isShared && !isLatest) logPosition = log.Latest();
    return;
  }
  if (isShared) {
    auto foreign = log.ReadAfter(logPosition);
    if (!foreign) throw StoreError("This process fell too far behind the others");
    std::ranges::move(*foreign, std::back_inserter(changes));
  }
  subscriptions.Publish(changes);
}

// Clients come back by themselves, send their unanswered writes again and get fresh values.
void CommitLoop::DropEveryone(std::string_view reason) {
  Warn("Closing {} connections: {}", connections.size(), reason);
  unpublished.clear();
  for (const auto& connection : connections) {
    connection->unsent.clear();
    outbox.Close(*connection);
  }
}

}  // namespace zembrel::realtime
