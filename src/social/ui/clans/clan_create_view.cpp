/*
 * Runs a click through a chain of steps: the form's own validation, the price, the name, then the
 * founding commit, where a failing step ends the chain. The price label follows the price in the
 * cache by itself. The form is emptied by the change of the player's clan id and not by the chain,
 * so a founding that lands late empties it too.
 */
#include "social/ui/clans/clan_create_view.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "services/localization/localization.h"
#include "social/backend/clan_membership.h"
#include "social/backend/db_cache.h"
#include "social/backend/names.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/follow_account.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(ClanCreateView);

void ClanCreateView::Describe(Fields<ClanCreateView>& f) {
  f.Add(FIELD(formView)).Add(FIELD(createBtn)).Add(FIELD(costText)).Add(FIELD(onCreateSuccess));
}

void ClanCreateView::OnCreate() {
  AddOnClickAsyncListener(createBtn, [this] { return OnCreateBtnClick(); });
  Keep(SubscribeToTmpText(DBCache::ClanCreateCost(), costText, "{0}"));
  const auto clanIds = FollowAccount([] { return OnStrValueChangedAsObservable(User::ClanId()); });
  clanIds.Subscribe(this, [this](const std::string& clanId) {
    // An empty id means that the player is in no clan, so leaving one keeps what has been typed.
    if (!clanId.empty()) formView->Clear();
  });
}

Task<bool> ClanCreateView::CanAffordAsync() {
  const int cost = co_await GetIntValueAsync(DBCache::ClanCreateCost());
  // A purse with exactly the price is enough: at a price of 100, 100 passes and 99 does not.
  co_return co_await GetIntValueAsync(User::Currency()) >= cost;
}

Task<> ClanCreateView::OnCreateBtnClick() {
  if (co_await formView->ValidateAsync()) co_await TryWithToast(DefaultTimeout(CreateClanAsync()));
}

Task<> ClanCreateView::CreateClanAsync() {
  // Taken before any wait, because the form stays open to typing that has not been validated.
  const std::string name = formView->Name();
  // Throws where the level field holds no number, which ends the founding before the price is
  // read.
  const ClanSettings clan = formView->Settings();
  if (!co_await CanAffordAsync()) co_return Prompt().ShowMsg(services::Tr("clanTooDear"));
  if (!co_await IsNameLegal(name)) co_return Prompt().ShowMsg(services::Tr("invalidNameFormat"));
  try {
    co_await User::CreateClanAsync(name, clan.icon, clan.desc, clan.requiredLevel, clan.clanType,
                                   FillerOf(onCreateSuccess));
  } catch (const platform::ServiceError& error) {
    // A price that no purse holds, which even a founding on credit does not take.
    if (error.Code() != realtime::ErrorCode::NotEnough) throw;
    Prompt().ShowMsg(services::Tr("clanTooDear"));
  }
}

}  // namespace zembrel::social
