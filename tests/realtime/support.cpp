/*
 * Supplies the realtime tests with what they run against: stores, clients, raw peers, a commit
 * loop held still, a small disk and a certificate. The first request for a PostgreSQL store starts
 * one server, which later requests share, each with a new database. That start runs initdb to its
 * end, binds the notice socket, launches the server and waits for its datagram, in that order.
 * Client and peer helpers turn callbacks into results that a test reads on the next line.
 */
#include "realtime/support.h"

#include <libpq-fe.h>
#include <malloc.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>

#include "realtime/model/keys.h"

namespace zembrel::realtime {
namespace {

namespace fs = std::filesystem;

std::string PostgresProgram(const std::string& name) {
  std::error_code missing;
  // With an error_code a missing folder yields an empty iteration instead of a throw, so the
  // message below is reached.
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", missing)) {
    if (fs::exists(version.path() / "bin" / name)) return version.path() / "bin" / name;
  }
  throw std::runtime_error("PostgreSQL is not installed; ./test installs it");
}

// Where a server tells that it is ready, as it would tell a service manager: a datagram socket of an abstract name,
// which needs no folder that the server may write.
class ReadyNotice {
 public:
  // The process id and the counter keep names apart, both between test processes running at once
  // and between notices of one process.
  ReadyNotice() : name("zembrel-ready-" + std::to_string(getpid()) + "-" + std::to_string(++made)) {
    socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{.sun_family = AF_UNIX};
    name.copy(address.sun_path + 1, sizeof(address.sun_path) - 2);
    // An abstract name starts with a zero byte and is every byte up to this length, so trailing
    // zeros would count as part of it. "zembrel-ready-41-1" has 18 characters: 2 + 1 + 18 = 21.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (socket < 0 || bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      throw std::system_error(errno, std::generic_category(), "cannot make the socket " + name);
    }
  }
  ~ReadyNotice() { close(socket); }
  ReadyNotice(const ReadyNotice&) = delete;
  ReadyNotice& operator=(const ReadyNotice&) = delete;

  // The server's environment entry that names the socket.
  std::string Entry() const { return "NOTIFY_SOCKET=@" + name; }

  // Waits for "READY=1"; throws naming `server` if it has not come within `patience`.
  void Await(const std::string& server, std::chrono::milliseconds patience) const {
    // Fixed once, so that other datagrams on the way do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd waiting{.fd = socket, .events = POLLIN};
      // The test for zero comes first because poll takes a negative timeout as forever.
      if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
        throw std::runtime_error(
            fmt::format("{} did not say it was ready within {} s", server, patience.count() / 1000));
      }
      char message[4096];
      const ssize_t size = recv(socket, message, sizeof(message), 0);
      if (size > 0 && std::string_view(message, static_cast<size_t>(size)).find("READY=1") != std::string_view::npos) {
        return;
      }
    }
  }

 private:
  static inline int made = 0;
  std::string name;
  int socket = -1;
};

// Reached only through a socket in its own folder.
class Postgres {
 public:
  Postgres() {
    // PostgreSQL's programs refuse to run as root, so under root the folder must belong to the
    // user they run as.
    if (geteuid() == 0 && chown((dir / "").c_str(), os::ChildProcess::kNobody, os::ChildProcess::kNobody) != 0)
      throw std::runtime_error("chown failed");
    os::ChildProcess init(PostgresProgram("initdb"),
                          {"-D", dir / "data", "-U", "zembrel", "-A", "trust", "--no-sync", "--no-locale"},
                          {.unprivileged = true});
    if (init.Wait() != 0) throw std::runtime_error("initdb failed");
    // Bound before the server starts, or its one datagram could be sent to a socket that does not
    // exist yet.
    const ReadyNotice ready;
    // SIGQUIT makes PostgreSQL stop at once, without waiting for open sessions. An empty
    // listen_addresses turns TCP off, and -F skips syncing to disk.
    server.emplace(PostgresProgram("postgres"),
                   std::vector<std::string>{"-D", dir / "data", "-k", dir / "", "-F", "-c", "listen_addresses=", "-c",
                                            "log_min_messages=panic"},
                   os::ChildOptions{.unprivileged = true, .stopSignal = SIGQUIT, .environment = {ready.Entry()}});
    ready.Await("PostgreSQL", std::chrono::minutes(1));
  }

  std::string NewDatabase() {
    const std::string name = "test" + std::to_string(++databases);
    PGconn* connection = PQconnectdb(Address("postgres").c_str());
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return Address(name);
  }

 private:
  // The host is left out before the slash and given as a parameter: libpq takes a value that
  // begins with a slash as the folder of the socket.
  std::string Address(const std::string& database) const {
    return "postgresql://zembrel@/" + database + "?host=" + (dir / "").string();
  }

  // Declared before the server, so destroyed after it: the folder outlasts the process that uses
  // it.
  os::TempFolder dir;
  std::optional<os::ChildProcess> server;
  int databases = 0;
};

}  // namespace

Value Json(std::string text) {
  // Every single quote is replaced, so the text cannot hold an apostrophe: {'a':'b'} becomes
  // {"a":"b"}.
  std::ranges::replace(text, '\'', '"');
  return Value::FromJson(text);
}

Player::Player(ClientOptions settings) : options(std::move(settings)) {
  client.emplace(options);
  if (client->GetAuth().CurrentUser()) return;
  Await<Account>([&](auto done) { client->GetAuth().SignInAnonymously(done); }).Get();
}

void Player::Restart() {
  client.reset();
  // Nobody is signed in here: the new client has just the account that its folder remembers.
  client.emplace(options);
}

Result<Snapshot> Player::TryGet(const DbQuery& query) {
  return Await<Snapshot>([&](auto done) { query.Get(done); });
}

Result<> Player::Commit(const Update& update) {
  return Await<std::monostate>([&](auto done) { client->Root().UpdateChildren(update, done); });
}

int64_t HeapBytes() {
#if __has_feature(address_sanitizer)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped outside the arenas, and uordblks alone would miss them.
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

std::pair<std::shared_ptr<TestPeer>, std::shared_ptr<Connection>> Track(CommitLoop& loop, const std::string& address) {
  auto peer = std::make_shared<TestPeer>(address);
  auto connection = std::make_shared<Connection>();
  connection->peer = peer;
  connection->address = address;
  loop.Track(connection);
  return {peer, connection};
}

// Returns once the loop's thread is inside the posted job, which then blocks on letGo. The promise
// is shared because the job may still be finishing set_value when this constructor returns.
HeldLoop::HeldLoop(CommitLoop& loop) {
  auto entered = std::make_shared<std::promise<void>>();
  std::future<void> isEntered = entered->get_future();
  loop.Post({.answer = [entered, wait = letGo.get_future().share()](const Result<Value>&) {
    entered->set_value();
    wait.wait();
  }});
  isEntered.wait();
}

void HeldLoop::LetGo() {
  // The destructor calls this again after an explicit call, and a second set_value would throw.
  if (!std::exchange(isLetGo, true)) letGo.set_value();
}

// The peer must already be owned by a shared_ptr. Id 1 is used up here: a later Await(1) finds
// this answer unless ForgetAnswers came between.
Service::ConnectionId TestPeer::Greet(Service& service) {
  const Service::ConnectionId id = service.Connect(shared_from_this());
  service.Receive(
      id,
      Encode(Request{.op = Request::Op::Hello,
                     .id = 1,
                     .args = Value::Of(
                         {{"version", kProtocolVersion}, {"writer", "device"}, {"token", RandomId(kTokenLength)}})}));
  EXPECT_FALSE(Await(1).error);
  return id;
}

std::string NewStore(StoreKind kind, const os::TempFolder& dir) {
  if (kind == StoreKind::Sqlite) return dir / "store.db";
  static Postgres postgres;
  return postgres.NewDatabase();
}

SmallDisk::SmallDisk(const std::filesystem::path& at, int mebibytes) : at(at) {
  std::filesystem::create_directories(at);
  const std::string size = fmt::format("size={}m", mebibytes);
  isMounted = mount("tmpfs", at.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // Detaching works even while files on it are open, when a plain unmount would fail as busy.
  if (isMounted) umount2(at.c_str(), MNT_DETACH);
}

// Needs IsMounted: otherwise the blocks go to the disk beneath. Flushing each block makes a full
// disk end the loop instead of leaving bytes in the buffer.
void SmallDisk::Fill() const {
  std::ofstream ballast(at / "ballast", std::ios::binary);
  const std::string block(4096, 'x');
  while (ballast.write(block.data(), block.size()) && ballast.flush()) {
  }
}

void WriteCertificate(const std::filesystem::path& file, const std::string& host) {
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                                EVP_PKEY_free);
  const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  // Valid from a minute ago, for clocks slightly apart, until an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
  X509_set_pubkey(certificate.get(), key.get());
  // Ed25519 takes no separate digest, hence the null.
  X509_sign(certificate.get(), key.get(), nullptr);
  FILE* out = std::fopen(file.c_str(), "w");
  PEM_write_X509(out, certificate.get());
  PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
}

}  // namespace zembrel::realtime
