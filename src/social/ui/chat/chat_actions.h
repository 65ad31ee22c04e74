#pragma once

#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "social/backend/values.h"

// What a player does in the clan chat and in a friend's chat alike.
namespace zembrel::social {

// Beside a chat's send button: opens the keyboard and sends what was typed, unless it is blank or the last message was
// sent less than `env/msgCooldown` ago.
//
// Fields: inputPlaceholderKey, msgCooldownKey.
class ChatComposer : public Component {
 public:
  using Sender = std::function<Task<>(std::string text)>;

  static void Describe(Fields<ChatComposer>& f);

  void SetSender(Sender value) { sender = std::move(value); }
  // For a chat in which some texts have a meaning of their own. The player is asked for other words.
  void SetReservedTexts(std::function<bool(std::string_view)> test) { isReserved = std::move(test); }

 private:
  void OnCreate() override;
  Task<> OnSendBtnClicked();
  Task<> TrySendMessageAsync(std::string text);

  std::string inputPlaceholderKey = "chatPlaceholder";
  std::string msgCooldownKey = "chatCooldown";

  Sender sender;
  std::function<bool(std::string_view)> isReserved;
  DateTime lastSendTime = DateTime::MinValue();
};

// Runs `ask` under the prompt, or says the text of `lifeBankFullKey` if the player's bank has no room. The token that
// `ask` is given is cancelled once the prompt has said that the ask failed: the player, told so, may ask again, and a
// request still on its way would then be paid for twice.
Task<> AskForLivesAsync(std::function<Task<>(CancellationToken toldOfFailure)> ask, std::string lifeBankFullKey);

}  // namespace zembrel::social
