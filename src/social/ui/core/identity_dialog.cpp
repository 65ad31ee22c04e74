/*
 * Collects a name and a password and answers the waiting task with a social credential. Creation
 * stops game time and destruction restores it, so both ways out bring it back. Incomplete input
 * leaves the dialog open and the task pending.
 */
#include "social/ui/core/identity_dialog.h"

#include "engine/async/scheduler.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "shell/localization/live_text.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(IdentityDialog);

void IdentityDialog::Describe(Fields<IdentityDialog>& f) {
  f.Add(FIELD(nameInput)).Add(FIELD(passwordInput));
  f.Add(FIELD(problemText));
  f.Method("Submit", &IdentityDialog::Submit).Method("Close", &IdentityDialog::Close);
}

void IdentityDialog::OnCreate() {
  originalTimeScale = Time::Scale();
  Time::SetScale(0);
  passwordInput->onSubmit.Subscribe(this, [this] { Submit(); });
}

void IdentityDialog::OnDestroy() { Time::SetScale(originalTimeScale); }

void IdentityDialog::Submit() {
  const std::string name = Trim(nameInput->GetText());
  const std::string password = passwordInput->GetText();
  // The password is counted in code points, not bytes, and keeps its outer spaces, while the name
  // is trimmed first.
  if (name.empty() || ToUtf32(password).size() < realtime::kMinPasswordLength) {
    shell::ShowTr(*problemText, "accountDialogIncomplete", realtime::kMinPasswordLength);
    return;
  }
  GetObject().Destroy();
  answer.SetResult(platform::Credential::Social(name, password));
}

void IdentityDialog::Close() {
  GetObject().Destroy();
  answer.SetCancelled();
}

}  // namespace zembrel::social
