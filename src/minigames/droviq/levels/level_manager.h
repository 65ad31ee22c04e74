#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/async/subscription.h"
#include "engine/scene/component.h"
#include "minigames/droviq/levels/level_info.h"

namespace zembrel::minigames::droviq {

class ClickableInGameItem;
class GameDataManager_Droviq;

// Where the bundle keeps its levels and tables: addresses of text files ("droviq:levels/level_0000.json").
class LevelData : public Component {
 public:
  static void Describe(Fields<LevelData>& f);

  // Level i is `levelFolder` + "level_" + i in four digits + ".json"; `levelCount` of them.
  std::string levelFolder;
  int levelCount = 0;
  std::string itemAttributes;
  std::string finalLoopConfig;
  std::string loopLevelDicConfig;

  std::string LevelAddress(int index) const;
  std::string LevelName(int index) const;
  // Parsed by the catalogue's `Init`.
  std::shared_ptr<const ItemAttribute_Droviq> itemAttribute;
};

// The normal items' templates.
class GameplayModelSO : public Component {
 public:
  static void Describe(Fields<GameplayModelSO>& f);
  std::vector<Ref<Object>> models;
};

// The item templates and icons by item id.
class ModelData : public Component {
 public:
  static void Describe(Fields<ModelData>& f);

  using ModelDic = std::map<std::string, Ref<ClickableInGameItem>>;

  std::vector<Ref<Object>> specialModels;
  std::vector<Sprite> modelIcon;
  std::vector<Ref<Object>> bpModels;
  std::vector<Sprite> bpIcon;

  // Built on first use; throw `InvalidOperation` on a name twice in one list.
  const ModelDic& GetModelDic();
  // In the catalogue's order, which difficulty draws from.
  const std::vector<std::string>& ModelIds();
  const ModelDic& GetSpecialModelDic();
  const ModelDic& GetBPModelDic();
  const std::map<std::string, Sprite>& GetModelIconDic();
  const std::map<std::string, Sprite>& GetBPIconDic();

 private:
  Ref<GameplayModelSO> gameplayModels;
  std::optional<ModelDic> normal, special, battlePass;
  std::vector<std::string> modelIds;
  std::optional<std::map<std::string, Sprite>> icons, battlePassIcons;
};

// The level catalogue of one entry: level records by index, with the loop past the authored levels, groups resolved
// and dynamic difficulty applied when it is switched on.
class LevelManager_Droviq {
 public:
  void Init();
  void Clear();

  // -1 until the stored level is known; then it follows only steps of +1.
  int CurrentLevelIndex() const { return currentLevelIndex; }
  void OnLevelChanged(int level);

  bool HasLevel(int index) const;
  // Throws `InvalidArgument` for a negative index; null when the level does not exist or its file is damaged.
  Task<std::shared_ptr<LevelInfo_Droviq>> GetLevelInfo(int index);
  Task<std::shared_ptr<LevelInfo_Droviq>> GetLevelInfoUseJson(int index);
  Task<int> GetRealIndex(int index);
  static LevelInfo_Droviq GetLevelInfo(const std::string& json) { return LevelInfo_Droviq::Parse(json); }

  const ModelData::ModelDic& GetModelDic();
  const ModelData::ModelDic& GetSpecialModelDic();
  const ModelData::ModelDic& GetBPModelDic();
  const std::map<std::string, Sprite>& GetModelIconDic();

 private:
  Task<> CreateFinalLoopCache();

  int currentLevelIndex = -1;
  Ref<LevelData> _levelData;
  Ref<ModelData> _modelData;
  std::shared_ptr<GameDataManager_Droviq> _gameDataManager;
  std::optional<LoopTable> _loopLevelDic;
  FinalLoopLevelConfig _finalLoopLevelConfig;
  Subscription _levelDisposable;
};

}  // namespace zembrel::minigames::droviq
