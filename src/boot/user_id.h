#pragma once

#include "engine/canvas/pointer.h"
#include "engine/scene/component.h"

namespace zembrel::boot {

// Shows the signed-in player's id on the text of its first child, and follows it as the player signs in or out.
class ShowUserId : public Component {
 public:
  static void Describe(Fields<ShowUserId>& f) {}
  void Show();

 private:
  void OnCreate() override;
};

// A tap puts the signed-in player's id on the clipboard, so that players can quote it to support, and says so.
class CopyUserIDToClipboard : public Component, public IClickHandler {
 public:
  static void Describe(Fields<CopyUserIDToClipboard>& f) {}
  static constexpr auto kCopied = "userID has been copied";
  static constexpr float kToastSeconds = 1.5f;

  void OnPointerClick(const PointerEvent& event) override;
};

}  // namespace zembrel::boot
