#include "social/ui/core/auth_btn.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "social/backend/commit.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(SocialAuthBtn);
ZEMBREL_COMPONENT(PlatformAuthBtn);

namespace {

// Links and sign-ins whose answer came after the time limit and is still on its way, on any button, and the tries that
// wait for those answers before they are sent.
int lateAnswers = 0;
int waitingTries = 0;

Task<> WaitForLateAnswers(CancellationToken token) {
  ++waitingTries;
  const Finally waited([] { --waitingTries; });
  co_await DefaultTimeout(WaitUntil([] { return lateAnswers == 0; }, token));
}

// False if the identity belongs to another account.
Task<bool> TryLink(platform::Credential credential) {
  try {
    co_await platform::LinkAsync(credential);
  } catch (const platform::ServiceError& error) {
    if (error.Code() != realtime::ErrorCode::CredentialAlreadyInUse) throw;
    co_return false;
  }
  // A newcomer's writes to these two nodes are boiled down to their latest state; the others go as they are.
  const int level = co_await GetIntValueAsync(User::Level());
  if (level < Container::Instance()->ExternalVariables().ClanUnlockLevel().Get()) {
    co_await JustSendRecentWritesAsync({User::GetRecordReference(), User::Stats()});
  }
  // A link made while the question of another device's sign-in is open, or answered while it is, leaves this device
  // offline until the player takes the account back.
  if (!Container::Instance()->IsTakenElsewhere()) platform::RealtimeClient().GoOnline();
  co_return true;
}

Task<> LinkOrSignIn(platform::Credential credential) {
  const auto user = platform::CurrentUser();
  if (user && user->isAnonymous && co_await TryLink(credential)) co_return;
  co_await platform::SignInAsync(credential);
}

// The account dialog dims the screen itself, and the overlay of the tap under it would darken it twice: the overlay
// stays away while the player answers and comes back for the sign-in. The tap's wrapper shows it once this flow first
// waits, which may be only now, so it is taken down again a frame later, before its fade begins.
Task<platform::Credential> AskWithoutOverlay(Task<platform::Credential> asking) {
  if (!asking.IsDone()) {
    Prompt().ShowLoading(false);
    co_await NextFrame();
    Prompt().ShowLoading(false);
  }
  const platform::Credential credential = co_await asking;
  Prompt().ShowLoading(true);
  co_return credential;
}

}  // namespace

void AuthBtn::Describe(Fields<AuthBtn>& f) {
  f.Add(FIELD(labelText));
  f.Add(FIELD(loginKey), LocalizationKeyAttribute{}).Add(FIELD(logoutKey), LocalizationKeyAttribute{});
  f.Add(FIELD(onLoginSuccess));
}

void AuthBtn::OnFirstFrame() {
  Get<Button>()->onClick.Subscribe(this, [this] { return SuppressException(WithPrompt(OnClickAsync())); });
  InitAsync().Forget();
}

Task<> AuthBtn::InitAsync() {
  if (!authProvider->IsInitialized()) co_await authProvider->InitAsync();
  UpdateView();
}

void AuthBtn::UpdateView() {
  if (labelText) labelText->SetTextKey(authProvider->IsLoggedIn() ? logoutKey : loginKey);
}

Task<> AuthBtn::OnClickAsync() {
  if (!authProvider->IsInitialized()) {
    co_await DefaultTimeout(WaitUntil([this] { return authProvider->IsInitialized(); }, DestroyToken()));
  }
  if (authProvider->IsLoggedIn()) {
    authProvider->LogOut();
    UpdateView();
    co_return;
  }
  Task<> signingIn;
  try {
    const platform::Credential credential = co_await AskWithoutOverlay(authProvider->LoginAsync());
    // A second try would race the first answer, and a refusal of it could log out the link that the first made.
    if (lateAnswers > 0) {
      co_await WaitForLateAnswers(DestroyToken());
      if (authProvider->IsLoggedIn()) {
        UpdateView();
        co_return;
      }
    }
    signingIn = LinkOrSignIn(credential);
    co_await DefaultTimeout(signingIn);
  } catch (const Cancelled&) {
    co_return;
  } catch (const TimedOut&) {
    // The service may take it still, and the label is then told how it ended; an earlier answer still on its way
    // tells it as well.
    if (!signingIn.IsDone()) {
      ShowLateAnswer(signingIn).Forget();
    } else if (lateAnswers == 0) {
      authProvider->LogOut();
    }
    throw;
  } catch (...) {
    authProvider->LogOut();
    throw;
  }
  co_await OnSignedIn();
}

// A late answer may find the button gone with its screen, and the layout's action with it.
Task<> AuthBtn::OnSignedIn() {
  if (onLoginSuccess && !IsDestroyed()) co_await onLoginSuccess->ExecuteAsync();
  UpdateView();
}

Task<> AuthBtn::ShowLateAnswer(Task<> signingIn) {
  ++lateAnswers;
  const Finally answered([] { --lateAnswers; });
  try {
    co_await signingIn;
  } catch (const std::exception& error) {
    LogWarning("The account's answer came after its time limit: {}", error.what());
    // A try that waits for this answer has been logged in anew by its player, and is sent now.
    if (waitingTries == 0) authProvider->LogOut();
    UpdateView();
    co_return;
  }
  co_await OnSignedIn();
}

}  // namespace zembrel::social
