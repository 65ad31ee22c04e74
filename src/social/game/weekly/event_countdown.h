#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/date_time.h"

// How long an event lasts, by the network clock. Times are Unix milliseconds.
namespace zembrel::social {

// Days of the week, with Sunday as 0.
using OpenDays = std::vector<int>;
// From Monday to Monday.
inline const OpenDays kWeeklyOpenDays{1, 2, 3, 4, 5, 6, 0, 1};
// Events begin and end at this hour, UTC.
inline constexpr int kEventHour = 8;

struct EventPeriod {
  DateTime start;
  DateTime end;
};

// The period that today's date belongs to; on its first morning it is still ahead. If today is no open day, it lies at
// the beginning of time.
EventPeriod GetCurrentPeriod(const OpenDays& openDays, const DateTime& now);
// Whether now is in [startTime, endTime). Unless `isUtc`, the times are the device's wall-clock times, and so is now.
bool CheckIsDuringEvent(std::int64_t startTime, std::int64_t endTime, bool isUtc);

// Writes the time left once a second: "5 days", then "1d 7h", then "05:07:09", then the finished text.
//
// Fields: label (by default the text on the same object).
class EventCountdownText : public Component {
 public:
  static void Describe(Fields<EventCountdownText>& f) { f.Add(FIELD(label)); }

  void Init(std::int64_t endTime, bool useUtcNow, std::string finishedKey, bool isFinished,
            std::string hasNotStartedKey = {}, bool hasNotStarted = false);
  // As given to `Init`. The count goes by the network clock either way.
  bool UseUtcNow() const { return useUtcNow; }

 private:
  void OnDisable() override { ticks.Dispose(); }
  void CountDown() const;

  Ref<Text> label;

  DateTime end;
  bool useUtcNow = true;
  std::string finishedKey;
  // Shown in place of the count.
  std::optional<std::string> fixedKey;
  Subscription ticks;
};

// Counts down to the end of a period, or to its start while that is ahead, and ticks a clock's hand. Whenever it is
// enabled it starts over with the weekly period.
//
// Fields: eventCountDownText, clockArrow (optional).
class EventCountdownTimer : public Component {
 public:
  static void Describe(Fields<EventCountdownTimer>& f);

  // None shows the finished text; an empty list changes nothing.
  void RefreshTimer(const std::optional<OpenDays>& openDays);
  void Init(std::int64_t startTime, std::int64_t endTime, bool isFinished, std::string finishedKey, bool useUtcNow);
  // Cuts the period short. One that has not begun by then is left alone.
  void EndNoLaterThan(std::int64_t time);
  // Stops the hand until the next `Init`. The count goes on.
  void Dispose() const { hand.Cancel(); }

 private:
  void OnEnable() override { RefreshTimer(kWeeklyOpenDays); }
  void OnDisable() override { ticks.Dispose(); }
  Task<> CountDown();

  Ref<EventCountdownText> eventCountDownText;
  Ref<Image> clockArrow;

  std::int64_t startTime = 0;
  std::int64_t endTime = 0;
  bool isFinished = false;
  std::string finishedKey;
  bool useUtcNow = true;
  int currentAngle = 0;
  Subscription ticks;
  // Of all the hand's turns since `Init`, and of the one under way.
  CancellationSource hand;
  CancellationSource turn;
};

}  // namespace zembrel::social
