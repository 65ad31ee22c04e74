#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "engine/async/task.h"

namespace zembrel {
class Component;
}

// Running an action later, keeping only the last of repeated requests, and a few clock and debugging helpers.
namespace zembrel::frame {

// After this frame has been drawn; not at all if the frame's clock is switched off or destroyed first. Calls in one
// frame all run at its end, in order.
void DoActionEndOfFrame(std::function<void()> action);
// After the next fixed step, with the same condition.
void DoActionEndOfFixedUpdate(std::function<void()> action);
// After `waitTime` seconds counted in fixed steps, unless the source is cancelled first; then the task ends as
// cancelled. The source is the one given or a new one, and stays the caller's.
std::pair<Task<>, CancellationSource> DoActionWaitTime(std::function<void()> action, float waitTime,
                                                       std::optional<CancellationSource> cts = {},
                                                       bool ignoreTimeScale = false);

// Calls the component's method of that name once, `time` seconds of game time after the last of repeated requests.
// A pending call ends with the component's running life, and when a frame component is disposed.
void DebouncingInvoke(Component& behaviour, const std::string& methodName, float time);
// Stops the routine that `handle` holds, if any, and starts this one in its place, tied to the component as above.
void DebouncingCoroutine(Component& behaviour, CancellationSource& handle,
                         const std::function<Task<>(CancellationToken)>& routine);

// A debug timer: "[ prefix ] 耗时: 12 毫秒" at info level. Without a started timer it writes nothing.
void StartTimer();
void StopTimerAndShow(const std::string& prefix = {});
// The memory in use, in megabytes with two decimals, at info level.
void LogMemory(const std::string& prefix);

// Unix milliseconds of the game's clock.
std::int64_t GetTimestampForNow();
// Local time, without leading zeros: "2024-3-5 7h:4m:9s".
std::string GetTimeInfoForNow();

}  // namespace zembrel::frame
