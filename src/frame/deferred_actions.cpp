#include "frame/deferred_actions.h"

#include <malloc.h>

#include <fmt/format.h>
#include <chrono>
#include <map>

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/scene/component.h"
#include "frame/activing.h"
#include "frame/life_cycle.h"
#include "frame/my_async.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {
namespace {

struct Stopwatch {
  std::optional<std::chrono::steady_clock::time_point> started;
  std::optional<std::chrono::steady_clock::duration> elapsed;
};

// The pending delayed calls, by component and method.
struct PendingInvokes {
  std::map<std::pair<const Component*, std::string>, CancellationSource> byCall;
};

CancellationToken ClockToken() {
  const Ref<Activing> clock = Activing::Its();
  if (!clock) {
    CancellationSource stopped;
    stopped.Cancel();
    return stopped.Token();
  }
  return clock->RunningToken();
}

Task<> AtEndOfFrame(std::function<void()> action, CancellationToken token) {
  co_await EndOfFrame();
  if (!token.IsCancelled()) action();
}

Task<> AfterFixedStep(std::function<void()> action, CancellationToken token) {
  co_await ui::FixedStepDelay(0, token);
  action();
}

Task<> AfterWait(std::function<void()> action, float waitTime, CancellationToken token, bool ignoreTimeScale) {
  co_await MyAsync::Delay(waitTime, token, ignoreTimeScale);
  action();
}

// Ends with the component's running life, and, for a frame component, when it is disposed.
CancellationSource TiedTo(Component& behaviour) {
  const auto* mono = dynamic_cast<const MyMono*>(&behaviour);
  return CancellationSource::Linked(behaviour.RunningToken(), mono ? mono->RoutineToken() : CancellationToken());
}

Task<> InvokeLater(Ref<Component> behaviour, std::string methodName, float time, CancellationToken token) {
  co_await Delay(time, token);
  if (behaviour) behaviour->Invoke(methodName);
}

}  // namespace

void DoActionEndOfFrame(std::function<void()> action) { AtEndOfFrame(std::move(action), ClockToken()).Forget(); }

void DoActionEndOfFixedUpdate(std::function<void()> action) {
  AfterFixedStep(std::move(action), ClockToken()).Forget();
}

std::pair<Task<>, CancellationSource> DoActionWaitTime(std::function<void()> action, float waitTime,
                                                       std::optional<CancellationSource> cts, bool ignoreTimeScale) {
  const CancellationSource source = cts ? *cts : CancellationSource();
  return {AfterWait(std::move(action), waitTime, source.Token(), ignoreTimeScale), source};
}

void DebouncingInvoke(Component& behaviour, const std::string& methodName, float time) {
  auto& pending = Shared<PendingInvokes>().byCall;
  const auto key = std::pair<const Component*, std::string>(&behaviour, methodName);
  if (const auto found = pending.find(key); found != pending.end()) found->second.Cancel();
  const CancellationSource call = TiedTo(behaviour);
  pending.insert_or_assign(key, call);
  InvokeLater(Ref<Component>(&behaviour), methodName, time, call.Token()).Forget();
}

void DebouncingCoroutine(Component& behaviour, CancellationSource& handle,
                         const std::function<Task<>(CancellationToken)>& routine) {
  handle.Cancel();
  handle = TiedTo(behaviour);
  routine(handle.Token()).Forget();
}

void StartTimer() { Shared<Stopwatch>() = {std::chrono::steady_clock::now(), std::nullopt}; }

void StopTimerAndShow(const std::string& prefix) {
  Stopwatch& stopwatch = Shared<Stopwatch>();
  if (!stopwatch.started) return;
  if (!stopwatch.elapsed) stopwatch.elapsed = std::chrono::steady_clock::now() - *stopwatch.started;
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(*stopwatch.elapsed).count();
  LogInfo("[ {} ] 耗时: {} 毫秒", prefix, milliseconds);
}

void LogMemory(const std::string& prefix) {
  const double megabytes = static_cast<double>(mallinfo2().uordblks) / 1024 / 1024;
  LogInfo("{}   [当前总内存大致为]：【{:.2f}MB】", prefix, megabytes);
}

std::int64_t GetTimestampForNow() { return DateTime::Utc(Time::Now()).UnixMillis(); }

std::string GetTimeInfoForNow() {
  const DateTime now = DateTime::Local(Time::Now());
  return fmt::format("{}-{}-{} {}h:{}m:{}s", now.Year(), now.Month(), now.Day(), now.Hour(), now.Minute(),
                     now.Second());
}

}  // namespace zembrel::frame
