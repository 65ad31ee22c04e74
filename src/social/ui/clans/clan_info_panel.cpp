/*
 * Shows one clan from the record in `clanInfo` and keeps the page in step with the database while
 * it is up. Entering starts `Refresh`, which fills in the texts, subscribes to the player's clan
 * id and the clan's admin, lists the members and flies the rows in. Later changes go to `clanInfo`
 * and `memberInfos` first and are then drawn from there, so those two must agree with the rows.
 * `ownClanId`, `hasList` and `isListing` decide when the player's own row may be added or taken
 * away. The buttons lead to the join, leave, kick and edit flows, which work on the same record.
 */
#include "social/ui/clans/clan_info_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/canvas.h"
#include "engine/core/finally.h"
#include "engine/core/log.h"
#include "engine/render/viewport.h"
#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/clans/clan_dialogs.h"
#include "social/ui/core/anim_extensions.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/member_count.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/profile/open_profile.h"
#include "ui/close_when_on_top.h"

namespace zembrel::social {
namespace {

constexpr size_t kMostFlyingRows = 15;
// Rows set out at least this far beyond the screen's right edge, however wide the window.
constexpr float kFlyMargin = 200;
constexpr float kFlyTime = 0.4f;
constexpr float kFlyInterval = 0.03f;

constexpr int kKickButton = 0;

// Slows down towards the end, and overshoots a little.
float CustomEase(float progress) {
  constexpr float kOvershoot = 0.85f;
  const float u = progress - 1;
  // Runs from 0 to 1: at the start the bracket is -1.85 + 0.85 = -1, which cancels the 1, and at
  // the end `u` is 0. In between it passes the target, to about 1.027 at a progress of 0.7, and
  // comes back.
  return 1 + u * u * ((kOvershoot + 1) * u + kOvershoot);
}

// Touches the four editable values alone, so a save that lands late does not undo changes to the
// members, the count or the admin.
void Apply(const ClanSettings& settings, ClanInfo& clan) {
  clan.SetIcon(settings.icon);
  clan.SetDesc(settings.desc);
  clan.SetRequiredLevel(settings.requiredLevel);
  clan.SetClanType(settings.clanType);
}

}  // namespace

ZEMBREL_COMPONENT(ClanInfoPanel);

void ClanInfoPanel::Describe(Fields<ClanInfoPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(clanNameText))
      .Add(FIELD(clanDescText))
      .Add(FIELD(clanIconImage))
      .Add(FIELD(membersCntText))
      .Add(FIELD(scoreText))
      .Add(FIELD(weeklyHelpsText))
      .Add(FIELD(requiredLevelText))
      .Add(FIELD(teamTypeText))
      .Add(FIELD(joinBtn))
      .Add(FIELD(leaveBtn))
      .Add(FIELD(nicknameBtn))
      .Add(FIELD(editBtn))
      .Add(FIELD(memberListView))
      .Add(FIELD(capacityView))
      .Add(FIELD(capacityViewUnderName))
      .Add(FIELD(loadingIcon))
      .Add(FIELD(viewMask))
      .Add(FIELD(touchMask))
      .Add(FIELD(hooks));
}

void ClanInfoPanel::OnCreate() {
  UIPanel::OnCreate();
  AddOnClickAsyncListener(joinBtn, [this] { return OnJoinBtnClicked(); });
  AddOnClickAsyncListener(leaveBtn, [this] { return OnLeaveBtnClicked(); });
  AddOnClickAsyncListener(editBtn, [this] { return OnEditBtnClicked(); });
  nicknameBtn->onClick.Subscribe(this, [this] { OnNicknameBtnClicked(); });
  memberListView->onRowClick.Subscribe(this,
                                       [this](Ref<ClanMemberListItem> row) { return OnMemberListItemClicked(row); });
}

Task<> ClanInfoPanel::OnEnter(CancellationToken token) {
  co_await UIPanel::OnEnter(token);
  // Not awaited, so the panel counts as entered while the list and the animation are still on
  // their way.
  Refresh().Forget();
}

Task<int> ClanInfoPanel::ReadPlayerLevel() { return GetIntValueAsync(User::Level()); }

Task<> ClanInfoPanel::Refresh() {
  clanNameText->SetText(ToRTLString(clanInfo.Name()));
  RefreshSettings();
  RefreshMemberCnt();
  // Subscribed before the list is made, so that the buttons need not wait for it.
  // `FollowOwnMembership` returns at once until `hasList` is set.
  OnStrValueChangedAsObservable(User::ClanId()).Subscribe(this, [this](const std::string& id) {
    ownClanId = id;
    FollowOwnMembership();
    RefreshButtons();
  });
  // The id becomes part of a database path, so one that is no valid key is not followed.
  if (realtime::IsValidKey(clanInfo.Id())) {
    OnStrValueChangedAsObservable(DBCache::Clans().Child(clanInfo.Id()).Child("adminId"))
        .Subscribe(this, [this](const std::string& id) { OnAdminChanged(id); });
  }
  co_await RefreshMemberList();
  hasList = true;
  // Catches up with a clan id that arrived before the list, which was merely stored then.
  FollowOwnMembership();
  // Follows the name from here on, because `RefreshOwnName` writes to the player's row in the
  // finished list.
  OnStrValueChangedAsObservable(User::Name()).Subscribe(this, [this](const std::string& name) {
    RefreshOwnName(name);
  });
  loadingIcon->SetActive(false);
  co_await FlyIn();
}

void ClanInfoPanel::RefreshSettings() {
  clanDescText->SetText(ToRTLString(clanInfo.Desc()));
  // An empty one leaves no band where a layout closes up over it.
  clanDescText->GetObject().SetActive(!clanInfo.Desc().empty());
  clanIconImage->SetSprite(Container::Instance()->GetClanIcon(clanInfo.Icon()));
  requiredLevelText->SetText(std::to_string(clanInfo.RequiredLevel()));
  teamTypeText->SetTextKey(TeamTypeKey(clanInfo.ClanType()));
}

void ClanInfoPanel::RefreshMemberCnt() {
  // Restarting `countRead` ends the reads of the call before, so a slow old answer cannot replace
  // a newer count. The link to the destroy token ends them with the panel as well.
  const auto latest = CancellationSource::Linked(countRead.Restart(), DestroyToken());
  ShowMemberCountAsync(membersCntText, clanInfo.Nom(), latest.Token()).Forget();
  if (!capacityViewUnderName) return;
  // This view is hidden from those who are not the admin, so its text is looked up among inactive
  // objects too.
  ShowMemberCountAsync(capacityViewUnderName->GetInChildren<Text>(Inactive::Include), clanInfo.Nom(), latest.Token())
      .Forget();
}

Task<> ClanInfoPanel::RefreshMemberList() {
  memberInfos.clear();
  for (const ClanMemberInfo& member : clanInfo.Members()) memberInfos.push_back({member, clanInfo.AdminId()});
  // The highest `SortTheList` value comes first, and members with equal values keep their order in
  // `clanInfo`.
  std::ranges::stable_sort(memberInfos, std::greater(),
                           [this](const MemberEntry& entry) { return SortTheList(entry.member); });
  memberListView->Refresh(memberInfos);
  RefreshTotals();
  return {};
}

// Each sum is over the rows shown, so it follows the list as members go.
void ClanInfoPanel::RefreshTotals() {
  // The clock is read once, so the helps of all members are counted as of the same moment.
  weeklyHelpsText->SetText(
      SumOverMembers([now = NetworkNow()](const ClanMemberInfo& member) { return member.WeeklyHelps(now); }));
  RefreshScoreTotals();
}

void ClanInfoPanel::RefreshScoreTotals() { scoreText->SetText(SumOverMembers(&ClanMemberInfo::Level)); }

// The admin id alone would not do, because `clanInfo` may still name the player after he has left.
bool ClanInfoPanel::IsAdmin() const { return ownClanId == clanInfo.Id() && clanInfo.AdminId() == User::Id(); }

// The player's own row follows his membership while the page is up: a kick, a leave on another device, or a join by a
// request accepted meanwhile. A list that is being made looks again once it is in.
void ClanInfoPanel::FollowOwnMembership() {
  // Waits for both the player's clan id and the first list, and starts no second read while one is
  // under way.
  if (!ownClanId || !hasList || isListing) return;
  const bool isShown =
      std::ranges::any_of(memberInfos, [](const MemberEntry& entry) { return entry.member.Id() == User::Id(); });
  if (*ownClanId != clanInfo.Id()) {
    Unlist(User::Id());
  } else if (!isShown) {
    ListAgainAsync().Forget();
  }
}

// The record that the page was opened with is older than the player's membership.
Task<> ClanInfoPanel::ListAgainAsync() {
  isListing = true;
  // Resets the flag on each way out, errors included; otherwise `FollowOwnMembership` would ignore
  // later changes.
  const Finally listed([this] { isListing = false; });
  std::optional<ClanInfo> clan;
  try {
    // The wait ends with the page, so the code below does not run on a destroyed panel.
    clan = co_await WithCancellation(Clan::FindAsync(clanInfo.Id()), DestroyToken());
  } catch (const Cancelled&) {
    co_return;
  } catch (const Error& error) {
    LogWarning("The clan's members cannot be read again: {}", error.what());
    co_return;
  }
  if (!clan) co_return;
  clanInfo = *std::move(clan);
  RefreshSettings();
  RefreshMemberCnt();
  co_await RefreshMemberList();
  // The clan id may have changed during the read, when `isListing` made `FollowOwnMembership`
  // return at once. A player who has left by now is taken off here.
  if (ownClanId != clanInfo.Id()) Unlist(User::Id());
}

// As the service has done already: the member's row goes, and his share of the count and of every sum.
void ClanInfoPanel::Unlist(const std::string& memberId) {
  const auto isGone = [&](const MemberEntry& entry) { return entry.member.Id() == memberId; };
  // A member who is not listed changes nothing, so a second call for the same one is harmless.
  if (std::erase_if(memberInfos, isGone) == 0) return;
  memberListView->RemoveIf(isGone);
  // The count is taken from the rows that are left, so 30 rows less one give 29 whatever the
  // record said before.
  clanInfo.SetNom(static_cast<int>(memberInfos.size()));
  RefreshMemberCnt();
  RefreshTotals();
}

void ClanInfoPanel::RefreshButtons() {
  const bool isMember = ownClanId == clanInfo.Id();
  const bool isAdmin = IsAdmin();
  joinBtn->GetObject().SetActive(!isMember);
  leaveBtn->GetObject().SetActive(isMember);
  nicknameBtn->GetObject().SetActive(isMember);
  editBtn->GetObject().SetActive(isAdmin);
  // The admin sees the capacity under the name, where the others see it in `capacityView`. A
  // template may leave out either view.
  if (capacityView) capacityView->SetActive(!isAdmin);
  if (capacityViewUnderName) capacityViewUnderName->SetActive(isAdmin);
}

// The oldest member takes over from an admin who leaves. A clan that has gone keeps the admin it had.
void ClanInfoPanel::OnAdminChanged(const std::string& adminId) {
  // An id that the page knows already, as at the start of the subscription, needs no redraw.
  if (adminId.empty() || adminId == clanInfo.AdminId()) return;
  clanInfo.SetAdminId(adminId);
  for (int row = 0; row < std::ssize(memberInfos); ++row) {
    memberInfos[row].adminId = adminId;
    // The entry has its new admin even where the list has no item for the row.
    if (const auto item = memberListView->GetItem(row)) item->Refresh(row, memberInfos[row]);
  }
  // The player may be the new admin, who gets the edit button.
  RefreshButtons();
}

void ClanInfoPanel::RefreshOwnName(const std::string& name) {
  nicknameBtn->GetObject().GetInChildren<Text>(Inactive::Include)->SetText(ToRTLString(name));
  for (int row = 0; row < std::ssize(memberInfos); ++row) {
    if (memberInfos[row].member.Id() != User::Id()) continue;
    memberInfos[row].member.SetName(name);
    memberListView->GetItem(row)->Refresh(row, memberInfos[row]);
  }
}

Task<> ClanInfoPanel::FlyIn() {
  // New rows have their places only after a layout.
  co_await DelayFrames(2, DestroyToken());
  std::vector<Ref<Object>> rows = memberListView->Content()->Children();
  // The heading leads the rows, so there is a flight to wait for even in an empty list.
  rows.insert(rows.begin(), clanNameText->GetObject().Parent());
  // The heading counts towards the limit, so at most 14 of the list's rows fly and the others
  // simply stand in place.
  rows.resize(std::min(rows.size(), kMostFlyingRows));

  const std::vector<Tween> flights = FlyRowsIn(rows, {ScreenSize().x + kFlyMargin, kFlyTime, kFlyInterval, CustomEase});
  // By now the flying rows have been set out beyond the edge, so the view can be uncovered.
  // Touches stay blocked until the last flight has ended.
  viewMask->SetActive(false);
  co_await flights.back();
  touchMask->SetActive(false);
}

void ClanInfoPanel::OnNicknameBtnClicked() { UiStack()->PushAsync("RenamePanel", false).Forget(); }

Task<> ClanInfoPanel::OnJoinBtnClicked() {
  joinBtn->SetInteractable(false);
  // Holds the button and not `this`, and tests it, because the flow may outlast the panel.
  const Finally enableAgain([button = joinBtn] {
    if (button) button->SetInteractable(true);
  });
  if (co_await JoinClanFlowAsync(clanInfo.Id(), ReadPlayerLevel(), hooks)) co_await ui::CloseWhenOnTop(this);
}

Task<> ClanInfoPanel::OnLeaveBtnClicked() {
  if (co_await LeaveClanFlowAsync(clanInfo, hooks)) co_await ui::CloseWhenOnTop(this);
}

Task<> ClanInfoPanel::OnEditBtnClicked() {
  ClanInfo start = clanInfo;
  // A further edit builds on the settings that are still waiting to land, not on the older ones
  // that the page shows.
  if (waitingEdit) Apply(*waitingEdit, start);
  SavedClanEdit edit = co_await UiStack()->PushAsync<ClanInfo, SavedClanEdit>("ClanEditPanel", start, false);
  if (!edit.sent) co_return;
  // A save that is done by now needs no waiting copy, since `ShowSavedEdit` brings it to the page.
  if (!edit.landed.IsDone()) waitingEdit = edit.sent;
  // The number tells the latest save from older ones. With saves 1 and 2 under way, the end of 1
  // leaves `waitingEdit` with the settings of 2, and the end of 2 clears it.
  ShowSavedEdit(std::move(edit.landed), ++editsSent).Forget();
}

// Also a save that outlasted its dialog, once it lands. One that failed was told of by the dialog.
Task<> ClanInfoPanel::ShowSavedEdit(Task<std::optional<ClanSettings>> edit, int number) {
  std::optional<ClanSettings> saved;
  try {
    saved = co_await WithCancellation(std::move(edit), DestroyToken());
  } catch (const Cancelled&) {
    co_return;
  } catch (const Error&) {
    // Settings that failed to land must not fill the next dialog, unless a newer save has put its
    // own there.
    if (number == editsSent) waitingEdit.reset();
    co_return;
  }
  if (number == editsSent) waitingEdit.reset();
  if (!saved) co_return;
  // Applied to the record as it is now, which may have been read again during the wait.
  Apply(*saved, clanInfo);
  RefreshSettings();
}

Task<> ClanInfoPanel::OnMemberListItemClicked(Ref<ClanMemberListItem> row) {
  if (row->Data().member.Id() == User::Id()) return {};
  return IsAdmin() ? ShowKickAndProfilePanelAsync(row) : ShowViewProfilePanelAsync(row);
}

Task<> ClanInfoPanel::ShowKickAndProfilePanelAsync(Ref<ClanMemberListItem> row) {
  // Copied before the menu opens, because the row may show another member by the time a button is
  // pressed.
  const ClanMemberInfo member = row->Data().member;
  const int pressed = co_await ShowPopupMenuAsync("KickAndProfilePanel", row->KickBtnPos());
  // Tested first, because below any value other than the kick button opens the profile.
  if (pressed == PopupMenuPanel::kNothing) co_return;
  co_await (pressed == kKickButton ? KickAsync(member) : ShowProfileAsync(member));
}

Task<> ClanInfoPanel::ShowViewProfilePanelAsync(Ref<ClanMemberListItem> row) {
  const ClanMemberInfo member = row->Data().member;
  const int pressed = co_await ShowPopupMenuAsync("ViewProfilePanel", row->KickBtnPos());
  if (pressed != PopupMenuPanel::kNothing) co_await ShowProfileAsync(member);
}

Task<> ClanInfoPanel::KickAsync(ClanMemberInfo member) {
  // The row goes once the flow reports success; otherwise the list stays as it is.
  if (co_await KickMemberFlowAsync(member, clanInfo, hooks)) Unlist(member.Id());
}

Task<> ClanInfoPanel::ShowProfileAsync(ClanMemberInfo member) {
  constexpr bool kDisableClanBtn = true;
  co_await TryWithPrompt(
      ToOthersProfilePanelAsync(UiStack(), member, clanInfo.Icon(), clanInfo.Name(), kDisableClanBtn));
}

}  // namespace zembrel::social
