#pragma once

#include <string>
#include <vector>

#include "engine/scene/event.h"
#include "social/backend/records.h"
#include "social/ui/core/list_view.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::social {

class MessageListItem;
class SentTimeLabel;

// A component on a clan chat row's object that binds buttons of its own. The row calls it at each refresh.
class IButtonCallback {
 public:
  virtual ~IButtonCallback() = default;
  virtual void AddListener() = 0;
};

// A part of a row that shows one kind of a game's event messages.
class ActivityMessageListItem : public Component {
 public:
  // The `key` of the messages that it shows.
  virtual std::string GetMessageKey() const = 0;
  virtual void Show(Ref<MessageListItem> row);

 protected:
  Message data;
  bool isSendFromMe = false;
  Ref<MessageListItem> listItem;
};

// A row of the clan chat: a text, a request for lives, a request to join, a gift or an event, with the buttons that
// answer it. Its object has a `RowLayout` that holds the avatar and one view for each kind.
class MessageListItem : public ListItem<Message> {
 public:
  struct Reward {
    std::string itemId;
    bool canClaim = false;
  };

  static void Describe(Fields<MessageListItem>& f);

  void Refresh(int newIndex, const Message& message) override;
  // Whether a refresh would show the message in one of the row's views: an event message needs a part for its key.
  bool CanShow(const Message& message) const;
  bool IsSendFromMe() const;
  // For a message that has been removed. If the player's own help completed it, this plays the closing animation.
  Task<> OnAskHelpMessageRemoved();

  Subject<> onHelped;
  // With the item's id, once for each gift that the player claims.
  Subject<std::string> onRewardedClick;
  Subject<Reward> onRefreshRewardBtn;

  // Templates can bind these. Each refresh raises one of the first two; the others come before the button changes.
  Event<> isSendFromMe;
  Event<> isSendFromOther;
  Event<bool> onHelpBtnInteractableChanged;
  Event<bool> onRewardBtnInteractableChanged;

 protected:
  virtual void UpdateContentViewBySender(bool isMyself);
  virtual void SetHelpBtnInteractable(bool value);
  virtual void SetRewardBtnInteractable(bool value);

  Ref<Text> contentViewNameText;
  Ref<Text> livesViewNameText;

 private:
  void OnCreate() override;
  void OnEnable() override;

  Ref<Object> ShowKind();
  Ref<Object> ShowText();
  Ref<Object> ShowHelpRequest();
  Ref<Object> ShowReward();
  Ref<Object> ShowActivity();
  void ShowCaptions();
  void ShowLives(int lives);
  Task<> UpdateLives();
  Task<> LoadSenderPicture();

  Task<> OnHelpBtnClicked();
  Task<> OnRewardBtnClicked();
  Task<> JoinClanAccepted();
  Task<> JoinClanRejected();

  Ref<Object> avatarObject;
  Ref<Image> avatar;
  Ref<Image> frame;

  Ref<Object> contentView;
  Ref<Text> contentText;
  Ref<SentTimeLabel> timeText;

  Ref<Object> askView;
  Ref<Text> livesText;
  Ref<Image> livesSlider;
  Ref<Image> healthImage;
  Ref<Button> helpBtn;
  std::string askForHelpNameKey = "teamChatAskForTitle";

  Ref<Object> joinClanRequest;
  Ref<Text> joinRequestText;
  Ref<Button> joinAcceptedButton;
  Ref<Button> joinRejectedButton;
  std::string userWantToJoinTheTeamKey = "chatWantsToJoin";
  // Said to the admin who accepts a player that has joined another clan meanwhile; one placeholder: the name.
  std::string joinerHasClanKey = "chatJoinerHasClan";

  Ref<Object> rewardView;
  Ref<Button> rewardBtn;
  std::vector<Ref<ActivityMessageListItem>> activityMessageListItems;

  int helpsPerRequest = 0;
  // The player's help: whether it shows on this device once the time limit is up.
  std::optional<Task<bool>> helping;
};

class MessageListView : public ScrollRectListView<Message> {};

}  // namespace zembrel::social
