/*
 * Limits how long start-up waits for a step, choosing the limit from the connection and from
 * `isServiceSlow`. The first timeout sets that flag and nothing clears it, so later calls wait
 * 0.05 seconds instead of 3.
 */
#include "launch/cloud_steps.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "platform/database.h"
#include "platform/reconnect.h"

namespace zembrel::launch {
namespace {

constexpr float kPatienceSeconds = 3;
// Enough for an answer from the cache.
constexpr float kBriefWaitSeconds = 0.05f;

}  // namespace

Task<> CloudSteps::Run(Step step) {
  const bool expectsAnswer = platform::RealtimeClient().IsConnected() && !isServiceSlow;
  const float patience = expectsAnswer ? kPatienceSeconds : kBriefWaitSeconds;
  try {
    co_await Timeout(platform::RepeatWhileOffline(std::move(step)), patience);
  } catch (const TimedOut&) {
    if (!isServiceSlow) LogWarning("The service does not answer; playing on, and catching up when it does");
    isServiceSlow = true;
  }
}

}  // namespace zembrel::launch
