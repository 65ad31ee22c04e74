#pragma once

#include <string>

#include "social/backend/records.h"
#include "social/ui/core/list_view.h"

namespace zembrel {
class Button;
class Text;
}  // namespace zembrel

namespace zembrel::social {

// Beside a button: the player's lives, and a badge with those that wait in the bank. While there are any, a tap opens
// "LivesBankPanel".
class LivesFieldView : public Component {
 public:
  static void Describe(Fields<LivesFieldView>& f);

 private:
  void OnFirstFrame() override;
  void OpenBank();

  Ref<Text> valueText;
  Ref<Text> freeLivesCntText;

  int bankCount = 0;
};

// One waiting life: who gave it, and the button that takes it.
class LivesBankListItem : public ListItem<LivesBankItemInfo> {
 public:
  static void Describe(Fields<LivesBankListItem>& f);

  void Refresh(int newIndex, const LivesBankItemInfo& item) override;

 private:
  void OnCreate() override;
  Task<> OnUseBtnClick();

  Ref<Text> providerNameText;
  Ref<Button> useBtn;
  std::string livesFullNoticeKey = "livesFull";
};

class LivesBankListView : public ScrollRectListView<LivesBankItemInfo> {};

// The bank's count against its capacity, and a row for each life that was waiting when the view was shown.
class LivesBankView : public Component {
 public:
  static void Describe(Fields<LivesBankView>& f);

 private:
  void OnEnable() override { AsyncStart(RunningToken()).Forget(); }
  void OnDisable() override { watches.Clear(); }
  Task<> AsyncStart(CancellationToken token);
  void RemoveUsedRows(const Snapshot& items);
  // As tall as its rows, up to the window's height in the template; without rows, as tall as the empty state needs.
  void FitWindow();

  Ref<Text> numText;
  // With {0} for "count/capacity".
  std::string numKey = "livesBankCount";
  Ref<LivesBankListView> livesBankListView;
  // Optional; its rows' list stands in it, `chromeHeight` of it above and below the rows. `leastHeight` holds the empty
  // state.
  Ref<Object> window;
  float chromeHeight = 0;
  float leastHeight = 0;

  Subscriptions watches;
  float mostHeight = 0;
};

}  // namespace zembrel::social
