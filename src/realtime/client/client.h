#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "realtime/client/auth.h"
#include "realtime/client/reference.h"
#include "realtime/client/remote_config.h"
#include "realtime/client/transport.h"
#include "realtime/model/change.h"

namespace zembrel::realtime {

class Service;

struct ClientOptions {
  // Holds the embedded service's store, and for each service the account, the cache and the unsent writes.
  std::filesystem::path dataDir;
  // ws://host:port or wss://host:port. Empty: a service embedded in this process.
  std::string serverUrl;
  // For wss: a file of certificates to trust in place of the system's.
  std::filesystem::path trustedCertificates;
  // Unix milliseconds; the system clock if empty. Called only inside calls to the client. The embedded service
  // keeps this time too.
  std::function<int64_t()> now;
  // For a virtual clock: Poll returns only when a reachable service owes no answer and every callback has run,
  // so the same input always gives the same frames.
  bool lockstep = false;

  // The embedded service: the folder that DownloadFile serves, whether to add the demonstration players and clans
  // (once), and whether every player has the developer's right.
  std::filesystem::path contentDir;
  bool demo = false;
  bool developer = false;
  // In place of an embedded service of its own: one that several clients of this process share.
  std::shared_ptr<Service> service;
  // For tests: the connection to that service, such as one that changes what the service sends.
  Transport transport;
};

// A fault on the way to the service, for the driver and for tests.
enum class LinkFault {
  None,
  // Nothing moves in either direction, and the client believes that it is connected until an answer it waits for
  // is overdue.
  Stall,
  Down,
};

// The game's one connection to the realtime service. Use it from one thread; every callback of it and of its parts
// runs inside Poll. Destroying it drops the callbacks that are still owed and keeps the unsent writes.
class Client {
 public:
  // Throws Error if the URL is malformed or the data folder cannot be used. An unreachable server is no error.
  explicit Client(ClientOptions options);
  ~Client();

  // Call once a frame. An exception from a callback passes through, and the rest is delivered by the next call.
  void Poll();

  DbRef Root();
  // Also takes ".info/connected": true or false, to read and to listen to.
  DbRef Reference(std::string_view path);
  Auth& GetAuth();
  RemoteConfig& GetRemoteConfig();

  bool IsConnected() const;
  // While offline the database is served from the cache and writes wait.
  void GoOffline();
  void GoOnline();
  // Rolls back every write that has no answer yet; each fails with ErrorCode::WriteCanceled, "The write was canceled".
  void PurgeOutstandingWrites();
  // Rolls back only the writes stored as held (HoldWrites), in the same way; the others stay queued.
  void PurgeHeldWrites();
  // Rolls back only the writes that change nothing outside these nodes, in the same way; the others stay queued.
  void PurgeWritesWithin(const std::vector<Path>& nodes);
  // While another device has taken the account: each write made meanwhile is stored marked as held, and whenever the
  // account's unsent writes are next loaded, at a start or at its next sign-in, the marked ones are dropped unsent.
  // Writes made before, or after holding ends, are sent as ever. Any change of the signed-in
  // user ends holding too: a sign-out, or another account's sign-in.
  void HoldWrites(bool hold);
  // The writes made while one of these lives are stored on the disk in one step as the last of them goes, and only
  // then sent, so that a kill keeps all of them or none. The service judges each on its own.
  class WritesTogether {
   public:
    explicit WritesTogether(Client& client);
    WritesTogether(const WritesTogether&) = delete;
    WritesTogether& operator=(const WritesTogether&) = delete;
    ~WritesTogether();

   private:
    Client& client;
  };
  // Whether a write of the signed-in account that the service has yet to answer changes every one of these nodes (the
  // node, one within it or one that holds it), also one that an earlier run left unsent.
  bool AwaitsAnswerFor(const std::vector<Path>& nodes) const;
  // Hears each write that the service refuses while nothing waits for its answer, such as one that an earlier run or
  // an earlier sign-in of the account left unsent, with the error; inside Poll, after the events of its frame. One
  // handler: a later call replaces it.
  void OnUnheardRefusal(std::function<void(const Changes&, const Error&)> hear);

  // These three need no sign-in, and fail with ErrorCode::Offline when the service cannot be reached.
  // The service's clock in Unix milliseconds.
  void FetchServerTime(Callback<int64_t> done);
  // A JSON object with continent, continentCode, country, countryCode, region, regionName, city and currency, as far
  // as they follow from an IANA time zone ("Europe/Berlin") and a locale ("de_DE.UTF-8"). Empty: this machine's.
  void LookUpRegion(std::string timeZone, std::string locale, Callback<std::string> done);
  // The bytes of a file of the content folder, such as "droviq/manifest.json"; ErrorCode::NotFound if there is none.
  using Progress = std::function<void(uint64_t received, uint64_t total)>;
  // What a download may take. A file whose size is not `size` fails at its first piece, before room is made for it.
  // Once `stop` is set the download asks for no further piece, and fails with Offline as soon as the piece that it
  // waits for has come, dropping it. A file whose size is not known beforehand, such as a manifest, is held to `most`
  // bytes, so that a server that claims a file of any size gets no more room than that.
  struct DownloadLimits {
    std::optional<uint64_t> size;
    std::optional<uint64_t> most;
    std::shared_ptr<const std::atomic<bool>> stop;
  };
  void DownloadFile(std::string name, Callback<std::string> done, Progress progress = {}, DownloadLimits limits = {});
  // One piece of such a file from `offset` on, of at most `length` bytes and no more than one answer holds
  // (kContentPieceBytes), with the whole file's size; 0 bytes tell the size alone. ErrorCode::NotFound also for an
  // offset past the end.
  struct FilePiece {
    uint64_t size = 0;
    std::string data;
  };
  void ReadFilePiece(std::string name, uint64_t offset, uint64_t length, Callback<FilePiece> done);

  // For the driver and for tests.
  // Whether a reachable service has yet to answer something, or a callback has yet to run.
  bool IsAnswerOwed() const;
  // Blocks, polling, until all that the service has committed is delivered. Does not wait for an unreachable service.
  void Sync();
  // For leak checks: the attached handlers, and the queries that are kept up to date for them or for their own sake.
  int ListenerCount() const;
  void SetLinkFault(LinkFault fault);
  // Stops a hosted service's clock at this time. Refused unless the server runs with --test-clock.
  void SetServerTime(int64_t unixMillis, Callback<> done = {});
  // Null with a hosted service. Its Get and Set have the operator's rights.
  std::shared_ptr<Service> EmbeddedService() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts;
};

}  // namespace zembrel::realtime
