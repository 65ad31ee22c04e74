/*
 * Works out the event period around a date and shows the time left in it. The timer picks the
 * moment to count towards and hands it to the text, which formats the rest. Both tick once a
 * second, and the timer sets up the text anew on each tick, so the count passes from the start to
 * the end by itself when the period opens.
 */
#include "social/game/weekly/event_countdown.h"

#include "engine/async/observable_ops.h"
#include "services/localization/localization.h"
#include "shell/animation/tween_animations.h"
#include "shell/cloud/cloud_formats.h"
#include "social/ui/core/container.h"
#include "social/ui/core/display_text.h"

namespace zembrel::social {
namespace {

constexpr const char* kFinishedKey = "finish";
constexpr int kDaysInWeek = 7;
constexpr int kTickDegrees = 90;

DateTime Now() { return Container::NetworkTimestamp().SystemDate(); }

std::string TimeLeftText(TimeSpan left) {
  // Exactly two days is not above the limit, so it goes to the next line as 2 days and 0 hours.
  // From there up, the hours are dropped: 60 hours gives 2.
  if (left > TimeSpan::FromDays(2)) return services::Tr("XDays", left.Days());
  if (left >= TimeSpan::FromDays(1)) return services::Tr("XDayYHour", left.Days(), left.Hours());
  return ToClockString(left);
}

}  // namespace

EventPeriod GetCurrentPeriod(const OpenDays& openDays, const DateTime& now) {
  const auto today = std::ranges::find(openDays, now.DayOfWeek());
  // An empty list ends here too, so `front` and `back` below have an element to read.
  if (today == openDays.end()) return {DateTime::MinValue(), DateTime::MinValue()};
  // Steps back one day for each place in the list, which therefore has to name consecutive days.
  // In the weekly list Wednesday is at index 2, so the start is Monday. Monday is found at index
  // 0, never at the closing entry.
  const DateTime start = now.Date().AddDays(static_cast<double>(openDays.begin() - today)).AddHours(kEventHour);
  // The last entry is the closing day. Friday to Sunday, {5, 6, 0}, gives 0 - 5 = -5, and 7 more
  // makes 2 days; the weekly list gives 0, and so 7.
  const int days = openDays.back() - openDays.front();
  return {start, start.AddDays(days > 0 ? days : days + kDaysInWeek)};
}

bool CheckIsDuringEvent(std::int64_t startTime, std::int64_t endTime, bool isUtc) {
  const std::int64_t now = isUtc ? Now().UnixMillis() : shell::ConvertDateTimeToLong(DateTime::Local(Time::Now()));
  return startTime <= now && now < endTime;
}

void EventCountdownText::Init(std::int64_t endTime, bool newUseUtcNow, std::string newFinishedKey, bool isFinished,
                              std::string hasNotStartedKey, bool hasNotStarted) {
  if (!label) label = Get<Text>();
  end = DateTime::FromUnixMillis(endTime);
  useUtcNow = newUseUtcNow;
  finishedKey = std::move(newFinishedKey);
  fixedKey.reset();
  if (isFinished) fixedKey = finishedKey;
  // Set last, so that "not started" wins when both flags are given.
  if (hasNotStarted) fixedKey = std::move(hasNotStartedKey);
  CountDown();
  if (IsRunning()) ticks = Interval(1).Subscribe([this] { CountDown(); });
}

void EventCountdownText::CountDown() const {
  const TimeSpan left = end - Now();
  if (fixedKey || left < TimeSpan()) {
    label->SetTextKey(fixedKey.value_or(finishedKey));
  } else {
    label->SetText(TimeLeftText(left));
  }
}

void EventCountdownTimer::Describe(Fields<EventCountdownTimer>& f) {
  f.Add(FIELD(eventCountDownText)).Add(FIELD(clockArrow));
}

void EventCountdownTimer::RefreshTimer(const std::optional<OpenDays>& openDays) {
  if (!openDays) return Init(0, 0, true, kFinishedKey, true);
  if (openDays->empty()) return;
  const EventPeriod period = GetCurrentPeriod(*openDays, Now());
  Init(period.start.UnixMillis(), period.end.UnixMillis(), false, kFinishedKey, true);
}

void EventCountdownTimer::Init(std::int64_t start, std::int64_t end, bool finished, std::string key, bool useUtc) {
  startTime = start;
  endTime = end;
  isFinished = finished;
  finishedKey = std::move(key);
  useUtcNow = useUtc;
  // `Dispose` leaves the old source cancelled, which would stop every new turn at once. The fresh
  // one must be in place before `CountDown` links to it.
  hand = CancellationSource();
  CountDown().Forget();
  if (IsRunning()) ticks = Interval(1).Subscribe([this] { return CountDown(); });
}

void EventCountdownTimer::EndNoLaterThan(std::int64_t time) {
  if (startTime < time && time < endTime) Init(startTime, time, isFinished, finishedKey, useUtcNow);
}

Task<> EventCountdownTimer::CountDown() {
  // After the end this falls back to the start, which is past by then, so the text shows the
  // finished key.
  const std::int64_t target = CheckIsDuringEvent(startTime, endTime, true) ? endTime : startTime;
  eventCountDownText->Init(target, useUtcNow, finishedKey, isFinished);
  const CancellationToken token = CancellationSource::Linked(turn.Restart(), hand.Token()).Token();
  co_await shell::ContinuouslySetClockArrow(clockArrow, currentAngle, token);
  // Only a completed turn moves the resting angle on. The remainder keeps its sign, so it runs 0,
  // -90, -180, -270 and back to 0.
  if (!token.IsCancelled()) currentAngle = (currentAngle - kTickDegrees) % 360;
}

ZEMBREL_COMPONENT(EventCountdownText);
ZEMBREL_COMPONENT(EventCountdownTimer);

}  // namespace zembrel::social
