#pragma once

#include <string>

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "ui/dialog_panel.h"

namespace zembrel::social {

// Finds a player by id and sends a friend request. It also shows the player's own id, for passing on.
//
// Fields: inputField, clearBtn, searchBtn, userID; userItem (the card of the player found) with avatar, frame,
// userName, addBtn and addBtnGray; userIdKey, userNotFoundKey.
class AddFriendsPanel : public ui::DialogPanel {
 public:
  static void Describe(Fields<AddFriendsPanel>& f);

 private:
  void OnCreate() override;
  Task<> SearchID();
  void AddFriend();
  void ShowAddButton(bool canAdd) const;

  Ref<InputField> inputField;
  Ref<Button> clearBtn;
  Ref<Button> searchBtn;
  Ref<Text> userID;
  Ref<Object> userItem;
  Ref<Image> avatar;
  Ref<Image> frame;
  Ref<Text> userName;
  Ref<Button> addBtn;
  Ref<Object> addBtnGray;
  std::string userIdKey = "MyUserID";
  std::string userNotFoundKey = "friendNotFound";

  // The player on the card.
  std::string friendID;
  CancellationSource searching;
};

}  // namespace zembrel::social
