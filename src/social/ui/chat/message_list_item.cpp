/*
 * Shows one message of the clan's chat as a text, a request for lives, a request to join, a gift
 * or an activity. Refresh lets ShowKind fill the fitting view and return it, then hides the
 * others. Rows are reused for other messages, so work that waits either stops with RefreshToken or
 * keeps a copy and compares ids before it touches the row. OnHelpBtnClicked and
 * OnAskHelpMessageRemoved share `helping`, through which a request completed from this row closes
 * with a full bar and an animation.
 */
#include "social/ui/chat/message_list_item.h"

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "services/localization/localization.h"
#include "social/backend/clan_chat.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/chat/chat_list.h"
#include "social/ui/core/anim_extensions.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/portrait.h"

namespace zembrel::social {
namespace {

// How long the full bar stays in view before the row begins to disappear.
constexpr float kFullBarSeconds = 0.5f;

// No other kind's text contains the marker.
bool IsActivity(const Message& message) { return message.Content().find(Message::kActivity) != std::string::npos; }

void SetInteractable(Button& button, bool value, const Event<bool>& changed) {
  // Emitted only on a change, and before the button is set, so a listener that reads the button
  // still finds the old state.
  if (button.Interactable() != value) changed.Emit(value);
  button.SetInteractable(value);
}

}  // namespace

ZEMBREL_COMPONENT(MessageListItem);
ZEMBREL_COMPONENT(MessageListView);

// The part works on its own copy of the message, so it has to be shown again whenever the row gets
// another one.
void ActivityMessageListItem::Show(Ref<MessageListItem> row) {
  data = row->Data();
  isSendFromMe = row->IsSendFromMe();
  listItem = std::move(row);
}

void MessageListItem::Describe(Fields<MessageListItem>& f) {
  f.Add(FIELD(avatarObject))
      .Add(FIELD(avatar))
      .Add(FIELD(frame))
      .Add(FIELD(contentView))
      .Add(FIELD(contentViewNameText))
      .Add(FIELD(contentText))
      .Add(FIELD(timeText))
      .Add(FIELD(askView))
      .Add(FIELD(livesViewNameText))
      .Add(FIELD(livesText))
      .Add(FIELD(livesSlider))
      .Add(FIELD(healthImage))
      .Add(FIELD(helpBtn))
      .Add(FIELD(askForHelpNameKey), LocalizationKeyAttribute{})
      .Add(FIELD(joinClanRequest))
      .Add(FIELD(joinRequestText))
      .Add(FIELD(joinAcceptedButton))
      .Add(FIELD(joinRejectedButton))
      .Add(FIELD(userWantToJoinTheTeamKey), LocalizationKeyAttribute{})
      .Add(FIELD(joinerHasClanKey), LocalizationKeyAttribute{})
      .Add(FIELD(rewardView))
      .Add(FIELD(rewardBtn))
      .Add(FIELD(activityMessageListItems))
      .Add(FIELD(isSendFromMe))
      .Add(FIELD(isSendFromOther))
      .Add(FIELD(onHelpBtnInteractableChanged))
      .Add(FIELD(onRewardBtnInteractableChanged));
}

void MessageListItem::OnCreate() {
  AddOnClickAsyncListener(helpBtn, [this] { return OnHelpBtnClicked(); });
  AddOnClickAsyncListener(rewardBtn, [this] { return OnRewardBtnClicked(); });
  AddOnClickAsyncListener(joinAcceptedButton, [this] { return JoinClanAccepted(); });
  AddOnClickAsyncListener(joinRejectedButton, [this] { return JoinClanRejected(); });
  // The captions are put together in code from a translation and a name, so they have to be built
  // anew when the language changes.
  services::Localization::Instance().TextsChanged().Subscribe(this, [this] { ShowCaptions(); });
}

void MessageListItem::OnEnable() {
  // The closing animation may have shrunk this row in an earlier use.
  KillTweens(GetObject());
  GetObject().SetLocalScale(1);
}

bool MessageListItem::IsSendFromMe() const { return Data().UserId() == User::Id(); }

void MessageListItem::Refresh(int newIndex, const Message& message) {
  // Compared before ListItem::Refresh replaces Data(); after it, the ids would always be equal. An
  // update of the same message, such as a new count of helps, keeps the help under way and does
  // not blank the picture.
  if (message.Id() != Data().Id()) {
    helping.reset();
    ShowPortrait(*avatar, *frame, "", "");
  }
  ListItem::Refresh(newIndex, message);
  // Has to follow the base Refresh, since it reads the sender from Data() and waits with the token
  // of this refresh.
  LoadSenderPicture().Forget();
  if (const auto buttons = Get<IButtonCallback>()) buttons->AddListener();
  (IsSendFromMe() ? isSendFromMe : isSendFromOther).Emit();

  ShowCaptions();
  // Null if an activity has no matching part; then the comparisons below switch off all the views
  // and parts.
  const Ref<Object> shown = ShowKind();
  for (const Ref<Object>& view : {contentView, askView, joinClanRequest, rewardView}) view->SetActive(view == shown);
  for (const auto& part : activityMessageListItems) part->GetObject().SetActive(shown == &part->GetObject());
  avatarObject->SetActive(shown != rewardView);
  UpdateContentViewBySender(IsSendFromMe());
  PointBubblesAtSender(GetObject(), IsSendFromMe());
}

void MessageListItem::UpdateContentViewBySender(bool isMyself) { PlaceBySender(GetObject(), *avatarObject, isMyself); }

void MessageListItem::SetHelpBtnInteractable(bool value) {
  SetInteractable(*helpBtn, value, onHelpBtnInteractableChanged);
}

void MessageListItem::SetRewardBtnInteractable(bool value) {
  SetInteractable(*rewardBtn, value, onRewardBtnInteractableChanged);
}

Ref<Object> MessageListItem::ShowKind() {
  const std::string content = Data().Content();
  // Join requests and gifts must equal their marker exactly, while an activity only contains its
  // own. Whatever matches none of the tests is shown as typed text.
  if (Data().IsHelpRequest()) return ShowHelpRequest();
  if (content == Message::kJoinRequest) return joinClanRequest;
  if (content == Message::kGift) return ShowReward();
  if (IsActivity(Data())) return ShowActivity();
  return ShowText();
}

Ref<Object> MessageListItem::ShowText() {
  contentViewNameText->SetText(ToRTLString(Data().Name()));
  ShowTypedText(*contentText, Data().Content());
  timeText->SetSentAt(Data().CreatedAt());
  return contentView;
}

Ref<Object> MessageListItem::ShowHelpRequest() {
  // Shown at once with the limit known from an earlier refresh, if any, and again by UpdateLives
  // when the limit has been read.
  ShowLives(Data().Lives());
  UpdateLives().Forget();
  helpBtn->GetObject().SetActive(!IsSendFromMe());
  // Each player helps a request once, so a helper who comes back to it finds the button disabled.
  SetHelpBtnInteractable(!Data().ContainsHelper(User::Id()));
  return askView;
}

Ref<Object> MessageListItem::ShowReward() {
  const FieldMap fields = Data().Dic();
  const bool hasItem = fields.Contains("iapItem");
  // An entry under the player's id marks the gift as claimed. A gift without an item cannot be
  // claimed, and its reward button is not refreshed.
  const bool canClaim = hasItem && fields["rewardIds"][User::Id()].IsNull();
  SetRewardBtnInteractable(canClaim);
  if (hasItem) onRefreshRewardBtn.Emit({SafeGetStr(fields, "iapItem"), canClaim});
  return rewardView;
}

Ref<Object> MessageListItem::ShowActivity() {
  const std::string key = SafeGetStr(Data().Dic(), "key");
  for (const auto& part : activityMessageListItems) {
    if (part->GetMessageKey() != key) continue;
    part->Show(this);
    return part->GetObject();
  }
  LogError("未找到对应的ActivityMessageListItem: {}", key);
  return nullptr;
}

// Makes the same search as ShowActivity, but without showing anything, so a message can be tested
// before it gets a row. The other kinds always have a view, as ShowKind falls back to text.
bool MessageListItem::CanShow(const Message& message) const {
  if (!IsActivity(message)) return true;
  const std::string key = SafeGetStr(message.Dic(), "key");
  return std::ranges::any_of(activityMessageListItems,
                             [&key](const auto& part) { return part->GetMessageKey() == key; });
}

void MessageListItem::ShowCaptions() {
  livesViewNameText->SetText(services::Tr(askForHelpNameKey, Data().Name()));
  joinRequestText->SetText(services::Tr(userWantToJoinTheTeamKey, Data().Name()));
  LeadWithName(*timeText->GetObject().Parent());
}

void MessageListItem::ShowLives(int lives) {
  // Until the limit has been read, the text stays empty and the bar at nought, which also avoids
  // dividing by zero. With 3 lives of 5 the text is "3/5" and the bar 0.6; the casts keep the
  // division from being cut down to 0.
  const bool isKnown = helpsPerRequest > 0;
  livesText->SetText(isKnown ? fmt::format("{}/{}", lives, helpsPerRequest) : "");
  livesSlider->SetFillAmount(isKnown ? static_cast<float>(lives) / static_cast<float>(helpsPerRequest) : 0);
}

Task<> MessageListItem::UpdateLives() {
  // The token stops a late answer from drawing on a row that has been refreshed since; the refresh
  // has started its own read if it needs one.
  helpsPerRequest = co_await WithCancellation(GetIntValueAsync(DBCache::HelpsPerRequest()), RefreshToken());
  ShowLives(Data().Lives());
  PlayHeartBeatAnim(healthImage);
}

Task<> MessageListItem::LoadSenderPicture() {
  if (!realtime::IsValidKey(Data().UserId())) co_return;
  const auto avatarName = User::GetAvatarAsync(Data().UserId());
  const auto frameName = User::GetFrameAsync(Data().UserId());
  co_await WithCancellation(WhenAll(avatarName, frameName), RefreshToken());
  ShowPortrait(*avatar, *frame, avatarName.Result().value_or(""), frameName.Result().value_or(""));
}

Task<> MessageListItem::OnHelpBtnClicked() {
  // Kept because the row may show another message by the time the help has landed.
  const std::string requestId = Data().Id();
  // A help outlasts the prompt's time limit, and `onHelped` waits for what it comes to. The row that it completes
  // closes as the helper's once the limit is up: offline, the help shows here and goes when the link is back.
  const Task<bool> landed = TryToTheEnd(User::OfferHelpAsync(Data(), NetworkNow()));
  // Set before the wait, since the request may be removed while the help is still on its way, and
  // OnAskHelpMessageRemoved looks for it here.
  helping = ShowsOnceTheTimeLimitIsUp(landed);
  const bool helped = co_await landed;
  if (Data().Id() == requestId) {
    helping.reset();
    if (helped) SetHelpBtnInteractable(false);
  }
  // Emitted even if the row has moved on to another message: the help itself has landed.
  if (helped) onHelped.Emit();
}

Task<> MessageListItem::OnAskHelpMessageRemoved() {
  // Without a help under way from this row, there is nothing to play and the method ends at once.
  if (!helping) co_return;
  const CancellationToken token = RefreshToken();
  if (!co_await WithCancellation(*helping, token)) co_return;
  // Data() may still hold the count before the last help, so the bar is filled from the limit
  // instead, for example to "5/5".
  ShowLives(helpsPerRequest);
  PlayHeartBeatAnim(healthImage);
  co_await Delay(kFullBarSeconds, token);
  co_await PlayAskLifeDisappearAnim(GetObject(), !IsSendFromMe());
}

Task<> MessageListItem::OnRewardBtnClicked() {
  const Message gift = Data();
  // A claim outlasts the prompt's time limit, and what it records as claimed is given all the same.
  const std::optional<bool> isFirstClaim = co_await TryToTheEnd(User::ClaimIAPRewardAsync(gift));
  // No value means that the claim failed, and the button stays as it was. False means it had been
  // claimed before: the button is disabled but no reward is announced. True does both.
  if (!isFirstClaim) co_return;
  if (*isFirstClaim) onRewardedClick.Emit(SafeGetStr(gift.Dic(), "iapItem"));
  if (Data().Id() == gift.Id()) SetRewardBtnInteractable(false);
}

Task<> MessageListItem::JoinClanAccepted() {
  // Copied because the name is needed after the wait, when the row may already show another
  // message.
  const Message request = Data();
  // Only an actual false, the answer for a joiner who has a clan already, leads to this notice; a
  // failed attempt gives no value and does not equal false.
  if (co_await TryWithPrompt(User::AnswerJoinRequestAsync(request, true)) == false) {
    Prompt().ShowMsg(services::Tr(joinerHasClanKey, request.Name()));
  }
}

Task<> MessageListItem::JoinClanRejected() { co_await TryWithPrompt(User::AnswerJoinRequestAsync(Data(), false)); }

}  // namespace zembrel::social
