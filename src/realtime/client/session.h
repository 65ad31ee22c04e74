#pragma once

#include <memory>
#include <vector>

#include "realtime/client/auth.h"
#include "realtime/client/callback_queue.h"
#include "realtime/client/local_state.h"
#include "realtime/client/uplink.h"

namespace zembrel::realtime {

// The sign-in. The client makes its own secret token and the service binds it to an account; a connection shows the
// token in its hello and speaks for that account as long as it lasts, so a change of user is a new connection.
class Session final : public Auth {
 public:
  Session(LocalState& state, Uplink& uplink, CallbackQueue& callbacks, std::function<void()> userChanged);

  const std::optional<Account>& CurrentUser() const override { return account; }
  void SignInAnonymously(Callback<Account> done) override;
  void SignIn(Credential credential, Callback<Account> done) override;
  void Link(Credential credential, Callback<Account> done) override;
  void SignOut() override;
  Listener OnStateChanged(std::function<void()> handler) override;

  // Both empty when nobody is signed in.
  std::string Uid() const { return account ? account->uid : std::string(); }
  const std::string& Token() const { return token; }
  // The service's answer to a hello.
  void OnGreeted(const Result<Value>& reply);

 private:
  using Handler = std::function<void()>;

  // Asks for an account, and makes it the current one under `nextToken`.
  void Ask(Request::Op op, Value args, std::string nextToken, Callback<Account> done);
  void Become(std::optional<Account> next, std::string nextToken);
  void Save() const;
  // What Save writes.
  Value Saved() const;
  void Notify(const std::weak_ptr<Handler>& handler);

  LocalState& state;
  Uplink& uplink;
  CallbackQueue& callbacks;
  std::function<void()> userChanged;
  std::optional<Account> account;
  std::string token;
  // On disk before it is first sent, so that every retry of an anonymous sign-in asks for the same account.
  std::string spareToken;
  std::shared_ptr<std::vector<std::shared_ptr<Handler>>> handlers;
};

}  // namespace zembrel::realtime
