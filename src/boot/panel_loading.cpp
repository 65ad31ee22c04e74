#include "boot/panel_loading.h"

#include <algorithm>

#include "boot/utils/aot_const.h"
#include "boot/utils/aot_utils.h"
#include "boot/utils/boot_texts.h"
#include "boot/utils/scope.h"
#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/world.h"
#include "services/roads/boot_startup.h"
#include "services/roads/named_entries.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"
#include "ui/ui_stack.h"

namespace zembrel::boot {
namespace {

bool& ShowingFlag() { return Shared<roads::BootLoading>().showing; }

// The older build's records, read from its file once a run; the start screens and the play screen go by them.
void LoadOlderRecords() { roads::CallStatic("MyGame", "AttrGameGlobal", "TryInit"); }

constexpr float kBlockingSize = 10000;
constexpr float kBlockingAlpha = 0.5f;
constexpr float kNetErrorFromScale = 0.2f;
constexpr float kNetErrorPopSeconds = 0.2f;

// The loading screen has gone with its world.
Task<> NothingToShow() { co_return; }

Ref<Object> Part(const Object& parent, std::string_view name) { return RequirePart(parent, name, "loading screen"); }

const bool kRegistered = roads::RegisterComponentAdder(
    "MyGame", "PanelLoading", [](Object& object) { return Ref<Component>(object.Add<PanelLoading>()); });

}  // namespace

ZEMBREL_COMPONENT(PanelLoading);

bool PanelLoading::Showing() { return ShowingFlag(); }

void PanelLoading::SetAndStart() {
  ShowingFlag() = true;
  Object& panel = GetObject();
  panel.SetActive(true);
  parentBrand = Part(panel, "ParentBrand");
  parentLoading = Part(panel, "ParentLoading");
  txtLoadingProgress = Part(panel, "Txt-LoadingProgress")->Get<Text>();
  imgLoading = Part(panel, "Img-Loading")->Get<Image>();
  windowNetError = Part(panel, "Window-NetError");
  btnRetry = Part(*windowNetError, "Btn-Retry");
  txtDownload = Part(panel, "Txt-Download")->Get<Text>();
  imgDownload = Part(panel, "Img-Download")->Get<Image>();
  txtDownload->SetText("");
  imgDownload->GetObject().Parent()->SetActive(false);
  parentLoading->SetActive(false);
  parentBrand->SetActive(true);
  windowNetError->SetActive(false);
  timestampEnter = DateTime::Utc(Time::Now()).UnixMillis();
  standAloneOpened = false;
  Shared<roads::BootLoading>().waitHomePanelLoading = [self = Ref<PanelLoading>(this)](float seconds) {
    if (self) self->WaitHomePanelLoading(seconds);
  };
}

// The frame passes its own texts, in the player's language.
void PanelLoading::ShowInfo(const std::string& info) {
  if (txtDownload) txtDownload->SetText(info);
}

void PanelLoading::ShowLoadingInfo(const std::string& show) {
  if (txtDownload && imgDownload->GetObject().Parent()->IsActive()) txtDownload->SetText(show);
}

void PanelLoading::SetProgress(float progressRate, bool instantly) {
  if (!imgDownload || progressRate <= 0) return;
  imgDownload->GetObject().Parent()->SetActive(true);
  imgDownload->SetFillAmount(progressRate);
}

void PanelLoading::EndAndExit() { EndSequence().Forget(); }

float PanelLoading::BarFill() const { return imgLoading ? imgLoading->FillAmount() : 0; }

void PanelLoading::Hide() {
  ShowingFlag() = false;
  GetObject().SetActive(false);
}

Task<> PanelLoading::EndSequence() {
  GetObject().SetAsLastSibling();
  if (Shared<roads::StartScene>().useSelfOnly) {
    // The start screen goes by the older build's own records, which nothing has read yet.
    LoadOlderRecords();
    OpenFirstScreen();
    co_return Hide();
  }

  // A device clock set back meanwhile (to the network's time, say) must not hold the brand for as long as it moved.
  const float elapsed =
      std::max(static_cast<float>(DateTime::Utc(Time::Now()).UnixMillis() - timestampEnter) / 1000, 0.0f);
  if (elapsed < kMinimumBrandSeconds) co_await Delay(kMinimumBrandSeconds - elapsed);
  ShowProgressPage();
  CreateTaskForRetry();
  FollowProgress(bar.Restart()).Forget();
  const roads::BootStartup& startup = Shared<roads::BootStartup>();
  while (!startup.selfInited) co_await NextFrame();
  LoadOlderRecords();
  // The start screen of its own stays until it closes itself; the home opens beneath nothing.
  while (Shared<roads::BootLoading>().startScreenStandAlone) co_await NextFrame();
  if (standAloneOpened) {
    co_await AnswerBeforeTheFirstScreen();
    OpenFirstScreen();
    co_return;
  }
  // The bar ends just past full, so that the last step of easing shows 100%.
  Shared<roads::BootStartup>().totalInitProgress = std::max(startup.totalInitProgress, 1.01f);
  while (BarFill() < 1) co_await NextFrame();
  co_await AnswerBeforeTheFirstScreen();
  OpenFirstScreen();
  Hide();
}

// A question that the first screen would cover is answered first, with the loading screen out of its way.
Task<> PanelLoading::AnswerBeforeTheFirstScreen() {
  const std::function<Task<>()>& question = Shared<roads::BootStartup>().beforeFirstScreen;
  if (!question) co_return;
  const Task<> answered = question();
  if (answered.IsDone()) co_return;
  Hide();
  co_await answered;
}

void PanelLoading::CreateTaskForRetry() {
  Shared<roads::BootStartup>().taskForRetry = [self = Ref<PanelLoading>(this)] {
    return self ? self->ShowNetErrorUntilRetry() : NothingToShow();
  };
}

Task<> PanelLoading::ShowNetErrorUntilRetry() {
  Object& window = *windowNetError;
  const std::string& failure = Shared<roads::BootStartup>().failure;
  if (const Ref<Object> message = FindUnder(window, "Txt-NetError")) {
    message->Get<Text>()->SetText(failure.empty() ? GetTextBy("net_error") : failure);
  }
  const Ref<Object> background = Object::Create("NetErrorBg", window.Parent());
  background->SetSiblingIndex(window.SiblingIndex());
  background->SetSizeDelta({kBlockingSize, kBlockingSize});
  background->Add<Image>()->SetColor({0, 0, 0, kBlockingAlpha});
  window.SetActive(true);
  ui::ExpandOnce(windowNetError, kNetErrorFromScale, 1, kNetErrorPopSeconds).task.Forget();
  const auto retried = std::make_shared<bool>(false);
  const Ref<Button> retry = btnRetry->Get<Button>() ? btnRetry->Get<Button>() : btnRetry->Add<Button>();
  const Subscription click = retry->onClick.Subscribe([retried, background, window = windowNetError] {
    if (background) background->Destroy();
    if (window) window->SetActive(false);
    *retried = true;
  });
  while (!*retried) co_await NextFrame();
  CreateTaskForRetry();
}

void PanelLoading::ShowProgressPage() {
  parentBrand->SetActive(false);
  parentLoading->SetActive(true);
  txtDownload->SetText("");
  imgDownload->GetObject().Parent()->SetActive(false);
  if (imgLoading) imgLoading->SetFillAmount(0);
}

// Start-up that runs past its time, or fails, gives way to the older build's start screen, which needs nothing of the
// server. Why start-up failed is in the log.
void PanelLoading::OpenStandAloneStart() {
  if (std::exchange(standAloneOpened, true)) return;
  LogWarning("启动超时，打开开始界面");
  Hide();
  LoadOlderRecords();
  Shared<roads::BootLoading>().startScreenStandAlone = true;
  if (const Ref<ui::UIStack> stack = World::Current().FindComponent<ui::UIStack>()) {
    stack->PushAsync(kStandAloneStart, true).Forget();
  }
}

void PanelLoading::OpenFirstScreen() {
  const AotConstClass constants = AotConst::Its() ? AotConst::Its()->aotConst : AotConstClass{};
  roads::CallStatic(constants.EntranceAssemblyName, constants.EntranceClassName,
                    constants.EntranceMethodNameForLoadingFinished);
}

Task<> PanelLoading::FollowProgress(CancellationToken token) {
  const roads::BootStartup& startup = Shared<roads::BootStartup>();
  while (imgLoading) {
    const float fill = imgLoading->FillAmount();
    imgLoading->SetFillAmount(std::clamp(fill + (startup.totalInitProgress - fill) * kEasing, 0.0f, 1.0f));
    if (txtLoadingProgress) {
      txtLoadingProgress->SetText(fmt::format("{}%", static_cast<int>(imgLoading->FillAmount() * 100)));
    }
    co_await NextFrame(token);
    if (startup.InitOvertime && !startup.selfInited) OpenStandAloneStart();
  }
}

void PanelLoading::WaitHomePanelLoading(float seconds) {
  ShowingFlag() = true;
  GetObject().SetActive(true);
  GetObject().SetAsLastSibling();
  ShowProgressPage();
  FillOver(seconds, bar.Restart()).Forget();
}

// Counted in steps of 0.02 in single precision, as the bar's own clock.
Task<> PanelLoading::FillOver(float seconds, CancellationToken token) {
  for (float progress = 0;;) {
    progress += 0.02f;
    if (seconds <= progress) break;
    imgLoading->SetFillAmount(progress / seconds);
    txtLoadingProgress->SetText(fmt::format("{}%", static_cast<int>(progress / seconds * 100)));
    co_await NextFixedStep(token);
  }
  Hide();
}

}  // namespace zembrel::boot
