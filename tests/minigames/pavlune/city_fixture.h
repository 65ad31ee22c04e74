#pragma once

#include <string>
#include <vector>

#include "engine/core/shared.h"
#include "engine/scene/templates.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/map_items.h"
#include "minigames/pavlune/player_data.h"
#include "minigames/pavlune/slot_bar.h"
#include "support/backend_test.h"
#include "support/fake_progress.h"
#include "ui/panel_factory.h"
#include "ui/ui_panel.h"

namespace zembrel::pavlune::test {

// Makes the city's panels from templates of the test, so every push yields a fresh one.
class CityPanels : public ui::PanelFactory {
 public:
  Task<Ref<ui::UIPanel>> CreatePanelAsync(std::string name, CancellationToken) override {
    co_return Shared<Templates>().Has(name) ? Instantiate(name)->Get<ui::UIPanel>() : nullptr;
  }
  void RecyclePanel(Ref<ui::UIPanel> panel) override { panel->GetObject().Destroy(); }
  void Dispose() override {}
};

// The game panel as the level needs it: a bar of seven slots and the anchors of the flights.
class TestGamePanel : public ui::UIPanel, public IGamePanel {
 public:
  void SetButtonsInteractable(bool value) override { buttonsOn = value; }
  void DisableFreezeEffect() override { ++freezeEffectsOff; }
  float GetTopPartial() const override { return 0.1f; }
  float GetBottomPartial() const override { return 0.2f; }
  Ref<ItemContainers_Pavlune> Containers() const override { return containers; }
  float BarsizeRatio() const override { return 1; }
  Ref<Object> MinFlytimeAnchor() const override { return nullptr; }
  Ref<Object> MaxFlytimeAnchor() const override { return nullptr; }

  bool buttonsOn = true;
  int freezeEffectsOff = 0;
  Ref<ItemContainers_Pavlune> containers;

 protected:
  void OnCreate() override;
  Task<> OnEnter(CancellationToken) override;
};

// The goal cards, as counts by id.
class TestGoalsBar : public Component, public IGoalsBar {
 public:
  Task<> Init(ItemLists goalDic) override;
  void OnGoalItemClicked(const std::string& id) override { --counts[id]; }
  void OnGoalItemUndo(const std::string& id) override { ++counts[id]; }
  void Clear() override { counts.clear(); }

  std::map<std::string, int> counts;
};

// A signed-in player and the city's gameplay objects, built in code: the play engine, its level holder, a needle, the
// goal counts and a panel stack whose panels come from small templates.
class CityTest : public zembrel::test::BackendTest {
 protected:
  void SetUp() override;
  // What the game's balances and level go to: a fake that keeps them in memory, or, for a test of what reaches the
  // service, the real one.
  virtual std::shared_ptr<social::IProgress> MakeProgress() { return progress; }
  void TearDown() override { TakeLog(LogLevel::Error); }

  // A level template: its settings, then board items, goal items and groups as XML children of those folders.
  Ref<Object> LevelTemplate(const std::string& settings, const std::string& board, const std::string& target,
                            const std::string& groups = {}, const std::string& paths = {});
  // `count` items of that id, each `<pavlune.Item_MorvaneEditor>` on an object with a sprite.
  static std::string Items(const std::string& id, int count, const std::string& extra = {});

  // Starts the template's level and waits until its panel is up.
  void StartLevel(Ref<Object> levelTemplate);
  TestGamePanel& Panel() const;
  ItemContainers_Pavlune& Bar() const { return *Panel().containers; }
  // The first item of that id still on the map.
  Ref<ClickableItem_Pavlune> OnMap(const std::string& id) const;
  // Taps the first item of each id, one after another, and lets the bar settle.
  void Pick(const std::vector<std::string>& ids);
  // The ids on the bar, left to right.
  std::vector<std::string> BarIds() const;
  std::string TopPanel() const;
  int StoredInt(const std::string& key) { return Stored("pavlune/users/{}/{}", player.id, key).AsInt(); }
  // Stores the key's value on the service, as another build or a hand edit may have, and lets the device see it.
  void Seed(const std::string& key, const social::Value& value) {
    service->Set(fmt::format("pavlune/users/{}/{}", player.id, key), value);
    player.Client().Sync();
    Settle();
  }

  Player player;
  std::shared_ptr<zembrel::test::FakeProgress> progress = std::make_shared<zembrel::test::FakeProgress>();
  Ref<GamePlay_Pavlune> game;
  Ref<TestGoalsBar> goals;
  Ref<ui::UIStack> stack;
};

}  // namespace zembrel::pavlune::test
