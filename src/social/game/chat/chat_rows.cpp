// The game's forms of the chats' rows. Only templates name them.

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/game/chat/player_db_cache.h"
#include "social/ui/chat/friends_chat_view.h"
#include "social/ui/chat/message_list_item.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/profile/open_profile.h"

namespace zembrel::social {

// A clan chat row whose bubbles and names are coloured by sender.
class BlockMessageListItem : public MessageListItem {
 public:
  static void Describe(Fields<BlockMessageListItem>& f) {
    f.Base<MessageListItem>()
        .Add(FIELD(contentBackground))
        .Add(FIELD(bgImages))
        .Add(FIELD(selfAskBackground))
        .Add(FIELD(otherAskBackground));
  }

 private:
  // The two ask colours are for the name in the lives view, the two text colours for the name in
  // the content view.
  static constexpr Color kOwnAskName = Color::FromRgb(0x264a6b);
  static constexpr Color kOtherAskName = Color::FromRgb(0x512c2a);
  static constexpr Color kOwnTextName = Color::FromRgb(0xbd5901);
  static constexpr Color kOtherTextName = Color::FromRgb(0x3354bb);

  void UpdateContentViewBySender(bool isMyself) override {
    // The base goes first, so that the sprites and colours set below are the ones that stay.
    MessageListItem::UpdateContentViewBySender(isMyself);
    // A missing sprite makes at() throw, so bgImages needs two entries before a row is shown.
    contentBackground->SetSprite(bgImages.at(isMyself ? 0 : 1));
    selfAskBackground->SetActive(isMyself);
    otherAskBackground->SetActive(!isMyself);
    // Both names are coloured, whichever of the two views the message uses.
    livesViewNameText->SetColor(isMyself ? kOwnAskName : kOtherAskName);
    contentViewNameText->SetColor(isMyself ? kOwnTextName : kOtherTextName);
  }

  Ref<Image> contentBackground;
  // The player's own, then the others'.
  std::vector<Sprite> bgImages;
  Ref<Object> selfAskBackground;
  Ref<Object> otherAskBackground;
};

// A plainer clan chat row: only a text's background tells the senders apart.
class MessageListItem_New : public MessageListItem {
 public:
  static void Describe(Fields<MessageListItem_New>& f) {
    f.Base<MessageListItem>().Add(FIELD(contentBackground)).Add(FIELD(selfMsg)).Add(FIELD(otherMsg));
  }

 private:
  void UpdateContentViewBySender(bool isMyself) override {
    // As in the row above, the base goes first and the background chosen here has the last word.
    MessageListItem::UpdateContentViewBySender(isMyself);
    contentBackground->SetSprite(isMyself ? selfMsg : otherMsg);
  }

  Ref<Image> contentBackground;
  Sprite selfMsg;
  Sprite otherMsg;
};

// Beside a clan chat row: a tap on another player's picture opens that player's profile.
class SenderProfileButton : public Component, public IButtonCallback {
 public:
  static void Describe(Fields<SenderProfileButton>& f) { f.Add(FIELD(button)); }

  void AddListener() override {
    // The former subscription goes first, so a repeated call neither doubles the tap nor keeps an
    // earlier sender. On the player's own message the row is then left without one.
    click.Dispose();
    const Ref<MessageListItem> row = Get<MessageListItem>();
    if (row->IsSendFromMe()) return;
    // The sender's id is copied into the handler now, so a tap does not depend on what the row
    // holds later. Failures of ShowProfile end up in TryWithPrompt.
    click =
        button->onClick.Subscribe([senderId = row->Data().UserId()] { return TryWithPrompt(ShowProfile(senderId)); });
  }

 private:
  // The id is taken by value because the coroutine still needs it after the handler's call has
  // returned.
  static Task<> ShowProfile(std::string userId) {
    const FriendUserInfo player = co_await DefaultTimeout(FriendInfoExt::Build(userId));
    // A read can end without an error and still bring no player, which shows as an empty id; no
    // profile is opened for it.
    if (player.Id().empty()) throw KeyNotFound("The sender of this message could not be read");
    co_await ToProfileOfAsync(player);
  }

  Ref<Button> button;
  Subscription click;
};

// A friend chat row that names its sender, and has a least height for each kind of message.
class FriendMessageListItem_New : public FriendMessageListItem {
 public:
  static void Describe(Fields<FriendMessageListItem_New>& f) {
    f.Base<FriendMessageListItem>()
        .Add(FIELD(playerMessageNameText))
        .Add(FIELD(playerLifeRequestNameText))
        .Add(FIELD(friendMessageNameText))
        .Add(FIELD(friendLifeRequestNameText))
        .Add(FIELD(strut));
  }

  void Refresh(int newIndex, const FriendMessage& message) override {
    // The base is refreshed before IsReceived is asked, since that takes no message and answers
    // from the row's own state.
    FriendMessageListItem::Refresh(newIndex, message);
    if (IsReceived()) {
      // The row must stand somewhere below a FriendsChatView, which knows the other player's name.
      const std::string& name = GetObject().GetInParents<FriendsChatView>()->OtherInfo().name;
      ShowName(name, *friendMessageNameText, *friendLifeRequestNameText);
    } else {
      // This name comes from the cache without a wait; a row refreshed before InitCache has ended
      // gets an empty one.
      ShowName(PlayerDBCache::PlayerName(), *playerMessageNameText, *playerLifeRequestNameText);
    }
    // The width of 0 leaves only the height to count: 200 for a text, 334 for every other kind.
    strut->SetSize({0, message.friendMessageType == FriendMessageType::Message ? kTextHeight : kRequestHeight});
  }

 private:
  static constexpr float kTextHeight = 200;
  static constexpr float kRequestHeight = 334;

  // Both labels are written, whichever the row shows. The bare name is turned for right-to-left
  // display here, while ShowTr gets it unchanged to put into the translated title.
  static void ShowName(const std::string& name, Text& overText, Text& overRequest) {
    overText.SetText(ToRTLString(name));
    shell::ShowTr(overRequest, "teamChatAskForTitle", name);
  }

  Ref<Text> playerMessageNameText;
  Ref<Text> playerLifeRequestNameText;
  Ref<Text> friendMessageNameText;
  Ref<Text> friendLifeRequestNameText;
  // An empty child that holds the row open.
  Ref<Object> strut;
};

ZEMBREL_COMPONENT(BlockMessageListItem);
ZEMBREL_COMPONENT(MessageListItem_New);
ZEMBREL_COMPONENT(SenderProfileButton);
ZEMBREL_COMPONENT(FriendMessageListItem_New);

}  // namespace zembrel::social
