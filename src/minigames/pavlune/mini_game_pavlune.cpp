/*
 * Brings the city game into the host and takes it out again: it fetches the assets ahead of play,
 * loads and registers the services on entry, and releases them on leaving. Entry loads the
 * gameplay template first, because the service helper is looked up after that template is
 * instantiated, and registers the catalogues before their `Init` calls. A failed entry goes
 * through the same `TearDown` as a normal exit. The level container keeps the list of levels,
 * loads one for play by name, and fetches bundles in advance.
 */
#include "minigames/pavlune/mini_game_pavlune.h"

#include <algorithm>

#include "engine/async/tween.h"
#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/scene.h"
#include "engine/scene/templates.h"
#include "minigames/pavlune/download_level.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/screens/results.h"
#include "platform/bundles/bundle_library.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/progress.h"

namespace zembrel::pavlune {
namespace {

// A fifth of the progress bar; the download adds it after its stages and sets the last one to 1
// outright.
constexpr float kDownloadStep = 0.2f;
constexpr int kPreDownloadedLevels = 6;

// Compares names without regard to case, so "Level_A" matches "level_a". Names of different
// lengths are not equal.
bool SameLevelName(const std::string& a, const std::string& b) {
  return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

ZEMBREL_COMPONENT(LevelAssetContainerPavlune);
ZEMBREL_COMPONENT(MiniGame_Pavlune);

// Loads an asset to bring it in, not to use it, and so releases it before looking at the result. A
// failed load becomes an exception that names the asset. `what` is taken by value because the
// coroutine may run on after the caller's text is gone.
Task<> MiniGame_Pavlune::Fetch(AssetField reference, std::string what) {
  const auto loaded = co_await (this->*reference).AsyncLoad<Ref<Object>>();
  (this->*reference).Release();
  if (!loaded) throw Error(fmt::format("the city's {} could not be loaded", what));
}

void LevelAssetContainerPavlune::Describe(Fields<LevelAssetContainerPavlune>& f) { f.Add(FIELD(levelList)); }

// Reads the list from the template itself, without an instance. Null means that the template is
// not there, and callers have to expect it.
Ref<LevelManagerData> LevelAssetContainerPavlune::LevelList() {
  auto& templates = Shared<Templates>();
  if (levelList.empty() || !templates.Has(levelList)) {
    LogError("The city's level list \"{}\" is not there; download the game again", levelList);
    return nullptr;
  }
  return templates.Prototype(levelList)->Get<LevelManagerData>();
}

// Builds the list on first use. While the template is missing, `listed` stays false and the result
// is empty, so a later call tries again, for instance after a download. Entries without a name are
// left out.
const std::vector<LevelAssetContainerPavlune::Level>& LevelAssetContainerPavlune::Levels() {
  if (listed) return levels;
  if (const Ref<LevelManagerData> list = LevelList()) {
    listed = true;
    for (const LevelEntry& entry : list->levelEntries) {
      if (!entry.levelName.empty()) levels.push_back({.name = entry.levelName, .address = entry.levelPath});
    }
  }
  return levels;
}

// Gives null for an unknown name, a cancelled load or a failed one. `lastLoadLackedRoom` tells a
// full device from other failures; it is updated on success and on failure, and a cancelled load
// or an unknown name leaves it as it was.
Task<Ref<Object>> LevelAssetContainerPavlune::GetLevelAsync(std::string levelName, CancellationToken token) {
  Levels();
  for (Level& level : levels) {
    if (!SameLevelName(level.name, levelName)) continue;
    try {
      // The level keeps the loaded asset until `ReleaseLevel`, so the object handed out has its
      // data behind it. The reference into `levels` survives the wait because the list is not
      // added to once it has been built.
      level.loaded = co_await WithCancellation(services::LoadedAsset::LoadAsync(level.address), token);
    } catch (const Cancelled&) {
      co_return nullptr;
    } catch (const std::exception& error) {
      lastLoadLackedRoom = dynamic_cast<const platform::TooLittleRoom*>(&error) != nullptr;
      LogError("Async load asset error::{}\n{}", level.address, error.what());
      co_return nullptr;
    }
    lastLoadLackedRoom = false;
    co_return level.loaded.As<Ref<Object>>();
  }
  co_return nullptr;
}

// Fetches the bundles of the levels with this name. A failed bundle is logged and the next one is
// tried, while a cancellation goes on to the caller.
Task<> LevelAssetContainerPavlune::DownLoadLevelAsync(std::string levelName, CancellationToken token) {
  Levels();
  std::vector<std::string> bundles;
  for (const Level& level : levels) {
    const auto colon = level.address.find(':');
    if (SameLevelName(level.name, levelName) && colon != std::string::npos) {
      // The part of the address before the first colon names the bundle: "a:b" gives "a".
      // Addresses without a colon are passed over above.
      bundles.push_back(level.address.substr(0, colon));
    }
  }
  for (const std::string& bundle : bundles) {
    try {
      // Fetched and let go at once: the bundle stays on the device, and its templates are read when played.
      co_await WithCancellation(Shared<platform::BundleLibrary>().AcquireAsync(bundle), token);
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& error) {
      LogError("Async load asset error::{}\n{}", bundle, error.what());
    }
  }
}

void LevelAssetContainerPavlune::ReleaseLevel() {
  for (Level& level : levels) level.loaded = {};
}

void MiniGame_Pavlune::Describe(Fields<MiniGame_Pavlune>& f) {
  f.Base<services::MiniGame>()
      .Add(FIELD(gamePlayAR))
      .Add(FIELD(templateCenterAR))
      .Add(FIELD(spriteCenterAR))
      .Add(FIELD(audioCenterAR))
      .Add(FIELD(levelAssetAR))
      .Add(FIELD(localizationAR))
      .Add(FIELD(uiTemplateAR))
      .Add(FIELD(_levelManagerData));
}

// The map pinches with two fingers.
services::HostWants MiniGame_Pavlune::Wants() const { return {.multiTouch = true}; }

// Enters the game. The assets come first, since the helper and the panel stack belong to the
// gameplay template; the remaining services are registered before the booster panel opens.
Task<> MiniGame_Pavlune::Init(Ref<services::MiniGameManager> manager) {
  LogError("MiniGameManager Init");
  co_await MiniGame::Init(manager);
  try {
    co_await LoadAssets();
    Pavlune_QuoteHelper* quote = Pavlune_QuoteHelper::Instance();
    if (!quote) throw Error("the city's gameplay template has no Pavlune_QuoteHelper");
    quote->Init();
    _uiStack = quote->GetService<ui::UIStack>();
    if (!_uiStack) throw Error("the city's gameplay template has no panel stack");
    quote->AddService<MiniGame_Pavlune>(this);
    quote->AddService(std::make_shared<AddedSeconds>());
    const auto cache = std::make_shared<PlayerDBCache_Pavlune>();
    quote->AddService(cache);
    PlayerDBCache_Pavlune::InitCache(cache).Forget();
    _gamePlay->ShowBoosterSelectPanel().Forget();
    if (DownloadLevel_Pavlune* downloader = quote->GetService<DownloadLevel_Pavlune>()) downloader->Init();
  } catch (const std::exception& error) {
    LogError("The city game could not be entered, and the host is as it was: {}", error.what());
    // Entry can fail halfway, so what has been made so far is taken down before the error goes on
    // to the caller.
    TearDown();
    throw;
  }
  LogError("MiniGameManager Inited");
}

// Loads what the game needs, one asset after another; a failure leaves by exception, and `Init`
// cleans up.
Task<> MiniGame_Pavlune::LoadAssets() {
  const auto prototype = co_await LoadRequired<Object>(&MiniGame_Pavlune::gamePlayAR, "gameplay template");
  gamePlayObject = Instantiate(prototype);
  _gamePlay = gamePlayObject->GetInChildren<GamePlay_Pavlune>(Inactive::Include);
  if (!_gamePlay) throw Error("the city's gameplay template has no GamePlay_Pavlune");
  _templateCenter =
      co_await LoadRequired<TemplateCenter_Pavlune>(&MiniGame_Pavlune::templateCenterAR, "template catalogue");
  _spriteCenter = co_await LoadRequired<SpriteCenter_Pavlune>(&MiniGame_Pavlune::spriteCenterAR, "sprite catalogue");
  _audioCenter = co_await LoadRequired<AudioCenter_Pavlune>(&MiniGame_Pavlune::audioCenterAR, "sound catalogue");
  _levelAsset = co_await LoadRequired<LevelAssetContainerPavlune>(&MiniGame_Pavlune::levelAssetAR, "level container");
  // A list that is already set is kept; the container's own serves as the fallback.
  if (!_levelManagerData) _levelManagerData = _levelAsset->LevelList();
  _localization->dictionary =
      co_await LoadRequired<services::LocalizationDictionary>(&MiniGame_Pavlune::localizationAR, "texts");
  const auto& gcd = Provided<shell::GameConfigDao>();
  co_await _localization->dictionary->LoadAsync(gcd.language);

  Pavlune_QuoteHelper* quote = Pavlune_QuoteHelper::Instance();
  if (!quote) throw Error("the city's gameplay template has no Pavlune_QuoteHelper");
  quote->AddService(_gamePlay);
  quote->AddService(_templateCenter);
  quote->AddService(_spriteCenter);
  quote->AddService(_audioCenter);
  quote->AddService(_levelAsset);
  quote->AddService(_localization);
  LogError("gcd: language {}, music {}, sounds {}", gcd.language, gcd.bgm, gcd.sfx);

  // Runs after the six registrations above, so that a service can find the others through the
  // helper during its own `Init`.
  _gamePlay->Init(this);
  _templateCenter->Init();
  _spriteCenter->Init();
  _audioCenter->Init();
}

// Fetches the game for later play and reports success as a bool instead of throwing. The progress
// is tweened to 0.2 after the panels, then steps to 0.4 after texts and sounds, 0.6 after the
// sprites, 0.8 after the gameplay template and level container, and 1 at the end.
Task<bool> MiniGame_Pavlune::DownloadGame() {
  downloadLacksRoom = false;
  try {
    co_await Fetch(&MiniGame_Pavlune::uiTemplateAR, "panels");
    co_await TweenValue(Ref<Mortal>(this), downloadProgress, kDownloadStep, kDownloadStep,
                        [this](float value) { downloadProgress = value; });
    co_await Fetch(&MiniGame_Pavlune::localizationAR, "texts");
    co_await Fetch(&MiniGame_Pavlune::audioCenterAR, "sound catalogue");
    downloadProgress += kDownloadStep;
    co_await Fetch(&MiniGame_Pavlune::spriteCenterAR, "sprite catalogue");
    downloadProgress += kDownloadStep;
    co_await Fetch(&MiniGame_Pavlune::gamePlayAR, "gameplay template");
    _levelAsset = co_await LoadRequired<LevelAssetContainerPavlune>(&MiniGame_Pavlune::levelAssetAR, "level container");
    if (!_levelManagerData) _levelManagerData = _levelAsset->LevelList();
    downloadProgress += kDownloadStep;
    co_await PreDownloadLevel();
    levelAssetAR.Release();
    downloadProgress = 1;
  } catch (const std::exception& error) {
    // The bar goes back to empty, and `downloadLacksRoom` lets the caller tell a full device from
    // other errors.
    downloadProgress = 0;
    downloadLacksRoom = dynamic_cast<const platform::TooLittleRoom*>(&error) != nullptr;
    LogError("Pavlune download error...\n{}", error.what());
    co_return false;
  }
  // Written after the whole sequence has succeeded, so a broken download does not count as done.
  Shared<StoredSettings>().SetInt(GameVersionDownloadTag(), 1);
  co_return true;
}

// Chooses six levels from the player's place in the list onwards and starts their downloads. A
// negative place is taken as 0, and an empty list ends it without a download.
Task<> MiniGame_Pavlune::PreDownloadLevel() {
  const int real = std::max(0, co_await Progress().Read(social::Place::City));
  if (!_levelManagerData || _levelManagerData->levelEntries.empty()) co_return;
  const auto& entries = _levelManagerData->levelEntries;
  const int count = static_cast<int>(entries.size());
  // Past the end, play continues at entry 100, and so does the fetch.
  const int wrapTo = std::min(GamePlay_Pavlune::kWrapLevelIndex, count - 1);
  std::vector<std::string> names;
  for (int i = 0, index = real; i < kPreDownloadedLevels; ++i, ++index) {
    // With 150 levels and the player at 148, the indices are 148, 149, 100, 101, 102 and 103. In a
    // list too short for the wrap entry, the last level is used instead: with 3 levels and a start
    // at 1, they are 1 and then 2 five times.
    if (index >= count) index = wrapTo;
    names.push_back(entries[index].levelName);
  }
  // The downloads run side by side and are not waited for, so the caller goes on as soon as they
  // have been started.
  for (const std::string& name : names) GetPredownloadLevel(name).Forget();
}

Task<> MiniGame_Pavlune::GetPredownloadLevel(std::string levelName) {
  co_await _levelAsset->DownLoadLevelAsync(levelName);
  LogInfo("已下载/加载： {}", levelName);
}

// The screen is given back first, while the objects of the game still exist.
Task<> MiniGame_Pavlune::LeaveGame() {
  co_await GiveScreenBack();
  TearDown();
}

// Also runs after an entry that failed partway, hence the null tests: each piece may or may not
// have been made by then.
void MiniGame_Pavlune::TearDown() {
  gamePlayAR.Release();
  templateCenterAR.Release();
  spriteCenterAR.Release();
  audioCenterAR.Release();
  if (_templateCenter) _templateCenter->ClearDic();
  if (_spriteCenter) _spriteCenter->ClearDic();
  if (_audioCenter) _audioCenter->ClearDic();
  levelAssetAR.Release();
  localizationAR.Release();
  if (_levelAsset) _levelAsset->ReleaseLevel();
  Pavlune_QuoteHelper::ClearInstance();
  // The panel stack's object is destroyed separately from the gameplay object, and the pointers to
  // both are cleared afterwards so that they are not used again.
  if (_uiStack) _uiStack->GetObject().Destroy();
  if (gamePlayObject) gamePlayObject->Destroy();
  _uiStack = nullptr;
  _gamePlay = nullptr;
  gamePlayObject = nullptr;
}

// A player with no stored progress counts as having won 0 levels; `LevelShown` turns the count
// into the number shown.
Task<std::string> MiniGame_Pavlune::GameInfo() {
  const int won = (co_await Progress().Read(social::Level::City)).value_or(0);
  co_return std::string(LevelInfo) + std::to_string(LevelShown(won));
}

// Fetches one asset after another. The first failure throws out of `Fetch` and the rest are not
// tried.
Task<> MiniGame_Pavlune::Preloading() {
  co_await Fetch(&MiniGame_Pavlune::gamePlayAR, "gameplay template");
  co_await Fetch(&MiniGame_Pavlune::templateCenterAR, "template catalogue");
  co_await Fetch(&MiniGame_Pavlune::spriteCenterAR, "sprite catalogue");
  co_await Fetch(&MiniGame_Pavlune::audioCenterAR, "sound catalogue");
  co_await Fetch(&MiniGame_Pavlune::levelAssetAR, "level container");
  co_await Fetch(&MiniGame_Pavlune::localizationAR, "texts");
}

}  // namespace zembrel::pavlune
