#pragma once

#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "social/ui/friends/invitations/activity_invite_friends_view.h"
#include "ui/ui_stack.h"

namespace zembrel::social {

// Finds the player a partner for an event, which pushes it with its provider. A match closes it.
//
// Fields: searchField, clearSearchTextBtn, inviteTeamBtn, activityInviteFriendsView.
class ActivityInviteFriendsPanel : public ui::UIPanel, public ui::IParameterReceiver<InviteProvider> {
 public:
  static void Describe(Fields<ActivityInviteFriendsPanel>& f);

  void InputParameter(InviteProvider provider) final { daoProvider = std::move(provider); }

 private:
  Task<> OnEnter(CancellationToken token) override;

  Ref<InputField> searchField;
  Ref<Button> clearSearchTextBtn;
  Ref<Button> inviteTeamBtn;
  Ref<ActivityInviteFriendsView> activityInviteFriendsView;

  InviteProvider daoProvider;
};

}  // namespace zembrel::social
