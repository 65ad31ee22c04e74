/*
 * Turns a tester's taps into calls on the account, the player's record and the connection, and can
 * replace the clock that the social code reads. In DebugPanel the user id's stream decides which
 * account buttons are enabled, and actions on the record do nothing while nobody is signed in.
 * DebugClock installs a fake clock in the container and keeps the real one in a shared Clocks
 * object, so that a later instance of the component can still undo the swap. The real clock must
 * have been stored by SetFakeTime before RestoreTime puts it back.
 */
#include "social/ui/demo/debug_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/host/device.h"
#include "engine/host/stored_settings.h"
#include "platform/database.h"
#include "platform/sign_in.h"
#include "social/backend/commit.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "social/ui/core/call_wrappers.h"

namespace zembrel::social {
namespace {

constexpr int kCurrencyStep = 100;

// The fake is made once and used again for each swap, because IsClockFake recognises it by its
// pointer. The real one stays null until the first swap stores it.
struct Clocks {
  std::shared_ptr<FakeNetworkTimestamp> fake = std::make_shared<FakeNetworkTimestamp>();
  std::shared_ptr<INetworkTimestamp> real;
};

bool IsClockFake() { return Container::NetworkTimestamp().Instance() == Shared<Clocks>().fake; }

// The number starts at 0, so a field that ParseField leaves unread counts as 0.
int NumberIn(const Ref<InputField>& field) {
  int number = 0;
  ParseField(field->GetText(), number);
  return number;
}

}  // namespace

ZEMBREL_COMPONENT(DebugPanel);

void DebugPanel::Describe(Fields<DebugPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(linkEmailAccountBtn))
      .Add(FIELD(deleteDataBtn))
      .Add(FIELD(emailInputField))
      .Add(FIELD(passwordInputField))
      .Add(FIELD(userIdText))
      .Add(FIELD(connectionText))
      .Method("Leave", &DebugPanel::Leave)
      .Method("ShowConnected", &DebugPanel::ShowConnected)
      .Method("ShowDisconnected", &DebugPanel::ShowDisconnected)
      .Method("LevelUp", &DebugPanel::LevelUp)
      .Method("AddCurrency", &DebugPanel::AddCurrency)
      .Method("LinkEmailAccount", &DebugPanel::LinkEmailAccount)
      .Method("Login", &DebugPanel::Login)
      .Method("Logout", &DebugPanel::Logout)
      .Method("SignInAnonymously", &DebugPanel::SignInAnonymously)
      .Method("DeleteData", &DebugPanel::DeleteData)
      .Method("GoOffline", &DebugPanel::GoOffline)
      .Method("GoOnline", &DebugPanel::GoOnline)
      .Method("UploadDeviceId", &DebugPanel::UploadDeviceId);
}

void DebugPanel::OnFirstFrame() {
  emailInputField->SetText(Shared<StoredSettings>().GetString("Email"));
  platform::OnUserIdChangedAsObservable().Subscribe(this, [this](const std::string& id) { OnAuthStateChanged(id); });
}

// The buttons follow CurrentUser rather than the id passed in: deleting needs a user of either
// kind, while linking an email needs one who is still anonymous.
void DebugPanel::OnAuthStateChanged(const std::string& userId) {
  const auto user = platform::CurrentUser();
  userIdText->SetText(userId);
  deleteDataBtn->SetInteractable(user.has_value());
  linkEmailAccountBtn->SetInteractable(user && user->isAnonymous);
}

void DebugPanel::Leave() {
  if (platform::CurrentUser()) {
    Close();
  } else {
    Prompt().ShowMsg("Sign in first: the other screens need a player");
  }
}

void DebugPanel::ShowConnected() { connectionText->SetText("Online"); }

void DebugPanel::ShowDisconnected() { connectionText->SetText("Offline"); }

Task<> DebugPanel::LevelUp() {
  // The date comes from the shared clock, so a time set through DebugClock is the one handed to
  // the level-up.
  if (platform::CurrentUser()) co_await User::LevelUpAsync(Container::NetworkTimestamp().SystemDate());
}

Task<> DebugPanel::AddCurrency() {
  if (platform::CurrentUser()) co_await IncWithLvAsync(User::Currency(), kCurrencyStep);
}

Task<> DebugPanel::LinkEmailAccount() {
  const auto credential = platform::Credential::Email(emailInputField->GetText(), passwordInputField->GetText());
  // After a failure the method ends here and the button stays enabled, so the tester can correct
  // the fields and tap again.
  if (!co_await TryWithPrompt(platform::LinkAsync(credential))) co_return;
  Prompt().ShowMsg("Link Email Account Success!");
  // Set here because OnAuthStateChanged runs from the user id's stream, and linking does not go
  // through it.
  linkEmailAccountBtn->SetInteractable(false);
}

Task<> DebugPanel::Login() {
  const auto credential = platform::Credential::Email(emailInputField->GetText(), passwordInputField->GetText());
  if (co_await TryWithPrompt(platform::SignInAsync(credential))) Prompt().ShowMsg("Login Success!");
}

void DebugPanel::Logout() { platform::SignOut(); }

Task<> DebugPanel::SignInAnonymously() { co_await platform::SignInAnonymouslyAsync(); }

// Signing out comes second, since the deletion works on the signed-in player's record. If the
// deletion throws, the sign-out is skipped and the player stays signed in.
Task<> DebugPanel::DeleteData() {
  co_await User::DeleteAsync();
  platform::SignOut();
}

void DebugPanel::GoOffline() { platform::RealtimeClient().GoOffline(); }

void DebugPanel::GoOnline() { platform::RealtimeClient().GoOnline(); }

Task<> DebugPanel::UploadDeviceId() {
  if (platform::CurrentUser()) co_await SetValueAsync(User::LastConnectedDevice(), Shared<Device>().UniqueId());
}

ZEMBREL_COMPONENT(DebugClock);

void DebugClock::Describe(Fields<DebugClock>& f) {
  f.Add(FIELD(currentTimeText))
      .Add(FIELD(restoreTimeSet))
      .Add(FIELD(year))
      .Add(FIELD(month))
      .Add(FIELD(day))
      .Add(FIELD(hour))
      .Add(FIELD(minute))
      .Method("SetInternetTime", &DebugClock::SetInternetTime)
      .Method("SetLocalTime", &DebugClock::SetLocalTime)
      .Method("RestoreTime", &DebugClock::RestoreTime);
}

void DebugClock::OnFirstFrame() {
  SetTimeTextfield();
  // The clock may still be fake from an earlier opening of the panel, so the state is asked for
  // and not assumed.
  restoreTimeSet->SetActive(IsClockFake());
}

void DebugClock::OnUpdate() {
  auto& clock = Container::NetworkTimestamp();
  std::string prefix;
  // The prefix stays empty for the real clock. A fake one set to local time reads like "fake:
  // local: 2030-01-02 03:04:00".
  if (IsClockFake()) prefix = clock.GetTime().isInternetTime ? "fake: internet: " : "fake:  local: ";
  currentTimeText->SetText(prefix + clock.SystemDate().Format("yyyy-MM-dd HH:mm:ss"));
}

// Fills the fields in local time, since TypedTime reads them back as local. There is no field for
// seconds, so 10:15:42 is typed back as 10:15.
void DebugClock::SetTimeTextfield() {
  const DateTime now = NetworkNow().ToLocalTime();
  year->SetText(std::to_string(now.Year()));
  month->SetText(std::to_string(now.Month()));
  day->SetText(std::to_string(now.Day()));
  hour->SetText(std::to_string(now.Hour()));
  minute->SetText(std::to_string(now.Minute()));
}

// A std::exception while the date is built becomes nullopt, and SetFakeTime then leaves the clock
// as it was.
std::optional<DateTime> DebugClock::TypedTime() const {
  try {
    return DateTime::Local(NumberIn(year), NumberIn(month), NumberIn(day), NumberIn(hour), NumberIn(minute));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void DebugClock::SetFakeTime(bool isInternet) {
  const std::optional<DateTime> time = TypedTime();
  if (!time) return;
  Clocks& clocks = Shared<Clocks>();
  // Stored only while the real clock is in place. On a second swap in a row the current instance
  // is the fake, and storing that would leave RestoreTime nothing real to go back to.
  if (!IsClockFake()) clocks.real = Container::NetworkTimestamp().Instance();
  Container::NetworkTimestamp().SetInstance(clocks.fake);
  clocks.fake->SetFakeTime(*time);
  clocks.fake->SetIsInternet(isInternet);
  restoreTimeSet->SetActive(true);
}

// Relies on an earlier SetFakeTime having stored the real clock; restoreTimeSet is active only
// while the fake one is in place. The fields are refilled last, after the swap back.
void DebugClock::RestoreTime() {
  Container::NetworkTimestamp().SetInstance(Shared<Clocks>().real);
  restoreTimeSet->SetActive(false);
  SetTimeTextfield();
}

}  // namespace zembrel::social
