#pragma once

#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/scene/templates.h"
#include "headless/screen.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/events.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/cloud/player_db.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "social/game/progress.h"
#include "support/fake_progress.h"
#include "support/social_test.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq::test {

// The game's screens over its own panel stack, with the bundle's art, sounds and texts, for a signed-in player with a
// record, on the real engine and service. No level is laid out: a test sets what its screens read. The balances and
// the level are kept in memory, unless a test is about what a purchase leaves on the service.
class DroviqScreens : public zembrel::test::SocialTest {
 protected:
  enum class Balances { InMemory, OnTheService };

  explicit DroviqScreens(const std::string& language = "EN", Balances balances = Balances::InMemory) {
    SignIn();
    if (balances == Balances::InMemory) {
      progress = std::make_shared<zembrel::test::FakeProgress>();
      progress->Balance(social::Counter::Lives).Set(5);
      progress->Balance(social::Counter::Currency).Set(500);
      Provide<social::IProgress>(progress);
    } else {
      Provide<social::IProgress>(std::make_shared<social::CloudProgress>());
    }
    const Ref<Object> sound = Build(R"(<AudioManager bgm="Music" sfx="Effects">
      <AudioSourceController name="Music"/><AudioSourceController name="Effects"/></AudioManager>)");
    Provide(sound->Get<shell::IAudioManager>());
    Provide(shell::GameConfigDao::Load(""));
    // No ad network: no interstitial is ever ready.
    Provide(Build("<AdManager/>")->Get<shell::AdManager>());
    Await(social::User::CreateAsync(me.id, "Ann", 5, 500, 5, "de_by_munich"));
    Shared<Assets>().Mount(AssetFolder() / "bundles" / "droviq");
    Shared<Templates>().AddFolder(AssetFolder() / "bundles" / "droviq" / "templates", "droviq");
    Shared<Templates>().AddText("ScreensTestGame", R"(<Object name="Game" anchor="fill">
      <Droviq_QuoteHelper _gameManager="." _uiStack="GameUI" droviq_GamePlayConfig="Config" _spriteCenter="Config"
                          _gamePlayerManager="."/>
      <DroviqGameManager ld="Texts"/>
      <Droviq_GamePlayerManager/>
      <Object name="Config">
        <DroviqGamePlayConfig/>
        <SpriteCenter_Droviq uiIcons="Magnet Undo Shuffle FreezeTime ExtraTime SuperLightning bp_cookie stars crown1 crown2 crown3 Reward_Shadow_SuperLightning Reward_Shadow_ExtraTime"/>
      </Object>
      <Droviq_LocalizationDictionary name="Texts" textAssets="bundles/droviq/lang/droviq.localization_EN.json bundles/droviq/lang/droviq.localization_ES.json bundles/droviq/lang/droviq.localization_DE.json bundles/droviq/lang/droviq.localization_FR.json bundles/droviq/lang/droviq.localization_RU.json bundles/droviq/lang/droviq.localization_JA.json bundles/droviq/lang/droviq.localization_ZH.json bundles/droviq/lang/droviq.localization_AR.json"/>
      <Object name="GamePlayCanvas" anchor="fill"><Canvas/></Object>
      <Object name="GameUI" anchor="fill">
        <Canvas sortingOrder="10"/>
        <TemplatePanelFactory prefix="droviq."/>
        <UIStack panelFactory="."/>
      </Object>
    </Object>)",
                                "droviq");
    game = Instantiate("ScreensTestGame", {}, "droviq");
    Await(game->FindDeep("Texts")->Get<services::LocalizationDictionary>()->LoadAsync(language));
    Service<SpriteCenter_Droviq>()->Init();
    Service<IEventBus>()->Register(HandlerKey(this, 0),
                                   std::function<void(const OnGameStateChangedEvemt&)>(
                                       [this](const auto& event) { states.push_back(event.state); }));
  }
  ~DroviqScreens() override {
    if (game) game->Destroy();
    Droviq_QuoteHelper::ClearInstance();
  }

  void Publish(GameState state) {
    PublishGameState(*Service<IEventBus>(), state);
    Settle();
  }

  // Opens a panel of the game's stack, and waits until it takes taps.
  template <class T>
  void Open(const std::string& panel, T argument) {
    Await(Stack().PushAsync<T>(panel, std::move(argument), false));
    SettleUntilTheTopTakesTaps();
  }
  void Open(const std::string& panel) {
    Await(Stack().PushAsync(panel, false));
    SettleUntilTheTopTakesTaps();
  }
  // A pop-up takes taps once its window has come in.
  void SettleUntilTheTopTakesTaps() {
    Settle();
    RunUntil([&] {
      const auto top = Stack().TopPanel();
      return !top || CanvasGroup::AllowsInteraction(top->GetObject());
    });
  }
  ui::UIStack& Stack() { return *Service<ui::UIStack>(); }
  std::string Top() {
    const auto top = Stack().TopPanel();
    return top ? top->GetObject().Name() : "";
  }

  // Writes the player's value as the game would, and lets the screens hear of it; a balance or the level held in
  // memory, there.
  void SetStored(DbRef node, int value) {
    if (Property<int>* held = HeldInMemory(node)) {
      held->Set(value);
    } else {
      Await(social::SetValueWithLvAsync(node, value));
    }
    Settle();
  }
  int Stored(DbRef node) {
    Settle();
    if (Property<int>* held = HeldInMemory(node)) return held->Get();
    return Await(social::GetIntValueAsync(node));
  }
  // What the fake keeps for a node that `social::IProgress` owns; null for any other node, or on the service.
  Property<int>* HeldInMemory(const DbRef& node) {
    if (!progress) return nullptr;
    const std::string path = node.GetPath().ToString();
    const std::pair<DbRef, social::Counter> balances[] = {{social::User::Lives(), social::Counter::Lives},
                                                          {social::User::Currency(), social::Counter::Currency},
                                                          {shell::PlayerDB::Coins(), social::Counter::GameCoins}};
    for (const auto& [owned, counter] : balances) {
      if (owned.GetPath().ToString() == path) return &progress->Balance(counter);
    }
    if (PlayerDB_Droviq::level().GetPath().ToString() == path) return &progress->Stored(social::Level::Droviq);
    return nullptr;
  }

  // With ZEMBREL_SHOTS set, a picture of the screen there, to look at.
  void Shot(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS")) {
      Wait(0.6);
      headless::SaveScreenshot(std::filesystem::path(folder) / ("droviq-" + name + ".png"));
    }
  }

  // Null when the balances are on the service.
  std::shared_ptr<zembrel::test::FakeProgress> progress;
  Ref<Object> game;
  std::vector<GameState> states;
};

}  // namespace zembrel::minigames::droviq::test
