#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "engine/scene/object_tweens.h"
#include "engine/view/camera.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/panels.h"
#include "services/localization/localization.h"

namespace zembrel::spindrel {
namespace {

constexpr float kScoreRise = 200;
constexpr float kScoreSeconds = 1;
constexpr int kPreparedScoreTexts = 4;
constexpr float kTallScreen = 16.0f / 9.0f;

}  // namespace

ZEMBREL_COMPONENT(RateGroup);
ZEMBREL_COMPONENT(RatePanelController);
ZEMBREL_COMPONENT(Spindrel_UIPanel);
ZEMBREL_COMPONENT(SwitcherToggle);
ZEMBREL_COMPONENT(GamePlayScoreUIControler);
ZEMBREL_COMPONENT(CameraFit);

void RateGroup::Describe(Fields<RateGroup>& f) { f.Add(FIELD(checkStateSprite)); }

void RateGroup::OnFirstFrame() {
  images = GetObject().GetAllInChildren<Image>();
  if (images.empty()) return LogError("No image type child!!");
  originSprite = images.front()->GetSprite();
}

void RateGroup::OnPointerClick(const PointerEvent& event) {
  if (!event.hit) return;
  const Ref<Image> image = event.hit->Get<Image>();
  if (!image) return;
  const auto found = std::ranges::find(images, image);
  rate = found == images.end() ? 0 : static_cast<int>(found - images.begin()) + 1;
  Show();
}

void RateGroup::Show() {
  for (size_t i = 0; i < images.size(); ++i) {
    images[i]->SetSprite(static_cast<int>(i) < rate ? checkStateSprite : originSprite);
  }
}

void RateGroup::Reset() {
  rate = 0;
  if (originSprite) Show();
}

void RatePanelController::Describe(Fields<RatePanelController>& f) {
  f.Add(FIELD(rateAndroidUrl))
      .Add(FIELD(rateIosUrl))
      .Add(FIELD(rateLimit))
      .Add(FIELD(rateGroup))
      .Add(FIELD(submitBtn))
      .Method("OnSubmitBtnClick", &RatePanelController::OnSubmitBtnClick)
      .Method("Dismiss", &RatePanelController::Dismiss);
}

void RatePanelController::OnCreate() {
  if (submitBtn) submitBtn->onClick.Subscribe(this, [this] { OnSubmitBtnClick(); });
}

void RatePanelController::OnSubmitBtnClick() {
  if (rateGroup && rateLimit < rateGroup->Rate()) {
    if (!Shared<Device>().OpenUrl(rateAndroidUrl)) LogWarning("The store page {} could not be opened", rateAndroidUrl);
  }
  GetObject().SetActive(false);
}

void RatePanelController::Dismiss() { GetObject().SetActive(false); }

// A pop-up opened again starts with no rating.
void RatePanelController::OnDisable() {
  if (rateGroup) rateGroup->Reset();
}

void Spindrel_UIPanel::Describe(Fields<Spindrel_UIPanel>& f) {
  f.Base<ui::UIPanel>().Add(FIELD(MainPanel)).Add(FIELD(GamePanel)).Add(FIELD(LoadingPanel)).Add(FIELD(RatePanel));
}

Task<> Spindrel_UIPanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  LogInfo("Spindrel_Panel Init");
  if (GamePanel) GamePanel->Init();
  return {};
}

Task<> Spindrel_UIPanel::OnExit(CancellationToken token) {
  UIPanel::OnExit(token).Forget();
  return {};
}

void SwitcherToggle::Describe(Fields<SwitcherToggle>& f) { f.Add(FIELD(unCheckedImg)).Add(FIELD(checkedImg)); }

void SwitcherToggle::OnCreate() {
  const Ref<Toggle> toggle = Get<Toggle>();
  if (!toggle) return;
  toggle->onValueChanged.Subscribe(this, [this](bool isOn) { OnToggleValueChanged(isOn); });
  OnToggleValueChanged(toggle->IsOn());
}

void SwitcherToggle::OnToggleValueChanged(bool isChecked) {
  if (checkedImg) checkedImg->SetActive(isChecked);
  if (unCheckedImg) unCheckedImg->SetActive(!isChecked);
}

void GamePlayScoreUIControler::Describe(Fields<GamePlayScoreUIControler>& f) {
  f.Add(FIELD_AS(cameraObject, "camera")).Add(FIELD(bonusTextOrigin)).Add(FIELD(gamePlay)).Add(FIELD(ball));
}

void GamePlayScoreUIControler::OnFirstFrame() {
  format = bonusTextOrigin->GetText();
  for (const Ref<AbstractBaseGamePlay>& mode : gamePlay->GetAll<AbstractBaseGamePlay>()) {
    mode->ScoreEv().Subscribe(this, [this](const ScoreEvent& e) { OnGamePlayScore(e.score); });
    mode->WinEv().Subscribe(this, [this] { ClearAll(); });
    mode->FailEv().Subscribe(this, [this] { ClearAll(); });
  }
  for (int i = 0; i < kPreparedScoreTexts; ++i) {
    const Ref<Text> text = Rent();
    text->GetObject().SetActive(false);
    idle.push_back(text);
  }
}

Ref<Text> GamePlayScoreUIControler::Rent() {
  while (!idle.empty()) {
    const Ref<Text> text = idle.back();
    idle.pop_back();
    if (text) return text;
  }
  const Ref<Text> copy = Instantiate(bonusTextOrigin, &GetObject());
  copy->GetObject().SetActive(true);
  return copy;
}

void GamePlayScoreUIControler::OnGamePlayScore(int value) {
  const Ref<Camera> camera = cameraObject ? cameraObject->Get<Camera>() : nullptr;
  if (!camera || !ball) return;
  const Vec3 screen = camera->WorldToScreenPoint(ball->WorldPosition());
  const Ref<Text> text = Rent();
  shown.push_back(text);
  Object& object = text->GetObject();
  object.SetActive(true);
  // The pop-ups stand on the screen's own grid: the canvas's centre is its origin.
  object.SetLocalPosition(Vec3(screen.x - 540, screen.y - 960, 0));
  object.SetLocalRotation(Vec3(0));
  text->SetText(services::FormatText(format, {std::to_string(value)}));
  KillTweens(&object);
  TweenMoveBy(&object, Space::Local, Vec3(0, kScoreRise, 0), kScoreSeconds)
      .OnComplete([this, text] { Release(text); })
      .SetOwner(this);
}

void GamePlayScoreUIControler::Release(const Ref<Text>& text) {
  std::erase(shown, text);
  if (!text) return;
  text->GetObject().SetActive(false);
  idle.push_back(text);
}

void GamePlayScoreUIControler::ClearAll() {
  for (const Ref<Text>& text : std::vector(shown)) {
    if (text) KillTweens(&text->GetObject());
    Release(text);
  }
}

void CameraFit::Fit(Camera& camera, float screenWidth, float screenHeight) {
  if (screenHeight / screenWidth > kTallScreen) camera.SetFieldOfView(kTallFieldOfView);
}

void CameraFit::OnCreate() {
  if (const Ref<Camera> camera = Get<Camera>()) {
    // The screen is letterboxed to the canvas, so its shape is the camera's viewport on it.
    const Rect area = camera->GetView().ScreenArea();
    Fit(*camera, area.size.x, area.size.y);
  }
}

}  // namespace zembrel::spindrel
