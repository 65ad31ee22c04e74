#include "older/group_rate_us.h"

#include <utility>

#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/host/device.h"
#include "frame/deferred_actions.h"
#include "frame/my_async.h"
#include "frame/ui_tools.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kShrinkSeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(GroupRateUs);

void GroupRateUs::Describe(Fields<GroupRateUs>& f) {
  f.Base<frame::UiGroupSingleton<GroupRateUs>>();
  f.Add(FIELD(windowRateUs)).Add(FIELD(parentStars)).Add(FIELD(btnOK)).Add(FIELD(btnCloseWindow));
  f.Add(FIELD(textNoStore));
}

void GroupRateUs::Init() {
  UiGroupSingleton<GroupRateUs>::Init();
  const SettingsFile& links = Shared<GameLinks>().file;
#ifdef __ANDROID__
  storeUrl = links.String("androidURL");
#else
  storeUrl = links.String("iOSURL");
#endif
}

void GroupRateUs::Refresh() {
  _activeStarCount = 0;
  leaving = false;
  if (const Ref<Object> green = btnOK->Find("Green")) green->SetActive(false);
  textNoStore->SetActive(false);
  if (parentStars->Children().size() == 1) {
    const Ref<Object> first = parentStars->Children().front();
    frame::UiTools::SetUiClick(*first, [this] { StarClicked(0); });
    stars = {first};
    for (int i = 1; i < kStars; ++i) {
      const Ref<Object> star = first->Clone(parentStars);
      frame::UiTools::SetUiClick(*star, [this, i] { StarClicked(i); });
      stars.push_back(star);
    }
  }
  for (const Ref<Object>& star : stars) star->Children().front()->SetActive(false);
  frame::UiTools::SetUiClick(*btnOK, [this] { OkClicked(); });
  frame::UiTools::SetUiClick(*btnCloseWindow, [this] { Leave(); });
  ui::ExpandTwice(windowRateUs, 0.2f, 1.2f, 0.3f, 1.0f, 0.1f).task.Forget();
  // Written at once: the next save may come only with the next game, and a kill before it would ask again.
  State().timestampLastAppearRateUs = frame::GetTimestampForNow();
  PanelGame::SaveNow();
}

void GroupRateUs::StarClicked(int index) {
  for (int j = 0; j < std::ssize(stars); ++j) stars[j]->Children().front()->SetActive(j <= index);
  _activeStarCount = index + 1;
  textNoStore->SetActive(false);
  if (const Ref<Object> green = btnOK->Find("Green")) green->SetActive(true);
}

void GroupRateUs::OkClicked() {
  if (_activeStarCount == 0 || leaving) return;
  if (_activeStarCount == kStars) {
    if (!storeUrl.empty() && Shared<Device>().OpenUrl(storeUrl)) {
      leaving = true;
      frame::UiFrame::Pop(1);
      return;
    }
    // The notice keeps the window until the player closes it. It says that there is no store page, or, when there is
    // one, that it would not open.
    textNoStore->SetActive(true);
    if (!storeUrl.empty()) {
      Text& label = *textNoStore->Find("Label")->Get<Text>();
      if (Shared<roads::StartScene>().useSelfOnly) {
        label.SetText("This page is not available right now.");
      } else {
        label.SetTextKey("linkUnavailable");
      }
    }
    return;
  }
  Leave();
}

void GroupRateUs::Leave() {
  if (std::exchange(leaving, true)) return;
  frame::MyAsync::StartUnstoppable([this] { return ShrinkAway(); }).Forget();
}

// A rating of one to four stars closes the window too, rather than leave a hidden window on the stack.
Task<> GroupRateUs::ShrinkAway() {
  co_await ui::ExpandOnce(windowRateUs, 1.0f, 0, kShrinkSeconds).task;
  co_await frame::MyAsync::Delay(kShrinkSeconds);
  frame::UiFrame::Pop(1);
}

}  // namespace zembrel::older
