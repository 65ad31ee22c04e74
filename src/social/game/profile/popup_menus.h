#pragma once

#include "social/ui/core/open_clan.h"
#include "social/ui/core/popup_menu_panel.h"

namespace zembrel::social {

// Beside a `PopupMenuPanel`: moves the menu off the pressed button, down in the upper part of the screen and up in the
// lower. A podium slot and a clan row are known by the tags "Podium" and "ClanRow" on or above the button. The menu
// then lies over the next row, so the box's "TailUp" or "TailDown" is shown to point at the pressed one.
class Expand_PopupMenuPanel : public Component {
  void OnFirstFrame() override { SetViewProfilePos_AnchoredPosition().Forget(); }
  Task<> SetViewProfilePos_AnchoredPosition();
};

// The menu of a clan's row. Once its button has been pressed, it covers the screen while the clan is read.
class ViewTeamPanel_New : public PopupMenuPanel {
  Task<> OnExit(CancellationToken token) override;
};

// Covers the screen while the next one is fetched. It closes itself when it is on top again, or after
// `maxLoadingSeconds` if nothing comes.
class TempLoadingPanel : public ui::UIPanel, public ILoadingCover {
 public:
  static constexpr const char* kName = "TempLoadingPanel";

  static void Describe(Fields<TempLoadingPanel>& f);
  void GiveUp() override { maxLoadingSeconds = 0; }

 private:
  void OnFirstFrame() override { CloseWhenDone().Forget(); }
  void OnFixedStep() override { timer += static_cast<float>(Scheduler::kFixedStep); }
  Task<> CloseWhenDone();
  bool IsOnTop() const { return UiStack()->TopPanel() == this; }

  Ref<Object> loadingIcon;
  float maxLoadingSeconds = 180;
  float timer = 0;
};

// Lets a template's event put the cover up: onClick="PushLoadingPanel".
class TeamLoadingPanel : public Component {
 public:
  static void Describe(Fields<TeamLoadingPanel>& f) {
    f.Method("PushLoadingPanel", &TeamLoadingPanel::PushLoadingPanel);
  }

  void PushLoadingPanel();
};

}  // namespace zembrel::social
