#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

namespace zembrel::realtime {

inline constexpr const char* kDownloadsBusyMessage =
    "Too many downloads from this address at once; try again in a moment";

// Reads the pieces of content files that clients download, on a thread of its own, so that no download waits on or
// delays the commits and the other requests. Addresses take turns, a piece each, and within an address the
// connections that download from it. A piece is out from when its task begins until the last copy of its receipt is
// gone, which its sender lets go once the piece has left; while a connection or an address has as many pieces out as
// it may, its next pieces wait, so a client that stops reading holds a few pieces and no more.
class Downloads {
 public:
  // Pieces out at once.
  static constexpr size_t kMaxPiecesOutPerConnection = 2;
  static constexpr size_t kMaxPiecesOutPerAddress = 16;
  // Pieces asked for and waiting for their turn; a further one is refused.
  static constexpr size_t kMaxWaitingPerAddress = 256;

  using Receipt = std::shared_ptr<void>;
  // Reads a piece and hands it, with the receipt, to whatever sends it. May be dropped unrun when its connection
  // ends or the service stops.
  using Task = std::function<void(Receipt)>;

  Downloads();
  // Drops the tasks that wait; receipts may outlive it.
  ~Downloads();

  // A name for one connection that downloads.
  uint64_t NewConnection();
  // From any thread. False, and nothing is queued, while the address has kMaxWaitingPerAddress pieces waiting.
  bool Submit(const std::string& address, uint64_t connection, Task task);
  // Drops the connection's waiting tasks. Its pieces out stay out until their receipts go.
  void Forget(uint64_t connection);
  // For tests: while paused, tasks wait, and RunNext runs the next that may go, if there is one, on the caller's
  // thread.
  void SetPaused(bool paused);
  bool RunNext();
  // For tests: the pieces asked for that wait for their turn, from every address.
  size_t Waiting() const;

 private:
  struct Asker {
    std::deque<Task> waiting;
    size_t out = 0;
  };
  struct Address {
    std::map<uint64_t, Asker> askers;
    // The askers in the order of their turns.
    std::deque<uint64_t> turns;
    size_t waiting = 0;
    size_t out = 0;
  };
  // Shared with the receipts, which may come back after the end.
  struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::unordered_map<std::string, Address> addresses;
    std::unordered_map<uint64_t, std::string> addressOf;
    // The addresses in the order of their turns.
    std::deque<std::string> turns;
    uint64_t lastConnection = 0;
    bool isPaused = false;
    bool isStopping = false;

    // The next task whose turn it is and that may go, with its receipt.
    std::optional<std::pair<Task, Receipt>> TakeNext(const std::shared_ptr<Queue>& self);
    void GiveBack(const std::string& address, uint64_t connection);
    void DropIfIdle(const std::string& address, uint64_t connection);
  };

  void Run();
  static void RunTask(std::pair<Task, Receipt> next);

  std::shared_ptr<Queue> queue = std::make_shared<Queue>();
  std::thread thread;
};

}  // namespace zembrel::realtime
