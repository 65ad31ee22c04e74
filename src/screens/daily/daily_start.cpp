#include "screens/daily/daily_start.h"

#include "engine/canvas/button.h"
#include "engine/core/date_time.h"
#include "puzzle/play/play_services.h"
#include "puzzle/rules/daily_level.h"
#include "screens/daily/calendar_month.h"
#include "services/localization/localization.h"
#include "shell/cloud/data_cache.h"
#include "shell/cloud/player_db.h"
#include "social/backend/writers.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

using puzzle::TempRuntimeDate;

// The day of the last level chosen on the calendar; none while the levels are today's.
struct PickedDay {
  std::optional<puzzle::YearMonthDay> day;
  // Its picture, whose cells the levels after a win go on playing.
  std::optional<puzzle::DayInfo> cells;
};

puzzle::YearMonthDay Today() {
  const DateTime today = DateTime::Local(Time::Now());
  return {today.Year(), today.Month(), today.Day()};
}

}  // namespace

Task<bool> LoadPictureProgressFor(Ref<Button> button, CancellationToken token) {
  button->SetInteractable(false);
  try {
    co_await LoadPictureProgress(token);
  } catch (const Cancelled&) {
    co_return false;
  } catch (const Error&) {
    button->SetInteractable(true);
    social::Prompt().ShowMsg(services::Tr("dailyLoadFailed"));
    throw;
  }
  co_return true;
}

void ChooseDailyLevel(std::optional<puzzle::YearMonthDay> pickedDay, puzzle::AdventurePixelInfo step) {
  if (pickedDay != Shared<PickedDay>().day) Shared<PickedDay>().cells.reset();
  Shared<PickedDay>().day = pickedDay;
  const puzzle::YearMonthDay date = pickedDay.value_or(Today());
  puzzle::AdventureLevel chosen = puzzle::GetAdventureLevel(puzzle::Tables(), Shared<Random>(), date.year, date.month,
                                                            date.day, step.index, step.totle);
  auto& next = Shared<TempRuntimeDate>();
  // A calendar start notes its day after this.
  next.adventureDayInfo.reset();
  next.currYearMonthDay = date;
  next.daysFromCurrYear = DateTime::Utc(date.year, date.month, date.day).DayOfYear();
  next.isGemMode = chosen.isGem;
  next.adventureLevelId = chosen.seed;
  next.adventureLevelInfo = std::move(chosen.level);
}

bool ChooseNextDailyLevel(puzzle::AdventurePixelInfo step) {
  PickedDay& picked = Shared<PickedDay>();
  if (const auto& started = Shared<TempRuntimeDate>().adventureDayInfo) picked.cells = started;
  ChooseDailyLevel(picked.day, step);
  // A day of last year has no cells left in this year's record.
  if (!picked.day || !picked.cells || picked.day->year != Today().year) return true;

  puzzle::DayInfo& day = *picked.cells;
  const std::vector<int>& completes = puzzle::Dao().completes;
  day.completeCount = day.yearDayIdx < std::ssize(completes) ? std::max(0, completes[day.yearDayIdx]) : 0;
  day.completed = day.completeCount >= std::ssize(day.clssicLevelInfo.board);
  return day.completed || TakeFirstPlay(puzzle::Dao(), day);
}

void StartDailyLevel(ui::UIStack& stack, bool isFirstPlay) {
  auto& next = Shared<TempRuntimeDate>();
  next.isAdventure = true;
  next.isFirstPlayThisLevel = isFirstPlay;
  puzzle::Dao().isIntoAdventure = true;
  social::SendUnawaited(social::IncAsync(shell::PlayerDB::AdventureTotalClickCount(), 1));
  stack.ReplaceAsync("GameplayPanel").Forget();
}

// The record counts the wins that wait for the disk, which the cloud has not heard of yet; the cloud counts those won
// on other devices of the account, which the record takes at the next merge.
std::int64_t NextLevelNumber() {
  return std::int64_t{std::max(Provided<shell::DataCache>().adventureLevel, puzzle::Dao().adventureLevel)} + 1;
}

}  // namespace zembrel::screens
