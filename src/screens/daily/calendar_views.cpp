/*
 * Draws the calendar's grid of days, the chosen day's picture and the month's trophies. The grid
 * and the picture are rebuilt from templates on each call, while the trophies are fixed objects
 * that are restyled. Taps leave the grid as day numbers through its two subjects, and the
 * selection comes back through `HighlightCurrDay`, which relies on the cell names given when the
 * month was shown.
 */
#include "screens/daily/calendar_views.h"

#include "engine/canvas/animator.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "screens/daily/picture_grid.h"
#include "services/localization/rtl_mirror.h"

namespace zembrel::screens {
namespace {

constexpr int kDaysInWeek = 7;
constexpr float kClosedDayAlpha = 0.5f;
constexpr Color kNextNumberColor{0.5f, 0.2f, 0, 1};
constexpr int kCopperDays = 10;
constexpr int kSilverDays = 20;
constexpr Color kUnearnedTint{0.6f, 0.6f, 0.6f, 1};
constexpr float kEarnedScale = 1.2f;
constexpr float kBobHeight = 10;

// The grid fills from the left, so each week is put in reverse, the last one padded to a full week first.
void RunWeeksRightToLeft(Object& grid) {
  while (grid.ChildCount() % kDaysInWeek != 0) Object::Create("Blank", grid);
  // The order is noted before anything moves, because each `SetSiblingIndex` shifts the children
  // that `Child(i)` would return.
  std::vector<Ref<Object>> cells;
  for (int i = 0; i < grid.ChildCount(); ++i) cells.push_back(grid.Child(i));
  for (int week = 0; week < std::ssize(cells) / kDaysInWeek; ++week) {
    for (int day = 0; day < kDaysInWeek; ++day) {
      // In the first week, cell 6 goes to place 0, cell 5 to place 1, and so on. Places are filled
      // in rising order, so a later move does not disturb those already set.
      cells[week * kDaysInWeek + kDaysInWeek - 1 - day]->SetSiblingIndex(week * kDaysInWeek + day);
    }
  }
}

}  // namespace

ZEMBREL_COMPONENT(CalendarGrid);

void CalendarGrid::Describe(Fields<CalendarGrid>& f) { f.Add(FIELD(calendarDay)).Add(FIELD(imgHighlightDay)); }

void CalendarGrid::Show(const CalendarMonth& month) {
  imgHighlightDay->SetActive(false);
  GetObject().DestroyChildren();
  // Blanks push day 1 into its weekday's column: a month that starts on a Wednesday gets three.
  for (int blank = 0; blank < month.firstDayWeekIdx; ++blank) Object::Create("Blank", GetObject());
  for (int day = 1; day <= month.DayCount(); ++day) AddDay(month, day);
  // Needs the complete grid, since it pads the last week and reorders what is there.
  if (services::CurrentLanguageIsRightToLeft()) RunWeeksRightToLeft(GetObject());

  // Four, five or six weeks share the same height.
  const Ref<GridLayout> grid = Get<GridLayout>();
  // Rounds up to whole weeks: 3 blanks and 31 days are 34 cells, and (34 + 6) / 7 gives 5. Cells
  // already padded to full weeks give the same count.
  const int weeks = (GetObject().ChildCount() + kDaysInWeek - 1) / kDaysInWeek;
  // A row's cell and spacing together take an equal share of the height. With a height of 600,
  // five weeks and cells 90 high, the spacing is 600 / 5 - 90 = 30.
  grid->SetSpacing({grid->Spacing().x, GetObject().Size().y / static_cast<float>(weeks) - grid->CellSize().y});
}

void CalendarGrid::AddDay(const CalendarMonth& month, int day) {
  const puzzle::DayInfo& info = month.Day(day);
  const Ref<Object> cell = Instantiate(calendarDay, GetObject());
  // `HighlightCurrDay` finds the cell by this name.
  cell->SetName(fmt::format("Day{}", day));
  // Every day takes the tap, so that one that cannot be played says why.
  cell->Get<Button>()->onClick.Subscribe(cell.Get(), [this, day, playable = month.IsPlayable(day)] {
    (playable ? onDayClicked : onLockedDayClicked).Emit(day);
  });

  const Ref<Image> face = cell->Get<Image>();
  const Ref<Text> number = cell->Child(0)->Get<Text>();
  number->SetText(std::to_string(day));
  number->GetObject().SetActive(!info.completed);
  if (info.beforeStartGame) {
    face->SetAlpha(0);
    number->SetAlpha(kClosedDayAlpha);
  } else if (info.isFuture) {
    face->SetSprite("Daily_circle");
  } else {
    face->SetSprite(info.completed ? "crown_icon" : "Daily_bg");
  }
}

void CalendarGrid::HighlightCurrDay(int day) {
  // The cells may have been made in this same frame, so they are laid out now; otherwise the
  // position read next could be one from before the layout.
  ForceLayout(GetObject());
  imgHighlightDay->SetWorldPosition(GetObject().Find(fmt::format("Day{}", day))->WorldPosition());
  imgHighlightDay->SetActive(true);
  imgHighlightDay->Get<Animator>()->Play();
}

ZEMBREL_COMPONENT(DayPictureView);

void DayPictureView::Describe(Fields<DayPictureView>& f) {
  f.Add(FIELD(uisMap)).Add(FIELD(mapBlock)).Add(FIELD(adventureModel));
}

void DayPictureView::UisMap_Refresh(const puzzle::DayInfo& day) {
  uisMap->DestroyChildren();
  // Stays hidden for a complete picture, where no block's index equals the win count.
  adventureModel->SetActive(false);
  const auto& board = day.clssicLevelInfo.board;
  // Counts only the cells that belong to the picture, along x and then y. This order, not the
  // board list's, decides which block a win colours.
  int index = 0;
  for (int y = 0; y < puzzle::kBoardSize; ++y) {
    for (int x = 0; x < puzzle::kBoardSize; ++x) {
      const Ref<Object> block = AddGridCell(mapBlock, uisMap, {x, y}, Vec2Int(puzzle::kBoardSize));
      const auto cell = std::ranges::find(board, puzzle::Cell{x, y}, &puzzle::LevelInfo::GridCellState::pos);
      if (cell != board.end()) PaintMapBlock(*block, cell->color, index++, day.completeCount);
    }
  }
}

void DayPictureView::PaintMapBlock(Object& block, const std::string& color, int index, int won) {
  const Ref<Image> face = block.Get<Image>();
  const Ref<Text> number = block.Child(0)->Get<Text>();
  number->SetText(std::to_string(index + 1));
  // The marker stands in for the next block's number.
  number->GetObject().SetActive(index > won);
  if (index == won) {
    face->SetSprite("grid_03");
    number->SetColor(kNextNumberColor);
    adventureModel->SetWorldPosition(block.WorldPosition());
    adventureModel->SetActive(true);
  } else {
    face->SetSprite(index < won ? color : "grid_02");
  }
}

ZEMBREL_COMPONENT(TrophyShelf);

void TrophyShelf::Describe(Fields<TrophyShelf>& f) {
  f.Add(FIELD(imgProgress)).Add(FIELD(trophies)).Add(FIELD(dayLabels));
}

void TrophyShelf::Show(int completeDays, int dayCount) {
  // Stops the bobbing begun by an earlier call, which would otherwise go on moving a trophy after
  // its position is reset below.
  const CancellationToken token = bobbing.Restart();
  const std::array needed{kCopperDays, kSilverDays, dayCount};
  // The day count must not be 0; a month built by `CalendarMonth` has its full number of days.
  imgProgress->SetFillAmount(static_cast<float>(completeDays) / static_cast<float>(dayCount));
  for (size_t i = 0; i < needed.size(); ++i) {
    const bool earned = completeDays >= needed[i];
    Object& trophy = trophies.at(i)->GetObject();
    trophies[i]->SetColor(earned ? Color::White() : kUnearnedTint);
    trophy.SetLocalScale(earned ? kEarnedScale : 1);
    trophy.SetAnchoredPosition(Vec2(0));
    dayLabels.at(i)->SetText(std::to_string(needed[i]));
    dayLabels[i]->GetObject().SetActive(!earned);
    // Only the first unearned trophy bobs. With 12 complete days copper is earned, silver bobs,
    // and gold stays still because 12 is below silver's 20.
    if (!earned && (i == 0 || completeDays >= needed[i - 1])) Bob(trophy, token).Forget();
  }
}

Task<> TrophyShelf::Bob(Ref<Object> trophy, CancellationToken token) {
  // A short rise to the top of the swing, so that the endless loop starts from one of its own ends
  // without a jump.
  co_await TweenY(trophy, Space::Anchored, kBobHeight, 0.2f).KillOn(token);
  // If `Show` has run again during the rise, the endless loop must not start on a trophy that has
  // just been reset.
  token.ThrowIfCancelled();
  // Not awaited, since it has no end of its own: it swings between 10 and -10, 0.4 s each way,
  // until the token stops it.
  TweenY(trophy, Space::Anchored, -kBobHeight, 0.4f)
      .SetEase(Ease::InOutSine)
      .SetLoops(kLoopForever, LoopType::Yoyo)
      .KillOn(token);
}

}  // namespace zembrel::screens
