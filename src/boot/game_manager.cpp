#include "boot/game_manager.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/roads/boot_startup.h"

namespace zembrel::boot {
namespace {

// True once the work has gone through.
Task<bool> Attempt(GameManager::Work work, std::function<std::string()> failureMessage) {
  roads::BootStartup& startup = Shared<roads::BootStartup>();
  try {
    co_await work();
    startup.selfInited = true;
    co_return true;
  } catch (const std::exception& error) {
    LogError("Start-up failed: {}", error.what());
    startup.failure = failureMessage();
    co_return false;
  }
}

// Static and capture-free, so that the work outlives the wait of `Init`. Both an attempt that fails within its time
// and one that runs past it end the loading as overtime: the loading screen then opens the start screen that needs
// nothing of the server, and the log says why.
Task<> RunWork(GameManager::Work work, std::function<std::string()> failureMessage) {
  roads::BootStartup& startup = Shared<roads::BootStartup>();
  Task<bool> attempt = Attempt(std::move(work), std::move(failureMessage));
  if (!attempt.IsDone()) co_await WhenAny(attempt, Delay(GameManager::kOvertimeSeconds));
  if (!attempt.IsDone()) {
    LogWarning("Start-up takes longer than {} s; the game goes on without waiting", GameManager::kOvertimeSeconds);
    startup.InitOvertime = true;
    co_return;
  }
  if (!co_await attempt) startup.InitOvertime = true;
}

}  // namespace

Task<> GameManager::Init(Work work, std::function<std::string()> failureMessage) {
  roads::BootStartup& startup = Shared<roads::BootStartup>();
  // The loading screen may have armed its retry already.
  startup = {.taskForRetry = std::move(startup.taskForRetry)};
  const Task<> running = RunWork(std::move(work), std::move(failureMessage));
  co_await WaitUntil([&startup] { return startup.selfInited || startup.InitOvertime; });
}

void GameManager::AddTotalInitProgress(float add) {
  float& total = Shared<roads::BootStartup>().totalInitProgress;
  total += add;
  LogInfo("初始化进度：{}", total);
}

}  // namespace zembrel::boot
