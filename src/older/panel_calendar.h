#pragma once

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "frame/buttons.h"
#include "frame/selectors.h"
#include "frame/ui_frame.h"
#include "older/calendar_month.h"

namespace zembrel::older {

// The daily challenge: one month of this year, a picture for every day since the first launch, revealed one cell per
// level won. Level plays the chosen day's next level; completed days earn the month's medals.
class PanelCalendar : public frame::UiGroupSingleton<PanelCalendar> {
 public:
  static void Describe(Fields<PanelCalendar>& f);

  int CurrMonth() const { return _currMonth; }
  int CurrDay() const { return _currDay; }
  const CalendarMonth& Month() const { return month; }

  // The developer's menu (with the developer's keys), on the chosen date: 0 wins one more of its levels, 1 moves the
  // first launch a day back, 2 moves today a day on, 3 saves as though a year ago and quits, 4 wins all its levels.
  static const std::vector<std::string>& DebugOptions();
  void UisDebug_Click();

 protected:
  void Init() override;
  void Refresh() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void UisCalendar_Refresh();
  void UisCalendar_Click();
  void UisMap_Refresh();
  void SimulateClickCurrDay();
  int ChosenYearDayIdx() const;
  void AddMonthPage(int step);
  // Lays out the page of _currMonth afresh: closed before the first launch; else `keepDay` chosen while it can be
  // played, or the month's suggested day, or none.
  void ShowMonth(int keepDay);
  // The device's date, moved on by the developer's days.
  LocalDate ClockToday() const;
  void RefreshArrows();
  void HighlightCurrDay();
  void HideHighlight();
  void PaintMapBlock(int x, int y, bool highlight, const std::string& colour, int number);
  Task<> BounceMedal(Ref<Object> medal, CancellationSource cts);
  Task<> BlinkHighlight(CancellationSource cts);
  // The marker over the next cell of the picture replays its dip every 0.7 s while it shows.
  void RestartMarkerDip();
  Task<> PlayLevel();
  // The notice that no ad could be shown to open the day: it fades in, stays a second and shrinks away.
  Task<> ShowAdFail();
  // The Level button's second child, the badge of a day that opens with an ad.
  Ref<Object> AdBadge() const;
  // The chosen day while it can be played.
  const DayInfo* SelectedDay() const;
  // The option, among the grid's children, that shows the month's cell.
  int OptionOf(int cell) const;
  std::string GetMonthName(int monthOfYear) const;

  Ref<frame::UiBtn> btnBack;
  Ref<frame::UiBtn> btnLeft;
  Ref<frame::UiBtn> btnRight;
  Ref<frame::UiBtn> btnLevel;
  Ref<frame::UiSelect> uisCalendar;
  Ref<frame::UiSelect> uisMap;
  Ref<Image> imgProgress;
  std::vector<Ref<Image>> medals;  // Copper, silver, gold.
  std::vector<Ref<Text>> medalDays;
  Ref<Text> textMonthName;
  Ref<Text> textWhatIsThis;
  Ref<Text> textClosed;
  Ref<Text> textLevel;
  Ref<Object> imgHighlightDay;
  Ref<Object> marker;
  Ref<Object> adFailBg;
  CancellationSource markerDip;
  Ref<Object> weekdays;  // the row of weekday names over the grid
  Ref<frame::UiBtn> btnDebug;
  Ref<frame::UiSelect> uisDebug;
  int mapLenX = 8;
  int mapLenY = 8;

  LocalDate _today;
  int _daysAhead = 0;  // by the developer's menu
  bool _isSimulate = false;
  int _currYear = 0;
  int _currMonth = 0;
  int _currDay = 0;
  int _dayInfoIdx = -1;
  // The week runs from the right, in the weekday row and in every week of the grid.
  bool fromTheRight = false;
  CalendarMonth month;
  // From a tap on Level until the play screen is pushed: a second tap then would push it twice, and its Back would
  // leave the player facing no screen at all.
  bool startingLevel = false;
};

}  // namespace zembrel::older
