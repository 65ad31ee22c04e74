#include "platform/database.h"
#include "services/localization/localization.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/weekly/weekly_user_leaderboard_view_controller.h"
#include "ui/ui_panel.h"

namespace zembrel::social {
namespace {

// The host of the weekly screen in the demonstration scene. It grants no reward.
//
// Fields: controller; buttons (shown with a finished week); currentViews (the running week's podium and list);
// fewPlayers (shown when all stand on the podium).
class WeeklyBoardPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<WeeklyBoardPanel>& f) {
    f.Base<UIPanel>().Add(FIELD(controller)).Add(FIELD(buttons)).Add(FIELD(currentViews)).Add(FIELD(fewPlayers));
  }

 private:
  void OnCreate() override {
    UIPanel::OnCreate();
    platform::OnConnectionStateChangedAsObservable().Subscribe(this, [this](bool connected) { isOnline = connected; });
    controller->checkIsOnline = [this] { return CheckIsOnline(); };
    controller->getWeeklyCycleData = [this](const std::string&, bool isLastWeek) { OnWeekChecked(isLastWeek); };
    controller->getLeaderboardData = [this](const WeeklyGroup& entries, bool fromContinue) {
      hasContinued = fromContinue;
      fewPlayers->SetActive(std::ssize(entries) <= kPodiumSize);
    };
    controller->onButtonPressed = [this](const std::array<Ref<Object>, 2>& lastViews) {
      buttons->SetActive(!hasContinued);
      for (const Ref<Object>& view : lastViews) view->SetActive(!hasContinued);
      for (const Ref<Object>& view : currentViews) view->SetActive(hasContinued);
    };
    controller->GetObject().SetActive(true);
  }

  bool CheckIsOnline() const {
    if (!isOnline) Prompt().ShowMsg(services::Tr("boardFailed"));
    return isOnline;
  }

  void OnWeekChecked(bool isLastWeek) {
    buttons->SetActive(isLastWeek);
    if (isLastWeek) TryWeeklyStep(controller->LoadCurrentDataWhenIsLastWeek()).Forget();
  }

  Ref<WeeklyUserLeaderboardViewController> controller;
  Ref<Object> buttons;
  std::vector<Ref<Object>> currentViews;
  Ref<Object> fewPlayers;

  bool isOnline = false;
  bool hasContinued = false;
};

}  // namespace

ZEMBREL_COMPONENT(WeeklyBoardPanel);

}  // namespace zembrel::social
