/*
 * Finds the level for an index, loads it and makes it ready to play, and builds the dictionaries
 * of item templates and icons. `Init` fetches the services, follows the player's level and reads
 * the tables, and has to run before levels are asked for. `GetLevelInfo` maps an index past the
 * authored levels through the loop table, then `GetLevelInfoUseJson` loads the file, draws its
 * groups and applies dynamic difficulty. If `Init` got no loop table, the first index that needs
 * one has it built from the levels themselves. Random choices share one generator, which the
 * difficulty step seeds anew.
 */
#include "minigames/droviq/levels/level_manager.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/droviq.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/quote_helper.h"
#include "services/assets/loaded_asset.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr int kFallbackFirst = 99;
constexpr int kFallbackLast = 1999;

// Stands in where the loop gives no usable level: a key missing from the table, or a configured
// number out of range.
int RandomFallback() { return Shared<Random>().Range(kFallbackFirst, kFallbackLast + 1); }

// An empty address and a failed load both give an empty text, which the two loop parsers take as
// no table.
std::string ReadText(const std::string& address) {
  if (address.empty()) return {};
  try {
    return services::LoadedAsset::Load(address).As<std::string>();
  } catch (const std::exception& error) {
    LogError("Could not read {}: {}", address, error.what());
    return {};
  }
}

// Null templates and those without the pickable component are logged and left out. The object's
// name is the key, so two pickable templates of one name throw rather than hide one another.
ModelData::ModelDic BuildModels(const std::vector<Ref<Object>>& templates, std::string_view list) {
  ModelData::ModelDic models;
  for (const Ref<Object>& model : templates) {
    const Ref<ClickableInGameItem> item = model ? model->Get<ClickableInGameItem>() : nullptr;
    if (!item) {
      LogError("A template of {} is not a pickable item", list);
      continue;
    }
    if (!models.emplace(model->Name(), item).second) {
      throw InvalidOperation(fmt::format("Two templates of {} are named {}", list, model->Name()));
    }
  }
  return models;
}

// Sprite names are global, so the icons carry a prefix; the dictionary is keyed by the item's id.
constexpr std::string_view kIconPrefix = "dq_item_";

std::map<std::string, Sprite> BuildIcons(const std::vector<Sprite>& sprites, std::string_view list) {
  std::map<std::string, Sprite> icons;
  for (const Sprite& sprite : sprites) {
    std::string id = sprite.Name();
    // "dq_item_apple" is filed under "apple". A sprite without the prefix keeps its name, so a
    // plain "apple" beside it would count as a duplicate and throw.
    if (id.starts_with(kIconPrefix)) id.erase(0, kIconPrefix.size());
    if (!icons.emplace(id, sprite).second) {
      throw InvalidOperation(fmt::format("Two sprites of {} are named {}", list, sprite.Name()));
    }
  }
  return icons;
}

}  // namespace

ZEMBREL_COMPONENT(LevelData);
ZEMBREL_COMPONENT(GameplayModelSO);
ZEMBREL_COMPONENT(ModelData);

void LevelData::Describe(Fields<LevelData>& f) {
  f.Add(FIELD(levelFolder)).Add(FIELD(levelCount)).Add(FIELD(itemAttributes));
  f.Add(FIELD(finalLoopConfig)).Add(FIELD(loopLevelDicConfig));
}

// Pads to four digits: 7 gives "level_0007".
std::string LevelData::LevelName(int index) const { return fmt::format("level_{:04}", index); }

// No separator is put in, so `levelFolder` has to end with its own.
std::string LevelData::LevelAddress(int index) const { return fmt::format("{}{}.json", levelFolder, LevelName(index)); }

void GameplayModelSO::Describe(Fields<GameplayModelSO>& f) { f.Add(FIELD(models)); }

void ModelData::Describe(Fields<ModelData>& f) {
  f.Add(FIELD(specialModels)).Add(FIELD(modelIcon)).Add(FIELD(bpModels)).Add(FIELD(bpIcon)).Add(FIELD(gameplayModels));
}

// Built on first use and kept. `normal` is set only once the build succeeds, so after an exception
// the next call tries again.
const ModelData::ModelDic& ModelData::GetModelDic() {
  if (!normal) {
    normal = BuildModels(gameplayModels ? gameplayModels->models : std::vector<Ref<Object>>(), "models");
    modelIds.clear();
    for (const Ref<Object>& model : gameplayModels ? gameplayModels->models : std::vector<Ref<Object>>()) {
      // The ids follow the template list, minus the templates that were left out. Difficulty picks
      // from them by random draw, so reordering the list changes which items a level gains.
      if (model && normal->contains(model->Name())) modelIds.push_back(model->Name());
    }
  }
  return *normal;
}

const std::vector<std::string>& ModelData::ModelIds() {
  // Called for its side effect: building the dictionary also fills `modelIds`.
  GetModelDic();
  return modelIds;
}

const ModelData::ModelDic& ModelData::GetSpecialModelDic() {
  if (!special) special = BuildModels(specialModels, "specialModels");
  return *special;
}

const ModelData::ModelDic& ModelData::GetBPModelDic() {
  if (!battlePass) battlePass = BuildModels(bpModels, "bpModels");
  return *battlePass;
}

const std::map<std::string, Sprite>& ModelData::GetModelIconDic() {
  if (!icons) icons = BuildIcons(modelIcon, "modelIcon");
  return *icons;
}

const std::map<std::string, Sprite>& ModelData::GetBPIconDic() {
  if (!battlePassIcons) battlePassIcons = BuildIcons(bpIcon, "bpIcon");
  return *battlePassIcons;
}

void LevelManager_Droviq::Init() {
  _levelData = Service<LevelData>();
  _modelData = Service<ModelData>();
  _gameDataManager = HoldService<GameDataManager_Droviq>();
  // The handler holds a bare `this`, so `Clear` must end the subscription before this object goes.
  _levelDisposable = Progress().Watch(social::Level::Droviq).Subscribe([this](int level) { OnLevelChanged(level); });
  // Without level data `HasLevel` is false for every index, and the tables below have no addresses
  // to be read from.
  if (!_levelData) return;
  // Each table has its own try block, so a damaged one does not keep the others from loading.
  try {
    _finalLoopLevelConfig = FinalLoopLevelConfig::Parse(ReadText(_levelData->finalLoopConfig));
  } catch (const std::exception& error) {
    LogError("The final-loop configuration is unusable: {}", error.what());
  }
  try {
    // An empty table leaves `_loopLevelDic` unset, which is what makes `GetRealIndex` build one.
    if (LoopTable table = ParseLoopTable(ReadText(_levelData->loopLevelDicConfig)); !table.empty()) {
      _loopLevelDic = std::move(table);
    }
  } catch (const std::exception& error) {
    LogError("The loop table is unusable: {}", error.what());
  }
  try {
    _levelData->itemAttribute =
        std::make_shared<ItemAttribute_Droviq>(ItemAttribute_Droviq::Parse(ReadText(_levelData->itemAttributes)));
  } catch (const std::exception& error) {
    LogError("The item attribute table is unusable, so groups stay as written: {}", error.what());
  }
}

void LevelManager_Droviq::Clear() { _levelDisposable.Dispose(); }

// Takes the first level reported while the index is still -1, and after that only a step of one:
// from 5, a 6 is taken, while 4 and 8 are ignored.
void LevelManager_Droviq::OnLevelChanged(int level) {
  // In 64 bits, so that a level at the int range's end has no step past it.
  if (currentLevelIndex == -1 || std::int64_t{level} == std::int64_t{currentLevelIndex} + 1) currentLevelIndex = level;
}

// Checks the upper end only; `GetLevelInfoUseJson` refuses negative indexes itself.
bool LevelManager_Droviq::HasLevel(int index) const { return _levelData && index < _levelData->levelCount; }

Task<std::shared_ptr<LevelInfo_Droviq>> LevelManager_Droviq::GetLevelInfo(int index) {
  // From here on the mapped index counts: if the loop sends 2010 to 41, the level is named
  // "level_0041" and its difficulty is seeded with 41.
  const int real = co_await GetRealIndex(index);
  co_return co_await GetLevelInfoUseJson(real);
}

// A negative index throws, while an index past the level count or a file that does not parse gives
// null. An exception from the load itself reaches the caller, as it happens outside the try block.
Task<std::shared_ptr<LevelInfo_Droviq>> LevelManager_Droviq::GetLevelInfoUseJson(int index) {
  if (index < 0) throw InvalidArgument(fmt::format("There is no level {}", index));
  if (!HasLevel(index)) co_return nullptr;
  const std::string address = _levelData->LevelAddress(index);
  const std::string text = (co_await services::LoadedAsset::LoadAsync(address)).As<std::string>();
  std::shared_ptr<LevelInfo_Droviq> level;
  try {
    level = std::make_shared<LevelInfo_Droviq>(LevelInfo_Droviq::Parse(text));
  } catch (const std::exception& error) {
    LogError("{} is unusable: {}", address, error.what());
    co_return nullptr;
  }
  // Replaces whatever name the file carries.
  level->levelName = _levelData->LevelName(index);
  // Has to come before difficulty, which compares the ids on the board with the catalogue: with a
  // group still unresolved, it could add an item that the group then draws as well.
  if (_levelData->itemAttribute) level->RandomGroup(*_levelData->itemAttribute, Shared<Random>());
  // Read after the load: the visit may have ended meanwhile.
  const auto* cache = ServiceIfAny<PlayerDBCache_Droviq>();
  if (cache && _gameDataManager && _gameDataManager->GameData.dynamicDifficultySwitch == 1 && _modelData) {
    // The battle position comes from the player's records: one the table lacks, or a change that finds nothing to
    // add, plays the level as written rather than leave it without a board to lay out.
    LevelInfo_Droviq adjusted = *level;
    try {
      adjusted.ImplementDynamicDifficultyBoard(index, cache->Diff_BattlePosition,
                                               _gameDataManager->DynamicDifficultyConfig, _modelData->ModelIds(),
                                               Shared<Random>());
      *level = std::move(adjusted);
    } catch (const std::exception& error) {
      LogError("{} is played as written: {}", address, error.what());
    }
  }
  co_return level;
}

Task<int> LevelManager_Droviq::GetRealIndex(int index) {
  if (index < kAuthoredLevels) co_return index;
  const int key = LoopKey(index);
  // Drawn before the cache is built: building loads levels, and their difficulty step seeds the
  // shared generator with the level index, so a draw made afterwards would follow from that seed.
  const int fallback = RandomFallback();
  if (!_loopLevelDic) co_await CreateFinalLoopCache();
  const auto found = _loopLevelDic->find(key);
  if (found != _loopLevelDic->end()) co_return found->second;
  LogError("沒有找到对应的Index:{}", key);
  co_return fallback;
}

// Gives each index from 99 to 2009 a level from the list configured for its own level's `ease`,
// taking each list in turn. This awaits the levels one after another, so the first call is long.
Task<> LevelManager_Droviq::CreateFinalLoopCache() {
  if (_loopLevelDic) co_return;
  LoopTable table;
  std::map<std::string, int> counters;
  for (int index = kLoopStart; index < kAuthoredLevels; ++index) {
    const std::shared_ptr<LevelInfo_Droviq> level = co_await GetLevelInfoUseJson(index);
    // A level that could not be had counts as class 0.
    const std::string key = std::to_string(level ? level->ease : 0);
    const auto configs = _finalLoopLevelConfig.Configs.find(key);
    if (configs == _finalLoopLevelConfig.Configs.end() || configs->second.empty()) {
      throw KeyNotFound(fmt::format("The final-loop configuration has no class {}", key));
    }
    auto [counter, added] = counters.try_emplace(key, -1);
    // Counters start at -1, so the first use of a class takes entry 0; a list of three then goes
    // 0, 1, 2, 0.
    if (++counter->second >= static_cast<int>(configs->second.size())) counter->second = 0;
    const int c = configs->second[static_cast<std::size_t>(counter->second)];
    // Configured numbers count from 1 and indexes from 0: 2 becomes 1 and 2010 becomes 2009. A
    // number outside 2 to 2010, 1 included, gets a random level.
    table[index] = c >= 2 && c <= kAuthoredLevels ? c - 1 : RandomFallback();
  }
  // Stored only when complete, so a build that throws leaves no partial table and the next call
  // starts over.
  _loopLevelDic = std::move(table);
}

// These four need `_modelData` from `Init`. They return references to dictionaries that
// `ModelData` keeps, not copies.
const ModelData::ModelDic& LevelManager_Droviq::GetModelDic() { return _modelData->GetModelDic(); }
const ModelData::ModelDic& LevelManager_Droviq::GetSpecialModelDic() { return _modelData->GetSpecialModelDic(); }
const ModelData::ModelDic& LevelManager_Droviq::GetBPModelDic() { return _modelData->GetBPModelDic(); }
const std::map<std::string, Sprite>& LevelManager_Droviq::GetModelIconDic() { return _modelData->GetModelIconDic(); }

}  // namespace zembrel::minigames::droviq
