#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "minigames/pavlune/catalogues.h"
#include "services/assets/loaded_asset.h"
#include "services/localization/localization_dictionary.h"
#include "services/minigames/mini_game.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

class GamePlay_Pavlune;

// Finds, fetches and loads the level templates by level name (compared without regard to case). Its levels are the
// entries of the level list that `levelList` names, each at its address ("bundle:templates/Name.xml").
class LevelAssetContainerPavlune : public Component {
 public:
  struct Level {
    std::string name;
    std::string address;
    services::LoadedAsset loaded;
  };

  static void Describe(Fields<LevelAssetContainerPavlune>& f);

  // The level list that the container's levels come from; null, with a log, when it names none.
  Ref<LevelManagerData> LevelList();
  // The first template of that name, which stays loaded until `ReleaseLevel`; null when none has the name, its load
  // fails (logged) or the token is cancelled.
  Task<Ref<Object>> GetLevelAsync(std::string levelName, CancellationToken token = {});
  // Whether the last of those loads that ended failed because the disk had too little room for the level's bundle.
  bool LastLoadLackedRoom() const { return lastLoadLackedRoom; }
  // Brings the bundles of every template of that name onto the device, and lets them go again.
  Task<> DownLoadLevelAsync(std::string levelName, CancellationToken token = {});
  void ReleaseLevel();
  const std::vector<Level>& Levels();

  // The template name of the level list.
  std::string levelList;

 private:
  std::vector<Level> levels;
  bool listed = false;
  bool lastLoadLackedRoom = false;
};

// The game's texts, registered apart from the host's dictionary.
struct PavluneLocalizationDictionary {
  Ref<services::LocalizationDictionary> dictionary;
};

// The game as the host sees it: it downloads the bundles, enters (loads, registers, shows the home panel, with the
// host's touch taking two fingers) and exits (releases everything).
class MiniGame_Pavlune : public services::MiniGame {
 public:
  static void Describe(Fields<MiniGame_Pavlune>& f);

  services::HostWants Wants() const override;
  // A failed entry is undone as far as it came and then raised to the host.
  Task<> Init(Ref<services::MiniGameManager> manager) override;
  // Progress 0.2 to 1 as the bundles arrive, then the first levels are fetched in the background. A failure leaves
  // progress at 0 and the flag unset, and answers false.
  Task<bool> DownloadGame() override;
  // "Level : " and the levels won plus 1.
  Task<std::string> GameInfo() override;
  Task<> Preloading() override;

  Ref<LevelManagerData> LevelList() const { return _levelManagerData; }
  Ref<GamePlay_Pavlune> GamePlay() const { return _gamePlay; }

  services::AssetRef gamePlayAR;
  services::AssetRef templateCenterAR;
  services::AssetRef spriteCenterAR;
  services::AssetRef audioCenterAR;
  services::AssetRef levelAssetAR;
  services::AssetRef localizationAR;
  services::AssetRef uiTemplateAR;

 protected:
  // Tears the visit down once the host is back under its cover.
  Task<> LeaveGame() override;

 private:
  using AssetField = services::AssetRef MiniGame_Pavlune::*;

  // Loads the asset (bringing its bundles) and lets it go again; throws when it cannot be loaded.
  Task<> Fetch(AssetField reference, std::string what);
  // The loaded asset, which stays held; throws when it cannot be loaded.
  template <class T>
  Task<Ref<T>> LoadRequired(AssetField reference, std::string what) {
    const auto loaded = co_await (this->*reference).template AsyncLoad<Ref<T>>();
    if (!loaded) throw Error(fmt::format("the city's {} could not be loaded", what));
    co_return loaded;
  }
  Task<> LoadAssets();
  Task<> PreDownloadLevel();
  Task<> GetPredownloadLevel(std::string levelName);
  // Undoes what an entry or a stay has done, in the order of the exit: the releases, the locator, the gameplay
  // template.
  void TearDown();

  Ref<GamePlay_Pavlune> _gamePlay;
  Ref<TemplateCenter_Pavlune> _templateCenter;
  Ref<SpriteCenter_Pavlune> _spriteCenter;
  Ref<AudioCenter_Pavlune> _audioCenter;
  Ref<LevelAssetContainerPavlune> _levelAsset;
  std::shared_ptr<PavluneLocalizationDictionary> _localization = std::make_shared<PavluneLocalizationDictionary>();
  Ref<ui::UIStack> _uiStack;
  Ref<Object> gamePlayObject;
  Ref<LevelManagerData> _levelManagerData;
};

}  // namespace zembrel::pavlune
