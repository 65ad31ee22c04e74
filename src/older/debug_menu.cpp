/*
 * Fills and toggles a menu of labelled options, and carries out several of the actions behind
 * them. Quitting without a save takes two shared flags: one asks the application to quit, the
 * other is there to be asked about through `QuittingWithoutSaving`. The score and gem helpers work
 * only on the data handed to them.
 */
#include "older/debug_menu.h"

#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/host/application.h"
#include "frame/ui_tools.h"
#include "older/my_ad_manager.h"
#include "older/saved_state.h"
#include "services/roads/start_scene.h"

namespace zembrel::older {
namespace {

// As the menu's template lays its options out.
constexpr float kMenuPadding = 40;
constexpr float kOptionGap = 14;
constexpr int kDebugPoints = 100;
constexpr int kDebugGems = 5;

struct QuitWithout {
  bool requested = false;
};

}  // namespace

void FillDebugMenu(frame::UiSelect& menu, const std::vector<std::string>& labels) {
  // Only the number of options is compared, so other labels of the same count leave the menu as it
  // is.
  if (menu.GetOptionsCount() == static_cast<int>(labels.size())) return;
  menu.RemoveAllOptions(true);
  // One gap less, since the loop adds one per option: three options 50 high give 66 + 3 * 64 =
  // 258.
  float height = 2 * kMenuPadding - kOptionGap;
  for (const std::string& label : labels) {
    const Ref<Object> option = menu.AddOption();
    if (const Ref<Text> text = option->GetInChildren<Text>()) text->SetText(label);
    height += option->Size().y + kOptionGap;
  }
  menu.GetObject().SetSize({menu.GetObject().Size().x, height});
}

void ToggleDebugMenu(frame::UiSelect& menu) {
  frame::UiTools::ChangeSortingLayerAndOrderFor(menu.GetObject(), 1, false);
  if (menu.isON) {
    menu.TurnOff();
  } else {
    menu.TurnOn(true);
  }
}

void QuitWithoutSaving() {
  Shared<QuitWithout>().requested = true;
  Shared<Application>().quitRequested = true;
}

bool QuittingWithoutSaving() { return Shared<QuitWithout>().requested; }

// The order must match `PlayDebugOption`.
const std::vector<std::string>& PlayDebugOptions() {
  static const std::vector<std::string> options = {"Game over",    "+100 points",  "New pieces", "Combo +1",
                                                   "Reset & quit", "Ads on / off", "Gems -5"};
  return options;
}

int DebugPoints(const GameData& data, const std::optional<ScoreModeData>& scoreMode) {
  // At 250 of 300 points this gives 50, at 320 it gives -20.
  return scoreMode ? std::min(kDebugPoints, scoreMode->targetScore - data.normalScore) : kDebugPoints;
}

bool TakeDebugGems(GemModeData& gems) {
  std::vector<int>& left = gems.targetGemLeft;
  // Asked before the subtraction, which may close the last open target: 3 left becomes 0, yet the
  // answer is true.
  const bool open = std::ranges::any_of(left, [](int n) { return n > 0; });
  for (int& n : left) n = std::max(0, n - kDebugGems);
  return open;
}

void ResetAndQuit() {
  SaveAndLoad::Its().Delete();
  QuitWithoutSaving();
}

void SwitchAds() {
  bool& useAd = Shared<roads::StartScene>().useAd;
  useAd = !useAd;
  if (!useAd) MyAdManager::Its().HideBannerAd();
}

}  // namespace zembrel::older
