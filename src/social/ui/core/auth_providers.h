#pragma once

#include "engine/async/task.h"
#include "platform/sign_in.h"

namespace zembrel::social {

// An identity outside the game, through which an account can be reached again.
class IAuthProvider {
 public:
  virtual ~IAuthProvider() = default;

  virtual bool IsInitialized() const = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual Task<> InitAsync() = 0;
  // Raises `Cancelled` if the player backs out.
  virtual Task<platform::Credential> LoginAsync() = 0;
  // The game stays signed in to its account.
  virtual void LogOut() = 0;
};

// A name and a password that the realtime service keeps. The game stands still while its dialog is open. The device
// remembers being logged in, and never the password.
class SocialAuthProvider final : public IAuthProvider {
 public:
  bool IsInitialized() const override { return true; }
  bool IsLoggedIn() const override;
  Task<> InitAsync() override { return {}; }
  Task<platform::Credential> LoginAsync() override;
  void LogOut() override;
};

// For a platform that has no sign-in of its own: it never becomes ready.
class FakeAuthProvider final : public IAuthProvider {
 public:
  bool IsInitialized() const override { return false; }
  bool IsLoggedIn() const override { return false; }
  Task<> InitAsync() override { return {}; }
  Task<platform::Credential> LoginAsync() override { return FromResult(platform::Credential()); }
  void LogOut() override {}
};

}  // namespace zembrel::social
