/*
 * Runs queued tasks one at a time on a low-priority thread, picking them by two nested rotations:
 * over the addresses, then over the connections of the chosen one. Submit queues a task, TakeNext
 * removes it and counts it as out, and the end of its receipt calls GiveBack, which frees the
 * place and wakes the thread. This state sits in a Queue behind one mutex, shared with the
 * receipts so that it can outlive Downloads. Tasks run with that mutex released.
 */
#include "realtime/service/downloads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "realtime/model/log.h"

namespace zembrel::realtime {
namespace {

constexpr int kNiceness = 10;

}  // namespace

// The class declares the thread after the queue, so the queue exists before Run first touches it.
Downloads::Downloads() : thread([this] { Run(); }) {}

Downloads::~Downloads() {
  {
    const std::lock_guard lock(queue->mutex);
    queue->isStopping = true;
    queue->changed.notify_all();
  }
  // The lock must be gone by now, since Run needs the mutex to see isStopping, and a task still
  // running may let go of its receipt, which locks it too.
  thread.join();
  // Dropped once the lock is let go, since a task may hold the last hold of what it would have sent to.
  std::vector<std::deque<Task>> dropped;
  const std::lock_guard lock(queue->mutex);
  // The entries stay, because GiveBack looks them up for the receipts still out.
  for (auto& [name, address] : queue->addresses) {
    for (auto& [id, asker] : address.askers) dropped.push_back(std::exchange(asker.waiting, {}));
    address.waiting = 0;
  }
}

uint64_t Downloads::NewConnection() {
  const std::lock_guard lock(queue->mutex);
  return ++queue->lastConnection;
}

bool Downloads::Submit(const std::string& name, uint64_t connection, Task task) {
  const std::lock_guard lock(queue->mutex);
  Address& address = queue->addresses[name];
  if (address.waiting >= kMaxWaitingPerAddress) return false;
  // An address stands in turns once, for as long as it has askers; TakeNext relies on finding
  // every name there in the map.
  if (address.askers.empty()) queue->turns.push_back(name);
  const auto [asker, isNew] = address.askers.try_emplace(connection);
  if (isNew) {
    address.turns.push_back(connection);
    queue->addressOf[connection] = name;
  }
  asker->second.waiting.push_back(std::move(task));
  ++address.waiting;
  queue->changed.notify_all();
  return true;
}

void Downloads::Forget(uint64_t connection) {
  // Declared before the lock, so the tasks are destroyed after it is released; one that held a
  // receipt would otherwise lock the mutex again in GiveBack.
  std::deque<Task> dropped;
  const std::lock_guard lock(queue->mutex);
  const auto named = queue->addressOf.find(connection);
  if (named == queue->addressOf.end()) return;
  // A copy, since DropIfIdle erases the addressOf entry and still uses the name afterwards.
  const std::string name = named->second;
  Address& address = queue->addresses.at(name);
  Asker& asker = address.askers.at(connection);
  address.waiting -= asker.waiting.size();
  dropped = std::exchange(asker.waiting, {});
  queue->DropIfIdle(name, connection);
}

void Downloads::SetPaused(bool paused) {
  const std::lock_guard lock(queue->mutex);
  queue->isPaused = paused;
  queue->changed.notify_all();
}

void Downloads::Run() {
  // Below the commits and the connections' threads, which an honest player waits for.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNiceness);
  // A piece sent straight from a file to a reader who has gone fails with EPIPE, rather than ending the process.
  sigset_t broken;
  sigemptyset(&broken);
  sigaddset(&broken, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &broken, nullptr);
  while (true) {
    std::unique_lock lock(queue->mutex);
    std::optional<std::pair<Task, Receipt>> next;
    // The condition itself takes the task out of the queue, so a true result must end the wait.
    // Testing isStopping first means that none is taken at the end.
    queue->changed.wait(
        lock, [&] { return queue->isStopping || (!queue->isPaused && (next = queue->TakeNext(queue)).has_value()); });
    if (queue->isStopping) return;
    lock.unlock();
    RunTask(std::move(*next));
  }
}

bool Downloads::RunNext() {
  std::unique_lock lock(queue->mutex);
  auto next = queue->TakeNext(queue);
  lock.unlock();
  if (next) RunTask(std::move(*next));
  // Moving the pair out leaves the optional engaged, so this still tells whether a task ran.
  return next.has_value();
}

size_t Downloads::Waiting() const {
  const std::lock_guard lock(queue->mutex);
  size_t waiting = 0;
  for (const auto& [name, address] : queue->addresses) waiting += address.waiting;
  return waiting;
}

void Downloads::RunTask(std::pair<Task, Receipt> next) {
  try {
    // The receipt is moved in and no copy is kept here, so a task that throws before passing it on
    // gives its place back.
    next.first(std::move(next.second));
  } catch (const std::exception& error) {
    Warn("A download failed: {}", error.what());
  }
}

std::optional<std::pair<Downloads::Task, Downloads::Receipt>> Downloads::Queue::TakeNext(
    const std::shared_ptr<Queue>& self) {
  // Returns its place once every copy has gone, on whichever thread lets go of the last.
  struct Place {
    std::shared_ptr<Queue> queue;
    std::string address;
    uint64_t connection;
    // The members go only after this body, so the mutex outlives the lock in GiveBack even if this
    // was the queue's last holder.
    ~Place() { queue->GiveBack(address, connection); }
  };
  // Needs the mutex held. Each name goes to the back as it is looked at, whether served or not:
  // with turns A, B, C and A at its limit, B is served and the order becomes C, A, B.
  for (size_t tried = 0; tried < turns.size(); ++tried) {
    const std::string name = turns.front();
    turns.pop_front();
    turns.push_back(name);
    Address& address = addresses.at(name);
    if (address.out >= kMaxPiecesOutPerAddress || address.waiting == 0) continue;
    for (size_t asked = 0; asked < address.turns.size(); ++asked) {
      const uint64_t id = address.turns.front();
      address.turns.pop_front();
      address.turns.push_back(id);
      Asker& asker = address.askers.at(id);
      if (asker.out >= kMaxPiecesOutPerConnection || asker.waiting.empty()) continue;
      Task task = std::move(asker.waiting.front());
      asker.waiting.pop_front();
      --address.waiting;
      ++asker.out;
      ++address.out;
      // The Place is built directly in its shared storage; a temporary one would call GiveBack on
      // its destruction and block on the mutex held here.
      return std::pair(std::move(task), std::make_shared<Place>(self, name, id));
    }
  }
  return std::nullopt;
}

void Downloads::Queue::GiveBack(const std::string& name, uint64_t connection) {
  const std::lock_guard lock(mutex);
  Address& address = addresses.at(name);
  --address.askers.at(connection).out;
  --address.out;
  DropIfIdle(name, connection);
  changed.notify_all();
}

void Downloads::Queue::DropIfIdle(const std::string& name, uint64_t connection) {
  Address& address = addresses.at(name);
  const auto asker = address.askers.find(connection);
  // Pieces still out keep the entry after Forget, and the last GiveBack then removes it.
  if (asker->second.out > 0 || !asker->second.waiting.empty()) return;
  address.askers.erase(asker);
  std::erase(address.turns, connection);
  addressOf.erase(connection);
  if (!address.askers.empty()) return;
  addresses.erase(name);
  std::erase(turns, name);
}

}  // namespace zembrel::realtime
