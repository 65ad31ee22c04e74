/*
 * Starts the social layer by itself and gives it a main screen. The loading panel awaits its tasks
 * in order, LoginTask among the kinds it can hold, then pushes the main panel and destroys its own
 * object. Panels are created by name through a factory that looks for a demo template first. The
 * main panel and the clan switch then follow values in the player's record, and buttons push
 * further panels onto the stack.
 */
#include "social/ui/demo/demo_shell.h"

#include "engine/async/observable_ops.h"
#include "engine/canvas/text.h"
#include "engine/canvas/toggle.h"
#include "engine/host/launch_options.h"
#include "engine/scene/templates.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(DemoLoadingPanel);

void DemoLoadingPanel::Describe(Fields<DemoLoadingPanel>& f) {
  f.Add(FIELD(uiStack)).Add(FIELD(problemText)).Add(FIELD(tasks));
}

Task<> DemoLoadingPanel::Run() {
  for (const auto& task : tasks) co_await RunUntilDone(task);
  try {
    co_await uiStack->PushAsync("MainPanel");
  } catch (const std::exception& error) {
    // Rethrowing skips the Destroy below, so the loading object stays and keeps the message on
    // screen.
    problemText->SetText(error.what());
    throw;
  }
  GetObject().Destroy();
}

// Returns once the task succeeds. A task that may run again is retried after each failure without
// limit; another one's exception goes on to Run, which then opens no panel.
Task<> DemoLoadingPanel::RunUntilDone(std::shared_ptr<ITask> task) {
  constexpr float kRetrySeconds = 0.5f;
  while (true) {
    try {
      co_await task->RunAsync([](float share) { LogInfo("Loading: {}", share); }, {});
      problemText->SetText("");
      co_return;
    } catch (const std::exception& error) {
      problemText->SetText(error.what());
      if (!task->RunsAgainAfterAFailure()) throw;
    }
    // The wait stands after the handler because C++ allows no co_await inside a catch block. The
    // token ties it to the life of this component.
    co_await DelayUnscaled(kRetrySeconds, DestroyToken());
  }
}

ZEMBREL_CLASS(DemoLoadingPanel::ITask, LoginTask);

Task<> LoginTask::RunAsync(std::function<void(float)> progress, CancellationToken token) {
  return Container::Instance()->InitBackendAsync(std::move(progress), std::move(token));
}

ZEMBREL_COMPONENT(DemoPanelFactory);

Task<Ref<ui::UIPanel>> DemoPanelFactory::CreatePanelAsync(std::string name, CancellationToken token) {
  // "MainPanel" becomes "DemoMainPanel" if there is such a template, and otherwise stays
  // "MainPanel".
  const std::string own = "Demo" + name;
  return TemplatePanelFactory::CreatePanelAsync(Shared<Templates>().Has(own) ? own : name, std::move(token));
}

ZEMBREL_COMPONENT(MainPanel);

void MainPanel::Describe(Fields<MainPanel>& f) {
  f.Base<UIPanel>().Add(FIELD(levelText)).Add(FIELD(currencyText)).Add(FIELD(clanToggle));
}

Task<> MainPanel::OnEnter(CancellationToken token) {
  constexpr float kEndOfBurst = 0.25f;
  ShowPlayer();
  Container::Instance()->OnRequireReload().Subscribe(this, [this] { ShowPlayer(); });
  if (Shared<LaunchOptions>().dev) {
    clanToggle->onClick.Subscribe(this, [this] { ++tapsInBurst; });
    Debounce(clanToggle->onClick, kEndOfBurst).Subscribe(this, [this, token] {
      // The debounce fires once the taps have paused for a quarter of a second. Three quick taps
      // give 3 and open the panel once; a single tap gives 1 and does nothing. The exchange resets
      // the count for the next burst.
      if (std::exchange(tapsInBurst, 0) > 1) UiStack()->PushAsync("DebugPanel", true, token).Forget();
    });
  }
  return UIPanel::OnEnter(std::move(token));
}

// The level as the profile shows it, counted from 1.
void MainPanel::ShowPlayer() {
  // Asks for User::Level() again on each call, so after a reload the watch is on the reference
  // valid by then. The label is checked because a value may arrive when it is gone.
  levelWatch = OnIntValueChangedAsObservable(User::Level()).Subscribe([label = levelText](int level) {
    if (label) label->SetText(std::to_string(LevelNumber(level)));
  });
  currencyWatch = SubscribeToTmpText(User::Currency(), currencyText, "{0}");
}

ZEMBREL_COMPONENT(ClanMembershipSwitch);

void ClanMembershipSwitch::Describe(Fields<ClanMembershipSwitch>& f) { f.Add(FIELD(inClan)).Add(FIELD(outOfClan)); }

void ClanMembershipSwitch::OnCreate() {
  OnStrValueChangedAsObservable(User::ClanId()).Subscribe(this, [this](const std::string& clanId) {
    // An empty clan id means no clan, so exactly one of the two objects is active after each
    // value.
    inClan->SetActive(!clanId.empty());
    outOfClan->SetActive(clanId.empty());
  });
}

ZEMBREL_COMPONENT(OpenPanelButton);

void OpenPanelButton::OnCreate() {
  Get<Button>()->onClick.Subscribe(this, [this] { return GetMainUIStack(*this)->PushAsync(panel, false); });
}

}  // namespace zembrel::social
