#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "social/ui/clans/clan_form_view.h"
#include "social/ui/clans/clan_member_list_item.h"
#include "social/ui/clans/membership_flows.h"
#include "ui/ui_panel.h"

namespace zembrel::social {

// A clan's page: what it is, who is in it, and all that the player can do with it. Its argument is the clan with its
// members. It closes once the player has joined or left.
class ClanInfoPanel : public ui::UIPanel, public ui::IParameterReceiver<ClanInfo> {
 public:
  static void Describe(Fields<ClanInfoPanel>& f);

  void InputParameter(ClanInfo clan) final { clanInfo = std::move(clan); }

 protected:
  // The level that a clan's requirement is measured against.
  virtual Task<int> ReadPlayerLevel();
  virtual Task<> RefreshMemberList();
  // Members are listed by this, highest first.
  virtual std::int64_t SortTheList(const ClanMemberInfo& member) const { return member.Level(); }
  // The sums of scores and levels over the members who are listed.
  virtual void RefreshScoreTotals();
  virtual void OnNicknameBtnClicked();
  // The admin's menu on another member.
  virtual Task<> ShowKickAndProfilePanelAsync(Ref<ClanMemberListItem> row);

  // Each member writes his own share, and no game gives one below nothing: such a share counts as nothing, so that no
  // member takes from what the others have brought.
  template <class F>
  std::string SumOverMembers(F valueOf) const {
    std::int64_t sum = 0;
    for (const MemberEntry& entry : memberInfos) {
      const std::int64_t share = std::invoke(valueOf, entry.member);
      if (share > 0) sum += share;
    }
    return std::to_string(sum);
  }

  ClanInfo clanInfo;
  Ref<Text> scoreText;

 private:
  // What the latest edit asked for while it is still on its way (offline it waits for the link): the next edit starts
  // from it, and not from what the page still shows.
  std::optional<ClanSettings> waitingEdit;
  int editsSent = 0;

  void OnCreate() override;
  Task<> OnEnter(CancellationToken token) override;

  Task<> Refresh();
  void RefreshSettings();
  void RefreshMemberCnt();
  void RefreshTotals();
  // For the player's role as it is now, which another device or the admin's leaving may change while the page is up.
  void RefreshButtons();
  bool IsAdmin() const;
  void FollowOwnMembership();
  Task<> ListAgainAsync();
  void Unlist(const std::string& memberId);
  void OnAdminChanged(const std::string& adminId);
  void RefreshOwnName(const std::string& name);
  Task<> FlyIn();

  Task<> OnJoinBtnClicked();
  Task<> OnLeaveBtnClicked();
  Task<> OnEditBtnClicked();
  Task<> ShowSavedEdit(Task<std::optional<ClanSettings>> edit, int number);
  Task<> OnMemberListItemClicked(Ref<ClanMemberListItem> row);
  Task<> ShowViewProfilePanelAsync(Ref<ClanMemberListItem> row);
  Task<> KickAsync(ClanMemberInfo member);
  Task<> ShowProfileAsync(ClanMemberInfo member);

  Ref<Text> clanNameText;
  Ref<Text> clanDescText;
  Ref<Image> clanIconImage;
  Ref<Text> membersCntText;
  Ref<Text> weeklyHelpsText;
  Ref<Text> requiredLevelText;
  Ref<Text> teamTypeText;
  Ref<Button> joinBtn;
  Ref<Button> leaveBtn;
  Ref<Button> nicknameBtn;
  Ref<Button> editBtn;
  Ref<ClanMemberListView> memberListView;
  // Optional, for a layout that moves the member count to make room for the edit button. The admin sees the second in
  // place of the first, and its label repeats `membersCntText`.
  Ref<Object> capacityView;
  Ref<Object> capacityViewUnderName;
  Ref<Object> loadingIcon;
  // These hide the content until it starts to fly in, and keep taps off it until it has landed.
  Ref<Object> viewMask;
  Ref<Object> touchMask;
  MembershipHooks hooks;

  // In the order shown.
  std::vector<MemberEntry> memberInfos;
  // None until it has been read.
  std::optional<std::string> ownClanId;
  bool hasList = false;
  bool isListing = false;
  CancellationSource countRead;
};

}  // namespace zembrel::social
