#pragma once

#include "frame/buttons.h"
#include "frame/ui_frame.h"

namespace zembrel::older {

// The older build's start screen: Adventure, Classic and Settings pop in when it first shows, and 0.8 s after a
// return from another screen. A new player, a classic game left running and a player who does not yet meet the Home
// rule go on to the board 0.8 s after it shows, and never see the buttons.
//
// Under the boot road it lives in the current build's home, in place of the home's start page: two levels below the
// object that holds the home's other pages ("LeaderboardViewScores", "LeaderboardViewGems", "ClansView",
// "CrossPromotePage"), which it keeps hidden until the loading screen has gone and it has shown its buttons, and over
// which "StartBg" stands while it sends the player straight on. A start screen of its own stands directly under the
// "Canvas" when the older build runs alone, and when start-up ran past its time; that one closes itself on its next
// showing once start-up is done.
class PanelStart : public frame::UiGroupSingleton<PanelStart> {
 public:
  static void Describe(Fields<PanelStart>& f);

  // A stand-alone start screen, opened because start-up ran past its time, exists; it closes itself at its first
  // showing after start-up has finished.
  static bool& existTmp();
  // Inside the current build's home rather than stand-alone under the frame's canvas.
  bool IsInHomePanel() const;

 protected:
  void Init() override;
  void Refresh() override;

 private:
  Task<> Open(bool toGame, CancellationSource cts);
  Task<> ToGame(CancellationSource cts);
  Task<> BackFromAnotherScreen(CancellationSource cts);
  void AppearBtns(CancellationSource cts);
  static Task<> WaitForLoadingScreen(CancellationToken token);
  // The home's other pages, hidden while the screen works; their connection listeners follow after the delays.
  void HideOtherPages();
  void ShowOtherPages(float scoreDelay, float gemDelay);
  Task<> SwitchListenersOn(float scoreDelay, float gemDelay);
  Ref<Object> Page(std::string_view name) const;
  // Offers a player with a score above 100 and no chosen name the rename panel.
  static Task<> CheckUserName();
  static void AddClickCount(std::string_view counter);

  Ref<Object> startBg;

  Ref<frame::UiBtn> btnClassic;
  Ref<frame::UiBtn> btnAdventure;
  Ref<frame::UiBtn> btnSettings;
};

// The red dots of the cross-promotion page are the current build's to show: this component shows and hides none, and
// says so in the error log each time it is enabled.
//
// Fields: bottomUI, gameUiParent (neither is read).
class CrossPromotePageRedDotController : public Component {
 public:
  static void Describe(Fields<CrossPromotePageRedDotController>& f);

 protected:
  void OnEnable() override;

 private:
  Ref<Object> bottomUI;
  Ref<Object> gameUiParent;
};

// The older build's records for this launch, read from its file the first time only, and the sound switches that the
// frame asks for.
void LoadLaunchRecords();

}  // namespace zembrel::older
