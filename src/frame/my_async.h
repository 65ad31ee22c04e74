#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/async/task.h"
#include "frame/life_cycle.h"

namespace zembrel::frame {

// Tasks started under a name, so that a later call can stop, replace or refuse them by that name. Each named task has a
// cancellation source of its own, handed to its job, which passes it on to its waits and animations.
//
// A name belongs to the task that took it last. However that task ends, it gives the name up only if it is still its
// own, so a job that fails leaves the name free for the next start, and a task that outlives its replacement never
// stops the newer one.
class MyAsync : public Singleton<MyAsync> {
 public:
  using Job = std::function<Task<>(CancellationSource)>;
  using PlainJob = std::function<Task<>()>;

  // Under a fresh number ("1", "2", ...), given back in `key`.
  Task<> StartNew(Job job, std::string& key);
  // No name and no source: it runs to its end.
  static Task<> StartUnstoppable(const PlainJob& job);
  // Stops the task of that name, then runs this one under it. It is also stopped when `bindTo` is destroyed.
  Task<> StartDebouncing(const std::string& name, Job job, Ref<Object> bindTo = {});
  // Runs only when the name is free; otherwise the job is dropped and the answer completes in the next frame.
  Task<> StartThrottling(const std::string& name, Job job);
  // Under the name followed by "." and a fresh number, beside others of that name.
  Task<> StartRepeatable(const std::string& name, Job job);
  // Stops the name, then waits `delay` (when above 0) and runs the job `times` times, `interval` apart; for ever when
  // `times` is 0 or less. Waits are fixed-step delays, as `Delay`.
  Task<> StartSchedule(const std::string& name, float delay, float interval, Job job, int times = -1,
                       bool ignoreTimeScale = false);
  Task<> StartSchedule(const std::string& name, float delay, float interval, std::function<void()> action,
                       int times = -1, bool ignoreTimeScale = false);

  bool IsRunning(std::string_view name) const;
  // Cancels the named task and forgets the name at once.
  void Stop(std::string_view name);
  void StopSome(const std::function<bool(const std::string&)>& willStop);
  // Every name that starts with `name` and ".".
  void StopRepeatable(std::string_view name);
  void StopAll();

  // Waits that many seconds of game time counted in fixed steps (0.02 is one step); with `ignoreTimeScale`, of real
  // time. Cancelling the token fails it with `Cancelled` at once.
  static Task<> Delay(float second, CancellationToken cts = {}, bool ignoreTimeScale = false);

 protected:
  void Init() override;
  void RefreshSingleton() override { StopAll(); }

 private:
  struct Named {
    CancellationSource source;
    std::uint64_t serial;
  };

  Task<> Run(const std::string& name, Job job, Ref<Object> bind = {});
  static Task<> Runner(std::string name, std::uint64_t serial, Job job, CancellationSource source, Ref<Object> bind);
  // Forgets the name if it still belongs to that start.
  void Release(const std::string& name, std::uint64_t serial);

  std::map<std::string, Named, std::less<>> ctsDict;
  std::uint64_t starts = 0;
};

}  // namespace zembrel::frame
