#include "minigames/droviq/timer.h"

#include "engine/async/scheduler.h"
#include "engine/core/log.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/kit/remote_writes.h"
#include "social/backend/db_cache.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"

namespace zembrel::minigames::droviq {

namespace {

// A limit that cannot be read (offline, before the service's limits were ever read) keeps its default.
Task<> ReadLimits(std::shared_ptr<LifeClock::Limits> limits, std::shared_ptr<bool> known) {
  int most = 0;
  float minutes = 0;
  try {
    most = co_await social::GetIntValueAsync(social::DBCache::MaxLives());
    minutes = co_await social::GetFloatValueAsync(social::DBCache::LifeRecoveryMinutes());
  } catch (const std::exception& error) {
    LogWarning("The limits of the lives' recovery are unreadable ({}); using the defaults", error.what());
  }
  *limits = LifeClock::LimitsOf(most, minutes);
  *known = true;
}

}  // namespace

void Timer::Init() {
  eventBus = HoldService<IEventBus>();
  ReadLimits(limits, limitsKnown).Forget();
  watches.Add(Progress().Watch(social::Counter::Lives).Subscribe([this](int value) {
    life = value;
    lifeKnown = true;
  }));
  watches.Add(social::OnLongValueChangedAsObservable(PlayerDB_Droviq::lastLifeRecoveryTime())
                  .Subscribe([this](std::int64_t value) {
                    periodKnown = true;
                    if (value != 0) {
                      lastLifeRecoveryTime = value;
                      return;
                    }
                    // A new player's recovery period starts now, by the clock that the period is counted by.
                    lastLifeRecoveryTime = social::Container::NetworkTimestamp().SystemDate().UnixMillis();
                    UpdateDataWithLvAsync(PlayerDB_Droviq::lastLifeRecoveryTime(), lastLifeRecoveryTime);
                  }));
  Register();
}

void Timer::TickLifeClock() {
  if (!lifeKnown || !periodKnown || !*limitsKnown || social::User::Id().empty()) {
    LifeRecoveryCountDown = 0;
    return;
  }
  // The network's clock as this device keeps it, which starts no check of its own however often it is read.
  const std::int64_t now = social::Container::NetworkTimestamp().SystemDate().UnixMillis();
  const LifeClock::Recovery owed = LifeClock::Recover(life, lastLifeRecoveryTime, now, *limits);
  LifeRecoveryCountDown = owed.countDown;
  if (owed.earned <= 0 || givenFrom == lastLifeRecoveryTime) return;
  // The lives and the period's move in one write: a kill keeps both or neither, so nothing is lost or given twice. The
  // lives stop at the most, also where another device gives the same ones at the same moment.
  givenFrom = lastLifeRecoveryTime;
  LogInfo("The life clock gives {} lives", owed.earned);
  Progress().AddUpTo(social::Counter::Lives, owed.earned, limits->mostLives,
                     {{PlayerDB_Droviq::lastLifeRecoveryTime(), owed.periodStart}});
}

void Timer::Register() {
  if (eventBus) eventBus->Register(this, &Timer::OnGameStateChanged);
}

void Timer::Remove() {
  if (eventBus) eventBus->Remove(this, &Timer::OnGameStateChanged);
}

void Timer::Clear() {
  Remove();
  eventBus.reset();
  watches.Clear();
}

void Timer::OnGameStateChanged(const OnGameStateChangedEvemt& event) {
  switch (event.state) {
    case GameState::Start:
    case GameState::Restart:
    case GameState::StartCoinLevel:
      CurrentLevelTime = 0;
      playing = true;
      frozen = false;
      Time::SetScale(1);
      break;
    case GameState::Pause:
      playing = false;
      Time::SetScale(0);
      break;
    case GameState::Resume:
      playing = true;
      Time::SetScale(1);
      break;
    // A freeze is an announcement: it holds the clock without changing whether the level is being played, so a
    // freeze that ends under a pop-up does not start the clock there, and a resume during a freeze does not either.
    case GameState::Freeze: frozen = true; break;
    case GameState::Defreeze: frozen = false; break;
    default:
      playing = false;
      Time::SetScale(1);
      break;
  }
  elapse = playing && !frozen;
}

int Timer::IntervalDays(DateTime start, DateTime end) { return end.DaysSince(start); }

}  // namespace zembrel::minigames::droviq
