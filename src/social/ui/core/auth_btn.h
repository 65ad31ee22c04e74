#pragma once

#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "social/ui/core/auth_providers.h"
#include "social/ui/core/hooks.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

// Beside a `Button`: a tap attaches the provider's identity to the player's account, or switches to the account that
// owns it already; a tap while logged in logs the provider out.
//
// Fields: labelText, loginKey, logoutKey, onLoginSuccess (an optional `IAction`).
class AuthBtn : public Component {
 public:
  static void Describe(Fields<AuthBtn>& f);

  // One tap's work, without the overlay and the toast.
  Task<> OnClickAsync();

 protected:
  explicit AuthBtn(std::unique_ptr<IAuthProvider> provider) : authProvider(std::move(provider)) {}

 private:
  void OnFirstFrame() override;
  Task<> InitAsync();
  void UpdateView();
  Task<> OnSignedIn();
  Task<> ShowLateAnswer(Task<> signingIn);

  Ref<Text> labelText;
  std::string loginKey;
  std::string logoutKey;
  std::shared_ptr<IAction> onLoginSuccess;
  std::unique_ptr<IAuthProvider> authProvider;
};

class SocialAuthBtn final : public AuthBtn {
 public:
  SocialAuthBtn() : AuthBtn(std::make_unique<SocialAuthProvider>()) {}
};

class PlatformAuthBtn final : public AuthBtn {
 public:
  PlatformAuthBtn() : AuthBtn(std::make_unique<FakeAuthProvider>()) {}
};

}  // namespace zembrel::social
