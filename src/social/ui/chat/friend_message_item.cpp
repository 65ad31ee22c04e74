/*
 * Draws the rows of a chat between two friends and plays the end of a request. A list row holds a
 * sent and a received item, shows the one that fits the message, and hands it the message; the
 * base item then fills its parts and shows the panel for the message's type. The buttons of a
 * received item give a life, or give or refuse a card, and `OnDelete` plays the closing once the
 * message goes. `Refresh` has to come before both, since they work on the stored `data`.
 */
#include "social/ui/chat/friend_message_item.h"

#include "engine/canvas/button.h"
#include "engine/canvas/graphic_tweens.h"
#include "engine/canvas/text.h"
#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/backend/friends.h"
#include "social/backend/keys.h"
#include "social/backend/user.h"
#include "social/ui/chat/chat_list.h"
#include "social/ui/chat/friends_chat_view.h"
#include "social/ui/core/anim_extensions.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/portrait.h"
#include "social/ui/friends/cards/card_gift.h"

namespace zembrel::social {
namespace {

using services::Tr;

constexpr float kFillSeconds = 1;

void ShowUnanswered(const Ref<Text>& count, const Ref<Image>& bar) {
  if (!count) return;
  count->SetText("0 / 1");
  // A row that is used again may still be filling its bar, and that tween would overwrite the
  // zero.
  KillTweens(bar);
  bar->SetFillAmount(0);
}

Task<> ShowAnswered(const Ref<Text>& count, const Ref<Image>& bar) {
  if (!count) return {};
  count->SetText("1 / 1");
  TweenFillAmount(bar, 1, kFillSeconds).SetEase(Ease::Linear);
  // The wait lasts as long as the fill, so whoever awaits it goes on when the bar is full.
  return Delay(kFillSeconds);
}

}  // namespace

ZEMBREL_COMPONENT(SendFriendMessageItem);
ZEMBREL_COMPONENT(ReceiveFriendMessageItem);
ZEMBREL_COMPONENT(FriendMessageListItem);
ZEMBREL_COMPONENT(FriendsMessageListView);

void BaseFriendMessageItem::Describe(Fields<BaseFriendMessageItem>& f) {
  f.Add(FIELD(avatar))
      .Add(FIELD(frame))
      .Add(FIELD(contentGo))
      .Add(FIELD(contentText))
      .Add(FIELD(timeText))
      .Add(FIELD(lifeHelpGo))
      .Add(FIELD(askLifeHeartImage))
      .Add(FIELD(lifeHelpCountText))
      .Add(FIELD(lifeHelpCountFillSlider))
      .Add(FIELD(cardHelpGo))
      .Add(FIELD(cardCaptionText))
      .Add(FIELD(cardCaptionKey), LocalizationKeyAttribute{})
      .Add(FIELD(cardHelpCountText))
      .Add(FIELD(cardHelpCountFillSlider));
}

void BaseFriendMessageItem::Refresh(const FriendMessage& message) {
  data = message;
  SetAvatar();
  const FriendMessageType type = message.friendMessageType;
  contentGo->SetActive(type == FriendMessageType::Message);
  lifeHelpGo->SetActive(type == FriendMessageType::LifeRequest);
  cardHelpGo->SetActive(type == FriendMessageType::CardRequest);
  ShowTypedText(*contentText, message.content);
  timeText->SetSentAt(message.createdAt);
  LeadWithName(*timeText->GetObject().Parent());
  // This runs for every type, so content that is no card key, such as an ordinary text, puts "?"
  // into the caption of a hidden panel.
  shell::ShowTr(*cardCaptionText, cardCaptionKey, ParseCardKey(message.content) ? message.content : "?");
  ShowUnanswered(lifeHelpCountText, lifeHelpCountFillSlider);
  ShowUnanswered(cardHelpCountText, cardHelpCountFillSlider);
}

void BaseFriendMessageItem::PlaceBySender(bool isMine) {
  // The qualifier is needed: inside this class the plain name finds the member, which hides the
  // free function.
  social::PlaceBySender(GetObject(), *avatar->GetObject().Parent(), isMine);
  PointBubblesAtSender(GetObject(), isMine);
}

void BaseFriendMessageItem::ShowPicture(const UserBriefInfo& player) {
  ShowPortrait(*avatar, *frame, player.avatar, player.frame);
}

Task<> BaseFriendMessageItem::CloseLifeRequest(bool isReceive) {
  // The heartbeat is not awaited and plays while the bar fills. The last animation takes the whole
  // list row, not just this item, which is why the row's `Refresh` restores its scale.
  PlayHeartBeatAnim(askLifeHeartImage);
  co_await ShowAnswered(lifeHelpCountText, lifeHelpCountFillSlider);
  co_await PlayAskLifeDisappearAnim(GetObject().GetInParents<BaseListItem>()->GetObject(), isReceive);
}

Task<> BaseFriendMessageItem::FillCardRequest() { return ShowAnswered(cardHelpCountText, cardHelpCountFillSlider); }

void SendFriendMessageItem::SetAvatar() { ShowPicture(GetObject().GetInParents<FriendsChatView>()->UserInfo()); }

Task<> SendFriendMessageItem::OnDelete() {
  // A copy, because the row may be given another message while the animations are awaited.
  const FriendMessage request = data;
  if (request.friendMessageType == FriendMessageType::LifeRequest) co_await CloseLifeRequest(false);
  if (request.friendMessageType != FriendMessageType::CardRequest) co_return;
  // The card follows the removal of its request, and is collected even if the chat is closed meanwhile.
  co_await FillCardRequest();
  const std::shared_ptr<IReceiveCard> collection = Container::Instance()->ReceiveCardHandle();
  if (!collection) co_return;
  // Without a giver there is no card to show, and the collection is left as it is.
  const std::optional<std::string> giver = co_await User::CollectCardAsync(request.content, request.receiveId);
  if (giver) collection->ReceiveCard(request.content, *giver);
}

void ReceiveFriendMessageItem::Describe(Fields<ReceiveFriendMessageItem>& f) {
  f.Base<BaseFriendMessageItem>()
      .Add(FIELD(sendLifeBtn))
      .Add(FIELD(sendCardBtn))
      .Add(FIELD(refuseCardRequestedBtn))
      .Add(FIELD(sendCardErrorKey), LocalizationKeyAttribute{})
      .Add(FIELD(missingCorrespondingCardKey), LocalizationKeyAttribute{});
}

void ReceiveFriendMessageItem::OnCreate() {
  // The outcome is kept for `OnDelete`, which may run before the service has answered and waits
  // for it there.
  sendLifeBtn->onClick.Subscribe(this, [this] { lifeGiven = ShowsOnceTheTimeLimitIsUp(SendLife()); });
  AddOnClickAsyncListener(sendCardBtn, [this] { return SendCard(); });
  refuseCardRequestedBtn->onClick.Subscribe(this, [this] { User::RefuseCardRequest(data); });
}

void ReceiveFriendMessageItem::SetAvatar() { ShowPicture(GetObject().GetInParents<FriendsChatView>()->OtherInfo()); }

void ReceiveFriendMessageItem::Refresh(const FriendMessage& message) {
  BaseFriendMessageItem::Refresh(message);
  // The outcome of an earlier request must not decide how this one closes, and the button may
  // still be off from it.
  lifeGiven.reset();
  sendLifeBtn->SetInteractable(true);
}

Task<bool> ReceiveFriendMessageItem::SendLife() {
  // Switched off before the call, so that a second click cannot give another life. It stays off
  // after a success and comes back after a failure, if the button still exists by then.
  sendLifeBtn->SetInteractable(false);
  if (co_await TryWithToast(User::GiveLifeToFriendAsync(data))) co_return true;
  if (sendLifeBtn) sendLifeBtn->SetInteractable(true);
  co_return false;
}

Task<> ReceiveFriendMessageItem::SendCard() {
  // The copy keeps the request that was clicked, even if the row shows another message by the time
  // the answer comes.
  const FriendMessage request = data;
  const std::optional<CardId> card = ParseCardKey(request.content);
  if (!card) co_return;
  const CardGift gift = co_await GiveCardAsync(request.sendId, *card);
  // Each of these three outcomes has its own message; any other ends here without one.
  if (gift == CardGift::NoSpareCopy) Prompt().ShowMsg(Tr(missingCorrespondingCardKey));
  if (gift == CardGift::NotAskedFor) Prompt().ShowMsg(Tr(sendCardErrorKey));
  if (gift == CardGift::NotCollectedYet) Prompt().ShowMsg(Tr("cardNotCollectedYet"));
}

Task<> ReceiveFriendMessageItem::OnDelete() {
  // Other types go without an animation. A request that leaves with no life given from this row
  // has no `lifeGiven` to wait for, and closes at once.
  if (data.friendMessageType != FriendMessageType::LifeRequest) co_return;
  sendLifeBtn->SetInteractable(false);
  // The request leaves this device before the service has answered. If the life is refused, it comes back as a new row.
  if (lifeGiven && !co_await *lifeGiven) co_return;
  co_await CloseLifeRequest(true);
}

void FriendMessageListItem::Describe(Fields<FriendMessageListItem>& f) {
  f.Add(FIELD(sendMsgItem)).Add(FIELD(receiveMsgItem));
}

bool FriendMessageListItem::IsReceived() const { return Data().receiveId == User::Id(); }

void FriendMessageListItem::Refresh(int newIndex, const FriendMessage& message) {
  // The base call comes first, as `IsReceived` reads `Data()` to choose the side.
  ListItem::Refresh(newIndex, message);
  // The closing animation may have shrunk this row in an earlier use.
  KillTweens(GetObject());
  GetObject().SetLocalScale(1);
  receiveMsgItem->GetObject().SetActive(IsReceived());
  sendMsgItem->GetObject().SetActive(!IsReceived());
  // Only the visible item gets the message; the hidden one keeps what it had until a later message
  // needs it.
  ShownItem()->Refresh(message);
  ShownItem()->PlaceBySender(!IsReceived());
}

}  // namespace zembrel::social
