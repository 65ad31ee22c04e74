// Feeds arbitrary rows of the client's own store on the player's disk, the cache of what the service last said and the
// writes not yet sent, to what reads them as the game starts. The input is a JSON object of rows by key. A fault is an
// exception out of the cache or the queue of writes, which would keep the game from starting, and what they then save
// not loading again.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "realtime/client/cache.h"
#include "realtime/client/local_state.h"
#include "realtime/client/write_queue.h"

namespace {

namespace fs = std::filesystem;
using namespace zembrel::realtime;

// The player whose writes the seeds hold.
constexpr const char* kUid = "rx9ws2x3tagyd2qy";

LocalState& State() {
  static const fs::path folder = fs::temp_directory_path() / ("client-state-fuzzer-" + std::to_string(getpid()));
  static const struct Cleanup {
    ~Cleanup() { fs::remove_all(folder); }
  } cleanup;
  static LocalState state(folder);
  return state;
}

// As the client does at start: the cache, and the queue of the signed-in player, whose writes the cache then takes in
// as they are acknowledged.
void Start(LocalState& state) {
  LocalState::Batch unsaved;
  Cache cache(state, unsaved, {Path("users") / kUid});
  WriteQueue queue(state, unsaved);
  queue.SwitchTo(kUid);
  for (const WriteQueue::Write& write : queue.Writes()) {
    cache.Apply(write.changes, write.time);
    std::ignore = cache.Find(write.changes.empty() ? Path() : write.changes.front().path);
  }
  std::ignore = cache.Find(Path("users") / kUid);
  state.Save(unsaved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  Value rows;
  try {
    rows = Value::FromJson({bytes, size});
  } catch (const Error&) {
    return 0;
  }
  LocalState& state = State();
  LocalState::Batch batch;
  for (const auto& [key, value] : state.Load("")) batch[key] = nullptr;
  for (const auto& [key, value] : rows.Children()) batch[key] = value;
  try {
    state.Save(batch);
  } catch (const Error&) {
    // Rows that the store itself refuses cannot lie on the disk either.
    return 0;
  }
  Start(state);
  Start(state);
  return 0;
}
