#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/date_time.h"

namespace zembrel::spindrel {

enum class LocalNotificationRepeatType : std::int32_t { EveryDay = 0, EveryHour = 1, EveryMinute = 2, EverySecond = 3 };

// A reminder handed to the notification layer: when it is next due and what it shows.
struct ScheduledNotice {
  std::string msg;
  DateTime due;
  LocalNotificationRepeatType repeat = LocalNotificationRepeatType::EveryDay;
  std::string soundName;
};

// What the game asks of the device's notifications. A desktop has no notification centre of its own, so the one
// here keeps the reminders and hands back those that have fallen due, for the game to show while it runs.
class NotificationCenter {
 public:
  void Post(ScheduledNotice notice) { pending.push_back(std::move(notice)); }
  void CancelAll() { pending.clear(); }
  const std::vector<ScheduledNotice>& Pending() const { return pending; }
  // The reminders due by `now`, each once; a repeating one moves on to its next time after `now`.
  std::vector<ScheduledNotice> TakeDue(DateTime now);

 private:
  std::vector<ScheduledNotice> pending;
};

class ILocalNotificationService {
 public:
  virtual ~ILocalNotificationService() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
  virtual void Clear() = 0;
  virtual void ScheduleNotification(const std::string& msg, DateTime time, LocalNotificationRepeatType repeat,
                                    const std::string& soundName) = 0;
};

// The game's reminders, each with a time of day ("20:30") or a date and time ("2027-01-04 20:30") in local time.
class LocalNotificationService final : public ILocalNotificationService {
 public:
  struct Notification {
    std::string msg;
    std::string time;
    LocalNotificationRepeatType LocalNotificationRepeatInterval = LocalNotificationRepeatType::EveryDay;
    std::string soundName;
  };

  LocalNotificationService(std::vector<Notification> notifications, const Clock& clock, NotificationCenter& center)
      : _notifications(std::move(notifications)), clock(clock), center(center) {}

  // Schedules every entry with a message and a time that reads as one; the rest are skipped with a log line.
  void Begin() override;
  // Before a new Begin, so that reminders are not posted twice.
  void End() override { center.CancelAll(); }
  void Clear() override { center.CancelAll(); }
  // A moment already past today is meant for the same time tomorrow.
  void ScheduleNotification(const std::string& msg, DateTime time, LocalNotificationRepeatType repeat,
                            const std::string& soundName) override;

 private:
  std::vector<Notification> _notifications;
  const Clock& clock;
  NotificationCenter& center;
};

}  // namespace zembrel::spindrel
