/*
 * Wraps the realtime client's callback-based account calls as tasks, and its state listener as an
 * observable. The account itself lives in the client; nothing is kept here.
 */
#include "platform/sign_in.h"

#include "platform/database.h"

namespace zembrel::platform {
namespace {

realtime::Auth& Auth() { return RealtimeClient().GetAuth(); }

}  // namespace

std::optional<Account> CurrentUser() { return Auth().CurrentUser(); }

Task<Account> SignInAnonymouslyAsync() {
  return ToTask<Account>([](auto done) { Auth().SignInAnonymously(std::move(done)); });
}

Task<Account> SignInAsync(Credential credential) {
  return ToTask<Account>([&](auto done) { Auth().SignIn(std::move(credential), std::move(done)); });
}

Task<Account> LinkAsync(Credential credential) {
  return ToTask<Account>([&](auto done) { Auth().Link(std::move(credential), std::move(done)); });
}

void SignOut() { Auth().SignOut(); }

Observable<std::string> OnUserIdChangedAsObservable() {
  return Observable<std::string>([](Observable<std::string>::Observer observer) {
    realtime::Auth& auth = Auth();
    // The listener owns the observer, as it fires after this lambda has returned.
    return ToSubscription(auth.OnStateChanged([&auth, observer = std::move(observer)] {
      // With nobody signed in, observers are still called, with the uid of a default Account.
      RunGuarded([&] { observer(auth.CurrentUser().value_or(Account()).uid); });
    }));
  });
}

}  // namespace zembrel::platform
