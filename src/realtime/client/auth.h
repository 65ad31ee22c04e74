#pragma once

#include <functional>
#include <optional>

#include "realtime/client/listener.h"
#include "realtime/model/account.h"
#include "realtime/model/error.h"

namespace zembrel::realtime {

// Who is playing. The account is remembered across runs, so it is there from the start, also offline.
// Signing in and linking need the service and fail with ErrorCode::Offline without it; Client::GoOffline does not
// stop them.
class Auth {
 public:
  virtual ~Auth() = default;

  virtual const std::optional<Account>& CurrentUser() const = 0;

  // Keeps the current account if that is anonymous. However often it is retried, it makes one account.
  virtual void SignInAnonymously(Callback<Account> done = {}) = 0;
  // Fails with WrongPassword, also for an unknown e-mail address. An unknown social name gets a new account.
  virtual void SignIn(Credential credential, Callback<Account> done = {}) = 0;
  // Attaches the credential to the current account, which stops being anonymous. Fails with CredentialAlreadyInUse
  // if another account owns it: SignIn with the same credential then switches to that account.
  virtual void Link(Credential credential, Callback<Account> done = {}) = 0;
  // Unsent writes stay on disk until their account signs in again.
  virtual void SignOut() = 0;

  // Fires once after it is attached, and then whenever another user, or nobody, is signed in.
  virtual Listener OnStateChanged(std::function<void()> handler) = 0;
};

}  // namespace zembrel::realtime
