/*
 * Runs the start-up screen: a splash that fades in and out, then a bar whose percentage follows
 * its fill, then a fade to nothing. While the panel is enabled it holds the shared loading cover's
 * flag up.
 */
#include "launch/loading_panel.h"

#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "shell/loading_cover.h"

namespace zembrel::launch {
namespace {

constexpr float kBrandFadeSeconds = 1;
constexpr float kBarSeconds = 0.3f;
constexpr float kCloseSeconds = 0.5f;

}  // namespace

ZEMBREL_COMPONENT(LoadingPanel);

void LoadingPanel::Describe(Fields<LoadingPanel>& f) {
  f.Add(FIELD(mainGroup));
  f.Add(FIELD(brand));
  f.Add(FIELD(loading));
  f.Add(FIELD(progress));
  f.Add(FIELD(progressText));
  f.Add(FIELD(messageText));
  f.Add(FIELD(detailText));
}

void LoadingPanel::OnEnable() { Shared<shell::LoadingCover>().up = true; }

// The cover may be gone by now, so it is looked up and tested for null.
void LoadingPanel::OnDisable() {
  if (auto* cover = FindShared<shell::LoadingCover>()) cover->up = false;
}

void LoadingPanel::Init() {
  mainGroup->SetAlpha(1);
  brand->SetAlpha(0);
}

Task<> LoadingPanel::GameStartLoading() {
  Init();
  co_await TweenAlpha(brand, 1, kBrandFadeSeconds);
  co_await TweenAlpha(brand, 0, kBrandFadeSeconds);
  loading->SetActive(true);
}

// A tween still running towards an earlier value is killed first, or both would write the fill.
// The text truncates: a fill of 0.456 reads 45%.
void LoadingPanel::SetProgressBar(float value) {
  progressTween.Kill();
  progressTween = TweenFillAmount(progress, value, kBarSeconds).SetOwner(this).OnUpdate([this] {
    progressText->SetText(fmt::format("{}%", static_cast<int>(progress->FillAmount() * 100)));
  });
}

void LoadingPanel::ShowMessage(const std::string& message, const std::string& detail) {
  messageText->SetText(message);
  detailText->SetText(detail);
}

// Raycasts stop blocking at once, while the object stays active until the half-second fade
// completes.
void LoadingPanel::Close() {
  progressTween.Kill();
  mainGroup->SetBlocksRaycasts(false);
  TweenAlpha(mainGroup, 0, kCloseSeconds).SetOwner(this).OnComplete([this] { GetObject().SetActive(false); });
}

}  // namespace zembrel::launch
