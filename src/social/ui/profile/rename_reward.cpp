#include "social/ui/profile/rename_reward.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <set>

#include "engine/async/observable_ops.h"
#include "engine/canvas/text.h"
#include "engine/core/errors.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "platform/sign_in.h"
#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/names.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "social/ui/profile/profile_panel.h"

namespace zembrel::social {
namespace {

struct RewardWatch {
  // The account that is being watched, or has been.
  std::string userId;
  CancellationSource waiting;
  // The account whose rename the watch waits for now, until it has seen one; none before and after.
  std::string waitingFor;
};

// The balance is read as an int, so the reward stops it at the largest one, also for two devices that add at once.
Value AddedToBalance(int reward) { return Value::IncrementUpTo(reward, std::numeric_limits<int>::max()); }

// The operator sets the amount. One below nothing is no reward, and takes nothing from the player.
Task<int> ReadReward(std::string key) { co_return std::max(co_await GetIntValueAsync(DBCache::Env().Child(key)), 0); }

// Another device of the account may hand out the game's first name, which comes with its note in the same write, and so
// in the same copy of the record, which the client follows whole: offline, the copy last heard answers. Where none has
// been heard, the name can only be one of this device's, whose own hand-outs the backend knows.
Task<bool> IsHandedOutElsewhere(std::string name) {
  try {
    co_return co_await GetStringValueAsync(User::GivenName()) == name;
  } catch (const Offline&) {
    co_return false;
  }
}

}  // namespace

ZEMBREL_COMPONENT(RenameCurrencyReward);

void RenameCurrencyReward::Describe(Fields<RenameCurrencyReward>& f) {
  f.Add(FIELD(tmpText))
      .Add(FIELD(localizationKey), LocalizationKeyAttribute{})
      .Add(FIELD(renameRewardKey))
      .Add(FIELD(rewardMsgTemplate))
      .Add(FIELD(rewardMsgKey), LocalizationKeyAttribute{})
      .Add(FIELD(giveReward));
}

void RenameCurrencyReward::OnFirstFrame() {
  openingName = GetStringValueAsync(User::Name());
  ShowReward().Forget();
}

Task<> RenameCurrencyReward::ShowReward() {
  const int reward = co_await ReadReward(renameRewardKey);
  shell::ShowTr(*tmpText, localizationKey, reward);
}

void RenameCurrencyReward::OnDisable() {
  const std::string userId = User::Id();
  if (!openingName || userId.empty()) return;
  if (std::exchange(Shared<RewardWatch>().userId, userId) != userId) PayAfterRename().Forget();
}

// Runs on after this component has been destroyed.
Task<> RenameCurrencyReward::PayAfterRename() {
  const std::string userId = User::Id();
  const CancellationToken untilNextAccount = Shared<RewardWatch>().waiting.Restart();
  const DbRef flag = User::GetReference(kRenameFlagKey);
  const std::string defaultName = GetDisplayName(*platform::CurrentUser());
  const std::string oldName = co_await *openingName;
  if (co_await GetBoolValueAsync(flag) || User::Id() != userId) co_return;
  const auto handedOutElsewhere = std::make_shared<std::set<std::string>>();
  const auto isOwnName = [defaultName, oldName, handedOutElsewhere](const std::string& name) {
    return !name.empty() && name != defaultName && name != oldName && !User::IsHandedOutName(name) &&
           !handedOutElsewhere->contains(name);
  };
  Shared<RewardWatch>().waitingFor = userId;
  const Finally seen([userId] {
    auto* watch = FindShared<RewardWatch>();
    if (watch && watch->waitingFor == userId) watch->waitingFor.clear();
  });
  for (;;) {
    const std::string name =
        co_await Where(OnStrValueChangedAsObservable(User::Name()), isOwnName).Next(untilNextAccount);
    if (!co_await IsHandedOutElsewhere(name)) break;
    handedOutElsewhere->insert(name);
  }
  const int reward = co_await ReadReward(renameRewardKey);
  if (!co_await GetBoolValueAsync(flag) && User::Id() == userId) SendUnawaited(OnRenamed(reward));
}

// The reward goes in a write of its own behind the name's: the service refuses it to a rename made from a copy of the
// record that did not know of another device's paid one yet, and the name is taken all the same. So the toast waits
// for the service to take the reward, which offline is when the link is back, and a game quit before then shows none;
// it needs nothing of this component, which has gone with its dialog by then.
Task<> RenameCurrencyReward::RenameAsync(std::string name) {
  const auto user = platform::CurrentUser();
  if (!user) throw InvalidOperation("Nobody is signed in to take the name");
  const std::string defaultName = GetDisplayName(*user);
  const Task<std::string> oldName = openingName ? *openingName : GetStringValueAsync(User::Name());
  const auto paid = GetBoolValueAsync(User::GetReference(kRenameFlagKey));
  const auto reward = ReadReward(renameRewardKey);
  const PaidToast toast = Toast();
  co_await WhenAll(oldName, paid, reward);
  if (paid.Result() || name == defaultName || name == oldName.Result() || User::IsHandedOutName(name)) {
    co_return co_await User::RenameAsync(std::move(name));
  }
  const Task<bool> renamed =
      User::RenameAsync(std::move(name), {{kRenameFlagKey, true}, {"currency", AddedToBalance(reward.Result())}});
  if (co_await renamed) {
    toast.Show(reward.Result());
  } else {
    LogInfo("The reward for the first rename was not written: it was paid already, or another account signed in");
  }
}

bool RenameCurrencyReward::IsWatchingForARename() {
  const auto* watch = FindShared<RewardWatch>();
  const std::string userId = User::Id();
  return watch && !userId.empty() && watch->waitingFor == userId;
}

Task<> RenameCurrencyReward::OnRenamed(int reward) const {
  const UpdateDictionary update;
  update.Set(kRenameFlagKey, true);
  update.Set("currency", AddedToBalance(reward));
  const PaidToast toast = Toast();
  if (co_await IsTaken(CommitAsync(User::GetRecordReference(), update))) {
    toast.Show(reward);
  } else {
    LogInfo("The reward for a rename made elsewhere was not written: it was paid already");
  }
}

RenameCurrencyReward::PaidToast RenameCurrencyReward::Toast() const {
  return {giveReward, rewardMsgKey, rewardMsgTemplate};
}

void RenameCurrencyReward::PaidToast::Show(int reward) const {
  if (giveReward) {
    giveReward->ExecuteAsync(reward).Forget();
  } else if (!msgKey.empty()) {
    Prompt().ShowMsg(services::Tr(msgKey, reward));
  } else {
    Prompt().ShowMsg(services::FormatText(msgTemplate, {std::to_string(reward)}));
  }
}

ZEMBREL_COMPONENT(RenameHint);

void RenameHint::OnFirstFrame() {
  if (const auto profile = GetObject().GetInParents<ProfilePanel>(); profile && !profile->IsSelf()) return;
  OnValueChangedAsObservable(User::GetReference(kRenameFlagKey)).Subscribe(this, [this](const Snapshot& flag) {
    for (const Ref<Object>& hint : hints) hint->SetActive(!flag.Exists());
  });
}

}  // namespace zembrel::social
