#pragma once

#include "shell/art/pixel_texture_manager.h"
#include "ui/ui_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::screens {

class PixelTexturePage;

// The daily challenge: the picture that the player is uncovering, and the way into today's next level. On opening it
// replays what was won since the last visit; only then can a level be started or an earlier picture be looked at.
// Another player signing in on the device loads again, so that a win goes on from that player's own place.
class DailyChallengePixelPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<DailyChallengePixelPanel>& f);

 private:
  void OnCreate() override;
  Task<> OnEnter(CancellationToken token) override;

  Task<> Load();
  Task<> CreatePixelPageAndPlayAnimation(CancellationToken token);
  // Makes it the current page, which is empty if there is no such picture.
  void CreatePixelPage(int page);
  void DestroyPixelPage();
  Task<> ReplacePixelPage(int page);
  void ShowPageArrows();
  void RefreshPageButtons();

  void StartGame();
  void OpenCalendar();
  Task<> PreviousPage() { return ReplacePixelPage(currentPageIndex - 1); }
  Task<> NextPage() { return ReplacePixelPage(currentPageIndex + 1); }
  Task<> BackToCurrentPage() { return ReplacePixelPage(progress.pageIndex); }

  Ref<Object> pixelPageContent;
  Ref<PixelTexturePage> pixelPage;
  Ref<Text> pageTitleText;
  Ref<Text> levelText;
  Ref<Object> loadingPanel;
  Ref<Object> failedPanel;
  Ref<Button> startGameBtn;
  Ref<Button> nextPage;
  Ref<Button> prePage;
  Ref<Button> backToCurrentPage;

  shell::PixelTextureInfo progress;
  int currentPageIndex = 0;
  Ref<PixelTexturePage> currentPage;
  bool loadBegun = false;
  CancellationSource loading;
  CancellationSource pageChange;
};

}  // namespace zembrel::screens
