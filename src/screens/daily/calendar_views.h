#pragma once

#include <vector>

#include "engine/async/observable.h"
#include "engine/async/tween.h"
#include "engine/scene/component.h"
#include "screens/daily/calendar_month.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

// The three parts of the calendar screen. Each only shows what it is given.
namespace zembrel::screens {

// A month's days, in a grid of seven columns on its object.
//
// Fields: calendarDay (a cell's template: a button with an image, whose first child is the number), imgHighlightDay.
class CalendarGrid : public Component {
 public:
  static void Describe(Fields<CalendarGrid>& f);

  void Show(const CalendarMonth& month);
  void HighlightCurrDay(int day);

  // A playable day of the month has been tapped.
  Subject<int> onDayClicked;
  // A day that cannot be played: one still to come, or one before the player's first game.
  Subject<int> onLockedDayClicked;

 private:
  void AddDay(const CalendarMonth& month, int day);

  Ref<Object> calendarDay;
  Ref<Object> imgHighlightDay;
};

// A day's picture: the cells won so far in colour, the others numbered, and a marker on the next.
//
// Fields: uisMap, mapBlock (a template: an image, whose first child is the number), adventureModel (the marker).
class DayPictureView : public Component {
 public:
  static void Describe(Fields<DayPictureView>& f);

  void UisMap_Refresh(const puzzle::DayInfo& day);

 private:
  // Cell `index` of a picture whose first `won` cells have their colour.
  void PaintMapBlock(Object& block, const std::string& color, int index, int won);

  Ref<Object> uisMap;
  Ref<Object> mapBlock;
  Ref<Object> adventureModel;
};

// The trophies for ten, twenty and all complete days of a month. The next one to earn bobs.
//
// Fields: imgProgress, trophies and dayLabels (copper, silver, gold).
class TrophyShelf : public Component {
 public:
  static void Describe(Fields<TrophyShelf>& f);

  void Show(int completeDays, int dayCount);

 private:
  Task<> Bob(Ref<Object> trophy, CancellationToken token);

  Ref<Image> imgProgress;
  std::vector<Ref<Image>> trophies;
  std::vector<Ref<Text>> dayLabels;

  CancellationSource bobbing;
};

}  // namespace zembrel::screens
