#include "realtime/client/client.h"

#include <algorithm>
#include <cerrno>

#include "realtime/client/database.h"
#include "realtime/client/session.h"
#include "realtime/model/log.h"
#include "realtime/service/region.h"

namespace zembrel::realtime {
namespace {

using namespace std::chrono_literals;
using Op = Request::Op;

constexpr std::chrono::milliseconds kWaitSlice = 100ms;

constexpr auto kBackUpEvery = std::chrono::hours(24);

// The room made at once for a download, however large the server says it is. The rest is made as its bytes come, so
// that a size beyond what the memory holds costs nothing until those bytes arrive.
constexpr uint64_t kReservedDownloadBytes = 64 << 20;

std::filesystem::path EmbeddedStore(const ClientOptions& options) { return options.dataDir / "realtime" / "store.db"; }
// The player's coins and progress live only in the embedded store, so it keeps a copy of it.
std::filesystem::path BackUpOf(const std::filesystem::path& store) { return store.string() + ".backup"; }

// Whether the player's store is there. A look that fails for any reason but its absence stops the start: the store
// may be there still, and neither a new one nor the copy may take its place.
bool IsThere(const std::filesystem::path& file) {
  std::error_code unknown;
  const bool there = std::filesystem::exists(std::filesystem::symlink_status(file, unknown));
  if (unknown && unknown != std::errc::no_such_file_or_directory) {
    throw StoreError(fmt::format(
        "{} cannot be looked at ({}). It may hold the player's progress, so the game does not go on without it: let "
        "the game read its folder again, then restart",
        file.string(), unknown.message()));
  }
  return there;
}

// Brings back the copy made at the game's last clean exit in place of a store that is lost or was set aside, through a
// draft, so that a copy that the disk cuts short is never taken for a damaged store. A full disk spends the room that
// `state` keeps aside on it first. Returns false where there is no copy: nothing, or something that is no file. A copy
// that cannot come back stops the start: a new world in its place would replace the copy at the next clean exit.
bool BringBackCopy(const std::filesystem::path& file, const LocalState& state) {
  namespace fs = std::filesystem;
  const fs::path copy = BackUpOf(file);
  const fs::path draft = file.string() + ".new";
  std::error_code failure;
  if (!fs::exists(fs::symlink_status(copy, failure))) return false;
  if (!fs::is_regular_file(fs::status(copy, failure))) {
    Warn("{} is not a file, so it is no copy; it is left where it is", copy.string());
    return false;
  }
  // Whatever journal the lost store left would be read as the copy's.
  for (const char* companion : {"-wal", "-shm"}) fs::remove(file.string() + companion, failure);
  // Where the copy was cut short, whether the disk lacked the room for the rest of it.
  bool cutShortByRoom = false;
  const auto bringBack = [&] {
    std::error_code ignored;
    fs::remove(draft, ignored);
    if (!fs::copy_file(copy, draft, failure)) {
      const auto room = fs::space(file.parent_path(), ignored).available;
      const auto copied = fs::exists(draft, ignored) ? fs::file_size(draft, ignored) : 0;
      cutShortByRoom = room < fs::file_size(copy, ignored) - copied && !ignored;
    } else if (IsThere(file)) {
      failure = std::make_error_code(std::errc::file_exists);
    } else {
      fs::rename(draft, file, failure);
      if (!failure) return true;
    }
    fs::remove(draft, ignored);
    return false;
  };
  // A copy that the full disk cuts short may fail as an input or output error.
  const auto isOutOfRoom = [&] {
    if (failure == std::errc::no_space_on_device || failure.value() == EDQUOT) return true;
    std::error_code unknown;
    const auto room = fs::space(file.parent_path(), unknown).available;
    return failure == std::errc::io_error && cutShortByRoom && !unknown && room < fs::file_size(copy, unknown) &&
           !unknown;
  };
  if (bringBack() || (isOutOfRoom() && state.ReleaseRoom() && bringBack())) return true;
  const bool isFull = isOutOfRoom();
  const std::string message = fmt::format(
      "The copy {} cannot be brought back ({}). The game does not start a new world, which would replace it: {}, then "
      "restart",
      copy.string(), isFull ? "the disk is full" : failure.message(),
      isFull ? "free some space on the disk" : "let the game read the copy");
  Warn("{}", message);
  if (isFull) throw StoreError::FullDisk(message);
  throw StoreError(message);
}

// `state` shares the disk, and spends the room that both keep aside on it when the full disk refuses the opening.
std::shared_ptr<Service> OpenEmbeddedService(const ClientOptions& options, const LocalState& state) {
  namespace fs = std::filesystem;
  const fs::path file = EmbeddedStore(options);
  const ServiceOptions settings{.store = file.string(),
                                .contentDir = options.contentDir,
                                .everyoneIsDeveloper = options.developer,
                                .testClock = true,
                                .littleMemory = true};
  const auto open = [&] {
    const auto make = [&] { return std::make_shared<Service>(settings); };
    try {
      return OpenOwnStore(file, make);
    } catch (const StoreError& error) {
      if (!error.IsFullDisk() || !state.ReleaseRoom()) throw;
    }
    return OpenOwnStore(file, make);
  };
  std::error_code missing;
  const bool wasThere = IsThere(file);
  ClearWayForPlayersStore(file);
  // A new store would be a new world, whose first copy would then take the place of the old one's.
  if (!IsThere(file)) {
    const auto left = [&](const char* companion) { return fs::exists(file.string() + companion, missing); };
    if (BringBackCopy(file, state)) {
      Warn(
          "{} was missing, so the copy made at the game's last clean exit was brought back; what was played since "
          "is lost",
          file.filename().string());
    } else if (wasThere) {
      Warn("No copy of {} was made; starting a new one", file.filename().string());
    } else if (left("-wal") || left("-reserve")) {
      // What the store left beside it shows that this is no first start.
      Warn("{} is missing, and no copy of it was made; starting a new one", file.filename().string());
    }
  }
  std::shared_ptr<Service> service;
  try {
    service = open();
  } catch (const StoreError& error) {
    if (!error.IsDamaged()) throw;
    Warn("{}", error.what());
    SetAsideDamagedStore(file);
    if (BringBackCopy(file, state)) {
      Warn("Brought back the copy of {} made at the game's last clean exit; what was played since is lost",
           file.filename().string());
    } else {
      Warn("No copy of {} was made; starting a new one", file.filename().string());
    }
    service = OpenOrStartAnew(file, open);
  }
  const auto made = fs::last_write_time(BackUpOf(file), missing);
  if (missing || fs::file_time_type::clock::now() - made > kBackUpEvery) {
    try {
      service->BackUp(BackUpOf(file));
    } catch (const StoreError& error) {
      Warn("The copy of the player's store was not renewed: {}", error.what());
    }
  }
  return service;
}

std::shared_ptr<Service> ServiceFor(const ClientOptions& options, const LocalState& state) {
  if (!options.serverUrl.empty()) return nullptr;
  const auto service = options.service ? options.service : OpenEmbeddedService(options, state);
  if (options.now) service->SetTime(options.now());
  if (options.demo) service->SeedDemo();
  return service;
}

// One folder for each server, so that no token ever reaches a server that it was not made for.
std::filesystem::path StateFolder(const ClientOptions& options) {
  std::string name = "embedded";
  if (!options.serverUrl.empty()) {
    const ServerUrl url = ServerUrl::Parse(options.serverUrl);
    name = std::string(url.secure ? "wss_" : "ws_") + url.host + "_" + url.port + url.target;
    if (name.ends_with('/')) name.pop_back();
    std::ranges::replace(name, '/', '%');
  }
  return options.dataDir / "realtime" / name;
}

}  // namespace

struct Client::Parts {
  explicit Parts(const ClientOptions& options)
      : ownStore(options.serverUrl.empty() && !options.service ? EmbeddedStore(options) : std::filesystem::path()),
        lockstep(options.lockstep),
        now(options.now ? options.now : SystemMillis),
        state(StateFolder(options), ownStore.empty() ? std::vector<std::filesystem::path>() : std::vector{ownStore}),
        service(ServiceFor(options, state)),
        uplink(options.transport ? options.transport
               : service         ? EmbeddedTransport(service, options.now)
                                 : WebSocketTransport(ServerUrl::Parse(options.serverUrl), options.trustedCertificates),
               now, UplinkHooks()),
        session(state, uplink, callbacks, [this] { database->SetUser(session.Uid()); }),
        remoteConfig(
            state, [this](Callback<Value> done) { Ask(Op::Config, nullptr, std::move(done)); }, now),
        database(std::make_shared<Database>(state, uplink, callbacks, now, session.Uid())) {
    uplink.Restart();
  }

  Uplink::Hooks UplinkHooks() {
    return {
        .helloArgs =
            [this] {
              const Value token = session.Token().empty() ? Value() : session.Token();
              return Value::Of({{"version", kProtocolVersion}, {"writer", database->Writer()}, {"token", token}});
            },
        .greeted =
            [this](const Result<Value>& reply) {
              session.OnGreeted(reply);
              if (!reply.Ok()) return;
              // A clock that comes as no whole number is none, as one before 1970 is.
              const Value& time = reply.Get()["time"];
              database->OnConnected(time.IsInt() ? time.AsInt() : -1);
            },
        .lost = [this] { database->OnDisconnected(); },
        .answered = [this](const Answer& answer) { database->OnAnswer(answer); },
        .frameEnded = [this] { database->OnFrameEnded(); },
        .owed = [this] { return database->AwaitsAnswer(); },
    };
  }

  void Ask(Op op, Value args, Callback<Value> done) {
    uplink.Call({.op = op, .args = std::move(args)},
                [this, done = std::move(done)](const Result<Value>& reply) { callbacks.Post(done, reply); });
  }

  template <class T, class Convert>
  void Ask(Op op, Value args, Callback<T> done, Convert convert) {
    Ask(op, std::move(args), [=](const Result<Value>& reply) {
      if (done) done(reply.Ok() ? Result<T>(std::invoke(convert, reply.Get())) : reply.Failure());
    });
  }

  struct Download {
    std::string name;
    Callback<std::string> done;
    Progress progress;
    DownloadLimits limits;
    std::string bytes;
  };

  static Error Stopped(const Download& download) {
    return {ErrorCode::Offline, "The download of " + download.name + " was stopped"};
  }

  static FilePiece ToPiece(const Value& reply) {
    return {static_cast<uint64_t>(reply["size"].AsInt()), FromBase64(reply["data"].AsString())};
  }

  static bool IsStopped(const Download& download) { return download.limits.stop && *download.limits.stop; }

  void Continue(const std::shared_ptr<Download>& download) {
    if (IsStopped(*download)) return callbacks.Post(download->done, Stopped(*download));
    const Value args = Value::Of({{"name", download->name}, {"offset", download->bytes.size()}});
    Ask(Op::File, args, [this, download](const Result<Value>& reply) {
      uint64_t total = 0;
      try {
        const DownloadLimits& limits = download->limits;
        if (IsStopped(*download)) throw Stopped(*download);
        FilePiece piece = ToPiece(reply.Get());
        total = piece.size;
        if (limits.size && total != *limits.size) {
          throw Error(ErrorCode::Protocol, fmt::format("{} is {} bytes long on the server rather than {}",
                                                       download->name, total, *limits.size));
        }
        if (limits.most && total > *limits.most) {
          throw Error(ErrorCode::Protocol, fmt::format("{} is {} bytes long on the server, more than the {} it may be",
                                                       download->name, total, *limits.most));
        }
        if (piece.data.empty() && download->bytes.size() < total) {
          throw Error(ErrorCode::Protocol, "The download broke off");
        }
        if (piece.data.size() > total - download->bytes.size()) {
          throw Error(ErrorCode::Protocol, "The server sent more of " + download->name + " than it holds");
        }
        if (download->bytes.empty()) download->bytes.reserve(std::min(total, kReservedDownloadBytes));
        download->bytes += piece.data;
      } catch (const Error& error) {
        return callbacks.Post(download->done, error);
      }
      if (download->progress) download->progress(download->bytes.size(), total);
      if (download->bytes.size() < total) return Continue(download);
      callbacks.Post(download->done, std::move(download->bytes));
    });
  }

  void ReadPiece(const std::string& name, uint64_t offset, uint64_t length, Callback<FilePiece> done) {
    const Value args = Value::Of({{"name", name}, {"offset", offset}, {"length", length}});
    Ask(Op::File, args, [this, done = std::move(done)](const Result<Value>& reply) {
      try {
        callbacks.Post(done, ToPiece(reply.Get()));
      } catch (const Error& error) {
        callbacks.Post(done, error);
      }
    });
  }

  bool IsServiceOwing(bool throughResend = true) const {
    return uplink.IsFlowing() && (uplink.AwaitsReply() || database->AwaitsAnswer(throughResend));
  }

  void Step(std::chrono::milliseconds patience) {
    uplink.Pump(patience);
    database->ResendBusyWrites();
    callbacks.Run();
  }

  // A frame in lockstep settles without `throughResend`: it waits for what the service owes, but not through a busy
  // write's moment before it goes again, which the clock brings at a later frame; a service that stayed busy would
  // hold the frame for good.
  void Settle(bool throughResend = true) {
    while (!callbacks.IsEmpty() || IsServiceOwing(throughResend)) Step(callbacks.IsEmpty() ? kWaitSlice : 0ms);
  }

  // The embedded store that this client opened, and backs up at a clean exit.
  const std::filesystem::path ownStore;
  const bool lockstep;
  const std::function<int64_t()> now;
  LocalState state;
  std::shared_ptr<Service> service;
  CallbackQueue callbacks;
  Uplink uplink;
  Session session;
  RemoteConfig remoteConfig;
  // Last, so it goes first: whatever the dropped callbacks still do with their references then has no effect.
  std::shared_ptr<Database> database;
};

Client::Client(ClientOptions options) : parts(std::make_unique<Parts>(options)) {}

Client::~Client() {
  parts->database->Save();
  if (parts->ownStore.empty()) return;
  try {
    parts->service->BackUp(BackUpOf(parts->ownStore));
  } catch (const StoreError& error) {
    Warn("The copy of the player's store was not renewed: {}", error.what());
  }
}

void Client::Poll() {
  parts->Step(0ms);
  if (parts->lockstep) parts->Settle(false);
  parts->database->Save();
}

DbRef Client::Root() { return {parts->database, Path()}; }

DbRef Client::Reference(std::string_view path) { return path.empty() || path == "/" ? Root() : Root().Child(path); }

Auth& Client::GetAuth() { return parts->session; }

RemoteConfig& Client::GetRemoteConfig() { return parts->remoteConfig; }

bool Client::IsConnected() const { return parts->database->IsOnline(); }

void Client::GoOffline() { parts->database->SetEnabled(false); }

void Client::GoOnline() { parts->database->SetEnabled(true); }

void Client::PurgeOutstandingWrites() { parts->database->Purge(); }

void Client::PurgeHeldWrites() { parts->database->PurgeHeld(); }

void Client::PurgeWritesWithin(const std::vector<Path>& nodes) { parts->database->PurgeWithin(nodes); }

void Client::HoldWrites(bool hold) { parts->database->HoldWrites(hold); }

Client::WritesTogether::WritesTogether(Client& client) : client(client) {
  client.parts->database->BeginWritesTogether();
}
Client::WritesTogether::~WritesTogether() { client.parts->database->EndWritesTogether(); }

bool Client::AwaitsAnswerFor(const std::vector<Path>& nodes) const { return parts->database->AwaitsAnswerFor(nodes); }

void Client::OnUnheardRefusal(std::function<void(const Changes&, const Error&)> hear) {
  parts->database->OnUnheardRefusal(std::move(hear));
}

// Anything but a whole number fails, rather than read as 0: a clock at 1970 would pass for the service's.
void Client::FetchServerTime(Callback<int64_t> done) {
  parts->Ask(Op::Time, nullptr, [done = std::move(done)](const Result<Value>& reply) {
    if (!done) return;
    if (!reply.Ok()) return done(reply.Failure());
    if (!reply.Get().IsInt()) return done(Error(ErrorCode::Protocol, "The service's clock came as no whole number"));
    done(reply.Get().AsInt());
  });
}

void Client::LookUpRegion(std::string timeZone, std::string locale, Callback<std::string> done) {
  const Value args = Value::Of({{"zone", timeZone.empty() ? MachineTimeZone() : timeZone},
                                {"locale", locale.empty() ? MachineLocale() : locale}});
  parts->Ask(Op::Region, args, std::move(done), &Value::AsString);
}

void Client::DownloadFile(std::string name, Callback<std::string> done, Progress progress, DownloadLimits limits) {
  parts->Continue(
      std::make_shared<Parts::Download>(std::move(name), std::move(done), std::move(progress), std::move(limits)));
}

void Client::ReadFilePiece(std::string name, uint64_t offset, uint64_t length, Callback<FilePiece> done) {
  parts->ReadPiece(name, offset, length, std::move(done));
}

bool Client::IsAnswerOwed() const { return !parts->callbacks.IsEmpty() || parts->IsServiceOwing(); }

void Client::Sync() {
  parts->uplink.Pump(0ms);
  if (parts->uplink.GetState() == Uplink::State::Offline) parts->uplink.Restart();
  // A reply comes behind the patches of every earlier commit.
  FetchServerTime({});
  parts->Settle();
  parts->database->Save();
}

int Client::ListenerCount() const { return parts->database->ListenerCount(); }

void Client::SetLinkFault(LinkFault fault) { parts->uplink.SetFault(fault); }

void Client::SetServerTime(int64_t unixMillis, Callback<> done) {
  parts->Ask(Op::SetTime, Value::Of({{"time", unixMillis}}), std::move(done),
             [](const Value&) { return std::monostate(); });
}

std::shared_ptr<Service> Client::EmbeddedService() const { return parts->service; }

}  // namespace zembrel::realtime
