/*
 * Runs the ordered jobs on a few threads and returns their results by path, reading from the cache
 * folder what an earlier run has left there. Order only notes a job; the work happens in Serve.
 */
#include "oven.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <utility>

namespace zembrel::bake {

namespace {
constexpr unsigned kMaxThreads = 4;
}

// The running program's own digest is part of each cache key, so a rebuilt baker does not pick up
// results of the old one.
Oven::Oven(fs::path cacheFolder)
    : cacheFolder(std::move(cacheFolder)), bakerDigest(Digest(ReadFile("/proc/self/exe"))) {}

void Oven::Order(std::string path, std::string_view recipe, std::function<std::string()> make) {
  dishes.push_back({std::move(path), cacheFolder / Digest(bakerDigest + Digest(recipe)), std::move(make), {}});
}

BakedFiles Oven::Serve() {
  std::vector<Dish> orders = std::exchange(dishes, {});
  std::atomic<size_t> next = 0;
  std::atomic<int> made = 0;
  const auto work = [&] {
    // The shared counter gives each index to one worker.
    for (size_t i = next++; i < orders.size(); i = next++) {
      Dish& dish = orders[i];
      if (fs::exists(dish.cacheFile)) {
        dish.content = ReadFile(dish.cacheFile);
        continue;
      }
      dish.content = dish.make();
      WriteFile(dish.cacheFile, dish.content);
      ++made;
    }
  };
  std::vector<std::future<void>> workers(std::clamp(std::thread::hardware_concurrency(), 1U, kMaxThreads));
  for (auto& worker : workers) worker = std::async(std::launch::async, work);
  // get rethrows a worker's exception.
  for (auto& worker : workers) worker.get();
  madeCount += made;

  BakedFiles files;
  for (Dish& dish : orders) files[dish.path] = std::move(dish.content);
  return files;
}

}  // namespace zembrel::bake
