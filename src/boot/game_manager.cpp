#include "boot/game_manager.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/roads/boot_startup.h"

namespace zembrel::boot {
namespace {

// Static and capture-free, so that the work outlives the wait of `Init`.
Task<> RunWork(GameManager::Work work, std::function<std::string()> failureMessage) {
  roads::BootStartup& startup = Shared<roads::BootStartup>();
  try {
    co_await work();
    startup.selfInited = true;
  } catch (const std::exception& error) {
    LogError("Start-up failed: {}", error.what());
    startup.InitOvertime = true;
    startup.failure = failureMessage();
  }
}

}  // namespace

Task<> GameManager::Init(Work work, std::function<std::string()> failureMessage) {
  roads::BootStartup& startup = Shared<roads::BootStartup>();
  startup = {};
  Task<> running = RunWork(std::move(work), std::move(failureMessage));
  if (!running.IsDone()) co_await WhenAny(running, Delay(kOvertimeSeconds));
  if (startup.selfInited) co_return;
  if (!startup.InitOvertime)
    LogWarning("Start-up takes longer than {} s; the game goes on without waiting", kOvertimeSeconds);
  startup.InitOvertime = true;
}

void GameManager::AddTotalInitProgress(float add) {
  float& total = Shared<roads::BootStartup>().totalInitProgress;
  total += add;
  LogInfo("初始化进度：{}", total);
}

}  // namespace zembrel::boot
