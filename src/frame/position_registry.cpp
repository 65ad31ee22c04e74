/*
 * Records where objects stand, by group, and searches those records for a target on background
 * threads. The global pool holds all that the two sides exchange: declaring fills the group names
 * and tables, and a search reads them with its own parameters, then stores its answer under keys
 * made from the job's id. A caller stores the parameters in `readyData`, which runs before the
 * thread starts, and reads the result once the done flag is there. `SearchJobs` owns the threads
 * and joins them.
 */
#include "frame/position_registry.h"

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/object.h"
#include "frame/global.h"

namespace zembrel::frame {

namespace {

using GroupNames = std::vector<std::string>;
using Table = std::vector<std::pair<std::string, std::shared_ptr<SinglePosInfo>>>;

// Widens the range for sums of |dx| and |dy|, which exceed the straight distance on a diagonal: a
// distance of 5 admits sums below 7, so an offset of (3, 3) counts.
constexpr float kSimpleReach = 1.4f;

// The search threads of this run, which it waits for before the pool they write to goes.
struct SearchJobs {
  struct Job {
    std::thread thread;
    // Shared with the thread, because the `Job` itself moves when the vector grows or is thinned
    // out.
    std::shared_ptr<std::atomic<bool>> finished;
  };

  // Fetching the pool here makes sure it exists before any thread does, and gives the threads a
  // reference so that they need not look the service up.
  SearchJobs() : pool(Global::Its()) {}
  ~SearchJobs() { Join(); }
  void Join() {
    for (Job& job : jobs) job.thread.join();
    jobs.clear();
  }
  // A thread holds its stack until it is joined, so those that have answered are joined before the next starts: a game
  // that searches every frame would otherwise run out of them.
  void JoinFinished() {
    for (Job& job : jobs) {
      // Only threads that have set their flag are joined, so this does not wait for a search still
      // under way. A joined thread is no longer joinable, which is how the erase below picks it
      // out.
      if (job.finished->load(std::memory_order_acquire)) job.thread.join();
    }
    std::erase_if(jobs, [](const Job& job) { return !job.thread.joinable(); });
  }
  Global& pool;
  std::int64_t jobId = 0;
  std::vector<Job> jobs;
};

std::string Key(const std::string& id, const char* what) { return "job" + id + what; }

// The pool holds a shared pointer, so changes made through the returned one are seen by later
// readers without storing it again.
template <class T>
std::shared_ptr<T> FromPoolOrMake(const std::string& key) {
  auto stored = Global::Its().FromPool<std::shared_ptr<T>>(key);
  if (!stored) {
    stored = std::make_shared<T>();
    Global::Its().ToPool(key, stored);
  }
  return stored;
}

}  // namespace

std::shared_ptr<SinglePosInfo> DeclareSinglePosInfo(const std::string& id, const std::string& group,
                                                    const Ref<Object>& single) {
  const auto names = FromPoolOrMake<GroupNames>("groupNames");
  if (std::find(names->begin(), names->end(), group) == names->end()) names->push_back(group);
  const auto table = FromPoolOrMake<Table>(group + "posInfos");
  const Vec3 position = single->WorldPosition();
  // A known id gets its new position in the existing record, so pointers handed out earlier stay
  // current and the table gains no duplicate.
  for (auto& [declared, info] : *table) {
    if (declared != id) continue;
    info->posX = position.x;
    info->posY = position.y;
    return info;
  }
  auto info = std::make_shared<SinglePosInfo>(SinglePosInfo{position.x, position.y, single});
  table->emplace_back(id, info);
  return info;
}

void RemoveSinglePosInfo(const std::string& id, const std::string& group) {
  if (const auto table = Global::Its().FromPool<std::shared_ptr<Table>>(group + "posInfos")) {
    // The table stays in the pool even when it becomes empty, since a search throws when a listed
    // group has none.
    std::erase_if(*table, [&](const auto& entry) { return entry.first == id; });
  }
}

int GetTotalForSinglePosInfo() {
  const auto names = Global::Its().FromPool<std::shared_ptr<GroupNames>>("groupNames");
  // Throws only before the first declaration; once all positions have been removed again, the
  // total is 0.
  if (!names) throw InvalidOperation("No position has been declared yet");
  int total = 0;
  for (const std::string& group : *names) {
    if (const auto table = Global::Its().FromPool<std::shared_ptr<Table>>(group + "posInfos")) {
      total += static_cast<int>(table->size());
    }
  }
  return total;
}

// The comparisons are strict, so a target level with `selfPos` is in view neither "Up" nor "Down".
// A `face` other than the four words sees everything.
bool InView(const SinglePosInfo& target, Vec2 selfPos, const std::string& face) {
  if (face == "Up") return target.posY - selfPos.y > 0;
  if (face == "Down") return target.posY - selfPos.y < 0;
  if (face == "Right") return target.posX - selfPos.x > 0;
  if (face == "Left") return target.posX - selfPos.x < 0;
  return true;
}

static void SearchIn(Global& global, const std::string& id);

void Job_SearchTarget(const std::string& id) { SearchIn(Global::Its(), id); }

static void SearchIn(Global& global, const std::string& id) {
  const auto params = global.FromPool<std::shared_ptr<SearchTargetParams>>(Key(id, "params"));
  const auto names = global.FromPool<std::shared_ptr<GroupNames>>("groupNames");
  if (!params || !names) throw InvalidOperation("The search job " + id + " has no parameters or no positions");
  const SearchTargetParams& p = *params;
  // Squared distances are compared to spare a root: a distance of 5 gives a limit of 25, or 7 in
  // simple mode. As `best` starts from it, the closest target must also be within range.
  const float limit = p.useSimpleMode ? p.distance * kSimpleReach : p.distance * p.distance;
  float best = limit;
  Ref<Object> found;
  for (const std::string& group : *names) {
    if (group == p.selfGroup) continue;
    const auto table = global.FromPool<std::shared_ptr<Table>>(group + "posInfos");
    if (!table) throw InvalidOperation("The positions of the group " + group + " have gone from the pool");
    bool done = false;
    for (const auto& [_, info] : *table) {
      if (p.findInView && !InView(*info, p.selfPos, p.face)) continue;
      const float dx = info->posX - p.selfPos.x;
      const float dy = info->posY - p.selfPos.y;
      if (p.findClosest) {
        const float measure = p.useSimpleMode ? std::abs(dx) + std::abs(dy) : dx * dx + dy * dy;
        if (measure < best) {
          found = info->single;
          best = measure;
        }
      } else if (p.useSimpleMode ? std::abs(dx) < p.distance && std::abs(dy) < p.distance : dx * dx + dy * dy < limit) {
        // Without `findClosest` the first match wins, in the order of declared groups and then of
        // their entries. Simple mode tests a square here, with |dx| and |dy| each below the
        // distance, and does not use the widened limit.
        found = info->single;
        done = true;
        break;
      }
    }
    if (done) break;
  }
  // The result is stored before the done flag, so whoever sees the flag finds the answer. `found`
  // is stored even when empty, which means that nothing was in range.
  global.ToPool(Key(id, "result"), found);
  global.ToPool(Key(id, "done"), true);
  global.RemoveFromPool(Key(id, "params"));
}

void WaitForTargetSearches() {
  // Uses `FindShared`, so waiting does not create the job list when no search was ever started.
  if (SearchJobs* jobs = FindShared<SearchJobs>()) jobs->Join();
}

void StartAsyncJob(const std::function<void(const std::string& id)>& readyData, const std::string& jobType) {
  SearchJobs& jobs = Shared<SearchJobs>();
  const std::string id = std::to_string(++jobs.jobId);
  // Runs for every job type, and the id is used up even when no thread follows.
  readyData(id);
  if (jobType != "SearchTarget") return;
  jobs.JoinFinished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([&pool = jobs.pool, id, finished] {
    // An exception that left the thread's function would end the program, so it is logged here.
    // The flag is set after either outcome, so that a failed search is joined as well.
    try {
      SearchIn(pool, id);
    } catch (const std::exception& error) {
      LogError("The target search {} failed: {}", id, error.what());
    }
    finished->store(true, std::memory_order_release);
  });
  jobs.jobs.push_back({std::move(thread), std::move(finished)});
}

}  // namespace zembrel::frame
