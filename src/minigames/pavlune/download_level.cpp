#include "minigames/pavlune/download_level.h"

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/quote_helper.h"
#include "platform/database.h"
#include "social/backend/progress.h"

namespace zembrel::pavlune {
namespace {

constexpr int kRetryMs = 30000;
constexpr int kNetworkChecks = 10;

}  // namespace

ZEMBREL_COMPONENT(DownloadLevel_Pavlune);

void DownloadLevel_Pavlune::Describe(Fields<DownloadLevel_Pavlune>& f) { f.Add(FIELD(predownloadLevelNum)); }

void DownloadLevel_Pavlune::Init() {
  if (Pavlune_QuoteHelper* quote = Pavlune_QuoteHelper::Instance()) gamePlay = quote->GetService<GamePlay_Pavlune>();
  _levelAssetAssetContainer = Service<LevelAssetContainerPavlune>();
}

Task<> DownloadLevel_Pavlune::PredownloadLevel() {
  InitCTS();
  const CancellationSource cts = *_cts;
  const int real = std::max(0, co_await Progress().Read(social::Place::City));
  // A level started while the place was read has called this one off, and may have begun its own.
  if (cts.IsCancelled()) co_return;
  predownloadLevelNames.clear();
  const Ref<LevelManagerData> list = gamePlay && gamePlay->Pavlune() ? gamePlay->Pavlune()->LevelList() : nullptr;
  const int count = list ? static_cast<int>(list->levelEntries.size()) : 0;
  // Past the end, play goes on from entry 100 again, and so does what is fetched.
  const int wrapTo = std::min(GamePlay_Pavlune::kWrapLevelIndex, std::max(0, count - 1));
  int index = real;
  for (int i = 0; i < predownloadLevelNum && count > 0; ++i) {
    // A place at or past the last entry goes on from entry 100; looked at before the step, so the top of the int
    // range cannot overflow.
    index = index >= count - 1 ? wrapTo : index + 1;
    predownloadLevelNames.push_back(list->levelEntries[index].levelName);
  }
  ReTry(cts).Forget();
}

Task<> DownloadLevel_Pavlune::TestFunction() {
  LogInfo("测试函数被调用");
  InitCTS();
  PredownloadLevel().Forget();
  co_return;
}

void DownloadLevel_Pavlune::CancelCTS() {
  if (!_cts) return;
  _cts->Cancel();
  _cts.reset();
}

void DownloadLevel_Pavlune::InitCTS() { _cts.emplace(); }

void DownloadLevel_Pavlune::OnDestroy() { CancelCTS(); }

Task<> DownloadLevel_Pavlune::ReTry(CancellationSource cts) {
  retryTimes = 1;
  try {
    while (true) {
      if (CheckNetworkPeriodically()) {
        LogInfo("检测到网络 开始下载后续关卡");
        for (const std::string& name : std::vector(predownloadLevelNames)) GetPredownloadLevel(name).Forget();
        co_return;
      }
      LogInfo("未检测到网络 第 {} 次重连: ", retryTimes);
      co_await DelayMs(kRetryMs, cts.Token());
      if (retryTimes++ >= kNetworkChecks) {
        LogError("未检测到网络连接，且超出尝试重连次数");
        co_return;
      }
    }
  } catch (const Cancelled&) {
    LogInfo("尝试重连网络操作已取消");
  }
}

Task<> DownloadLevel_Pavlune::GetPredownloadLevel(std::string levelName) {
  if (_levelAssetAssetContainer) co_await _levelAssetAssetContainer->DownLoadLevelAsync(levelName);
  LogInfo("已下载/加载： {}", levelName);
}

// Levels come from the realtime service, so a device on a network whose link to the service is down cannot reach them
// either: both count.
bool DownloadLevel_Pavlune::CheckNetworkPeriodically() const {
  switch (Shared<Device>().Reachability()) {
    case NetworkReachability::NotReachable: LogError("无网络连接"); return false;
    case NetworkReachability::ReachableViaCarrierDataNetwork: LogError("移动数据网络"); break;
    case NetworkReachability::ReachableViaLocalAreaNetwork: LogError("WiFi/有线网络"); break;
  }
  if (platform::RealtimeClient().IsConnected()) return true;
  LogError("无网络连接");
  return false;
}

}  // namespace zembrel::pavlune
