#pragma once

#include "engine/async/observable.h"
#include "services/assets/asset_ref.h"

namespace zembrel::launch {

// Brings up the social root, the sign-in and the remote configuration.
class BackendManager : public Component {
 public:
  static void Describe(Fields<BackendManager>& f);

  // Completes only once a player is signed in: without one it tries again and again.
  Task<> InitAsync();
  // What went wrong, for each attempt that left nobody signed in.
  Observable<std::string> OnSignInFailed() const { return signInFailed; }
  // The player's cloud data may be different now.
  Observable<> OnRequireReload() const { return requireReload; }

 private:
  Task<> InitBackend(CompletionSource<> signedIn);

  services::AssetRef container;
  Subject<std::string> signInFailed;
  Subject<> requireReload;
};

}  // namespace zembrel::launch
