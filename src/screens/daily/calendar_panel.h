#pragma once

#include <cstdint>
#include <vector>

#include "screens/daily/calendar_month.h"
#include "ui/ui_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::screens {

class CalendarGrid;
class DayPictureView;
class TrophyShelf;

// The months of the current year. The player picks any day since the first start and plays it until its picture is
// complete.
class CalendarPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<CalendarPanel>& f);

 private:
  void OnCreate() override;
  Task<> OnEnter(CancellationToken token) override;
  // A calendar left open over midnight moves on to the new day, which may lie in the next month or year. One open as
  // the record changes under it, as when the account reloads, shows the record as it now is.
  void OnUpdate() override;
  void TurnTheDay();
  bool IsBuiltFromTheRecord() const;
  void SetToday();

  // With no day selected.
  void UisCalendar_Refresh(int number);
  void UisCalendar_Click(int day);
  void ShowCaptions(const puzzle::DayInfo& info);
  void AddMonthPage(int delta);

  void LeftOnClick() { AddMonthPage(-1); }
  void RightOnClick() { AddMonthPage(1); }
  Task<> PlayOnClick();

  Ref<CalendarGrid> uisCalendar;
  Ref<DayPictureView> picture;
  Ref<TrophyShelf> trophies;
  Ref<Text> textMonthName;
  Ref<Text> textWhatIsThis;
  Ref<Object> textClosed;
  Ref<Object> textFuture;
  Ref<Object> btnLeft;
  Ref<Object> btnRight;
  Ref<Button> btnLevel;
  Ref<Text> textLevel;
  Ref<Object> imgComplete;

  DateTime today;
  // Today runs from its midnight to the next; the clock leaving either way, forward or set back, turns the days.
  std::chrono::system_clock::time_point todayBegan;
  std::chrono::system_clock::time_point tomorrow;
  CalendarMonth month;
  // What the month and its captions were made from.
  std::vector<int> builtCompletes;
  std::int64_t builtStart = 0;
  std::int64_t builtNextLevel = 0;
  int currDay = 0;
};

}  // namespace zembrel::screens
