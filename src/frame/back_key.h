#pragma once

#include "ui/ui_panel.h"

namespace zembrel::frame {

// Marks a frame button (`UiBtn`) that the back key presses, such as a window's Close, as `ui::BackKey` marks a
// button of the current build: on the current panel stack through the panel that hosts its group, and in self-only
// mode through the frame's own stack, where the key goes to the top group.
class BackKey : public ui::BackKey {
 public:
  static void Describe(Fields<BackKey>& f) { f.Base<ui::BackKey>(); }

 protected:
  bool Press() override;
};

// Hands the back key to the top group of the frame's stack in self-only mode, where no panel stack hears it. The frame
// puts it on its canvas.
class GroupsBackKey : public Component {
 public:
  static void Describe(Fields<GroupsBackKey>& f) {}

 protected:
  void OnUpdate() override;
};

}  // namespace zembrel::frame
