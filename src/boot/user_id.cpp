#include "boot/user_id.h"

#include "boot/utils/scope.h"
#include "engine/canvas/keyboard.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "platform/sign_in.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::boot {

ZEMBREL_COMPONENT(ShowUserId);
ZEMBREL_COMPONENT(CopyUserIDToClipboard);

void ShowUserId::OnCreate() {
  platform::OnUserIdChangedAsObservable().Subscribe(this, [this](const std::string&) { Show(); });
  Show();
}

void ShowUserId::Show() {
  if (GetObject().ChildCount() == 0) return;
  if (const Ref<Text> label = GetObject().Child(0)->Get<Text>()) label->SetText(social::User::Id());
}

void CopyUserIDToClipboard::OnPointerClick(const PointerEvent& event) {
  if (const auto& write = Shared<Keyboard>().writeClipboard) write(social::User::Id());
  if (const Ref<social::Container> root = social::Container::Instance()) {
    root->GetGlobalPrompt().ShowMsg(kCopied, kToastSeconds);
  }
}

}  // namespace zembrel::boot
