#pragma once

#include "engine/scene/component.h"
#include "platform/sign_in.h"

namespace zembrel {
class InputField;
class Text;
}  // namespace zembrel

namespace zembrel::social {

// Asks for the name and the password of a social identity. It is no panel: it lies above the stack and the loading
// overlay, suspends game time while it is open, and destroys itself with its answer.
class IdentityDialog : public Component {
 public:
  static void Describe(Fields<IdentityDialog>& f);

  // Raises `Cancelled` if the player closes the dialog.
  Task<platform::Credential> Answer() const { return answer.GetTask(); }

 private:
  void OnCreate() override;
  void OnDestroy() override;
  void Submit();
  void Close();

  Ref<InputField> nameInput;
  Ref<InputField> passwordInput;
  Ref<Text> problemText;

  float originalTimeScale = 1;
  CompletionSource<platform::Credential> answer;
};

}  // namespace zembrel::social
