#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "realtime/model/protocol.h"
#include "realtime/service/commit_loop.h"
#include "realtime/service/downloads.h"
#include "realtime/service/password_gate.h"

namespace zembrel::realtime {

// What the service does for each request of a client.
class Requests {
 public:
  // A game makes one account when it first starts, and one more at each sign-out. Without a bound, a single connection
  // could fill the disk with accounts, which need no hello and cost no password.
  static constexpr size_t kMaxAccountsMadePerConnection = 16;
  // The changes that the rules judge for the writes of one address in a round: each costs the one thread that every
  // player's writes wait for, and an address that sent the largest writes on many connections at once would otherwise
  // hold them for as long as it liked. As many as 4,000 players behind one gateway, each with a score in flight, fit;
  // a write of the address that would take more than is left is refused as busy, until the next round.
  static constexpr size_t kChangesPerAddress = 16 * kMaxChangesPerWrite;

  using Job = CommitLoop::Job;
  using ConnectionPtr = std::shared_ptr<Connection>;

  Requests(CommitLoop& loop, ServiceOptions options);

  // From any thread. A frame that makes no sense gives a job that says so and ends the connection. A download gives
  // none: the downloads' thread answers it, and then calls `handled`.
  std::optional<Job> JobFor(const ConnectionPtr& connection, std::string_view frame,
                            const std::function<void()>& handled = {});

  Downloads& GetDownloads() { return downloads; }

  int64_t Now() const;
  void SetTime(int64_t unixMillis) { stoppedAt = unixMillis; }

 private:
  static constexpr int64_t kRunning = INT64_MIN;

  Job JobFor(const ConnectionPtr& connection, Request request);
  Job Hello(const ConnectionPtr& connection, const Request& request);
  Job SignOut(const ConnectionPtr& connection, int64_t id, const std::string& token);
  // Remembers which connections said hello with a session's token, in the hello's change, as the commit holds it; it
  // may run again.
  void KeepSession(const std::string& token, const ConnectionPtr& connection);
  // In the sign-out's change: the jobs after it in this run of the round's changes meet the token's connections ended.
  // A run again, or alone, starts with none ended.
  void EndingInThisRun(const std::string& token);
  bool HasSessionEnded(const Connection& connection) const;
  // Once the sign-out is stored.
  void EndSession(const std::string& token);
  Job Write(const ConnectionPtr& connection, Request request);
  Value ApplyOnce(Connection& connection, const Request& request, int64_t now, std::optional<Draft::Write>& spare);
  size_t* JudgingBytesLeft(const Connection& connection);
  // Throws Error(Busy) where the changes of the connection's address in this run would pass kChangesPerAddress.
  void TakeChanges(const Connection& connection, size_t count);
  Job WithPassword(const ConnectionPtr& connection, const Request& request);
  void CheckPasswordAndContinue(const ConnectionPtr& connection, const Request& request,
                                const std::optional<Accounts::Identity>& identity);
  void Look(Connection& connection, const Request& request, int64_t now);
  void Download(const ConnectionPtr& connection, const Request& request, const std::function<void()>& handled);

  // A job that makes a change and replies with its outcome.
  Job Changing(const ConnectionPtr& connection, int64_t id, std::function<Value()> change);
  // A job that only reads; a refusal is sent as an answer of the given kind.
  Job Reading(const ConnectionPtr& connection, int64_t id, Answer::Kind kind, std::function<void()> read);
  Job Ending(const ConnectionPtr& connection, const Error& error);
  // Gives the job a change that may make an account, which counts towards the connection's bound until the change
  // is run again or fails. One past the bound is refused.
  static void MakingAccounts(const ConnectionPtr& connection, Job& job,
                             std::function<Value(const Accounts::Creating&)> change);
  void Send(Connection& connection, Answer::Kind kind, int64_t id, const Result<Value>& outcome);

  CommitLoop& loop;
  const ServiceOptions options;
  Accounts accounts;
  std::atomic<int64_t> stoppedAt = kRunning;
  static constexpr size_t kSessionsAtFirstSweep = 1024;
  // By token, the connections whose hello resumed its session. Touched only in the rounds.
  std::unordered_map<std::string, std::vector<std::weak_ptr<Connection>>> sessions;
  size_t sessionsAtSweep = kSessionsAtFirstSweep;
  // The connections that a sign-out in run `endingRun` of the round's changes has ended, if that run is the current.
  std::unordered_set<const Connection*> ending;
  uint64_t endingRun = 0;
  // What the rules may still read to judge nodes by their children for the writes of each address, in run
  // `judgingRun` of the round's changes: a writer who may not change a large node costs the round that read, and one
  // address sending such writes by the hundred would otherwise hold every player's writes for as many reads. A write
  // of the address whose read would take more than is left reads no more than that and is refused as busy, until the
  // next round.
  static constexpr size_t kJudgedBytesPerAddress = 1 << 20;
  std::unordered_map<std::string, size_t> judgingBytesLeft;
  uint64_t judgingRun = 0;
  // What kChangesPerAddress leaves each address in run `changesRun`.
  std::unordered_map<std::string, size_t> changesLeft;
  uint64_t changesRun = 0;
  // Before what its tasks use goes.
  Downloads downloads;
  // Last, so that its checks end before what they use.
  PasswordGate passwordGate{[this] { return Now(); }};
};

}  // namespace zembrel::realtime
