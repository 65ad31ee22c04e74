/*
 * Turns a list of reminder texts into scheduled notices and hands them back as they fall due.
 * Begin parses each entry's time, ScheduleNotification settles its first moment and posts it to
 * the NotificationCenter, and TakeDue later collects whatever has come due and moves it on. No
 * notice leaves the pending list by being taken; CancelAll empties it.
 */
#include "minigames/spindrel/local_notifications.h"

#include <optional>

#include "engine/core/log.h"

namespace zembrel::spindrel {
namespace {

TimeSpan Interval(LocalNotificationRepeatType repeat) {
  switch (repeat) {
    case LocalNotificationRepeatType::EveryHour: return TimeSpan::FromHours(1);
    case LocalNotificationRepeatType::EveryMinute: return TimeSpan::FromMinutes(1);
    case LocalNotificationRepeatType::EverySecond: return TimeSpan::FromSeconds(1);
    case LocalNotificationRepeatType::EveryDay: break;
  }
  return TimeSpan::FromDays(1);
}

// A bare time of day stands for today's date.
std::optional<DateTime> ParseMoment(const std::string& text, DateTime now) {
  // With no date in the text, "20:30" on 4 January 2027 is parsed as "2027-01-04T20:30".
  if (text.find('-') == std::string::npos) return DateTime::Parse(now.Format("yyyy-MM-dd") + "T" + text);
  return DateTime::Parse(text);
}

}  // namespace

std::vector<ScheduledNotice> NotificationCenter::TakeDue(DateTime now) {
  std::vector<ScheduledNotice> due;
  for (ScheduledNotice& notice : pending) {
    if (notice.due > now) continue;
    due.push_back(notice);
    const TimeSpan step = Interval(notice.repeat);
    // Whole steps at once: a device asleep for a week shows each reminder once, not once per missed day.
    const auto missed = (now - notice.due).Ticks() / step.Ticks() + 1;
    // Moves strictly past `now`: a daily notice due Monday 20:30 and taken Thursday 21:00 has
    // missed = 3 + 1, so it lands on Friday 20:30. One due exactly at `now` moves one step. The
    // copy in `due` keeps the old time.
    notice.due = notice.due + TimeSpan::FromTicks(missed * step.Ticks());
  }
  return due;
}

void LocalNotificationService::Begin() {
  const DateTime now = DateTime::Local(clock.Now());
  for (const Notification& entry : _notifications) {
    if (entry.msg.empty() || entry.time.empty()) continue;
    const std::optional<DateTime> moment = ParseMoment(entry.time, now);
    if (!moment) {
      LogWarning("Reminder time \"{}\" is not a date and time; skipped", entry.time);
      continue;
    }
    ScheduleNotification(entry.msg, *moment, entry.LocalNotificationRepeatInterval, entry.soundName);
  }
}

void LocalNotificationService::ScheduleNotification(const std::string& msg, DateTime time,
                                                    LocalNotificationRepeatType repeat, const std::string& soundName) {
  if (time < DateTime::Local(clock.Now())) time = time.AddDays(1);
  center.Post({msg, time, repeat, soundName});
}

}  // namespace zembrel::spindrel
