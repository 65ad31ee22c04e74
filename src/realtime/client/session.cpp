#include "realtime/client/session.h"

#include "realtime/model/keys.h"
#include "realtime/model/log.h"

namespace zembrel::realtime {

Session::Session(LocalState& state, Uplink& uplink, CallbackQueue& callbacks, std::function<void()> userChanged)
    : state(state),
      uplink(uplink),
      callbacks(callbacks),
      userChanged(std::move(userChanged)),
      handlers(std::make_shared<std::vector<std::shared_ptr<Handler>>>()) {
  const Value saved = state.LoadSignIn();
  const auto isToken = [](const Value& text) { return text.AsString().size() == kTokenLength; };
  if (isToken(saved["spareToken"])) spareToken = saved["spareToken"].AsString();
  if (isToken(saved["token"]) && IsValidKey(saved["account"]["uid"].AsString())) {
    token = saved["token"].AsString();
    account = AccountFrom(saved["account"]);
  }
}

void Session::SignInAnonymously(Callback<Account> done) {
  if (account && account->isAnonymous) return callbacks.Post(std::move(done), *account);
  if (spareToken.empty()) {
    try {
      spareToken = RandomId(kTokenLength);
      Save();
    } catch (const Error& error) {
      spareToken.clear();
      return callbacks.Post(std::move(done), error);
    }
  }
  Ask(Request::Op::SignIn, Value::Of({{"token", spareToken}}), spareToken, std::move(done));
}

void Session::SignIn(Credential credential, Callback<Account> done) {
  const std::string fresh = RandomId(kTokenLength);
  Ask(Request::Op::SignIn, Value::Of({{"token", fresh}, {"credential", ToValue(credential)}}), fresh, std::move(done));
}

void Session::Link(Credential credential, Callback<Account> done) {
  Ask(Request::Op::Link, Value::Of({{"credential", ToValue(credential)}}), token, std::move(done));
}

void Session::Ask(Request::Op op, Value args, std::string nextToken, Callback<Account> done) {
  uplink.Call({.op = op, .args = std::move(args)}, [=, this](const Result<Value>& reply) {
    callbacks.Post([=, this] {
      Result<Account> outcome;
      try {
        outcome = AccountFrom(reply.Get());
        const bool hasSignedOutSince = op == Request::Op::Link && nextToken != token;
        if (!hasSignedOutSince) Become(outcome.Get(), nextToken);
      } catch (const Error& error) {
        outcome = error;
      }
      callbacks.Post(done, outcome);
    });
  });
}

void Session::SignOut() {
  if (!account) return;
  const Value ended = Value::Of({{"token", token}});
  Become(std::nullopt, {});
  uplink.Call({.op = Request::Op::SignOut, .args = ended}, [](const Result<Value>&) {});
}

void Session::OnGreeted(const Result<Value>& reply) {
  if (!account) return;
  if (!reply.Ok() && reply.Failure().Code() == ErrorCode::PermissionDenied) {
    callbacks.Post([this, refused = token] {
      if (token == refused) Become(std::nullopt, {});
    });
  } else if (reply.Ok() && IsValidKey(reply.Get()["account"]["uid"].AsString())) {
    // Another device may have linked the account.
    const Account current = AccountFrom(reply.Get()["account"]);
    if (current != account) Become(current, token);
  }
}

void Session::Become(std::optional<Account> next, std::string nextToken) {
  const std::string oldUid = Uid();
  const bool isNewToken = token != nextToken;
  account = std::move(next);
  token = std::move(nextToken);
  if (spareToken == token) spareToken.clear();
  try {
    Save();
  } catch (const Error& error) {
    // Nothing is lost: the spare token or the password leads to the same account next time.
    Warn("{}", error.what());
    // A session that has ended must not come back with the next start, which would show it or even sign in with its
    // token if the service never heard of the end. A spare token stays.
    if (!account) state.ForgetSignIn(Saved());
  }
  if (Uid() != oldUid) {
    userChanged();
    for (const auto& handler : *handlers) Notify(handler);
  }
  if (isNewToken) uplink.Restart();
}

void Session::Save() const { state.SaveSignIn(Saved()); }

Value Session::Saved() const {
  return Value::Of({{"token", token}, {"spareToken", spareToken}, {"account", account ? ToValue(*account) : Value()}});
}

Listener Session::OnStateChanged(std::function<void()> handler) {
  const std::weak_ptr attached = handlers->emplace_back(std::make_shared<Handler>(std::move(handler)));
  Notify(attached);
  return Listener([all = std::weak_ptr(handlers), attached] {
    const auto handler = attached.lock();
    if (const auto list = all.lock()) std::erase(*list, handler);
  });
}

void Session::Notify(const std::weak_ptr<Handler>& handler) {
  callbacks.Post([handler] {
    if (const auto attached = handler.lock()) (*attached)();
  });
}

}  // namespace zembrel::realtime
