#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "minigames/pavlune/scope.h"

namespace zembrel::pavlune {

class GamePlay_Pavlune;
class LevelAssetContainerPavlune;

// Fetches the levels after the one being started, once the device has a network: it checks every 30 s, up to ten
// times. Each level start cancels the waiting and begins again.
class DownloadLevel_Pavlune : public Component {
 public:
  static void Describe(Fields<DownloadLevel_Pavlune>& f);

  void Init();
  Task<> PredownloadLevel();
  void CancelCTS();
  void InitCTS();
  Task<> ReTry(CancellationSource cts);
  Task<> GetPredownloadLevel(std::string levelName);
  bool CheckNetworkPeriodically() const;
  // A hook for tests and tools: a pre-download, as a level start begins one.
  Task<> TestFunction();

  int predownloadLevelNum = 5;
  int retryTimes = 0;
  std::vector<std::string> predownloadLevelNames;

 private:
  // The wait for a network ends with the downloader, which goes with its visit: a level fetch already begun runs on.
  void OnDestroy() override;

  Ref<GamePlay_Pavlune> gamePlay;
  Ref<LevelAssetContainerPavlune> _levelAssetAssetContainer;
  std::optional<CancellationSource> _cts;
};

}  // namespace zembrel::pavlune
