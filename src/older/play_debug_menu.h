#pragma once

#include "engine/scene/component.h"
#include "older/debug_menu.h"

namespace zembrel::older {

class PanelGame;

// The play screen's developer's menu, shown with the developer's keys: each of `PlayDebugOptions` run on the running
// game, which must not have ended.
class PlayDebugMenu : public Component {
 public:
  static void Describe(Fields<PlayDebugMenu>& f);

  void Run(PlayDebugOption option);

 private:
  Ref<PanelGame> screen;
};

}  // namespace zembrel::older
