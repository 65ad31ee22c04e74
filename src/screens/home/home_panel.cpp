/*
 * Joins the pager to the menu bar, the language and the camera's background. The language is
 * followed from creation on, while the bar is connected at each entry. Entering and returning to
 * the foreground both set the home background, because other panels put their own on the same
 * camera.
 */
#include "screens/home/home_panel.h"

#include "engine/canvas/snap_pager.h"
#include "screens/home/home_menu_button_controller.h"
#include "services/localization/localization.h"
#include "services/localization/localization_dictionary.h"
#include "services/localization/rtl_mirror.h"
#include "shell/gradient_background.h"

namespace zembrel::screens {

using shell::GradientBackground;

ZEMBREL_COMPONENT(HomePanel);

void HomePanel::Describe(Fields<HomePanel>& f) {
  f.Base<UIPanel>().Add(FIELD(horizontalScrollSnap)).Add(FIELD(homeMenuButtonController));
}

// The pages stand in the order of the menu bar's buttons, which a language written from right to left turns round.
void HomePanel::OnCreate() {
  UIPanel::OnCreate();
  const Ref<services::LocalizationDictionary> dictionary = services::Localization::Instance().Dictionary();
  // Without a dictionary the pager keeps the direction it already has.
  if (!dictionary) return;
  dictionary->CurrentLanguage().Subscribe(this, [pager = horizontalScrollSnap](const std::string& language) {
    pager->SetFromTheRight(services::IsRightToLeftLanguage(language));
  });
}

Task<> HomePanel::OnEnter(CancellationToken token) {
  // The base's entry is started but not awaited, so the background and the menu bar are set
  // without waiting for it to end.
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
