#pragma once

#include <optional>
#include <string>

#include "engine/async/observable.h"
#include "realtime/model/account.h"

// Who is playing. A refusal raises `ServiceError`, a service out of reach `Offline`.
namespace zembrel::platform {

using realtime::Account;
using realtime::Credential;

// Remembered across runs, so it is known at once, also offline.
std::optional<Account> CurrentUser();

Task<Account> SignInAnonymouslyAsync();
Task<Account> SignInAsync(Credential credential);
// Attaches the credential to the current account. Fails with CredentialAlreadyInUse if another account owns it.
Task<Account> LinkAsync(Credential credential);
void SignOut();

// The signed-in player's id, or "" for nobody: soon after subscribing, and on every change.
Observable<std::string> OnUserIdChangedAsObservable();

}  // namespace zembrel::platform
