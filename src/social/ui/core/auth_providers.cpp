#include "social/ui/core/auth_providers.h"

#include "engine/host/stored_settings.h"
#include "engine/scene/templates.h"
#include "social/ui/core/container.h"
#include "social/ui/core/identity_dialog.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

constexpr const char* kLoggedInSetting = "socialLoggedIn";

Task<platform::Credential> AskForIdentity() {
  const Ref<Object> dialog = Instantiate("IdentityDialog", Container::Instance()->MainUIStack()->GetObject());
  const platform::Credential credential = co_await dialog->Get<IdentityDialog>()->Answer();
  Shared<StoredSettings>().SetInt(kLoggedInSetting, 1);
  co_return credential;
}

}  // namespace

bool SocialAuthProvider::IsLoggedIn() const {
  // An anonymous account shows that the link never went through, or that the player has signed out since.
  const auto user = platform::CurrentUser();
  return Shared<StoredSettings>().HasKey(kLoggedInSetting) && user && !user->isAnonymous;
}

Task<platform::Credential> SocialAuthProvider::LoginAsync() { return AskForIdentity(); }

void SocialAuthProvider::LogOut() { Shared<StoredSettings>().DeleteKey(kLoggedInSetting); }

}  // namespace zembrel::social
