/*
 * Shows a month of daily levels with the picture of the chosen day, and starts that day's next
 * level. UisCalendar_Refresh rebuilds `month` and the day cells from the saved counts; a press, or
 * SimulateClickCurrDay in its place, then picks a cell of `month` and fills in the picture, texts
 * and Level button. Opening, paging and a change of date all run through that pair, in that order,
 * because a selection is an index into the current `month`. PlayLevel puts the chosen level into
 * the shared pool before it pushes the game screen. Blinking, bouncing and dipping run as separate
 * tasks that are stopped or restarted as the page changes.
 */
#include "older/panel_calendar.h"

#include <array>
#include <limits>

#include "engine/assets/assets.h"
#include "engine/core/date_time.h"
#include "engine/core/finally.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/sprite_font.h"
#include "frame/ui_tools.h"
#include "older/debug_menu.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "services/localization/localization.h"
#include "services/localization/rtl_mirror.h"
#include "services/roads/start_scene.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

// The host's art for the calendar's cells.
constexpr const char* kDayOpen = "Daily_bg";
constexpr const char* kDayFuture = "Daily_circle";
constexpr const char* kDayCrown = "crown";
constexpr const char* kMapGrid = "grid_01";
constexpr const char* kMapHidden = "grid_02";
constexpr const char* kMapNext = "grid_03";

constexpr Color kGrey{0.6f, 0.6f, 0.6f, 1};
constexpr Color kBeforeStart{1, 1, 1, 0.5f};
constexpr Color kPictureNamed{1, 235 / 255.f, 4 / 255.f, 1};
constexpr Color kNextNumber{0.5f, 0.2f, 0, 1};
constexpr float kEarnedMedalScale = 1.2f;
constexpr float kBounce = 10;
constexpr float kBounceSeconds = 0.1f;
constexpr float kBounceRest = 1;
constexpr float kBlinkSeconds = 0.3f;
constexpr float kMarkerEvery = 0.7f;
constexpr float kMarkerDip = 4;
constexpr float kMarkerDipSeconds = 0.15f;
constexpr float kNextNumberDrop = 16;  // the next cell's number sits under the marker's foot
constexpr std::int64_t kDayMillis = 86'400'000;
constexpr std::int64_t kEarliestStamp = std::numeric_limits<std::int64_t>::min();
constexpr int kWholePicture = 64;
constexpr float kBeforeGameWait = 0.2f;
constexpr float kAdFailFadeIn = 0.5f;
constexpr float kAdFailStay = 1;
constexpr float kAdFailShrink = 0.2f;
constexpr int kDaysInWeek = 7;
// These are the names of the children looked up under `weekdays`, in column order from Sunday, and
// not texts to show.
constexpr std::array<const char*, kDaysInWeek> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                            "Thursday", "Friday", "Saturday"};

// Alone, the older build speaks its own English; under the current build it takes that build's texts.
bool OwnEnglish() { return Shared<roads::StartScene>().useSelfOnly; }

// In a language written from right to left, under the current build.
bool WeeksRunFromTheRight() { return !OwnEnglish() && services::CurrentLanguageIsRightToLeft(); }

// Dropping the time of day lets two moments of the same local day compare as equal.
LocalDate LocalDateOf(const DateTime& time) {
  const DateTime local = time.ToLocalTime();
  return {local.Year(), local.Month(), local.Day()};
}

// The label is the option's first child; an option without one, or without a Text on it, is left
// alone.
void SetLabel(const Ref<Object>& option, const std::string& text, bool shown, Color color = Color::White()) {
  const Ref<Text> label = option->ChildCount() > 0 ? option->Child(0)->Get<Text>() : Ref<Text>();
  if (!label) return;
  label->GetObject().SetActive(shown);
  label->SetText(text);
  label->SetColor(color);
}

// A null sprite empties the image and makes it transparent, whatever the colour, while the option
// stays active and keeps its place in the grid.
void SetCell(const Ref<Object>& option, const char* sprite, Color color = Color::White()) {
  if (const Ref<Image> image = option->Get<Image>()) {
    image->SetSprite(sprite ? FindSprite(sprite) : Sprite());
    image->SetColor(sprite ? color : Color::Clear());
  }
}

// The marker's pin dips into its own cell and back, so it never reaches the cell above.
Task<> DipOnce(Ref<Object> pin, CancellationSource cts) {
  // The two moves are relative, 4 down and 4 up, so a full dip ends where it began. A cancelled
  // one can stop in between, which is why RestartMarkerDip resets the pin.
  co_await ui::LocalMoving(pin, 0, -kMarkerDip, 0, kMarkerDipSeconds, cts);
  co_await ui::LocalMoving(pin, 0, kMarkerDip, 0, kMarkerDipSeconds, cts);
}

}  // namespace

ZEMBREL_COMPONENT(PanelCalendar);

void PanelCalendar::Describe(Fields<PanelCalendar>& f) {
  f.Base<frame::UiGroupSingleton<PanelCalendar>>();
  f.Add(FIELD(btnBack)).Add(FIELD(btnLeft)).Add(FIELD(btnRight)).Add(FIELD(btnLevel)).Add(FIELD(uisCalendar));
  f.Add(FIELD(uisMap)).Add(FIELD(imgProgress)).Add(FIELD(medals)).Add(FIELD(medalDays)).Add(FIELD(textMonthName));
  f.Add(FIELD(textWhatIsThis)).Add(FIELD(textClosed)).Add(FIELD(textLevel)).Add(FIELD(imgHighlightDay));
  f.Add(FIELD(marker))
      .Add(FIELD(adFailBg))
      .Add(FIELD(weekdays))
      .Add(FIELD(mapLenX))
      .Add(FIELD(mapLenY))
      .Add(FIELD(btnDebug))
      .Add(FIELD(uisDebug));
  f.Method("UisCalendar_Refresh", &PanelCalendar::UisCalendar_Refresh)
      .Method("UisCalendar_Click", &PanelCalendar::UisCalendar_Click)
      .Method("UisMap_Refresh", &PanelCalendar::UisMap_Refresh)
      .Method("UisDebug_Click", &PanelCalendar::UisDebug_Click);
}

void PanelCalendar::Init() {
  UiGroupSingleton<PanelCalendar>::Init();
  // Refresh and the month's layout read `_today`, so it needs a value before the first showing.
  _today = ClockToday();
  // Clearing month and day makes the next Refresh open on today. Returning from a game does not
  // pass here, so the chosen day is kept then.
  btnBack->click = [this] {
    _currMonth = 0;
    _currDay = 0;
    frame::AudioSystem::Its().PlaySound("Back");
    frame::Global::Its().ToPool(GlobalKeys::BackStartPanel, true);
    frame::UiFrame::Pop(1);
  };
  // The arrows are hidden at the same limits. The tests here keep the month within 1 to 12, as
  // AddMonthPage does not check it.
  btnLeft->click = [this] {
    if (_currMonth > 1) AddMonthPage(-1);
  };
  btnRight->click = [this] {
    if (_currMonth <= 11) AddMonthPage(1);
  };
  btnLevel->click = [this] { PlayLevel().Forget(); };
  FillDebugMenu(*uisDebug, DebugOptions());
  btnDebug->click = [this] { ToggleDebugMenu(*uisDebug); };
}

// The order must match the case numbers in UisDebug_Click.
const std::vector<std::string>& PanelCalendar::DebugOptions() {
  static const std::vector<std::string> options = {"Win a level", "First day -1", "Today +1", "Last year & quit",
                                                   "Win the day"};
  return options;
}

// Counts from 0: 1 February is day 32 of the year and gives 31.
int PanelCalendar::ChosenYearDayIdx() const { return DateTime::Local(_currYear, _currMonth, _currDay).DayOfYear() - 1; }

void PanelCalendar::UisDebug_Click() {
  AttrGameGlobal& state = State();
  state.TurnCompletesTo(_currYear);
  const int idx = ChosenYearDayIdx();
  // Choices that change the chosen day's count select the day again, so that its picture and level
  // number follow the new count.
  const auto rebuild = [this](bool reselect) {
    UisCalendar_Refresh();
    if (reselect) SimulateClickCurrDay();
    PanelGame::SaveNow();
  };
  switch (uisDebug->GetSelectedIdx()) {
    case 0:
      if (idx >= 0 && idx < static_cast<int>(state.completes->size())) ++state.completes[idx];
      rebuild(true);
      break;
    case 1: {
      // A stamp at the earliest that a file can hold stays there.
      const std::int64_t first = state.timestampStartGame;
      // Subtracting a day from a stamp closer than that to the minimum would overflow a signed
      // integer, so such a stamp is held at the minimum.
      state.timestampStartGame = first < kEarliestStamp + kDayMillis ? kEarliestStamp : first - kDayMillis;
      rebuild(false);
      break;
    }
    case 2:
      // `_today` and `_daysAhead` move together. With `_today` alone, the next OnUpdate would find
      // a different date from ClockToday and set it back.
      _today = LocalDateOf(DateTime::Local(_today.year, _today.month, _today.day).AddDays(1));
      ++_daysAhead;
      rebuild(false);
      break;
    case 3: {
      frame::Global& pool = frame::Global::Its();
      // The date and the flag have to be in the pool before the save is made.
      pool.ToPool(GlobalKeys::CurrYearMonthDay, std::array<int, 3>{_currYear, _currMonth, _currDay});
      pool.ToPool(GlobalKeys::DebugSaveTime, true);
      PanelGame::SaveNow();
      QuitWithoutSaving();
      break;
    }
    case 4:
      if (idx >= 0 && idx < static_cast<int>(state.completes->size())) state.completes[idx] = kWholePicture;
      rebuild(true);
      break;
    default: break;
  }
}

void PanelCalendar::Refresh() {
  // OptionOf depends on this flag, so it is set before the weekday labels and the cells are
  // placed.
  fromTheRight = WeeksRunFromTheRight();
  for (int day = 0; day < kDaysInWeek; ++day) {
    if (const Ref<Object> label = weekdays->Find(kWeekdays[day])) label->SetSiblingIndex(OptionOf(day));
  }
  btnDebug->GetObject().SetActive(Shared<roads::StartScene>().useDebug);
  uisDebug->TurnOff();
  _currYear = _today.year;
  // Month and day are filled in only when unset, so a player who comes back from a level finds the
  // same day chosen.
  if (_currMonth < 1) _currMonth = _today.month;
  if (_currDay < 1) _currDay = _today.day;
  textMonthName->SetText(GetMonthName(_currMonth));
  textClosed->GetObject().SetActive(false);
  adFailBg->SetActive(false);
  UisCalendar_Refresh();
  // The selection comes after the cells are laid out, because it looks the day up in the new
  // `month`.
  SimulateClickCurrDay();
  RefreshArrows();
  MyAdManager::Its().HideBannerAd();
}

// A calendar left open across midnight, brought back from the background on a later day, or under a clock set back,
// lays the same month out again as of the new day: the year is today's, the chosen day stays chosen while it can still
// be played, and otherwise the month's suggested day, if any, is chosen.
void PanelCalendar::OnUpdate() {
  const LocalDate today = ClockToday();
  if (today == _today) return;
  _today = today;
  _currYear = today.year;
  // SelectedDay is asked while `month` is still the old one, since ShowMonth clears the selection
  // and rebuilds it. A 0 means that there is no day to keep.
  ShowMonth(SelectedDay() ? _currDay : 0);
}

LocalDate PanelCalendar::ClockToday() const {
  // The developer's days are calendar days, as the menu counts them: a local day may have 23 or 25 hours.
  return LocalDateOf(DateTime::FromUnixMillis(frame::GetTimestampForNow()).ToLocalTime().AddDays(_daysAhead));
}

// The year has no effect on the name; 2000 stands in until `_currYear` is set, so that the date is
// valid.
std::string PanelCalendar::GetMonthName(int monthOfYear) const {
  if (!OwnEnglish()) return services::Tr(fmt::format("DailyChallengeMonth{}", monthOfYear));
  return DateTime::Local(_currYear > 0 ? _currYear : 2000, monthOfYear, 1).Format("MMMM");
}

// Mirrors a cell within its week: cell 9 is column 2 and becomes 11, which is column 4. Mirroring
// 11 gives 9 again, so the same method turns a cell into an option and an option back into a cell.
int PanelCalendar::OptionOf(int cell) const {
  if (!fromTheRight) return cell;
  const int weekday = cell % kDaysInWeek;
  return cell - weekday + kDaysInWeek - 1 - weekday;
}

void PanelCalendar::RefreshArrows() {
  btnLeft->GetObject().SetActive(_currMonth > 1);
  btnRight->GetObject().SetActive(_currMonth < 12);
}

void PanelCalendar::UisCalendar_Refresh() {
  // Before the first Refresh there is no month to build.
  if (_currYear == 0 || _currMonth == 0) return;
  AttrGameGlobal& state = State();
  // The first launch is dated in local time, as the grid is.
  const LocalDate firstLaunch = LocalDateOf(DateTime::FromUnixMillis(state.timestampStartGame));
  // The counts are held for one year at a time, so they are turned to the shown year before
  // BuildCalendarMonth reads them.
  state.TurnCompletesTo(_currYear);
  // SelectedDay returns a pointer into `month`, so no such pointer may be kept across this
  // assignment.
  month = BuildCalendarMonth(LoadedRuleTables(), *state.completes, _today, firstLaunch, _currYear, _currMonth);

  // The highlight may be a child of a day cell. It is taken back to the panel first, or removing
  // the cells below could take it with them.
  HideHighlight();
  // The cells are made once and laid out anew, so that a press held on one through a new layout, as at midnight, lands.
  if (uisCalendar->GetOptionsCount() != kCalendarCells) {
    uisCalendar->RemoveAllOptions(true);
    for (int i = 0; i < kCalendarCells; ++i) uisCalendar->AddOption();
  }
  for (int i = 0; i < kCalendarCells; ++i) {
    // `i` counts days in reading order, while OptionOf gives the place on screen. The name follows
    // the day, not the place.
    const Ref<Object> option = uisCalendar->GetOption(OptionOf(i));
    option->SetName(fmt::format("Day{}", i));
    option->SetActive(true);
    const std::optional<DayInfo>& day = month.cells[i];
    // From the right, the days after the month's last keep their places, so that the last week starts at the right.
    if (i < month.firstDayWeekIdx || (!day && fromTheRight)) {
      SetCell(option, nullptr);
      SetLabel(option, "", false);
      continue;
    }
    if (!day) {
      option->SetActive(false);
      continue;
    }
    const std::string number = std::to_string(day->day);
    // The order of the tests decides between states: a day before the first launch shows as such
    // even if it has a completed picture.
    if (day->isFuture) {
      SetCell(option, kDayFuture);
      SetLabel(option, number, true);
    } else if (day->beforeStartGame) {
      SetCell(option, nullptr);
      SetLabel(option, number, true, kBeforeStart);
    } else if (day->completed) {
      SetCell(option, kDayCrown);
      SetLabel(option, "", false);
    } else {
      SetCell(option, kDayOpen);
      SetLabel(option, number, true);
    }
  }

  const int completed = month.CompletedDays();
  // With 15 of 30 days completed the bar is half full.
  imgProgress->SetFillAmount(static_cast<float>(completed) / static_cast<float>(month.dayCount));
  if (medalDays.size() == 3) medalDays[2]->SetText(std::to_string(month.dayCount));
  const int earned = MedalsFor(completed, month.dayCount);
  // With one medal earned, the first is white, enlarged to 1.2 and without its day label, while
  // the rest are grey at normal size with theirs.
  for (size_t i = 0; i < medals.size(); ++i) {
    const bool has = static_cast<int>(i) < earned;
    medals[i]->SetColor(has ? Color::White() : kGrey);
    medals[i]->GetObject().SetLocalScale(has ? kEarnedMedalScale : 1);
    if (i < medalDays.size()) medalDays[i]->GetObject().SetActive(!has);
    // A bounce stopped halfway leaves its medal off the line, so the height is put back to 0
    // before another one starts.
    medals[i]->GetObject().SetAnchoredPosition({medals[i]->GetObject().AnchoredPosition().x, 0});
  }
  // `earned` is also the index of the next medal to win, and that is the one that bounces.
  if (earned < static_cast<int>(medals.size())) {
    const Ref<Object> next(&medals[earned]->GetObject());
    frame::MyAsync::Its()
        .StartDebouncing(
            "targetImg", [this, next](CancellationSource cts) { return BounceMedal(next, cts); }, GetObject())
        .Forget();
  } else {
    // With all medals earned there is no next one, so a bounce left from another month must end.
    frame::MyAsync::Its().Stop("targetImg");
  }
}

// Two hops of 10 up and 10 down take 0.4 s, then the medal rests for 1 s. The loop has no exit of
// its own and runs until it is cancelled.
Task<> PanelCalendar::BounceMedal(Ref<Object> medal, CancellationSource cts) {
  for (;;) {
    for (int i = 0; i < 2; ++i) {
      co_await ui::LocalMoving(medal, 0, kBounce, 0, kBounceSeconds, cts);
      co_await ui::LocalMoving(medal, 0, -kBounce, 0, kBounceSeconds, cts);
    }
    co_await frame::MyAsync::Delay(kBounceRest, cts.Token());
  }
}

// Null when nothing is chosen, or when the chosen cell is blank, in the future or before the first
// launch. A completed day is still returned, so callers that start a level must test for that
// themselves.
const DayInfo* PanelCalendar::SelectedDay() const {
  if (_dayInfoIdx < 0 || _dayInfoIdx >= static_cast<int>(month.cells.size())) return nullptr;
  const std::optional<DayInfo>& day = month.cells[_dayInfoIdx];
  return day && !day->isFuture && !day->beforeStartGame ? &*day : nullptr;
}

void PanelCalendar::UisCalendar_Click() {
  const int selected = uisCalendar->GetSelectedIdx();
  if (selected < 0 || selected >= static_cast<int>(month.cells.size())) return;
  // The pressed option is a place on screen; mirroring it again gives the day's cell.
  const int idx = OptionOf(selected);
  const std::optional<DayInfo>& day = month.cells[idx];
  // A press on a day that cannot be played leaves the earlier selection as it was.
  if (!day || day->isFuture || day->beforeStartGame) return;
  _dayInfoIdx = idx;
  if (!_isSimulate) frame::AudioSystem::Its().PlaySound("ButtonInto");
  _currDay = month.GetDayByDayInfoIdx(idx);
  HighlightCurrDay();

  textWhatIsThis->GetObject().SetActive(true);
  if (day->completed) {
    const std::string name = PictureName(day->classicLevelName);
    textWhatIsThis->SetText(OwnEnglish() ? "This is " + name
                                         : services::Tr("Adventureitemname", services::Tr("Adventureitem" + name)));
    textWhatIsThis->SetColor(kPictureNamed);
  } else {
    textWhatIsThis->SetText(OwnEnglish() ? "What's this ?" : services::Tr("DailyChallengeLevelName"));
    textWhatIsThis->SetColor(Color::White());
  }
  // UisMap_Refresh finds its day through SelectedDay, so `_dayInfoIdx` must be set before the map
  // is turned on.
  uisMap->TurnOn(true);
  // A completed picture has no level left to start.
  btnLevel->GetObject().SetActive(!day->completed);
  if (!day->completed) {
    if (const Ref<Object> badge = AdBadge()) badge->SetActive(false);
    // A day with four completed levels offers level 5.
    const int level = day->completeCount + 1;
    textLevel->SetText(OwnEnglish() ? "Level " + std::to_string(level)
                                    : services::Tr("chestLevelChestObjective", level));
  }
}

// Selects `_currDay` through the same path as a press, but without the sound. `_dayInfoIdx` is set
// before the click tests the day, so it can point at a day that cannot be played; SelectedDay then
// returns null.
void PanelCalendar::SimulateClickCurrDay() {
  _isSimulate = true;
  _dayInfoIdx = month.GetDayInfoIdxByDay(_currDay);
  uisCalendar->lastOptionIndex = OptionOf(_dayInfoIdx);
  UisCalendar_Click();
  _isSimulate = false;
}

void PanelCalendar::HighlightCurrDay() {
  if (_dayInfoIdx < 0 || _dayInfoIdx >= kCalendarCells) return;
  const Ref<Object> cell = uisCalendar->GetOption(OptionOf(_dayInfoIdx));
  if (!cell) return;
  // As a child of the cell, the highlight moves with it. It is aligned after the change of parent.
  imgHighlightDay->SetParent(cell);
  imgHighlightDay->SetActive(true);
  frame::UiTools::Its().AlignUiToUi(*imgHighlightDay, *cell, 5);
  frame::MyAsync::Its()
      .StartDebouncing(
          "HighlightCurrDay", [this](CancellationSource cts) { return BlinkHighlight(cts); }, GetObject())
      .Forget();
}

// One blink takes 0.6 s, out and back, and repeats until HideHighlight stops it or another cause
// cancels it.
Task<> PanelCalendar::BlinkHighlight(CancellationSource cts) {
  for (;;) {
    co_await ui::AllUiFromColorToColor(imgHighlightDay, Color::White(), Color{1, 1, 1, 0}, kBlinkSeconds, cts);
    co_await ui::AllUiFromColorToColor(imgHighlightDay, Color{1, 1, 1, 0}, Color::White(), kBlinkSeconds, cts);
  }
}

void PanelCalendar::HideHighlight() {
  // The blink is stopped before the highlight is moved and hidden, so it does not go on colouring
  // a hidden object.
  frame::MyAsync::Its().Stop("HighlightCurrDay");
  imgHighlightDay->SetParent(Ref<Object>(&GetObject()));
  imgHighlightDay->SetActive(false);
}

void PanelCalendar::UisMap_Refresh() {
  const DayInfo* day = SelectedDay();
  if (!day || day->clssicLevelInfo.board.empty()) return;
  uisMap->RemoveAllOptions(true);
  for (int i = 0; i < mapLenX * mapLenY; ++i) {
    const Ref<Object> option = uisMap->AddOption();
    SetLabel(option, "", false);
    if (option->ChildCount() > 0) option->Child(0)->SetAnchoredPosition({0, 0});
    SetCell(option, kMapGrid);
  }
  // The cells are sorted in a copy, which leaves the day in `month` as it was built.
  std::vector<LevelInfo::GridCellState> cells = day->clssicLevelInfo.board;
  // Levels reveal the picture from the bottom row up and from left to right: (0,0) comes before
  // (2,0), and (2,0) before (0,1).
  std::ranges::stable_sort(
      cells, [](const auto& a, const auto& b) { return a.pos.y != b.pos.y ? a.pos.y < b.pos.y : a.pos.x < b.pos.x; });
  // A completed picture has no next cell, so the marker stays off unless PaintMapBlock turns it
  // on.
  marker->SetActive(false);
  // With three levels completed, cells 0 to 2 show their blocks, cell 3 is marked with the number
  // 4, and the others stay covered with their own numbers.
  for (int k = 0; k < static_cast<int>(cells.size()); ++k) {
    const bool revealed = k < day->completeCount;
    PaintMapBlock(cells[k].pos.x, cells[k].pos.y, !day->completed && k == day->completeCount,
                  revealed ? BlockTypeOf(cells[k]) : "", k + 1);
  }
}

// On a map of 8 by 8, the picture's cell (2, 0) is option 2 + 7 * 8 = 58, in the lowest row. An
// empty colour means that the cell is not revealed yet, and `highlight` takes precedence over the
// colour.
void PanelCalendar::PaintMapBlock(int x, int y, bool highlight, const std::string& colour, int number) {
  // The grid lays its options out from the top row down; the picture's row 0 is its bottom.
  const Ref<Object> option = uisMap->GetOption(x + (mapLenY - 1 - y) * mapLenX);
  if (!option) return;
  if (highlight) {
    SetLabel(option, std::to_string(number), true, kNextNumber);
    if (option->ChildCount() > 0) option->Child(0)->SetAnchoredPosition({0, -kNextNumberDrop});
    SetCell(option, kMapNext);
    marker->SetActive(true);
    marker->SetAsLastSibling();
    // The options have only just been added, so the marker is aligned at the end of the frame,
    // once they have had the chance to take their places. Marker or option may be gone by then,
    // hence the tests.
    frame::DoActionEndOfFrame([this, marker = marker, option] {
      if (!marker || !option) return;
      frame::UiTools::Its().AlignUiToUi(*marker, *option, 8);
      // A dip lasts 0.3 s and starts every 0.7 s, so the pin rests between two dips. The schedule
      // goes on while the marker is hidden, and its action then does nothing.
      frame::MyAsync::Its()
          .StartSchedule("_modelAnim", 0, kMarkerEvery,
                         [this, marker] {
                           if (marker && marker->IsActiveInHierarchy()) RestartMarkerDip();
                         })
          .Forget();
    });
  } else if (!colour.empty()) {
    SetCell(option, colour.c_str());
  } else {
    SetLabel(option, std::to_string(number), true);
    SetCell(option, kMapHidden);
  }
}

void PanelCalendar::RestartMarkerDip() {
  if (!marker || marker->ChildCount() == 0) return;
  const Ref<Object> pin = marker->Child(0);
  // The running dip is cancelled before the pin is reset, so two dips never move it together. A
  // new source is needed because the old one stays cancelled.
  markerDip.Cancel();
  markerDip = CancellationSource();
  pin->SetAnchoredPosition({0, 0});
  DipOnce(pin, markerDip).Forget();
}

void PanelCalendar::OnDestroy() {
  markerDip.Cancel();
  // This schedule was started without an owning object, unlike the bounce and the blink, so it is
  // stopped by name here.
  frame::MyAsync::Its().Stop("_modelAnim");
}

// The caller makes sure that the new month exists. Passing 0 gives up the day chosen on the page
// just left.
void PanelCalendar::AddMonthPage(int step) {
  frame::AudioSystem::Its().PlaySound("Button_UIClick");
  _currMonth += step;
  ShowMonth(0);
}

// Details of the old day are hidden first, because the new page may have no day to choose and
// would otherwise keep showing them. `keepDay` is chosen again if it can be played; 0 asks for
// none.
void PanelCalendar::ShowMonth(int keepDay) {
  uisMap->TurnOff();
  textWhatIsThis->GetObject().SetActive(false);
  btnLevel->GetObject().SetActive(false);
  textClosed->GetObject().SetActive(false);
  marker->SetActive(false);
  HideHighlight();
  // Cleared before the rebuild, so the old index is not read against the cells of another month.
  _dayInfoIdx = -1;
  textMonthName->SetText(GetMonthName(_currMonth));
  UisCalendar_Refresh();
  RefreshArrows();
  // If even the last day lies before the first launch, the whole month does. With a first launch
  // on 20 May, April is closed and May is open.
  if (month.cells[month.GetDayInfoIdxByDay(month.dayCount)]->beforeStartGame) {
    textClosed->GetObject().SetActive(true);
    return;
  }
  // The range is tested before the lookup, as day 31 has no cell in a month of 30 days.
  const auto playable = [this](int day) {
    if (day < 1 || day > month.dayCount) return false;
    const std::optional<DayInfo>& cell = month.cells[month.GetDayInfoIdxByDay(day)];
    return cell && !cell->isFuture && !cell->beforeStartGame;
  };
  const std::optional<int> day = playable(keepDay) ? std::optional<int>(keepDay) : month.SuggestedDay();
  // Without a playable day the page shows its grid alone, with no picture and no Level button.
  if (!day) return;
  _currDay = *day;
  SimulateClickCurrDay();
}

// The badge is taken as the second child of the Level button; a button without one gives an empty
// reference.
Ref<Object> PanelCalendar::AdBadge() const {
  const Object& level = btnLevel->GetObject();
  return level.ChildCount() > 1 ? level.Child(1) : Ref<Object>();
}

Task<> PanelCalendar::PlayLevel() {
  const DayInfo* chosen = SelectedDay();
  // A second press is ignored while a level is starting or the notice about a missing ad is still
  // up.
  if (!chosen || chosen->completed || startingLevel || adFailBg->IsActive()) co_return;
  startingLevel = true;
  // Clears the flag on each way out, including the early returns after a wait.
  const Finally started([this] { startingLevel = false; });
  // A copy, because `month` can be rebuilt during the waits below and `chosen` would then no
  // longer be valid.
  const DayInfo day = *chosen;
  frame::AudioSystem::Its().PlaySound("Button_UIClick");
  // A day whose Level shows the ad badge opens once an ad has been offered for it in this launch; with no ad to show,
  // the notice says so and the day stays as it is.
  AttrGameGlobal& state = State();
  const bool watched = day.yearDayIdx >= 0 && day.yearDayIdx < static_cast<int>(state.dayAdWatched->size()) &&
                       state.dayAdWatched[day.yearDayIdx];
  if (const Ref<Object> badge = AdBadge(); badge && badge->IsActive() && !watched) {
    MyAdManager& ads = MyAdManager::Its();
    if (!ads.CanShowInterstitialAd()) {
      co_await ShowAdFail();
      co_return;
    }
    co_await ads.ShowInterstitialAd(false);
    // The range is tested again, since the list may have changed while the ad was showing.
    if (day.yearDayIdx >= 0 && day.yearDayIdx < static_cast<int>(state.dayAdWatched->size())) {
      state.dayAdWatched[day.yearDayIdx] = true;
    }
  }
  Random& random = Shared<Random>();
  // The level asked for is the one after those completed: a count of 4 gives level 5.
  const AdventureLevel level =
      GetAdventureLevel(LoadedRuleTables(), random, _currYear, _currMonth, _currDay, day.completeCount + 1,
                        static_cast<int>(day.clssicLevelInfo.board.size()));
  frame::Global& global = frame::Global::Its();
  global.ToPool(GlobalKeys::CurrYearMonthDay, std::array<int, 3>{_currYear, _currMonth, _currDay});
  global.ToPool(GlobalKeys::IsGemMode, level.isGem);
  global.ToPool(GlobalKeys::AdventureLevelId, level.levelId);
  global.ToPool(GlobalKeys::AdventureLevelInfo, level.level);
  global.ToPool(GlobalKeys::AdventureDayInfo, day);
  // The pool counts the day of the year from 1, so index 31 is stored as 32; PanelAdventureOver
  // takes one off again when it looks up the count.
  global.ToPool(GlobalKeys::DaysFromCurrYear, day.yearDayIdx + 1);
  co_await frame::MyAsync::Delay(kBeforeGameWait);
  // Left by Back meanwhile: the player is on the start screen, and no level opens over it.
  if (!GetObject().IsActiveInHierarchy()) co_return;
  frame::BlackCover::Its().BlackToClear(kBeforeGameWait);
  frame::UiFrame::Push(std::string(UiGroups::PanelGame));
}

Task<> PanelCalendar::ShowAdFail() {
  // The last showing shrank the notice to nothing, so its size is restored before it fades in.
  adFailBg->SetLocalScale(Vec3(1));
  adFailBg->SetActive(true);
  // Fade, stay and shrink are awaited in turn, 1.7 s in all. The notice is active throughout,
  // which keeps PlayLevel from starting again.
  co_await ui::AllUiFromClearToOriginColor(adFailBg, kAdFailFadeIn).task;
  co_await frame::MyAsync::Delay(kAdFailStay);
  co_await ui::ExpandOnce(adFailBg, 1, 0, kAdFailShrink).task;
  adFailBg->SetActive(false);
}

}  // namespace zembrel::older
