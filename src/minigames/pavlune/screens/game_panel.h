#pragma once

#include <array>
#include <optional>

#include "minigames/kit/star_controller.h"
#include "minigames/pavlune/screens/booster_choice.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::pavlune {

class GoalsBar_Pavlune;
using minigames::StarController;

// What a running level shows over the map: the level, the countdown and the stars at the top; the slot bar and the
// four boosters with their stocks at the foot; the pause button and the freeze overlay. Its colours follow the level.
class GamePanel_Pavlune : public CityPanel, public IGamePanel {
 public:
  static constexpr float kBarLengthX = 2.7f;

  static void Describe(Fields<GamePanel_Pavlune>& f);

  void SetButtonsInteractable(bool value) override;
  void DisableFreezeEffect() override;
  float GetTopPartial() const override;
  float GetBottomPartial() const override;
  Ref<ItemContainers_Pavlune> Containers() const override { return containers; }
  float BarsizeRatio() const override { return barsizeRatio; }
  Ref<Object> MinFlytimeAnchor() const override { return minFlytimeAnchor; }
  Ref<Object> MaxFlytimeAnchor() const override { return maxFlytimeAnchor; }

  Ref<Object> GoalsBarLeftAnchor() const { return goalsBarLeftAnchor; }
  Ref<Object> GoalsBarTopAnchor() const { return goalsBarTopAnchor; }
  Ref<Object> GoalsBarBottomAnchor() const { return goalsBarBottomAnchor; }
  Ref<Button> MagnetButton() const { return magnetButton; }
  Ref<Button> UndoButton() const { return undoButton; }
  Ref<Button> CompassButton() const { return compassButton; }
  Ref<Button> FreezeButton() const { return freezeButton; }
  Ref<Button> PauseButton() const { return pauseButton; }

  void OnPauseButtonClicked();
  void OnMagnetButtonClicked();
  void OnUndoButtonClicked();
  void OnCompassButtonClicked();
  void OnFreezeButtonClicked();
  void OnGoalItemClicked(const std::string& id);
  void OnGoalItemUndo(const std::string& id);

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  // The frost's sides at the edges of the map that the camera shows, within the window.
  void FitFrostToMap();
  void Init();
  void Clear() { bindings.Clear(); }
  // The booster runs when its stock allows it; otherwise its pack is offered. The stock is the stored one that its
  // count follows, or the visit's cache once filled; while neither knows it (a slow link), a tap does neither.
  bool HasStockOrOffer(InGameItemType_Pavlune type, const std::string& icon);

  Ref<Object> topAnchor;
  Ref<Object> bottomAnchor;
  Ref<Object> goalsBarLeftAnchor;
  Ref<Object> goalsBarTopAnchor;
  Ref<Object> goalsBarBottomAnchor;
  Ref<Object> rectGamePanel;
  Ref<Object> topBarRect;
  Ref<Object> bottomBarRect;
  Ref<Button> magnetButton;
  Ref<Button> undoButton;
  Ref<Button> compassButton;
  Ref<Button> freezeButton;
  Ref<Button> pauseButton;
  Ref<Text> magnetCountText;
  Ref<Text> undoCountText;
  Ref<Text> compassCountText;
  Ref<Text> freezeCountText;
  // The stored stocks of the magnet, the undo, the compass and the freeze, once heard.
  std::array<std::optional<int>, 4> heardStocks;
  Ref<Text> countdownText;
  Ref<Text> levelText;
  Ref<Image> bottomBarImage;
  Ref<Image> topBarImage;
  Ref<Image> topBarImage_SafeArea;
  Ref<Image> buttonBackgroundImage;
  std::vector<Ref<Image>> boosterBackgroundImages;
  Ref<GoalsBar_Pavlune> goalsBar;
  Ref<ItemContainers_Pavlune> containers;
  Ref<Image> freezeEffectImage;
  Ref<Object> freezeParticle;
  Ref<StarController> starController;
  Ref<Object> minFlytimeAnchor;
  Ref<Object> maxFlytimeAnchor;
  Ref<Object> left;
  Ref<Object> right;
  float barsizeRatio = 1;
};

}  // namespace zembrel::pavlune
