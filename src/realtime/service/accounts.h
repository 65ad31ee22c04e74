#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "realtime/model/account.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// Accounts, their sessions and their credentials. Tokens are stored as digests and passwords as Argon2id hashes.
// Use it inside a Transaction; a refusal is thrown as Error before anything is written.
class Accounts {
 public:
  struct Identity {
    std::string uid;
    std::string passwordHash;
  };

  explicit Accounts(Store& store) : store(store) {}

  // Called before a new account is made, which it may refuse by throwing.
  using Creating = std::function<void()>;

  // The account that the token opens; for a new token, a new anonymous one. The id follows from the token, so a
  // retry finds the same account, and a player keeps the id even if the store is lost. An ended session is refused.
  Account ResumeOrCreate(const std::string& token, const Creating& creating = {});
  // Only a sign-in with a password opens its token again.
  void EndSession(const std::string& token);

  std::optional<Identity> Find(const Credential& credential) const;
  // These two take the outcome of CheckPassword. Only an anonymous account takes a new identity, whether it links one
  // or signs in with one that is new.
  Account SignIn(const std::string& token, const Credential& credential, const std::string& passwordHash,
                 const Creating& creating = {});
  Account Link(const std::string& uid, const Credential& credential, const std::string& passwordHash);

  bool IsDeveloper(const std::string& uid) const;
  void SetDeveloper(const std::string& uid, bool granted);

 private:
  std::optional<Account> Load(const std::string& uid) const;
  std::optional<Identity> FindChecked(const Credential& credential, const std::string& passwordHash) const;

  Store& store;
};

// The name that a credential's identity is stored under, and that its failed passwords are counted by: the case of
// its letters makes no difference, so "Ann" and "ann" are one identity.
std::string SignInName(std::string_view name);

// The hash that stands for the credential: that of its identity, if the password is right, else a new one. Without
// `mayMakeIdentity` (a sign-in with an e-mail address), no identity is a wrong password. Slow on purpose, and needs no
// store: run it on another thread.
std::string CheckPassword(const Credential& credential, const std::optional<Accounts::Identity>& identity,
                          bool littleMemory, bool mayMakeIdentity = true);

}  // namespace zembrel::realtime
