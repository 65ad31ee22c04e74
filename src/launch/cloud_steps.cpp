#include "launch/cloud_steps.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "platform/database.h"

namespace zembrel::launch {
namespace {

constexpr float kPatienceSeconds = 3;
// Enough for an answer from the cache.
constexpr float kBriefWaitSeconds = 0.05f;

bool IsConnected() { return platform::RealtimeClient().IsConnected(); }

Task<> RepeatWhileOffline(CloudSteps::Step step) {
  while (true) {
    try {
      co_return co_await step();
    } catch (const Offline& error) {
      LogDebug("A start-up step waits for the connection: {}", error.what());
    }
    co_await WaitUntil(IsConnected);
  }
}

}  // namespace

Task<> CloudSteps::Run(Step step) {
  const float patience = IsConnected() && !isServiceSlow ? kPatienceSeconds : kBriefWaitSeconds;
  try {
    co_await Timeout(RepeatWhileOffline(std::move(step)), patience);
  } catch (const TimedOut&) {
    if (!isServiceSlow) LogWarning("The service does not answer; playing on, and catching up when it does");
    isServiceSlow = true;
  }
}

}  // namespace zembrel::launch
