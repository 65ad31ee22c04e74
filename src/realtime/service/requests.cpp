#include "realtime/service/requests.h"

#include <algorithm>
#include <utility>

#include "realtime/model/keys.h"
#include "realtime/model/log.h"
#include "realtime/service/content.h"
#include "realtime/service/ledger.h"
#include "realtime/service/region.h"
#include "realtime/service/seeds.h"

namespace zembrel::realtime {
namespace {

using Op = Request::Op;
using Kind = Answer::Kind;

}  // namespace

Requests::Requests(CommitLoop& loop, ServiceOptions options)
    : loop(loop), options(std::move(options)), accounts(loop.GetStore()) {}

int64_t Requests::Now() const {
  const int64_t time = stoppedAt;
  return time == kRunning ? SystemMillis() : time;
}

std::optional<Requests::Job> Requests::JobFor(const ConnectionPtr& connection, std::string_view frame,
                                              const std::function<void()>& handled) {
  try {
    Request request = ParseRequest(frame);
    if (request.op == Op::File) {
      Download(connection, request, handled);
      return std::nullopt;
    }
    const bool isRead = request.op == Op::Get || request.op == Op::Listen;
    Job job = JobFor(connection, std::move(request));
    job.from = connection;
    job.isRead = isRead;
    return job;
  } catch (const Error& error) {
    Job ending = Ending(connection, error);
    ending.from = connection;
    return ending;
  }
}

Requests::Job Requests::JobFor(const ConnectionPtr& connection, Request request) {
  const int64_t id = request.id;
  const std::string token = request.args["token"].AsString();
  switch (request.op) {
    case Op::Hello: return Hello(connection, request);
    case Op::Write: return Write(connection, std::move(request));
    case Op::Link: return WithPassword(connection, request);
    case Op::SignIn: {
      if (!request.args["credential"].IsNull()) return WithPassword(connection, request);
      Job job = Changing(connection, id, {});
      MakingAccounts(connection, job, [=, this](const Accounts::Creating& creating) {
        return ToValue(accounts.ResumeOrCreate(token, creating));
      });
      return job;
    }
    case Op::SignOut: return SignOut(connection, id, token);
    case Op::SetTime:
      // Takes effect at once, so that the very next frame is stamped with it.
      if (options.testClock) SetTime(request.args["time"].AsInt());
      [[fallthrough]];
    default:
      const Kind kind = request.op == Op::Listen ? Kind::Patch : Kind::Reply;
      return Reading(connection, id, kind, [=, this, now = Now()] { Look(*connection, request, now); });
  }
}

void Requests::Look(Connection& connection, const Request& request, int64_t now) {
  const auto reply = [&](Value value) { Send(connection, Kind::Reply, request.id, std::move(value)); };
  const Value& args = request.args;
  Tree& tree = loop.GetTree();
  switch (request.op) {
    case Op::Get:
      CheckRead(connection.caller, Draft(tree, kMaxBytesPerRead), request.query.path);
      return reply(tree.Read(request.query, kMaxBytesPerRead));
    case Op::Listen: return loop.GetSubscriptions().Add(connection, request.id, request.query);
    case Op::Unlisten: return loop.GetSubscriptions().Remove(connection, request.id);
    case Op::Config: return reply(tree.Read(Path(kRemoteConfigNode), kMaxBytesPerRead));
    case Op::Region: return reply(LookUpRegion(args["zone"].AsString(), args["locale"].AsString()).ToJson());
    case Op::SetTime:
      if (!options.testClock) throw Error(ErrorCode::PermissionDenied, "This server's clock cannot be set");
      return reply(now);
    default: return reply(now);
  }
}

// The answer goes out on its own, beside the rounds: it tells nothing of the tree, so it need not wait for a round's
// windows, and the round need not wait for it.
void Requests::Download(const ConnectionPtr& connection, const Request& request, const std::function<void()>& handled) {
  const auto answer = [connection, id = request.id, handled](const Result<Value>& outcome, Downloads::Receipt receipt) {
    Answer reply{.kind = Kind::Reply, .id = id};
    if (outcome.Ok()) {
      reply.value = outcome.Get();
    } else {
      reply.error = outcome.Failure();
    }
    std::string frame = "[";
    AppendEncoded(frame, reply);
    frame += ']';
    connection->peer->SendHolding(std::move(frame), std::move(receipt));
    if (handled) handled();
  };
  const bool isQueued = downloads.Submit(
      connection->address, connection->downloader, [this, answer, args = request.args](Downloads::Receipt receipt) {
        Result<Value> piece;
        try {
          const Value& length = args["length"];
          piece = ReadContent(options.contentDir, args["name"].AsString(), args["offset"].AsInt(),
                              length.IsInt() ? length.AsInt() : kContentPieceBytes);
        } catch (const Error& error) {
          piece = error;
        }
        answer(piece, std::move(receipt));
      });
  if (!isQueued) answer(Error(ErrorCode::Busy, kDownloadsBusyMessage), nullptr);
}

Requests::Job Requests::Hello(const ConnectionPtr& connection, const Request& request) {
  if (request.args["version"].AsInt() != kProtocolVersion) {
    throw Error(ErrorCode::Protocol, "The server speaks another version of the protocol; update the game");
  }
  const std::string writer = request.args["writer"].AsString();
  if (!IsValidKey(writer)) throw Error(ErrorCode::Protocol, "The hello names no writer");

  Job job;
  job.answer = [=, this, id = request.id, now = Now()](const Result<Value>& account) {
    // The answer may wait behind a read, while a sign-out stored in the hello's round or a later one ends its session.
    if (!connection->writer.empty() || connection->hasSessionEnded) return loop.GetOutbox().Close(*connection);
    if (!account.Ok()) return Send(*connection, Kind::Reply, id, account);
    const std::string& uid = account.Get()["uid"].AsString();
    connection->writer = writer;
    connection->caller = {uid, options.everyoneIsDeveloper || accounts.IsDeveloper(uid)};
    Send(*connection, Kind::Reply, id, Value::Of({{"time", now}, {"account", account.Get()}}));
  };
  if (const Value& token = request.args["token"]; !token.IsNull()) {
    MakingAccounts(connection, job, [=, this](const Accounts::Creating& creating) {
      Value account = ToValue(accounts.ResumeOrCreate(token.AsString(), creating));
      KeepSession(token.AsString(), connection);
      return account;
    });
  }
  return job;
}

// A session that has ended opens no connection again. Of the connections that said hello with its token to this
// server, a write after the sign-out in its commit is not stored, and from the end of that commit on they speak for
// nobody: whoever holds the token, on another device, writes, links and reads as the player no longer. They close when
// the sign-out is answered, after the answers that its round gave them before it, or at their next write, whichever
// comes first. A sign-out that is not stored ends nothing.
Requests::Job Requests::SignOut(const ConnectionPtr& connection, int64_t id, const std::string& token) {
  Job job = Changing(connection, id, [=, this] {
    accounts.EndSession(token);
    EndingInThisRun(token);
    return Value();
  });
  job.stored = [=, this] { EndSession(token); };
  job.answer = [=, this, reply = std::move(job.answer)](const Result<Value>& outcome) {
    reply(outcome);
    const auto opened = sessions.find(token);
    if (opened == sessions.end()) return;
    std::erase_if(opened->second, [this](const std::weak_ptr<Connection>& held) {
      const auto ended = held.lock();
      if (ended && ended->hasSessionEnded) loop.GetOutbox().Close(*ended);
      return !ended || ended->hasSessionEnded;
    });
    if (opened->second.empty()) sessions.erase(opened);
  };
  return job;
}

void Requests::KeepSession(const std::string& token, const ConnectionPtr& connection) {
  // Connections that have ended are let go of as the map grows, so it holds about as many as are open.
  const auto forgetEnded = [](std::vector<std::weak_ptr<Connection>>& opened) {
    std::erase_if(opened, [](const std::weak_ptr<Connection>& held) { return held.expired(); });
  };
  if (sessions.size() >= sessionsAtSweep * 2) {
    for (auto entry = sessions.begin(); entry != sessions.end();) {
      forgetEnded(entry->second);
      entry = entry->second.empty() ? sessions.erase(entry) : std::next(entry);
    }
    sessionsAtSweep = std::max(sessions.size(), kSessionsAtFirstSweep);
  }
  auto& opened = sessions[token];
  forgetEnded(opened);
  // Once, however often the change runs.
  if (std::ranges::none_of(opened, [&](const auto& held) { return held.lock() == connection; })) {
    opened.push_back(connection);
  }
}

void Requests::EndingInThisRun(const std::string& token) {
  if (std::exchange(endingRun, loop.RunNumber()) != loop.RunNumber()) ending.clear();
  const auto opened = sessions.find(token);
  if (opened == sessions.end()) return;
  for (const std::weak_ptr<Connection>& held : opened->second) {
    if (const auto live = held.lock()) ending.insert(live.get());
  }
}

bool Requests::HasSessionEnded(const Connection& connection) const {
  return connection.hasSessionEnded ||
         (!ending.empty() && endingRun == loop.RunNumber() && ending.contains(&connection));
}

void Requests::EndSession(const std::string& token) {
  const auto opened = sessions.find(token);
  if (opened == sessions.end()) return;
  for (const std::weak_ptr<Connection>& held : opened->second) {
    if (const auto ended = held.lock()) {
      ended->caller = {};
      ended->hasSessionEnded = true;
    }
  }
}

Requests::Job Requests::Write(const ConnectionPtr& connection, Request request) {
  const int64_t id = request.id;
  // Refused before it is sorted or checked, and not kept among the device's answers: the same write is refused again.
  if (request.changes.size() > kMaxChangesPerWrite) {
    const Error refusal(ErrorCode::InvalidArgument, TooManyChanges(request.changes.size()));
    return {.answer = [=, this](const Result<Value>&) { Send(*connection, Kind::Ack, id, refusal); }};
  }
  Validate(request.changes);
  // The first try takes this copy of the write and its increments, made here rather than on the service's thread; a
  // try again makes its own there.
  std::optional<Draft::Write> spare(std::in_place, request.changes);
  return {.change = [=, this, request = std::move(request), spare = std::move(spare),
                     now = Now()]() mutable { return ApplyOnce(*connection, request, now, spare); },
          .answer =
              [=, this](const Result<Value>& time) {
                // A refusal would make the device drop the write for good. Unanswered, it waits on the device for its
                // account to sign in again.
                if (!time.Ok() && connection->hasSessionEnded) return loop.GetOutbox().Close(*connection);
                Send(*connection, Kind::Ack, id, time);
              }};
}

Value Requests::ApplyOnce(Connection& connection, const Request& request, int64_t now,
                          std::optional<Draft::Write>& spare) {
  // Before the ledger: a refusal for want of a session is no answer to keep.
  if (HasSessionEnded(connection)) throw Error(ErrorCode::PermissionDenied, "This session has ended; sign in again");
  if (connection.caller.uid.empty()) throw Error(ErrorCode::PermissionDenied, "Permission denied: nobody is signed in");
  // Nor is busy: the device sends the write again, and its later writes, which the ledger would otherwise take to have
  // passed it by, wait behind it. One that says the device has had every answer up to it has given it up.
  const int64_t oldestUnanswered = request.args["oldest"].AsInt();
  if (const int64_t waiting = std::exchange(connection.busyWrite, 0); waiting != 0) {
    if (request.id > waiting && oldestUnanswered <= waiting) {
      connection.busyWrite = waiting;
      throw Error(ErrorCode::Busy, "An earlier write of this device is busy; send it again first");
    }
    if (request.id < waiting) connection.busyWrite = waiting;
  }
  Ledger& ledger = loop.GetLedgers().Of(connection.caller.uid, connection.writer);
  if (ledger.WasApplied(request.id)) return now;
  if (ledger.HasSeen(request.id)) throw Error(ledger.RefusalOf(request.id), "The server refused this change");

  try {
    TakeChanges(connection, request.changes.size());
    auto taken = std::exchange(spare, std::nullopt);
    Draft draft = taken ? Draft(loop.GetTree(), kMaxBytesPerRead, std::move(*taken), now)
                        : Draft(loop.GetTree(), kMaxBytesPerRead, request.changes, now);
    CheckWrite(connection.caller, draft, [&] { return JudgingBytesLeft(connection); });
    loop.Apply(draft, connection.caller.uid);
  } catch (const StoreError&) {
    throw;
  } catch (const Error& refusal) {
    if (refusal.Code() == ErrorCode::Busy) {
      connection.busyWrite = request.id;
    } else {
      ledger.Record(request.id, refusal.Code(), oldestUnanswered);
    }
    throw;
  }
  ledger.Record(request.id, std::nullopt, oldestUnanswered);
  return now;
}

// The game's own service, whose one player has no address, is not bounded.
size_t* Requests::JudgingBytesLeft(const Connection& connection) {
  if (connection.address.empty()) return nullptr;
  if (std::exchange(judgingRun, loop.RunNumber()) != loop.RunNumber()) judgingBytesLeft.clear();
  return &judgingBytesLeft.try_emplace(connection.address, kJudgedBytesPerAddress).first->second;
}

void Requests::TakeChanges(const Connection& connection, size_t count) {
  if (connection.address.empty()) return;
  if (std::exchange(changesRun, loop.RunNumber()) != loop.RunNumber()) changesLeft.clear();
  size_t& left = changesLeft.try_emplace(connection.address, kChangesPerAddress).first->second;
  if (count > left)
    throw Error(ErrorCode::Busy, "The server is busy with this address's writes; try again in a moment");
  left -= count;
}

Requests::Job Requests::WithPassword(const ConnectionPtr& connection, const Request& request) {
  const Credential credential = CredentialFrom(request.args["credential"]);
  return Reading(connection, request.id, Kind::Reply, [=, this] {
    if (connection->isCheckingPassword) throw Error(ErrorCode::Busy, "The server is busy; try again in a moment");
    const auto identity = accounts.Find(credential);
    passwordGate.Submit(connection->address, credential.name,
                        [=, this] { CheckPasswordAndContinue(connection, request, identity); });
    connection->isCheckingPassword = true;
  });
}

// On the password thread.
void Requests::CheckPasswordAndContinue(const ConnectionPtr& connection, const Request& request,
                                        const std::optional<Accounts::Identity>& identity) {
  const Credential credential = CredentialFrom(request.args["credential"]);
  Result<std::string> hash;
  try {
    // Only a sign-in with a social identity's name claims a name that has none; an e-mail address is linked first.
    const bool mayMakeIdentity = request.op == Op::Link || credential.provider == Credential::Provider::Social;
    hash = CheckPassword(credential, identity, options.littleMemory, mayMakeIdentity);
  } catch (const Error& refusal) {
    hash = refusal;
  }
  const bool isWrong = !hash.Ok() && hash.Failure().Code() == ErrorCode::WrongPassword;
  // A password that opened no identity, but made a new one or was refused another way, makes the address no owner's.
  if (isWrong || (hash.Ok() && identity)) passwordGate.Record(connection->address, credential.name, isWrong);
  Job job = Changing(connection, request.id, {});
  MakingAccounts(connection, job, [=, this](const Accounts::Creating& creating) {
    if (request.op == Op::Link) return ToValue(accounts.Link(connection->caller.uid, credential, hash.Get()));
    return ToValue(accounts.SignIn(request.args["token"].AsString(), credential, hash.Get(), creating));
  });
  job.done = [connection](const Result<Value>&) { connection->isCheckingPassword = false; };
  job.from = connection;
  loop.Post(std::move(job));
}

// A change runs again when its commit meets another writer's, and is answered with an error when its commit fails:
// either way the account that it counted is not made.
void Requests::MakingAccounts(const ConnectionPtr& connection, Job& job,
                              std::function<Value(const Accounts::Creating&)> change) {
  const auto counted = std::make_shared<bool>(false);
  job.change = [connection, counted, change = std::move(change)] {
    if (std::exchange(*counted, false)) --connection->accountsMade;
    return change([&] {
      if (connection->accountsMade >= kMaxAccountsMadePerConnection) {
        throw Error(ErrorCode::Busy, "This connection has made too many accounts; connect again to make another");
      }
      ++connection->accountsMade;
      *counted = true;
    });
  };
  job.answer = [connection, counted, answer = std::move(job.answer)](const Result<Value>& outcome) {
    if (!outcome.Ok() && std::exchange(*counted, false)) --connection->accountsMade;
    if (answer) answer(outcome);
  };
}

Requests::Job Requests::Changing(const ConnectionPtr& connection, int64_t id, std::function<Value()> change) {
  return {.change = std::move(change),
          .answer = [=, this](const Result<Value>& outcome) { Send(*connection, Kind::Reply, id, outcome); }};
}

Requests::Job Requests::Reading(const ConnectionPtr& connection, int64_t id, Kind kind, std::function<void()> read) {
  return {.answer = [=, this, read = std::move(read)](const Result<Value>&) {
    try {
      if (!connection->isClosed) read();
    } catch (const StoreError& error) {
      // A refusal would end a listener for good. After a passing fault the client should come back and ask again.
      if (!error.IsDamaged()) throw;
      Warn("A read failed: {}", error.what());
      Send(*connection, kind, id, Error(ErrorCode::Storage, kDamagedDataMessage));
    } catch (const Error& error) {
      Send(*connection, kind, id, error);
    }
  }};
}

Requests::Job Requests::Ending(const ConnectionPtr& connection, const Error& error) {
  return {.answer = [=, this](const Result<Value>&) {
    Send(*connection, Kind::Reply, 0, error);
    loop.GetOutbox().Close(*connection);
  }};
}

void Requests::Send(Connection& connection, Kind kind, int64_t id, const Result<Value>& outcome) {
  Answer answer{.kind = kind, .id = id};
  if (outcome.Ok()) {
    answer.value = outcome.Get();
  } else if (const std::string_view what = outcome.Failure().what(); outcome.Failure().Code() == ErrorCode::Storage &&
                                                                     what != kFullDiskMessage &&
                                                                     what != kDamagedDataMessage) {
    // The store's own words name files and hosts, which are for the operator's log.
    answer.error.emplace(ErrorCode::Storage, "The server could not store or read the data; try again later");
  } else {
    answer.error = outcome.Failure();
  }
  loop.GetOutbox().Add(connection, answer);
}

}  // namespace zembrel::realtime
