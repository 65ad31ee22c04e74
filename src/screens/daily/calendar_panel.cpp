/*
 * Runs the calendar screen: it builds a month from the record, hands it to the grid, picture and
 * trophy views, and starts the chosen day's level. `UisCalendar_Refresh` replaces the month and
 * clears the selection; `UisCalendar_Click` then selects a day in it, so the two are called in
 * that order. Each update compares the clock and the record with what the month was built from,
 * and rebuilds it when either has moved.
 */
#include "screens/daily/calendar_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "puzzle/play/play_services.h"
#include "screens/daily/calendar_views.h"
#include "screens/daily/daily_start.h"
#include "services/localization/localization.h"
#include "shell/localization/live_text.h"
#include "social/ui/core/container.h"
#include "ui/close_when_on_top.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

constexpr int kMonths = 12;
// Every calendar level is this step of the challenge, however far the player is.
constexpr puzzle::AdventurePixelInfo kCalendarStep{79, 299};
constexpr Color kCompleteCaptionColor = Color::FromBytes(255, 235, 4);

std::string PictureCaption(const std::string& levelName) {
  // Keeps what stands before the first underscore or dot: "fox_02" gives "fox" and the key
  // "Adventureitemfox". A name with neither is used whole.
  const std::string subject = levelName.substr(0, levelName.find_first_of("_."));
  return services::Tr("Adventureitemname", services::Localization::Instance()["Adventureitem" + subject]);
}

}  // namespace

ZEMBREL_COMPONENT(CalendarPanel);

void CalendarPanel::Describe(Fields<CalendarPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(uisCalendar))
      .Add(FIELD(picture))
      .Add(FIELD(trophies))
      .Add(FIELD(textMonthName))
      .Add(FIELD(textWhatIsThis))
      .Add(FIELD(textClosed))
      .Add(FIELD(textFuture))
      .Add(FIELD(btnLeft))
      .Add(FIELD(btnRight))
      .Add(FIELD(btnLevel))
      .Add(FIELD(textLevel))
      .Add(FIELD(imgComplete))
      .Method("LeftOnClick", &CalendarPanel::LeftOnClick)
      .Method("RightOnClick", &CalendarPanel::RightOnClick)
      .Method("PlayOnClick", &CalendarPanel::PlayOnClick);
}

void CalendarPanel::OnCreate() {
  UIPanel::OnCreate();
  uisCalendar->onDayClicked.Subscribe(this, [this](int day) { UisCalendar_Click(day); });
  uisCalendar->onLockedDayClicked.Subscribe(this, [this](int day) {
    social::Prompt().ShowMsg(services::Tr(month.Day(day).isFuture ? "calendarDayLater" : "calendarDayBeforeStart"));
  });
  services::Localization::Instance().TextsChanged().Subscribe(this, [this] {
    // With no day selected there is no caption to renew, and `Day(0)` would throw.
    if (currDay > 0) ShowCaptions(month.Day(currDay));
  });
}

Task<> CalendarPanel::OnEnter(CancellationToken token) {
  puzzle::Ads().HideBannerAd();
  // Comes before the refresh, which builds the month from `today` and from a record already turned
  // to the current year.
  SetToday();
  UisCalendar_Refresh(today.Month());
  UisCalendar_Click(today.Day());
  return UIPanel::OnEnter(std::move(token));
}

void CalendarPanel::OnUpdate() {
  // The year stays 0 until the first refresh, so there is nothing to compare yet.
  if (!month.year) return;
  if (Time::Now() < todayBegan || Time::Now() >= tomorrow) return TurnTheDay();
  if (IsBuiltFromTheRecord()) return;
  // Saved first, because the refresh sets `currDay` to 0.
  const int selected = currDay;
  UisCalendar_Refresh(month.month);
  if (selected > 0 && month.IsPlayable(selected)) {
    UisCalendar_Click(selected);
  } else if (const std::optional<int> day = month.SuggestedDay()) {
    UisCalendar_Click(*day);
  }
}

bool CalendarPanel::IsBuiltFromTheRecord() const {
  const shell::GameConfigDao& record = puzzle::Dao();
  // The next level number is compared as well, because the play button's caption shows it and it
  // is not part of the wins.
  return record.completes == builtCompletes && record.timeStampStartGame == builtStart &&
         NextLevelNumber() == builtNextLevel;
}

void CalendarPanel::TurnTheDay() {
  const int year = today.Year();
  const int selected = currDay;
  SetToday();
  // The month on show belongs to the old year, so its selection is dropped and the calendar opens
  // on today.
  if (today.Year() != year) {
    UisCalendar_Refresh(today.Month());
    UisCalendar_Click(today.Day());
    return;
  }
  UisCalendar_Refresh(month.month);
  // A day chosen before midnight normally stays playable after it, so the player's choice outlives
  // the change of date.
  if (selected > 0 && month.IsPlayable(selected)) {
    UisCalendar_Click(selected);
  } else if (selected > 0) {
    // The clock was set back past the chosen day, maybe into the month before.
    if (month.month != today.Month()) UisCalendar_Refresh(today.Month());
    UisCalendar_Click(today.Day());
  } else if (const std::optional<int> day = month.SuggestedDay()) {
    UisCalendar_Click(*day);
  }
}

void CalendarPanel::SetToday() {
  today = DateTime::Local(Time::Now());
  const DateTime midnight = DateTime::Local(today.Year(), today.Month(), today.Day());
  // The midnight that opens the day belongs to it and the next one does not, matching the `<` and
  // `>=` in `OnUpdate`.
  todayBegan = midnight.TimePoint();
  tomorrow = midnight.AddDays(1).TimePoint();
  puzzle::Dao().TurnYearIfDue();
}

void CalendarPanel::UisCalendar_Refresh(int number) {
  currDay = 0;
  const shell::GameConfigDao& record = puzzle::Dao();
  month = CalendarMonth::Build(record, puzzle::Tables(), today, number);
  // Copies, not references: `IsBuiltFromTheRecord` can only notice a change against values that do
  // not move with the record.
  builtCompletes = record.completes;
  builtStart = record.timeStampStartGame;
  builtNextLevel = NextLevelNumber();
  textMonthName->SetTextKey(fmt::format("DailyChallengeMonth{}", number));
  btnLeft->SetActive(number > 1);
  btnRight->SetActive(number < kMonths);
  uisCalendar->Show(month);
  trophies->Show(month.CompleteDays(), month.DayCount());
  picture->GetObject().SetActive(false);
  textClosed->SetActive(month.IsClosed());
  // If the first day is still to come, so is the whole month.
  textFuture->SetActive(month.Day(1).isFuture);
}

void CalendarPanel::UisCalendar_Click(int day) {
  currDay = day;
  const puzzle::DayInfo& info = month.Day(day);
  // The grid looks the day's cell up by name, so the month must have been shown before.
  uisCalendar->HighlightCurrDay(day);
  picture->GetObject().SetActive(true);
  picture->UisMap_Refresh(info);
  ShowCaptions(info);
  textWhatIsThis->SetColor(info.completed ? kCompleteCaptionColor : Color::White());
  imgComplete->SetActive(info.completed);
  btnLevel->GetObject().SetActive(!info.completed);
}

void CalendarPanel::ShowCaptions(const puzzle::DayInfo& info) {
  textWhatIsThis->SetText(info.completed ? PictureCaption(info.classicLevelName)
                                         : services::Tr("DailyChallengeLevelName"));
  shell::ShowTr(*textLevel, "chestLevelChestObjective", NextLevelNumber());
}

void CalendarPanel::AddMonthPage(int delta) {
  // The clamp keeps the month between 1 and 12: a step back from January builds January again.
  UisCalendar_Refresh(std::clamp(month.month + delta, 1, kMonths));
  const std::optional<int> day = month.SuggestedDay();
  // A month that is wholly closed or still to come has no day to suggest. It stays without a
  // selection and with its picture hidden.
  if (!day) return;
  // Every day that can be played is complete: the month opens on its first crown.
  if (month.Day(*day).completed) LogError("{}-------------------", *day);
  UisCalendar_Click(*day);
}

Task<> CalendarPanel::PlayOnClick() {
  if (!co_await LoadPictureProgressFor(btnLevel, ExitToken())) co_return;
  // The calendar stays open while the place loads: a pop-up opened meanwhile is closed first, for the play screen takes
  // the top panel's place, and the day to play is the one chosen then, if there is one to play.
  co_await ui::UntilOnTop(this);
  // Checked after both waits, since an update may meanwhile have rebuilt the month and changed or
  // cleared the selection. It also ensures that `TakeFirstPlay` gets a day with a cell left to
  // win.
  if (currDay == 0 || month.Day(currDay).completed) {
    btnLevel->SetInteractable(true);
    co_return;
  }
  const puzzle::YearMonthDay date{month.year, month.month, currDay};
  const puzzle::DayInfo info = month.Day(currDay);
  ChooseDailyLevel(date, kCalendarStep);
  Shared<puzzle::TempRuntimeDate>().adventureDayInfo = info;
  // `TakeFirstPlay` marks the cell as it answers, so it is called once per start; a second call
  // for the same cell would answer false.
  StartDailyLevel(*UiStack(), TakeFirstPlay(puzzle::Dao(), info));
}

}  // namespace zembrel::screens
