/*
 * Opens the store, stamps and seeds it, then puts the work on it through one commit loop. Frames
 * from clients become jobs by way of Requests and are answered later, while the operator's calls
 * post a job and wait for its result. The callers' threads share the map of connections, which a
 * mutex guards; the tree, the subscriptions and the outbox are reached from inside jobs.
 */
#include "realtime/service/service.h"

#include <sodium.h>

#include <chrono>
#include <future>
#include <unordered_map>

#include "realtime/model/log.h"
#include "realtime/service/client_address.h"
#include "realtime/service/demo.h"
#include "realtime/service/requests.h"
#include "realtime/service/seeds.h"

namespace zembrel::realtime {
namespace {

// The stamp, the indexes and the seeds share one write transaction, so another server opening the
// same store finds all of them or none.
std::unique_ptr<Store> OpenAndSeed(const std::string& address, bool isShared, bool lengthensJournal) {
  auto store = OpenStore(address);
  Transaction transaction(*store, Store::Access::Write);
  // The scan must come before the stamp is put, whose own row would make a new store look old. An
  // old store is stamped 0, a new one with the current Unix milliseconds.
  if (!store->Get(kBornKey)) {
    // A store that holds rows already was begun before the stamp was kept.
    const bool isNew = store->Scan("", "\xff", 1, Store::Direction::Ascending).empty();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    store->Put(kBornKey,
               std::to_string(isNew ? std::chrono::duration_cast<std::chrono::milliseconds>(now).count() : 0));
  }
  Tree tree(*store, BoardIndexes());
  tree.UpdateIndexes(kBoardIndexesVersion);
  const Changes seeded = Draft(tree, SIZE_MAX, MakeChanges(Path(), MissingSeeds(tree))).Store();
  // The servers already running hear of the seeds, and know that the tree has changed.
  if (isShared && !seeded.empty()) ChangeLog(*store).Append(seeded);
  transaction.Commit();
  if (lengthensJournal) store->LengthenJournal();
  return store;
}

}  // namespace

class Service::Worker {
 public:
  using Job = CommitLoop::Job;

  explicit Worker(const ServiceOptions& options)
      : loop(OpenAndSeed(options.store, options.sharedStore, options.lengthensJournal), options.sharedStore),
        requests(loop, options) {}
  // The last jobs still use `requests`.
  ~Worker() { loop.Stop(); }

  // With `untilHeard`, until the listeners have heard of the job's changes too.
  Value RunAndWait(Job job, bool untilHeard = false) {
    // Shared with the callback, so that the promise outlives set_value even when the waiting
    // thread has already returned.
    const auto outcome = std::make_shared<std::promise<Result<Value>>>();
    (untilHeard ? job.heard : job.done) = [outcome](const Result<Value>& result) { outcome->set_value(result); };
    auto future = outcome->get_future();
    loop.Post(std::move(job));
    // A failed job's error is thrown here, on the caller's thread, where Commit can catch it.
    return future.get().Get();
  }

  // Stores the changes that `make` returns, with the operator's rights. On a full disk it spends the store's reserve,
  // so that the operator can always remove data.
  void Commit(const std::function<Changes()>& make) {
    // May run twice, so `make` must give its changes again on a second call. It is called inside
    // the job, and so sees the tree as it is when the change is applied.
    const auto commit = [&] {
      return RunAndWait({.change =
                             [&, now = requests.Now()] {
                               Draft draft(loop.GetTree(), SIZE_MAX, make(), now);
                               loop.Apply(draft);
                               return Value();
                             }},
                        true);
    };
    try {
      commit();
    } catch (const Error& error) {
      // Any other error, or a reserve that is already spent, passes the first failure on. The
      // second attempt below is the last.
      if (error.what() != std::string_view(kFullDiskMessage) || !ReleaseReserve()) throw;
      Warn(
          "The disk is full: this change used the space kept aside for it. Free space on the disk, then restart the "
          "server to keep it aside again");
      commit();
    }
  }

  // The local is captured by reference, which holds because RunAndWait returns only once the job
  // is done.
  bool ReleaseReserve() {
    bool released = false;
    RunAndWait({.answer = [&](const Result<Value>&) { released = loop.GetStore().ReleaseReserve(); }});
    return released;
  }

  // `requests` is built from `loop`, so `loop` must stay declared before it: members are built in
  // this order and destroyed in reverse.
  CommitLoop loop;
  Requests requests;
  // Guards `connections` and `lastId`.
  std::mutex mutex;
  std::unordered_map<ConnectionId, std::shared_ptr<Connection>> connections;
  ConnectionId lastId = 0;
};

Service::Service(ServiceOptions options) {
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw Error(ErrorCode::Storage, "The system gives no secure random numbers");
  worker = std::make_unique<Worker>(options);
}

// Defined here because unique_ptr needs the whole of Worker to destroy it, and the header only
// declares it.
Service::~Service() = default;

Service::ConnectionId Service::Connect(std::shared_ptr<Peer> peer) {
  const auto connection = std::make_shared<Connection>();
  connection->address = AddressOfClient(peer->Address());
  connection->downloader = worker->requests.GetDownloads().NewConnection();
  // Moved only after its address has been read above.
  connection->peer = std::move(peer);
  worker->loop.Track(connection);
  const std::lock_guard lock(worker->mutex);
  // Ids start at 1 and are not reused, so a late call with an old id cannot reach a newer
  // connection.
  worker->connections[++worker->lastId] = connection;
  return worker->lastId;
}

void Service::Receive(ConnectionId id, std::string frame, std::function<void()> handled, bool mayWait) {
  std::unique_lock lock(worker->mutex);
  const auto found = worker->connections.find(id);
  if (found == worker->connections.end()) return;
  // This copy keeps the connection alive if Disconnect takes it out of the map once the lock is
  // released.
  const auto connection = found->second;
  lock.unlock();

  std::optional<Worker::Job> job = worker->requests.JobFor(connection, frame, handled);
  // Without a job nothing is posted, and `handled`, which JobFor was also given, is left to it.
  if (!job) return;
  if (handled) job->done = [handled = std::move(handled)](const Result<Value>&) { handled(); };
  if (mayWait) return worker->loop.PostOrRun(std::move(*job));
  worker->loop.Post(std::move(*job));
}

void Service::Disconnect(ConnectionId id) {
  const std::lock_guard lock(worker->mutex);
  // Taking the entry out under the lock makes a second Disconnect for the same id do nothing.
  auto entry = worker->connections.extract(id);
  if (entry.empty()) return;
  worker->requests.GetDownloads().Forget(entry.mapped()->downloader);
  // The outbox is closed in a job, on the loop's side, and the job holds the connection until
  // then. The downloader is forgotten first, since this statement moves the connection out of the
  // entry.
  worker->loop.Post({.answer = [&loop = worker->loop, connection = std::move(entry.mapped())](const Result<Value>&) {
    loop.GetOutbox().Close(*connection);
  }});
}

void Service::SetTime(int64_t unixMillis) { worker->requests.SetTime(unixMillis); }

Value Service::Get(const Query& query) {
  Value value;
  worker->RunAndWait({.answer = [&](const Result<Value>&) { value = worker->loop.GetTree().Read(query); }});
  return value;
}

void Service::Set(std::string_view path, Value value) {
  // `value` is copied rather than moved, as Commit may ask for the change a second time.
  worker->Commit([&] { return MakeChange(Path(path), value); });
}

void Service::Commit(const Update& update) {
  worker->Commit([&] { return MakeChanges(Path(), update); });
}

void Service::SeedDemo() {
  // The time is taken once, so a second attempt dates the data alike, but what is missing is
  // worked out inside the job, against the current tree.
  worker->Commit([this, now = worker->requests.Now()] {
    return MakeChanges(Path(), MissingDemoData(worker->loop.GetTree(), now));
  });
}

int Service::ListenerCount() {
  int count = 0;
  worker->RunAndWait({.answer = [&](const Result<Value>&) { count = worker->loop.GetSubscriptions().Count(); }});
  return count;
}

void Service::PauseFanOut(bool paused) {
  worker->RunAndWait({.answer = [&](const Result<Value>&) { worker->loop.SetFanOutPaused(paused); }});
}

Downloads& Service::GetDownloads() { return worker->requests.GetDownloads(); }

void Service::BackUp(const std::filesystem::path& to) {
  std::promise<std::optional<StoreError>> outcome;
  worker->loop.Post({.done = [&](const Result<Value>&) {
    try {
      worker->loop.GetStore().BackUp(to);
      outcome.set_value(std::nullopt);
    } catch (const StoreError& error) {
      // Carried back as a value, so that the failure is thrown on the caller's thread and not in
      // the loop.
      outcome.set_value(error);
    }
  }});
  if (const auto failure = outcome.get_future().get()) throw *failure;
}

void Service::SetDeveloper(const std::string& uid, bool granted) {
  // This writes through Accounts and not through a Draft of the tree, so it waits for the commit
  // but not for listeners.
  worker->RunAndWait({.change = [&] {
    Accounts(worker->loop.GetStore()).SetDeveloper(uid, granted);
    return Value();
  }});
}

}  // namespace zembrel::realtime
