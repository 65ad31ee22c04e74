#pragma once

#include "ui/panel_factory.h"

namespace zembrel::launch {

// The boot road's panels. "HomePanel" is the current build's home with the older build's start screen in place of its
// own start page, and its pages named as that screen finds them: the ranks page "LeaderboardViewScores", the social
// page "ClansView", the games page "CrossPromotePage", the start screen's sky "VG", and "StartBg" over all while the
// start screen sends the player straight on. The older build's screens come from the frame's resource table, each on
// a panel of its own (`MyUiAdapter`). "VFXSelectPanel" is the current build's picker in the older build's ways, and
// every other name is the current build's panel.
class BootPanelFactory : public ui::PanelFactory {
 public:
  static void Describe(Fields<BootPanelFactory>& f);

  Task<Ref<ui::UIPanel>> CreatePanelAsync(std::string name, CancellationToken token = {}) override;
  void RecyclePanel(Ref<ui::UIPanel> panel) override;
  void Dispose() override;

 private:
  Ref<ui::UIPanel> CreateOlderGroup(const std::string& name) const;
  void HostStartScreen(Object& home) const;

  Ref<ui::PanelFactory> gamePanels;
};

}  // namespace zembrel::launch
