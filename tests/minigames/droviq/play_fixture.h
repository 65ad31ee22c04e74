#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/scene/templates.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/play/clickable_item.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/timer.h"
#include "platform/bundles/bundle_library.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/cloud/player_db.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "support/fake_progress.h"
#include "support/social_test.h"

namespace zembrel::minigames::droviq::test {

// The whole gameplay object of the bundle, started as the host starts it, for a signed-in player with five lives, on
// the real engine, physics and service. The balances and the level are kept in memory (`progress`): a test here is
// about the game, not about what reaches the service.
class DroviqPlay : public zembrel::test::SocialTest {
 public:
  DroviqPlay() {
    SignIn();
    progress->Balance(social::Counter::Lives).Set(5);
    ProvideTheHost(progress);
    Await(social::User::CreateAsync(me.id, "Ann", 5, 500, 5, "de_by_munich"));
    // As the host leaves it once the download is done.
    std::filesystem::create_directories(Shared<DataFolder>().PathOf("Bundles"));
    std::filesystem::copy(AssetFolder() / "bundles" / "droviq", Shared<DataFolder>().PathOf("Bundles/droviq"),
                          std::filesystem::copy_options::recursive);
  }
  ~DroviqPlay() override { Leave(); }

  // What the host gives the game, also after a restart: the owner of the balances, its sound, no ads and its record.
  void ProvideTheHost(std::shared_ptr<social::IProgress> balances) {
    Provide<social::IProgress>(std::move(balances));
    const Ref<Object> sound = Build(R"(<AudioManager bgm="Music" sfx="Effects">
      <AudioSourceController name="Music"/><AudioSourceController name="Effects"/></AudioManager>)");
    Provide(sound->Get<shell::IAudioManager>());
    Provide(Build("<AdManager/>")->Get<shell::AdManager>());
    Provide(std::make_shared<shell::GameConfigDao>(DateTime::Utc(Time::Now())));
  }

  void Enter() {
    bundle = Await(Shared<platform::BundleLibrary>().AcquireAsync("droviq"));
    game = Instantiate("DroviqGamePlay", {}, "droviq");
    Await(Service<DroviqGameManager>()->Init());
    Service<IEventBus>()->Register(HandlerKey(this, 0),
                                   std::function<void(const OnGameStateChangedEvemt&)>(
                                       [this](const auto& event) { states.push_back(event.state); }));
  }

  // Takes the gameplay object down as an exit does.
  void Leave() {
    if (!game) return;
    if (auto* manager = ServiceIfAny<DroviqGameManager>()) manager->Shutdown();
    Droviq_QuoteHelper::ClearInstance();
    game->Destroy();
    game = nullptr;
    Frames();
  }

  // Starts that level, as the booster choice's play button does, and waits until its items may be picked.
  void StartLevel(int index) {
    Field().testLevelIndex = index;
    DroviqExtensions::GameStart(*Service<IEventBus>());
    RunUntil([&] { return !Pickable().empty(); }, 20);
    Wait(1.5);
  }

  // The same through the home's play button and the booster choice, so that the home no longer covers the pile.
  void PlayFromTheHome(int index) {
    Field().testLevelIndex = index;
    Tap("Droviq_HomePanel/Play");
    Tap("BoosterSelectPanel/Window/Play");
    RunUntil([&] { return !Pickable().empty(); }, 20);
    Wait(1.5);
  }

  Droviq_GamePlayerManager& Field() { return *Service<Droviq_GamePlayerManager>(); }
  GamePlayItemContainers& Bar() { return *Field().Containers(); }
  GameDataManager_Droviq& Data() { return *Service<GameDataManager_Droviq>(); }

  std::vector<Ref<ClickableInGameItem>> Pickable() {
    std::vector<Ref<ClickableInGameItem>> items;
    for (const auto& item : Field().AllObjList()) {
      if (item && item->_isClickable && !item->inBar) items.push_back(item);
    }
    return items;
  }
  std::vector<Ref<ClickableInGameItem>> Of(const std::string& id) {
    std::vector<Ref<ClickableInGameItem>> items;
    for (const auto& item : Pickable()) {
      if (item->id == id) items.push_back(item);
    }
    return items;
  }
  // Picks every goal item of the level, 0.3 s apart, which wins it; the new level shows on this device or never does.
  void WinWithTheLevelShowing(bool levelShows) {
    std::vector<Ref<ClickableInGameItem>> goals;
    for (const auto& [id, count] : std::map(Field().GoalDic())) std::ranges::copy(Of(id), std::back_inserter(goals));
    progress->keepsRaises = levelShows;
    for (const auto& item : goals) Pick(item, 0.3);
  }
  // Hands the item to the bar as a pick does, and lets it land.
  void Pick(const Ref<ClickableInGameItem>& item, double settle = 0.7) {
    Field().Picking().Take(item);
    Wait(settle);
  }
  std::vector<std::string> BarIds() {
    std::vector<std::string> ids;
    for (const auto& item : Bar().GetItemList()) ids.push_back(item->id);
    return ids;
  }
  int Stored(DbRef node) {
    Settle();
    return Await(social::GetIntValueAsync(node));
  }
  void SetStored(DbRef node, int value) {
    Await(social::SetValueAsync(node, value));
    Settle();
  }
  // The balance as the game has left it, once what it started has settled.
  int Held(social::Counter counter) {
    Settle();
    return progress->Balance(counter).Get();
  }
  bool Saw(GameState state) const { return std::ranges::find(states, state) != states.end(); }

  std::shared_ptr<zembrel::test::FakeProgress> progress = std::make_shared<zembrel::test::FakeProgress>();
  platform::BundleHandle bundle;
  Ref<Object> game;
  std::vector<GameState> states;
};

}  // namespace zembrel::minigames::droviq::test
