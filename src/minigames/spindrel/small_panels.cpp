#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/audio/audio_listener.h"
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/physics/collider.h"
#include "engine/view/camera.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/panels.h"
#include "services/localization/localization.h"
#include "social/ui/core/open_link.h"

namespace zembrel::spindrel {
namespace {

constexpr float kScoreRise = 200;
constexpr float kScoreSeconds = 1;
// The rise eases out as the tweens do by default.
constexpr Ease kScoreEase = Ease::OutQuad;
constexpr int kPreparedScoreTexts = 4;
constexpr float kTallScreen = 16.0f / 9.0f;
// Between the ball and a pop-up, and between pop-ups.
constexpr float kScoreGap = 12;
// The places a pop-up may stand in: in columns, in steps of its width plus the gap from the one above the ball, and
// in rows above that, in steps of half its height plus the gap: a later pop-up rises faster than an earlier one
// slowing down, so a full row above it is often met on the way. The first place that keeps it clear of the others
// wins, row by row; when none does, the one that meets the fewest.
constexpr float kScoreColumns[] = {0, -1, 1, -2, 2};
constexpr int kScoreRows = 7;
// Half the interface's width, whatever the window's shape, and the margin kept from its sides.
constexpr float kHalfCanvasWidth = 540;
constexpr float kCanvasMargin = 48;

// How far up a pop-up has risen after that many seconds.
float Risen(double seconds) { return kScoreRise * Evaluate(kScoreEase, static_cast<float>(seconds / kScoreSeconds)); }

// Whether two pop-ups that start `apart` seconds from one another ever cover each other while both rise. Both follow
// one curve, so only their heights apart change, and the later one is checked from its start to the earlier one's end.
bool MeetWhileRising(const Rect& earlier, double apart, const Rect& later) {
  const float across = std::abs(earlier.Center().x - later.Center().x);
  if (across >= (earlier.Width() + later.Width()) / 2) return false;
  constexpr int kSteps = 16;
  const double left = std::max(0.0, kScoreSeconds - apart);
  for (int i = 0; i <= kSteps; ++i) {
    const double s = left * i / kSteps;
    const float up = earlier.Center().y + Risen(apart + s) - later.Center().y - Risen(s);
    if (std::abs(up) < (earlier.Height() + later.Height()) / 2 + kScoreGap) return true;
  }
  return false;
}

}  // namespace

ZEMBREL_COMPONENT(RateGroup);
ZEMBREL_COMPONENT(RatePanelController);
ZEMBREL_COMPONENT(Spindrel_UIPanel);
ZEMBREL_COMPONENT(SwitcherToggle);
ZEMBREL_COMPONENT(SoundMonitoring);
ZEMBREL_COMPONENT(EventHub);
ZEMBREL_COMPONENT(GamePlayScoreUIControler);
ZEMBREL_COMPONENT(CameraFit);

void RateGroup::Describe(Fields<RateGroup>& f) { f.Add(FIELD(checkStateSprite)).Add(FIELD(onRate)); }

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
  onRate.Emit(rate);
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
#ifdef __ANDROID__
  const std::string& storePage = rateAndroidUrl;
#else
  const std::string& storePage = rateIosUrl;
#endif
  // The game covers the host's panels: a page that is not available says so on the game's panel.
  if (rateGroup && rateLimit < rateGroup->Rate()) social::OpenLink(storePage, GetObject().Parent());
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

void EventHub::Describe(Fields<EventHub>& f) { f.Add(FIELD(listeners)); }

void SoundMonitoring::OnCreate() {
  const Ref<LevelGamePlay> gamePlay = GetObject().GetInParents<LevelGamePlay>();
  if (gamePlay) listener = gamePlay->GetObject().GetInChildren<AudioListener>();
  if (!listener) {
    return LogWarning("{} has no level game play with an audio listener above it; its toggle changes no sound",
                      GetObject().Path());
  }
  const Ref<Toggle> toggle = Get<Toggle>();
  if (!toggle) return LogWarning("{} has no toggle to follow", GetObject().Path());
  toggle->onValueChanged.Subscribe(this, [this](bool isOn) { OnToggleValueChanged(isOn); });
  OnToggleValueChanged(toggle->IsOn());
}

void SoundMonitoring::OnToggleValueChanged(bool isChecked) {
  if (listener) listener->SetEnabled(isChecked);
}

void GamePlayScoreUIControler::Describe(Fields<GamePlayScoreUIControler>& f) {
  f.Add(FIELD_AS(cameraObject, "camera")).Add(FIELD(bonusTextOrigin)).Add(FIELD(gamePlay)).Add(FIELD(ball));
}

void GamePlayScoreUIControler::OnFirstFrame() {
  format = bonusTextOrigin->GetText();
  for (const Ref<AbstractBaseGamePlay>& mode : gamePlay->GetAll<AbstractBaseGamePlay>()) {
    // The turbo level is won without a score, which the game panel shows neither in play nor in its result.
    if (!dynamic_cast<TurboLevelGamePlay*>(mode.Get())) {
      mode->ScoreEv().Subscribe(this, [this](const ScoreEvent& e) { OnGamePlayScore(e.score); });
    }
    mode->WinEv().Subscribe(this, [this] { ClearAll(); });
    mode->FailEv().Subscribe(this, [this] { ClearAll(); });
    mode->ResetEv().Subscribe(this, [this] { ClearAll(); });
  }
  Prepare().Forget();
}

Task<> GamePlayScoreUIControler::Prepare() {
  for (int made = 0; made < kPreparedScoreTexts; ++made) {
    if (made > 0) co_await NextFrame();
    // The template goes with the controller's tree: nothing is left to prepare for.
    if (!bonusTextOrigin) co_return;
    const Ref<Text> text = CreateInstance();
    text->GetObject().SetActive(false);
    idle.push_back(text);
  }
}

Ref<Text> GamePlayScoreUIControler::CreateInstance() {
  const Ref<Text> copy = Instantiate(bonusTextOrigin, &GetObject());
  copy->GetObject().SetActive(true);
  return copy;
}

Ref<Text> GamePlayScoreUIControler::Rent() {
  while (!idle.empty()) {
    const Ref<Text> text = idle.back();
    idle.pop_back();
    if (text) return text;
  }
  return CreateInstance();
}

// The game play moves its camera in the late update, so the ball is seen where the frame shows it only once every late
// update has run.
void GamePlayScoreUIControler::OnEnable() {
  following = Scheduler::Current().On(Phase::Layout, [this] { Follow(); });
}

void GamePlayScoreUIControler::OnDisable() { following.Dispose(); }

void GamePlayScoreUIControler::OnGamePlayScore(int value) {
  const Ref<Camera> camera = cameraObject ? cameraObject->Get<Camera>() : nullptr;
  if (!camera || !ball) return;
  const Vec3 screen = camera->WorldToScreenPoint(ball->WorldPosition());
  const Ref<Text> text = Rent();
  Object& object = text->GetObject();
  object.SetActive(true);
  object.SetAsLastSibling();
  // The interface stands in the middle of a wide window and is as tall as a tall one: the ball's screen point is taken
  // into the pop-ups' own space.
  const Vec2 point = ScreenToLocal(GetObject(), Vec2(screen));
  object.SetLocalPosition(Vec3(point, 0));
  object.SetLocalRotation(Vec3(0));
  text->SetText(services::FormatText(format, {std::to_string(value)}));
  // The rect is cut to the letters, so that the pop-ups beside one another are told apart by what shows.
  const Vec2 most = bonusTextOrigin->GetObject().Size();
  const Vec2 size(std::min(most.x, std::ceil(text->PreferredWidth()) + kScoreGap), most.y);
  const Rect box = Place(point, size, BallRadius(*camera, screen));
  object.SetSize(size);
  object.SetPivot(Vec2(0.5f) - (box.Center() - point) / size);
  shown.push_back({text, Time::Seconds(), point, box});
}

float GamePlayScoreUIControler::Raised(const Shown& popup, double now) {
  return std::max(Risen(now - popup.start), popup.height);
}

// Lowest first, each pop-up stands clear above the ball and above those under it that it is over: the ball pushes up
// what it comes up to, and what is pushed pushes up what stands on it.
void GamePlayScoreUIControler::Follow() {
  const double now = Time::Seconds();
  for (const Shown& s : std::vector(shown)) {
    if (!s.text || now - s.start >= kScoreSeconds) Release(s.text);
  }
  if (shown.empty()) return;
  const auto where = [now](const Shown& s) { return Rect{s.box.min + Vec2(0, Raised(s, now)), s.box.size}; };
  std::ranges::sort(shown, {}, [&](const Shown& s) { return where(s).min.y; });
  float clear = std::numeric_limits<float>::lowest();
  if (const Ref<Camera> camera = cameraObject ? cameraObject->Get<Camera>() : nullptr; camera && ball) {
    const Vec3 screen = camera->WorldToScreenPoint(ball->WorldPosition());
    clear = ScreenToLocal(GetObject(), Vec2(screen)).y + BallRadius(*camera, screen) + kScoreGap;
  }
  for (auto it = shown.begin(); it != shown.end(); ++it) {
    const Rect at = where(*it);
    float bottom = std::max(at.min.y, clear);
    for (auto under = shown.begin(); under != it; ++under) {
      const Rect below = where(*under);
      const bool over = std::abs(at.Center().x - below.Center().x) < (at.Width() + below.Width()) / 2;
      if (over) bottom = std::max(bottom, below.Max().y + kScoreGap);
    }
    it->height = bottom - it->box.min.y;
    it->text->GetObject().SetLocalPosition(Vec3(it->point + Vec2(0, it->height), 0));
  }
}

float GamePlayScoreUIControler::BallRadius(const Camera& camera, Vec3 screen) const {
  const Ref<SphereCollider> sphere = ball->Get<SphereCollider>();
  if (!sphere) return 0;
  const Vec3 scale = ball->WorldScale();
  const float radius = sphere->Radius() * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  const Vec3 top = camera.WorldToScreenPoint(ball->WorldPosition() + Vec3(0, radius, 0));
  return glm::length(Vec2(top) - Vec2(screen));
}

Rect GamePlayScoreUIControler::Place(Vec2 point, Vec2 size, float ballRadius) const {
  const double now = Time::Seconds();
  // Where another would have started to rise to where it stands now. One that was pushed above its rise waits there
  // for its rise instead, and what still pushes them is settled frame by frame.
  const auto started = [now](const Shown& other) {
    return Rect{other.box.min + Vec2(0, Raised(other, now) - Risen(now - other.start)), other.box.size};
  };
  Rect best;
  int fewest = -1;
  for (int row = 0; row < kScoreRows; ++row) {
    const float bottom = point.y + ballRadius + kScoreGap + row * (size.y + kScoreGap) / 2;
    for (const float column : kScoreColumns) {
      const float x = point.x + column * (size.x + kScoreGap);
      if (column != 0 && std::abs(x) + size.x / 2 > kHalfCanvasWidth - kCanvasMargin) continue;
      const Rect box{Vec2(x - size.x / 2, bottom), size};
      int met = 0;
      for (const Shown& other : shown) met += MeetWhileRising(started(other), now - other.start, box) ? 1 : 0;
      if (met == 0) return box;
      if (fewest < 0 || met < fewest) {
        best = box;
        fewest = met;
      }
    }
  }
  return best;
}

void GamePlayScoreUIControler::Release(const Ref<Text>& text) {
  std::erase_if(shown, [&](const Shown& s) { return s.text == text; });
  if (!text) return;
  text->GetObject().SetActive(false);
  idle.push_back(text);
}

void GamePlayScoreUIControler::ClearAll() {
  for (const Shown& s : std::vector(shown)) Release(s.text);
}

float CameraFit::FieldOfView(float own, float screenWidth, float screenHeight) {
  return screenHeight / screenWidth > kTallScreen ? kTallFieldOfView : own;
}

void CameraFit::OnCreate() {
  camera = Get<Camera>();
  if (!camera) return;
  ownFieldOfView = camera->FieldOfView();
  Fit();
}

void CameraFit::OnLateUpdate() {
  if (!camera) return;
  if (camera->GetView().ScreenArea().size != fitted) Fit();
}

void CameraFit::Fit() {
  // The screen has the window's shape, which is the camera's viewport on it.
  fitted = camera->GetView().ScreenArea().size;
  camera->SetFieldOfView(FieldOfView(ownFieldOfView, fitted.x, fitted.y));
}

}  // namespace zembrel::spindrel
