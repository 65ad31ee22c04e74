#pragma once

#include <map>
#include <optional>
#include <string>

#include "social/ui/chat/chat_list.h"
#include "social/ui/chat/friend_message_item.h"
#include "ui/ui_panel.h"

namespace zembrel::social {

class ChatComposer;

// Asks a friend for a life, or counts down to the moment when the day's requests are refilled.
class FriendAskButton : public Component {
 public:
  static void Describe(Fields<FriendAskButton>& f);

  void ActiveBtn();
  void InActiveBtn(const DateTime& refillTime);
  // The button takes no taps while the task runs.
  void OnActiveBtnClick(std::function<Task<>()> handler);
  // A tap during the count-down.
  Observable<> OnInActiveBtnClick() const;

 private:
  void OnUpdate() override;

  Ref<Button> activeBtn;
  Ref<Button> inActiveBtn;
  Ref<Text> cooldownText;

  DateTime nextDay;
};

// The chat with one friend, read by pages like a clan's, gaps and all.
class FriendsChatView : public ui::UIPanel, public ui::IParameterReceiver<FriendUserInfo> {
 public:
  static void Describe(Fields<FriendsChatView>& f);

  void InputParameter(FriendUserInfo info) override;
  // Without the friend's record, the profile button does nothing.
  void InputParameter(std::string friendId) { InputParameter(FriendUserInfo(std::move(friendId), {})); }

  // The player and the friend. Both are known before the first row is made.
  const UserBriefInfo& UserInfo() const { return userInfo; }
  const UserBriefInfo& OtherInfo() const { return otherInfo; }

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnDestroy() override { Dispose(); }
  Task<> OnEnter(CancellationToken token) override;

  Task<> RefreshAsync();
  void Dispose() { disposables.Clear(); }
  void ShowFriend();
  void ShowAllowance(int requestsLeft);
  Task<> FollowChatAsync(std::string friendId);
  void OnCaughtUp();
  // Older messages come in among the others by their time. False for a text older than all that have rows, when there
  // is no room for it.
  bool OnMsgReceived(const FriendMessage& message, bool isOlder = false);
  void FillGapsInSight();
  Task<> FillGapAsync(std::string below);
  Task<> OnMsgRemoved(std::string messageKey);
  Task<> OnAskBtnClicked();
  Task<> SendTextAsync(std::string text);
  Task<> AskForLifeAsync(CancellationToken toldOfFailure);
  void SayNoLongerFriends() const;
  Task<> OnProfileBtnClicked();

  Ref<Button> profileBtn;
  Ref<Text> nameText;
  Ref<Image> avatar;
  Ref<Image> frame;
  Ref<FriendsMessageListView> messageListView;
  Ref<Object> loadingView;
  Ref<ChatComposer> sendBtn;
  Ref<FriendAskButton> askBtn;
  std::string lifeBankFullKey = "chatBankFull";
  std::string noLongerFriendsKey = "cardNotFriends";

  FriendUserInfo friendUserInfo;
  UserBriefInfo userInfo;
  UserBriefInfo otherInfo;
  // The day for which the life requests were last refilled.
  std::optional<DateTime> allowanceDay;
  // By message key.
  std::map<std::string, Ref<FriendMessageListItem>> rows;
  RecentTexts texts;
  DbRef chat;
  bool isCaughtUp = false;
  ChatGaps gaps;
  Subscriptions disposables;
};

}  // namespace zembrel::social
