#include "older/debug_menu.h"

#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "engine/host/application.h"
#include "frame/ui_tools.h"

namespace zembrel::older {
namespace {

// As the menu's template lays its options out.
constexpr float kMenuPadding = 40;
constexpr float kOptionGap = 14;

struct QuitWithout {
  bool requested = false;
};

}  // namespace

void FillDebugMenu(frame::UiSelect& menu, const std::vector<std::string>& labels) {
  if (menu.GetOptionsCount() == static_cast<int>(labels.size())) return;
  menu.RemoveAllOptions(true);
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

}  // namespace zembrel::older
