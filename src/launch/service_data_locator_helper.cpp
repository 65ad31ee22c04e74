/*
 * Registers the services that the rest of the start-up fetches through `Provided`. Some are
 * components found under the scene's holder objects, others are plain objects made here. The ad
 * services come last, as they are built by a factory that must itself be registered first.
 */
#include "launch/service_data_locator_helper.h"

#include "engine/core/shared.h"
#include "engine/host/settings_file.h"
#include "puzzle/rules/rule_tables.h"
#include "puzzle/rules/shape_catalogue.h"
#include "screens/games/cross_promote_config.h"
#include "services/assets/asset_bundle_manager.h"
#include "services/geolocation.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/ads/ad_manager.h"
#include "shell/art/map_reader_manager.h"
#include "shell/art/pixel_texture_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/cloud/data_cache.h"
#include "shell/remote_config_so.h"
#include "shell/save/game_config_dao.h"
#include "social/game/boards/leaderboard_preload_manager.h"
#include "social/game/progress.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::launch {
namespace {

// The search takes in inactive children too, so a service whose object is switched off in the
// scene is still found.
template <class T>
void AddComponent(const Ref<Object>& holder) {
  Provide(holder->GetInChildren<T>(Inactive::Include));
}

// With no argument a new T is made. Naming T as an interface while passing a concrete object
// registers it under the interface, as `social::IProgress` is with a `CloudProgress`.
template <class T>
void AddObject(std::shared_ptr<T> service = std::make_shared<T>()) {
  Provide(std::move(service));
}

}  // namespace

ZEMBREL_COMPONENT(ServiceDataLocatorHelper);

void ServiceDataLocatorHelper::Describe(Fields<ServiceDataLocatorHelper>& f) {
  f.Add(FIELD(mainUIStake));
  f.Add(FIELD(serviceRoot));
}

// `GameManager::ManagerInit` calls this before its other steps, which rely on these registrations.
void ServiceDataLocatorHelper::RegisterServiceAndData() {
  // The saved record is loaded with the key read from the "older_build" settings.
  AddObject(shell::GameConfigDao::Load(SettingsFile::Load("older_build").String("saveKey")));
  AddComponent<services::WebIpGeolocation>(serviceRoot);
  AddComponent<services::AssetBundleManager>(serviceRoot);
  AddComponent<ui::UIStack>(mainUIStake);
  AddComponent<shell::RemoteConfigSO>(serviceRoot);
  AddObject<shell::DataCache>();
  AddComponent<shell::IAudioManager>(serviceRoot);
  AddComponent<shell::MapReaderManager>(serviceRoot);
  AddComponent<shell::PixelTextureManager>(serviceRoot);
  AddObject<puzzle::BottleMatrixManager>();
  AddObject<puzzle::GameJsonDataManager>();
  // The clock belongs to the social layer, and lasts as long as the world.
  AddObject(std::shared_ptr<social::INetworkTimestamp>(&social::Container::NetworkTimestamp(), [](auto*) {}));
  AddObject<screens::CrossPromoteConfigManager>();
  AddObject<social::IProgress>(std::make_shared<social::CloudProgress>());
  AddComponent<shell::AdManager>(serviceRoot);
  AddComponent<social::LeaderboardPreloadManager>(serviceRoot);
  AddComponent<services::MiniGameManager>(serviceRoot);
  AdInit();
}

// The interstitial is registered as `IInterstitialAd`, but kept here as its concrete proxy to
// start `InitAsync`. That task is not awaited, so start-up goes on without waiting for it.
void ServiceDataLocatorHelper::AdInit() {
  AddComponent<services::IAdFactory>(serviceRoot);
  auto& factory = Provided<services::IAdFactory>();
  const auto interstitial = std::make_shared<shell::InterstitialAdProxy>(factory.CreateInterstitialAd());
  AddObject<services::IInterstitialAd>(interstitial);
  interstitial->InitAsync().Forget();
  AddObject(factory.CreateRewardAd());
}

}  // namespace zembrel::launch
