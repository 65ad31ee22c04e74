/*
 * Runs the panel shown during a level: the bars, the countdown, the booster buttons and the frost
 * of a freeze. `Init` registers the panel with the play engine, dresses it in the theme of the
 * level's difficulty and subscribes to the stored stocks and the remaining time. The stock
 * subscriptions fill `heardStocks`, which a booster tap reads to decide between using the booster
 * and offering a pack. Once per frame the star display takes the share of time left, and the
 * frost, while visible, is fitted to the map. The subscriptions live in `bindings`, which `Init`
 * clears before filling.
 */
#include "minigames/pavlune/screens/game_panel.h"
#include "minigames/pavlune/quote_helper.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/canvas/button.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/view/camera.h"
#include "minigames/kit/screen_rules.h"
#include "minigames/pavlune/map_camera.h"
#include "minigames/pavlune/screens/goals_bar.h"
#include "minigames/pavlune/screens/results.h"
#include "minigames/pavlune/slot_bar.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(GamePanel_Pavlune);

namespace {

// Shared by the fade in on a freeze and the fade out when it ends.
constexpr float kFreezeFadeSeconds = 0.5f;

}  // namespace

void GamePanel_Pavlune::Describe(Fields<GamePanel_Pavlune>& f) {
  f.Base<ui::UIPanel>()
      .Add(FIELD(topAnchor))
      .Add(FIELD(bottomAnchor))
      .Add(FIELD(goalsBarLeftAnchor))
      .Add(FIELD(goalsBarTopAnchor))
      .Add(FIELD(goalsBarBottomAnchor))
      .Add(FIELD(rectGamePanel))
      .Add(FIELD(topBarRect))
      .Add(FIELD(bottomBarRect))
      .Add(FIELD(magnetButton))
      .Add(FIELD(undoButton))
      .Add(FIELD(compassButton))
      .Add(FIELD(freezeButton))
      .Add(FIELD(pauseButton))
      .Add(FIELD(magnetCountText))
      .Add(FIELD(undoCountText))
      .Add(FIELD(compassCountText))
      .Add(FIELD(freezeCountText))
      .Add(FIELD(countdownText))
      .Add(FIELD(levelText))
      .Add(FIELD(bottomBarImage))
      .Add(FIELD(topBarImage))
      .Add(FIELD(topBarImage_SafeArea))
      .Add(FIELD(buttonBackgroundImage))
      .Add(FIELD(boosterBackgroundImages))
      .Add(FIELD(goalsBar))
      .Add(FIELD(containers))
      .Add(FIELD(freezeEffectImage))
      .Add(FIELD(freezeParticle))
      .Add(FIELD(starController))
      .Add(FIELD(minFlytimeAnchor))
      .Add(FIELD(maxFlytimeAnchor))
      .Add(FIELD(left))
      .Add(FIELD(right));
}

Task<> GamePanel_Pavlune::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  Init();
  co_return;
}

void GamePanel_Pavlune::Init() {
  // Cleared first, so that a repeated `Init` does not leave two handlers on a button, which would
  // make one tap act twice.
  bindings.Clear();
  GamePlay_Pavlune& play = CityPlay();
  play.SetGamePanel(Ref<ui::UIPanel>(this), this);
  MoveUnderCityCanvas(GetObject());

  OnClick(pauseButton, bindings, [this] { OnPauseButtonClicked(); });
  if (containers) containers->Init();
  OnClick(magnetButton, bindings, [this] { OnMagnetButtonClicked(); });
  OnClick(undoButton, bindings, [this] { OnUndoButtonClicked(); });
  OnClick(compassButton, bindings, [this] { OnCompassButtonClicked(); });
  OnClick(freezeButton, bindings, [this] { OnFreezeButtonClicked(); });

  const PopupTheme theme = ThemeFor(play.gamePlayDifficulty);
  if (topBarImage_SafeArea) {
    // Drawn opaque, whatever alpha the theme's colour carries.
    topBarImage_SafeArea->SetColor(theme.safeArea.WithAlpha(1));
    // The strip fills the border above the bar that the screen cannot show, a notch; without one there is none.
    const Ref<ui::UIStack> stack = UiStack();
    const float notch = stack && stack->GetSafeArea() ? stack->GetSafeArea()->topOffset : 0;
    Object& strip = topBarImage_SafeArea->GetObject();
    strip.SetActive(notch > 0);
    if (notch > 0) strip.SetSizeDelta({strip.SizeDelta().x, notch});
  }
  // The win stores the next level at once; the bar still names the level won, under its victory.
  FollowLevelTitle(levelText, bindings, [] {
    // Looked up at each call instead of captured, so no reference to the engine is held here.
    // Without an engine the answer is false and the title goes on following the stored level.
    const GamePlay_Pavlune* game = Service<GamePlay_Pavlune>();
    return game && game->LevelWon();
  });
  // The theme's title material is applied only when the engine lists it; otherwise both texts keep
  // the material they have.
  for (const std::string& material : play.TextMaterials()) {
    if (material != TitleMaterial(theme.name)) continue;
    if (levelText) ApplyTextMaterial(*levelText, material);
    if (countdownText) ApplyTextMaterial(*countdownText, material);
    break;
  }
  SetThemedSprite(bottomBarImage, "Qzv_GamePanel_BottomBar_", theme.name);
  SetThemedSprite(topBarImage, "Qzv_GamePanel_TopBar_", theme.name);
  SetThemedSprite(buttonBackgroundImage, "Qzv_GamePanel_ButtonBackground_", theme.name);
  for (const Ref<Image>& background : boosterBackgroundImages) {
    SetThemedSprite(background, "Qzv_GamePanel_BoosterBackground_", theme.name);
  }

  // Emptied before the subscriptions below fill it, so that a count from an earlier entry is not
  // taken for one heard now.
  heardStocks = {};
  const auto follow = [this](InGameItemType_Pavlune type, Ref<Text> text) {
    bindings.Add(social::OnIntValueChangedAsObservable(StockOf(type)).Subscribe([this, type, text](int count) {
      // The enum's value is the index: Magnet is 0 and Freeze is 3, so the container needs at
      // least four places. The count is stored even when there is no text to show it.
      heardStocks.at(static_cast<size_t>(type)) = count;
      if (text) text->SetText(std::to_string(count));
    }));
  };
  follow(InGameItemType_Pavlune::Magnet, magnetCountText);
  follow(InGameItemType_Pavlune::Undo, undoCountText);
  follow(InGameItemType_Pavlune::Compass, compassCountText);
  follow(InGameItemType_Pavlune::Freeze, freezeCountText);
  // Started from the present time before the subscription below begins handing seconds to `See`.
  if (auto* added = Service<AddedSeconds>()) added->Start(play.remainTime.Get());
  bindings.Add(play.remainTime.Subscribe([this](int seconds) {
    if (auto* added = Service<AddedSeconds>()) added->See(seconds);
    if (countdownText) countdownText->SetText(minigames::MinutesSecondsText(seconds));
  }));

  // The markers' distance in world units over the nominal bar length: markers twice `kBarLengthX`
  // apart give 2. If either marker is absent, the ratio keeps its former value.
  if (left && right) barsizeRatio = (right->WorldPosition().x - left->WorldPosition().x) / kBarLengthX;
  Log(LogLevel::Info,
      fmt::format("bar markers {} apart, ratio {}",
                  left && right ? right->WorldPosition().x - left->WorldPosition().x : 0.f, barsizeRatio));
}

void GamePanel_Pavlune::OnUpdate() {
  const GamePlay_Pavlune* play = Service<GamePlay_Pavlune>();
  // A level time of 0 would make the division below meaningless. With 45 of 180 seconds left the
  // display gets 0.25.
  if (!play || !starController || play->levelTime == 0) return;
  starController->SetValue(static_cast<float>(play->remainTime.Get()) / static_cast<float>(play->levelTime));
}

void GamePanel_Pavlune::OnLateUpdate() {
  // The fit is skipped while the frost is fully transparent. This test also guards
  // `FitFrostToMap`, which uses the image without checking it for null.
  if (freezeEffectImage && freezeEffectImage->GetColor().a > 0) FitFrostToMap();
}

void GamePanel_Pavlune::FitFrostToMap() {
  const GamePlay_Pavlune* play = Service<GamePlay_Pavlune>();
  const Ref<MapClickDetection> map = play ? play->MapClickArea() : nullptr;
  if (!map || !play->pavluneCamera) return;
  // The frost rims the map that shows between the bars. A window wider than the interface shows the map past the
  // bars' column once it is zoomed in, and the frost's sides go out with it, as far as the window's edges.
  const Camera& camera = *play->pavluneCamera;
  // The map's own depth is used because under a perspective camera the same x lands elsewhere on
  // the screen at another depth.
  const float depth = map->GetObject().WorldPosition().z;
  // Turns a world x into a fraction of the window's width, held to 0 to 1 so that a map reaching
  // past the window stops the frost at its edge.
  const auto across = [&](float x) { return std::clamp(camera.WorldToViewportPoint(Vec3(x, 0, depth)).x, 0.0f, 1.0f); };
  const Vec2 screen = ScreenSize();
  const Rect column = InterfaceArea(screen);
  Object& frost = freezeEffectImage->GetObject();
  // Side offsets are taken from the column's edges, and the vertical ones stay. In a window 1000
  // wide with a column from 200 to 800, a map showing from 0.1 to 0.9 gives 100 - 200 = -100 on
  // the left and 900 - 800 = 100 on the right, so the frost reaches 100 past the column on both
  // sides.
  frost.SetOffsets({across(map->minPos.x) * screen.x - column.min.x, frost.OffsetMin().y},
                   {across(map->maxPos.x) * screen.x - column.Max().x, frost.OffsetMax().y});
}

Task<> GamePanel_Pavlune::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  Clear();
  co_return;
}

void GamePanel_Pavlune::SetButtonsInteractable(bool value) {
  for (const Ref<Button>& button : {magnetButton, undoButton, compassButton, freezeButton, pauseButton}) {
    if (button) button->SetInteractable(value);
  }
}

// The particles stop at once while the frost fades, so `OnLateUpdate` goes on fitting it until its
// alpha reaches 0.
void GamePanel_Pavlune::DisableFreezeEffect() {
  if (freezeEffectImage) TweenAlpha(freezeEffectImage, 0, kFreezeFadeSeconds);
  if (freezeParticle) freezeParticle->SetActive(false);
}

// The top anchor's distance as a share of the panel's height: an anchored y of -200 in a panel
// 1600 high gives 0.125. A result of -1 means that a reference is absent, so callers must test for
// it before using the share.
float GamePanel_Pavlune::GetTopPartial() const {
  if (!rectGamePanel || !topBarRect || !topAnchor) return -1;
  return std::abs(topAnchor->AnchoredPosition().y) / rectGamePanel->Size().y;
}

// The same share for the bottom anchor, with the same -1 when a reference is absent.
float GamePanel_Pavlune::GetBottomPartial() const {
  if (!rectGamePanel || !bottomBarRect || !bottomAnchor) return -1;
  return std::abs(bottomAnchor->AnchoredPosition().y) / rectGamePanel->Size().y;
}

// Answers true only when the booster may be used now. An empty stock opens the purchase pop-up and
// answers false, so the tap that leads to a purchase does not also use the booster; that takes
// another tap.
bool GamePanel_Pavlune::HasStockOrOffer(InGameItemType_Pavlune type, const std::string& icon) {
  const std::optional<int> heard = heardStocks.at(static_cast<size_t>(type));
  // With neither a heard count nor a filled cache, a 0 would only mean "not read yet", and the
  // player could be offered a pack while owning some. The tap is dropped instead.
  if (!heard && !Cache().initCompleted) {
    LogInfo("The booster's stock is not known yet");
    return false;
  }
  // A heard count wins over the cache: heard 0 with 2 cached opens the offer.
  if ((heard ? *heard : CachedStockOf(type)) > 0) return true;
  Log(LogLevel::Error, "次数不够，需要购买");
  if (const Ref<ui::UIStack> stack = CityStack()) {
    stack
        ->PushAsync<InGameItemInputParameter_Pavlune>("InGameItemPurchasePanel_Pavlune", BoosterPack(icon, type), false)
        .Forget();
  }
  return false;
}

void GamePanel_Pavlune::OnMagnetButtonClicked() {
  Log(LogLevel::Info, "_uiStack: " + (CityStack() ? CityStack()->GetObject().Name() : std::string("none")));
  if (HasStockOrOffer(InGameItemType_Pavlune::Magnet, "Qzv_Magnet")) CityPlay().Magnet();
}

void GamePanel_Pavlune::OnUndoButtonClicked() {
  if (HasStockOrOffer(InGameItemType_Pavlune::Undo, "Qzv_Undo")) CityPlay().Undo();
}

void GamePanel_Pavlune::OnCompassButtonClicked() {
  if (HasStockOrOffer(InGameItemType_Pavlune::Compass, "Qzv_Compass")) CityPlay().Compass();
}

void GamePanel_Pavlune::OnFreezeButtonClicked() {
  if (!HasStockOrOffer(InGameItemType_Pavlune::Freeze, "Qzv_Freeze")) return;
  GamePlay_Pavlune& play = CityPlay();
  play.Freeze();
  // The engine may not be freezing even after the call, so the frost and particles are shown only
  // once it reports that it is.
  if (!play.IsFreezing()) return;
  if (freezeEffectImage) TweenAlpha(freezeEffectImage, 1, kFreezeFadeSeconds);
  if (freezeParticle) freezeParticle->SetActive(true);
}

void GamePanel_Pavlune::OnPauseButtonClicked() {
  // Paused before the pop-up is pushed, because the push is not awaited and the level would
  // otherwise run on while it opens.
  CityPlay().Pause();
  if (const Ref<ui::UIStack> stack = CityStack()) stack->PushAsync("PausePanel_Pavlune", false).Forget();
}

// Goal events pass through to the goals bar, here and in the undo below; without a bar they are
// ignored.
void GamePanel_Pavlune::OnGoalItemClicked(const std::string& id) {
  if (goalsBar) goalsBar->OnGoalItemClicked(id);
}

void GamePanel_Pavlune::OnGoalItemUndo(const std::string& id) {
  if (goalsBar) goalsBar->OnGoalItemUndo(id);
}

}  // namespace zembrel::pavlune
