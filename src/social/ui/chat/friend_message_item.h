#pragma once

#include <optional>
#include <string>

#include "social/backend/friend_records.h"
#include "social/ui/core/list_view.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::social {

class SentTimeLabel;

// One side of a row in a `FriendsChatView`: a text, a request for a life or a request for a card.
class BaseFriendMessageItem : public Component {
 public:
  static void Describe(Fields<BaseFriendMessageItem>& f);

  virtual void Refresh(const FriendMessage& message);
  // At the side of the sender, the player or the friend.
  void PlaceBySender(bool isMine);
  // For a message that has left the chat. The caller removes the row when it ends.
  virtual Task<> OnDelete() = 0;

 protected:
  virtual void SetAvatar() = 0;
  void ShowPicture(const UserBriefInfo& player);
  Task<> CloseLifeRequest(bool isReceive);
  // Ends at once if the row has no count for cards.
  Task<> FillCardRequest();

  FriendMessage data;

 private:
  Ref<Image> avatar;
  Ref<Image> frame;
  Ref<Object> contentGo;
  Ref<Text> contentText;
  Ref<SentTimeLabel> timeText;
  Ref<Object> lifeHelpGo;
  Ref<Image> askLifeHeartImage;
  Ref<Text> lifeHelpCountText;
  Ref<Image> lifeHelpCountFillSlider;
  Ref<Object> cardHelpGo;
  Ref<Text> cardCaptionText;
  std::string cardCaptionKey = "chatCardRequest";
  Ref<Text> cardHelpCountText;
  Ref<Image> cardHelpCountFillSlider;
};

// The player's own message. When a request for a card is answered, it hands that card to the game.
class SendFriendMessageItem : public BaseFriendMessageItem {
 public:
  Task<> OnDelete() override;

 private:
  void SetAvatar() override;
};

// The friend's message, with the buttons that answer a request.
class ReceiveFriendMessageItem : public BaseFriendMessageItem {
 public:
  static void Describe(Fields<ReceiveFriendMessageItem>& f);

  void Refresh(const FriendMessage& message) override;
  Task<> OnDelete() override;

 private:
  void OnCreate() override;
  void SetAvatar() override;
  Task<bool> SendLife();
  Task<> SendCard();

  Ref<Button> sendLifeBtn;
  Ref<Button> sendCardBtn;
  Ref<Button> refuseCardRequestedBtn;
  std::string sendCardErrorKey = "chatCardAnswered";
  std::string missingCorrespondingCardKey = "chatCardMissing";

  // Whether the life that was sent from this row shows on this device once the network's time limit is up: the
  // service has taken it, or it waits for a link that is down.
  std::optional<Task<bool>> lifeGiven;
};

// A row of a friend's chat: shows the one of its two items that fits the message.
class FriendMessageListItem : public ListItem<FriendMessage> {
 public:
  static void Describe(Fields<FriendMessageListItem>& f);

  void Refresh(int newIndex, const FriendMessage& message) override;
  bool IsReceived() const;
  Ref<BaseFriendMessageItem> ShownItem() const { return IsReceived() ? receiveMsgItem : sendMsgItem; }

 private:
  Ref<BaseFriendMessageItem> sendMsgItem;
  Ref<BaseFriendMessageItem> receiveMsgItem;
};

class FriendsMessageListView : public ScrollRectListView<FriendMessage> {};

}  // namespace zembrel::social
