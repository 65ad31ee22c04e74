/*
 * Keeps running coroutines under names, so that a name can be stopped, replaced or refused while
 * its task runs. The named starts settle what happens to a name already in use, then meet in
 * `Run`, which records a cancellation source with a start number and hands the job to `Runner`.
 * `Runner` awaits the job and gives the name back. Entries leave the map before their source is
 * cancelled, because cancelling may resume code that uses the map again.
 */
#include "frame/my_async.h"

#include <vector>

#include "engine/async/wait.h"
#include "frame/activing.h"
#include "frame/global_ids.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {
namespace {

// `times` is tested between the job and the wait, so no wait follows the last run: `times` 3 gives
// three runs and two intervals. An interval begins when the job has ended, so a slow job pushes
// later runs back.
Task<> RepeatOnSchedule(float delay, float interval, MyAsync::Job job, int times, bool ignoreTimeScale,
                        CancellationSource source) {
  if (delay > 0) co_await MyAsync::Delay(delay, source.Token(), ignoreTimeScale);
  for (int count = 1;; ++count) {
    co_await job(source);
    if (times >= 1 && count >= times) co_return;
    co_await MyAsync::Delay(interval, source.Token(), ignoreTimeScale);
  }
}

}  // namespace

void MyAsync::Init() {
  if (const Ref<Activing> clock = Activing::Its()) clock->AddQuitAction("MyAsync", [] { MyAsync::Its().StopAll(); });
}

Task<> MyAsync::Delay(float second, CancellationToken cts, bool ignoreTimeScale) {
  return ui::FixedStepDelay(second, std::move(cts), ignoreTimeScale);
}

Task<> MyAsync::Run(const std::string& name, Job job, Ref<Object> bind) {
  const CancellationSource source;
  const std::uint64_t serial = ++starts;
  // An entry still under the name is overwritten, not cancelled. If the old task was start 4 and
  // the map now holds 5, its `Release` leaves the entry alone.
  ctsDict.insert_or_assign(name, Named{source, serial});
  return Runner(name, serial, std::move(job), source, std::move(bind));
}

// Static, with its arguments by value, since it may outlast both the caller and the service; hence
// the service is looked up again after the wait.
Task<> MyAsync::Runner(std::string name, std::uint64_t serial, Job job, CancellationSource source, Ref<Object> bind) {
  Subscription ownerWatch;
  if (bind) {
    ownerWatch = bind->DestroyToken().Register([name, serial] {
      if (MyAsync* self = FindShared<MyAsync>()) self->Release(name, serial);
    });
  }
  try {
    co_await job(source);
  } catch (...) {
    if (MyAsync* self = FindShared<MyAsync>()) self->Release(name, serial);
    throw;
  }
  if (MyAsync* self = FindShared<MyAsync>()) self->Release(name, serial);
}

void MyAsync::Release(const std::string& name, std::uint64_t serial) {
  const auto found = ctsDict.find(name);
  if (found == ctsDict.end() || found->second.serial != serial) return;
  const CancellationSource source = found->second.source;
  ctsDict.erase(found);
  // Reached after a normal end too, so work that still holds the token is cancelled along with its
  // task.
  source.Cancel();
}

Task<> MyAsync::StartNew(Job job, std::string& key) {
  key = std::to_string(GetGlobalId("async"));
  return Run(key, std::move(job));
}

Task<> MyAsync::StartUnstoppable(const PlainJob& job) { return job(); }

Task<> MyAsync::StartDebouncing(const std::string& name, Job job, Ref<Object> bindTo) {
  Stop(name);
  return Run(name, std::move(job), std::move(bindTo));
}

Task<> MyAsync::StartThrottling(const std::string& name, Job job) {
  if (IsRunning(name)) return NextFrame();
  return Run(name, std::move(job));
}

Task<> MyAsync::StartRepeatable(const std::string& name, Job job) {
  return Run(name + "." + std::to_string(GetGlobalId("async-repeatable")), std::move(job));
}

Task<> MyAsync::StartSchedule(const std::string& name, float delay, float interval, Job job, int times,
                              bool ignoreTimeScale) {
  Stop(name);
  Job scheduled = [delay, interval, job = std::move(job), times, ignoreTimeScale](CancellationSource source) {
    return RepeatOnSchedule(delay, interval, job, times, ignoreTimeScale, std::move(source));
  };
  return Run(name, std::move(scheduled));
}

Task<> MyAsync::StartSchedule(const std::string& name, float delay, float interval, std::function<void()> action,
                              int times, bool ignoreTimeScale) {
  Job job = [action = std::move(action)](const CancellationSource&) {
    action();
    return Task<>();
  };
  return StartSchedule(name, delay, interval, std::move(job), times, ignoreTimeScale);
}

// An empty name counts as free, so throttling under it refuses nothing.
bool MyAsync::IsRunning(std::string_view name) const { return !name.empty() && ctsDict.contains(name); }

void MyAsync::Stop(std::string_view name) {
  const auto found = ctsDict.find(name);
  if (name.empty() || found == ctsDict.end()) return;
  // Forgotten before it is cancelled, since cancelling resumes the task at once.
  const CancellationSource source = found->second.source;
  ctsDict.erase(found);
  source.Cancel();
}

void MyAsync::StopSome(const std::function<bool(const std::string&)>& willStop) {
  if (!willStop) return;
  // Names are gathered first, since `Stop` erases from the map being walked.
  std::vector<std::string> chosen;
  for (const auto& [name, named] : ctsDict) {
    if (willStop(name)) chosen.push_back(name);
  }
  for (const std::string& name : chosen) Stop(name);
}

void MyAsync::StopRepeatable(std::string_view name) {
  // With the dot, "shot" matches "shot.7" but not "shots.1".
  const std::string prefix = std::string(name) + ".";
  StopSome([&prefix](const std::string& key) { return key.starts_with(prefix); });
}

void MyAsync::StopAll() {
  // The map is emptied first, so a task started during the cancelling lands in the new map and is
  // not stopped here.
  for (const auto& [name, named] : std::exchange(ctsDict, {})) named.source.Cancel();
}

}  // namespace zembrel::frame
