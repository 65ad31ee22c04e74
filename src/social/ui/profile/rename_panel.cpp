#include "social/ui/profile/rename_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/names.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/text_length.h"
#include "social/ui/profile/rename_reward.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {
namespace {

// The reason for refusing the name, ready to show; empty if there is none.
Task<std::string> FindNameProblem(std::string name, std::optional<int> longest, std::string reserved) {
  using services::Tr;
  // Blanks alone would be a name that no screen shows.
  if (Trim(name).empty()) co_return Tr("nameRequired");

  const auto least = GetIntValueAsync(DBCache::MinNameLength());
  const auto most = longest ? FromResult(*longest) : GetIntValueAsync(DBCache::MaxNameLength());
  const std::string lengthFault = co_await FindLengthFault(name, least, most, "invalidNameLength");
  if (!lengthFault.empty()) co_return lengthFault;
  if (Container::Instance()->IsCensored(name)) co_return Tr("textIsInappropriate");

  const bool isReserved = !reserved.empty() && name.find(reserved) != std::string::npos;
  co_return co_await IsNameLegal(name) && !isReserved ? "" : Tr("invalidNameFormat");
}

}  // namespace

Task<bool> CheckPlayerNameAsync(std::string name, std::optional<int> longest, std::string reserved) {
  const std::string problem = co_await FindNameProblem(std::move(name), longest, std::move(reserved));
  if (!problem.empty()) Prompt().ShowMsg(problem);
  co_return problem.empty();
}

ZEMBREL_COMPONENT(RenamePanel);

void RenamePanel::Describe(Fields<RenamePanel>& f) { f.Base<DialogPanel>().Add(FIELD(inputField)).Add(FIELD(okBtn)); }

void RenamePanel::OnFirstFrame() {
  ShowStoredName().Forget();
  AddOnClickAsyncListener(okBtn, [this] { return OnOkBtnClicked(); });
}

// The field stops at the operator's limit, counted in UTF-16 units as the rule counts it, rather than take letters
// that the check would then refuse.
Task<> RenamePanel::ShowStoredName() {
  const auto most = GetIntValueAsync(DBCache::MaxNameLength());
  const std::string name = co_await GetStringValueAsync(User::Name());
  inputField->SetCharacterLimit(co_await most);
  inputField->SetText(name);
}

Task<> RenamePanel::OnOkBtnClicked() {
  const std::string name = inputField->GetText();
  if (!co_await CheckPlayerNameAsync(name)) co_return;
  const Ref<RenameCurrencyReward> reward = GetObject().GetInChildren<RenameCurrencyReward>(Inactive::Include);
  SendUnawaited(reward ? reward->RenameAsync(name) : User::RenameAsync(name));
  co_await ui::CloseWhenOnTop(this);
}

}  // namespace zembrel::social
