/*
 * Follows the signed-in player's clan id and switches the tabs, the loading view and the synced
 * clan data with it. Apart from that, and only while enabled, it watches for an accepted join
 * request and starts the flow that uses it, with `applying` as the means to stop that flow.
 */
#include "social/ui/clans/clans_view.h"

#include "engine/canvas/toggle.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/clans/membership_flows.h"
#include "social/ui/core/follow_account.h"

namespace zembrel::social {
namespace {

void KeepClanSynced(const std::string& clanId, bool keep) {
  if (!realtime::IsValidKey(clanId)) return;
  DBCache::Clans().Child(clanId).KeepSynced(keep);
  DBCache::Members().Child(clanId).KeepSynced(keep);
}

}  // namespace

ZEMBREL_COMPONENT(ClansView);

void ClansView::Describe(Fields<ClansView>& f) {
  f.Add(FIELD(createToggle))
      .Add(FIELD(joinToggle))
      .Add(FIELD(serarchToggle))
      .Add(FIELD(chatToggle))
      .Add(FIELD(loadingView))
      .Add(FIELD(loadedView))
      .Add(FIELD(onJoinClan));
}

void ClansView::OnCreate() {
  const auto clanIds = FollowAccount([] { return OnStrValueChangedAsObservable(User::ClanId()); });
  clanIds.Subscribe(this, [this](const std::string& clanId) { OnClanIdChanged(clanId); });
}

void ClansView::OnEnable() {
  const auto accepted = FollowAccount([] { return OnValueChangedAsObservable(User::GetReference("JoinClanRequest")); });
  requestWatch = accepted.Subscribe([this](const Snapshot& clanId) {
    // Restarted even when the request is gone, so that a run for an earlier value does not go on.
    const CancellationToken token = applying.Restart();
    if (clanId.Exists()) ApplyAcceptedRequestAsync(ToStringValue(clanId), onJoinClan, token).Forget();
  });
}

void ClansView::OnDisable() {
  // The watch goes first, so that it cannot start another run after the cancel.
  requestWatch.Dispose();
  applying.Cancel();
}

void ClansView::OnClanIdChanged(const std::string& clanId) {
  // Releases before it keeps: if the same id comes twice, the clan ends up synced.
  KeepClanSynced(std::exchange(lastClanId, clanId), false);
  KeepClanSynced(clanId, true);
  if (loadingView) loadingView->SetActive(false);
  if (loadedView) loadedView->SetActive(true);
  ShowTabs(!clanId.empty());
}

void ClansView::ShowTabs(bool inClan) {
  chatToggle->GetObject().SetActive(inClan);
  for (const Ref<Toggle>& tab : {joinToggle, serarchToggle, createToggle}) tab->GetObject().SetActive(!inClan);
  // Read after the tabs are switched, so a choice that was just hidden counts as none. A player on
  // the search tab who gets into a clan lands on the chat.
  const Ref<Toggle> chosen = chatToggle->Group()->Selected();
  if (!chosen || !chosen->GetObject().IsActive()) (inClan ? chatToggle : joinToggle)->SetIsOn(true);
}

}  // namespace zembrel::social
