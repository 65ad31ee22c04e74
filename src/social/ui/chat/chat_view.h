#pragma once

#include <map>
#include <optional>
#include <string>

#include "social/ui/chat/chat_list.h"
#include "social/ui/chat/message_list_item.h"

namespace zembrel::social {

class ChatComposer;

// The chat of the player's clan, whichever that is at the moment. From its first frame on it also listens while it is
// switched off or scrolled off the screen, and counts what arrives then as unread.
//
// It never reads the whole chat: it follows the newest page and, for the admin, the open requests to join apart from
// it. Scrolling to the top loads the page before, until the texts fill their rows. A flood that moves the newest page
// past all that it held leaves messages unread between them; the gap is read by pages too, once it scrolls into view,
// or at once while the chat is out of sight, since what lies in it arrived then.
class ChatView : public Component {
 public:
  static void Describe(Fields<ChatView>& f);

  // With the button's new state, when a cooldown begins or ends. Templates can bind it.
  Event<bool> onAskBtnInteractableChanged;

 protected:
  virtual void SetAskBtnCooldownEnabled(bool on);

 private:
  struct Shown {
    Ref<MessageListItem> row;
    Subscription changes;
  };

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnUpdate() override;
  void OnDestroy() override;

  void OnClanChanged(const std::string& newClanId);
  void OnClanRecord(const ClanInfo& clan);
  void BindMessages();
  void ClearMessages();
  void SetCaughtUp(bool value);
  DbRef ClanMessages() const;

  // Whether the message arrives now, rather than being history that is there already. A `Late` one arrived with a
  // flood that went past the newest page, and is read from the gap that the flood left: it is unread as a new one is,
  // and goes into its place as an older one does.
  enum class Arrival { New, History, Older, Late };

  void Follow(DbQuery window, bool isNewest);
  // False when the message is a text older than all that have rows, and there is no room for it.
  bool OnMsgReceived(const Message& message, Arrival arrival);
  bool RowsCanShow(const Message& message) const;
  void PlaceInOrder(const Ref<MessageListItem>& row);
  void FillGapsInSight();
  Task<> ReadGapsOutOfSightAsync();
  // Whether a page of the gap was taken.
  Task<bool> FillGapAsync(std::string below);
  void OnMsgChanged(const Snapshot& node);
  Task<> OnMsgRemoved(std::string messageId);
  Task<> CloseRowAsync(std::string messageId);
  // A request for lives that has had all its helps, after two members helped at once or the number was lowered.
  bool IsAnswered(const Message& message) const;
  void EndAnsweredRequest(const Message& message);
  void JudgeRequestsAgain();
  void ShowWaitingForHelpCnt();
  bool IsInSight() const;

  Task<> OnClanInfoBtnClick();
  Task<> OnAskBtnClicked();
  void ShowAskCooldown();

  Ref<Image> clanIconImage;
  Ref<Text> clanNameText;
  Ref<Button> clanInfoBtn;
  Ref<MessageListView> messageListView;
  Ref<Object> loadingView;
  Ref<Object> loadedView;
  Ref<ChatComposer> sendBtn;
  Ref<Button> askBtn;
  Ref<Text> cooldownText;
  // Shown in the count-down's place; optional.
  Ref<Object> askLabel;
  // The label of a badge; optional.
  Ref<Text> waitingForHelpCntText;
  std::string lifeBankFullKey = "chatBankFull";

  std::string clanId;
  // Unknown until the clan's record has arrived.
  std::optional<bool> isAdmin;
  // Whether the messages that were there already have all arrived.
  bool isCaughtUp = false;
  ChatGaps gaps;
  // The newest message of the newest page, and the one that it was when the player last had the chat in sight, or
  // when the history arrived. What came after that arrived out of sight.
  std::optional<PageEnd> newest;
  std::optional<PageEnd> seen;
  std::map<std::string, Shown> shown;
  // The requests in the windows that are answered by the number as it is now, and have no row.
  std::map<std::string, Message> answered;
  RecentTexts texts;
  DateTime lastAskTime = DateTime::MinValue();
  float askCooldownHours = 0;
  // Unknown while 0.
  int helpsPerRequest = 0;

  Subscription clanWatch;
  Subscriptions messageWatches;
  CancellationSource closingRows;
};

}  // namespace zembrel::social
