#include "frame/back_key.h"

#include "engine/core/shared.h"
#include "frame/buttons.h"
#include "frame/scope.h"
#include "frame/ui_frame.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {

ZEMBREL_COMPONENT(BackKey);
ZEMBREL_COMPONENT(GroupsBackKey);

bool BackKey::Press() {
  const Ref<UiBtn> button = Get<UiBtn>();
  return button && button->PressByKey();
}

void GroupsBackKey::OnUpdate() {
  if (!Shared<roads::StartScene>().useSelfOnly || !ui::BackKey::WentDown()) return;
  const std::vector<Ref<Object>>& stack = UiFrame::UiStack();
  for (auto group = stack.rbegin(); group != stack.rend(); ++group) {
    if (!*group) continue;
    if ((*group)->IsActiveInHierarchy()) ui::BackKey::PressIn(**group);
    return;
  }
}

}  // namespace zembrel::frame
