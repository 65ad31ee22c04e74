#pragma once

#include <string>

#include "engine/canvas/button.h"

namespace zembrel::social {

// On another player's profile: the one button that fits the state of the friendship. All start hidden.
class FriendButtons : public Component {
 public:
  static void Describe(Fields<FriendButtons>& f);

  Task<> ShowFor(std::string userId, std::string userName);

 private:
  void OnCreate() override;
  void ShowOnly(const Ref<Button>& shown) const;
  void SayRequested() const;
  void OnAdd();
  Task<> OnRemove();

  Ref<Button> addFriend;
  Ref<Button> requestBtn;
  Ref<Button> removeFriend;
  std::string requestMsgKey = "profileRequestSent";
  std::string removeTitleMsgKey = "profileRemoveTitle";
  std::string removeContentMsgKey = "profileRemoveQuestion";

  std::string id;
  std::string name;
};

}  // namespace zembrel::social
