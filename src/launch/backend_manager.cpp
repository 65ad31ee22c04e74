#include "launch/backend_manager.h"

#include "engine/core/shared.h"
#include "engine/host/launch_options.h"
#include "engine/scene/scene.h"
#include "platform/sign_in.h"
#include "services/minigames/mini_game_manager.h"
#include "shell/remote_config_so.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::launch {
namespace {

constexpr float kSignInRetrySeconds = 0.5f;

// Of a server that is out of reach, or silent on a stalled link, the address says more than the error does, and says it
// in every language.
std::string DetailOf(const Error& error) {
  const bool isOutOfReach = dynamic_cast<const Offline*>(&error) || dynamic_cast<const TimedOut*>(&error);
  return isOutOfReach ? Shared<LaunchOptions>().server : error.what();
}

}  // namespace

ZEMBREL_COMPONENT(BackendManager);

void BackendManager::Describe(Fields<BackendManager>& f) { f.Add(FIELD(container)); }

Task<> BackendManager::InitAsync() {
  const auto original = co_await container.AsyncLoad<Ref<social::Container>>();
  if (!original) throw Error("The social layer could not be loaded");
  const auto root = Instantiate(original, GetObject());
  root->SetMainUIStack(Provided<ui::UIStack>());
  root->OnRequireReload().Subscribe(this, [this] { requireReload.Emit(); });
  // The question of the device that took the account is asked on the host's screens, whatever the player was playing
  // or still opening.
  root->OnTakenElsewhere().Subscribe(this, [] {
    if (auto* games = FindShared<services::MiniGameManager>()) games->LeaveVisit();
  });
  Provide(root);

  const CompletionSource<> signedIn;
  co_await WhenAny(signedIn.GetTask(), InitBackend(signedIn));
  LogInfo("Backend client started");
  co_await Provided<shell::RemoteConfigSO>().InitRemoteConfig();
  LogInfo("Remote config init successfully");
}

// Tries until it succeeds. A player who has an account need not wait for more than the first attempt.
Task<> BackendManager::InitBackend(CompletionSource<> signedIn) {
  std::string lastFailure;
  std::string detail;
  while (true) {
    try {
      co_return co_await Provided<social::Container>().InitBackendAsync();
    } catch (const Error& error) {
      if (lastFailure != error.what()) LogError("Sign-in failed: {}", error.what());
      lastFailure = error.what();
      detail = DetailOf(error);
    }
    if (platform::CurrentUser()) {
      signedIn.SetResult();
    } else {
      signInFailed.Emit(detail);
    }
    co_await Delay(kSignInRetrySeconds, DestroyToken());
  }
}

}  // namespace zembrel::launch
