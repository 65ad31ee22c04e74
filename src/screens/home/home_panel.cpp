#include "screens/home/home_panel.h"

#include "engine/canvas/snap_pager.h"
#include "screens/home/home_menu_button_controller.h"
#include "shell/gradient_background.h"

namespace zembrel::screens {

using shell::GradientBackground;

ZEMBREL_COMPONENT(HomePanel);

void HomePanel::Describe(Fields<HomePanel>& f) {
  f.Base<UIPanel>().Add(FIELD(horizontalScrollSnap)).Add(FIELD(homeMenuButtonController));
}

Task<> HomePanel::OnEnter(CancellationToken token) {
  UIPanel::OnEnter(token).Forget();
  GradientBackground::ApplyToMainCamera(GradientBackground::kHome);
  homeMenuButtonController->Init(horizontalScrollSnap);
  return {};
}

Task<> HomePanel::OnEnterForeground(Ref<UIPanel>, CancellationToken) {
  GradientBackground::ApplyToMainCamera(GradientBackground::kHome);
  return {};
}

}  // namespace zembrel::screens
