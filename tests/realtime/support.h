#pragma once

#include <gmock/gmock.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>

#include "harness/server_process.h"
#include "os/temp_folder.h"
#include "realtime/client/client.h"
#include "realtime/model/protocol.h"
#include "realtime/service/commit_loop.h"
#include "realtime/service/service.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

inline constexpr int64_t kTestTime = 1'772'442'000'000;  // Monday, 2 March 2026, 09:00 UTC

// JSON with single quotes, which reads better in a test.
Value Json(std::string text);

// What this process has allocated and not yet freed.
int64_t HeapBytes();

// A client whose calls return when the service has answered.
class Player {
 public:
  // Signs in anonymously unless its folder remembers an account.
  explicit Player(ClientOptions options);

  Client* operator->() { return &*client; }
  std::string Uid() { return client->GetAuth().CurrentUser().value().uid; }
  // As a new run of the game would.
  void Restart();

  template <class T>
  Result<T> Await(const std::function<void(Callback<T>)>& start) {
    const auto outcome = std::make_shared<Result<T>>(Error(ErrorCode::Busy, "No answer came"));
    start([outcome](Result<T> result) { *outcome = std::move(result); });
    client->Sync();
    return *outcome;
  }

  Result<Snapshot> TryGet(const DbQuery& query);
  Result<Snapshot> TryGet(std::string_view path) { return TryGet(client->Reference(path)); }
  Value Get(std::string_view path) { return TryGet(path).Get().GetValue(); }
  Result<> Commit(const Update& update);
  Result<> Set(std::string path, Value value) { return Commit({{std::move(path), std::move(value)}}); }

 private:
  ClientOptions options;
  std::optional<Client> client;
};

template <class T>
std::optional<ErrorCode> CodeOf(const Result<T>& result) {
  return result.Ok() ? std::nullopt : std::optional(result.Failure().Code());
}

// A connection to a service as a raw client makes it, from an address of its choice. It keeps the receipts of what it
// is sent, as a transport does until a frame has left.
class TestPeer final : public Peer, public std::enable_shared_from_this<TestPeer> {
 public:
  explicit TestPeer(std::string address) : address(std::move(address)) {}

  void Send(std::string frame) override {
    const std::lock_guard lock(mutex);
    for (Answer& answer : ParseAnswers(frame)) answers.push_back(std::move(answer));
    arrived.notify_all();
  }
  void SendHolding(std::string frame, std::shared_ptr<void> receipt) override {
    Send(std::move(frame));
    const std::lock_guard lock(mutex);
    if (receipt) receipts.push_back(std::move(receipt));
  }
  void Close() override {
    const std::lock_guard lock(mutex);
    isClosed = true;
  }
  std::string Address() const override { return address; }

  // Says hello with an account of its own, as request 1.
  Service::ConnectionId Greet(Service& service);
  // Waits on the service's threads, not on a clock.
  Answer Await(int64_t id) {
    std::unique_lock lock(mutex);
    const auto found = [&] { return std::ranges::find(answers, id, &Answer::id); };
    arrived.wait(lock, [&] { return found() != answers.end(); });
    return *found();
  }
  bool Has(int64_t id) {
    const std::lock_guard lock(mutex);
    return std::ranges::find(answers, id, &Answer::id) != answers.end();
  }
  bool IsClosed() {
    const std::lock_guard lock(mutex);
    return isClosed;
  }
  // So that Await waits for the next answer to an id that was answered before.
  void ForgetAnswers() {
    const std::lock_guard lock(mutex);
    answers.clear();
  }
  // As if its oldest frame had left.
  void LetGoOfOne() {
    const std::lock_guard lock(mutex);
    receipts.erase(receipts.begin());
  }

 private:
  std::string address;
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Answer> answers;
  std::vector<std::shared_ptr<void>> receipts;
  bool isClosed = false;
};

// A connection from `address` that the loop's rounds answer, as the service makes one.
std::pair<std::shared_ptr<TestPeer>, std::shared_ptr<Connection>> Track(CommitLoop& loop, const std::string& address);

// Holds the loop's thread in a job of its own until let go of, so that what is posted meanwhile makes one round.
class HeldLoop {
 public:
  explicit HeldLoop(CommitLoop& loop);
  HeldLoop(const HeldLoop&) = delete;
  ~HeldLoop() { LetGo(); }
  void LetGo();

 private:
  std::promise<void> letGo;
  bool isLetGo = false;
};

// Counts the reads, and the bytes of the values that they bring back.
class CountingStore final : public Store {
 public:
  explicit CountingStore(std::unique_ptr<Store> inner) : inner(std::move(inner)) {}

  std::optional<std::string> Get(std::string_view key) override {
    ++reads;
    auto value = inner->Get(key);
    bytesRead += value ? value->size() : 0;
    return value;
  }
  void Put(std::string_view key, std::string_view value) override { inner->Put(key, value); }
  void Erase(std::string_view key) override { inner->Erase(key); }
  void Write(std::span<const Change> changes) override { inner->Write(changes); }
  std::vector<Row> Scan(std::string_view from, std::string_view to, size_t limit, Direction direction) override {
    ++reads;
    auto rows = inner->Scan(from, to, limit, direction);
    for (const Row& row : rows) bytesRead += row.value.size();
    return rows;
  }
  std::optional<std::string> LastKey(std::string_view from, std::string_view to) override {
    ++reads;
    return inner->LastKey(from, to);
  }
  void TakeTurn() override { inner->TakeTurn(); }
  std::optional<int64_t> ForeignCommits() override { return inner->ForeignCommits(); }

  size_t reads = 0;
  size_t bytesRead = 0;
  // So many of the next writing transactions fail to begin, as when the database cannot be reached.
  int unreachableWrites = 0;
  // So many of the next commits meet another process's writes and are rolled back.
  int conflictingCommits = 0;

 private:
  void Begin(Access access) override {
    if (access != Access::Read && unreachableWrites > 0) {
      --unreachableWrites;
      throw StoreError("The database cannot be reached");
    }
    open.emplace(*inner, access);
  }
  void Commit() override {
    if (conflictingCommits > 0) {
      --conflictingCommits;
      open.reset();
      throw StoreError::Conflict("Another process wrote what this transaction read");
    }
    open->Commit();
    open.reset();
  }
  void Rollback() noexcept override { open.reset(); }

  std::unique_ptr<Store> inner;
  std::optional<Transaction> open;
};

// The stores that the same tests run on.
enum class StoreKind { Sqlite, Postgres };
// The address of an empty store. A throwaway PostgreSQL starts when it is first asked for.
std::string NewStore(StoreKind kind, const os::TempFolder& dir);

// A small filesystem of its own, which a test can fill. Mounting one takes the right to mount.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, int mebibytes);
  ~SmallDisk();
  bool IsMounted() const { return isMounted; }

  // Takes every byte that is left.
  void Fill() const;

 private:
  std::filesystem::path at;
  bool isMounted = false;
};

// A self-signed certificate for `host` and its key, in one PEM file: also what a client must trust.
void WriteCertificate(const std::filesystem::path& file, const std::string& host);

class OnEachStore : public testing::TestWithParam<StoreKind> {
 protected:
  os::TempFolder dir;
  std::string address = NewStore(GetParam(), dir);
};

#define RUN_ON_EACH_STORE(Suite)                                                             \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(StoreKind::Sqlite, StoreKind::Postgres), \
                           [](const auto& info) { return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres"; })

}  // namespace zembrel::realtime
