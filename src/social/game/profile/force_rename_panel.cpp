#include "social/game/profile/force_rename_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/core/unicode.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/profile/rename_panel.h"
#include "social/ui/profile/rename_reward.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {
namespace {

using shell::Sex;

constexpr int kShortestFullName = 4;
constexpr int kLongestName = 20;
// The names that the service hands out begin so.
constexpr const char* kReservedPrefix = "Player_";

Sex EitherSex() { return static_cast<Sex>(Shared<Random>().Range(0, 2)); }

// The flag goes in the name's own write: a game quit before the service answers keeps both, and a name that the
// service refuses leaves the flag unset. The rename dialog's watch, when it waits, pays the reward with the flag.
Task<> RenameAndRemember(std::string name) {
  if (RenameCurrencyReward::IsWatchingForARename()) return User::RenameAsync(std::move(name));
  return User::RenameWithLvAsync(std::move(name), {{kRenameFlagKey, true}});
}

}  // namespace

ZEMBREL_COMPONENT(ForceRenamePanel);

void ForceRenamePanel::Describe(Fields<ForceRenamePanel>& f) {
  f.Base<DialogPanel>()
      .Add(FIELD(closeButton))
      .Add(FIELD(saveButton))
      .Add(FIELD(randomNameButton))
      .Add(FIELD(maleButton))
      .Add(FIELD(femaleButton))
      .Add(FIELD(randomGenderButton))
      .Add(FIELD(maleCheckMark))
      .Add(FIELD(femaleCheckMark))
      .Add(FIELD(randomCheckMark))
      .Add(FIELD(inputField));
}

void ForceRenamePanel::OnCreate() {
  DialogPanel::OnCreate();
  inputField->SetCharacterLimit(kLongestName);
  closeButton->onClick.Subscribe(this, [this] { Close(); });
  AddOnClickAsyncListener(saveButton, [this] { return OnOkBtnClicked(); });
  randomNameButton->onClick.Subscribe(this, [this] { OnRandomNameButtonClicked(); });
  maleButton->onClick.Subscribe(this, [this] { Choose(Sex::Male); });
  femaleButton->onClick.Subscribe(this, [this] { Choose(Sex::Female); });
  randomGenderButton->onClick.Subscribe(this, [this] { Choose(std::nullopt); });
}

Task<> ForceRenamePanel::OnEnter(CancellationToken token) {
  randomName.emplace();
  Choose(Sex::Female);
  OnRandomNameButtonClicked();
  closeButton->GetObject().SetActive(showCloseButton);
  return DialogPanel::OnEnter(std::move(token));
}

void ForceRenamePanel::Choose(std::optional<Sex> sex) {
  gender = sex;
  maleCheckMark->SetActive(sex == Sex::Male);
  femaleCheckMark->SetActive(sex == Sex::Female);
  randomCheckMark->SetActive(!sex);
}

void ForceRenamePanel::OnRandomNameButtonClicked() {
  inputField->SetText(GenerateNameWithLengthLimit(gender ? *gender : EitherSex()));
}

std::string ForceRenamePanel::GenerateNameWithLengthLimit(Sex sex) {
  while (true) {
    const std::string name = randomName->Generate(sex);
    const auto length = static_cast<int>(Utf16Length(name));
    if (length >= kShortestFullName && length <= kLongestName) return name.substr(0, name.find(' '));
  }
}

// A save that cannot reach the service shows the close button, so that an outage does not hold the player here. A name
// that went out goes with its flag once the link is back; one that did not leaves the start screen to ask again.
Task<> ForceRenamePanel::OnOkBtnClicked() {
  const std::string name = inputField->GetText();
  bool checked = false;
  std::exception_ptr failure;
  try {
    if (!co_await CheckPlayerNameAsync(name, kLongestName, kReservedPrefix)) co_return;
    checked = true;
    co_await WithPrompt(DefaultTimeout(RenameAndRemember(name)));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return co_await ui::CloseWhenOnTop(this);
  if (IsLinkFailure(failure)) {
    // A failed rename has been shown already.
    if (!checked) Prompt().ShowExceptionMsg(failure);
    closeButton->GetObject().SetActive(true);
    co_return;
  }
  // The rename's other failures are shown as toasts, and the check's end the save with their error.
  if (!checked) std::rethrow_exception(failure);
}

}  // namespace zembrel::social
