/*
 * Counts by adding one to a per-day database node, whose reference is built step by step on first
 * use, root before day, and then kept in one shared `Counter`.
 */
#include "boot/ad_break_counter.h"

#include <optional>

#include "engine/async/scheduler.h"
#include "engine/core/date_time.h"
#include "engine/core/shared.h"
#include "services/roads/named_entries.h"
#include "social/backend/db_cache.h"
#include "social/backend/writers.h"

namespace zembrel::boot {
namespace {

// Kept for the run.
struct Counter {
  std::optional<realtime::DbRef> node;
  std::optional<realtime::DbRef> day;
};

ZEMBREL_FRAME_STATIC_CALL("ZembrelAssembly", BackgroundToForegroundADLogger, Inc);

}  // namespace

realtime::DbRef BackgroundToForegroundADLogger::backgroundToForegroundADShowTimes() {
  Counter& counter = Shared<Counter>();
  if (!counter.node) counter.node = social::DBCache::Root().Child("backgroundToForegroundADShowTimes");
  return *counter.node;
}

realtime::DbRef BackgroundToForegroundADLogger::date() {
  Counter& counter = Shared<Counter>();
  // The clock is read only here, so a run that counts first on 2 March 2026 goes on adding to
  // "20260302" after midnight. The zero padding keeps the key at eight digits.
  if (!counter.day) {
    const DateTime today = DateTime::Utc(Time::Now());
    counter.day = backgroundToForegroundADShowTimes().Child(
        fmt::format("{:04}{:02}{:02}", today.Year(), today.Month(), today.Day()));
  }
  return *counter.day;
}

void BackgroundToForegroundADLogger::Inc() { social::IncAsync(date(), 1).Forget(); }

}  // namespace zembrel::boot
